#include "core/base/Console.h"
#include "core/base/ConsoleUserText.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/base/String.h"
#include "core/base/Translate.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr INDEX CON_BUFFER_SIZE = 16384;
constexpr INDEX CON_RECORD_HEADER = 3; // level byte and 16-bit length
constexpr INDEX CON_MAX_RECORD_TEXT = CON_BUFFER_SIZE - CON_RECORD_HEADER;
constexpr INDEX CON_PREFIX_LENGTH = 6;
constexpr INDEX CON_CHANNELS = 6;
constexpr INDEX CON_FIRST_FILE_CHANNEL = 3;
constexpr size_t CON_RECENT_MESSAGES = 10;
const ULONG CON_DEFAULT_MASKS[CON_CHANNELS] = {
    CMT_INFO, ~ULONG(CMT_LOG | CMT_TRACE | CMT_INFO), ~ULONG(0), ~ULONG(0), ~ULONG(CMT_TRACE), ~ULONG(0),
};
const unsigned char CON_UTF8_SIGNATURE[3] = {0xEF, 0xBB, 0xBF};

// The most recent lines as records (level byte, little-endian 16-bit text length, text) in a ring. The newest
// record is the one being written; when room is needed the oldest complete records are dropped and counted.
class CConsoleBuffer {
public:
  INDEX GetRecordCount() const { return cb_ctRecords; }
  INDEX GetDroppedCount() const { return cb_ctDropped; }

  void BeginRecord(ULONG ulLevel) {
    // Counted first, so that making room for its own header may drop every older record but never this one.
    cb_ctRecords++;
    PutByte(UBYTE(ulLevel));
    cb_iOpenLength = cb_iWrite;
    PutByte(0);
    PutByte(0);
  }

  // Appends to the newest record, cutting what does not fit in a record. When a piece that ends its line is
  // cut, the record's last byte becomes the line feed so that the stored line still ends where the line did.
  void Append(const char *pch, INDEX ctBytes) {
    if (cb_ctRecords == 0 || ctBytes <= 0) return;
    const INDEX ctOld = ReadLength(cb_iOpenLength);
    INDEX ctFit = CON_MAX_RECORD_TEXT - ctOld;
    if (ctFit > ctBytes) ctFit = ctBytes;
    for (INDEX i = 0; i < ctFit; i++) PutByte(UBYTE(pch[i]));
    const INDEX ctNew = ctOld + ctFit;
    cb_aubBytes[cb_iOpenLength] = UBYTE(ctNew & 0xFF);
    cb_aubBytes[Wrap(cb_iOpenLength + 1)] = UBYTE(ctNew >> 8);
    if (ctFit < ctBytes && pch[ctBytes - 1] == '\n' && ctNew > 0) cb_aubBytes[Wrap(cb_iWrite - 1)] = '\n';
  }

  // A line counted back from the newest (0 = newest); false when there is no such line.
  bool GetLine(INDEX iLine, ULONG &ulLevel, std::string &strText) const {
    if (iLine < 0 || iLine >= cb_ctRecords) return false;
    INDEX iRecord = Wrap(cb_iOpenLength - 1);
    if (iLine != 0) iRecord = SkipRecords(cb_iOldest, cb_ctRecords - iLine - 1);
    ReadRecord(iRecord, ulLevel, strText);
    return true;
  }

  // Calls fn(level, text) for each record, oldest first.
  template <class F> void ForEachRecord(F fn) const {
    std::string strText;
    INDEX iRecord = cb_iOldest;
    for (INDEX i = 0; i < cb_ctRecords; i++) {
      ULONG ulLevel = 0;
      ReadRecord(iRecord, ulLevel, strText);
      fn(ulLevel, strText);
      iRecord = SkipRecords(iRecord, 1);
    }
  }

private:
  static INDEX Wrap(INDEX i) { return ((i % CON_BUFFER_SIZE) + CON_BUFFER_SIZE) % CON_BUFFER_SIZE; }

  INDEX ReadLength(INDEX iLengthField) const {
    return INDEX(cb_aubBytes[iLengthField]) | (INDEX(cb_aubBytes[Wrap(iLengthField + 1)]) << 8);
  }

