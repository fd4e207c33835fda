/*
 * Checks how programs are started and awaited, how quoted items are handed to the desktop and how
 * message boxes appear, judged by exit codes, files the child processes write, and the newest
 * console line. The fixture swaps in hooks that record openings and boxes in file-level vectors;
 * SetUp empties these and the tests compare them afterwards. Child programs write into the
 * fixture's temporary directory, whose paths also go into the expected texts. The death tests
 * stand outside the fixture because the calls under test end the process, so they look at its exit
 * code and standard error.
 */
#include "core/platform/Process.h"

#include "core/base/Console.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// One recorded call of the shell hook. The target is copied into a string, so it can be compared
// after the caller's buffer is gone, and the equality operator lets whole vectors of openings be
// compared at once.
struct ShellOpening {
  std::string so_strTarget;
  bool so_bMaximised;
  bool operator==(const ShellOpening &other) const {
    return so_strTarget == other.so_strTarget && so_bMaximised == other.so_bMaximised;
  }
};
// The recording hooks are plain functions with no access to the fixture, so their records live at
// file level and have to be emptied between tests.
std::vector<ShellOpening> g_aOpenings;
void RecordShellOpen(const char *strTarget, bool bMaximised) {
  g_aOpenings.push_back({strTarget, bMaximised});
}
// The prefix shows in a recorded target whether it went through the path hook: "Help/Manual.pdf"
// becomes "/host/Help/Manual.pdf".
CString ToHostPath(const char *strEnginePath) {
  return CString("/host/") + strEnginePath;
}

std::vector<std::pair<std::string, std::string>> g_aBoxes;
void RecordMessageBox(const char *strText, const char *strCaption) {
  g_aBoxes.push_back({strText, strCaption});
}

class ProcessTest : public ::testing::Test {
protected:
  // Each setter returns the hook it replaces, which is kept for TearDown. The path hook starts as
  // null, so targets are recorded as written unless a test installs ToHostPath itself.
  void SetUp() override {
    g_aOpenings.clear();
    g_aBoxes.clear();
    pt_pfOldOpen = sysSetShellOpenHook(&RecordShellOpen);
    pt_pfOldPath = sysSetShellPathHook(nullptr);
    pt_pfOldBox = sysSetMessageBoxDisplayHook(&RecordMessageBox);
  }
  // Puts back the hooks from before SetUp, which also undoes a path hook the test installed in
  // between.
  void TearDown() override {
    sysSetShellOpenHook(pt_pfOldOpen);
    sysSetShellPathHook(pt_pfOldPath);
    sysSetMessageBoxDisplayHook(pt_pfOldBox);
  }

  // The framework builds a new fixture object for each test, so short file names such as "args"
  // can be reused without meeting another test's output.
  CTempDir pt_dir;
  FShellOpenHook pt_pfOldOpen = nullptr;
  FShellPathHook pt_pfOldPath = nullptr;
  FMessageBoxDisplayHook pt_pfOldBox = nullptr;
};

// The newest line of the console.
std::string NewestLogLine(ULONG *pulLevel = nullptr) {
  CString strLine;
  // Index 0 is the newest line. The text keeps its line break, which is why the expected log texts
  // end in "\n".
  conGetLine(0, pulLevel, &strLine);
  return strLine.ConstData();
}

// Writes to standard error because that is the stream a death test matches its pattern against.
void HandlerThatSpeaks() {
  std::fputs("exit handler ran\n", stderr);
}

} // namespace

