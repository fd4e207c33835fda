#pragma once
// The sample tests' picture of an installation prefix: what a run left below a folder, to compare whole.

#include "core/testing/HostFiles.h"

#include <filesystem>
#include <map>
#include <string>

// Every file below a folder by its relative name, with its bytes; the empty folders too, with a "/". A folder
// that is not there has nothing below it.
inline std::map<std::string, std::string> sampleTree(const std::filesystem::path &pathFolder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> mapFiles;
  if (!fs::exists(pathFolder)) return mapFiles;
  for (const fs::directory_entry &de : fs::recursive_directory_iterator(pathFolder)) {
    const std::string strName = fs::relative(de.path(), pathFolder).generic_string();
    if (de.is_regular_file()) {
      mapFiles[strName] = tstReadHostFile(de.path());
    } else if (de.is_directory() && fs::is_empty(de.path())) {
      mapFiles[strName + "/"] = "";
    }
  }
  return mapFiles;
}
