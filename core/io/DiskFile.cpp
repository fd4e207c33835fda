#include "core/io/DiskFile.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/FileSystemInternal.h"
#include "core/io/FileSystemLock.h"
#include "core/platform/FaultHook.h"
#include "core/platform/HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

SLONG fil_iWriteCacheSize = 32;
BOOL fil_bReportFileOpen = FALSE;

namespace {

constexpr SQUAD NO_BLOCK = -1;
constexpr SLONG MAX_WRITE_CACHE_KB = 64;
constexpr SQUAD WRITESTREAM_BLOCK = 1 << 20;

// Win32 error codes, which the open error reports so that messages read the same on every host.
constexpr INDEX ERR_FILE_NOT_FOUND = 2;
constexpr INDEX ERR_PATH_NOT_FOUND = 3;
constexpr INDEX ERR_TOO_MANY_OPEN_FILES = 4;
constexpr INDEX ERR_ACCESS_DENIED = 5;
constexpr INDEX ERR_GEN_FAILURE = 31;
constexpr INDEX ERR_SHARING_VIOLATION = 32;
constexpr INDEX ERR_FILE_EXISTS = 80;
constexpr INDEX ERR_INVALID_PARAMETER = 87;
constexpr INDEX ERR_DISK_FULL = 112;
constexpr INDEX ERR_FILENAME_TOO_LONG = 206;

INDEX Win32ErrorOf(int iErrno, const std::string &strHostPath) {
  switch (iErrno) {
  case ENOENT: {
    std::error_code ec;
    const std::filesystem::path pathParent = std::filesystem::path(strHostPath).parent_path();
    const bool bParentExists = pathParent.empty() || std::filesystem::is_directory(pathParent, ec);
    return bParentExists ? ERR_FILE_NOT_FOUND : ERR_PATH_NOT_FOUND;
  }
  case ENOTDIR:
    return ERR_PATH_NOT_FOUND;
  case EMFILE:
  case ENFILE:
    return ERR_TOO_MANY_OPEN_FILES;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
    return ERR_ACCESS_DENIED;
  case ENOSPC:
    return ERR_DISK_FULL;
  case ENAMETOOLONG:
    return ERR_FILENAME_TOO_LONG;
  case EEXIST:
    return ERR_FILE_EXISTS;
  default:
    return ERR_GEN_FAILURE;
  }
}

thread_local BOOL t_bWriteNoFollow = FALSE;

// Opens for writing with the host's flags (never following a final symbolic link) and gives the descriptor
// a C stream of the mode; null with errno telling why on failure. A file that the open makes new (O_EXCL) is
// asked of the fault hook once it is there: a failure takes it back, and an interruption finds it there.
std::FILE *OpenForWriting(const std::string &strHost, int iFlags, const char *strMode) {
  // Below a folder that a run guards, the file is reached through the handles of its folders.
  const int fd = sysOpenFileForWriting(strHost.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | iFlags, 0666);
  if (fd < 0) return nullptr;
  const int iFault = (iFlags & O_EXCL) != 0 ? sysCheckFault(FOP_CREATE, strHost.c_str()) : 0;
  std::FILE *pFile = iFault != 0 ? nullptr : fdopen(fd, strMode);
  if (pFile == nullptr) {
    const int iError = iFault != 0 ? iFault : errno;
    close(fd);
    errno = iError;
    if ((iFlags & O_EXCL) != 0) sysTakeBackNewFile(strHost.c_str());
  }
  return pFile;
}

// Opens without following a final symbolic link: "wb" empties the file, "ab" keeps it.
std::FILE *OpenNoFollow(const std::string &strHost, bool bTruncate) {
  return bTruncate ? OpenForWriting(strHost, O_TRUNC, "w+b") : OpenForWriting(strHost, 0, "r+b");
}

[[noreturn]] void ThrowOpenError(const CString &strName, INDEX iError) {
  errThrowF("%1: Cannot open file (error code: %2)", strName, iError);
}

// The open of the host path failed with errno: the reason stays for the caller (sysGetLastFileError).
[[noreturn]] void ThrowHostOpenError(const CString &strName, const std::string &strHost) {
  const int iError = errno;
  sysSetLastFileError(iError);
  ThrowOpenError(strName, Win32ErrorOf(iError, strHost));
}

// ---- the table of open files ----------------------------------------------------------------------------

// Win32 opens a file for reading with read sharing and for writing with no sharing; the table keeps those
// rules for the files this process opens, so that no stream reads blocks that another one is rewriting.
struct COpenFile {
  std::string of_strKey;
  bool of_bWriting;
  const CFileStreamWin32 *of_pOwner;
};

std::vector<COpenFile> &OpenFiles() {
  // Never destroyed: streams held by static objects close while the program exits.
  static auto *s_paofFiles = new std::vector<COpenFile>();
  return *s_paofFiles;
}

// The key of a file in the table: its identity on the host (device and node), so that the same file under any
// of its names (through a link, with "..", a second hard link) is one file, and learning it is one question
// however deep the path lies.
std::string ShareKeyOf(const struct stat &st) {
  return std::to_string(UQUAD(st.st_dev)) + ":" + std::to_string(UQUAD(st.st_ino));
}

bool IsShareConflict(const std::string &strKey, bool bWriting) {
  for (const COpenFile &of : OpenFiles()) {
    if (of.of_strKey == strKey && (bWriting || of.of_bWriting)) return true;
  }
  return false;
}

void ForgetOpenFile(const CFileStreamWin32 *pOwner) {
  std::vector<COpenFile> &aof = OpenFiles();
  for (size_t i = 0; i < aof.size(); i++) {
    if (aof[i].of_pOwner != pOwner) continue;
    aof.erase(aof.begin() + ptrdiff_t(i));
    return;
  }
}

} // namespace

