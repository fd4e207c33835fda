/*
 * Keeps the list of fuzz targets, runs single inputs through them and provides a scratch folder
 * for host files. Registration objects fill the list during static initialisation; a runner then
 * passes an entry to fuzRunInput, which turns an engine exception into false.
 */
#include "fuzz/FuzzTarget.h"

#include "core/base/Exception.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::vector<CFuzzTarget> &Targets() {
  // Built on the first call, so registrations in other source files can add to it in whatever
  // order they are initialised.
  static std::vector<CFuzzTarget> s_aft;
  return s_aft;
}

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(fuzGetFolder(), ec);
}

} // namespace

CFuzzRegistration::CFuzzRegistration(const char *strName, FFuzzEntry pfEntry) {
  Targets().push_back(CFuzzTarget{strName, pfEntry});
}

const std::vector<CFuzzTarget> &fuzGetTargets() { return Targets(); }

bool fuzRunInput(const CFuzzTarget &ft, const UBYTE *pubData, size_t ctBytes, std::string *pstrError) {
  // Inputs larger than this find nothing that smaller ones would not, and only slow the search.
  constexpr size_t MAX_INPUT_BYTES = 1 << 20;
  // A longer input is cut, not skipped: of 2000000 bytes the target gets the first 1048576.
  if (ctBytes > MAX_INPUT_BYTES) ctBytes = MAX_INPUT_BYTES;
  try {
    ft.ft_pfEntry(pubData, SLONG(ctBytes));
  } catch (const CException &ex) {
    if (pstrError != nullptr) *pstrError = ex.GetMessage();
    return false;
  }
  return true;
}

const std::string &fuzGetFolder() {
  static const std::string s_strFolder = [] {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "telmora-fuzz-XXXXXX").string();
    if (mkdtemp(strTemplate.data()) == nullptr) std::abort();
    return strTemplate;
  }();
  // Registered after the string is built, so at exit RemoveFolder runs before the string is
  // destroyed.
  static const bool s_bRemoved = [] { return std::atexit(&RemoveFolder) == 0; }();
  (void)s_bRemoved;
  return s_strFolder;
}

std::string fuzWriteFile(const std::string &strRelative, const UBYTE *pubData, SLONG slSize) {
  const std::filesystem::path path = std::filesystem::path(fuzGetFolder()) / strRelative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char *>(pubData), std::streamsize(slSize));
  return path.string();
}

std::string fuzText(const UBYTE *pubData, SLONG slSize) {
  return std::string(reinterpret_cast<const char *>(pubData), size_t(slSize > 0 ? slSize : 0));
}
