#pragma once
// The modal augment ("Augment.Modal") makes its node modal: while it runs, mouse input reaches only the node
// and what lies under it, commands and keys only the routers owned there (and the super router), and the
// caller waits in a nested loop until the run is ended. The blocking is done by two regulators installed in
// new regulator scopes of the three event controllers, so runs nest: an inner run silences the outer one's
// regulators until it returns.
//
// A run ends through EndModal, also when the node is destroyed during the run ("Event.Terminate"). The run's
// own frame owns the unwinding: it never reaches the augment again once the augment is gone, so a dialog
// destroyed and deleted while modal leaves the loop cleanly.

#include "core/base/Types.h"
#include "gui/core/EventRegulator.h"
#include "gui/core/NodeAugment.h"

class CModalAugment;

class CModalMouseRegulator : public CMouseRegulator {
  MD_DECLARE_CLASS(CModalMouseRegulator)
public:
  CModalAugment *mmr_maAugment = nullptr;

  // Never takes an event itself.
  INDEX PreMouse(MouseEventType met) override;
  INDEX PostMouse(MouseEventType met) override;
  // While the run lasts: the modal node and what lies under it.
  BOOL AllowsNode(CGuiNode *pgn, MouseEventType met) override;
};

class CModalCommandRegulator : public CCommandRegulator {
  MD_DECLARE_CLASS(CModalCommandRegulator)
public:
  CModalAugment *mcr_maAugment = nullptr;

  // The super router always; otherwise, while the run lasts, routers owned by the modal node or below it.
  BOOL AllowsCommands(CCommandRouter *pcr) override;
  BOOL AllowsKeys(CCommandRouter *pcr) override;
};

class CModalAugment : public CGNAugment {
  MD_DECLARE_CLASS(CModalAugment)
public:
  BOOL ma_bActive = FALSE; // a run is in progress and has not been ended
  CModalMouseRegulator *ma_pmmrRegulator = nullptr;   // owned; null outside a run
  CModalCommandRegulator *ma_pmcrRegulator = nullptr; // owned; null outside a run

  CModalAugment();
  ~CModalAugment() override;

  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;

  // Runs the nested loop until EndModal; a second run of a running augment is reported and returns at once.
  void RunModal();
  // Sends "Message.SetModeless" and clears the active flag; the run unwinds after its current step. Reported
  // when no run is in progress.
  void EndModal();
};

class IModalAugment : public IGNAugment {
  MD_DECLARE_CLASS(IModalAugment)
public:
  // Null (reported) for a null node or one that has a modal augment already.
  static IModalAugment *Attach(CGuiNode *pgn);
  static IModalAugment *Find(CGuiNode *pgn);
  void RunModal();
  void EndModal();
  BOOL IsModal();
};

// Registers the kind (once).
void guiRegisterModalAugmentKind();
// How many modal runs are in progress.
INDEX guiGetModalDepth();