// ---- the block cache ------------------------------------------------------------------------------------

// The shared cache of blocks read from disk streams, a least-recently-used list of FIL_BLOCK_COUNT slots.
// Reads on this host are synchronous, so a slot's read has always finished by the time its lookup returns and
// the waiting steps of an asynchronous cache fall away. Everything here runs under the file-system lock.
struct CBlockCacheAccess {
  struct CSlot {
    CFileStreamWin32 *bs_pOwner = nullptr;
    SQUAD bs_sqOffset = NO_BLOCK;
    SLONG bs_slFilled = 0; // bytes of the block that the file held when it was read
    UBYTE *bs_pubBuffer = nullptr;
  };
  struct CCache {
    CSlot bc_aSlots[FIL_BLOCK_COUNT];
    INDEX bc_aiOrder[FIL_BLOCK_COUNT]; // slot indices, least recently used first
  };

  static CCache &Cache() {
    // Never destroyed: streams held by static objects give their blocks back while the program exits.
    static CCache *s_pCache = [] {
      auto *pCache = new CCache();
      for (INDEX i = 0; i < FIL_BLOCK_COUNT; i++) {
        pCache->bc_aSlots[i].bs_pubBuffer = static_cast<UBYTE *>(memHeapAllocate(FIL_BLOCK_SIZE));
        pCache->bc_aiOrder[i] = i;
      }
      return pCache;
    }();
    return *s_pCache;
  }

  // Moves a slot to the tail of the list (most recently used).
  static void Touch(INDEX iSlot) {
    INDEX *aiOrder = Cache().bc_aiOrder;
    INDEX iAt = 0;
    while (aiOrder[iAt] != iSlot)
      iAt++;
    for (; iAt < FIL_BLOCK_COUNT - 1; iAt++)
      aiOrder[iAt] = aiOrder[iAt + 1];
    aiOrder[FIL_BLOCK_COUNT - 1] = iSlot;
  }

  static void FreeSlot(CSlot &slot) {
    slot.bs_pOwner = nullptr;
    slot.bs_sqOffset = NO_BLOCK;
    slot.bs_slFilled = 0;
  }

  static bool Holds(const CSlot &slot, const CFileStreamWin32 *pfs, SQUAD sqOffset) {
    return slot.bs_pOwner == pfs && slot.bs_sqOffset == sqOffset;
  }

  static INDEX FindBlock(CFileStreamWin32 &fs, SQUAD sqOffset) {
    CCache &cache = Cache();
    const INDEX iHint = fs.fs_iLastSlot;
    if (iHint >= 0 && iHint < FIL_BLOCK_COUNT && Holds(cache.bc_aSlots[iHint], &fs, sqOffset)) return iHint;
    for (INDEX i = 0; i < FIL_BLOCK_COUNT; i++) {
      if (Holds(cache.bc_aSlots[i], &fs, sqOffset)) return i;
    }
    return -1;
  }

