#pragma once
// The console: the engine's one logging facility. Every line goes to the in-memory console buffer and to the
// output channels whose level mask includes its level (standard output and up to three log files).

#include "core/base/FormatArgs.h"
#include "core/base/Types.h"

#include <cstdio>

class CString;

// Message levels; single bits so that a channel's mask is an OR of levels.
enum ConsoleMessageType : ULONG {
  CMT_NONE = 0,
  CMT_LOG = 1,
  CMT_TRACE = 2,
  CMT_INFO = 4,
  CMT_DEBUG = 8,
  CMT_WARNING = 16,
  CMT_ERROR = 32,
  CMT_FATAL = 64,
};

// The core every print goes through.
void conPrintV(ULONG ulLevel, const char *strFormat, const CFormatArgs &args);
void conPrintOnceV(ULONG ulLevel, const char *strFormat, const CFormatArgs &args);

template <class... Args> void conPrint(ULONG ulLevel, const char *strFormat, const Args &...args) {
  conPrintV(ulLevel, strFormat, fmtPack(args...));
}
template <class... Args> void conPrintOnce(ULONG ulLevel, const char *strFormat, const Args &...args) {
  conPrintOnceV(ulLevel, strFormat, fmtPack(args...));
}
template <class... Args> void conLog(const char *strFormat, const Args &...args) {
  conPrintV(CMT_LOG, strFormat, fmtPack(args...));
}
template <class... Args> void conTrace(const char *strFormat, const Args &...args) {
  conPrintV(CMT_TRACE, strFormat, fmtPack(args...));
}
template <class... Args> void conInfo(const char *strFormat, const Args &...args) {
  conPrintV(CMT_INFO, strFormat, fmtPack(args...));
}
template <class... Args> void conDebug(const char *strFormat, const Args &...args) {
  conPrintV(CMT_DEBUG, strFormat, fmtPack(args...));
}
template <class... Args> void conWarning(const char *strFormat, const Args &...args) {
  conPrintV(CMT_WARNING, strFormat, fmtPack(args...));
}
template <class... Args> void conError(const char *strFormat, const Args &...args) {
  conPrintV(CMT_ERROR, strFormat, fmtPack(args...));
}

// The six-character prefix of a level ("INF:  ").
const char *conGetLevelPrefix(ULONG ulLevel);

// Channels 0 to 5: 0 and 1 standard output, 2 none of its own, 3 to 5 log files.
ULONG conGetChannelMask(INDEX iChannel);
void conSetChannelMask(INDEX iChannel, ULONG ulMask);
// Switch a channel's output off and on again without touching its mask: a switched-off channel receives
// nothing. Every channel starts switched on.
void conEnableChannel(INDEX iChannel);
void conDisableChannel(INDEX iChannel);
BOOL conIsChannelEnabled(INDEX iChannel);
void conEnablePrefix(INDEX iChannel);
void conDisablePrefix(INDEX iChannel);
bool conIsPrefixEnabled(INDEX iChannel);
void conEnableListeners();
void conDisableListeners();
bool conAreListenersEnabled();
void conOpenChannelFile(INDEX iChannel, const CString &strPath, char chMode);
void conTryOpenChannelFile(INDEX iChannel, const CString &strPath, char chMode);
void conCloseChannelFile(INDEX iChannel);
// A log file is written out after every piece of text. While its flushes are held the text gathers in the
// file's buffer instead and is written out when the buffer is full, by conFlushChannelFile, when the hold is
// let go and when the file closes: a writer of many lines in a row makes one write of many. Holds count.
void conHoldChannelFlushes(INDEX iChannel, BOOL bHold);
void conFlushChannelFile(INDEX iChannel);
void conWriteLogHeader(INDEX iChannel);
// The bytes that conWriteLogHeader writes, for a caller that writes them to the file itself (through a stream
// whose failures it can answer) before it opens the channel on the file; bForEmptyFile puts the UTF-8
// signature that an empty log file starts with in front.
CString conGetLogHeader(BOOL bForEmptyFile);

// Maps the engine path of a log file to the host path to open and creates the file's missing folders (a
// failure to create them is ignored: the open then fails and the channel stays closed). It may throw a
// CException for a path it cannot map; conOpenChannelFile passes that to its caller. The file system installs
// it at start-up; without it the path is taken as a host path. Returns the previous hook.
using FConsolePathHook = CString (*)(const CString &strPath);
FConsolePathHook conSetPathHook(FConsolePathHook pfHook);
// Opens the host path of a log file for reading and writing: 'a' keeps what it holds, 'w' empties it; null
// when it cannot be opened. The file system installs one that never writes through a symbolic link where a
// run guards its folders; without it the path is opened as it is. Returns the previous hook.
using FConsoleOpenHook = std::FILE *(*)(const CString &strHostPath, char chMode);
FConsoleOpenHook conSetOpenHook(FConsoleOpenHook pfHook);

// Reading back and listening.
void conGetLine(INDEX iLine, ULONG *pulLevel, CString *pstrText);
using FConsoleListener = void (*)(ULONG ulArgument);
void conAddListener(FConsoleListener pfListener, ULONG ulArgument);
void conRemoveListener(FConsoleListener pfListener, ULONG ulArgument);

// Silences every channel and the listeners while it lives.
class CConsoleMute {
public:
  CConsoleMute();
  ~CConsoleMute();
  CConsoleMute(const CConsoleMute &) = delete;
  CConsoleMute &operator=(const CConsoleMute &) = delete;
  void RestoreChannel(INDEX iChannel);

private:
  bool cm_bListeners;
  ULONG cm_aulMasks[6];
};

// Fatal exit: prints at CMT_FATAL, shows the text in a message box captioned "Message", ends with code 1.
[[noreturn]] void sysFatalErrorV(const char *strFormat, const CFormatArgs &args);
template <class... Args> [[noreturn]] void sysFatalError(const char *strFormat, const Args &...args) {
  sysFatalErrorV(strFormat, fmtPack(args...));
}
// Ends the process with an exit code through the C runtime's exit, so static destructors run.
[[noreturn]] void sysTerminate(INDEX iExitCode);

// Shows a text in a task-modal error box with a caption. The platform layer installs it at start-up (its
// message box); without it the fatal error's text goes to standard error. Returns the previous hook.
using FMessageBoxHook = void (*)(const char *strText, const char *strCaption);
FMessageBoxHook sysSetMessageBoxHook(FMessageBoxHook pfHook);
