#pragma once
// The data-drag augment ("Augment.DataDrag") lets a node start a data drag by configurable mouse gestures and
// take part as a drop target when data is dragged over it. It has no find or attach operation: it is created
// by kind and attached with guiAttachAugment, and configured through its public members.
//
//   IGuiObject *pgoi = guiCreateObject(IDENT("Augment.DataDrag"));
//   guiInitializeObject(pgoi);
//   CDataDragAugment *pdda = static_cast<CDataDragAugment *>(IGuiObject::GetObject(pgoi));
//   pdda->dda_bAutoDrag = TRUE;
//   CAutoDragEvent ade;
//   ade.ade_maMouseAction = MA_LMB_DRAG; // a plain left drag, no modifier held
//   pdda->dda_aadeAutoDragEvents.Push(ade);
//   guiAttachAugment(pgn, pdda);
//
// The mouse action handler that turns the node's mouse events into gestures belongs to the augment and goes
// with it.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/MouseActions.h"
#include "gui/core/NodeAugment.h"

struct CAutoDragEvent {
  MD_DECLARE_STRUCT(CAutoDragEvent)
public:
  IDENT ade_idIdentifier;                // not used by the matching
  ULONG ade_ulKeyStates = 0;             // the modifier bits that must be held exactly
  MouseAction ade_maMouseAction = MA_NONE; // the gesture
};

class CDataDragAugment : public CGNAugment {
  MD_DECLARE_CLASS(CDataDragAugment)
public:
  BOOL dda_bSource = FALSE;   // kept for the record; the augment's own handling does not consult it
  BOOL dda_bTarget = FALSE;   // the node claims data dragged over it
  BOOL dda_bAutoDrag = FALSE; // the gestures below start a drag
  CStaticStackArray<CAutoDragEvent> dda_aadeAutoDragEvents;
  IMouseActionHandler *dda_pmahiActionHandler = nullptr; // owned; null when its kind was not registered

  CDataDragAugment();
  ~CDataDragAugment() override;
  CDataDragAugment(const CDataDragAugment &) = delete;
  CDataDragAugment &operator=(const CDataDragAugment &) = delete;
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;
  // 1 when a gesture started a drag or the node claimed the running drag, else 0.
  INDEX OnMouse(MouseEventType met);
};

class IDataDragAugment : public IGNAugment {
  MD_DECLARE_CLASS(IDataDragAugment)
};

// Registers the kind (once).
void guiRegisterDataDragAugmentKind();
