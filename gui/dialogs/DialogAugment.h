#pragma once
// The dialog augment ("Augment.Dialog") ties a dialog's host node to its CDialog: CDialog::Create attaches one
// to every host it makes, so code that holds only the node gets back to the dialog. The augment keeps a
// counted reference: a dialog lives at least as long as its host node, and the host's destruction releases it.
//
// It lives beside the dialog rather than with the other augments because it names the dialog's class.

#include "core/resources/SmartObject.h"
#include "gui/core/NodeAugment.h"

class CDialog;

class CDialogAugment : public CGNAugment {
  MD_DECLARE_CLASS(CDialogAugment)
public:
  Ptr<CDialog> da_pdlgDialog; // null until bound

  CDialogAugment();
};

class IDialogAugment : public IGNAugment {
  MD_DECLARE_CLASS(IDialogAugment)
public:
  // Binds the dialog once: a null dialog or a second binding is reported and the first binding stays. A null
  // or foreign interface is reported once per call site and changes nothing.
  static void SetDialog(IDialogAugment *pida, CDialog *pdlg);
  // The bound dialog, or null.
  static CDialog *GetDialog(IDialogAugment *pida);
};

IDialogAugment *guiFindDialogAugment(CGuiNode *pgn);
// A new augment bound to the dialog; null (reported) for a null node or one that has the kind already.
IDialogAugment *guiAttachDialogAugment(CGuiNode *pgn, CDialog *pdlg);
// Registers the kind (once).
void guiRegisterDialogAugmentKind();
// The dialog of the node's dialog augment, or null.
CDialog *guiGetNodeDialog(CGuiNode *pgn);