  enum EReadResult { RR_OK, RR_NO_BLOCK, RR_ERROR };

  static EReadResult ReadInto(CFileStreamWin32 &fs, CSlot &slot) {
    // A stream opened for writing has no read access, as with Win32.
    if (!fs.IsReading()) return RR_ERROR;
    std::clearerr(fs.fs_pFile);
    if (fseeko(fs.fs_pFile, off_t(slot.bs_sqOffset), SEEK_SET) != 0) return RR_NO_BLOCK;
    const size_t ctRead = std::fread(slot.bs_pubBuffer, 1, size_t(FIL_BLOCK_SIZE), fs.fs_pFile);
    if (std::ferror(fs.fs_pFile)) return RR_ERROR;
    strmCountDiskBytesRead(ULONG(ctRead));
    slot.bs_slFilled = SLONG(ctRead);
    return RR_OK;
  }

  // The slot that holds the block at sqOffset, read now when it is not cached; -1 for an offset that no block
  // has. A read error frees the slot; for the block being read it is reported through the read-error hook and
  // thrown, for a read-ahead it is left for the real read to report.
  static INDEX GetBlock(CFileStreamWin32 &fs, SQUAD sqOffset, bool bReadAhead) {
    if (sqOffset < 0 || sqOffset >= fs.fs_sqSize || sqOffset % FIL_BLOCK_SIZE != 0) return -1;
    INDEX iSlot = FindBlock(fs, sqOffset);
    if (iSlot >= 0) {
      fs.fs_iLastSlot = iSlot;
      Touch(iSlot);
      return iSlot;
    }
    iSlot = Cache().bc_aiOrder[0];
    CSlot &slot = Cache().bc_aSlots[iSlot];
    slot.bs_pOwner = &fs;
    slot.bs_sqOffset = sqOffset;
    const EReadResult rr = ReadInto(fs, slot);
    if (rr != RR_OK) {
      FreeSlot(slot);
      if (rr == RR_NO_BLOCK || bReadAhead) return -1;
      strmReportReadError(fs.GetName());
      throw CSimpleException("Error reading from file.");
    }
    Touch(iSlot);
    return iSlot;
  }

  static void ReleaseBlocks(const CFileStreamWin32 &fs) {
    for (CSlot &slot : Cache().bc_aSlots) {
      if (slot.bs_pOwner == &fs) FreeSlot(slot);
    }
  }

  static bool Contains(const CSlot &slot, SQUAD sqPosition) {
    return sqPosition >= slot.bs_sqOffset && sqPosition < slot.bs_sqOffset + slot.bs_slFilled;
  }

  // A read inside the block that the stream's last read left as the most recently used slot but one, with
  // the block after it (when the file has one) the most recently used: the general read would find both,
  // touch them in that order and so leave the list and the stream's hint as they are, so the bytes are
  // copied at once. Every read of a text but the first in each block is one, a character at a time.
  static_assert(FIL_BLOCK_COUNT >= 2, "a read holds its block and the next one");
  static bool ReadInPlace(CFileStreamWin32 &fs, UBYTE *pubBuffer, SLONG slSize) {
    const CCache &cache = Cache();
    const SQUAD sqBlock = fs.fs_sqPosition - fs.fs_sqPosition % FIL_BLOCK_SIZE;
    const SQUAD sqNext = sqBlock + FIL_BLOCK_SIZE;
    const bool bNext = sqNext < fs.fs_sqSize;
    const INDEX iSlot = cache.bc_aiOrder[FIL_BLOCK_COUNT - (bNext ? 2 : 1)];
    const CSlot &slot = cache.bc_aSlots[iSlot];
    const SLONG slInBlock = SLONG(fs.fs_sqPosition - sqBlock);
    if (!Holds(slot, &fs, sqBlock) || slSize > slot.bs_slFilled - slInBlock) return false;
    INDEX iHint = iSlot;
    if (bNext) {
      iHint = cache.bc_aiOrder[FIL_BLOCK_COUNT - 1];
      if (!Holds(cache.bc_aSlots[iHint], &fs, sqNext)) return false;
    }
    std::memcpy(pubBuffer, slot.bs_pubBuffer + slInBlock, size_t(slSize));
    fs.fs_sqPosition += slSize;
    fs.fs_iLastSlot = iHint;
    return true;
  }

