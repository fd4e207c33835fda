#include "core/io/tests/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

void zwPutUWORD(std::string &str, uint16_t uw) {
  str += char(uw & 0xFF);
  str += char(uw >> 8);
}

void zwPutULONG(std::string &str, uint32_t ul) {
  zwPutUWORD(str, uint16_t(ul & 0xFFFF));
  zwPutUWORD(str, uint16_t(ul >> 16));
}

void zwSetUWORD(std::string &str, size_t iAt, uint16_t uw) {
  str[iAt] = char(uw & 0xFF);
  str[iAt + 1] = char(uw >> 8);
}

void zwSetULONG(std::string &str, size_t iAt, uint32_t ul) {
  zwSetUWORD(str, iAt, uint16_t(ul & 0xFFFF));
  zwSetUWORD(str, iAt + 2, uint16_t(ul >> 16));
}

std::string zwDeflateRaw(const std::string &strData, int iLevel) {
  z_stream zs{};
  if (deflateInit2(&zs, iLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string strOut(deflateBound(&zs, uLong(strData.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(strData.data()));
  zs.avail_in = uInt(strData.size());
  zs.next_out = reinterpret_cast<Bytef *>(strOut.data());
  zs.avail_out = uInt(strOut.size());
  const int iResult = deflate(&zs, Z_FINISH);
  deflateEnd(&zs);
  if (iResult != Z_STREAM_END) throw std::runtime_error("deflate failed");
  strOut.resize(zs.total_out);
  return strOut;
}

uint32_t zwCRC32(const std::string &strData) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(strData.data()), uInt(strData.size())));
}

std::string zwMakeText(size_t ctBytes, uint32_t ulSeed) {
  static const char *const astrWords[] = {"stone ", "river ", "lantern ", "gate ", "mountain ", "ember ",
                                          "north ", "quiet ", "tower ", "seven ", "amber ", "road\n"};
  std::string str;
  str.reserve(ctBytes + 16);
  uint32_t ul = ulSeed * 2654435761u + 1;
  while (str.size() < ctBytes) {
    ul = ul * 1664525u + 1013904223u;
    str += astrWords[(ul >> 16) % 12];
  }
  str.resize(ctBytes);
  return str;
}

CZipWriterEntry &CZipWriter::AddFile(const std::string &strName, const std::string &strData, uint16_t uwMethod) {
  CZipWriterEntry &zwe = zw_aEntries.emplace_back();
  zwe.zwe_strName = strName;
  zwe.zwe_strData = strData;
  zwe.zwe_uwMethod = uwMethod;
  return zwe;
}

CZipWriterEntry &CZipWriter::AddDirectory(const std::string &strName) { return AddFile(strName, "", 0); }

std::string CZipWriter::Build() const {
  std::string strArchive;
  std::string strDirectory;
  for (const CZipWriterEntry &zwe : zw_aEntries) {
    std::string strStored = zwe.zwe_uwMethod == 8 && !zwe.zwe_bDataAsIs ? zwDeflateRaw(zwe.zwe_strData) : zwe.zwe_strData;
    strStored.resize(strStored.size() - std::min(zwe.zwe_ctCutBytes, strStored.size()));
    const uint32_t ulCRC = zwCRC32(zwe.zwe_strData) ^ (zwe.zwe_bWrongCRC ? 0x1u : 0u);
    const uint32_t ulSize =
        zwe.zwe_slDeclaredSize >= 0 ? uint32_t(zwe.zwe_slDeclaredSize) : uint32_t(zwe.zwe_strData.size());
    const uint32_t ulLocalOffset = uint32_t(strArchive.size());

    // Local header: signature, version, flags, method, time, date, CRC, sizes, name and extra lengths.
    zwPutULONG(strArchive, 0x04034b50);
    zwPutUWORD(strArchive, 20);
    zwPutUWORD(strArchive, 0);
    zwPutUWORD(strArchive, zwe.zwe_uwMethod);
    zwPutUWORD(strArchive, zwe.zwe_uwTime);
    zwPutUWORD(strArchive, zwe.zwe_uwDate);
    zwPutULONG(strArchive, ulCRC);
    zwPutULONG(strArchive, uint32_t(strStored.size()));
    zwPutULONG(strArchive, ulSize);
    zwPutUWORD(strArchive, uint16_t(zwe.zwe_strName.size()));
    zwPutUWORD(strArchive, 4);
    strArchive += zwe.zwe_strName;
    strArchive += std::string("\x01\x00\x00\x00", 4); // an extra field, so that readers must skip it
    strArchive += strStored;

    // Central file header.
    zwPutULONG(strDirectory, 0x02014b50);
    zwPutUWORD(strDirectory, 20);
    zwPutUWORD(strDirectory, 20);
    zwPutUWORD(strDirectory, 0);
    zwPutUWORD(strDirectory, zwe.zwe_uwMethod);
    zwPutUWORD(strDirectory, zwe.zwe_uwTime);
    zwPutUWORD(strDirectory, zwe.zwe_uwDate);
    zwPutULONG(strDirectory, ulCRC);
    zwPutULONG(strDirectory, uint32_t(strStored.size()));
    zwPutULONG(strDirectory, ulSize);
    zwPutUWORD(strDirectory, uint16_t(zwe.zwe_strName.size()));
    zwPutUWORD(strDirectory, 0);
    zwPutUWORD(strDirectory, 0);
    zwPutUWORD(strDirectory, 0);
    zwPutUWORD(strDirectory, 0);
    zwPutULONG(strDirectory, 0);
    zwPutULONG(strDirectory, ulLocalOffset);
    strDirectory += zwe.zwe_strName;
  }
  zw_ctDirectoryOffset = strArchive.size();
  strArchive += strDirectory;
  zw_ctEndRecordOffset = strArchive.size();
  zwPutULONG(strArchive, 0x06054b50);
  zwPutUWORD(strArchive, 0);
  zwPutUWORD(strArchive, 0);
  zwPutUWORD(strArchive, uint16_t(zw_aEntries.size()));
  zwPutUWORD(strArchive, uint16_t(zw_aEntries.size()));
  zwPutULONG(strArchive, uint32_t(strDirectory.size()));
  zwPutULONG(strArchive, uint32_t(zw_ctDirectoryOffset));
  zwPutUWORD(strArchive, 0);
  return strArchive;
}
