// The journal that an interrupted installation leaves in the installation folder, where anyone could have
// changed it, read back as the next run in that folder reads it before it rolls the interrupted run back.

#include "fuzz/targets/InstallerFuzz.h"
#include "installer/InstallActions.h"

#include "core/base/Memory.h"

TELMORA_FUZZ_TARGET(installation_journal) {
  fuzStartInstaller();
  fuzWriteFile("Game/Dest/Installation.journal", pubData, slSize);
  CInstallationData *pid = insResumeJournal("Dest/Installation.journal");
  insCloseJournalKeepingFile();
  memDeleteObject(pid);
}