TEST_F(ProcessTest, ArgumentsReachTheProgramUnchanged) {
  // Each of these would change or vanish if a shell parsed the command line again: quotes,
  // separators, variables, substitutions, a backslash, an empty argument and a wildcard.
  const std::vector<std::string> astrArgs = {
      "two words", "say \"hi\" and 'bye'", "a;b && echo injected > x", "$HOME `id` $(id)", "back\\slash", "",
      "*",
  };
  const std::string strOut = pt_dir.File("args");
  // Every argument the shell script receives is written out followed by a NUL byte.
  const std::string strScript = "printf '%s\\0' \"$@\" > \"$0\"";
  // With "-c", the shell takes the first argument after the script as $0 and the rest as "$@". So
  // the output path becomes $0 and stays out of the recorded list.
  std::vector<const char *> apchArgs = {"-c", strScript.c_str(), strOut.c_str()};
  for (const std::string &strArg : astrArgs)
    apchArgs.push_back(strArg.c_str());
  // The argument list has no count; a null pointer ends it.
  apchArgs.push_back(nullptr);

  const INDEX hProcess = sysStartProcess("/bin/sh", apchArgs.data());
  ASSERT_NE(hProcess, -1);
  EXPECT_EQ(sysWaitForProcess(hProcess), 0);

  std::string strExpected;
  // An argument cannot contain a NUL, so the separators mark the borders without doubt, and the
  // empty argument shows up as a lone NUL.
  for (const std::string &strArg : astrArgs)
    strExpected += strArg + '\0';
  EXPECT_EQ(pt_dir.Read("args"), strExpected);
  EXPECT_FALSE(std::ifstream(pt_dir.File("x")).is_open());
}

TEST_F(ProcessTest, ProgramWithoutArgumentsGetsOnlyItsName) {
  const std::string strOut = pt_dir.File("count");
  // The script reports the number of its arguments and its own name. The space in the file name
  // would break the start if the path were split into words.
  const std::string strScript = "#!/bin/sh\necho \"$#:$0\" > '" + strOut + "'\n";
  const std::string strProgram = pt_dir.Write("my program.sh", strScript);
  // Adds the execute bit to the permissions the file already has; without it the system refuses to
  // start the script.
  std::filesystem::permissions(strProgram, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);

  const INDEX hProcess = sysStartProcess(strProgram.c_str());
  ASSERT_NE(hProcess, -1);
  EXPECT_EQ(sysWaitForProcess(hProcess), 0);
  EXPECT_EQ(pt_dir.Read("count"), "0:" + strProgram + "\n");
}

TEST_F(ProcessTest, WaitingReturnsTheExitCode) {
  struct Case {
    const char *strScript;
    INDEX iExpected;
  };
  // An exit code comes back unchanged up to 255, the largest a process can report. A process ended
  // by a signal answers 128 plus the signal number, so SIGTERM (15) gives 143.
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 7", 7},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + 15},
  };
  for (const Case &c : cases) {
    const char *const astrArgs[] = {"-c", c.strScript, nullptr};
    const INDEX hProcess = sysStartProcess("/bin/sh", astrArgs);
    ASSERT_NE(hProcess, -1) << c.strScript;
    EXPECT_EQ(sysWaitForProcess(hProcess), c.iExpected) << c.strScript;
  }
}

TEST_F(ProcessTest, WaitingOnNothingFails) {
  EXPECT_EQ(sysWaitForProcess(-1), -1);
  // A process that was already waited for cannot be waited for again.
  const char *const astrArgs[] = {"-c", "exit 3", nullptr};
  const INDEX hProcess = sysStartProcess("/bin/sh", astrArgs);
  // This also proves that the start worked: a failed start would give the handle -1, and waiting
  // on that answers -1, not 3.
  ASSERT_EQ(sysWaitForProcess(hProcess), 3);
  EXPECT_EQ(sysWaitForProcess(hProcess), -1);
}

TEST_F(ProcessTest, MissingProgramGivesMinusOneAndALogLine) {
  const std::string strProgram = pt_dir.File("no such program");
  EXPECT_EQ(sysStartProcess(strProgram.c_str()), -1);
  // Starts at a different level, so CMT_ERROR can only have come from the console line.
  ULONG ulLevel = CMT_NONE;
  const std::string strLine = NewestLogLine(&ulLevel);
  EXPECT_EQ(ulLevel, ULONG(CMT_ERROR));
  EXPECT_EQ(strLine, "sysStartProcess(\"" + strProgram + "\") - 'No such file or directory'\n");
}

