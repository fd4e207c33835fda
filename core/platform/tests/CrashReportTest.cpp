/*
 * Provokes real crashes in child processes and checks what the crash filter leaves behind, then
 * tests the helpers around it. PrepareChild points the program path at a temporary folder, hooks
 * the message box and the log, and installs the filter; a failure function then brings the child
 * down. The parent matches the exit status and reads the files, with ExpectCompleteReport checking
 * the layout shared by the reports in CRASH_CASES. Further tests vary one condition each: stealth
 * mode, a callback, an earlier handler, a removed filter or the time zone. The remaining ones
 * check report paths, exception names, fatal errors, stack capture and logical addresses.
 */
#include "core/platform/CrashReport.h"

#include "core/base/Console.h"
#include "core/platform/CodeGuardReport.h"
#include "core/platform/ExceptionCodes.h"
#include "core/platform/FatalError.h"
#include "core/platform/Process.h"
#include "core/platform/ProgramInfo.h"
#include "core/platform/StackWalk.h"
#include "core/platform/Threads.h"
#include "core/platform/tests/ExecutablePath.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <link.h>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <regex>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Each crash happens in a child process (a death test): the child removes the sanitizer's handlers, records a
// program path inside the test's folder, installs the crash filter and fails. The parent then reads what the
// child left behind: the report, and the message box and log lines that the child's hooks wrote to files.

