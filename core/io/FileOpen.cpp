// Opening files by engine name: the choice between the disk, the archives and a locale's replacement file;
// and whole text files into strings.

#include "core/io/FileSystem.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/DiskFile.h"
#include "core/io/FileSystemInternal.h"
#include "core/io/LocaleTables.h"
#include "core/io/Stream.h"
#include "core/io/TextCodec.h"
#include "core/io/ZipArchive.h"
#include "core/platform/HostFiles.h"

#include <memory>
#include <string>

namespace {

// The mode letter ("r", "w" or "a") of a mode given without regard to case; 0 for any other mode.
char ModeLetter(const char *strMode) {
  if (strMode == nullptr) return 0;
  for (const char *strValid : {"r", "w", "a"}) {
    if (strCompareNoCase(strMode, strValid) == 0) return strValid[0];
  }
  return 0;
}

struct CImpDeleter {
  void operator()(CStreamImp *pimp) const { delete pimp; }
};

// Whether the bytes hold text beyond 7 bits that decodes as UTF-8 throughout.
bool IsUTF8BeyondASCII(const std::string &strBytes) {
  bool bBeyondASCII = false;
  INDEX iByte = 0;
  while (iByte < INDEX(strBytes.size())) {
    const char chLead = strBytes[size_t(iByte)];
    if (UBYTE(chLead) < 0x80) {
      iByte++;
      continue;
    }
    bBeyondASCII = true;
    const INDEX iStart = iByte;
    const ULONG ulCode = strDecodeUTF8(strBytes.c_str(), iByte);
    // The decoder gives 0x1F for anything malformed and may stay in place.
    if (ulCode == 0x1F || iByte == iStart) return false;
  }
  return bBeyondASCII;
}

// A text file without a byte-order mark is read by the default codec, which turns every byte from 128 up into
// 31. Text that the engine itself saved is UTF-8 without a mark, so such text is read as UTF-8 instead: it
// would otherwise lose every character beyond 7 bits.
void SettleCodec(CStream &strm) {
  strm.DetectTextEncoding();
  if (strm.GetPos() != 0) return;
  const SLONG slRest = strmWholeReadSize(strm, strm.GetSize());
  if (slRest <= 0) return;
  std::string strBytes(size_t(slRest), '\0');
  strm.Peek(strBytes.data(), slRest);
  if (IsUTF8BeyondASCII(strBytes)) strm.UseUTF8Encoding();
}

// The write redirect of this thread (filSetWriteRedirect): the target's engine path and its stand-in's.
struct CWriteRedirect {
  CString wr_strTarget;
  CString wr_strStandIn;
};
thread_local CWriteRedirect t_wrRedirect;

bool IsHighSurrogate(UWORD wch) { return wch >= 0xD800 && wch <= 0xDBFF; }
bool IsLowSurrogate(UWORD wch) { return wch >= 0xDC00 && wch <= 0xDFFF; }

} // namespace

void CStream::Open(const CString &strName, const char *strMode) {
  if (fil_iReportStats >= 2) conLog("open: %1\n", strName);
  if (strName.IsEmpty()) throw CSimpleException(strTranslate("VODOStream.EmptyFileName=Must provide filename to open!"));
  UseDefaultEncoding();
  const char chMode = ModeLetter(strMode);
  if (chMode == 0) {
    throw CFileException(strTranslate("VODOStream.InvalidModeSelection=Invalid mode selection! ([r | w | a] supported.)"),
                         strName);
  }
  const char strLetter[2] = {chMode, 0};
  const bool bWrite = chMode != 'r';
  // A file written is looked up once: the system path that says whether it is read-only is the one opened.
  CString strSystemName;
  if (bWrite) {
    const bool bModule = strFileExt(strName).EqualsNoCase(".module");
    if (!bModule) strSystemName = filGetSystemPath(strName);
    ULONG ulAttributes = 0;
    // Only a file on the disk can be read-only.
    const bool bReadOnly = bModule ? filIsReadOnly(strName) != FALSE
                                   : filIsHostPath(strSystemName) &&
                                         sysGetFileAttributes(filStripTrailingSlash(strSystemName), ulAttributes) &&
                                         (ulAttributes & SFA_READONLY) != 0;
    if (bReadOnly) {
      throw CFileException(strTranslate("VODOStream.CannotWriteToReadOnly=Could not write to read-only file!"), strName);
    }
    filCreateDirectory(strFileDir(strName));
  }

  CString strOpen = strName;
  if (!str_strCurrentLocale.IsEmpty()) {
    const CString strLocalized = str_strLocaleDir + str_strCurrentLocale + "/" + strName;
    if (filFileExists(strLocalized)) strOpen = strLocalized;
  }

  if (bWrite) {
    const CWriteRedirect &wr = t_wrRedirect;
    if (chMode == 'w' && !wr.wr_strTarget.IsEmpty() && strName == wr.wr_strTarget) {
      // The stand-in is written under the target's name, so that whatever the write says names the target.
      const CString strSystem = filGetSystemPath(wr.wr_strStandIn);
      if (!filIsHostPath(strSystem)) throw CFileException(filGetNotOnDiskText(strSystem), strName);
      OpenFromHostPath(strName, strSystem, strLetter);
      return;
    }
    if (strOpen != strName || strSystemName.IsEmpty()) {
      OpenFromDisk(strOpen, strLetter);
      return;
    }
    // A relative path below the forbidden root must not turn into a file of the current folder.
    if (!filIsHostPath(strSystemName)) throw CFileException(filGetNotOnDiskText(strSystemName), strName);
    OpenFromHostPath(strName, strSystemName, strLetter);
    return;
  }
  const bool bInArchives = filFileExistsInArchives(strOpen);
  const bool bOnDisk = filFileExistsOnDisk(strOpen);
  if (fil_bPreferZips) {
    if (bInArchives) {
      OpenFromZip(strOpen);
      return;
    }
    if (bOnDisk) {
      OpenFromDisk(strOpen, strLetter);
      return;
    }
  } else {
    if (bOnDisk) {
      OpenFromDisk(strOpen, strLetter);
      return;
    }
    if (bInArchives) {
      OpenFromZip(strOpen);
      return;
    }
  }
  throw CFileException(strTranslate("VODOStream.CannotOpenFile=Could not open file!"), strOpen);
}

