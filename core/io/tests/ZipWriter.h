#pragma once
// A small ZIP writer for the tests: stored and deflated entries, directories, and knobs that spoil an entry
// (a wrong CRC, a method, a declared size, a deflate stream cut short) so that tests can build the broken
// archives they need. Offsets in the archive count from its first byte, so an archive can be appended to
// other bytes as it is.

#include <cstdint>
#include <string>
#include <vector>

struct CZipWriterEntry {
  std::string zwe_strName;
  std::string zwe_strData;
  uint16_t zwe_uwMethod = 8;   // 0 stored, 8 deflated; any other value is written as it is (data stored)
  uint16_t zwe_uwDate = 0x5A21; // 2025-01-01
  uint16_t zwe_uwTime = 0x6000; // 12:00:00
  bool zwe_bWrongCRC = false;  // write a CRC that does not fit the data
  int64_t zwe_slDeclaredSize = -1; // the uncompressed size to declare (-1: the data's size)
  size_t zwe_ctCutBytes = 0;  // bytes cut from the end of the compressed data (the sizes follow the cut)
  bool zwe_bDataAsIs = false;  // write the data as the entry's stored bytes whatever the method
};

class CZipWriter {
public:
  CZipWriterEntry &AddFile(const std::string &strName, const std::string &strData, uint16_t uwMethod = 8);
  CZipWriterEntry &AddDirectory(const std::string &strName);
  // The whole archive.
  std::string Build() const;
  // Where the last Build put the central directory and the end record.
  size_t GetDirectoryOffset() const { return zw_ctDirectoryOffset; }
  size_t GetEndRecordOffset() const { return zw_ctEndRecordOffset; }

private:
  std::vector<CZipWriterEntry> zw_aEntries;
  mutable size_t zw_ctDirectoryOffset = 0;
  mutable size_t zw_ctEndRecordOffset = 0;
};

// Raw deflate (no zlib header) of a text, as ZIP stores it.
std::string zwDeflateRaw(const std::string &strData, int iLevel = 6);
uint32_t zwCRC32(const std::string &strData);
// Little-endian fields.
void zwPutUWORD(std::string &str, uint16_t uw);
void zwPutULONG(std::string &str, uint32_t ul);
void zwSetULONG(std::string &str, size_t iAt, uint32_t ul);
void zwSetUWORD(std::string &str, size_t iAt, uint16_t uw);
// Repeatable text that compresses well: words drawn from a small vocabulary with a seed.
std::string zwMakeText(size_t ctBytes, uint32_t ulSeed);
