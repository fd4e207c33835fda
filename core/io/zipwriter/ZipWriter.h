#pragma once
// The one ZIP writer: the installer packer makes its archives with it, and the tests and benchmarks make the
// archives they read. It stands on zlib alone, so that a tool can use it without the engine.
//
// Entries are stored or deflated; their bytes come from memory or, streamed, from a host file of any size.
// Sizes and offsets that do not fit the classic 32-bit fields are written through the ZIP64 extra fields,
// with the ZIP64 end record and its locator; ForceZip64 writes them for every entry. Offsets count from the
// archive's first byte, so an archive can be appended to other bytes (a program) as it is.
//
// For tests, an entry has knobs that spoil it (a wrong CRC, a declared size, a deflate stream cut short) and
// a stored entry may begin with a run of zero bytes that a sparse write leaves as a hole, so that an archive
// of several GiB takes little disk space. The default headers carry an extra block that readers must skip;
// PlainHeaders leaves out everything that the format does not need, as a shipped archive wants.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct CZipWriterEntry {
  std::string zwe_strName;
  std::string zwe_strData;
  std::string zwe_strHostFile;  // not empty: the bytes are this host file's, read when the archive is written
  uint16_t zwe_uwMethod = 8;    // 0 stored, 8 deflated; any other value is written as it is (data stored)
  uint16_t zwe_uwFlags = 0;     // the general-purpose flags (bit 0: encrypted)
  uint16_t zwe_uwDate = 0x5A21; // 2025-01-01
  uint16_t zwe_uwTime = 0x6000; // 12:00:00
  bool zwe_bWrongCRC = false;   // write a CRC that does not fit the data
  int64_t zwe_slDeclaredSize = -1; // the uncompressed size to declare (-1: the data's size)
  size_t zwe_ctCutBytes = 0;       // bytes cut from the end of the compressed data (the sizes follow the cut)
  bool zwe_bDataAsIs = false;      // write the data as the entry's stored bytes whatever the method
  uint64_t zwe_ctLeadingZeros = 0; // stored entries: zero bytes before the data, part of the entry
};

class CZipWriter {
public:
  CZipWriterEntry &AddFile(const std::string &strName, const std::string &strData, uint16_t uwMethod = 8);
  // An entry whose bytes are a host file's; the file must not change until the archive is written.
  CZipWriterEntry &AddHostFile(const std::string &strName, const std::string &strHostPath, uint16_t uwMethod = 8);
  CZipWriterEntry &AddDirectory(const std::string &strName);
  // Writes the ZIP64 records. With bEscapeEndRecord the classic end record holds the escape values (0xFFFF,
  // 0xFFFFFFFF) as when the values overflow; without it, the true values, as a writer that zips from a pipe
  // leaves them.
  void ForceZip64(bool bEscapeEndRecord = true) {
    zw_bZip64 = true;
    zw_bEscapeEndRecord = bEscapeEndRecord;
  }
  // No extra block that the format does not need.
  void PlainHeaders() { zw_bPlainHeaders = true; }
  // The zlib level of deflated entries (6 unless set).
  void SetDeflateLevel(int iLevel) { zw_iLevel = iLevel; }

  // The whole archive in memory (zero runs written out).
  std::string Build() const;
  // Writes the archive to a host file, each zero run as a hole; false when the file cannot be written so.
  bool WriteSparse(const std::string &strPath) const;
  // Writes the archive at the file's current position (its offsets count from there), zero runs as holes
  // when bSparse. Throws a std::runtime_error with the reason when a file cannot be read or written.
  void Write(std::FILE *pFile, bool bSparse = false) const;
  // Where the last write put the central directory and the end record.
  uint64_t GetDirectoryOffset() const { return zw_ctDirectoryOffset; }
  uint64_t GetEndRecordOffset() const { return zw_ctEndRecordOffset; }

private:
  class CSink;
  class CStringSink;
  class CFileSink;
  void WriteTo(CSink &sink) const;

  std::vector<CZipWriterEntry> zw_aEntries;
  bool zw_bZip64 = false;
  bool zw_bEscapeEndRecord = true;
  bool zw_bPlainHeaders = false;
  int zw_iLevel = 6;
  mutable uint64_t zw_ctDirectoryOffset = 0;
  mutable uint64_t zw_ctEndRecordOffset = 0;
};

// Raw deflate (no zlib header) of a text, as ZIP stores it.
std::string zwDeflateRaw(const std::string &strData, int iLevel = 6);
uint32_t zwCRC32(const std::string &strData);
// The CRC-32 of a run of zero bytes followed by the data.
uint32_t zwCRC32AfterZeros(uint64_t ctZeros, const std::string &strData);
// Little-endian fields.
void zwPutUWORD(std::string &str, uint16_t uw);
void zwPutULONG(std::string &str, uint32_t ul);
void zwPutUQUAD(std::string &str, uint64_t uq);
void zwSetULONG(std::string &str, size_t iAt, uint32_t ul);
void zwSetUWORD(std::string &str, size_t iAt, uint16_t uw);
// Repeatable text that compresses well: words drawn from a small vocabulary with a seed.
std::string zwMakeText(size_t ctBytes, uint32_t ulSeed);
