/*
 * Turns script text into a list of commands and replays it into the main window a step at a time.
 * sysStartInputScript parses the whole file before it fills the one shared state: the commands,
 * the position of the next one and the name for messages. sysRunInputScriptStep takes commands
 * from that position, saves pictures from the window's surface and passes input to the window
 * backend until an input command or idle round ends the step. Malformed text throws while loading;
 * a missing window or a picture that can't be saved is reported on the console and the replay goes
 * on.
 */
#include "core/platform/InputScript.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/platform/KeyTable.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

struct CScriptState {
  std::vector<CInputScriptCommand> ss_aisc;
  // Index of the next command to run; it equals the size of ss_aisc when the script is finished or
  // none is loaded.
  size_t ss_iNext = 0;
  std::string ss_strName;
};

CScriptState &Script() {
  static CScriptState s_ss;
  return s_ss;
}

[[noreturn]] void Malformed(const char *strName, INDEX iLine, const char *strWhat, std::string_view strLine) {
  errThrowF("%1(%2): %3: '%4'", strName, iLine, strWhat, std::string(strLine).c_str());
}

std::string_view TrimLeft(std::string_view str) {
  while (!str.empty() && (str.front() == ' ' || str.front() == '\t')) str.remove_prefix(1);
  return str;
}

std::string_view TrimRight(std::string_view str) {
  while (!str.empty() && (str.back() == ' ' || str.back() == '\t' || str.back() == '\r')) str.remove_suffix(1);
  return str;
}

// The next word of the line (up to a space or a tab), taken off the front.
std::string_view NextWord(std::string_view &str) {
  str = TrimLeft(str);
  size_t i = 0;
  while (i < str.size() && str[i] != ' ' && str[i] != '\t') i++;
  // At the end of the line this is an empty word, which ParseInteger refuses and ButtonOfName
  // takes as the left button.
  const std::string_view strWord = str.substr(0, i);
  str.remove_prefix(i);
  return strWord;
}

BOOL ParseInteger(std::string_view str, SLONG &sl) {
  if (str.empty()) return FALSE;
  const char *pchEnd = str.data() + str.size();
  const auto res = std::from_chars(str.data(), pchEnd, sl);
  // The whole word must be a number: "12a" stops before pchEnd and fails, and so does a value too
  // large for SLONG. A leading minus is accepted, a leading plus is not.
  return res.ec == std::errc() && res.ptr == pchEnd;
}

// Folds only the letters A to Z; other bytes must match exactly.
BOOL EqualsNoCase(std::string_view str1, const char *str2) {
  const size_t ct = std::strlen(str2);
  if (str1.size() != ct) return FALSE;
  for (size_t i = 0; i < ct; i++) {
    const char ch1 = str1[i] >= 'A' && str1[i] <= 'Z' ? char(str1[i] - 'A' + 'a') : str1[i];
    const char ch2 = str2[i] >= 'A' && str2[i] <= 'Z' ? char(str2[i] - 'A' + 'a') : str2[i];
    if (ch1 != ch2) return FALSE;
  }
  return TRUE;
}

// The scan code of a key by its name (KeyTable's long names, any case); -1 when none.
INDEX ScanCodeOfKeyName(std::string_view strName) {
  for (INDEX iKey = 0; iKey < 256; iKey++) {
    // Key numbers without a key are named "(none)". That word matches here, but no scan code maps
    // to such a number, so the search still ends in -1.
    if (!EqualsNoCase(strName, kbdGetKeyName(iKey, FALSE).ConstData())) continue;
    for (INDEX iScan = 0; iScan < 512; iScan++) {
      if (kbdScanToKey(iScan) == iKey) return iScan;
    }
  }
  return -1;
}

INDEX ButtonOfName(std::string_view strName) {
  // A missing word means left, so "click 10 20" is a left click. Unlike key names, these words
  // must be in lower case.
  if (strName.empty() || strName == "left") return HMB_LEFT;
  if (strName == "right") return HMB_RIGHT;
  if (strName == "middle") return HMB_MIDDLE;
  return -1;
}