  static void Read(CFileStreamWin32 &fs, UBYTE *pubBuffer, SLONG slSize) {
    if (slSize > 0 && ReadInPlace(fs, pubBuffer, slSize)) return;
    while (slSize > 0) {
      const SQUAD sqBlock = fs.fs_sqPosition - fs.fs_sqPosition % FIL_BLOCK_SIZE;
      const INDEX iSlot = GetBlock(fs, sqBlock, false);
      if (iSlot < 0) throw CSimpleException("Internal error reading after the end of file.");
      GetBlock(fs, sqBlock + FIL_BLOCK_SIZE, true);
      const CSlot &slot = Cache().bc_aSlots[iSlot];
      if (!Holds(slot, &fs, sqBlock) || !Contains(slot, fs.fs_sqPosition)) {
        throw CSimpleException("Error while determining sector extents!");
      }
      const SLONG slInBlock = SLONG(fs.fs_sqPosition - sqBlock);
      SLONG slCopy = slot.bs_slFilled - slInBlock;
      if (slCopy > slSize) slCopy = slSize;
      std::memcpy(pubBuffer, slot.bs_pubBuffer + slInBlock, size_t(slCopy));
      pubBuffer += slCopy;
      slSize -= slCopy;
      fs.fs_sqPosition += slCopy;
    }
  }

  static void Prefetch(CFileStreamWin32 &fs, SLONG slSize) {
    const SQUAD sqLeft = fs.fs_sqSize - fs.fs_sqPosition;
    if (slSize > sqLeft) slSize = SLONG(sqLeft);
    if (slSize <= 0 || fs.fs_sqPosition < 0) return;
    const SQUAD sqEnd = SQUAD(fs.fs_sqPosition) + slSize;
    for (SQUAD sqBlock = fs.fs_sqPosition - fs.fs_sqPosition % FIL_BLOCK_SIZE; sqBlock < sqEnd;
         sqBlock += FIL_BLOCK_SIZE) {
      const INDEX iSlot = GetBlock(fs, sqBlock, true);
      if (iSlot < 0) return;
      if (!Holds(Cache().bc_aSlots[iSlot], &fs, sqBlock)) {
        throw CSimpleException("Error while determining sector extents!");
      }
    }
  }
};

// ---- opening and closing --------------------------------------------------------------------------------

CFileStreamWin32::CFileStreamWin32()
    : fs_pFile(nullptr), fs_sqPosition(0), fs_pubCache(nullptr), fs_slCacheFill(0), fs_slCacheCapacity(0),
      fs_iLastSlot(-1), fs_sqSize(0) {}

CFileStreamWin32::~CFileStreamWin32() {
  if (fs_slCacheFill > 0) {
    try {
      WriteOutCache();
    } catch (CException &e) {
      // A destructor cannot throw; the loss must at least be on record.
      conError("%1 (%2 bytes not written)\n", e.GetMessage(), fs_slCacheFill);
    }
  }
  if (fs_pubCache != nullptr) memHeapFree(fs_pubCache);
  CloseFile();
}

void CFileStreamWin32::CloseFile() {
  {
    CScopedLock slFileSystem(filGetFileSystemLock());
    if (IsReading()) CBlockCacheAccess::ReleaseBlocks(*this);
    ForgetOpenFile(this);
  }
  // Closed outside the lock: the file is out of the table and the cache, and the stream is this thread's.
  if (fs_pFile == nullptr) return;
  if (std::fclose(fs_pFile) != 0) conError("%1: Cannot close file.\n", GetName());
  fs_pFile = nullptr;
}

