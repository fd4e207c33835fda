// The installation record that an uninstaller loads lies in the installation folder, where anyone could have
// changed it. It is loaded and uninstalled in pretend mode, so that the uninstaller's confinement checks every
// path and registry value it names without removing anything.

#include "fuzz/targets/InstallerFuzz.h"
#include "installer/InstallActions.h"
#include "installer/InstallerInstance.h"

#include "core/base/Memory.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ObjectFiles.h"

namespace {

class CFuzzRunHost : public CInstallRunHost {
public:
  InstallFailureAnswer AskAboutFailure(const CString &) override { return IFA_ABORT; }
};

} // namespace

TELMORA_FUZZ_TARGET(installation_record) {
  fuzStartInstaller();
  fuzWriteFile("Game/Dest/Installation.dat", pubData, slSize);
  // The configuration that the uninstaller carries: what it names is all that it may remove outside its folder.
  CInstallerInstance inst;
  inst.SetVariable("Shortcut00.LinkFile", "Links/Game/Game.lnk");
  inst.SetVariable("RegKey00.Name", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\InstallDir");
  CMetaPointer mp = mdLoadObject("Dest/Installation.dat");
  if (!mp.IsValid()) return;
  if (!mdtIsDerivedFrom(mp.mp_pdtDataType, CInstallationData::md_pdtClassType)) {
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    return;
  }
  CInstallationData *pid = static_cast<CInstallationData *>(static_cast<CObject *>(mp.mp_pObject));
  pid->id_strLoadedFrom = "Dest/Installation.dat";
  CFuzzRunHost host;
  (void)insRunInstallation(*pid, host, TRUE, TRUE);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}
