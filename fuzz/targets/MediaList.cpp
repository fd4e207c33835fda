// An installer's media list read into copy actions: the list comes from the product's configuration archive,
// which the user can replace, so every line must give an action inside the installation or a refusal.

#include "fuzz/targets/InstallerFuzz.h"
#include "installer/InstallActions.h"

#include "core/base/Memory.h"

TELMORA_FUZZ_TARGET(media_list) {
  fuzStartInstaller();
  fuzWriteFile("Game/Install/Media.lst", pubData, slSize);
  CInstallationData *pid = memNew<CInstallationData>();
  try {
    insCreateCopyActionsFromFileList(pid, "Install/Media.lst", "Install/Payload/", "Dest/");
  } catch (...) {
    memDelete(pid);
    throw;
  }
  memDelete(pid);
}
