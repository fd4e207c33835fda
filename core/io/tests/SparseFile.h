#pragma once
// Files of several GiB for the tests of 64-bit positions, made as sparse files: a hole of zeros costs no disk
// space where the file system supports holes. Tests skip where it does not.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

constexpr uint64_t SPARSE_FOUR_GIB = uint64_t(1) << 32;

// Whether a file in the folder can hold a large hole without taking its size on disk: a probe file is made
// 64 MiB long by a hole and its allocated blocks counted.
inline bool tstSparseFilesWork(const std::string &strFolder) {
  const std::string strProbe = strFolder + "/sparse.probe";
  std::error_code ec;
  std::FILE *pFile = std::fopen(strProbe.c_str(), "wb");
  if (pFile == nullptr) return false;
  std::fclose(pFile);
  std::filesystem::resize_file(strProbe, uint64_t(64) << 20, ec);
  struct stat st {};
  const bool bSparse =
      !ec && stat(strProbe.c_str(), &st) == 0 && uint64_t(st.st_blocks) * 512 < (uint64_t(1) << 20);
  std::filesystem::remove(strProbe, ec);
  return bSparse;
}
