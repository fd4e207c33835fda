/*
 * Lays out ZIP archives in memory from a list of entries and writes them out as one string or as a
 * file with holes. Pieces() does the layout: it appends each entry's local header and data while
 * gathering the central directory in a separate string, then adds that directory and the end
 * records. A running byte count supplies the offsets that the headers and end records store.
 * Build() and WriteSparse() both walk those pieces, so the directory and end record offsets are
 * set only once one of them has run.
 */
#include "core/io/tests/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

// Low byte first: 0x1234 is appended as 34 12. The wider writers split their value into halves and
// end up here, so the byte order is decided in this one place.
void zwPutUWORD(std::string &str, uint16_t uw) {
  str += char(uw & 0xFF);
  str += char(uw >> 8);
}

void zwPutULONG(std::string &str, uint32_t ul) {
  zwPutUWORD(str, uint16_t(ul & 0xFFFF));
  zwPutUWORD(str, uint16_t(ul >> 16));
}

void zwPutUQUAD(std::string &str, uint64_t uq) {
  zwPutULONG(str, uint32_t(uq & 0xFFFFFFFF));
  zwPutULONG(str, uint32_t(uq >> 32));
}

// Overwrites bytes in place without growing the string, so iAt + 1 must already lie inside it.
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
  // Room for the worst case lets a single deflate call with Z_FINISH complete the stream; with
  // less room it would not return Z_STREAM_END.
  std::string strOut(deflateBound(&zs, uLong(strData.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(strData.data()));
  zs.avail_in = uInt(strData.size());
  zs.next_out = reinterpret_cast<Bytef *>(strOut.data());
  zs.avail_out = uInt(strOut.size());
  const int iResult = deflate(&zs, Z_FINISH);
  // Released before the result is checked, so the throw leaks nothing; total_out is a field of zs
  // itself and can still be read afterwards.
  deflateEnd(&zs);
  if (iResult != Z_STREAM_END) throw std::runtime_error("deflate failed");
  strOut.resize(zs.total_out);
  return strOut;
}

uint32_t zwCRC32(const std::string &strData) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(strData.data()), uInt(strData.size())));
}

uint32_t zwCRC32AfterZeros(uint64_t ctZeros, const std::string &strData) {
  // The CRC of 2^k zeros doubles up from one zero byte; the runs of the count's set bits are then chained.
  const Bytef ubZero = 0;
  uLong ulPower = crc32(0, &ubZero, 1);
  uLong ulCRC = crc32(0, nullptr, 0);
  // For 5 zeros (binary 101) the runs of 1 and 4 are chained in three rounds, so a run of several
  // GiB costs a few dozen steps and no buffer.
  for (uint64_t ctPower = 1; ctZeros != 0; ctPower *= 2) {
    if (ctZeros & 1) ulCRC = crc32_combine(ulCRC, ulPower, z_off_t(ctPower));
    ulPower = crc32_combine(ulPower, ulPower, z_off_t(ctPower));
    ctZeros >>= 1;
  }
  return uint32_t(crc32(ulCRC, reinterpret_cast<const Bytef *>(strData.data()), uInt(strData.size())));
}

std::string zwMakeText(size_t ctBytes, uint32_t ulSeed) {
  static const char *const astrWords[] = {"stone ", "river ", "lantern ", "gate ", "mountain ", "ember ",
                                          "north ", "quiet ", "tower ", "seven ", "amber ", "road\n"};
  std::string str;
  str.reserve(ctBytes + 16);
  // The arithmetic wraps at 32 bits, so a seed gives the same words everywhere, and a shorter text
  // is a prefix of a longer one with the same seed.
  uint32_t ul = ulSeed * 2654435761u + 1;
  while (str.size() < ctBytes) {
    ul = ul * 1664525u + 1013904223u;
    str += astrWords[(ul >> 16) % 12];
  }
  // The last word may overshoot and is cut, which makes the length exact.
  str.resize(ctBytes);
  return str;
}

// The reference points into the vector and a later AddFile may move the entries, so set the
// entry's fields before adding another.
CZipWriterEntry &CZipWriter::AddFile(const std::string &strName, const std::string &strData, uint16_t uwMethod) {
  CZipWriterEntry &zwe = zw_aEntries.emplace_back();
  zwe.zwe_strName = strName;
  zwe.zwe_strData = strData;
  zwe.zwe_uwMethod = uwMethod;
  return zwe;
}

