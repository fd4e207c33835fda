// An installer's media list read into copy actions: the list comes from the product's configuration archive,
// which the user can replace, so every line must give an action inside the installation or a refusal.

#include "fuzz/FuzzTarget.h"
#include "installer/InstallActions.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"

TELMORA_FUZZ_TARGET(media_list) {
  fuzRegisterMetadata();
  // The copy actions are typed objects of the installer's module: freed through their type's record.
  static const bool s_bRegistered = [] {
    mdRunRegistrations("Installer");
    return true;
  }();
  (void)s_bRegistered;
  fuzStartGameRoot();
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
