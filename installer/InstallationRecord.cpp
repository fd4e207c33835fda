// The installation record: the two lists of actions, their weights, the status and the chosen locale.

#include "installer/InstallActions.h"

#include "core/meta/Registration.h"

MD_MODULE("Installer");

MD_BEGIN_ENUM(InstallationStatus)
  MD_VALUE(IST_NONE)
  MD_VALUE(IST_INSTALLED)
  MD_VALUE(IST_UNINSTALLED)
  MD_VALUE(IST_INPROGRESS)
  MD_VALUE(IST_ERROR)
MD_END_ENUM();

MD_BEGIN_CLASS(CInstallationData, CObject, 3, MDO_CREATABLE)
  MD_MEMBER(id_fTotalActionsLength, "3")
  MD_MEMBER(id_fDoneActionsLength, "4")
  MD_MEMBER(id_ciaInstalledActions, "1").Flags(SMF_OWNED)
  MD_MEMBER(id_ciaPendingActions, "2").Flags(SMF_OWNED)
  MD_MEMBER(id_istStatus, "5")
  MD_MEMBER(id_strLocale, "6")
MD_END_CLASS();

// Both lists grow by 16, the containers' own step.
CInstallationData::CInstallationData() = default;

CInstallationData::~CInstallationData() {
  id_ciaInstalledActions.DeleteAll();
  id_ciaPendingActions.DeleteAll();
}

void CInstallationData::AddPendingAction(CInstallAction *pia) {
  // A list of many thousand files grows by half its size, not by the step each time: growing by a fixed step
  // copies the whole list every few actions.
  CDynamicContainer<CInstallAction> &cia = id_ciaPendingActions;
  if (cia.Count() == cia.ssa_ctAllocated && cia.Count() >= 1024) cia.Resize(cia.Count() + cia.Count() / 2);
  cia.Add(pia);
}