void CFileStreamWin32::Open(const CString &strName, const CString &strHostPath, const char *strMode) {
  CString strModeGiven = strMode != nullptr ? strMode : "";
  if (strModeGiven != "rb" && strModeGiven != "wb" && strModeGiven != "ab" && strModeGiven != "nb") {
    ThrowOpenError(strName, ERR_INVALID_PARAMETER);
  }
  if (strModeGiven == "nb") {
    OpenNew(strName, strHostPath);
    return;
  }
  if (fs_pFile != nullptr) {
    DBG_CODEGUARD_ONCE();
    CloseFile();
  }
  const bool bWriting = strModeGiven != "rb";
  const std::string strHost = strHostPath.ConstData();

  CScopedLock slFileSystem(filGetFileSystemLock());
  // Nothing at the path: no file open now can be the one this open makes.
  struct stat stThere;
  const bool bThere = stat(strHost.c_str(), &stThere) == 0;
  // The host's reason stays for the caller (sysGetLastFileError), which may name it to the user.
  if (bThere && IsShareConflict(ShareKeyOf(stThere), bWriting)) {
    sysSetLastFileError(EBUSY);
    ThrowOpenError(strName, ERR_SHARING_VIOLATION);
  }
  if (bThere && S_ISDIR(stThere.st_mode)) {
    sysSetLastFileError(EISDIR);
    ThrowOpenError(strName, ERR_ACCESS_DENIED);
  }

  std::FILE *pFile = nullptr;
  if (strModeGiven == "rb") {
    pFile = std::fopen(strHost.c_str(), "rb");
  } else if (filIsWriteNoFollow() || sysHasGuardedFolders()) {
    pFile = OpenNoFollow(strHost, strModeGiven == "wb");
  } else if (strModeGiven == "wb") {
    pFile = std::fopen(strHost.c_str(), "wb");
  } else {
    // Open or create without truncating, and write where the stream's position says (not always at the end).
    pFile = std::fopen(strHost.c_str(), "r+b");
    if (pFile == nullptr && errno == ENOENT) pFile = std::fopen(strHost.c_str(), "w+b");
  }
  if (pFile == nullptr) ThrowHostOpenError(strName, strHost);
  const SQUAD sqEnd = fseeko(pFile, 0, SEEK_END) == 0 ? SQUAD(ftello(pFile)) : -1;
  if (sqEnd < 0) {
    const INDEX iError = Win32ErrorOf(errno, strHost);
    std::fclose(pFile);
    errThrowF("%1: Cannot get filesize (error code: %2)", strName, iError);
  }
  TakeFile(pFile, strName, strHostPath, strModeGiven, sqEnd);
}

std::FILE *filOpenLogFile(const CString &strHostPath, char chMode) {
  const bool bEmpty = chMode == 'w';
  if (filIsWriteNoFollow() || sysHasGuardedFolders()) {
    return bEmpty ? OpenForWriting(strHostPath.ConstData(), O_TRUNC, "w+b")
                  : OpenForWriting(strHostPath.ConstData(), O_APPEND, "a+b");
  }
  return std::fopen(strHostPath.ConstData(), bEmpty ? "w+b" : "a+b");
}

// What every open ends with: the stream takes the opened file, unbuffered (the engine's own caches do the
// buffering, and every write reaches the file at once), and the table of open files learns it under its
// identity on the host.
void CFileStreamWin32::TakeFile(std::FILE *pFile, const CString &strName, const CString &strHostPath,
                                const CString &strMode, SQUAD sqSize) {
  std::setvbuf(pFile, nullptr, _IONBF, 0);
  struct stat stOpen;
  const std::string strKey = fstat(fileno(pFile), &stOpen) == 0 ? ShareKeyOf(stOpen) : strHostPath.ConstData();
  fs_pFile = pFile;
  fs_sqSize = sqSize;
  fs_strName = strName;
  fs_strMode = strMode;
  fs_strHostPath = strHostPath;
  fs_sqPosition = strMode == "ab" ? fs_sqSize : 0;
  const bool bWriting = strMode != "rb";
  {
    CScopedLock slFileSystem(filGetFileSystemLock());
    OpenFiles().push_back(COpenFile{strKey, bWriting, this});
  }
  if (bWriting) SetUpWriteCache();
}