  INDEX SkipRecords(INDEX iRecord, INDEX ctRecords) const {
    for (INDEX i = 0; i < ctRecords; i++) {
      iRecord = Wrap(iRecord + CON_RECORD_HEADER + ReadLength(Wrap(iRecord + 1)));
    }
    return iRecord;
  }

  void ReadRecord(INDEX iRecord, ULONG &ulLevel, std::string &strText) const {
    ulLevel = cb_aubBytes[iRecord];
    const INDEX ctText = ReadLength(Wrap(iRecord + 1));
    strText.clear();
    for (INDEX i = 0; i < ctText; i++) strText += char(cb_aubBytes[Wrap(iRecord + CON_RECORD_HEADER + i)]);
  }

  void DropOldest() {
    const INDEX ctRecord = CON_RECORD_HEADER + ReadLength(Wrap(cb_iOldest + 1));
    cb_iOldest = Wrap(cb_iOldest + ctRecord);
    cb_ctUsed -= ctRecord;
    cb_ctRecords--;
    cb_ctDropped++;
  }

  void PutByte(UBYTE ub) {
    // The newest record is never dropped; a record's text is cut before it could fill the ring alone.
    while (cb_ctUsed >= CON_BUFFER_SIZE && cb_ctRecords >= 2) DropOldest();
    if (cb_ctUsed >= CON_BUFFER_SIZE) return;
    cb_aubBytes[cb_iWrite] = ub;
    cb_iWrite = Wrap(cb_iWrite + 1);
    cb_ctUsed++;
  }

  UBYTE cb_aubBytes[CON_BUFFER_SIZE] = {};
  INDEX cb_iOldest = 0;
  INDEX cb_iWrite = 0;
  INDEX cb_ctUsed = 0;
  INDEX cb_iOpenLength = 0;
  INDEX cb_ctRecords = 0;
  INDEX cb_ctDropped = 0;
};

struct CConsoleListener {
  FConsoleListener cl_pfCallback;
  ULONG cl_ulArgument;
};

struct CRecentMessage {
  CString rm_strText;
  ULONG rm_ulLevel;
};

struct CConsoleState {
  CConsoleBuffer cs_buffer;
  bool cs_bLineOpen = false;
  ULONG cs_ulOpenLevel = CMT_NONE;
  ULONG cs_aulMasks[CON_CHANNELS] = {};
  bool cs_abPrefix[CON_CHANNELS] = {true, true, true, true, true, true};
  bool cs_abEnabled[CON_CHANNELS] = {true, true, true, true, true, true};
  FILE *cs_apFiles[CON_CHANNELS] = {};
  INDEX cs_actFlushHolds[CON_CHANNELS] = {};
  std::vector<CConsoleListener> cs_aListeners;
  bool cs_bListeners = true;
  std::vector<CRecentMessage> cs_aRecent;

  CConsoleState() {
    for (INDEX i = 0; i < CON_CHANNELS; i++) cs_aulMasks[i] = CON_DEFAULT_MASKS[i];
  }
};

std::atomic<FConsolePathHook> g_pfPathHook{nullptr};
std::atomic<FConsoleOpenHook> g_pfOpenHook{nullptr};
std::atomic<FMessageBoxHook> g_pfMessageBoxHook{nullptr};
std::atomic<FConsoleUserTextHook> g_pfUserTextHook{nullptr};

// The lock and the state are never destroyed: static destructors print, and a fatal error ends the process
// through exit() while this thread may hold the lock.
CMutex &conLock() {
  static CMutex *s_pmx = new CMutex;
  return *s_pmx;
}

CConsoleState &conState() {
  static CConsoleState *s_pcs = new CConsoleState;
  return *s_pcs;
}

bool IsChannel(INDEX iChannel) { return iChannel >= 0 && iChannel < CON_CHANNELS; }
bool IsFileChannel(INDEX iChannel) { return iChannel >= CON_FIRST_FILE_CHANNEL && iChannel < CON_CHANNELS; }

