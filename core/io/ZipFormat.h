#pragma once
// The ZIP records that mounting and the archive stream read, parsed from bytes already in memory. Every length
// and offset is checked against the bytes given and the archive's bounds before it is used, so a truncated or
// malformed archive is an error (a CSimpleException that names the archive), never a read past the data.
// Used by ZipArchive.cpp and ZipStream.cpp only.

#include "core/base/String.h"
#include "core/base/Types.h"

struct CZipEntry;

constexpr ULONG ZIP_SIGNATURE_ENDRECORD = 0x06054b50;
constexpr ULONG ZIP_SIGNATURE_FILEHEADER = 0x02014b50;
constexpr ULONG ZIP_SIGNATURE_LOCALHEADER = 0x04034b50;
// The signature and the fixed fields of each record.
constexpr SLONG ZIP_ENDRECORD_SIZE = 22;
constexpr SLONG ZIP_FILEHEADER_SIZE = 46;
constexpr SLONG ZIP_LOCALHEADER_SIZE = 30;
constexpr INDEX ZIP_MAX_NAME = 512;

// The end-of-central-directory record.
struct CZipEndRecord {
  INDEX er_ctEntries = 0;         // the total, above 0
  ULONG er_ulDirectorySize = 0;   // bytes of the central directory
  ULONG er_ulDirectoryOffset = 0; // from the archive's start
};

// Parses the 22 bytes of the record (signature included). Throws for a split archive and an empty one.
CZipEndRecord zipParseEndRecord(const UBYTE *pubRecord, const CString &strArchive);
// The position of the archive's first byte in its file, given where the record lies; throws when the central
// directory would begin before the file does.
SQUAD zipArchiveStart(const CZipEndRecord &er, SQUAD sqEndRecord, const CString &strArchive);

// True for a name that stays inside the tree it is mounted in: not absolute ("/x", "\x", "C:x") and without
// ".." among its components ("/" and "\" both separate them).
bool zipIsSafeEntryName(const char *strName);

// Walks the file headers of a central directory held in memory.
class CZipDirectoryReader {
public:
  // slDataSize: the bytes of the archive before its central directory, where every entry's data must lie.
  CZipDirectoryReader(const UBYTE *pubDirectory, SLONG slSize, const CString &strArchive, SLONG slDataSize);
  // Reads header number iEntry (from 0). Fills the entry's name, sizes, local header offset, CRC, date, time
  // and flags and returns true for a file; returns false for a directory and for an unsafe name (logged).
  // Throws for a wrong signature, a bad name length, a header that runs past the directory, an entry outside
  // the archive, a directory with data, and a method other than store and deflate.
  bool ReadEntry(INDEX iEntry, CZipEntry &ze);

private:
  void Require(SLONG slBytes, INDEX iEntry) const;

  const UBYTE *dr_pubDirectory;
  SLONG dr_slSize;
  SLONG dr_slOffset;
  CString dr_strArchive;
  SLONG dr_slDataSize;
};

// Checks the 30 bytes of a local header (signature included) and gives the bytes from the header's start to the
// entry's data. strArchive and strEntry name the entry in the error.
SLONG zipParseLocalHeader(const UBYTE *pubHeader, const CString &strArchive, const CString &strEntry);

// The index entry at a position, for the archive stream's first open of an entry; the caller holds the
// file-system lock.
CZipEntry &zipEntryAt(INDEX iEntry);