namespace {

// The literal is split because a hex escape takes every hex digit that follows it. Joined, the E
// of ELF would become part of the escape, giving \x7FE, which does not fit a char.
const char PROGRAM_BYTES[] = "\x7F"
                             "ELF program bytes that must stay as they are";
const char BOX_TEXT[] =
    "The application has malfunctioned and it will now close.\nWe apologize for the inconvenience.\n"
    "Please send error log to the technical support.";

// The hooks take no user data, so they find their output paths here. The paths are set in the
// child only; the parent builds the same names from its own folder object.
std::string g_strBoxFile;
std::string g_strLogFile;

// Opening and closing the file on every call gets the text out before a signal ends the process.
// Appending keeps earlier boxes and lines, and a file that is missing afterwards shows that
// nothing was written.
void AppendToFile(const std::string &strPath, const std::string &strText) {
  std::ofstream file(strPath, std::ios::binary | std::ios::app);
  file << strText;
}

// Writes caption, bar, text and one line feed of its own. A text that already ends in a line feed
// therefore shows up with two in the expected strings.
void WriteBox(const char *strText, const char *strCaption) {
  AppendToFile(g_strBoxFile, std::string(strCaption) + "|" + strText + "\n");
}

void WriteLogLine(ULONG) {
  ULONG ulLevel = CMT_NONE;
  CString strLine;
  conGetLine(0, &ulLevel, &strLine);
  AppendToFile(g_strLogFile, strLine.ConstData());
}

// Run in the child before it fails.
void PrepareChild(const CTempDir &dir, const std::string &strProgram) {
  // The crashes are deliberate, so a core size limit of zero keeps them from leaving core dumps.
  const rlimit rlNoCore = {0, 0};
  setrlimit(RLIMIT_CORE, &rlNoCore);
  // This has to come before sysInstallCrashFilter, because the filter passes a fault on to
  // whatever handler it found. With the default action there, the child dies of the original
  // signal, which KilledBySignal expects.
  for (int iSignal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
    signal(iSignal, SIG_DFL);
  // The report is written beside this path, so a program named Game in the folder leads to
  // Game.rpt in the same folder.
  sysSetProgramPath(dir.File(strProgram).c_str());
  sysSetCoreVersion("9.8.7");
  g_strBoxFile = dir.File("box.txt");
  g_strLogFile = dir.File("log.txt");
  sysSetMessageBoxDisplayHook(&WriteBox);
  conAddListener(&WriteLogLine, 0);
  sysInstallCrashFilter();
}

// The failures, kept away from the sanitizers, which would otherwise report them first.
volatile bool g_bStopRecursion = false;

// The pointer itself is volatile: the compiler must load it and then read through it, where a pointer it knew
// to be null would let it drop the read or replace it by a trap.
int *volatile g_piNull = nullptr;

// The cast to a pointer to volatile turns the discarded value into a real load, so the read takes
// place although nobody uses its result.
__attribute__((noinline, no_sanitize("address", "undefined"))) void ReadNull() {
  (void)*static_cast<volatile int *>(g_piNull);
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void DivideByZero() {
  // Both operands read at run time, so that the compiler cannot replace the division.
  volatile int iOne = 1, iZero = 0;
  // An integer division by zero traps in the processor and arrives as SIGFPE.
  volatile int iResult = iOne / iZero;
  (void)iResult;
}

__attribute__((noinline)) void ExecuteIllegalInstruction() {
  // On x86 this becomes an invalid instruction, which arrives as SIGILL.
  __builtin_trap();
}

// Reading a mapped page beyond the end of its file.
__attribute__((noinline, no_sanitize("address", "undefined"))) void ReadBeyondFile() {
  // The new file has length zero, so even its first page lies wholly past its end. Mapping it
  // succeeds, and touching it raises SIGBUS rather than SIGSEGV. Unlinking at once leaves no file
  // behind after the crash, while the open descriptor keeps it usable.
  char strTemplate[] = "/tmp/telmora-bus-XXXXXX";
  const int fd = mkstemp(strTemplate);
  unlink(strTemplate);
  volatile char *pch = static_cast<volatile char *>(mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0));
  (void)pch[0];
}

// Each level must really use stack. The volatile array takes at least 256 bytes per frame, and the
// addition after the recursive call stops the compiler from turning it into a loop. The volatile
// flag is never set, but having to read it keeps the compiler from treating the recursion as
// endless.
__attribute__((noinline, no_sanitize("address", "undefined"))) int Recurse(int iDepth) {
  volatile char achFrame[256];
  achFrame[0] = char(iDepth);
  if (g_bStopRecursion) return achFrame[0];
  return Recurse(iDepth + 1) + achFrame[0];
}

void RecurseForever() {
  (void)Recurse(0);
}
// A worker made through the thread registry overflows its stack; the main thread waits for it.
void RecurseForeverOnAWorker() {
  // Multithreading is started before the thread is created.
  thrStartMultiThreading();
  thrCreateThread([](void *) -> INDEX { RecurseForever(); return 0; }, nullptr);
  // The main thread must not return, or the death test would fail before the worker's fault ends
  // the process. pause() comes back after a handled signal, hence the loop.
  for (;;) pause();
}
void Abort() {
  abort();
}
void RaiseArithmeticSignal() {
  // No instruction faults here, yet the report is expected to carry the same exception code as a
  // real division by zero.
  raise(SIGFPE);
}
void MakeAccessViolation() {
  // Zero is the argument that makes these two functions crash;
  // FailureFunctions.NonZeroArgumentOnlyWarns covers the other branch.
  dbgMakeAccessViolation(0);
}
void MakeStackOverflow() {
  dbgMakeStackOverflow(0);
}

// One row of the crash table: how to fail, under which program name, and what the parent must then
// find.
struct CrashCase {
  const char *strName;
  void (*pfFail)();
  const char *strProgram; // the program's file name in the test's folder
  const char *strReport;  // the report's file name expected beside it
  int iSignal;            // what the child dies of
  const char *strException;
  bool bFaultsInTestProgram; // the faulting instruction is in this test program, not in the C library
};

// Null reads and stack overflows both arrive as SIGSEGV, so their rows check that the filter tells
// them apart. The program names vary too: Game, Game.exe and Setup.exe1 all lose their extension,
// if any, before .rpt is added.
const CrashCase CRASH_CASES[] = {
    {"null read", &ReadNull, "Game", "Game.rpt", SIGSEGV, "C0000005 ACCESS_VIOLATION", true},
    {"division by zero", &DivideByZero, "Game.exe", "Game.rpt", SIGFPE, "C0000094 INT_DIVIDE_BY_ZERO", true},
    {"illegal instruction", &ExecuteIllegalInstruction, "Setup.exe1", "Setup.rpt", SIGILL,
     "C000001D ILLEGAL_INSTRUCTION", true},
    {"read beyond a mapped file", &ReadBeyondFile, "Game", "Game.rpt", SIGBUS, "C0000006 IN_PAGE_ERROR",
     true},
    {"stack overflow", &RecurseForever, "Game", "Game.rpt", SIGSEGV, "C00000FD STACK_OVERFLOW", true},
    {"stack overflow on a worker", &RecurseForeverOnAWorker, "Game", "Game.rpt", SIGSEGV,
     "C00000FD STACK_OVERFLOW", true},
    {"abort", &Abort, "Game", "Game.rpt", SIGABRT, "40000015 {Fatal Application Exit}", false},
    {"raised SIGFPE", &RaiseArithmeticSignal, "Game", "Game.rpt", SIGFPE, "C0000094 INT_DIVIDE_BY_ZERO",
     false},
    {"dbgMakeAccessViolation(0)", &MakeAccessViolation, "Game", "Game.rpt", SIGSEGV,
     "C0000005 ACCESS_VIOLATION", false},
    {"dbgMakeStackOverflow(0)", &MakeStackOverflow, "Game", "Game.rpt", SIGSEGV, "C00000FD STACK_OVERFLOW",
     false},
};

// The body of the death test. pfFail must not return, since a death test whose statement returns
// counts as failed.
void CrashIn(const CTempDir &dir, const std::string &strProgram, void (*pfFail)()) {
  PrepareChild(dir, strProgram);
  pfFail();
}

// The lines of a text (without their line feeds).
std::vector<std::string> Lines(const std::string &strText) {
  std::vector<std::string> astrLines;
  size_t iStart = 0;
  for (size_t i = 0; i < strText.size(); i++) {
    // Only a line feed closes a line, so "a\n\nb" gives "a", "" and "b".
    if (strText[i] != '\n') continue;
    astrLines.push_back(strText.substr(iStart, i - iStart));
    iStart = i + 1;
  }
  // Keeps a last line that has no line feed. A text ending in one gets no extra empty entry: "a\n"
  // gives just "a".
  if (iStart < strText.size()) astrLines.push_back(strText.substr(iStart));
  return astrLines;
}

// regex_match must cover the whole line, so a line with anything before or after the pattern does
// not count.
int CountLinesMatching(const std::string &strText, const std::regex &re) {
  int ct = 0;
  for (const std::string &strLine : Lines(strText))
    ct += std::regex_match(strLine, re) ? 1 : 0;
  return ct;
}

int CountOccurrences(const std::string &strText, const std::string &strPart) {
  int ct = 0;
  // The search resumes one character after each hit, so overlapping hits would count separately.
  // The separator searched for in this file starts with slashes and ends with a line feed, so it
  // cannot overlap itself.
  for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1))
    ct++;
  return ct;
}