// Log files read as the text-mode files of the original platform: each line feed reaches the file as CR LF.
void WriteToFile(FILE *pFile, const char *pch, size_t ctBytes) {
  size_t iStart = 0;
  for (size_t i = 0; i < ctBytes; i++) {
    if (pch[i] != '\n') continue;
    std::fwrite(pch + iStart, 1, i - iStart, pFile);
    std::fwrite("\r\n", 1, 2, pFile);
    iStart = i + 1;
  }
  std::fwrite(pch + iStart, 1, ctBytes - iStart, pFile);
}

void WriteToStdout(const char *pch, size_t ctBytes) { std::fwrite(pch, 1, ctBytes, stdout); }

// Whether a channel takes lines of the level: switched on and the level in its mask.
bool Takes(const CConsoleState &cs, INDEX iChannel, ULONG ulLevel) {
  return cs.cs_abEnabled[iChannel] && (cs.cs_aulMasks[iChannel] & ulLevel) != 0;
}

bool IsOnStdout(const CConsoleState &cs, ULONG ulLevel) {
  return Takes(cs, 0, ulLevel) || Takes(cs, 1, ulLevel);
}

// Writes to every open log file whose mask includes the level (and, for a prefix, whose prefix flag is on).
void WriteToFiles(CConsoleState &cs, ULONG ulLevel, const char *pch, size_t ctBytes, bool bPrefix) {
  for (INDEX i = CON_FIRST_FILE_CHANNEL; i < CON_CHANNELS; i++) {
    FILE *pFile = cs.cs_apFiles[i];
    if (pFile == nullptr || !Takes(cs, i, ulLevel)) continue;
    if (bPrefix && !cs.cs_abPrefix[i]) continue;
    WriteToFile(pFile, pch, ctBytes);
    if (cs.cs_actFlushHolds[i] == 0) std::fflush(pFile);
  }
}

bool IsListening(const CConsoleState &cs, const CConsoleListener &cl) {
  for (const CConsoleListener &clLive : cs.cs_aListeners) {
    if (clLive.cl_pfCallback == cl.cl_pfCallback && clLive.cl_ulArgument == cl.cl_ulArgument) return true;
  }
  return false;
}

void NotifyListeners(CConsoleState &cs) {
  if (!cs.cs_bListeners) return;
  // A listener may add or remove listeners while it is called (a console view that closes): walk a copy and
  // skip the ones removed meanwhile.
  const std::vector<CConsoleListener> aListeners = cs.cs_aListeners;
  for (const CConsoleListener &cl : aListeners) {
    if (IsListening(cs, cl)) cl.cl_pfCallback(cl.cl_ulArgument);
  }
}

// The line is marked complete before the listeners run, so that a line they print starts a record of its own.
void EndOpenLine(CConsoleState &cs) {
  const ULONG ulLevel = cs.cs_ulOpenLevel;
  cs.cs_buffer.Append("\n", 1);
  if (IsOnStdout(cs, ulLevel)) WriteToStdout("\n", 1);
  WriteToFiles(cs, ulLevel, "\n", 1, false);
  cs.cs_bLineOpen = false;
  cs.cs_ulOpenLevel = CMT_NONE;
  NotifyListeners(cs);
}

void BeginLine(CConsoleState &cs, ULONG ulLevel) {
  cs.cs_bLineOpen = true;
  cs.cs_ulOpenLevel = ulLevel;
  cs.cs_buffer.BeginRecord(ulLevel);
  const char *strPrefix = conGetLevelPrefix(ulLevel);
  if (strPrefix[0] == 0) return;
  const bool bOnStdout = (Takes(cs, 0, ulLevel) && cs.cs_abPrefix[0]) || (Takes(cs, 1, ulLevel) && cs.cs_abPrefix[1]);
  if (bOnStdout) WriteToStdout(strPrefix, CON_PREFIX_LENGTH);
  WriteToFiles(cs, ulLevel, strPrefix, CON_PREFIX_LENGTH, true);
}