// A file made by this open: nothing is there, so no stream of this process has it open and it holds nothing;
// the open itself makes sure of that, and fails ("File exists") when anything is at the path. The file is
// made outside the file-system lock, which only the table of open files needs: no other stream can have a
// file open that did not exist, so threads that make many files do not wait for each other's.
void CFileStreamWin32::OpenNew(const CString &strName, const CString &strHostPath) {
  if (fs_pFile != nullptr) {
    DBG_CODEGUARD_ONCE();
    CloseFile();
  }
  const std::string strHost = strHostPath.ConstData();
  std::FILE *pFile = OpenForWriting(strHost, O_EXCL, "w+b");
  if (pFile == nullptr) ThrowHostOpenError(strName, strHost);
  TakeFile(pFile, strName, strHostPath, "wb", 0);
}

void CFileStreamWin32::SetUpWriteCache() {
  if (fil_iWriteCacheSize < 0) fil_iWriteCacheSize = 0;
  if (fil_iWriteCacheSize > MAX_WRITE_CACHE_KB) fil_iWriteCacheSize = MAX_WRITE_CACHE_KB;
  fs_slCacheCapacity = fil_iWriteCacheSize * 1024;
  fs_slCacheFill = 0;
  if (fs_slCacheCapacity > 0) fs_pubCache = static_cast<UBYTE *>(memHeapAllocate(size_t(fs_slCacheCapacity)));
}

bool CFileStreamWin32::IsReading() const {
  return fs_strMode == "rb";
}

void filSetWriteNoFollow(BOOL bNoFollow) { t_bWriteNoFollow = bNoFollow; }
BOOL filIsWriteNoFollow() { return t_bWriteNoFollow; }

BOOL CStream::OpenFromHostPath(const CString &strName, const CString &strHostPath, const char *strMode) {
  if (strMode == nullptr) strMode = "";
  if (fil_bReportFileOpen) conInfo("FIL: Opening file on disk '%1' (%2).\n", strName, strMode);
  if (strFileExt(strName).EqualsNoCase(".module")) {
    SetImplementation(new CDummyStream(strName));
    return TRUE;
  }
  auto pfs = std::make_unique<CFileStreamWin32>();
  pfs->Open(strName, strHostPath, (strToLower(strMode) + "b").ConstData());
  SetImplementation(pfs.release());
  return TRUE;
}

// ---- writing --------------------------------------------------------------------------------------------

namespace {
// The message names the system's cause ("No space left on device"), which tells the user what to do.
[[noreturn]] void ThrowWriteError(int iError, const CString &strName) {
  sysSetLastFileError(iError);
  if (iError == 0) throw CFileException("Error while writing to file.", strName);
  const CString strMessage = CString("Error while writing to file. ") + std::strerror(iError) + ".";
  throw CFileException(strMessage.ConstData(), strName);
}
} // namespace

// Writes at the position and moves past what was written; slWritten tells how far it got when it throws.
// A positioned write of the host: every read and write of a disk stream says where it goes, so the C stream's
// own position is never relied on, and a write costs no seek of its own.
void CFileStreamWin32::WriteAt(const void *pvBuffer, SLONG slSize, SLONG &slWritten) {
  slWritten = 0;
  if (fs_pFile == nullptr || fs_sqPosition < 0) {
    throw CFileException("Error while writing to file. Could not offset the file pointer.", GetName());
  }
  if (const int iFault = sysCheckFault(FOP_WRITE, fs_strHostPath)) ThrowWriteError(iFault, GetName());
  const int iFile = fileno(fs_pFile);
  const UBYTE *pub = static_cast<const UBYTE *>(pvBuffer);
  int iError = 0;
  while (slWritten < slSize) {
    const ssize_t ctWritten = pwrite(iFile, pub + slWritten, size_t(slSize - slWritten), off_t(fs_sqPosition + slWritten));
    if (ctWritten < 0 && errno == EINTR) continue;
    if (ctWritten <= 0) {
      iError = ctWritten < 0 ? errno : 0;
      break;
    }
    slWritten += SLONG(ctWritten);
  }
  fs_sqPosition += slWritten;
  if (fs_sqPosition > fs_sqSize) fs_sqSize = fs_sqPosition;
  if (slWritten < slSize) ThrowWriteError(iError, GetName());
}

void CFileStreamWin32::WriteOutCache() {
  if (fs_slCacheFill == 0) return;
  SLONG slWritten = 0;
  try {
    WriteAt(fs_pubCache, fs_slCacheFill, slWritten);
  } catch (CException &) {
    // Keep what did not reach the file, so that a later attempt writes each byte once, where it belongs.
    std::memmove(fs_pubCache, fs_pubCache + slWritten, size_t(fs_slCacheFill - slWritten));
    fs_slCacheFill -= slWritten;
    throw;
  }
  fs_slCacheFill = 0;
}