void filSetWriteRedirect(const CString &strTarget, const CString &strStandIn) {
  t_wrRedirect.wr_strTarget = strStandIn.IsEmpty() ? CString() : strTarget;
  t_wrRedirect.wr_strStandIn = strTarget.IsEmpty() ? CString() : strStandIn;
}

CString filGetWriteRedirect(const CString &strTarget) {
  const CWriteRedirect &wr = t_wrRedirect;
  if (wr.wr_strTarget.IsEmpty() || strTarget != wr.wr_strTarget) return CString();
  return wr.wr_strStandIn;
}

BOOL CStream::OpenFromDisk(const CString &strName, const char *strMode) {
  // A module's stream stands for code that the loader finds by name (a program's linked modules through the
  // static symbol table), so it is opened whether or not relative paths reach the disk.
  if (strFileExt(strName).EqualsNoCase(".module")) return OpenFromHostPath(strName, CString(), strMode);
  const CString strSystem = filGetSystemPath(strName);
  // A relative path below the forbidden root must not turn into a file of the current folder.
  if (!filIsHostPath(strSystem)) throw CFileException(filGetNotOnDiskText(strSystem), strName);
  return OpenFromHostPath(strName, strSystem, strMode);
}

BOOL CStream::OpenFromZip(const CString &strName) {
  std::unique_ptr<CZipStream, CImpDeleter> pzs(new CZipStream());
  if (fil_bReportFileOpen) conInfo("FIL: Opening file from zip '%1'.\n", strName);
  pzs->Open(strName);
  SetImplementation(pzs.release());
  return TRUE;
}

void CStream::OpenToMemory(const CString &strName) {
  // The file is read before this stream changes, so a failed open leaves it as it was.
  CStream strmFile;
  strmFile.Open(strName, "r");
  const SLONG slSize = strmWholeReadSize(strmFile, strmFile.GetSize());
  std::string strBytes(size_t(slSize > 0 ? slSize : 0), '\0');
  if (slSize > 0) strmFile.GetImplementation().Read(strBytes.data(), slSize);
  strmFile.Close();
  OpenMemory();
  if (slSize > 0) Write(strBytes.data(), slSize);
  SetPos(0);
}

void CString::LoadText(const CString &strFileName) {
  CStream strm;
  strm.Open(strFileName, "r");
  SettleCodec(strm);
  const SLONG slRest = strmWholeReadSize(strm, strm.GetSize() - strm.GetPos());
  if (slRest <= 0) {
    Clear();
    return;
  }
  std::string strText;
  strText.reserve(size_t(slRest) * 2 + 1);
  CTextCodec &tc = strm.GetCodec();
  // The characters come from the codec a chunk at a time.
  constexpr INDEX CHUNK_CHARS = 4096;
  UWORD awchChunk[CHUNK_CHARS];
  INDEX ctChunk = 0;
  INDEX iChunk = 0;
  const auto ReadChar = [&](UWORD &wchNext) {
    if (iChunk == ctChunk) {
      ctChunk = tc.ReadChars(awchChunk, CHUNK_CHARS);
      iChunk = 0;
      if (ctChunk == 0) return false;
    }
    wchNext = awchChunk[iChunk++];
    return true;
  };
  UWORD wch = 0;
  bool bPending = ReadChar(wch);
  while (bPending) {
    ULONG ulCode = wch;
    bPending = ReadChar(wch);
    // UTF-16 text carries characters beyond 16 bits as surrogate pairs: one character, one UTF-8 sequence.
    if (bPending && IsHighSurrogate(UWORD(ulCode)) && IsLowSurrogate(wch)) {
      ulCode = 0x10000 + ((ulCode - 0xD800) << 10) + (wch - 0xDC00);
      bPending = ReadChar(wch);
    }
    char achSequence[4];
    INDEX ctBytes = 0;
    strEncodeUTF8(ulCode, achSequence, ctBytes);
    strText.append(achSequence, size_t(ctBytes));
  }
  *this = strText.c_str();
}

void CString::SaveText(const CString &strFileName) const {
  CStream strm;
  strm.Open(strFileName, "w");
  strm.Write(ConstData(), Length());
  // Closing writes out the cache, so a full disk is an error here and not a log line later.
  strm.Close();
}
