// Runs fuzz targets over their checked-in corpora, as an ordinary test: `telmora_fuzz_corpus TARGET FOLDER...`
// feeds every file of the folders to the target and fails (by the sanitizers, or by an escaping exception)
// where a fault comes back.

#include "fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Usage: %s TARGET CORPUS-FOLDER...\n", argv[0]);
    return 2;
  }
  const auto &aft = fuzGetTargets();
  const auto it = std::find_if(aft.begin(), aft.end(),
                               [&](const CFuzzTarget &ft) { return std::strcmp(ft.ft_strName, argv[1]) == 0; });
  if (it == aft.end()) {
    std::fprintf(stderr, "No fuzz target '%s'.\n", argv[1]);
    return 2;
  }
  std::vector<std::filesystem::path> apathInputs;
  for (int iFolder = 2; iFolder < argc; iFolder++) {
    std::vector<std::filesystem::path> apathFolder;
    for (const auto &entry : std::filesystem::directory_iterator(argv[iFolder])) {
      if (entry.is_regular_file()) apathFolder.push_back(entry.path());
    }
    if (apathFolder.empty()) {
      std::fprintf(stderr, "The corpus '%s' is empty.\n", argv[iFolder]);
      return 1;
    }
    std::sort(apathFolder.begin(), apathFolder.end());
    apathInputs.insert(apathInputs.end(), apathFolder.begin(), apathFolder.end());
  }
  size_t ctRefused = 0;
  for (const std::filesystem::path &path : apathInputs) {
    std::ifstream file(path, std::ios::binary);
    const std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::printf("%s\n", path.filename().c_str());
    std::fflush(stdout);
    std::string strError;
    if (fuzRunInput(*it, reinterpret_cast<const UBYTE *>(strBytes.data()), strBytes.size(), &strError)) continue;
    std::printf("  refused: %s\n", strError.c_str());
    ctRefused++;
  }
  std::printf("%zu inputs, %zu refused by the reader.\n", apathInputs.size(), ctRefused);
  return 0;
}
