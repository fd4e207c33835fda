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
// named as the output) as it was. The output is made executable. A package made is reported on standard
// output: its path and size, the program's size, and for each archive its files' count, their bytes and the
// bytes they take packed.
//
// The packer checks what it packs, so that a package fails here rather than on a user's machine: the payload
// must hold a file, every file that the configuration's "MediaList.lst" names must be in the payload (a
// payload file that the list does not name is reported, as it would never be installed), no list entry may
// leave the installation folder and no file may be a link that leads out of its folder. Names outside ASCII
// are UTF-8 and carry the format's UTF-8 flag, so that other ZIP tools read them right too.

#include "core/io/zipwriter/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t DOS_DATE_1980 = (0 << 9) | (1 << 5) | 1;
constexpr uint16_t DOS_TIME_MIDNIGHT = 0;

// The general-purpose flag that says a name is UTF-8.
constexpr uint16_t ZIP_FLAG_UTF8 = 0x0800;

using CFileList = std::vector<std::pair<std::string, fs::path>>;

bool IsAscii(const std::string &str) {
  return std::all_of(str.begin(), str.end(), [](char ch) { return (unsigned char)ch < 0x80; });
}

// Whether the path lies in the folder (both canonical).
bool IsInside(const fs::path &path, const fs::path &pathFolder) {
  const std::string str = path.generic_string();
  const std::string strFolder = pathFolder.generic_string();
  return str.size() > strFolder.size() && str.compare(0, strFolder.size(), strFolder) == 0 &&
         (strFolder.back() == '/' || str[strFolder.size()] == '/');
}

// A folder's files with their names relative to it, in byte order of the names. A link that leads out of the
// folder would pack a file of the packing machine that the folder does not hold.
CFileList FolderFiles(const fs::path &pathFolder) {
  if (!fs::is_directory(pathFolder)) throw std::runtime_error("'" + pathFolder.string() + "' is no folder");
  const fs::path pathCanonical = fs::canonical(pathFolder);
  CFileList aFiles;
  for (const fs::directory_entry &de : fs::recursive_directory_iterator(pathFolder)) {
    if (!de.is_regular_file()) continue;
    if (de.is_symlink() && !IsInside(fs::canonical(de.path()), pathCanonical)) {
      throw std::runtime_error("'" + de.path().string() + "' is a link to a file outside '" + pathFolder.string() +
                               "'");
    }
    // Lexically: a link inside the folder keeps its own name, not that of the file it leads to.
    aFiles.emplace_back(de.path().lexically_relative(pathFolder).generic_string(), de.path());
  }
  std::sort(aFiles.begin(), aFiles.end());
  return aFiles;
}

CZipWriter FolderArchive(const CFileList &aFiles) {
  CZipWriter zw;
  zw.PlainHeaders();
  zw.SetDeflateLevel(Z_BEST_COMPRESSION);
  for (const auto &[strName, path] : aFiles) {
    if (strName.size() > 0xFFFF) throw std::runtime_error("The name '" + strName + "' is too long for the archive");
    CZipWriterEntry &zwe = zw.AddHostFile(strName, path.string(), 8);
    zwe.zwe_uwDate = DOS_DATE_1980;
    zwe.zwe_uwTime = DOS_TIME_MIDNIGHT;
    if (!IsAscii(strName)) zwe.zwe_uwFlags |= ZIP_FLAG_UTF8;
  }
  return zw;
}

std::string Trimmed(const std::string &str) {
  const size_t iFirst = str.find_first_not_of(" \t\r");
  if (iFirst == std::string::npos) return std::string();
  return str.substr(iFirst, str.find_last_not_of(" \t\r") - iFirst + 1);
}

std::string LowerAscii(std::string str) {
  for (char &ch : str) ch = char(std::tolower((unsigned char)ch));
  return str;
}

bool HasPrefixNoCase(const std::string &str, const std::string &strPrefix) {
  return LowerAscii(str.substr(0, strPrefix.size())) == LowerAscii(strPrefix);
}

