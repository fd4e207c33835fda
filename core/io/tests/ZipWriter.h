#pragma once
// A small ZIP writer for the tests: stored and deflated entries, directories, and knobs that spoil an entry
// (a wrong CRC, a method, a declared size, a deflate stream cut short) so that tests can build the broken
// archives they need. Offsets in the archive count from its first byte, so an archive can be appended to
// other bytes as it is.
//
// ZIP64: ForceZip64 writes every size and offset through the ZIP64 extra fields and adds the ZIP64 end record
// and its locator; archives over 4 GiB need it. A stored entry may begin with a run of zero bytes that
// WriteSparse leaves as a hole in the file, so a test can make an archive of several GiB in little disk
// space.

#include <cstdint>
#include <string>
#include <vector>

struct CZipWriterEntry {
  std::string zwe_strName;
  std::string zwe_strData;
  uint16_t zwe_uwMethod = 8;   // 0 stored, 8 deflated; any other value is written as it is (data stored)
  uint16_t zwe_uwFlags = 0;    // the general-purpose flags (bit 0: encrypted)
  uint16_t zwe_uwDate = 0x5A21; // 2025-01-01
  uint16_t zwe_uwTime = 0x6000; // 12:00:00
  bool zwe_bWrongCRC = false;  // write a CRC that does not fit the data
  int64_t zwe_slDeclaredSize = -1; // the uncompressed size to declare (-1: the data's size)
  size_t zwe_ctCutBytes = 0;  // bytes cut from the end of the compressed data (the sizes follow the cut)
  bool zwe_bDataAsIs = false;  // write the data as the entry's stored bytes whatever the method
  uint64_t zwe_ctLeadingZeros = 0; // stored entries: zero bytes before the data, part of the entry
};

class CZipWriter {
public:
  CZipWriterEntry &AddFile(const std::string &strName, const std::string &strData, uint16_t uwMethod = 8);
  CZipWriterEntry &AddDirectory(const std::string &strName);
  // Writes the ZIP64 records. With bEscapeEndRecord the classic end record holds the escape values (0xFFFF,
  // 0xFFFFFFFF) as when the values overflow; without it, the true values, as a writer that zips from a pipe
  // leaves them.
  void ForceZip64(bool bEscapeEndRecord = true) {
    zw_bZip64 = true;
    zw_bEscapeEndRecord = bEscapeEndRecord;
  }
  // The whole archive (zero runs written out).
  std::string Build() const;
  // Writes the archive to a host file, each zero run as a hole; false when the file cannot be written so.
  bool WriteSparse(const std::string &strPath) const;
  // Where the last Build put the central directory and the end record.
  uint64_t GetDirectoryOffset() const { return zw_ctDirectoryOffset; }
  uint64_t GetEndRecordOffset() const { return zw_ctEndRecordOffset; }

private:
  // The archive as pieces: bytes, or a run of zeros (ctZeros, no bytes).
  struct CPiece {
    std::string strBytes;
    uint64_t ctZeros = 0;
  };
  std::vector<CPiece> Pieces() const;

  std::vector<CZipWriterEntry> zw_aEntries;
  bool zw_bZip64 = false;
  bool zw_bEscapeEndRecord = true;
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
