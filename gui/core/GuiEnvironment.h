#pragma once
// Process-wide helpers that controls, dialogs and pages call without holding an object: the mouse and the
// typed characters, the render state for GUI drawing, the wait cursor, the hovered control, the active
// document with the stack of temporarily current ones, the current view, and the resource actions.
//
// The core knows nothing of the layers above it: the active nodes of the activation groups, the node under
// the mouse and the main work panel come through readers that those layers install at start-up; without
// them the answers are null.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/DataType.h"
#include "core/resources/SmartObject.h"

class CDataType;
class CGuiNode;
class CGuiObject;
class CTexture;
class IGNAugment;

// Readers of the layers above the core.
using FGetActiveNode = CGuiNode *(*)(IDENT idGroup);
using FGetGuiNode = CGuiNode *(*)();
FGetActiveNode guiSetActiveNodeReader(FGetActiveNode pfReader);
FGetGuiNode guiSetHoveredNodeReader(FGetGuiNode pfReader);
FGetGuiNode guiSetWorkPanelNodeReader(FGetGuiNode pfReader);
// The main work panel's node, or null without one.
CGuiNode *guiGetWorkPanelNode();

// Moves the cursor to a point on the desktop.
void guiSetMousePosition(const Vector2l &vScreen);
// While the cursor shows: remembers where it is and hides it. Otherwise nothing.
void guiHideMouse();
// While it is hidden: puts it back where guiHideMouse found it and shows it. Otherwise nothing.
void guiShowMouse();
// The position guiHideMouse remembered last ((0, 0) before the first hide).
Vector2l guiGetSavedMousePosition();
// For dragging by mouse movement: the cursor position while it lies at least 35 pixels inside every edge of
// the main work panel's box; otherwise the cursor is moved to the centre of that box, which is answered. Without
// a work panel: the position as it is.
Vector2l guiGetRecenteredMousePosition();
// Posts the wake-up message to the engine window under the cursor, so that it looks at the mouse again.
void guiWakeWindowUnderMouse();
// The UTF-8 bytes of the characters that the key message being handled typed, appended to the array; FALSE
// (nothing appended) without characters or while Ctrl or Alt is held.
BOOL guiGetCharFromKeyMessage(CStaticStackArray<UBYTE> &aubText);

// The graphics state GUI drawing expects: blending set up for alpha but off, no alpha test, no depth test or
// writes, back faces culled with counter-clockwise fronts. The window layer calls it before it paints.
void guiSetGuiRenderState();

// Shows the wait cursor for as long as it lives (on the program-wide cursor stack). End and Begin let a long
// task show the normal cursor in between; ending an ended guard or beginning a running one is reported.
class CWaitCursorGuard {
public:
  CWaitCursorGuard();
  ~CWaitCursorGuard();
  CWaitCursorGuard(const CWaitCursorGuard &) = delete;
  CWaitCursorGuard &operator=(const CWaitCursorGuard &) = delete;

  void End();
  void Begin();
  BOOL IsActive() const { return wcg_bActive; }

private:
  BOOL wcg_bActive;
};

// The node under the mouse when it is a control, else null.
CGuiNode *guiGetHoveredControl();

// Documents. The core knows document panels only by the node class that the layer defining them installs,
// and reaches them through the calls installed with it; without hooks no node is a document. The active
// document is the active node of "ActivationGroup.ActiveDocument" when it is a document panel. A stack of
// temporarily current documents lies over it: the current document is its top, or the active document when it
// is empty; each change of the current document tells the old one it ceased to be current and the new one that
// it became current.
using FDocumentCall = void (*)(CGuiNode *pgnDocument);
struct CDocumentHooks {
  CDataType *dh_pdtNodeClass = nullptr;   // the class every document panel derives from
  FDocumentCall dh_pfBecomeCurrent = nullptr;
  FDocumentCall dh_pfCeaseCurrent = nullptr;
  // The document's current editor steps aside while a modal question about all documents runs, and comes back.
  FDocumentCall dh_pfSuspendEditor = nullptr;
  FDocumentCall dh_pfResumeEditor = nullptr;
};
// Installs the hooks and returns the previous ones.
CDocumentHooks guiSetDocumentHooks(const CDocumentHooks &dh);
// Whether the node is a live document panel.
BOOL guiIsDocumentNode(CGuiNode *pgn);
CGuiNode *guiGetActiveDocumentNode();
CGuiNode *guiGetCurrentDocumentNode();
// A node that is no document panel is reported and not pushed.
void guiPushActiveDocument(CGuiNode *pgnDocument);
// Drops the top of the stack, which should be the document.
void guiPopActiveDocument(CGuiNode *pgnDocument);
// The document's current editor steps aside or comes back; nothing for a node that is no document.
void guiSuspendDocumentEditor(CGuiNode *pgnDocument);
void guiResumeDocumentEditor(CGuiNode *pgnDocument);
// The node that commands on "the document" act on: the override when one is set, else null.
void guiSetDocumentTarget(CGuiNode *pgn);
CGuiNode *guiGetDocumentTarget();

// The one current view of the program (null clears it): set while a view's command runs, so that the commands
// know which view they serve.
void guiSetCurrentView(CGuiNode *pgnView);
CGuiNode *guiGetCurrentView();

// The interface of a GUI object when it is a node augment's, else null.
IGNAugment *guiGetAugmentInterface(CGuiObject *pgo);

// A texture resource of an engine path through the resource stock; null, with the load's error in the log,
// when it cannot be had.
Ptr<CTexture> guiObtainTexture(const CString &strPath);

// Resource actions: what the menus of a resource offer besides the usual, for every resource whose type
// derives from the action's data type.
using FResourceAction = void (*)(const CMetaPointer &mpResource);
struct CResourceAction {
  CDataType *ra_pdtType = nullptr;
  CString ra_strName;
  FResourceAction ra_pfAction = nullptr;
  ULONG ra_ulFlags = 0;
};
// Appends an action; a null type, action or an empty name is reported and not kept.
void guiRegisterResourceAction(CDataType *pdtType, const char *strName, FResourceAction pfAction, ULONG ulFlags);
// The actions offered for a resource type, in registration order.
void guiGetResourceActions(CDataType *pdtResource, CStaticStackArray<const CResourceAction *> &apra);
