// Makes a self-contained installer: the installer program with two ZIP archives appended to it, first the
// configuration archive (the ini files and what the pages show), then the payload archive (what the
// installation copies). The installer finds both from the end of its own file.
//
//   InstallerPacker <installer program> <configuration folder> <payload folder> <output, e.g. Setup.exe>
//
// Every regular file below a folder becomes one entry, named by its path relative to the folder with "/"
// separators, in byte order of the names, deflated. The output is made executable.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Local header 30 bytes, central header 46, end record 22; entries are stored with version 20 and the DOS
// date 1980-01-01 00:00, so that a package depends only on its files.
constexpr uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr uint32_t END_SIGNATURE = 0x06054b50;
constexpr uint16_t VERSION = 20;
constexpr uint16_t METHOD_DEFLATE = 8;
constexpr uint16_t DOS_DATE_1980 = (0 << 9) | (1 << 5) | 1;
// The classic format's limits; larger packages would need the 64-bit records.
constexpr uint64_t MAX_CLASSIC = 0xFFFFFFFFull;
constexpr size_t MAX_ENTRIES = 0xFFFF;

void Put16(std::string &str, uint16_t u) {
  str += char(u & 0xFF);
  str += char(u >> 8);
}

void Put32(std::string &str, uint32_t u) {
  for (int i = 0; i < 4; i++) str += char((u >> (8 * i)) & 0xFF);
}

std::string ReadFile(const fs::path &path) {
  std::ifstream ifs(path, std::ios::binary);
  if (!ifs) throw std::runtime_error("Cannot read '" + path.string() + "'");
  return std::string(std::istreambuf_iterator<char>(ifs), std::istreambuf_iterator<char>());
}

// Raw deflate (no zlib header), as ZIP entries hold it.
std::string Deflate(const std::string &strData) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("Cannot start the compressor");
  }
  std::string strOut(deflateBound(&zs, uLong(strData.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(strData.data()));
  zs.avail_in = uInt(strData.size());
  zs.next_out = reinterpret_cast<Bytef *>(strOut.data());
  zs.avail_out = uInt(strOut.size());
  const int iResult = deflate(&zs, Z_FINISH);
  strOut.resize(zs.total_out);
  deflateEnd(&zs);
  if (iResult != Z_STREAM_END) throw std::runtime_error("Cannot compress");
  return strOut;
}

struct Entry {
  std::string strName;
  fs::path path;
};

std::vector<Entry> ListFolder(const fs::path &pathFolder) {
  if (!fs::is_directory(pathFolder)) throw std::runtime_error("'" + pathFolder.string() + "' is no folder");
  std::vector<Entry> aEntries;
  for (const fs::directory_entry &de : fs::recursive_directory_iterator(pathFolder)) {
    if (!de.is_regular_file()) continue;
    aEntries.push_back({fs::relative(de.path(), pathFolder).generic_string(), de.path()});
  }
  std::sort(aEntries.begin(), aEntries.end(), [](const Entry &e1, const Entry &e2) { return e1.strName < e2.strName; });
  if (aEntries.size() > MAX_ENTRIES) throw std::runtime_error("Too many files in '" + pathFolder.string() + "'");
  return aEntries;
}

// One archive of a folder's files; offsets count from the archive's own first byte.
std::string BuildArchive(const fs::path &pathFolder) {
  std::string strLocal, strCentral;
  const std::vector<Entry> aEntries = ListFolder(pathFolder);
  for (const Entry &e : aEntries) {
    const std::string strData = ReadFile(e.path);
    const std::string strPacked = Deflate(strData);
    const uint32_t ulCRC = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(strData.data()), uInt(strData.size())));
    if (strData.size() > MAX_CLASSIC || strLocal.size() > MAX_CLASSIC || e.strName.size() > 0xFFFF) {
      throw std::runtime_error("'" + e.strName + "' is too large for the archive");
    }
    const uint32_t ulOffset = uint32_t(strLocal.size());
    // The fields that both headers share, from the version needed on.
    std::string strCommon;
    Put16(strCommon, VERSION);
    Put16(strCommon, 0);
    Put16(strCommon, METHOD_DEFLATE);
    Put16(strCommon, 0);
    Put16(strCommon, DOS_DATE_1980);
    Put32(strCommon, ulCRC);
    Put32(strCommon, uint32_t(strPacked.size()));
    Put32(strCommon, uint32_t(strData.size()));
    Put16(strCommon, uint16_t(e.strName.size()));
    Put16(strCommon, 0);

    Put32(strLocal, LOCAL_SIGNATURE);
    strLocal += strCommon + e.strName + strPacked;

    Put32(strCentral, CENTRAL_SIGNATURE);
    Put16(strCentral, VERSION);
    strCentral += strCommon;
    Put16(strCentral, 0); // comment length
    Put16(strCentral, 0); // disk
    Put16(strCentral, 0); // internal attributes
    Put32(strCentral, 0); // external attributes
    Put32(strCentral, ulOffset);
    strCentral += e.strName;
  }
  if (strLocal.size() + strCentral.size() > MAX_CLASSIC) throw std::runtime_error("The archive is too large");
  std::string strEnd;
  Put32(strEnd, END_SIGNATURE);
  Put16(strEnd, 0);
  Put16(strEnd, 0);
  Put16(strEnd, uint16_t(aEntries.size()));
  Put16(strEnd, uint16_t(aEntries.size()));
  Put32(strEnd, uint32_t(strCentral.size()));
  Put32(strEnd, uint32_t(strLocal.size()));
  Put16(strEnd, 0);
  return strLocal + strCentral + strEnd;
}

} // namespace

int main(int ctArgs, char **astrArgs) {
  if (ctArgs != 5) {
    std::fprintf(stderr, "Usage: InstallerPacker <installer program> <configuration folder> <payload folder> "
                         "<output>\n");
    return 2;
  }
  try {
    const std::string strPackage = ReadFile(astrArgs[1]) + BuildArchive(astrArgs[2]) + BuildArchive(astrArgs[3]);
    const fs::path pathOut = astrArgs[4];
    {
      std::ofstream ofs(pathOut, std::ios::binary | std::ios::trunc);
      ofs.write(strPackage.data(), std::streamsize(strPackage.size()));
      if (!ofs.flush()) throw std::runtime_error("Cannot write '" + pathOut.string() + "'");
    }
    fs::permissions(pathOut, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
  } catch (const std::exception &ex) {
    std::fprintf(stderr, "InstallerPacker: %s\n", ex.what());
    return 1;
  }
  return 0;
}
