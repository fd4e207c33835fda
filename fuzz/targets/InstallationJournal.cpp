// The journal that an interrupted installation leaves in the installation folder, where anyone could have
// changed it, read back as the next run in that folder reads it before it rolls the interrupted run back.

#include "fuzz/FuzzTarget.h"
#include "installer/InstallActions.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"

TELMORA_FUZZ_TARGET(installation_journal) {
  fuzRegisterMetadata();
  static const bool s_bRegistered = [] {
    mdRunRegistrations("Installer");
    return true;
  }();
  (void)s_bRegistered;
  fuzStartGameRoot();
  fuzWriteFile("Game/Dest/Installation.journal", pubData, slSize);
  CInstallationData *pid = insResumeJournal("Dest/Installation.journal");
  insCloseJournalKeepingFile();
  memDeleteObject(pid);
}