void CFileStreamWin32::Write(const void *pvBuffer, SLONG slSize) {
  if (slSize <= 0) return;
  if (slSize >= fs_slCacheCapacity) {
    WriteOutCache();
    SLONG slWritten;
    WriteAt(pvBuffer, slSize, slWritten);
    return;
  }
  if (fs_slCacheFill > 0 && fs_slCacheFill + slSize >= fs_slCacheCapacity) WriteOutCache();
  std::memcpy(fs_pubCache + fs_slCacheFill, pvBuffer, size_t(slSize));
  fs_slCacheFill += slSize;
}

void CFileStreamWin32::WriteStream(CStream &strmSource) {
  WriteOutCache();
  const SQUAD sqSize = strmSource.GetSize();
  if (sqSize <= 0) return;
  const SQUAD sqOldPos = strmSource.GetPos();
  // Copied through one block at a time: a source may be larger than any buffer (a payload of several GiB).
  const SLONG slBlock = SLONG(std::min<SQUAD>(sqSize, WRITESTREAM_BLOCK));
  UBYTE *pubBlock = static_cast<UBYTE *>(memHeapAllocate(size_t(slBlock)));
  try {
    strmSource.SetPos(0);
    for (SQUAD sqLeft = sqSize; sqLeft > 0;) {
      const SLONG slChunk = SLONG(std::min<SQUAD>(sqLeft, slBlock));
      strmSource.Read(pubBlock, slChunk);
      SLONG slWritten;
      WriteAt(pubBlock, slChunk, slWritten);
      sqLeft -= slChunk;
    }
    strmSource.SetPos(sqOldPos);
  } catch (...) {
    memHeapFree(pubBlock);
    throw;
  }
  memHeapFree(pubBlock);
}

void CFileStreamWin32::Flush() {
  WriteOutCache();
  // The C library holds back bytes of its own; a full disk shows only when they go out.
  errno = 0;
  if (fs_pFile != nullptr && !IsReading() && std::fflush(fs_pFile) != 0) ThrowWriteError(errno, GetName());
}

void CFileStreamWin32::SetSize(SQUAD sqSize) {
  WriteOutCache();
  if (sqSize < 1) {
    conError("%1\n", strPrintF("Trying to set the file %1 to size: %2.", GetName(), sqSize));
    return;
  }
  if (IsReading()) throw CFileException("Error while writing to file.", GetName());
  if (fseeko(fs_pFile, 0, SEEK_END) != 0) {
    throw CFileException("Error while writing to file. Could not offset the file pointer.", GetName());
  }
  const SQUAD sqFileSize = SQUAD(ftello(fs_pFile));
  if (sqSize > sqFileSize) {
    // Made longer by writing its last byte.
    const SQUAD sqOldPos = fs_sqPosition;
    fs_sqPosition = sqSize - 1;
    const UBYTE ubZero = 0;
    SLONG slWritten;
    try {
      WriteAt(&ubZero, 1, slWritten);
    } catch (CException &) {
      fs_sqPosition = sqOldPos;
      throw;
    }
    fs_sqPosition = sqOldPos;
  } else if (sqSize < sqFileSize) {
    Truncate(sqSize);
  }
  fs_sqSize = sqSize;
}

void CFileStreamWin32::Truncate(SQUAD sqSize) {
  // Through the open file, never its name again: the name may lead elsewhere by now.
  if (ftruncate(fileno(fs_pFile), off_t(sqSize)) != 0) throw CFileException("Error while writing to file.", GetName());
}

// ---- reading and seeking --------------------------------------------------------------------------------

void CFileStreamWin32::Read(void *pvBuffer, SLONG slSize) {
  WriteOutCache();
  if (slSize <= 0) return;
  CScopedLock slFileSystem(filGetFileSystemLock());
  if (fs_sqPosition + slSize > fs_sqSize) throw CFileException("Reading past the end of file.", GetName());
  if (fs_sqPosition < 0) throw CSimpleException("Internal error reading after the end of file.");
  CBlockCacheAccess::Read(*this, static_cast<UBYTE *>(pvBuffer), slSize);
}

