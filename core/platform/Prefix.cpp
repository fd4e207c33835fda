#include "core/platform/Prefix.h"

#include "core/base/Exception.h"
#include "core/platform/HostSystem.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::mutex g_mxPrefix;
std::set<std::string> g_setCreated; // prefixes whose tree exists; guarded by g_mxPrefix

std::string GetVariable(const char *strName) {
  const char *strValue = std::getenv(strName);
  return strValue != nullptr ? std::string(strValue) : std::string();
}

std::string StripTrailingSlashes(std::string strPath) {
  while (strPath.size() > 1 && strPath.back() == '/')
    strPath.pop_back();
  return strPath;
}

std::string ChoosePrefixPath() {
  const std::string strPrefix = GetVariable("TELMORA_PREFIX");
  if (!strPrefix.empty() && strPrefix[0] != '/') {
    // A relative prefix would move with the working folder: the registry would hold paths relative to it
    // and a program started elsewhere (the uninstaller's copy) would find another prefix. It is made absolute
    // once, from the working folder at its first use, and kept so for this process and its children.
    std::error_code ec;
    const fs::path pathAbsolute = fs::absolute(strPrefix, ec).lexically_normal();
    if (!ec) {
      const std::string strAbsolute = StripTrailingSlashes(pathAbsolute.string());
      setenv("TELMORA_PREFIX", strAbsolute.c_str(), 1);
      return strAbsolute;
    }
  }
  if (!strPrefix.empty()) return StripTrailingSlashes(strPrefix);
  // XDG data folders must be absolute; a relative value is ignored as the XDG rules say.
  const std::string strData = GetVariable("XDG_DATA_HOME");
  if (!strData.empty() && strData[0] == '/') return StripTrailingSlashes(strData) + "/telmora/prefix";
  std::string strHome = GetVariable("HOME");
  if (strHome.empty()) strHome = hostGetHomeDir();
  return StripTrailingSlashes(strHome) + "/.local/share/telmora/prefix";
}

// A user name becomes a folder name of the prefix, so it must be one plain path component.
bool IsUsableUserName(const std::string &strName) {
  if (strName.empty() || strName == "." || strName == "..") return false;
  return strName.find_first_of("/\\:") == std::string::npos;
}

std::string GetUserName() {
  const std::string strName = GetVariable("USERNAME");
  if (IsUsableUserName(strName)) return strName;
  const std::string strLogin = hostGetLoginName();
  return IsUsableUserName(strLogin) ? strLogin : std::string("user");
}

void CreateTree(const std::string &strPrefix) {
  const std::string strUser = "Users/" + GetUserName();
  const char *const astrFolders[] = {"Program Files", "Windows/System32", "Temp"};
  std::set<std::string> setFolders(std::begin(astrFolders), std::end(astrFolders));
  setFolders.insert(strUser + "/Desktop");
  setFolders.insert(strUser + "/Start Menu/Programs");
  for (const std::string &strFolder : setFolders) {
    const fs::path path = fs::path(strPrefix) / strFolder;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec)
      errThrowF("Cannot create the folder %1 of the Windows prefix: %2", path.c_str(), ec.message().c_str());
  }
}

} // namespace

CString sysGetPrefixPath() {
  const std::string strPrefix = ChoosePrefixPath();
  std::lock_guard<std::mutex> lock(g_mxPrefix);
  if (g_setCreated.count(strPrefix) == 0) {
    CreateTree(strPrefix);
    g_setCreated.insert(strPrefix);
  }
  return CString(strPrefix.c_str());
}

CString sysGetPrefixUserName() {
  return CString(GetUserName().c_str());
}

CString sysGetPrefixDesktop() {
  return CString(("C:\\Users\\" + GetUserName() + "\\Desktop").c_str());
}

CString sysGetPrefixPrograms() {
  return CString(("C:\\Users\\" + GetUserName() + "\\Start Menu\\Programs").c_str());
}

CString sysGetPrefixEnvironment(const char *strName) {
  const CString strVariable(strName);
  if (strVariable.EqualsNoCase("ProgramFiles")) return "C:\\Program Files";
  if (strVariable.EqualsNoCase("SystemDrive")) return "C:";
  if (strVariable.EqualsNoCase("SystemRoot")) return "C:\\Windows";
  if (strVariable.EqualsNoCase("USERNAME")) return sysGetPrefixUserName();
  if (strVariable.EqualsNoCase("TEMP")) return "C:\\Temp";
  if (strVariable.EqualsNoCase("COMSPEC")) return "C:\\Windows\\System32\\cmd.exe";
  return CString();
}

void sysResetPrefix() {
  std::lock_guard<std::mutex> lock(g_mxPrefix);
  g_setCreated.clear();
}