void ParsePoint(std::string_view &strRest, CInputScriptCommand &isc, const char *strName, std::string_view strLine) {
  SLONG slX = 0, slY = 0;
  // The || works from left to right, so x is taken off strRest before y.
  if (!ParseInteger(NextWord(strRest), slX) || !ParseInteger(NextWord(strRest), slY)) {
    Malformed(strName, isc.isc_iLine, "expected two whole numbers, x and y", strLine);
  }
  isc.isc_vPoint = {slX, slY};
}

CInputScriptCommand ParseLine(std::string_view strLine, INDEX iLine, const char *strName, const char *strBaseFolder) {
  CInputScriptCommand isc;
  isc.isc_iLine = iLine;
  std::string_view strRest = strLine;
  const std::string_view strOp = NextWord(strRest);
  if (strOp == "key") {
    isc.isc_eOp = ISO_KEY;
    // Keys of a chord are joined by " + "; a lone "+" inside a name ("Num +") stays part of it.
    std::string_view strKeys = TrimRight(TrimLeft(strRest));
    // "Left Control + C" goes round twice and stores 0x1D, then 0x2E; Inject relies on this order
    // to hold the first key down around the second.
    while (!strKeys.empty()) {
      const size_t iJoin = strKeys.find(" + ");
      const std::string_view strKey = strKeys.substr(0, iJoin);
      const INDEX iScan = ScanCodeOfKeyName(strKey);
      if (iScan < 0) Malformed(strName, iLine, "unknown key name", strKey);
      isc.isc_aiScanCodes.push_back(iScan);
      strKeys = iJoin == std::string_view::npos ? std::string_view() : strKeys.substr(iJoin + 3);
    }
    if (isc.isc_aiScanCodes.empty()) Malformed(strName, iLine, "expected a key name", strLine);
    return isc;
  }
  if (strOp == "text") {
    isc.isc_eOp = ISO_TEXT;
    // Everything after the one separating space is the text, spaces included.
    std::string_view strText = strLine.substr(strLine.find("text") + 4);
    if (!strText.empty()) strText.remove_prefix(1);
    if (strText.empty()) Malformed(strName, iLine, "expected the text to type", strLine);
    isc.isc_strText = std::string(strText).c_str();
    return isc;
  }
  if (strOp == "move" || strOp == "click" || strOp == "double") {
    isc.isc_eOp = strOp == "move" ? ISO_MOVE : ISO_CLICK;
    isc.isc_bDouble = strOp == "double";
    ParsePoint(strRest, isc, strName, strLine);
    if (isc.isc_eOp == ISO_CLICK) {
      isc.isc_iButton = ButtonOfName(NextWord(strRest));
      if (isc.isc_iButton < 0) Malformed(strName, iLine, "expected left, right or middle", strLine);
    }
  } else if (strOp == "idle") {
    isc.isc_eOp = ISO_IDLE;
  } else if (strOp == "save") {
    isc.isc_eOp = ISO_SAVE;
    const std::string_view strPath = TrimRight(TrimLeft(strRest));
    if (strPath.empty()) Malformed(strName, iLine, "expected a file name", strLine);
    // With the base folder "/tests/", "a.tga" becomes "/tests/a.tga"; a path that starts with '/'
    // is used as it stands.
    const std::string strFull = strPath.front() == '/' ? std::string(strPath) : strBaseFolder + std::string(strPath);
    isc.isc_strText = strFull.c_str();
    return isc;
  } else {
    Malformed(strName, iLine, "unknown command", strOp);
  }
  // Only move, click, double and idle get here. The other commands return earlier because they
  // take the whole rest of the line as their argument.
  if (!TrimRight(TrimLeft(strRest)).empty()) Malformed(strName, iLine, "unexpected words at the end", strLine);
  return isc;
}