TEST_F(ProcessTest, SystemRunsAShellCommand) {
  const std::string strOut = pt_dir.File("out");
  // The redirection and the ";" need a shell to take effect. The answer is the plain exit code 4,
  // not the encoded wait status, which would be 1024 on Linux.
  EXPECT_EQ(sysSystem(("printf 'a b' > '" + strOut + "'; exit 4").c_str()), 4);
  EXPECT_EQ(pt_dir.Read("out"), "a b");
  EXPECT_EQ(sysSystem("true"), 0);
}

// A program found on the search path that writes each argument it gets, followed by a NUL byte, into "args"
// beside itself, then prints to both outputs and ends with the exit code its first argument names.
std::string WriteRecordingProgram(const CTempDir &dir, const std::string &strName) {
  // The "args" file is placed by $0, so it lands in "bin" wherever the caller's current directory
  // is. The first argument has to be a number, because it becomes the exit code.
  const std::string strScript = "#!/bin/sh\n"
                                "printf '%s\\0' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                                "echo out\n"
                                "echo err >&2\n"
                                "exit \"$1\"\n";
  const std::string strProgram = dir.Write("bin/" + strName, strScript);
  std::filesystem::permissions(strProgram, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  return strProgram;
}

TEST_F(ProcessTest, RunProgramFindsTheProgramOnThePathAndPassesEveryArgumentWhole) {
  WriteRecordingProgram(pt_dir, "recorder");
  // The temporary "bin" comes first so that "recorder" is found there; the system folders stay
  // because the script itself calls dirname.
  const CScopedVariable svPath("PATH", (pt_dir.File("bin") + ":/usr/bin:/bin").c_str());
  const std::string strOut = pt_dir.File("result dir/out.txt");
  // The folder has to exist beforehand: an output file that cannot be opened makes the run answer
  // -1.
  std::filesystem::create_directories(pt_dir.File("result dir"));
  const std::vector<std::string> astrArgs = {
      "3", "C:\\Program Files\\a b.txt", "say \"hi\"", "a;touch injected", "$HOME", "`touch injected`",
      "$(touch injected)", "two\nlines", "",
  };
  std::vector<const char *> apchArgs;
  for (const std::string &strArg : astrArgs) apchArgs.push_back(strArg.c_str());
  apchArgs.push_back(nullptr);

  EXPECT_EQ(sysRunProgram("recorder", apchArgs.data(), strOut.c_str()), 3);

  std::string strExpected;
  for (const std::string &strArg : astrArgs) strExpected += strArg + '\0';
  EXPECT_EQ(pt_dir.Read("bin/args"), strExpected);
  // Both outputs end up in the one file, and the second adds to the first instead of writing over
  // it.
  EXPECT_EQ(pt_dir.Read("result dir/out.txt"), "out\nerr\n");
  // An argument run as a command would have left "injected" in the directory it ran in, so both
  // the current directory and the program's own are searched.
  EXPECT_FALSE(std::filesystem::exists("injected"));
  EXPECT_FALSE(std::filesystem::exists(pt_dir.File("bin/injected")));
}

TEST_F(ProcessTest, RunProgramEmptiesTheOutputFileEvenWhenTheProgramIsMissing) {
  const CScopedVariable svPath("PATH", pt_dir.Path().c_str());
  // The file starts with content, so finding it empty later proves that it was cleared although no
  // program ran.
  const std::string strOut = pt_dir.Write("out.txt", "what the last run left behind\n");
  const char *const astrArgs[] = {"-s", nullptr};

  EXPECT_EQ(sysRunProgram("no-such-client", astrArgs, strOut.c_str()), -1);

  EXPECT_EQ(pt_dir.Read("out.txt"), "");
  ULONG ulLevel = CMT_NONE;
  EXPECT_EQ(NewestLogLine(&ulLevel), "sysRunProgram(\"no-such-client\") - 'No such file or directory'\n");
  EXPECT_EQ(ulLevel, ULONG(CMT_ERROR));
}

TEST_F(ProcessTest, RunProgramReportsAnOutputFileItCannotOpen) {
  const std::string strOut = pt_dir.File("missing folder/out.txt");
  const char *const astrArgs[] = {"-c", "exit 0", nullptr};
  // The shell exists, so the failure comes from the output path. The log line still names the
  // program, not the file.
  EXPECT_EQ(sysRunProgram("/bin/sh", astrArgs, strOut.c_str()), -1);
  EXPECT_EQ(NewestLogLine(), "sysRunProgram(\"/bin/sh\") - 'No such file or directory'\n");
}

TEST_F(ProcessTest, RunProgramWaitsAndAnswersTheExitStatus) {
  struct Case {
    const char *strScript;
    INDEX iExpected;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 9", 9},
      {"kill -KILL $$", 128 + 9},
      // The input is empty: a program that reads it ends instead of waiting.
      {"cat; echo read-all > \"$0\"", 0},
  };
  const std::string strMarker = pt_dir.File("marker");
  for (const Case &c : cases) {
    // The marker path becomes $0 of the script. Only the last case writes to it, and with a null
    // output file the run still has to work.
    const char *const astrArgs[] = {"-c", c.strScript, strMarker.c_str(), nullptr};
    EXPECT_EQ(sysRunProgram("sh", astrArgs, nullptr), c.iExpected) << c.strScript;
  }
  EXPECT_EQ(pt_dir.Read("marker"), "read-all\n");
}

TEST_F(ProcessTest, ShellOpenOpensEachQuotedItem) {
  sysShellOpen("ignored \"Docs/Read Me.txt\" between \"http://example.com/a b\" \"FTP://Host/file\""
               " \"HTTPS://secure\" \"\" \"no closing quote");
  // Text outside quotes is skipped, an empty pair counts as an item, and a quote that is never
  // closed yields none. Web and FTP addresses open maximised whatever the case of their scheme,
  // and their spelling is kept.
  const std::vector<ShellOpening> aExpected = {
      {"Docs/Read Me.txt", false},
      {"http://example.com/a b", true},
      {"FTP://Host/file", true},
      {"HTTPS://secure", true},
      {"", false},
  };
  EXPECT_EQ(g_aOpenings, aExpected);
}

TEST_F(ProcessTest, ShellOpenTurnsEnginePathsIntoHostPaths) {
  sysSetShellPathHook(&ToHostPath);
  sysShellOpen("\"Help/Manual.pdf\" \"http://example.com/\"");
  const std::vector<ShellOpening> aExpected = {{"/host/Help/Manual.pdf", false},
                                               {"http://example.com/", true}};
  EXPECT_EQ(g_aOpenings, aExpected);
}

// Every scheme reaches the desktop as written; only what is no address goes through the path hook, which keeps
// a relative path off the disk (here it marks the items it was given).
TEST_F(ProcessTest, ShellOpenHandsEveryAddressOnAsWrittenAndOnlyPathsToThePathHook) {
  sysSetShellPathHook(&ToHostPath);
  struct Case {
    const char *strItem;
    bool bAddress;
  };
  // A scheme needs at least two characters before the ":", begins with an ASCII letter and may go
  // on with digits, "+", "-" and ".". "Ab:" is therefore the shortest address here, and nothing
  // has to follow its colon.
  const Case cases[] = {
      {"https://other.example/", true},
      {"mailto:user@other.example", true},
      {"steam://run/10", true},
      {"svn+ssh://host/repo", true},
      {"x-my.app-1:open", true},
      {"Ab:", true},
      {"C:/Games/ReadMe.txt", false},   // one letter: a drive
      {"c:\\Games\\ReadMe.txt", false}, // the same in the other notation
      {"1http://host/", false},         // a scheme begins with a letter
      {"my app:open", false},           // a space ends the scheme before its ":"
      {"Help/Note:1.txt", false},       // a "/" comes before the ":"
      {"ReadMe.txt", false},            // no ":" at all
      {":x", false},
      {"\xc3\xa9t\xc3\xa9:x", false}, // letters outside ASCII are no scheme
  };
  for (const Case &c : cases) {
    g_aOpenings.clear();
    EXPECT_EQ(sysIsAddress(c.strItem), c.bAddress ? TRUE : FALSE) << c.strItem;
    sysShellOpen((std::string("\"") + c.strItem + "\"").c_str());
    // An address such as "Ab:" is expected as {"Ab:", true}, a path such as "ReadMe.txt" as
    // {"/host/ReadMe.txt", false}.
    const std::vector<ShellOpening> aExpected = {
        {c.bAddress ? std::string(c.strItem) : std::string("/host/") + c.strItem, c.bAddress}};
    EXPECT_EQ(g_aOpenings, aExpected) << c.strItem;
  }
  EXPECT_FALSE(sysIsAddress(nullptr));
}

TEST_F(ProcessTest, ShellOpenOfTextWithoutItemsOpensNothing) {
  sysShellOpen("no quotes at all");
  sysShellOpen("");
  sysShellOpen(nullptr);
  EXPECT_TRUE(g_aOpenings.empty());
}

TEST_F(ProcessTest, MessageBoxIsCaptionedMessageAndLogged) {
  sysMessageBox("Disk full");
  // A fatal check, because the next lines index the first box.
  ASSERT_EQ(g_aBoxes.size(), 1u);
  EXPECT_EQ(g_aBoxes[0].first, "Disk full");
  EXPECT_EQ(g_aBoxes[0].second, "Message");
  EXPECT_NE(NewestLogLine().find("Disk full"), std::string::npos);
}

TEST(ProcessDeathTest, FatalErrorShowsTheMessageBox) {
  // No recording hook is installed here, so the box appears on standard error as caption, colon
  // and text, with %1 replaced by 5.
  EXPECT_EXIT(sysFatalError("Broken %1\n", 5), ::testing::ExitedWithCode(1), "Message: Broken 5");
}

// The user reads a fatal error once, in its box, though standard output takes the fatal level: it is no
// line there as well.
TEST(ProcessDeathTest, AFatalErrorIsShownOnceNotAgainOnStandardOutput) {
  const CTempDir td;
  const std::string strOut = td.File("stdout.txt");
  // The block runs in a child process, so redirecting standard output does not touch the test
  // runner's own. Exit code 2 sets a failed redirection apart from the expected 1. The mask with
  // all bits set lets every level through to the channel.
  EXPECT_EXIT(
      {
        if (std::freopen(strOut.c_str(), "w", stdout) == nullptr) std::exit(2);
        conEnableChannel(1);
        conSetChannelMask(1, ~ULONG(0));
        conPrint(CMT_ERROR, "Before it\n");
        sysFatalError("Broken %1\n", 6);
      },
      ::testing::ExitedWithCode(1), "Message: Broken 6");
  std::ifstream ifs(strOut);
  const std::string strPrinted((std::istreambuf_iterator<char>(ifs)), std::istreambuf_iterator<char>());
  // The control for the next check: it proves that error lines do reach this file, without which
  // the absence of the fatal text would mean nothing.
  EXPECT_NE(strPrinted.find("Before it"), std::string::npos) << strPrinted;
  EXPECT_EQ(strPrinted.find("Broken 6"), std::string::npos) << strPrinted;
}

TEST(ProcessDeathTest, ExitRunsTheExitHandlers) {
  // The handler is registered in the child alone. Its text shows that sysExit leaves by the normal
  // exit path, since an immediate _exit would skip such handlers.
  EXPECT_EXIT(
      {
        std::atexit(&HandlerThatSpeaks);
        sysExit(3);
      },
      ::testing::ExitedWithCode(3), "exit handler ran");
}