// One piece of text: up to and including a line feed, or the rest of the message; standard output takes the
// user's piece of the same line.
void WritePiece(CConsoleState &cs, ULONG ulLevel, const char *pch, INDEX ctBytes, const char *pchUser,
                INDEX ctUserBytes) {
  while (cs.cs_bLineOpen && cs.cs_ulOpenLevel != ulLevel) EndOpenLine(cs);
  if (!cs.cs_bLineOpen) BeginLine(cs, ulLevel);
  cs.cs_buffer.Append(pch, ctBytes);
  if (IsOnStdout(cs, ulLevel) && ctUserBytes > 0) WriteToStdout(pchUser, size_t(ctUserBytes));
  if (ctUserBytes > 0) WriteToFiles(cs, ulLevel, pchUser, size_t(ctUserBytes), false);
  if (pch[ctBytes - 1] != '\n') return;
  cs.cs_bLineOpen = false;
  cs.cs_ulOpenLevel = CMT_NONE;
  NotifyListeners(cs);
}

// The length of the piece that starts at pch: up to and including a line feed, or the rest.
INDEX PieceLength(const char *pch) {
  const char *pchEnd = std::strchr(pch, '\n');
  return pchEnd != nullptr ? INDEX(pchEnd - pch + 1) : INDEX(std::strlen(pch));
}

// Called with the console lock held. The user's text has the same lines as the text.
void WriteText(ULONG ulLevel, const CString &strText, const CString &strUserText) {
  CConsoleState &cs = conState();
  const char *pch = strText.ConstData();
  const char *pchUser = strUserText.ConstData();
  while (*pch != 0) {
    const INDEX ctBytes = PieceLength(pch);
    const INDEX ctUserBytes = PieceLength(pchUser);
    WritePiece(cs, ulLevel, pch, ctBytes, pchUser, ctUserBytes);
    pch += ctBytes;
    pchUser += ctUserBytes;
  }
}

// Without the file system's hook the path is a host path; its folders are made here, failures ignored.
CString HostPathOf(const CString &strPath) {
  const FConsolePathHook pfHook = g_pfPathHook.load();
  if (pfHook != nullptr) return pfHook(strPath);
  std::error_code ec;
  const std::filesystem::path pathDir = std::filesystem::path(strPath.ConstData()).parent_path();
  if (!pathDir.empty()) std::filesystem::create_directories(pathDir, ec);
  return strPath;
}

void CloseFile(CConsoleState &cs, INDEX iChannel) {
  FILE *&pFile = cs.cs_apFiles[iChannel];
  if (pFile == nullptr) return;
  std::fclose(pFile);
  pFile = nullptr;
}

// Whether an open log file takes lines of the level.
bool IsInFiles(const CConsoleState &cs, ULONG ulLevel) {
  for (INDEX i = CON_FIRST_FILE_CHANNEL; i < CON_CHANNELS; i++) {
    if (cs.cs_apFiles[i] != nullptr && Takes(cs, i, ulLevel)) return true;
  }
  return false;
}

// The text as the user reads it: made only for a level that reaches standard output or a log file, and before
// the lock is taken for the write, since the hook may ask the file system, which may print.
CString UserTextOf(ULONG ulLevel, const CString &strText) {
  const FConsoleUserTextHook pfHook = g_pfUserTextHook.load();
  if (pfHook == nullptr) return strText;
  {
    CScopedLock sl(conLock());
    if (!IsOnStdout(conState(), ulLevel) && !IsInFiles(conState(), ulLevel)) return strText;
  }
  return pfHook(strText);
}

} // namespace

const char *conGetLevelPrefix(ULONG ulLevel) {
  switch (ulLevel) {
  case CMT_NONE: return "";
  case CMT_LOG: return "LOG:  ";
  case CMT_TRACE: return "TRC:  ";
  case CMT_INFO: return "INF:  ";
  case CMT_DEBUG: return "DBG:  ";
  case CMT_WARNING: return "WRN:  ";
  case CMT_ERROR: return "ERR:  ";
  case CMT_FATAL: return "FTL:  ";
  default: return "???:  ";
  }
}

void conPrintV(ULONG ulLevel, const char *strFormat, const CFormatArgs &args) {
  CString strText;
  strText.VPrintF(strFormat, args);
  const CString strUserText = UserTextOf(ulLevel, strText);
  CScopedLock sl(conLock());
  WriteText(ulLevel, strText, strUserText);
}

