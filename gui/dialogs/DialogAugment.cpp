/*
 * Ties a node to its dialog through an augment of the kind "Augment.Dialog". Attaching creates the
 * interface object on the node, stores the dialog in the CDialogAugment behind it and completes
 * the object; a lookup goes the same way, from node to interface to augment to dialog. Both
 * directions name the kind by DialogKind(), which an automatic service registers at start.
 */
#include "gui/dialogs/DialogAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/ObjectKinds.h"
#include "gui/dialogs/Dialog.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CDialogAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(da_pdlgDialog, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(IDialogAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &DialogKind() {
  static const IDENT s_id("Augment.Dialog");
  return s_id;
}

// The class test stands before the static_cast, so a null interface, one without an object and one
// whose object has a different class all give null, and the callers have one case to report.
CDialogAugment *DialogAugmentOf(IDialogAugment *pida) {
  CGuiObject *pgo = pida == nullptr ? nullptr : pida->goi_pgo;
  return guiIsOfClass(pgo, CDialogAugment::mdGetStaticType()) ? static_cast<CDialogAugment *>(pgo) : nullptr;
}

CGuiObject *CreateDialogAugment() { return memNew<CDialogAugment>(); }
IGuiObject *CreateDialogInterface() { return memNew<IDialogAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartDialogAugment() { guiRegisterDialogAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(DialogAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartDialogAugment, nullptr);

CDialogAugment::CDialogAugment() { goa_idIdentifier = DialogKind(); }

void IDialogAugment::SetDialog(IDialogAugment *pida, CDialog *pdlg) {
  CDialogAugment *pda = DialogAugmentOf(pida);
  if (pda == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pdlg == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pda->da_pdlgDialog.Get() != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pda->da_pdlgDialog = pdlg;
}

CDialog *IDialogAugment::GetDialog(IDialogAugment *pida) {
  CDialogAugment *pda = DialogAugmentOf(pida);
  if (pda == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pda->da_pdlgDialog.Get();
}

IDialogAugment *guiFindDialogAugment(CGuiNode *pgn) {
  return static_cast<IDialogAugment *>(guiFindAugmentOfKind(pgn, DialogKind(), IDialogAugment::mdGetStaticType()));
}

IDialogAugment *guiAttachDialogAugment(CGuiNode *pgn, CDialog *pdlg) {
  IDialogAugment *pi =
      static_cast<IDialogAugment *>(guiCreateAugmentOfKind(pgn, DialogKind(), IDialogAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  // The dialog is bound before guiCompleteObject, so the augment already holds it when it is
  // completed.
  IDialogAugment::SetDialog(pi, pdlg);
  guiCompleteObject(pi);
  return pi;
}

void guiRegisterDialogAugmentKind() {
  // A repeated call ends here, so it does not matter whether the service or some other caller
  // registers the kind first.
  if (guiFindObjectKind(DialogKind()) != nullptr) return;
  guiRegisterObjectKind(DialogKind(), IDENT("Augment.Base"), &CreateDialogAugment, &CreateDialogInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

CDialog *guiGetNodeDialog(CGuiNode *pgn) {
  IDialogAugment *pida = pgn == nullptr ? nullptr : guiFindDialogAugment(pgn);
  return pida == nullptr ? nullptr : IDialogAugment::GetDialog(pida);
}
