#pragma once
// ZIP group files: the archives mounted at start-up (the archives appended to the program's own file and the
// "*.gro" files of the root), the one process-wide sorted archive index of their file and directory entries,
// and the read-only archive stream (CZipStream) that reads an entry, inflating deflated ones as it goes.
//
// Every function here takes the file-system lock (FileSystemLock.h) for its duration, so worker threads and
// the main thread may open and list archive entries at the same time. An archive stream reads its entry's
// bytes from an archive on the disk with positioned reads of its own, without the lock: streams on several
// threads inflate at the same time. Names compare without case (A-Z only).
//
// Start-up (filStartup) mounts in this order: zipAddGroupFile for every archive file, zipMountGroupFiles,
// zipSortEntries, zipRemoveDuplicates, zipBuildDirectories, zipAddDirectoryEntries, zipSortEntries.
// zipBuildArchiveIndex runs the steps after zipAddGroupFile in that order and finishes the index even when an
// archive failed to mount, so that the good archives are usable; it then throws the mounting error.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/io/Stream.h"

struct z_stream_s;
class CFileStreamWin32;

// One mounted archive. The records live until the process ends (or zipUnmountAll).
struct CGroupFile {
  CStream gf_strm;      // the archive's file, open for reading from mounting on
  CString gf_strName;   // the engine path of the archive's file; empty for a record that held no archive
  SQUAD gf_sqStart = 0; // before mounting: 0, or where the archive ends (the start of the one after it);
                        // after mounting: the position of the archive's first byte in the file
  INDEX gf_iIndex = 0;  // 0 for a file of one archive; for appended archives 1 for the last, 2 for the one
                        // before it, and so on
  SQUAD gf_sqDataSize = 0; // bytes of the archive before its central directory: every entry's data lies there
};

// Entry flags.
constexpr ULONG ZEF_STORED = 1;       // method 0; clear for deflate (method 8)
constexpr ULONG ZEF_LOCALHEADER = 4;  // the offset still points at the local header, not yet at the data

// One entry of the archive index.
struct CZipEntry {
  CGroupFile *ze_pgfFile = nullptr; // null for the root entry
  CString ze_strName;               // the path inside the archive; directories end with "/"
  SQUAD ze_sqCompressedSize = 0;
  SQUAD ze_sqUncompressedSize = 0;
  SQUAD ze_sqOffset = 0; // from the archive's start: the local header, or the data once opened
  ULONG ze_ulCRC = 0;
  ULONG ze_ulFlags = 0;
  UWORD ze_uwDate = 0; // DOS date and time of the last change
  UWORD ze_uwTime = 0;
  INDEX ze_iDirectoryOrder = 0; // the entry's place in its archive's central directory, from 0
};

// ---- mounting -------------------------------------------------------------------------------------------

// Appends a group file record for an archive file (engine path).
void zipAddGroupFile(const CString &strPath);
// Reads the central directory of every group file record, the records that this adds included. An archive
// that fails leaves no entries behind and the others stay mounted; each failure is logged, and at the end the
// messages, one a line, are thrown as one CSimpleException.
void zipMountGroupFiles();
void zipSortEntries();
void zipRemoveDuplicates();
void zipBuildDirectories();
void zipAddDirectoryEntries();
// zipMountGroupFiles and the steps after it; see the top of this file.
void zipBuildArchiveIndex();
// Closes every group file and empties the index and the directory table; no archive stream may be open.
// For the end of the process and for tests.
void zipUnmountAll();

// ---- lookups --------------------------------------------------------------------------------------------