// Exactly sixteen upper-case digits, the zero-padded form of a 64-bit value; lower-case output
// would fail the match.
std::string Hex16() {
  return "[0-9A-F]{16}";
}

// The parts of one report that every crash has.
void ExpectCompleteReport(const std::string &strReport, const CrashCase &cc, const std::string &strExe) {
  const std::vector<std::string> astrLines = Lines(strReport);
  // Guards the fixed indices below. A failed ASSERT leaves only this function, and the calling
  // loop goes on with its next checks.
  ASSERT_GE(astrLines.size(), 8u);
  EXPECT_EQ(astrLines[0], "//=====================================================");
  EXPECT_TRUE(std::regex_match(astrLines[1], std::regex(R"(Crashed at: \d\d/\d\d/\d\d \d\d:\d\d:\d\d)")))
      << astrLines[1];
  EXPECT_EQ(astrLines[2], "Version: 9.8.7");
  EXPECT_EQ(astrLines[3], std::string("Exception code: ") + cc.strException);
  // The line holds the address, then section and offset, then the module name in quotes, which is
  // the captured group. The raw string needs the delimiter "re" because the pattern itself
  // contains a parenthesis followed by a quote, which would end a plain raw string early.
  const std::regex reFault("Fault address:  " + Hex16() + R"re( [0-9A-F]{2}:[0-9A-F]{8,} "(.*)")re");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(astrLines[4], match, reFault)) << astrLines[4];
  // When the flag is false the module on this line is not compared. The walk further down must
  // still name the test program in every case.
  if (cc.bFaultsInTestProgram) {
    EXPECT_EQ(match[1].str(), strExe);
  }
  EXPECT_EQ(astrLines[5], "");
  EXPECT_EQ(astrLines[6], "Registers:");
  EXPECT_EQ(CountLinesMatching(strReport, std::regex("RAX:" + Hex16())), 1);
  EXPECT_EQ(CountLinesMatching(strReport, std::regex("CS:RIP:[0-9A-F]{4}:" + Hex16())), 1);
  EXPECT_EQ(CountLinesMatching(strReport, std::regex("SS:RSP:[0-9A-F]{4}:" + Hex16() + "  RBP:" + Hex16())),
            1);
  EXPECT_EQ(CountLinesMatching(strReport, std::regex("Flags:" + Hex16())), 1);
  // Both markers are searched with the line feed before them, so each must start a line.
  const size_t iBegin = strReport.find("\nmanual stack frame walk begin:\n\n");
  const size_t iEnd = strReport.find("\nmanual stack frame walk end:\n");
  ASSERT_NE(iBegin, std::string::npos);
  ASSERT_NE(iEnd, std::string::npos);
  const std::string strWalk = strReport.substr(iBegin, iEnd - iBegin);
  const std::regex reFrame(Hex16() + R"re( \$adr: "(.*)" [0-9A-F]{4}:[0-9A-F]{8,})re");
  EXPECT_GE(CountLinesMatching(strWalk, reFrame), 1);
  // The walk starts at the faulting instruction, the address of the "Fault address" line.
  const std::string strFaultAddress = astrLines[4].substr(16, 16);
  // strWalk starts with a line feed, so its lines are an empty one, the begin marker, another
  // empty one, and at index 3 the first frame. The label "Fault address:" and its two spaces take
  // 16 characters, which is where the 16 digits compared here begin.
  EXPECT_EQ(Lines(strWalk)[3].substr(0, 16), strFaultAddress);
  // The frames of the test program are named, so the crash site can be found.
  EXPECT_NE(strWalk.find(" $adr: \"" + strExe + "\" "), std::string::npos) << strWalk;
  // Nothing but an empty line follows the walk, because no child in CRASH_CASES sets a crash
  // callback; with one, its text comes after this point.
  EXPECT_EQ(strReport.substr(iEnd), "\nmanual stack frame walk end:\n\n");
}