// A media-list path that would reach outside the installation folder, as the installer refuses it.
bool IsUnsafePath(const std::string &strPath) {
  if (strPath.empty()) return true;
  if (strPath[0] == '/' || strPath[0] == '\\' || strPath[0] == '$' || strPath.find(':') != std::string::npos) {
    return true;
  }
  std::string str = "/" + strPath + "/";
  std::replace(str.begin(), str.end(), '\\', '/');
  return str.find("/../") != std::string::npos;
}

// Whether the size text of a "<disk,size>" prefix gives a size that fits 64 bits, as the installer reads it: a
// decimal number with an optional factor suffix "M" or "k" (without case); text that is no number is no size
// and fits.
bool SizeFits(std::string strSize) {
  int64_t slFactor = 1;
  if (!strSize.empty() && (strSize.back() == 'M' || strSize.back() == 'm')) slFactor = 1048576;
  else if (!strSize.empty() && (strSize.back() == 'K' || strSize.back() == 'k')) slFactor = 1024;
  if (slFactor != 1) strSize.pop_back();
  size_t i = strSize.find_first_not_of(" \t");
  if (i == std::string::npos) return true;
  const bool bNegative = strSize[i] == '-';
  if (strSize[i] == '-' || strSize[i] == '+') i++;
  if (i >= strSize.size() || !std::isdigit((unsigned char)strSize[i])) return true;
  int64_t slNumber = 0;
  for (; i < strSize.size() && std::isdigit((unsigned char)strSize[i]); i++) {
    const int iDigit = strSize[i] - '0';
    if (__builtin_mul_overflow(slNumber, int64_t(10), &slNumber) ||
        __builtin_add_overflow(slNumber, bNegative ? -iDigit : iDigit, &slNumber)) {
      return false;
    }
  }
  int64_t slBytes = 0;
  return !__builtin_mul_overflow(slNumber, slFactor, &slBytes);
}

// The payload names of the media list's entries, as the installer reads the list: trimmed lines, comments
// and the "MEDIA =" line skipped, a "<disk,size>" prefix taking the file from the folder "Disk<disk>/".
std::vector<std::string> MediaEntries(const fs::path &pathList) {
  std::ifstream file(pathList, std::ios::binary);
  if (!file) throw std::runtime_error("Cannot read '" + pathList.string() + "'");
  std::vector<std::string> astrEntries;
  std::string strLine;
  for (int iLine = 1; std::getline(file, strLine); iLine++) {
    const std::string strEntry = Trimmed(strLine);
    if (strEntry.empty() || strEntry[0] == '#' || strEntry[0] == ';' || HasPrefixNoCase(strEntry, "MEDIA =")) continue;
    std::string strPath = strEntry;
    std::string strFolder;
    if (strPath[0] == '<') {
      strFolder = "Disk" + strPath.substr(1, 1) + "/";
      strPath = strPath.size() > 2 ? strPath.substr(2) : std::string();
      if (!strPath.empty() && strPath[0] == ',') {
        const size_t iClose = strPath.find('>');
        if (!SizeFits(strPath.substr(1, iClose == std::string::npos ? std::string::npos : iClose - 1))) {
          throw std::runtime_error(pathList.string() + "(" + std::to_string(iLine) + "): the entry '" + strEntry +
                                   "' gives a size that does not fit");
        }
        strPath = iClose == std::string::npos ? std::string() : strPath.substr(iClose);
      }
      if (!strPath.empty() && strPath[0] == '>') strPath = strPath.substr(1);
    }
    if (IsUnsafePath(strPath)) {
      throw std::runtime_error(pathList.string() + "(" + std::to_string(iLine) + "): the entry '" + strEntry +
                               "' names no file inside the installation");
    }
    std::replace(strPath.begin(), strPath.end(), '\\', '/');
    astrEntries.push_back(strFolder + strPath);
  }
  return astrEntries;
}

