// A small program on the engine entry, for the end-to-end test of start-up and shutdown. Its first argument
// is the host path of the log file to write; the words "throw", "throwstd" and "notimer" among its arguments
// make the user main throw an engine exception or a standard one, or add "NOTIMER" to the option words. The
// user main reads "First.txt" and "Second.txt", which the test puts into two archives appended to a copy of
// this program, and names the file type that reads "First.txt".

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/String.h"
#include "core/io/Stream.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceFileType.h"
#include "core/startup/CommandLine.h"
#include "engine/entry/EngineEntry.h"

#include <cstring>
#include <stdexcept>
#include <string>

MD_MODULE("Engine");

namespace {

void StartEarly() { conLog("Entry test: early service started\n"); }
void StopEarly() { conLog("Entry test: early service stopped\n"); }
void StartLate() { conLog("Entry test: late service started\n"); }
void StopLate() { conLog("Entry test: late service stopped\n"); }

} // namespace

// One service that the core's shutdown stops (its level is below 10), one that the engine's shutdown stops.
SVC_DECLARE_SERVICE(EntryTestEarly, Application, 5, 0, SST_AUTOMATIC, StartEarly, StopEarly);
SVC_DECLARE_SERVICE(EntryTestLate, Application, 15, 0, SST_AUTOMATIC, StartLate, StopLate);

namespace {

bool HasArgument(const char *strWord) {
  for (INDEX i = 1; i < corGetArgumentCount(); i++) {
    if (corGetArgument(i) == strWord) return true;
  }
  return false;
}

void UserMain() {
  conLog("Entry test: user main runs\n");
  for (const char *strFile : {"First.txt", "Second.txt"}) {
    CString strText;
    strText.LoadText(strFile);
    conLog("Entry test: %1 holds '%2'\n", strFile, strText);
  }
  // The engine's start-up has registered the built-in file types.
  CStream strm;
  strm.Open("First.txt", "r");
  CResourceFileType *pft = resFindLoadHandler(strm);
  conLog("Entry test: First.txt is read by %1\n", pft != nullptr ? pft->mdGetDataType()->GetNameText() : "nothing");
  if (HasArgument("throw")) errThrowF("Entry test failure %1", 42);
  if (HasArgument("throwstd")) throw std::runtime_error("standard failure");
}

} // namespace

int main(int ctArgs, char **astrArgs) {
  if (ctArgs < 2) return 2;
  conOpenChannelFile(3, astrArgs[1], 'w');
  std::string strOptions = "nozips attachedzip norootdir";
  for (int i = 2; i < ctArgs; i++) {
    if (std::strcmp(astrArgs[i], "notimer") == 0) strOptions += " NOTIMER";
  }
  return engEntry(&UserMain, engJoinArguments(ctArgs, astrArgs).c_str(), 1, strOptions.c_str());
}
