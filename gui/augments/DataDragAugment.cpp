/*
 * Starts a data drag from a node when a configured mouse gesture is recognised, and claims data
 * dragged over the node. Mouse events of the attached node reach OnMouse, where the augment's own
 * action handler turns them into gestures to compare with the configured entries; the drop test
 * comes after that. The handler lives from constructor to destructor, independent of attaching and
 * detaching.
 */
#include "gui/augments/DataDragAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataDrag.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CAutoDragEvent, void, 1, MDO_CREATABLE)
  MD_MEMBER(ade_idIdentifier, "1")
  MD_MEMBER(ade_ulKeyStates, "2")
  MD_MEMBER(ade_maMouseAction, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(CDataDragAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(dda_bSource, "1").Type("BOOL")
  MD_MEMBER(dda_bTarget, "2").Type("BOOL")
  MD_MEMBER(dda_bAutoDrag, "3").Type("BOOL")
  MD_MEMBER(dda_aadeAutoDragEvents, "4")
  MD_MEMBER(dda_pmahiActionHandler, "5").Flags(SMF_OWNED)
MD_END_CLASS();
MD_BEGIN_CLASS(IDataDragAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &DataDragKind() {
  static const IDENT s_id("Augment.DataDrag");
  return s_id;
}

// The mouse-button bits of the modifier state; a gesture's key state is compared without them.
constexpr ULONG MOUSE_BUTTON_BITS = 0x0E000000;
constexpr INDEX DRAG_ALL_EFFECTS = DE_MOVE | DE_COPY | DE_LINK;

INDEX OnMouseEvent(void *pContext, CGuiObject *, MouseEventType met, Vector2l &) {
  return static_cast<CDataDragAugment *>(pContext)->OnMouse(met);
}

CGuiObject *CreateDataDragAugment() { return memNew<CDataDragAugment>(); }
IGuiObject *CreateDataDragInterface() { return memNew<IDataDragAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartDataDragAugment() { guiRegisterDataDragAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(DataDragAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartDataDragAugment, nullptr);

CDataDragAugment::CDataDragAugment() {
  goa_idIdentifier = DataDragKind();
  dda_pmahiActionHandler = guiCreateMouseActionHandler();
}

CDataDragAugment::~CDataDragAugment() {
  // The handler is the augment's alone: nothing else would ever free it.
  if (dda_pmahiActionHandler != nullptr) guiDestroyObject(dda_pmahiActionHandler);
  dda_pmahiActionHandler = nullptr;
}

void CDataDragAugment::OnAttachNode(CGuiNode *pgn) {
  guiSubscribeMouse(pgn, IDENT("Event.Mouse"), this, &OnMouseEvent, "Desc.DataDragAugment");
}

void CDataDragAugment::OnDetachNode(CGuiNode *pgn) { guiUnsubscribeMouse(pgn, IDENT("Event.Mouse"), this, &OnMouseEvent); }

INDEX CDataDragAugment::OnMouse(MouseEventType met) {
  // The handler is fed only while auto drag is on, and it can be null, so both are tested first.
  if (dda_bAutoDrag && dda_pmahiActionHandler != nullptr) {
    // Called once per event and ahead of the loop, so the number of configured entries does not
    // change what the handler sees.
    const MouseAction ma = dda_pmahiActionHandler->HandleMouseEvent(met);
    // A button is down during a drag, so its bit must go before comparing. A state of 0x02000000,
    // one button bit and nothing else, becomes 0 and matches the default ade_ulKeyStates.
    const ULONG ulKeys = guiGetModifierState() & ~MOUSE_BUTTON_BITS;
    for (INDEX i = 0; i < dda_aadeAutoDragEvents.Count(); i++) {
      const CAutoDragEvent &ade = dda_aadeAutoDragEvents[i];
      // Both values must be equal, so an additional modifier held down makes the entry fail.
      if (ade.ade_maMouseAction != ma || ade.ade_ulKeyStates != ulKeys) continue;
      // Reset before the start is tried, so the finished gesture is not carried into later events
      // even when the drag is refused.
      dda_pmahiActionHandler->Reset();
      // A refused start (a capture or another drag running) leaves the event to the others.
      if (guiStartDataDrag(gna_pgnNode, DRAG_ALL_EFFECTS, DE_COPY)) return 1;
      // Only the first matching entry is tried; after a refusal the drop test below still runs.
      break;
    }
  }
  // Does not depend on dda_bAutoDrag, so a node can be a drop target without starting drags
  // itself.
  if (met == MET_DATA_DRAG_OVER && dda_bTarget) {
    guiAcceptDataDrop(gna_pgnNode);
    return 1;
  }
  return 0;
}

void guiRegisterDataDragAugmentKind() {
  // A second call finds the kind and returns before registering it again.
  if (guiFindObjectKind(DataDragKind()) != nullptr) return;
  guiRegisterObjectKind(DataDragKind(), IDENT("Augment.Base"), &CreateDataDragAugment, &CreateDataDragInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
