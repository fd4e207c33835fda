// A registry file of the prefix read by value, then written back (which reads it, changes it and saves it
// whole) and read again.

#include "core/platform/Registry.h"
#include "fuzz/FuzzTarget.h"

#include <cstdlib>

TELMORA_FUZZ_TARGET(registry_file) {
  static const bool s_bPrefix = setenv("TELMORA_PREFIX", (fuzGetFolder() + "/Prefix").c_str(), 1) == 0;
  (void)s_bPrefix;
  fuzWriteFile("Prefix/HKEY_CURRENT_USER.reg", pubData, slSize);
  CString strValue;
  ULONG ulValue = 0;
  regReadString("HKEY_CURRENT_USER\\Software\\Telmora\\Game\\Name", strValue);
  regReadDword("HKEY_CURRENT_USER\\Software\\Telmora\\Game\\Count", ulValue);
  regReadString("HKEY_CURRENT_USER\\Software\\Telmora\\Game\\", strValue);
  if (!regWriteString("HKEY_CURRENT_USER\\Software\\Telmora\\Game\\Name", "written")) return;
  regReadString("HKEY_CURRENT_USER\\Software\\Telmora\\Game\\Name", strValue);
}
