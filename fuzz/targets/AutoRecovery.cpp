// The auto-recovery record ("Temp/AutoRecovery.txt") is left on disk by a crash and read at the next start of
// the GUI, when anything may have changed it; the backup folder may hold any names. The input is used twice:
// as the record, checked at start with one backup and one document in a fresh root and an answer chosen by
// the input's length; and as the names of files in the backup folder (one a line), among which the next
// backup is made.

#include "fuzz/FuzzTarget.h"

#include "core/io/FileSystem.h"
#include "editor/DocumentBackup.h"
#include "gui/core/MessageBoxRunner.h"

#include <string>

namespace {

ULONG g_ulAnswer = MBF_YES;

ULONG ScriptedAnswer(const char *, const CString &, ULONG, ULONG) { return g_ulAnswer; }

void WriteText(const char *strRelative, const std::string &str) {
  fuzWriteFile(std::string("Game/") + strRelative, reinterpret_cast<const UBYTE *>(str.data()), SLONG(str.size()));
}

void StartFreshRoot() {
  fuzStartGameRoot();
  if (filIsDirectory("Temp/")) filDeleteDirectoryTree("Temp/");
  WriteText("Temp/DocumentBackup_0003.bak", "old bytes");
  WriteText("Temp/DocumentBackup_0003.nfo", "Docs/Note.txt\r\n");
  WriteText("Docs/Note.txt", "new bytes");
}

// The host can't make a name with "/" or NUL in it; the rest of each line is the name as it is.
std::string NameOf(const std::string &strLine) {
  std::string strName;
  for (const char ch : strLine) {
    if (ch != '/' && ch != '\0') strName += ch;
  }
  return strName.substr(0, 200);
}

} // namespace

TELMORA_FUZZ_TARGET(auto_recovery) {
  const FMessageBoxRunner pfOld = guiSetMessageBoxRunner(&ScriptedAnswer);
  const ULONG aulAnswers[] = {MBF_YES, MBF_NO, MBF_CANCEL};
  g_ulAnswer = aulAnswers[slSize % 3];

  StartFreshRoot();
  fuzWriteFile("Game/Temp/AutoRecovery.txt", pubData, slSize);
  arcOfferRecovery(TRUE);

  StartFreshRoot();
  const std::string strInput(reinterpret_cast<const char *>(pubData), size_t(slSize > 0 ? slSize : 0));
  size_t iStart = 0;
  for (INDEX ctNames = 0; iStart < strInput.size() && ctNames < 32; ctNames++) {
    size_t iEnd = strInput.find('\n', iStart);
    if (iEnd == std::string::npos) iEnd = strInput.size();
    const std::string strName = NameOf(strInput.substr(iStart, iEnd - iStart));
    iStart = iEnd + 1;
    if (strName.empty() || strName == "." || strName == "..") continue;
    WriteText(("Temp/" + strName).c_str(), "x");
  }
  CString strBackup;
  guiCreateDocumentBackup("Docs/Note.txt", strBackup);
  guiSetMessageBoxRunner(pfOld);
}
