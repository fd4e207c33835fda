#pragma once
// The disk file stream: a CStreamImp on a file of the host's file system. Writes go through a small write
// cache per stream; reads go through one process-wide cache of 32 KiB blocks shared by every open disk stream
// (guarded by the file-system lock), with one block of read-ahead. CStream::OpenFromHostPath puts one
// into a CStream.
//
// Opening follows the engine's sharing rules: a file opened for reading may be opened for reading again, but
// a file opened for writing ("wb", "ab") cannot be opened by any other stream, and a file open for reading
// cannot be opened for writing; such an open fails with the error code 32.

#include "core/io/Stream.h"

#include <cstdio>

// Console variables read by disk streams.
// The write cache in KiB (0 to 64; 0 writes every Write straight to the file), clamped at each
// write-mode open.
extern SLONG fil_iWriteCacheSize;
// When set, every disk open prints "FIL: Opening file on disk '<name>' (<mode>).".
extern BOOL fil_bReportFileOpen;

// Opens a host file that the console writes a log to, for reading and writing: 'a' appends, 'w' empties it.
// Where a run guards its folders, or this thread writes without following links, the file is reached as a
// disk stream's is (through the folders' handles, never through a symbolic link in its place); elsewhere the
// path is opened as it is. Null with errno telling why.
std::FILE *filOpenLogFile(const CString &strHostPath, char chMode);

// The shared block cache.
constexpr SLONG FIL_BLOCK_SIZE = 32768;
constexpr INDEX FIL_BLOCK_COUNT = 10;

class CFileStreamWin32 : public CStreamImp {
public:
  CFileStreamWin32();
  // Writes out the write cache (a failure is logged, not thrown), closes the file and gives back its blocks.
  ~CFileStreamWin32() override;

  // Opens the host file strHostPath; strName is the engine name that messages show. strMode is "rb" (read an
  // existing file), "wb" (create or truncate, write), "ab" (open or create, write from its end) or "nb" (make a
  // new file and write it: nothing may be at the path, not even a symbolic link, and nothing is asked of the
  // path before the open, which alone makes sure of it; 80 when something is there). A failure
  // throws a CSimpleException "<name>: Cannot open file (error code: <code>)" with the Win32-style code (2
  // for a missing file, 3 for a missing folder, 5 for access denied, 32 for a sharing conflict).
  void Open(const CString &strName, const CString &strHostPath, const char *strMode);

  void Peek(void *pvBuffer, SLONG slSize) override;
  void Read(void *pvBuffer, SLONG slSize) override;
  void WriteStream(CStream &strmSource) override;
  void Write(const void *pvBuffer, SLONG slSize) override;
  void SetPos(SQUAD sqPosition) override;
  void SeekFromEnd(SQUAD sqOffset) override;
  void SeekRelative(SQUAD sqOffset) override;
  void SetSize(SQUAD sqSize) override;
  void Flush() override;
  void DiscardUnwritten() override { fs_slCacheFill = 0; }
  void Prefetch(SLONG slSize) override;
  SQUAD GetSize() override;
  SQUAD GetPos() override;
  BOOL IsAtEOF() override;
  CString GetName() override;

  // Reads slSize bytes at sqPosition straight from the file of a stream open for reading: a positioned read of
  // the host, which neither moves the stream nor goes through the block cache, so any number of threads may
  // read the one open file at once, each at its own offset, without the file-system lock. Throws as Read does.
  void ReadAtPosition(SQUAD sqPosition, void *pvBuffer, SLONG slSize);

  // Diagnostics: the offsets of the blocks that this stream holds in the shared cache, in no particular
  // order; returns how many were stored (at most FIL_BLOCK_COUNT).
  INDEX GetCachedBlocks(SQUAD asqOffsets[FIL_BLOCK_COUNT]);
  // The write cache's capacity in bytes (0 when there is none).
  SLONG GetWriteCacheCapacity() const { return fs_slCacheCapacity; }

private:
  friend struct CBlockCacheAccess;

  void WriteOutCache();
  void WriteAt(const void *pvBuffer, SLONG slSize, SLONG &slWritten);
  void OpenNew(const CString &strName, const CString &strHostPath);
  void TakeFile(std::FILE *pFile, const CString &strName, const CString &strHostPath, const CString &strMode,
                SQUAD sqSize);
  void SetUpWriteCache();
  bool IsReading() const;
  void Truncate(SQUAD sqSize);
  void CloseFile();

  CString fs_strName;       // the engine name
  std::FILE *fs_pFile;      // null until opened
  SQUAD fs_sqPosition;      // bytes waiting in the write cache are not counted yet
  CString fs_strMode;       // "rb", "wb" or "ab"
  UBYTE *fs_pubCache;       // the write cache
  SLONG fs_slCacheFill;     // bytes waiting
  SLONG fs_slCacheCapacity; // 0 when there is no cache
  INDEX fs_iLastSlot;       // the block-cache slot that served this stream last (a hint)
  SQUAD fs_sqSize;          // the file's size, grown by this stream's own writes
  CString fs_strHostPath;   // the host file, for truncation
};
