#pragma once
// The dock source augment ("Augment.DockSource") makes a node dockable. It remembers the dock target the node
// is docked on, the sides it may dock on and whether its strip gets a resize border; it drives the title-bar
// drag that docks, moves and undocks the node; and it keeps where the node was (docked on a target, or
// floating at the place its persistent placement augment keeps) in the preserved data.
//
//   IDockSourceAugment *pids = guiAttachDockSourceAugment(pgnTools);
//   pids->SetValidDockSides(1 | 4);  // left and right only
//   pids->Restore();                 // docks it again where the user left it
//
// While dragged, a node docks on the first target under the mouse whose 10-pixel band along a side it
// enters (client box first, then whole box; left, right, top, bottom). Ctrl held moves without docking. A
// docked node stays in its strip; a docked carrier panel floats off when dragged outside every dock zone,
// and dragged over another carrier panel it hands its cargo over.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/resources/Handle.h"
#include "gui/core/Captures.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeRect.h"
#include "gui/core/Profiles.h"

class CGuiNode;
class IDockTargetAugment;

class CDockSourceAugment : public CGNAugment {
  MD_DECLARE_CLASS(CDockSourceAugment)
public:
  Handle<IDockTargetAugment> dsa_dtaiTarget; // the target it is docked on; null while floating
  BOOL dsa_bDockedResize = TRUE;             // its strip gets a resize border
  ULONG dsa_ulValidDockSides = 15;           // bit 0 left, 1 top, 2 right, 3 bottom

  CDockSourceAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;

  // The target's node, or null while floating (or when the target went away).
  CGuiNode *GetTarget() const;
  BOOL StartDrag();
  void Store();
  BOOL Restore();
};

class IDockSourceAugment : public IGNAugment {
  MD_DECLARE_CLASS(IDockSourceAugment)
public:
  // The node of the target it is docked on; null while floating, and for a null or foreign interface
  // (without a report).
  CGuiNode *GetTarget();
  // The rest report a null or foreign interface once per call site and give the neutral result.
  BOOL IsDocked() { return GetTarget() != nullptr; }
  // Undocks the node; a floating node is reported.
  void Undock();
  void SetValidDockSides(ULONG ulMask);
  ULONG GetValidDockSides();
  void SetDockedResize(BOOL bResize);
  BOOL GetDockedResize();
  // Starts a drag of the node; FALSE while any mouse capture is active.
  BOOL StartDrag();
  BOOL BeginDrag() { return StartDrag(); }
  // Keeps where the node is: docked on a target, or floating at its placement.
  void Store();
  // Puts the node back as stored; FALSE when nothing usable is stored for it.
  BOOL Restore();
  static IDockSourceAugment *Find(CGuiNode *pgn);
};

// The one capture that all dock source drags share.
class CDockSourceAugmentMouseCapture : public CMouseCapture {
  MD_DECLARE_CLASS(CDockSourceAugmentMouseCapture)
public:
  Handle<CGuiNode> dsamc_pgnCapturer; // the dragged node, null when idle

  INDEX OnCapturedMouse(MouseEventType met) override;
  void OnCaptureReleased() override;
  BOOL AllowsNode(CGuiNode *, MouseEventType) override { return TRUE; }
  void GetCursor(IDENT &idCursor) override { idCursor = IDENT(); }
};

// One stored dock source.
class CNodeDockTargetPData {
  MD_DECLARE_STRUCT(CNodeDockTargetPData)
public:
  IDENT ndtpd_idIdentifier; // persistent identifier of the dock source's node
  IDENT ndtpd_idTarget;     // persistent identifier of its target; empty while it floats
};

// Every stored dock source of the GUI, in the order of their first store, under "PersistantData.DockSource".
class CDockSourcePData : public CCustomData {
  MD_DECLARE_CLASS(CDockSourcePData)
public:
  CStaticStackArray<CNodeDockTargetPData> dspd_andtpdTargets;
  CDockSourcePData() { dspd_andtpdTargets.ssa_ctGrowStep = 16; }
};

IDockSourceAugment *guiFindDockSourceAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
IDockSourceAugment *guiAttachDockSourceAugment(CGuiNode *pgn);
void guiRegisterDockSourceAugmentKind();
// The shared drag capture while the service runs, else null.
CDockSourceAugmentMouseCapture *guiGetDockSourceCapture();
