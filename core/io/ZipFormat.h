#pragma once
// The ZIP records that mounting and the archive stream read, parsed from bytes already in memory. Every
// length and offset is checked against the bytes given and the archive's bounds before it is used, so a
// truncated or malformed archive is an error (a CSimpleException that names the archive), never a read past
// the data. Sizes, offsets and counts are 64-bit: ZIP64 archives carry them in their own records when the
// classic 16- and 32-bit fields overflow. Used by ZipArchive.cpp and ZipStream.cpp only.

#include "core/base/String.h"
#include "core/base/Types.h"

struct CZipEntry;

constexpr ULONG ZIP_SIGNATURE_ENDRECORD = 0x06054b50;
constexpr ULONG ZIP_SIGNATURE_ZIP64_ENDRECORD = 0x06064b50;
constexpr ULONG ZIP_SIGNATURE_ZIP64_LOCATOR = 0x07064b50;
constexpr ULONG ZIP_SIGNATURE_FILEHEADER = 0x02014b50;
constexpr ULONG ZIP_SIGNATURE_LOCALHEADER = 0x04034b50;
// The signature and the fixed fields of each record.
constexpr SLONG ZIP_ENDRECORD_SIZE = 22;
constexpr SLONG ZIP_ZIP64_ENDRECORD_SIZE = 56;
constexpr SLONG ZIP_ZIP64_LOCATOR_SIZE = 20;
constexpr SLONG ZIP_FILEHEADER_SIZE = 46;
constexpr SLONG ZIP_LOCALHEADER_SIZE = 30;
// The most bytes that one byte of a deflate stream can stand for.
constexpr SQUAD ZIP_MAX_INFLATE_RATIO = 1032;
constexpr INDEX ZIP_MAX_NAME = 512;

// The end-of-central-directory record, with the ZIP64 values in place once they are read.
struct CZipEndRecord {
  SQUAD er_ctEntries = 0;         // the total
  SQUAD er_sqDirectorySize = 0;   // bytes of the central directory
  SQUAD er_sqDirectoryOffset = 0; // from the archive's start
};

// Parses the 22 bytes of the record (signature included). Throws for a split archive.
CZipEndRecord zipParseEndRecord(const UBYTE *pubRecord, const CString &strArchive);
// Parses the 20 bytes before the end record: false when they are no ZIP64 locator; otherwise gives the
// ZIP64 record's offset as stored (from the archive's start when nothing precedes the archive). Throws for a
// split archive.
bool zipParseZip64Locator(const UBYTE *pubLocator, const CString &strArchive, SQUAD &sqRecordOffset);
// True when the bytes begin a ZIP64 end record whose stated size ends it after sqBytes bytes.
bool zipIsZip64EndRecord(const UBYTE *pubRecord, SQUAD sqBytes);
// Takes the counts, size and offset of the 56 bytes of a ZIP64 end record into er. Throws for a split archive
// and for values beyond 63 bits.
void zipParseZip64EndRecord(const UBYTE *pubRecord, const CString &strArchive, CZipEndRecord &er);
// The position of the archive's first byte in its file, given where its central directory ends; throws when
// the central directory would begin before the file does.
SQUAD zipArchiveStart(const CZipEndRecord &er, SQUAD sqDirectoryEnd, const CString &strArchive);

// True for a name that stays inside the tree it is mounted in: not absolute ("/x", "\x", "C:x") and without
// ".." among its components ("/" and "\" both separate them).
bool zipIsSafeEntryName(const char *strName);

// Walks the file headers of a central directory held in memory.
class CZipDirectoryReader {
public:
  // sqDataSize: the bytes of the archive before its central directory, where every entry's data must lie.
  CZipDirectoryReader(const UBYTE *pubDirectory, SLONG slSize, const CString &strArchive, SQUAD sqDataSize);
  // Reads header number iEntry (from 0). Fills the entry's name, sizes, local header offset, CRC, date, time
  // and flags and returns true for a file; returns false for a directory and for an unsafe name (logged).
  // Throws for a wrong signature, a bad name length, a header that runs past the directory, an entry outside
  // the archive, a directory with data, an encrypted entry and a method other than store and deflate.
  bool ReadEntry(SQUAD iEntry, CZipEntry &ze);

private:
  void Require(SLONG slBytes, SQUAD iEntry) const;
  // Replaces the sizes and the offset that hold 0xFFFFFFFF by the ZIP64 extra field's values.
  void ReadZip64Extra(const UBYTE *pubExtra, SLONG slExtra, const CString &strName, SQUAD &sqUncompressed,
                      SQUAD &sqCompressed, SQUAD &sqLocalHeader) const;

  const UBYTE *dr_pubDirectory;
  SLONG dr_slSize;
  SLONG dr_slOffset;
  CString dr_strArchive;
  SQUAD dr_sqDataSize;
};

// Checks the 30 bytes of a local header (signature included) and gives the bytes from the header's start to the
// entry's data. strArchive and strEntry name the entry in the error.
SLONG zipParseLocalHeader(const UBYTE *pubHeader, const CString &strArchive, const CString &strEntry);

// The index entry at a position, for the archive stream's first open of an entry; the caller holds the
// file-system lock.
CZipEntry &zipEntryAt(INDEX iEntry);