// The position of a name in the index (the empty name is the root entry, 0), -1 when missing.
INDEX zipFindEntry(const CString &strName);
// The position of a directory (ending with "/") in the directory table, -1 when missing.
INDEX zipFindDirectory(const CString &strName);
INDEX zipGetEntryCount();
CString zipGetEntryName(INDEX iEntry);
// The uncompressed size.
SQUAD zipGetEntrySize(INDEX iEntry);
// The DOS date in the high 16 bits, the DOS time in the low 16 bits.
ULONG zipGetEntryDateTime(INDEX iEntry);
INDEX zipGetDirectoryCount();
CString zipGetDirectoryName(INDEX iDirectory);
// The files directly in a directory whose name with extension matches the pattern, as full names.
CStaticStackArray<CString> zipListFiles(const CString &strDir, const CString &strPattern);
// The directories directly in a directory whose full name matches the pattern.
CStaticStackArray<CString> zipListDirectories(const CString &strDir, const CString &strPattern);
// The start of the first group file of that index, -1 when there is none. The installer asks for 1, the start
// of the last archive appended to its own file.
SQUAD zipGetGroupFileStart(INDEX iIndex);

// ---- the archive stream ---------------------------------------------------------------------------------

// Reads one archive entry. Reading forward inflates as it goes; a seek back within the last few KiB is served
// from the bytes already inflated, a seek further back restarts the inflater and skips to the position. When
// an entry has been read to its end from its start, its CRC-32 is checked; a mismatch throws an error that
// names the entry.
class CZipStream : public CStreamImp {
public:
  CZipStream();
  ~CZipStream() override;

  // Opens the entry of that name; throws "File not found: %1" when the index has none, and the archive's
  // errors for a bad local header.
  void Open(const CString &strName);

  void Peek(void *pvBuffer, SLONG slSize) override;
  void Read(void *pvBuffer, SLONG slSize) override;
  void WriteStream(CStream &strmSource) override;
  void Write(const void *pvBuffer, SLONG slSize) override;
  void SetPos(SQUAD sqPosition) override;
  void SeekFromEnd(SQUAD sqOffset) override;
  void SeekRelative(SQUAD sqOffset) override;
  void SetSize(SQUAD sqSize) override;
  void Prefetch(SLONG slSize) override;
  SQUAD GetSize() override;
  SQUAD GetPos() override;
  BOOL IsAtEOF() override;
  CString GetName() override;

private:
  void ReadStored(UBYTE *pubBuffer, SLONG slSize);
  void ReadDeflated(UBYTE *pubBuffer, SLONG slSize);
  void StartInflater();
  void RestartInflater();
  void SkipTo(SQUAD sqPosition);
  SLONG CopyFromHistory(UBYTE *pubBuffer, SLONG slSize);
  void InflateInto(UBYTE *pubBuffer, SLONG slSize, const char *strError);
  void Refill();
  void Produced(const UBYTE *pubData, SLONG slSize);
  void CheckStoredCRC(const UBYTE *pubData, SLONG slSize);
  void VerifyCRC(ULONG ulCRC);
  void ReadArchive(SQUAD sqPosition, void *pvBuffer, SLONG slSize);

  BOOL zs_bOpen;
  CZipEntry zs_zeEntry;
  CFileStreamWin32 *zs_pfsArchive; // the archive's disk stream, read at positions; null: read under the lock
  z_stream_s *zs_pzs;          // the inflate state, deflated entries only, from their first read on
  SQUAD zs_sqReadPos;          // from the archive's start: the next compressed byte to fetch
  SQUAD zs_sqPosition;         // the uncompressed position
  UBYTE *zs_pubInput;          // the compressed input buffer
  SLONG zs_slInputSize;        // its size: no larger than the entry's compressed bytes
  UBYTE *zs_pubHistory;        // the last bytes inflated (a ring), for cheap short seeks back
  SQUAD zs_sqInflated;         // bytes the inflater has put out since its last restart
  ULONG zs_ulCRC;              // CRC-32 of the bytes put out (deflated) or read in order from 0 (stored)
  SQUAD zs_sqCRCCovered;       // stored entries: how many bytes from 0 the CRC covers
  BOOL zs_bCRCChecked;
};