CZipWriterEntry &CZipWriter::AddDirectory(const std::string &strName) { return AddFile(strName, "", 0); }

std::vector<CZipWriter::CPiece> CZipWriter::Pieces() const {
  std::vector<CPiece> aPieces;
  uint64_t ctArchive = 0;
  auto Append = [&](CPiece &&piece) {
    ctArchive += piece.strBytes.size() + piece.ctZeros;
    aPieces.push_back(std::move(piece));
  };
  std::string strDirectory;
  for (const CZipWriterEntry &zwe : zw_aEntries) {
    std::string strStored = zwe.zwe_uwMethod == 8 && !zwe.zwe_bDataAsIs ? zwDeflateRaw(zwe.zwe_strData) : zwe.zwe_strData;
    // The min keeps a cut longer than the data from wrapping below zero; such an entry is left
    // with no bytes.
    strStored.resize(strStored.size() - std::min(zwe.zwe_ctCutBytes, strStored.size()));
    const uint64_t ctZeros = zwe.zwe_uwMethod == 8 ? 0 : zwe.zwe_ctLeadingZeros;
    // Taken over the uncompressed bytes before any cut; flipping one bit guarantees a mismatch.
    const uint32_t ulCRC = zwCRC32AfterZeros(ctZeros, zwe.zwe_strData) ^ (zwe.zwe_bWrongCRC ? 0x1u : 0u);
    const uint64_t ctStored = ctZeros + strStored.size();
    const uint64_t ctSize =
        zwe.zwe_slDeclaredSize >= 0 ? uint64_t(zwe.zwe_slDeclaredSize) : ctZeros + zwe.zwe_strData.size();
    const uint64_t ctLocalOffset = ctArchive;
    // 0xFFFFFFFF is the mark for "see the ZIP64 field", so 0xFFFFFFFE is the largest value a
    // 32-bit field can hold itself.
    const bool bZip64 =
        zw_bZip64 || ctStored > 0xFFFFFFFE || ctSize > 0xFFFFFFFE || ctLocalOffset > 0xFFFFFFFE;

    // The fields both headers share: version needed, flags, method, time, date, CRC, sizes, name length.
    auto PutSharedFields = [&](std::string &str) {
      zwPutUWORD(str, bZip64 ? 45 : 20);
      zwPutUWORD(str, zwe.zwe_uwFlags);
      zwPutUWORD(str, zwe.zwe_uwMethod);
      zwPutUWORD(str, zwe.zwe_uwTime);
      zwPutUWORD(str, zwe.zwe_uwDate);
      zwPutULONG(str, ulCRC);
      zwPutULONG(str, bZip64 ? 0xFFFFFFFF : uint32_t(ctStored));
      zwPutULONG(str, bZip64 ? 0xFFFFFFFF : uint32_t(ctSize));
      zwPutUWORD(str, uint16_t(zwe.zwe_strName.size()));
    };

    // Local header: signature, the shared fields, extra length.
    std::string strLocal;
    zwPutULONG(strLocal, 0x04034b50);
    PutSharedFields(strLocal);
    // The 4-byte dummy field, plus a ZIP64 block of 4 header bytes and two 8-byte sizes.
    zwPutUWORD(strLocal, bZip64 ? 4 + 20 : 4);
    strLocal += zwe.zwe_strName;
    strLocal += std::string("\x01\x00\x00\x00", 4); // an extra field, so that readers must skip it
    if (bZip64) {
      zwPutUWORD(strLocal, 1);
      zwPutUWORD(strLocal, 16);
      zwPutUQUAD(strLocal, ctSize);
      zwPutUQUAD(strLocal, ctStored);
    }
    Append({strLocal, 0});
    if (ctZeros > 0) Append({"", ctZeros});
    Append({strStored, 0});

    // Central file header: signature, version made by, the shared fields, extra and comment lengths, disk,
    // attributes, local header offset.
    zwPutULONG(strDirectory, 0x02014b50);
    zwPutUWORD(strDirectory, bZip64 ? 45 : 20);
    PutSharedFields(strDirectory);
    // 28 is a 4-byte block header plus three 8-byte values: the local header offset joins the two
    // sizes here.
    zwPutUWORD(strDirectory, bZip64 ? 4 + 28 : 0);
    zwPutUWORD(strDirectory, 0);
    zwPutUWORD(strDirectory, 0);
    zwPutUWORD(strDirectory, 0);
    zwPutULONG(strDirectory, 0);
    zwPutULONG(strDirectory, bZip64 ? 0xFFFFFFFF : uint32_t(ctLocalOffset));
    strDirectory += zwe.zwe_strName;
    if (bZip64) {
      // Another block first, so that readers must look for the ZIP64 block by its ID.
      strDirectory += std::string("\x0a\x00\x00\x00", 4);
      zwPutUWORD(strDirectory, 1);
      zwPutUWORD(strDirectory, 24);
      zwPutUQUAD(strDirectory, ctSize);
      zwPutUQUAD(strDirectory, ctStored);
      zwPutUQUAD(strDirectory, ctLocalOffset);
    }
  }
  zw_ctDirectoryOffset = ctArchive;
  Append({strDirectory, 0});

  std::string strEnd;
  const uint64_t ctEntries = zw_aEntries.size();
  const bool bZip64 = zw_bZip64 || ctEntries > 0xFFFE || zw_ctDirectoryOffset > 0xFFFFFFFE;
  if (bZip64) {
    const uint64_t ctRecordOffset = ctArchive;
    zwPutULONG(strEnd, 0x06064b50);
    // Counts the bytes of the record after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    zwPutUQUAD(strEnd, 44);
    zwPutUWORD(strEnd, 45);
    zwPutUWORD(strEnd, 45);
    zwPutULONG(strEnd, 0);
    zwPutULONG(strEnd, 0);
    zwPutUQUAD(strEnd, ctEntries);
    zwPutUQUAD(strEnd, ctEntries);
    zwPutUQUAD(strEnd, strDirectory.size());
    zwPutUQUAD(strEnd, zw_ctDirectoryOffset);
    zwPutULONG(strEnd, 0x07064b50);
    zwPutULONG(strEnd, 0);
    zwPutUQUAD(strEnd, ctRecordOffset);
    zwPutULONG(strEnd, 1);
  }
  const bool bEscape =
      bZip64 && (zw_bEscapeEndRecord || ctEntries > 0xFFFE || zw_ctDirectoryOffset > 0xFFFFFFFE);
  // strEnd holds either nothing or the 76 bytes of ZIP64 record and locator, which come before the
  // classic end record.
  zw_ctEndRecordOffset = ctArchive + strEnd.size();
  zwPutULONG(strEnd, 0x06054b50);
  zwPutUWORD(strEnd, 0);
  zwPutUWORD(strEnd, 0);
  zwPutUWORD(strEnd, bEscape ? 0xFFFF : uint16_t(ctEntries));
  zwPutUWORD(strEnd, bEscape ? 0xFFFF : uint16_t(ctEntries));
  zwPutULONG(strEnd, bEscape ? 0xFFFFFFFF : uint32_t(strDirectory.size()));
  zwPutULONG(strEnd, bEscape ? 0xFFFFFFFF : uint32_t(zw_ctDirectoryOffset));
  zwPutUWORD(strEnd, 0);
  Append({strEnd, 0});
  return aPieces;
}

std::string CZipWriter::Build() const {
  std::string strArchive;
  for (const CPiece &piece : Pieces()) {
    strArchive.append(size_t(piece.ctZeros), '\0');
    strArchive += piece.strBytes;
  }
  return strArchive;
}

bool CZipWriter::WriteSparse(const std::string &strPath) const {
  std::FILE *pFile = std::fopen(strPath.c_str(), "wb");
  if (pFile == nullptr) return false;
  bool bOK = true;
  uint64_t ctAt = 0;
  for (const CPiece &piece : Pieces()) {
    // A zero run only moves the position; the next seek lands past the end of the file and the gap
    // reads as zeros. The end record always follows, so the file reaches its full length.
    ctAt += piece.ctZeros;
    if (piece.strBytes.empty()) continue;
    bOK = bOK && fseeko(pFile, off_t(ctAt), SEEK_SET) == 0 &&
          std::fwrite(piece.strBytes.data(), 1, piece.strBytes.size(), pFile) == piece.strBytes.size();
    ctAt += piece.strBytes.size();
  }
  // fclose comes first so that the file is closed even after a failed write, and an error in
  // flushing buffered bytes counts too.
  return std::fclose(pFile) == 0 && bOK;
}
