#include "core/platform/Process.h"

#include "core/platform/MessagePump.h"

#include "core/base/Console.h"
#include "core/base/TextPrimitives.h"
#include "core/platform/HostSystem.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::atomic<FMessageBoxDisplayHook> g_pfMessageBoxDisplay{nullptr};
std::atomic<FShellOpenHook> g_pfShellOpen{nullptr};
std::atomic<FShellPathHook> g_pfShellPath{nullptr};

// Writes with the C library only: the box is the last word of a fatal error, possibly out of memory.
void DisplayOnStandardError(const char *strText, const char *strCaption) {
  std::fputs(strCaption, stderr);
  std::fputs(": ", stderr);
  std::fputs(strText, stderr);
  const size_t ctText = std::char_traits<char>::length(strText);
  if (ctText == 0 || strText[ctText - 1] != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

void DisplayMessageBox(const char *strText, const char *strCaption) {
  if (strText == nullptr) strText = "";
  if (strCaption == nullptr) strCaption = "";
  const FMessageBoxDisplayHook pfDisplay = g_pfMessageBoxDisplay.load();
  if (pfDisplay != nullptr)
    pfDisplay(strText, strCaption);
  else
    DisplayOnStandardError(strText, strCaption);
}

void ShowMessageBox(const char *strText, const char *strCaption) {
  conLog("Message box \"%1\": %2\n", strCaption != nullptr ? strCaption : "", strText != nullptr ? strText : "");
  DisplayMessageBox(strText, strCaption);
}

// The console's fatal error shows its text in this box; the log has it already, as the fatal line.
const bool g_bMessageBoxInstalled = (sysSetMessageBoxHook(&DisplayMessageBox), true);

// The items between pairs of double quotes; an item whose closing quote is missing is dropped.
std::vector<std::string> CollectQuotedItems(const std::string &strText) {
  std::vector<std::string> astrItems;
  size_t iPos = 0;
  for (;;) {
    const size_t iOpen = strText.find('"', iPos);
    if (iOpen == std::string::npos) break;
    const size_t iClose = strText.find('"', iOpen + 1);
    if (iClose == std::string::npos) break;
    astrItems.push_back(strText.substr(iOpen + 1, iClose - iOpen - 1));
    iPos = iClose + 1;
  }
  return astrItems;
}

// xdg-open takes the target as one argument, so the item is passed without the quotes a command line needs.
void OpenWithDesktop(const char *strTarget, bool /*bMaximised*/) {
  if (!hostIsOnSearchPath("xdg-open")) return;
  hostStartDetached({"xdg-open", strTarget});
}

} // namespace

void sysExit(INDEX iExitCode) {
  std::exit(iExitCode);
}

void sysMessageBox(const char *strText) {
  // A modal box: the windows below it take no input while it is shown.
  sysBeginBlocking();
  ShowMessageBox(strText, "Message");
  sysEndBlocking();
}

FMessageBoxDisplayHook sysSetMessageBoxDisplayHook(FMessageBoxDisplayHook pfHook) {
  return g_pfMessageBoxDisplay.exchange(pfHook);
}

BOOL sysIsAddress(const char *strText) {
  if (strText == nullptr) return FALSE;
  const auto IsAsciiLetter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
  if (!IsAsciiLetter(strText[0])) return FALSE;
  INDEX iChar = 1;
  for (; strText[iChar] != 0 && strText[iChar] != ':'; iChar++) {
    const char ch = strText[iChar];
    const BOOL bSchemeChar = IsAsciiLetter(ch) || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.';
    if (!bSchemeChar) return FALSE;
  }
  return strText[iChar] == ':' && iChar >= 2;
}

void sysShellOpen(const char *strText) {
  const FShellOpenHook pfHook = g_pfShellOpen.load();
  const FShellOpenHook pfOpen = pfHook != nullptr ? pfHook : &OpenWithDesktop;
  for (const std::string &strItem : CollectQuotedItems(strText != nullptr ? strText : "")) {
    // An address would be taken for a path below the engine's root, which the path hook keeps off the disk.
    if (sysIsAddress(strItem.c_str())) {
      pfOpen(strItem.c_str(), true);
      continue;
    }
    const FShellPathHook pfPath = g_pfShellPath.load();
    const CString strHostPath = pfPath != nullptr ? pfPath(strItem.c_str()) : CString(strItem.c_str());
    pfOpen(strHostPath, false);
  }
}

FShellOpenHook sysSetShellOpenHook(FShellOpenHook pfHook) {
  return g_pfShellOpen.exchange(pfHook);
}

FShellPathHook sysSetShellPathHook(FShellPathHook pfHook) {
  return g_pfShellPath.exchange(pfHook);
}
