#pragma once
// Data drag and drop inside the GUI. A drag source offers one typed object; while the left button is held the
// nodes under the mouse are asked (MET_DATA_DRAG_OVER) whether they take it, and one that does calls
// guiAcceptDataDrop; the cursor shows the effect that the modifier keys choose (Ctrl copy, Alt link, Shift
// move); releasing the button hands the data to the accepting target, and Escape cancels. During a drag a
// mouse regulator (priority 0) and a keyboard capture take all input. One drag runs at a time; its state is
// the program's.
//
// Nodes take part through two adapters (made by the service "GNodeHandlers") that forward to the node's
// messages: "Message.BeginDataDrag" (the node sets the drag data and answers non-zero), "Message.DropData"
// (non-zero: taken) and "Message.EndDataDrag" (the drag is over, dropped or cancelled).

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"
#include "gui/core/Captures.h"
#include "gui/core/EventRegulator.h"

class CGuiNode;
class CTool;        // an editor tool (the editor framework's)
class CViewControl; // the view control a tool works in

// Effects of a drop, as bits.
enum DragEffect : INDEX {
  DE_MOVE = 1,
  DE_COPY = 2,
  DE_LINK = 4,
};

class CDragSource : public CObject {
  MD_DECLARE_CLASS(CDragSource)
public:
  // Whether the drag may start; the source sets the drag data here.
  virtual BOOL OnBeginDrag() = 0;
  // The drag is over, dropped or cancelled.
  virtual BOOL OnEndDrag() = 0;
};

class CDropTarget : public CObject {
  MD_DECLARE_CLASS(CDropTarget)
public:
  // Whether the data was taken.
  virtual BOOL OnDropData() = 0;
  virtual void OnDragLeave() = 0;
};

class CDataDragMouseRegulator : public CMouseRegulator {
  MD_DECLARE_CLASS(CDataDragMouseRegulator)
public:
  void Activate() override {}
  void Deactivate() override {}
  INDEX PreMouse(MouseEventType met) override;
  INDEX PostMouse(MouseEventType) override { return 0; }
  BOOL AllowsNode(CGuiNode *, MouseEventType) override { return TRUE; }
  void GetCursor(IDENT &idCursor) override;
};

class CDataDragKeyboardCapture : public CKeyboardCapture {
  MD_DECLARE_CLASS(CDataDragKeyboardCapture)
public:
  INDEX OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  void OnCaptureReleased() override {}
};

class CGNodeDragSource : public CDragSource {
  MD_DECLARE_CLASS(CGNodeDragSource)
public:
  Handle<CGuiNode> nds_hgnSource;
  BOOL OnBeginDrag() override;
  BOOL OnEndDrag() override;
};

class CGNodeDropTarget : public CDropTarget {
  MD_DECLARE_CLASS(CGNodeDropTarget)
public:
  Handle<CGuiNode> nds_hgnTarget;
  BOOL OnDropData() override;
  void OnDragLeave() override;
};

// The drop target of editor tools: a tool and its view. The editor framework makes the one instance (it hands a
// drop to the tool with the view prepared) and installs it here; the core offers it as the drop target when a
// tool accepts the data, and leaving the target lets tool and view go.
class CToolDropTarget : public CDropTarget {
  MD_DECLARE_CLASS(CToolDropTarget)
public:
  CTool *tdt_ptoTool = nullptr;
  CViewControl *tdt_pvcView = nullptr;
  void OnDragLeave() override;
};

// The drag source of editor tools: a tool and its view. The editor framework makes the one instance, whose two
// calls run the tool's begin-drag and end-drag handlers with the view prepared, sets the tool and view and
// starts the drag with it (guiStartDragSource). The end of the drag lets tool and view go; without a tool both
// ends are reported once and answer FALSE.
class CToolDragSource : public CDragSource {
  MD_DECLARE_CLASS(CToolDragSource)
public:
  CTool *tds_ptoTool = nullptr;
  CViewControl *tds_pvcView = nullptr;
  BOOL OnBeginDrag() override;
  BOOL OnEndDrag() override;

protected:
  // The editor framework's: the tool's handler, with the view prepared around it.
  virtual BOOL CallToolBeginDrag() = 0;
  virtual BOOL CallToolEndDrag() = 0;
};

// Starts a drag of the source; TRUE when it started. Refused (reported) when the default effect shares no bit
// with the allowed ones, while a drag runs, or while the mouse or the keyboard is captured.
BOOL guiStartDragSource(CDragSource *pds, INDEX iAllowedEffects, INDEX iDefaultEffect);
// The node drag source takes the node and starts a drag; when the start fails it lets the node go.
BOOL guiStartDataDrag(CGuiNode *pgn, INDEX iAllowedEffects, INDEX iDefaultEffect);
// During a drag and while no target is current, makes the target current (TRUE); else FALSE.
BOOL guiSetDropTarget(CDropTarget *pdt);
// Called by a node that accepts the data dragged over it.
void guiAcceptDataDrop(CGuiNode *pgn);
// Called for an editor tool that accepts the data dragged over its view: unless the tool drop target holds a
// tool already, it takes the tool and view and is offered to guiSetDropTarget; when refused it lets them go.
// A null tool or no installed tool drop target is reported.
void guiAcceptToolDataDrop(CTool *pto, CViewControl *pvc);
// Installs the editor framework's tool drop target (null: none) and returns the one before. A running drag
// whose target is the one replaced is cancelled first, so that it never drops on a target that went away.
CToolDropTarget *guiSetToolDropTargetAdapter(CToolDropTarget *ptdt);
// Installs the editor framework's tool drag source (null: none) and returns the one before. A running drag
// from the one replaced is cancelled first, so that its end never reaches a source that went away.
CToolDragSource *guiSetToolDragSourceAdapter(CToolDragSource *ptds);
void guiSetDragData(CDataType *pdt, void *pObject);
CMetaPointer guiGetDragData();
// TRUE during a drag whose data has both a type and an object.
BOOL guiHasDragData();
// The forced effect when there is one, else the default, masked with the allowed effects; 0 (reported) when
// no drag has set them.
INDEX guiGetDragEffect();
// Ends the running drag without a drop.
void guiCancelDataDrag();
// Ends the running drag with a drop on the current target, or as a cancel when there is none.
void guiDropDragData();
// The source of the running drag; null when none runs.
CDragSource *guiGetActiveDragSource();
CDropTarget *guiGetCurrentDropTarget();

// The node adapters, made empty by the start of "GNodeHandlers" and deleted by its stop (a running drag is
// cancelled first).
void guiCreateDataDragAdapters();
void guiDeleteDataDragAdapters();