// A text line goes out in pieces of whole characters that one character message holds and that the typed
// text of one message may give (16 UTF-16 units), so that a long line reaches the program whole.
void InjectText(CWindowBackend &wb, HostWindow hw, const char *strText) {
  // One byte is kept for the terminating zero.
  const size_t ctMaxBytes = sizeof(CHostMessage::hm_achText) - 1;
  const INDEX ctMaxUnits = 16;
  std::string strPiece;
  INDEX ctUnits = 0;
  for (const char *pch = strText; *pch != 0;) {
    const UBYTE ub = UBYTE(*pch);
    // The lead byte of a UTF-8 character tells its length. A character of four bytes needs a
    // surrogate pair in UTF-16, hence two units below.
    const size_t ctBytes = ub < 0xC0 ? 1 : ub < 0xE0 ? 2 : ub < 0xF0 ? 3 : 4;
    const INDEX ctCharUnits = ctBytes == 4 ? 2 : 1;
    // Stops at the terminating zero, so a character cut short at the end of the text doesn't carry
    // pch past it.
    const size_t ctHere = strnlen(pch, ctBytes);
    // The piece is sent before the character that would overflow it: after 15 letters, a character
    // of two units would make 17, so the letters go out first and it starts the next piece.
    if (strPiece.size() + ctHere > ctMaxBytes || ctUnits + ctCharUnits > ctMaxUnits) {
      wb.InjectText(hw, strPiece.c_str());
      strPiece.clear();
      ctUnits = 0;
    }
    strPiece.append(pch, ctHere);
    ctUnits += ctCharUnits;
    pch += ctHere;
  }
  if (!strPiece.empty()) wb.InjectText(hw, strPiece.c_str());
}

void Inject(const CInputScriptCommand &isc, CSystemWindow *psw) {
  CWindowBackend &wb = sysGetWindowBackend();
  const HostWindow hw = psw->sw_hwHandle;
  switch (isc.isc_eOp) {
  case ISO_KEY:
    for (INDEX iScan : isc.isc_aiScanCodes) wb.InjectKey(hw, iScan, TRUE);
    // Released in reverse, so a modifier named first is still down when the key after it goes up.
    for (auto it = isc.isc_aiScanCodes.rbegin(); it != isc.isc_aiScanCodes.rend(); ++it) wb.InjectKey(hw, *it, FALSE);
    break;
  case ISO_TEXT: InjectText(wb, hw, isc.isc_strText.ConstData()); break;
  case ISO_MOVE: wb.InjectMouseMove(hw, isc.isc_vPoint); break;
  case ISO_CLICK:
    wb.InjectMouseMove(hw, isc.isc_vPoint);
    wb.InjectMouseButton(hw, isc.isc_vPoint, isc.isc_iButton, TRUE, isc.isc_bDouble);
    wb.InjectMouseButton(hw, isc.isc_vPoint, isc.isc_iButton, FALSE);
    break;
  // Idle rounds and pictures are dealt with in sysRunInputScriptStep and don't come here.
  default: break;
  }
}

void SavePicture(const CInputScriptCommand &isc, CSystemWindow *psw) {
  CWindowSurface ws;
  if (!sysGetWindowBackend().GetSurface(psw->sw_hwHandle, ws)) {
    conError("%1(%2): the main window has no picture to save\n", Script().ss_strName.c_str(), isc.isc_iLine);
    return;
  }
  try {
    sysSaveSurfaceTGA(ws, isc.isc_strText);
  } catch (const CException &ex) {
    conError("%1(%2): %3\n", Script().ss_strName.c_str(), isc.isc_iLine, ex.GetMessage());
  }
}

} // namespace

