// A dialog made dockable or carried by its creation flags goes back where the user left it as soon as its
// host has its augments: docked on its target or floating at its place, and carried in its carrier panel.

#include "core/meta/Service.h"
#include "gui/dialogs/Dialog.h"
#include "gui/panels/CarrierAugment.h"
#include "gui/panels/DockSourceAugment.h"

MD_MODULE("EngineGui");

namespace {

void RestoreDialogHost(CGuiNode *pgnHost, ULONG ulFlags) {
  if (ulFlags & DCF_CARRIER) {
    ICarrierAugment *pica = guiFindCarrierAugment(pgnHost);
    if (pica != nullptr && !pica->Restore()) pica->Carry(nullptr, nullptr, GNO_EXACT, nullptr, GNO_NEXT, TRUE);
  }
  if (ulFlags & DCF_DOCKSOURCE) {
    IDockSourceAugment *pids = guiFindDockSourceAugment(pgnHost);
    if (pids != nullptr) pids->Restore();
  }
}

FDialogHostCreated &PreviousHook() {
  static FDialogHostCreated s_pf = nullptr;
  return s_pf;
}

void StartDialogDocking() { PreviousHook() = guiSetDialogHostCreatedHook(&RestoreDialogHost); }

void StopDialogDocking() {
  const FDialogHostCreated pfNow = guiSetDialogHostCreatedHook(PreviousHook());
  // Someone else installed theirs meanwhile: theirs stays.
  if (pfNow != &RestoreDialogHost) guiSetDialogHostCreatedHook(pfNow);
  PreviousHook() = nullptr;
}

} // namespace

SVC_DECLARE_SERVICE(DialogDocking, EngineGUI, 1, 100, SST_AUTOMATIC, StartDialogDocking, StopDialogDocking);