// Guarded by the console lock as well: the recent-message list is shared by every thread that loads models.
void conPrintOnceV(ULONG ulLevel, const char *strFormat, const CFormatArgs &args) {
  CString strText;
  strText.VPrintF(strFormat, args);
  const CString strUserText = UserTextOf(ulLevel, strText);
  CScopedLock sl(conLock());
  std::vector<CRecentMessage> &aRecent = conState().cs_aRecent;
  for (auto it = aRecent.rbegin(); it != aRecent.rend(); ++it) {
    if (it->rm_ulLevel == ulLevel && it->rm_strText.EqualsNoCase(strText)) return;
  }
  if (aRecent.size() >= CON_RECENT_MESSAGES) aRecent.erase(aRecent.begin());
  aRecent.push_back(CRecentMessage{strText, ulLevel});
  WriteText(ulLevel, strText, strUserText);
}

ULONG conGetChannelMask(INDEX iChannel) {
  CScopedLock sl(conLock());
  if (!IsChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return conState().cs_aulMasks[iChannel];
}

void conSetChannelMask(INDEX iChannel, ULONG ulMask) {
  CScopedLock sl(conLock());
  if (!IsChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  conState().cs_aulMasks[iChannel] = ulMask;
}

namespace {
void SetEnabled(INDEX iChannel, bool bEnabled) {
  CScopedLock sl(conLock());
  if (!IsChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  conState().cs_abEnabled[iChannel] = bEnabled;
}
} // namespace

void conEnableChannel(INDEX iChannel) { SetEnabled(iChannel, true); }
void conDisableChannel(INDEX iChannel) { SetEnabled(iChannel, false); }

BOOL conIsChannelEnabled(INDEX iChannel) {
  CScopedLock sl(conLock());
  if (!IsChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return conState().cs_abEnabled[iChannel] ? TRUE : FALSE;
}

namespace {
void SetPrefix(INDEX iChannel, bool bEnabled) {
  CScopedLock sl(conLock());
  if (!IsChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  conState().cs_abPrefix[iChannel] = bEnabled;
}
} // namespace

void conEnablePrefix(INDEX iChannel) { SetPrefix(iChannel, true); }
void conDisablePrefix(INDEX iChannel) { SetPrefix(iChannel, false); }

bool conIsPrefixEnabled(INDEX iChannel) {
  CScopedLock sl(conLock());
  if (!IsChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return false;
  }
  return conState().cs_abPrefix[iChannel];
}

void conEnableListeners() {
  CScopedLock sl(conLock());
  conState().cs_bListeners = true;
}

void conDisableListeners() {
  CScopedLock sl(conLock());
  conState().cs_bListeners = false;
}

bool conAreListenersEnabled() {
  CScopedLock sl(conLock());
  return conState().cs_bListeners;
}

FConsolePathHook conSetPathHook(FConsolePathHook pfHook) { return g_pfPathHook.exchange(pfHook); }

FConsoleOpenHook conSetOpenHook(FConsoleOpenHook pfHook) { return g_pfOpenHook.exchange(pfHook); }

FConsoleUserTextHook conSetUserTextHook(FConsoleUserTextHook pfHook) { return g_pfUserTextHook.exchange(pfHook); }

void conOpenChannelFile(INDEX iChannel, const CString &strPath, char chMode) {
  CScopedLock sl(conLock());
  if (!IsFileChannel(iChannel) || (chMode != 'a' && chMode != 'w')) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CConsoleState &cs = conState();
  CloseFile(cs, iChannel);
  const CString strHostPath = HostPathOf(strPath);
  const char strMode[3] = {chMode, '+', 0};
  const FConsoleOpenHook pfOpen = g_pfOpenHook.load();
  FILE *pFile = pfOpen != nullptr ? pfOpen(strHostPath, chMode) : std::fopen(strHostPath.ConstData(), strMode);
  if (pFile == nullptr) return;
  std::fseek(pFile, 0, SEEK_END);
  if (std::ftell(pFile) == 0) {
    std::fwrite(CON_UTF8_SIGNATURE, 1, sizeof(CON_UTF8_SIGNATURE), pFile);
    std::fflush(pFile);
  }
  cs.cs_apFiles[iChannel] = pFile;
}

void conTryOpenChannelFile(INDEX iChannel, const CString &strPath, char chMode) {
  try {
    conOpenChannelFile(iChannel, strPath, chMode);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void conCloseChannelFile(INDEX iChannel) {
  CScopedLock sl(conLock());
  if (!IsFileChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CloseFile(conState(), iChannel);
}

namespace {

// What the header of a log file holds: the note of dropped lines and the history, taken with the console lock
// held.
struct CLogHistory {
  INDEX lh_ctDropped = 0;
  std::vector<std::pair<ULONG, std::string>> lh_aRecords;
};

CLogHistory TakeLogHistory(CConsoleState &cs) {
  CLogHistory lh;
  lh.lh_ctDropped = cs.cs_buffer.GetDroppedCount();
  cs.cs_buffer.ForEachRecord([&lh](ULONG ulLevel, const std::string &strText) { lh.lh_aRecords.emplace_back(ulLevel, strText); });
  return lh;
}

// The header as a log file holds it, line feeds as CR LF: the title, the note of dropped lines and the history,
// each line with its prefix whatever the channel's mask and prefix flag, and spelled as the user reads it as
// every line of the file is. Made without the console lock: the user's text may ask the file system, which may
// print.
std::string LogHeaderBytes(const CLogHistory &lh) {
  std::string strBytes;
  auto Append = [&strBytes](const char *pch, size_t ctBytes) {
    for (size_t i = 0; i < ctBytes; i++) {
      if (pch[i] == '\n') strBytes += '\r';
      strBytes += pch[i];
    }
  };
  const CString strHeader =
      strPrintF("\n\n        -------- %1 --------\n\n", strTranslate("VODOConsole.StartLog=START OF LOG"));
  Append(strHeader.ConstData(), size_t(strHeader.Length()));
  if (lh.lh_ctDropped > 0) {
    const CString strMissing =
        strPrintF(strTranslate("VODOConsole.MissingLines=(first %1 lines missing)\n"), lh.lh_ctDropped);
    Append(strMissing.ConstData(), size_t(strMissing.Length()));
  }
  const FConsoleUserTextHook pfUserText = g_pfUserTextHook.load();
  for (const auto &[ulLevel, strText] : lh.lh_aRecords) {
    const char *strPrefix = conGetLevelPrefix(ulLevel);
    if (strPrefix[0] != 0) Append(strPrefix, CON_PREFIX_LENGTH);
    if (pfUserText == nullptr) {
      Append(strText.data(), strText.size());
      continue;
    }
    const CString strUser = pfUserText(CString(strText.c_str()));
    Append(strUser.ConstData(), size_t(strUser.Length()));
  }
  return strBytes;
}

} // namespace

void conHoldChannelFlushes(INDEX iChannel, BOOL bHold) {
  CScopedLock sl(conLock());
  if (!IsFileChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CConsoleState &cs = conState();
  INDEX &ctHolds = cs.cs_actFlushHolds[iChannel];
  if (bHold) {
    ctHolds++;
    return;
  }
  if (ctHolds > 0) ctHolds--;
  if (ctHolds == 0 && cs.cs_apFiles[iChannel] != nullptr) std::fflush(cs.cs_apFiles[iChannel]);
}

void conFlushChannelFile(INDEX iChannel) {
  CScopedLock sl(conLock());
  if (!IsFileChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  FILE *pFile = conState().cs_apFiles[iChannel];
  if (pFile != nullptr) std::fflush(pFile);
}

void conWriteLogHeader(INDEX iChannel) {
  if (!IsFileChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CLogHistory lh;
  {
    CScopedLock slTake(conLock());
    if (conState().cs_apFiles[iChannel] == nullptr) return;
    lh = TakeLogHistory(conState());
  }
  const std::string strBytes = LogHeaderBytes(lh);
  CScopedLock sl(conLock());
  FILE *pFile = conState().cs_apFiles[iChannel];
  if (pFile == nullptr) return;
  std::fwrite(strBytes.data(), 1, strBytes.size(), pFile);
  std::fflush(pFile);
}

CString conGetLogHeader(BOOL bForEmptyFile) {
  CLogHistory lh;
  {
    CScopedLock sl(conLock());
    lh = TakeLogHistory(conState());
  }
  std::string strBytes = LogHeaderBytes(lh);
  if (bForEmptyFile) strBytes.insert(0, reinterpret_cast<const char *>(CON_UTF8_SIGNATURE), sizeof(CON_UTF8_SIGNATURE));
  return CString(strBytes.data(), INDEX(strBytes.size()));
}

void conGetLine(INDEX iLine, ULONG *pulLevel, CString *pstrText) {
  CScopedLock sl(conLock());
  ULONG ulLevel = CMT_NONE;
  std::string strText;
  if (!conState().cs_buffer.GetLine(iLine, ulLevel, strText)) {
    ulLevel = CMT_NONE;
    strText.clear();
  }
  if (pulLevel != nullptr) *pulLevel = ulLevel;
  if (pstrText != nullptr) *pstrText = CString(strText.data(), INDEX(strText.size()));
}

void conAddListener(FConsoleListener pfListener, ULONG ulArgument) {
  CScopedLock sl(conLock());
  conState().cs_aListeners.push_back(CConsoleListener{pfListener, ulArgument});
}

void conRemoveListener(FConsoleListener pfListener, ULONG ulArgument) {
  CScopedLock sl(conLock());
  std::vector<CConsoleListener> &aListeners = conState().cs_aListeners;
  std::erase_if(aListeners, [&](const CConsoleListener &cl) {
    return cl.cl_pfCallback == pfListener && cl.cl_ulArgument == ulArgument;
  });
}

CConsoleMute::CConsoleMute() {
  CScopedLock sl(conLock());
  CConsoleState &cs = conState();
  cm_bListeners = cs.cs_bListeners;
  for (INDEX i = 0; i < CON_CHANNELS; i++) {
    cm_aulMasks[i] = cs.cs_aulMasks[i];
    cs.cs_aulMasks[i] = 0;
  }
  cs.cs_bListeners = false;
}

CConsoleMute::~CConsoleMute() {
  CScopedLock sl(conLock());
  CConsoleState &cs = conState();
  for (INDEX i = 0; i < CON_CHANNELS; i++) cs.cs_aulMasks[i] = cm_aulMasks[i];
  cs.cs_bListeners = cm_bListeners;
}

void CConsoleMute::RestoreChannel(INDEX iChannel) {
  CScopedLock sl(conLock());
  if (!IsChannel(iChannel)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  conState().cs_aulMasks[iChannel] = cm_aulMasks[iChannel];
}

FMessageBoxHook sysSetMessageBoxHook(FMessageBoxHook pfHook) { return g_pfMessageBoxHook.exchange(pfHook); }

void sysFatalErrorV(const char *strFormat, const CFormatArgs &args) {
  CString strText;
  strText.VPrintF(strFormat, args);
  {
    // The box (or standard error) shows the user the text: the fatal line goes to the log files and the
    // listeners, and standard output does not say it a second time.
    CScopedLock sl(conLock());
    CConsoleState &cs = conState();
    const ULONG aulStdout[2] = {cs.cs_aulMasks[0], cs.cs_aulMasks[1]};
    cs.cs_aulMasks[0] &= ~ULONG(CMT_FATAL);
    cs.cs_aulMasks[1] &= ~ULONG(CMT_FATAL);
    WriteText(CMT_FATAL, strText, strText);
    cs.cs_aulMasks[0] = aulStdout[0];
    cs.cs_aulMasks[1] = aulStdout[1];
  }
  const FConsoleUserTextHook pfUserText = g_pfUserTextHook.load();
  if (pfUserText != nullptr) strText = pfUserText(strText);
  const FMessageBoxHook pfHook = g_pfMessageBoxHook.load();
  if (pfHook != nullptr) {
    pfHook(strText.ConstData(), "Message");
  } else {
    std::fputs(strText.ConstData(), stderr);
    if (strText.IsEmpty() || strText.GetChar(strText.Length() - 1) != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  sysTerminate(1);
}

void sysTerminate(INDEX iExitCode) { std::exit(iExitCode); }
