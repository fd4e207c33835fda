// Makes a self-contained installer: the installer program with two ZIP archives appended to it, first the
// configuration archive (the ini files and what the pages show), then the payload archive (what the
// installation copies). The installer finds both from the end of its own file.
//
//   InstallerPacker <installer program> <configuration folder> <payload folder> <output, e.g. Setup.exe>
//
// Every regular file below a folder becomes one entry, named by its path relative to the folder with "/"
// separators, in byte order of the names, deflated, dated 1980-01-01 00:00 so that a package depends only on
// its files. Files are streamed, so a payload file may be larger than memory; sizes, offsets and entry counts
// beyond the classic format's limits are written as ZIP64. The package is written beside the output and renamed
// over it only when it is whole, so a failed run leaves an earlier package (or the program itself, when it is
// named as the output) as it was. The output is made executable.

#include "core/io/zipwriter/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t DOS_DATE_1980 = (0 << 9) | (1 << 5) | 1;
constexpr uint16_t DOS_TIME_MIDNIGHT = 0;

// One archive of a folder's files, in byte order of their names.
CZipWriter FolderArchive(const fs::path &pathFolder) {
  if (!fs::is_directory(pathFolder)) throw std::runtime_error("'" + pathFolder.string() + "' is no folder");
  std::vector<std::pair<std::string, fs::path>> aFiles;
  for (const fs::directory_entry &de : fs::recursive_directory_iterator(pathFolder)) {
    if (!de.is_regular_file()) continue;
    aFiles.emplace_back(fs::relative(de.path(), pathFolder).generic_string(), de.path());
  }
  std::sort(aFiles.begin(), aFiles.end());
  CZipWriter zw;
  zw.PlainHeaders();
  zw.SetDeflateLevel(Z_BEST_COMPRESSION);
  for (const auto &[strName, path] : aFiles) {
    if (strName.size() > 0xFFFF) throw std::runtime_error("The name '" + strName + "' is too long for the archive");
    CZipWriterEntry &zwe = zw.AddHostFile(strName, path.string(), 8);
    zwe.zwe_uwDate = DOS_DATE_1980;
    zwe.zwe_uwTime = DOS_TIME_MIDNIGHT;
  }
  return zw;
}

void CopyFileInto(const fs::path &pathFrom, std::FILE *pOut) {
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> pIn(std::fopen(pathFrom.c_str(), "rb"), &std::fclose);
  if (pIn == nullptr) throw std::runtime_error("Cannot read '" + pathFrom.string() + "'");
  std::vector<char> ach(size_t(1) << 20);
  for (size_t ct; (ct = std::fread(ach.data(), 1, ach.size(), pIn.get())) > 0;) {
    if (std::fwrite(ach.data(), 1, ct, pOut) != ct) throw std::runtime_error("Cannot write the output");
  }
  if (std::ferror(pIn.get())) throw std::runtime_error("Cannot read '" + pathFrom.string() + "'");
}

} // namespace

int main(int ctArgs, char **astrArgs) {
  if (ctArgs != 5) {
    std::fprintf(stderr, "Usage: InstallerPacker <installer program> <configuration folder> <payload folder> "
                         "<output>\n");
    return 2;
  }
  const fs::path pathOut = astrArgs[4];
  const fs::path pathPart = pathOut.string() + ".part";
  try {
    const CZipWriter zwConfig = FolderArchive(astrArgs[2]);
    const CZipWriter zwPayload = FolderArchive(astrArgs[3]);
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> pOut(std::fopen(pathPart.c_str(), "wb"), &std::fclose);
    if (pOut == nullptr) throw std::runtime_error("Cannot write '" + pathPart.string() + "'");
    CopyFileInto(astrArgs[1], pOut.get());
    zwConfig.Write(pOut.get());
    zwPayload.Write(pOut.get());
    if (std::fclose(pOut.release()) != 0) throw std::runtime_error("Cannot write '" + pathPart.string() + "'");
    fs::permissions(pathPart, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::rename(pathPart, pathOut);
  } catch (const std::exception &ex) {
    std::fprintf(stderr, "InstallerPacker: %s\n", ex.what());
    std::error_code ec;
    fs::remove(pathPart, ec);
    return 1;
  }
  return 0;
}