// Each test gets a new fixture object and with it a folder of its own, so reports from one test
// cannot reach another.
class CrashReportTest : public ::testing::Test {
protected:
  void SetUp() override { crt_strExe = ExecutablePath(); }
  // Writes the program's file, so that the test can see that the report left it alone.
  void WriteProgram(const std::string &strProgram) { crt_dir.Write(strProgram, PROGRAM_BYTES); }

  CTempDir crt_dir;
  std::string crt_strExe;
};

TEST_F(CrashReportTest, EachFaultLeavesAReportUnderItsExceptionCode) {
  for (const CrashCase &cc : CRASH_CASES) {
    SCOPED_TRACE(cc.strName);
    // A folder per case, not the fixture's: most rows share the name Game.rpt, and reports are
    // appended, so a shared folder would mix them.
    CTempDir dir;
    dir.Write(cc.strProgram, PROGRAM_BYTES);
    EXPECT_EXIT(CrashIn(dir, cc.strProgram, cc.pfFail), ::testing::KilledBySignal(cc.iSignal), "");
    const std::string strReport = dir.Read(cc.strReport);
    ExpectCompleteReport(strReport, cc, crt_strExe);
    EXPECT_EQ(dir.Read(cc.strProgram), PROGRAM_BYTES);
    EXPECT_EQ(dir.Read("box.txt"), std::string("Message|") + BOX_TEXT + "\n");
    // A search rather than a full match, since the log file may hold other lines. The year has
    // four digits here but two in the report.
    EXPECT_TRUE(std::regex_search(
        dir.Read("log.txt"),
        std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d: Crashed\. \(free memory: .+ MB\)\n)")))
        << dir.Read("log.txt");
  }
}

TEST_F(CrashReportTest, TwoCrashesLeaveTwoReportsInOrder) {
  WriteProgram("Game");
  EXPECT_EXIT(CrashIn(crt_dir, "Game", &Abort), ::testing::KilledBySignal(SIGABRT), "");
  const std::string strFirst = crt_dir.Read("Game.rpt");
  EXPECT_EXIT(CrashIn(crt_dir, "Game", &ReadNull), ::testing::KilledBySignal(SIGSEGV), "");
  const std::string strBoth = crt_dir.Read("Game.rpt");
  // Must hold before the substr calls below, which throw when the start position lies past the end
  // of the string.
  ASSERT_GT(strBoth.size(), strFirst.size());
  // The earlier report must survive byte for byte as the beginning of the file, with the new one
  // added after it.
  EXPECT_EQ(strBoth.substr(0, strFirst.size()), strFirst);
  EXPECT_EQ(CountOccurrences(strBoth, "//=====================================================\n"), 2);
  EXPECT_NE(strFirst.find("Exception code: 40000015 "), std::string::npos);
  // Only the part after the first report is searched, which proves that the null read came second.
  EXPECT_NE(strBoth.substr(strFirst.size()).find("Exception code: C0000005 ACCESS_VIOLATION\n"),
            std::string::npos);
}

void CrashInStealth(const CTempDir &dir) {
  PrepareChild(dir, "Game");
  // Set after the filter is installed, so the mode has to be taken into account at the time of the
  // crash. The change stays in the child and does not reach later tests.
  dbg_bStealthMode = TRUE;
  ReadNull();
}

TEST_F(CrashReportTest, StealthModeWritesNoFileButStillLogsAndTells) {
  WriteProgram("Game");
  EXPECT_EXIT(CrashInStealth(crt_dir), ::testing::KilledBySignal(SIGSEGV), "");
  // A stream that could not open its file is not good(), so this checks that no report exists.
  EXPECT_FALSE(std::ifstream(crt_dir.File("Game.rpt")).good());
  EXPECT_EQ(crt_dir.Read("box.txt"), std::string("Message|") + BOX_TEXT + "\n");
  EXPECT_NE(crt_dir.Read("log.txt").find(": Crashed. (free memory: "), std::string::npos);
}

void PrintState(FCrashPrint pfPrint) {
  // The arguments follow printf rules; %08X in the next line pads 0xBEEF to 0000BEEF, as the test
  // expects.
  pfPrint("Script state: %d frames in %s\n", 3, "Main");
  pfPrint("Last: %08X\n", 0xBEEFu);
}

void CrashWithCallback(const CTempDir &dir) {
  PrepareChild(dir, "Game");
  sysSetCrashCallback(&PrintState);
  Abort();
}

TEST_F(CrashReportTest, CrashCallbackPrintsIntoTheReport) {
  WriteProgram("Game");
  EXPECT_EXIT(CrashWithCallback(crt_dir), ::testing::KilledBySignal(SIGABRT), "");
  const std::string strReport = crt_dir.Read("Game.rpt");
  // The callback's text comes after the end of the walk, and the report adds one empty line after
  // it.
  const std::string strTail =
      "\nmanual stack frame walk end:\n\nScript state: 3 frames in Main\nLast: 0000BEEF\n\n";
  // Without this, a shorter report would make the unsigned subtraction below wrap round.
  ASSERT_GE(strReport.size(), strTail.size());
  EXPECT_EQ(strReport.substr(strReport.size() - strTail.size()), strTail);
}

std::string g_strMarkerFile;

// _exit ends the process directly, without exit handlers or static destructors, which must not run
// inside a signal handler. The code 42 sets this ending apart from death by signal.
void PreviousHandler(int iSignal) {
  AppendToFile(g_strMarkerFile, "previous handler got " + std::to_string(iSignal));
  _exit(42);
}

// PrepareChild has already installed the filter, so it is taken out and installed again around
// signal(). Otherwise signal() would replace the filter's own handler, and the filter would never
// see PreviousHandler as its predecessor.
void CrashOverPreviousHandler(const CTempDir &dir) {
  g_strMarkerFile = dir.File("marker.txt");
  PrepareChild(dir, "Game");
  // Installed before the filter, as a handler that was there first.
  sysRestoreCrashFilter();
  signal(SIGSEGV, &PreviousHandler);
  sysInstallCrashFilter();
  ReadNull();
}

TEST_F(CrashReportTest, FaultGoesOnToThePreviousHandlerAfterTheReport) {
  WriteProgram("Game");
  EXPECT_EXIT(CrashOverPreviousHandler(crt_dir), ::testing::ExitedWithCode(42), "");
  EXPECT_EQ(crt_dir.Read("marker.txt"), "previous handler got " + std::to_string(SIGSEGV));
  // PreviousHandler ends the process at once, so a report found here must have been written before
  // the fault was passed on.
  EXPECT_NE(crt_dir.Read("Game.rpt").find("Exception code: C0000005 ACCESS_VIOLATION\n"), std::string::npos);
}

// With the filter removed the default action applies again, so abort() kills the child without a
// report or a message box.
void CrashAfterRestore(const CTempDir &dir) {
  PrepareChild(dir, "Game");
  sysRestoreCrashFilter();
  Abort();
}

TEST_F(CrashReportTest, RestoredFilterReportsNothing) {
  WriteProgram("Game");
  EXPECT_EXIT(CrashAfterRestore(crt_dir), ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_FALSE(std::ifstream(crt_dir.File("Game.rpt")).good());
  EXPECT_FALSE(std::ifstream(crt_dir.File("box.txt")).good());
}

void CrashFiveHoursEast(const CTempDir &dir) {
  // POSIX counts the offset westwards, as what must be added to local time to get UTC. EAST-5 is
  // therefore five hours ahead of UTC, and the test adds 5 * 3600 seconds.
  setenv("TZ", "EAST-5", 1);
  tzset();
  PrepareChild(dir, "Game");
  Abort();
}

std::string FormatReportTime(time_t tSeconds) {
  struct tm tmDate = {};
  // The caller has already added the zone offset, so converting as UTC gives the child's local
  // time whatever zone the parent runs in.
  gmtime_r(&tSeconds, &tmDate);
  char strText[32];
  std::strftime(strText, sizeof(strText), "%m/%d/%y %H:%M:%S", &tmDate);
  return strText;
}

TEST_F(CrashReportTest, CrashTimeIsLocalTime) {
  WriteProgram("Game");
  const time_t tBefore = std::time(nullptr);
  EXPECT_EXIT(CrashFiveHoursEast(crt_dir), ::testing::KilledBySignal(SIGABRT), "");
  const time_t tAfter = std::time(nullptr);
  const std::vector<std::string> astrLines = Lines(crt_dir.Read("Game.rpt"));
  ASSERT_GE(astrLines.size(), 2u);
  bool bInWindow = false;
  // The crash falls somewhere between the two readings, so each second of that span is tried.
  // Readings of 100 and 102 compare the times for 100, 101 and 102.
  for (time_t t = tBefore; t <= tAfter; t++)
    bInWindow |= astrLines[1] == "Crashed at: " + FormatReportTime(t + 5 * 3600);
  EXPECT_TRUE(bInWindow) << astrLines[1];
}

TEST(CrashReportPath, NamesBesideTheProgram) {
  struct Case {
    const char *strProgram;
    const char *strCrashReport;
    const char *strCodeGuardReport;
  };
  // Only the last extension goes, and only when its dot comes after the last slash or backslash:
  // game.d/Setup keeps its folder name. A leading dot, as in .hidden, starts no extension. A
  // program already called Report.rpt gets a second .rpt, so the crash report cannot land on the
  // program itself.
  const Case cases[] = {
      {"/opt/game/Setup.exe", "/opt/game/Setup.rpt", "/opt/game/Setup_CodeGuard.rpt"},
      {"/opt/game/Setup.exe1", "/opt/game/Setup.rpt", "/opt/game/Setup_CodeGuard.rpt"},
      {"/opt/game/Setup.ab", "/opt/game/Setup.rpt", "/opt/game/Setup_CodeGuard.rpt"},
      {"/opt/game/Setup", "/opt/game/Setup.rpt", "/opt/game/Setup_CodeGuard.rpt"},
      {"/opt/game.d/Setup", "/opt/game.d/Setup.rpt", "/opt/game.d/Setup_CodeGuard.rpt"},
      {"/opt/game/Setup.tar.gz", "/opt/game/Setup.tar.rpt", "/opt/game/Setup.tar_CodeGuard.rpt"},
      {"/opt/game/.hidden", "/opt/game/.hidden.rpt", "/opt/game/.hidden_CodeGuard.rpt"},
      {"/opt/game/Report.rpt", "/opt/game/Report.rpt.rpt", "/opt/game/Report_CodeGuard.rpt"},
      {"/opt/game/Setup.", "/opt/game/Setup.rpt", "/opt/game/Setup_CodeGuard.rpt"},
      {"C:\\Games\\Game.d\\Bin\\Game", "C:\\Games\\Game.d\\Bin\\Game.rpt",
       "C:\\Games\\Game.d\\Bin\\Game_CodeGuard.rpt"},
      {"Game.exe", "Game.rpt", "Game_CodeGuard.rpt"},
      {"", "Crash.rpt", "_CodeGuard.rpt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strProgram);
    EXPECT_STREQ(sysGetCrashReportPath(c.strProgram).ConstData(), c.strCrashReport);
    EXPECT_STREQ(sysGetCodeGuardReportPath(c.strProgram).ConstData(), c.strCodeGuardReport);
  }
}

TEST(CrashReportPath, ProgramPathDefaultsToTheRunningExecutable) {
  const std::string strExe = ExecutablePath();
  sysSetProgramPath("/opt/game/Game.exe");
  EXPECT_STREQ(sysGetProgramPath(), "/opt/game/Game.exe");
  // A null path brings back the default. It also stops the made-up path from staying set for later
  // tests in this process.
  sysSetProgramPath(nullptr);
  EXPECT_EQ(std::string(sysGetProgramPath()), strExe);
}

TEST(ExceptionNames, TableAndOthers) {
  struct Case {
    ULONG ulCode;
    const char *strName;
  };
  const Case cases[] = {
      {0x80000001UL, "GUARD_PAGE"},
      {0x80000002UL, "DATATYPE_MISALIGNMENT"},
      {0xC0000005UL, "ACCESS_VIOLATION"},
      {0xC000008CUL, "ARRAY_BOUNDS_EXCEEDED"},
      {0xC0000093UL, "FLT_UNDERFLOW"},
      {0xC0000096UL, "PRIV_INSTRUCTION"},
      {0xC00000FDUL, "STACK_OVERFLOW"},
      {0x40000015UL, "{Fatal Application Exit}"},
      // A code of the language runtime: no text here.
      {0xE06D7363UL, ""},
      {0UL, ""},
  };
  // Codes without a text must give an empty string, not null: EXPECT_STREQ treats the two as
  // different.
  for (const Case &c : cases)
    EXPECT_STREQ(errGetExceptionName(c.ulCode), c.strName) << std::hex << c.ulCode;
}

TEST(FailureFunctions, NonZeroArgumentOnlyWarns) {
  struct Case {
    void (*pfFunction)(INDEX);
    const char *strWarning;
  };
  const Case cases[] = {
      {&dbgMakeAccessViolation, "dbgMakeAccessViolation(0) will crash the application!\n"},
      {&dbgMakeStackOverflow, "dbgMakeStackOverflow(0) will crash the application!\n"},
      {&dbgMakeFatalError, "dbgMakeFatalError(0) will crash the application!\n"},
  };
  for (const Case &c : cases) {
    // A new watch for each case, so that its count covers this call alone. The call runs in the
    // test process itself, where a crash would end the whole run.
    CLogWatch watch;
    c.pfFunction(1);
    EXPECT_EQ(watch.Count(CMT_WARNING, c.strWarning), 1) << c.strWarning;
  }
}

void MakeFatalErrorInChild(const CTempDir &dir) {
  g_strBoxFile = dir.File("box.txt");
  sysSetMessageBoxDisplayHook(&WriteBox);
  dbgMakeFatalError(0);
}

TEST(FailureFunctions, FatalErrorEndsWithCodeOne) {
  CTempDir dir;
  EXPECT_EXIT(MakeFatalErrorInChild(dir), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(dir.Read("box.txt"), "Message|dbgMakeFatalError()\n\n");
}

int g_ctFatalBoxes = 0;

// The first box calls the fatal error again from inside it. Had that call shown a box, its text
// would be in the file; had it ended the process, "returned" would be missing. The counter stops
// the hook from nesting further in the first of these cases.
void BoxThatFailsAgain(const char *strText, const char *strCaption) {
  WriteBox(strText, strCaption);
  // A failure inside the fatal error: the second call must come back at once.
  if (++g_ctFatalBoxes == 1) sysFatalErrorF("second %1\n", 2);
  AppendToFile(g_strBoxFile, "returned\n");
}

void FailTwice(const CTempDir &dir) {
  g_strBoxFile = dir.File("box.txt");
  sysSetMessageBoxDisplayHook(&BoxThatFailsAgain);
  sysFatalErrorF("first %1 of %2\n", 1, "two");
}

TEST(FailureFunctions, FatalErrorInsideAFatalErrorReturnsAtOnce) {
  CTempDir dir;
  EXPECT_EXIT(FailTwice(dir), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(dir.Read("box.txt"), "Message|first 1 of two\n\nreturned\n");
}

// Out of line, and each call followed by a barrier so that an optimised build cannot turn it into a jump
// (a sibling call would leave the function's own frame off the stack).
__attribute__((noinline)) void CaptureHere(void **apBuffer, INDEX ctCount, INDEX ctSkip) {
  sysCaptureStack(apBuffer, ctCount, ctSkip);
  asm volatile("" ::: "memory");
}
// Adds a second known frame, so that skipping one entry can be checked.
__attribute__((noinline)) void CaptureBelow(void **apBuffer, INDEX ctCount, INDEX ctSkip) {
  CaptureHere(apBuffer, ctCount, ctSkip);
  asm volatile("" ::: "memory");
}

TEST(StackWalk, CaptureStartsAtTheCallerAndLeavesTheRestNull) {
  void *apAll[200];
  void *apSkipped[3];
  CaptureBelow(apAll, 200, 0);
  CaptureBelow(apSkipped, 3, 1);
  const auto uqHere = UQUAD(reinterpret_cast<uintptr_t>(&CaptureHere));
  const auto uqFirst = UQUAD(reinterpret_cast<uintptr_t>(apAll[0]));
  // The first address returns into CaptureHere, just after its call.
  EXPECT_GT(uqFirst, uqHere);
  EXPECT_LT(uqFirst, uqHere + 256);
  // Skipping one entry shifts the list by one. Index 1 is left out on purpose: it returns into
  // this test, and the two CaptureBelow calls return to different places there.
  EXPECT_EQ(apSkipped[0], apAll[1]);
  EXPECT_EQ(apSkipped[2], apAll[3]);
  INDEX iNull = 0;
  while (iNull < 200 && apAll[iNull] != nullptr)
    iNull++;
  // Some entries must be left over, or the loop below would check nothing. The array starts
  // uninitialised, so the nulls have to come from the capture.
  ASSERT_LT(iNull, 200);
  for (INDEX i = iNull; i < 200; i++)
    EXPECT_EQ(apAll[i], nullptr) << i;
}

// The main program's load bias and loadable segments, as the dynamic loader lists them.
struct ProgramSegments {
  UQUAD ps_uqBias = 0;
  std::vector<ElfW(Phdr)> ps_aLoadable;
  bool ps_bFound = false;
};

int CollectMainProgram(dl_phdr_info *pInfo, size_t, void *pvData) {
  auto &ps = *static_cast<ProgramSegments *>(pvData);
  // The main program comes first.
  ps.ps_uqBias = pInfo->dlpi_addr;
  // Only loadable segments are kept, in table order, so that their position gives the section
  // number.
  for (INDEX i = 0; i < pInfo->dlpi_phnum; i++) {
    if (pInfo->dlpi_phdr[i].p_type == PT_LOAD) ps.ps_aLoadable.push_back(pInfo->dlpi_phdr[i]);
  }
  ps.ps_bFound = true;
  // A result other than zero stops dl_iterate_phdr, so later modules do not overwrite the main
  // program's data.
  return 1;
}

TEST(StackWalk, LogicalAddressOfAFunctionInThisProgram) {
  ProgramSegments ps;
  dl_iterate_phdr(&CollectMainProgram, &ps);
  ASSERT_TRUE(ps.ps_bFound);
  const auto uqAddress = UQUAD(reinterpret_cast<uintptr_t>(&CaptureHere));
  // Taking off the load bias gives the address as the file has it: with a bias of 0x10000, 0x11234
  // becomes 0x1234.
  const UQUAD uqExpectedOffset = uqAddress - ps.ps_uqBias;
  ULONG ulExpectedSection = 0;
  for (size_t i = 0; i < ps.ps_aLoadable.size(); i++) {
    const ElfW(Phdr) &seg = ps.ps_aLoadable[i];
    if (uqExpectedOffset >= seg.p_vaddr && uqExpectedOffset < seg.p_vaddr + seg.p_memsz) {
      // Sections count from one, which leaves 0 free to mean that no segment held the address.
      ulExpectedSection = ULONG(i + 1);
      EXPECT_TRUE(seg.p_flags & PF_X);
    }
  }
  ASSERT_NE(ulExpectedSection, 0u);

  CLogicalAddress la;
  ASSERT_TRUE(sysGetLogicalAddress(reinterpret_cast<const void *>(&CaptureHere), la));
  EXPECT_EQ(std::string(la.la_strModule), ExecutablePath());
  EXPECT_EQ(la.la_ulSection, ulExpectedSection);
  EXPECT_EQ(la.la_uqOffset, uqExpectedOffset);
}

// A local variable lies on the stack, in valid memory that belongs to no loaded module. The lookup
// must fail and leave the module name empty; a null address fails as well.
TEST(StackWalk, AddressOutsideEveryModuleFails) {
  int iLocal = 0;
  CLogicalAddress la;
  EXPECT_FALSE(sysGetLogicalAddress(&iLocal, la));
  EXPECT_STREQ(la.la_strModule, "");
  EXPECT_FALSE(sysGetLogicalAddress(nullptr, la));
}

} // namespace