std::vector<CInputScriptCommand> sysParseInputScript(const char *strText, const char *strName,
                                                     const char *strBaseFolder) {
  std::vector<CInputScriptCommand> aisc;
  std::string_view str = strText;
  INDEX iLine = 0;
  while (!str.empty()) {
    // Blank lines and comments count too, so the numbers in messages match the file.
    iLine++;
    const size_t iEnd = str.find('\n');
    std::string_view strLine = str.substr(0, iEnd);
    // Removed here because ParseLine would otherwise type the '\r' of a CR LF line end as part of
    // a text command.
    if (!strLine.empty() && strLine.back() == '\r') strLine.remove_suffix(1);
    str = iEnd == std::string_view::npos ? std::string_view() : str.substr(iEnd + 1);
    const std::string_view strContent = TrimRight(TrimLeft(strLine));
    if (strContent.empty() || strContent.front() == '#') continue;
    // Only the left side is trimmed: blanks at the end belong to the text of a text command.
    aisc.push_back(ParseLine(TrimLeft(strLine), iLine, strName, strBaseFolder));
  }
  return aisc;
}

void sysStartInputScript(const CString &strHostPath) {
  // Comes first, so that a file that can't be read or parsed leaves no script running.
  sysStopInputScript();
  std::ifstream ifs(strHostPath.ConstData(), std::ios::binary);
  if (!ifs) errThrowF("Input script '%1' can't be read", strHostPath);
  std::stringstream ss;
  ss << ifs.rdbuf();
  const std::string strPath = strHostPath.ConstData();
  const size_t iSlash = strPath.rfind('/');
  // Keeps the slash: "/tests/run.txt" gives "/tests/". A bare file name gives an empty folder, and
  // picture paths then stay relative to the working directory.
  const std::string strFolder = iSlash == std::string::npos ? std::string() : strPath.substr(0, iSlash + 1);
  std::vector<CInputScriptCommand> aisc = sysParseInputScript(ss.str().c_str(), strPath.c_str(), strFolder.c_str());
  CScriptState &s = Script();
  s.ss_aisc = std::move(aisc);
  s.ss_iNext = 0;
  s.ss_strName = strPath;
  conLog("Input script '%1': %2 commands\n", strHostPath, INDEX(s.ss_aisc.size()));
}

BOOL sysStartInputScriptFromEnvironment() {
  const char *strPath = std::getenv(SYS_INPUT_SCRIPT_VARIABLE);
  if (strPath == nullptr || strPath[0] == 0) return FALSE;
  try {
    sysStartInputScript(strPath);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    return FALSE;
  }
  return TRUE;
}

void sysStopInputScript() {
  CScriptState &s = Script();
  s.ss_aisc.clear();
  s.ss_iNext = 0;
  s.ss_strName.clear();
}

BOOL sysIsInputScriptRunning() {
  return Script().ss_iNext < Script().ss_aisc.size();
}

BOOL sysRunInputScriptStep() {
  CScriptState &s = Script();
  BOOL bRan = FALSE;
  while (s.ss_iNext < s.ss_aisc.size()) {
    bRan = TRUE;
    // The position moves on before the command runs, so a skipped or failed command isn't tried
    // again.
    const CInputScriptCommand &isc = s.ss_aisc[s.ss_iNext++];
    if (isc.isc_eOp == ISO_IDLE) return TRUE;
    // Looked up for each command, so no window pointer is kept from one step to the next.
    CSystemWindow *psw = sysGetMainWindow();
    if (psw == nullptr) {
      conError("%1(%2): no main window; the command is skipped\n", s.ss_strName.c_str(), isc.isc_iLine);
      continue;
    }
    if (isc.isc_eOp == ISO_SAVE) {
      SavePicture(isc, psw);
      continue;
    }
    Inject(isc, psw);
    return TRUE;
  }
  // Reached with bRan set when the script ends in pictures or skipped commands. The result is
  // still TRUE then, and the next call returns FALSE.
  if (bRan) conLog("Input script '%1' replayed\n", s.ss_strName.c_str());
  return bRan;
}
