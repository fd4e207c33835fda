/*
 * Makes a uniquely named folder under the system's temporary directory, deletes it with the
 * object, and can point TELMORA_PREFIX at it in between. The old value is saved at the start and
 * put back at the end, so objects that take the prefix must end in reverse order of their
 * creation.
 */
#include "core/testing/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

CTempDir::CTempDir(bool bAsPrefix) : td_bAsPrefix(bAsPrefix) {
  std::string strTemplate = (fs::temp_directory_path() / "telmora-test-XXXXXX").string();
  if (mkdtemp(strTemplate.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  td_strPath = strTemplate;
  if (td_bAsPrefix) {
    const char *strOld = std::getenv("TELMORA_PREFIX");
    // Remembers unset apart from set but empty, so that the destructor can restore either.
    td_bHadPrefix = strOld != nullptr;
    if (td_bHadPrefix) td_strOldPrefix = strOld;
    setenv("TELMORA_PREFIX", td_strPath.c_str(), 1);
  }
}

CTempDir::~CTempDir() {
  if (td_bAsPrefix) {
    if (td_bHadPrefix) setenv("TELMORA_PREFIX", td_strOldPrefix.c_str(), 1);
    else unsetenv("TELMORA_PREFIX");
  }
  std::error_code ec;
  // With an error_code a failed removal does not throw out of the destructor.
  fs::remove_all(td_strPath, ec);
}

std::string CTempDir::Write(const std::string &strRelative, const std::string &strBytes) const {
  const fs::path path = fs::path(td_strPath) / strRelative;
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(strBytes.data(), std::streamsize(strBytes.size()));
  return path.string();
}

std::string CTempDir::Read(const std::string &strRelative) const {
  std::ifstream file(fs::path(td_strPath) / strRelative, std::ios::binary);
  std::ostringstream os;
  os << file.rdbuf();
  return os.str();
}