// Holds the media list against the payload: an entry without its file fails the package (the installation
// would stop there); a file without its entry is reported. Names compare without ASCII case, as the
// installer finds files.
void CheckMediaList(const fs::path &pathConfig, const CFileList &aPayload) {
  const fs::path pathList = pathConfig / "MediaList.lst";
  if (!fs::exists(pathList)) {
    std::fprintf(stderr, "InstallerPacker: warning: '%s' has no MediaList.lst; the installation copies no payload "
                         "file\n", pathConfig.string().c_str());
    return;
  }
  std::map<std::string, bool> mapListed;
  for (const auto &[strName, path] : aPayload) mapListed.emplace(LowerAscii(strName), false);
  std::vector<std::string> astrMissing;
  for (const std::string &strEntry : MediaEntries(pathList)) {
    const auto it = mapListed.find(LowerAscii(strEntry));
    if (it == mapListed.end()) astrMissing.push_back(strEntry);
    else it->second = true;
  }
  for (const auto &[strName, path] : aPayload) {
    if (!mapListed[LowerAscii(strName)]) {
      std::fprintf(stderr, "InstallerPacker: warning: the payload file '%s' is not in MediaList.lst and will not "
                           "be installed\n", strName.c_str());
    }
  }
  if (astrMissing.empty()) return;
  std::string strMessage = "MediaList.lst names " + std::to_string(astrMissing.size()) +
                           " file(s) that the payload does not hold:";
  for (const std::string &str : astrMissing) strMessage += " '" + str + "'";
  throw std::runtime_error(strMessage);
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

uint64_t SumOfSizes(const CFileList &aFiles) {
  uint64_t ctBytes = 0;
  for (const auto &[strName, path] : aFiles) ctBytes += fs::file_size(path);
  return ctBytes;
}

// Where the output stands, after what was written so far.
uint64_t Position(std::FILE *pOut) {
  const long slAt = std::ftell(pOut);
  if (slAt < 0) throw std::runtime_error("Cannot write the output");
  return uint64_t(slAt);
}

// One archive's line of the report: its files, their bytes, and what they take packed.
void PrintArchive(const char *strWhat, const CFileList &aFiles, uint64_t ctPacked) {
  std::printf("  %s: %zu file(s), %llu bytes, packed into %llu bytes\n", strWhat, aFiles.size(),
              (unsigned long long)SumOfSizes(aFiles), (unsigned long long)ctPacked);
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
    const CFileList aConfig = FolderFiles(astrArgs[2]);
    const CFileList aPayload = FolderFiles(astrArgs[3]);
    if (aPayload.empty()) {
      throw std::runtime_error("The payload folder '" + std::string(astrArgs[3]) + "' holds no file to install");
    }
    CheckMediaList(astrArgs[2], aPayload);
    const CZipWriter zwConfig = FolderArchive(aConfig);
    const CZipWriter zwPayload = FolderArchive(aPayload);
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> pOut(std::fopen(pathPart.c_str(), "wb"), &std::fclose);
    if (pOut == nullptr) throw std::runtime_error("Cannot write '" + pathPart.string() + "'");
    CopyFileInto(astrArgs[1], pOut.get());
    const uint64_t ctProgram = Position(pOut.get());
    zwConfig.Write(pOut.get());
    const uint64_t ctToPayload = Position(pOut.get());
    zwPayload.Write(pOut.get());
    const uint64_t ctTotal = Position(pOut.get());
    if (std::fclose(pOut.release()) != 0) throw std::runtime_error("Cannot write '" + pathPart.string() + "'");
    fs::permissions(pathPart, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::rename(pathPart, pathOut);
    std::printf("InstallerPacker: made '%s', %llu bytes\n", pathOut.string().c_str(), (unsigned long long)ctTotal);
    std::printf("  installer program: %llu bytes\n", (unsigned long long)ctProgram);
    PrintArchive("configuration", aConfig, ctToPayload - ctProgram);
    PrintArchive("payload", aPayload, ctTotal - ctToPayload);
  } catch (const std::exception &ex) {
    std::fprintf(stderr, "InstallerPacker: %s\n", ex.what());
    std::error_code ec;
    fs::remove(pathPart, ec);
    return 1;
  }
  return 0;
}