void CFileStreamWin32::ReadAtPosition(SQUAD sqPosition, void *pvBuffer, SLONG slSize) {
  if (slSize <= 0) return;
  if (!IsReading() || fs_pFile == nullptr) throw CSimpleException("Error reading from file.");
  if (sqPosition < 0 || sqPosition > fs_sqSize - slSize) throw CFileException("Reading past the end of file.", GetName());
  const int iFile = fileno(fs_pFile);
  UBYTE *pub = static_cast<UBYTE *>(pvBuffer);
  for (SLONG slLeft = slSize; slLeft > 0;) {
    const ssize_t ctRead = pread(iFile, pub, size_t(slLeft), off_t(sqPosition));
    if (ctRead < 0 && errno == EINTR) continue;
    if (ctRead < 0) {
      strmReportReadError(GetName());
      throw CSimpleException("Error reading from file.");
    }
    // The file became shorter than it was when it was opened.
    if (ctRead == 0) throw CFileException("Reading past the end of file.", GetName());
    pub += ctRead;
    slLeft -= SLONG(ctRead);
    sqPosition += ctRead;
  }
  strmCountDiskBytesRead(ULONG(slSize));
}

void CFileStreamWin32::Peek(void *pvBuffer, SLONG slSize) {
  const SQUAD sqOldPos = GetPos();
  try {
    Read(pvBuffer, slSize);
  } catch (...) {
    fs_sqPosition = sqOldPos;
    throw;
  }
  fs_sqPosition = sqOldPos;
}

void CFileStreamWin32::Prefetch(SLONG slSize) {
  WriteOutCache();
  if (!IsReading()) return;
  CScopedLock slFileSystem(filGetFileSystemLock());
  CBlockCacheAccess::Prefetch(*this, slSize);
}

void CFileStreamWin32::SetPos(SQUAD sqPosition) {
  WriteOutCache();
  if (sqPosition < 0) throw CFileException("Trying to seek before stream SOF!", GetName());
  fs_sqPosition = sqPosition;
}

void CFileStreamWin32::SeekFromEnd(SQUAD sqOffset) {
  WriteOutCache();
  SQUAD sqPosition = 0;
  if (__builtin_add_overflow(fs_sqSize, sqOffset, &sqPosition)) {
    throw CFileException("Trying to seek beyond stream EOF!", GetName());
  }
  if (sqPosition < 0) throw CFileException("Trying to seek before stream SOF!", GetName());
  fs_sqPosition = sqPosition;
}

void CFileStreamWin32::SeekRelative(SQUAD sqOffset) {
  WriteOutCache();
  SQUAD sqPosition = 0;
  if (__builtin_add_overflow(fs_sqPosition, sqOffset, &sqPosition)) {
    throw CFileException("Trying to seek beyond stream EOF!", GetName());
  }
  if (sqPosition < 0) throw CFileException("Trying to seek before stream SOF!", GetName());
  fs_sqPosition = sqPosition;
}

// Bytes waiting in the write cache count for the size and the position as if they had been written.
SQUAD CFileStreamWin32::GetSize() {
  if (fs_slCacheFill == 0) return fs_sqSize;
  const SQUAD sqWritten = fs_sqPosition + fs_slCacheFill;
  return sqWritten > fs_sqSize ? sqWritten : fs_sqSize;
}

SQUAD CFileStreamWin32::GetPos() {
  return fs_sqPosition + fs_slCacheFill;
}

BOOL CFileStreamWin32::IsAtEOF() {
  return GetSize() <= GetPos();
}

CString CFileStreamWin32::GetName() {
  return fs_strName.IsEmpty() ? CString("<no file stream>") : fs_strName;
}

INDEX CFileStreamWin32::GetCachedBlocks(SQUAD asqOffsets[FIL_BLOCK_COUNT]) {
  CScopedLock slFileSystem(filGetFileSystemLock());
  INDEX ct = 0;
  for (const CBlockCacheAccess::CSlot &slot : CBlockCacheAccess::Cache().bc_aSlots) {
    if (slot.bs_pOwner == this) asqOffsets[ct++] = slot.bs_sqOffset;
  }
  return ct;
}
