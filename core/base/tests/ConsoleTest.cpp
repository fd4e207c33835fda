/*
 * Drives the global console through its print functions and checks the places a message can reach:
 * standard output (channels 0 and 1), log files opened on channels 3 to 5, the buffer of recent
 * lines and the registered listeners. The expected texts cover prefixes, the signature at the
 * start of a file and the line ends, which are LF on standard output and CR LF in files. Console
 * state outlives a test, so the fixture ends an open line before and after it and restores masks,
 * flags and hooks. A log file is closed before it is read back.
 */
#include "core/base/Console.h"
#include "core/base/ConsoleUserText.h"

#include "core/base/Exception.h"
#include "core/base/String.h"
#include "core/base/Translate.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string BOM = "\xEF\xBB\xBF";
// Indexed by channel. 0xFFFFFFF8 clears the three low bits, which keeps log, trace and info lines
// off channel 1; channel 0 takes the info lines instead. 0xFFFFFFFD clears one bit, so channel 4
// misses trace lines alone.
const ULONG DEFAULT_MASKS[6] = {CMT_INFO, 0xFFFFFFF8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF};

struct CLine {
  ULONG ulLevel;
  std::string strText;
};

CLine GetLine(INDEX iLine) {
  // The odd starting values show up in a failed comparison if conGetLine leaves an output
  // unwritten. For an index outside the buffer it has to write CMT_NONE and an empty text.
  CLine line{12345, "unset"};
  CString strText;
  conGetLine(iLine, &line.ulLevel, &strText);
  line.strText = strText.ConstData();
  return line;
}

// Standard output of the statements between construction and Take().
class CStdoutCapture {
public:
  CStdoutCapture() {
    // Text still waiting in the stdio buffer would otherwise be flushed into the capture and be
    // taken for output of the test. Only one capture can run at a time, so Take() must come before
    // the next object is built.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
  }
  std::string Take() { return testing::internal::GetCapturedStdout(); }
};

// Listeners count their calls per argument.
std::map<ULONG, int> g_mapCalls;
// Listeners are plain function pointers, so the counts have to be global. A missing argument
// starts at 0 in the map.
void CountCall(ULONG ulArgument) { g_mapCalls[ulArgument]++; }

// The console is global: every test starts with no open line and leaves the defaults behind.
class ConsoleTest : public testing::Test {
protected:
  void SetUp() override {
    EndOpenLine();
    g_mapCalls.clear();
  }

  void TearDown() override {
    EndOpenLine();
    // Closing runs for channels that the test never opened as well, so it must accept a closed
    // channel.
    for (INDEX i = 3; i < 6; i++) conCloseChannelFile(i);
    for (INDEX i = 0; i < 6; i++) {
      conSetChannelMask(i, DEFAULT_MASKS[i]);
      conEnablePrefix(i);
      conEnableChannel(i);
    }
    conEnableListeners();
    // Tests that never added these listeners pass here too, so removing an absent pair must do no
    // harm.
    conRemoveListener(CountCall, 1);
    conRemoveListener(CountCall, 2);
    conSetPathHook(nullptr);
    conSetUserTextHook(nullptr);
    strSetTranslationHook(nullptr);
  }

  // The line feed is printed at the level of the open line. At another level the console would end
  // that line itself and then store the line feed as one more, empty line.
  static void EndOpenLine() {
    const CLine line = GetLine(0);
    if (line.strText.empty() || line.strText.back() == '\n') return;
    // Keeps this housekeeping line feed away from channels and listeners; the buffer still
    // receives it, which is what closes the line.
    CConsoleMute mute;
    conPrint(line.ulLevel, "\n");
  }

  // Opens a log file in the test's folder on a channel.
  void Open(INDEX iChannel, const std::string &strName, char chMode = 'w') {
    conOpenChannelFile(iChannel, CString(td.File(strName).c_str()), chMode);
  }
  // Closes the channel and reads its file back.
  std::string CloseAndRead(INDEX iChannel, const std::string &strName) {
    conCloseChannelFile(iChannel);
    return td.Read(strName);
  }

  CTempDir td;
};

TEST(ConsolePrefix, EveryLevelHasItsSixCharacterPrefix) {
  struct Case {
    ULONG ulLevel;
    const char *strPrefix;
  };
  // The last row holds values that are no single level. 3 combines two mask bits and still gets
  // the unknown prefix, so a level is matched whole and not bit by bit.
  const Case cases[] = {
      {CMT_NONE, ""},       {CMT_LOG, "LOG:  "},   {CMT_TRACE, "TRC:  "}, {CMT_INFO, "INF:  "},
      {CMT_DEBUG, "DBG:  "}, {CMT_WARNING, "WRN:  "}, {CMT_ERROR, "ERR:  "}, {CMT_FATAL, "FTL:  "},
      {3, "???:  "},        {128, "???:  "},       {0xFFFFFFFF, "???:  "},
  };
  for (const Case &c : cases) EXPECT_STREQ(conGetLevelPrefix(c.ulLevel), c.strPrefix) << c.ulLevel;
}

// Holds in whatever order the tests run, because TearDown writes these same defaults back.
TEST_F(ConsoleTest, ChannelsStartWithTheirDefaultMasksAndPrefixes) {
  for (INDEX i = 0; i < 6; i++) {
    EXPECT_EQ(conGetChannelMask(i), DEFAULT_MASKS[i]) << i;
    EXPECT_TRUE(conIsPrefixEnabled(i)) << i;
    EXPECT_TRUE(conIsChannelEnabled(i)) << i;
  }
  EXPECT_TRUE(conAreListenersEnabled());
}

TEST_F(ConsoleTest, AContinuedLineGetsNoSecondPrefix) {
  Open(3, "log.txt");
  CStdoutCapture cap;
  // "a" ends with its line feed and "b" stays open. The next info text joins it, so the second
  // line is "bc" with a single prefix, in the buffer as well as in both outputs.
  conInfo("a\nb");
  conInfo("c\n");
  EXPECT_EQ(cap.Take(), "INF:  a\nINF:  bc\n");
  EXPECT_EQ(CloseAndRead(3, "log.txt"), BOM + "INF:  a\r\nINF:  bc\r\n");
  const CLine line0 = GetLine(0), line1 = GetLine(1);
  EXPECT_EQ(line0.ulLevel, ULONG(CMT_INFO));
  EXPECT_EQ(line0.strText, "bc\n");
  EXPECT_EQ(line1.strText, "a\n");
}

TEST_F(ConsoleTest, ALevelChangeEndsTheOpenLine) {
  Open(3, "log.txt");
  CStdoutCapture cap;
  conInfo("x");
  conError("y\n");
  // The line feed after "x" comes from the console, not from a message. The ended line keeps its
  // own level in the buffer, so the two records differ in level.
  EXPECT_EQ(cap.Take(), "INF:  x\nERR:  y\n");
  EXPECT_EQ(CloseAndRead(3, "log.txt"), BOM + "INF:  x\r\nERR:  y\r\n");
  EXPECT_EQ(GetLine(1).ulLevel, ULONG(CMT_INFO));
  EXPECT_EQ(GetLine(1).strText, "x\n");
  EXPECT_EQ(GetLine(0).ulLevel, ULONG(CMT_ERROR));
  EXPECT_EQ(GetLine(0).strText, "y\n");
}

TEST_F(ConsoleTest, DefaultMasksKeepLogAndTraceOffStandardOutput) {
  Open(3, "app.log");
  Open(4, "four.log");
  CStdoutCapture cap;
  conLog("l\n");
  conTrace("t\n");
  conWarning("w\n");
  EXPECT_EQ(cap.Take(), "WRN:  w\n");
  EXPECT_EQ(CloseAndRead(3, "app.log"), BOM + "LOG:  l\r\nTRC:  t\r\nWRN:  w\r\n");
  EXPECT_EQ(CloseAndRead(4, "four.log"), BOM + "LOG:  l\r\nWRN:  w\r\n");
}

TEST_F(ConsoleTest, StandardOutputGetsALineOnceWhateverChannelsTakeIt) {
  struct Case {
    ULONG ulMask0;
    bool bPrefix0;
    ULONG ulMask1;
    bool bPrefix1;
    const char *strExpected;
  };
  // Both channels lead to the same standard output. The line appears once if at least one of them
  // takes the level, and it has a prefix if at least one channel that takes it has prefixes on. In
  // the second case channel 0 has its prefix on but takes info only, so the result is a bare "w".
  // In the fifth case channel 1 alone supplies the prefix.
  const Case cases[] = {
      {CMT_INFO, true, 0xFFFFFFF8, true, "WRN:  w\n"},
      {CMT_INFO, true, 0xFFFFFFF8, false, "w\n"},
      {0xFFFFFFFF, true, 0xFFFFFFF8, true, "WRN:  w\n"},
      {0xFFFFFFFF, true, 0xFFFFFFF8, false, "WRN:  w\n"},
      {0xFFFFFFFF, false, 0xFFFFFFF8, true, "WRN:  w\n"},
      {0xFFFFFFFF, false, 0xFFFFFFF8, false, "w\n"},
      {CMT_WARNING, true, 0, true, "WRN:  w\n"},
      {CMT_INFO, true, CMT_ERROR, true, ""},
  };
  for (const Case &c : cases) {
    conSetChannelMask(0, c.ulMask0);
    conSetChannelMask(1, c.ulMask1);
    c.bPrefix0 ? conEnablePrefix(0) : conDisablePrefix(0);
    c.bPrefix1 ? conEnablePrefix(1) : conDisablePrefix(1);
    CStdoutCapture cap;
    conWarning("w\n");
    EXPECT_EQ(cap.Take(), c.strExpected) << std::hex << c.ulMask0 << " " << c.bPrefix0 << " " << c.ulMask1
                                         << " " << c.bPrefix1;
  }
}

TEST_F(ConsoleTest, APrefixlessChannelGetsEveryTextByteAndTheLineFeedOfAnInterruptedLine) {
  Open(3, "plain.log");
  Open(5, "dump.log");
  conDisablePrefix(3);
  // Channel 3 now takes info only. The error line is not written to it, yet it must still get the
  // line feed that the error forces after "x"; without that, the file would read "xz".
  conSetChannelMask(3, CMT_INFO);
  conInfo("x");
  conError("y\n");
  conInfo("z\n");
  EXPECT_EQ(CloseAndRead(3, "plain.log"), BOM + "x\r\nz\r\n");
  EXPECT_EQ(CloseAndRead(5, "dump.log"), BOM + "INF:  x\r\nERR:  y\r\nINF:  z\r\n");
}

TEST_F(ConsoleTest, ASwitchedOffChannelGetsNothingAndKeepsItsMask) {
  Open(3, "app.log");
  Open(5, "dump.log");
  // The switch is separate from the mask: the mask still reads as full while nothing is written,
  // so switching on again needs no saved value.
  conDisableChannel(3);
  EXPECT_FALSE(conIsChannelEnabled(3));
  EXPECT_EQ(conGetChannelMask(3), 0xFFFFFFFFu);
  conInfo("a\n");
  conEnableChannel(3);
  EXPECT_TRUE(conIsChannelEnabled(3));
  conInfo("b\n");
  EXPECT_EQ(CloseAndRead(3, "app.log"), BOM + "INF:  b\r\n");
  EXPECT_EQ(CloseAndRead(5, "dump.log"), BOM + "INF:  a\r\nINF:  b\r\n");
  // The console buffer keeps every line whatever the channels do.
  EXPECT_EQ(GetLine(1).strText, "a\n");
}

TEST_F(ConsoleTest, SwitchingOffTheStandardOutputChannels) {
  struct Case {
    bool bEnabled0;
    bool bEnabled1;
    const char *strInfo;
    const char *strWarning;
  };
  // With the default masks channel 0 takes info lines and channel 1 warnings; either one may reach standard
  // output alone.
  const Case cases[] = {
      {true, true, "INF:  i\n", "WRN:  w\n"},
      {false, true, "", "WRN:  w\n"},
      {true, false, "INF:  i\n", ""},
      {false, false, "", ""},
  };
  for (const Case &c : cases) {
    c.bEnabled0 ? conEnableChannel(0) : conDisableChannel(0);
    c.bEnabled1 ? conEnableChannel(1) : conDisableChannel(1);
    // Each capture is taken before the next one begins, which is why info and warning are printed
    // and checked in turn.
    CStdoutCapture capInfo;
    conInfo("i\n");
    EXPECT_EQ(capInfo.Take(), c.strInfo) << c.bEnabled0 << " " << c.bEnabled1;
    CStdoutCapture capWarning;
    conWarning("w\n");
    EXPECT_EQ(capWarning.Take(), c.strWarning) << c.bEnabled0 << " " << c.bEnabled1;
  }
}

TEST_F(ConsoleTest, AppendKeepsTheFileAndWriteTruncatesIt) {
  struct Case {
    bool bExists;
    std::string strOld;
    char chMode;
    std::string strExpected;
  };
  const std::string strOld = BOM + "old\r\n";
  // The signature is written when the file has no content at the time of opening: it is new,
  // truncated or already empty. Appending to a file with content adds no signature, even if the
  // old text lacks one, since it would land in the middle of the file.
  const Case cases[] = {
      {false, "", 'a', BOM + "INF:  n\r\n"},
      {false, "", 'w', BOM + "INF:  n\r\n"},
      {true, "", 'a', BOM + "INF:  n\r\n"},
      {true, strOld, 'a', strOld + "INF:  n\r\n"},
      {true, "no signature\r\n", 'a', "no signature\r\nINF:  n\r\n"},
      {true, strOld, 'w', BOM + "INF:  n\r\n"},
  };
  int iCase = 0;
  for (const Case &c : cases) {
    const std::string strName = "mode" + std::to_string(iCase++) + ".log";
    if (c.bExists) td.Write(strName, c.strOld);
    Open(3, strName, c.chMode);
    // Keeps the info line off the test's own standard output; the mask is put back right after the
    // print.
    conSetChannelMask(0, 0);
    conInfo("n\n");
    conSetChannelMask(0, CMT_INFO);
    EXPECT_EQ(CloseAndRead(3, strName), c.strExpected) << strName;
  }
}

TEST_F(ConsoleTest, OpeningCreatesMissingFolders) {
  Open(5, "logs/deep/dump.txt");
  conDisablePrefix(5);
  conLog("line\n");
  EXPECT_EQ(CloseAndRead(5, "logs/deep/dump.txt"), BOM + "line\r\n");
}

TEST_F(ConsoleTest, AFileThatCannotOpenLeavesTheChannelClosed) {
  Open(3, "first.log");
  conLog("one\n");
  // A folder cannot be opened as a file; the first file is closed all the same.
  conOpenChannelFile(3, CString(td.Path().c_str()), 'a');
  conLog("two\n");
  EXPECT_EQ(GetLine(0).strText, "two\n");
  EXPECT_EQ(CloseAndRead(3, "first.log"), BOM + "LOG:  one\r\n");
}

std::string g_strHookFolder;
std::string g_strHookAsked;
CString MapToHookFolder(const CString &strPath) {
  // Records the path as the hook received it, to prove that it arrives unmapped, "$" included.
  g_strHookAsked = strPath.ConstData();
  return CString((g_strHookFolder + "/mapped.log").c_str());
}
// Throws instead of returning, which makes opening fail before there is a file name to try.
CString RefusePath(const CString &strPath) { throw CFileException("Cannot map the path", strPath); }

TEST_F(ConsoleTest, ThePathHookMapsTheEnginePath) {
  g_strHookFolder = td.Path();
  conSetPathHook(MapToHookFolder);
  conOpenChannelFile(3, "$Logs/App.log", 'w');
  conLog("mapped\n");
  EXPECT_EQ(g_strHookAsked, "$Logs/App.log");
  EXPECT_EQ(CloseAndRead(3, "mapped.log"), BOM + "LOG:  mapped\r\n");
}

// The user's text: "$" spelled as "%", one line per line.
CString ToUserText(const CString &strText) {
  std::string str = strText.ConstData();
  for (char &ch : str) {
    if (ch == '$') ch = '%';
  }
  return CString(str.c_str());
}

TEST_F(ConsoleTest, StandardOutputAndTheLogShowTheUsersTextWhileTheBufferKeepsTheMessage) {
  conSetUserTextHook(ToUserText);
  Open(3, "user.log");
  CStdoutCapture cap;
  // The second line stays open and is completed by the next warning, so the conversion has to work
  // on a line that arrives in two pieces. The buffer keeps the "$" form of all three lines.
  conWarning("Cannot read $C:/a.txt\nand $C:/b.txt");
  conWarning(" either\n");
  conLog("Logged $C:/c.txt only\n");
  EXPECT_EQ(cap.Take(), "WRN:  Cannot read %C:/a.txt\nWRN:  and %C:/b.txt either\n");
  EXPECT_EQ(GetLine(0).strText, "Logged $C:/c.txt only\n");
  EXPECT_EQ(GetLine(1).strText, "and $C:/b.txt either\n");
  EXPECT_EQ(CloseAndRead(3, "user.log"),
            BOM + "WRN:  Cannot read %C:/a.txt\r\nWRN:  and %C:/b.txt either\r\nLOG:  Logged %C:/c.txt only\r\n");
}

TEST_F(ConsoleTest, TryOpenPrintsThePathErrorThatOpenThrows) {
  conSetPathHook(RefusePath);
  EXPECT_THROW(conOpenChannelFile(5, "Bad/Dump.txt", 'w'), CException);
  // Takes the expected error off standard output. The buffer is filled regardless of masks, so the
  // text can still be checked there.
  conSetChannelMask(1, 0);
  conTryOpenChannelFile(5, "Bad/Dump.txt", 'w');
  const CLine line = GetLine(0);
  EXPECT_EQ(line.ulLevel, ULONG(CMT_ERROR));
  EXPECT_EQ(line.strText, "Cannot map the path (Bad/Dump.txt)\n");
}

// Records of 64 bytes: 3 header bytes and 61 bytes of text, so 256 of them fill the console buffer exactly.
std::string RecordText(int iRecord) {
  char strNumber[16];
  // The text takes 13 characters for numbers up to 99999 and fits the array with its terminator.
  // Dots pad it to 60 and the line feed makes 61.
  std::snprintf(strNumber, sizeof(strNumber), "record %05d ", iRecord);
  std::string strText = strNumber;
  strText.resize(60, '.');
  return strText + "\n";
}

// Builds the whole file expected after a header: signature, title block, the note on missing lines
// if there is one, then the records from iFirst to iLast inclusive. The CR goes in before the
// final line feed because the buffer stores LF only.
std::string HeaderOf(const std::string &strMissing, int iFirst, int iLast) {
  std::string str = BOM + "\r\n\r\n        -------- START OF LOG --------\r\n\r\n" + strMissing;
  for (int i = iFirst; i <= iLast; i++) {
    std::string strLine = RecordText(i);
    strLine.insert(strLine.size() - 1, "\r");
    str += "LOG:  " + strLine;
  }
  return str;
}

TEST_F(ConsoleTest, AHeaderAfterAFullBufferCountsTheDroppedLines) {
  // Fill the buffer with known records only; whatever was dropped before is read from the first header.
  for (int i = 0; i < 256; i++) conLog("%1", RecordText(i).c_str());
  Open(3, "before.log");
  conWriteLogHeader(3);
  const std::string strBefore = CloseAndRead(3, "before.log");
  int ctDroppedBefore = 0;
  const size_t iNote = strBefore.find("(first ");
  // Skips the 7 characters of "(first " to reach the number. The count goes on growing for the
  // whole process, so it depends on the tests that ran before; run alone, this test may find no
  // note at all.
  if (iNote != std::string::npos) ctDroppedBefore = std::atoi(strBefore.c_str() + iNote + 7);
  const std::string strNoteBefore =
      ctDroppedBefore > 0 ? "(first " + std::to_string(ctDroppedBefore) + " lines missing)\r\n" : "";
  EXPECT_EQ(strBefore, HeaderOf(strNoteBefore, 0, 255));

  // Each further record drops exactly one.
  for (int i = 256; i < 266; i++) conLog("%1", RecordText(i).c_str());
  // Append mode on a file that does not exist yet, so it still begins with the signature. Ten more
  // records pushed out numbers 0 to 9, leaving 10 to 265; writing the first header added nothing
  // to the buffer.
  Open(3, "after.log", 'a');
  conWriteLogHeader(3);
  const std::string strNote = "(first " + std::to_string(ctDroppedBefore + 10) + " lines missing)\r\n";
  EXPECT_EQ(CloseAndRead(3, "after.log"), HeaderOf(strNote, 10, 265));

  // The buffer holds 256 lines: 0 is the newest, 255 the oldest, 256 is past the end.
  EXPECT_EQ(GetLine(0).strText, RecordText(265));
  EXPECT_EQ(GetLine(255).strText, RecordText(10));
  EXPECT_EQ(GetLine(255).ulLevel, ULONG(CMT_LOG));
  for (INDEX iOutside : {256, -1, 100000}) {
    const CLine line = GetLine(iOutside);
    EXPECT_EQ(line.ulLevel, ULONG(CMT_NONE)) << iOutside;
    EXPECT_EQ(line.strText, "") << iOutside;
  }
}

TEST_F(ConsoleTest, TheHeaderWritesTheOpenLineAndTheTranslatedTitle) {
  strSetTranslationHook([](const char *strKey, INDEX ctKey) -> const char * {
    // The key comes with its length, so it is compared through a string built from both. Null for
    // other keys means there is no translation.
    return std::string(strKey, size_t(ctKey)) == "Console.StartLog" ? "ANFANG" : nullptr;
  });
  // Printed before the file is open, so it can get into the file only through the header. The rest
  // of the line then follows without a second prefix.
  conLog("open");
  Open(3, "header.log");
  conWriteLogHeader(3);
  conLog(" line\n");
  const std::string strLog = CloseAndRead(3, "header.log");
  const std::string strTitle = BOM + "\r\n\r\n        -------- ANFANG --------\r\n\r\n";
  // Only the start and the end are compared, since lines left by earlier tests may stand between
  // them. The size check keeps the subtraction below from wrapping around.
  EXPECT_EQ(strLog.substr(0, strTitle.size()), strTitle);
  const std::string strEnd = "LOG:  open line\r\n";
  ASSERT_GE(strLog.size(), strTitle.size() + strEnd.size());
  EXPECT_EQ(strLog.substr(strLog.size() - strEnd.size()), strEnd);
}

TEST_F(ConsoleTest, ALongLineIsCutInTheBufferOnly) {
  Open(3, "long.log");
  const std::string strLong(20000, 'x');
  conLog("%1\n", strLong.c_str());
  EXPECT_EQ(CloseAndRead(3, "long.log"), BOM + "LOG:  " + strLong + "\r\n");
  // 16381 bytes of text at most; the cut line still ends with its line feed.
  EXPECT_EQ(GetLine(0).strText, std::string(16380, 'x') + "\n");
  // The cut line fills the buffer alone; the next line replaces it.
  conLog("next\n");
  conWarning("after\n");
  EXPECT_EQ(GetLine(0).ulLevel, ULONG(CMT_WARNING));
  EXPECT_EQ(GetLine(0).strText, "after\n");
  EXPECT_EQ(GetLine(1).ulLevel, ULONG(CMT_LOG));
  EXPECT_EQ(GetLine(1).strText, "next\n");
  // Storing "next" dropped the cut record whole, and with it nothing older was left, so the buffer
  // holds two lines and index 2 is past its end.
  EXPECT_EQ(GetLine(2).strText, "");
  EXPECT_EQ(GetLine(2).ulLevel, ULONG(CMT_NONE));
}

TEST_F(ConsoleTest, TheNewestLineMayBeOpen) {
  conInfo("x");
  EXPECT_EQ(GetLine(0).ulLevel, ULONG(CMT_INFO));
  EXPECT_EQ(GetLine(0).strText, "x");
  conInfo("\n");
  EXPECT_EQ(GetLine(0).strText, "x\n");
}

TEST_F(ConsoleTest, AnEmptyMessageChangesNothing) {
  Open(3, "log.txt");
  conAddListener(CountCall, 1);
  CStdoutCapture cap;
  conInfo("x");
  // Neither empty message may count as a level change, or "x" would be ended here. The second is
  // empty only after formatting, so the test applies to the finished text.
  conError("");
  conWarning("%1", "");
  conInfo("y\n");
  EXPECT_EQ(cap.Take(), "INF:  xy\n");
  EXPECT_EQ(CloseAndRead(3, "log.txt"), BOM + "INF:  xy\r\n");
  EXPECT_EQ(g_mapCalls[1], 1);
  EXPECT_EQ(GetLine(0).strText, "xy\n");
}

TEST_F(ConsoleTest, ListenersAreCalledOncePerLine) {
  conSetChannelMask(0, 0);
  conAddListener(CountCall, 1);
  conAddListener(CountCall, 2);
  conAddListener(CountCall, 1);
  conInfo("a\nb\nc");
  // The pair with argument 1 is registered twice and is called twice per line. Two lines are
  // finished and "c" is still open, which gives 4 calls for argument 1 and 2 for argument 2.
  EXPECT_EQ(g_mapCalls[1], 4);
  EXPECT_EQ(g_mapCalls[2], 2);
  conLog("d\n"); // ends c, then d
  EXPECT_EQ(g_mapCalls[1], 8);
  EXPECT_EQ(g_mapCalls[2], 4);
  // One removal takes out both registrations of the pair: the count for argument 1 stays at 8
  // afterwards.
  conRemoveListener(CountCall, 1);
  conInfo("e\n");
  EXPECT_EQ(g_mapCalls[1], 8);
  EXPECT_EQ(g_mapCalls[2], 5);
  conDisableListeners();
  EXPECT_FALSE(conAreListenersEnabled());
  conInfo("f\n");
  EXPECT_EQ(g_mapCalls[2], 5);
}

std::string g_strSeenByListener;
void PrintFromListener(ULONG) {
  // The nested print calls the listeners again, this one included; the flag stops that from
  // recursing without end.
  static bool s_bInside = false;
  if (s_bInside) return;
  s_bInside = true;
  g_strSeenByListener = GetLine(0).strText;
  conInfo("nested\n");
  s_bInside = false;
}

TEST_F(ConsoleTest, AListenerSeesTheFinishedLineAndMayPrintALineOfItsOwn) {
  conAddListener(PrintFromListener, 0);
  CStdoutCapture cap;
  conInfo("a\n");
  const std::string strOut = cap.Take();
  conRemoveListener(PrintFromListener, 0);
  EXPECT_EQ(g_strSeenByListener, "a\n");
  EXPECT_EQ(strOut, "INF:  a\nINF:  nested\n");
  EXPECT_EQ(GetLine(1).strText, "a\n");
  EXPECT_EQ(GetLine(0).strText, "nested\n");
}

// Changes the listener list while the console is going through it.
void RemoveItself(ULONG ulArgument) { conRemoveListener(RemoveItself, ulArgument); }

TEST_F(ConsoleTest, AListenerMayRemoveItselfWhileCalled) {
  conSetChannelMask(0, 0);
  conAddListener(RemoveItself, 7);
  conAddListener(CountCall, 1);
  conInfo("one\n");
  conInfo("two\n");
  // The listener behind the removed one must not be skipped during the first line, or the count
  // would be 1.
  EXPECT_EQ(g_mapCalls[1], 2);
}

TEST_F(ConsoleTest, AMuteSilencesEverythingButTheRestoredChannel) {
  Open(3, "app.log");
  Open(5, "dump.log");
  conSetChannelMask(3, CMT_INFO | CMT_ERROR);
  conAddListener(CountCall, 1);
  CStdoutCapture cap;
  {
    CConsoleMute mute;
    for (INDEX i = 0; i < 6; i++) EXPECT_EQ(conGetChannelMask(i), 0u) << i;
    EXPECT_FALSE(conAreListenersEnabled());
    // Gives channel 5 back the mask it had before the mute, while the others stay at 0 until the
    // block ends. "dump" therefore reaches one file, and no listener counts it.
    mute.RestoreChannel(5);
    EXPECT_EQ(conGetChannelMask(5), 0xFFFFFFFFu);
    conInfo("dump\n");
  }
  conInfo("after\n");
  EXPECT_EQ(cap.Take(), "INF:  after\n");
  EXPECT_EQ(conGetChannelMask(3), ULONG(CMT_INFO | CMT_ERROR));
  EXPECT_TRUE(conAreListenersEnabled());
  EXPECT_EQ(g_mapCalls[1], 1);
  EXPECT_EQ(CloseAndRead(3, "app.log"), BOM + "INF:  after\r\n");
  EXPECT_EQ(CloseAndRead(5, "dump.log"), BOM + "INF:  dump\r\nINF:  after\r\n");
}

TEST_F(ConsoleTest, AMuteRestoresTheListenerFlagAsItWas) {
  conDisableListeners();
  { CConsoleMute mute; }
  EXPECT_FALSE(conAreListenersEnabled());
}

TEST_F(ConsoleTest, PrintOnceSkipsAMessageAmongTheLastTenDistinctOnes) {
  conSetChannelMask(0, 0);
  conSetChannelMask(1, 0);
  conAddListener(CountCall, 1);
  struct Step {
    ULONG ulLevel;
    const char *strText;
    int ctCallsAfter;
  };
  // Level and formatted text together identify a message. After "Other 8" the list is full: Alpha
  // as info, Alpha as warning and eight others. Skipping the repeated Alpha does not make it
  // newer, so "Other 9" drops it and the last Alpha is printed again, bringing the count to 12.
  const Step steps[] = {
      {CMT_INFO, "Once Alpha\n", 1},    // new
      {CMT_INFO, "ONCE alpha\n", 1},    // same text without case
      {CMT_WARNING, "Once Alpha\n", 2}, // same text, another level
      {CMT_INFO, "Once Other 1\n", 3},  {CMT_INFO, "Once Other 2\n", 4}, {CMT_INFO, "Once Other 3\n", 5},
      {CMT_INFO, "Once Other 4\n", 6},  {CMT_INFO, "Once Other 5\n", 7}, {CMT_INFO, "Once Other 6\n", 8},
      {CMT_INFO, "Once Other 7\n", 9},  {CMT_INFO, "Once Other 8\n", 10},
      {CMT_INFO, "Once Alpha\n", 10},   // still the oldest of ten
      {CMT_INFO, "Once Other 9\n", 11}, // pushes it out
      {CMT_INFO, "Once Alpha\n", 12},
  };
  // The recent list outlives the test: a run number keeps the texts new when the test is repeated.
  static int s_iRun = 0;
  s_iRun++;
  int iStep = 0;
  for (const Step &s : steps) {
    conPrintOnce(s.ulLevel, "Run %1: %2", s_iRun, s.strText);
    EXPECT_EQ(g_mapCalls[1], s.ctCallsAfter) << "step " << iStep;
    iStep++;
  }
}

TEST_F(ConsoleTest, LinesFromSeveralThreadsStayWhole) {
  Open(5, "threads.log");
  // Without prefixes each line in the file begins with "thread", as the parsing below expects.
  conDisablePrefix(5);
  constexpr int ctThreads = 4, ctLines = 200;
  std::vector<std::thread> aThreads;
  for (int iThread = 0; iThread < ctThreads; iThread++) {
    aThreads.emplace_back([iThread] {
      for (int iLine = 0; iLine < ctLines; iLine++) conLog("thread %1 line %2\n", iThread, iLine);
    });
  }
  for (std::thread &th : aThreads) th.join();
  const std::string strLog = CloseAndRead(5, "threads.log");
  // Each thread's lines arrive whole and in its own order.
  int aiNext[ctThreads] = {};
  size_t iStart = BOM.size();
  while (iStart < strLog.size()) {
    const size_t iEnd = strLog.find("\r\n", iStart);
    ASSERT_NE(iEnd, std::string::npos);
    int iThread = -1, iLine = -1;
    const std::string strLine = strLog.substr(iStart, iEnd - iStart);
    ASSERT_EQ(std::sscanf(strLine.c_str(), "thread %d line %d", &iThread, &iLine), 2) << strLine;
    // Must stop the test on a bad number, because it is used as an index into aiNext next.
    ASSERT_TRUE(iThread >= 0 && iThread < ctThreads) << strLine;
    EXPECT_EQ(strLine, "thread " + std::to_string(iThread) + " line " + std::to_string(aiNext[iThread]));
    // Continues from the number actually read, so one lost line gives one failure and not a
    // failure for each line after it.
    aiNext[iThread] = iLine + 1;
    iStart = iEnd + 2;
  }
  for (int iThread = 0; iThread < ctThreads; iThread++) EXPECT_EQ(aiNext[iThread], ctLines) << iThread;
}

void ShowInBox(const char *strText, const char *strCaption) {
  // Death tests match their pattern against standard error, so the box text is written there and
  // flushed before the process exits.
  std::fprintf(stderr, "[%s] %s", strCaption, strText);
  std::fflush(stderr);
}

TEST(ConsoleDeathTest, AFatalErrorShowsTheTextAndExitsWithCodeOne) {
  // The statement runs in a child process, so the hook it installs does not reach this one. The
  // brackets are escaped because the pattern is a regular expression; it needs to match just a
  // part of the output.
  EXPECT_EXIT(
      {
        sysSetMessageBoxHook(ShowInBox);
        sysFatalError("Cannot go on: %1\n", "stop");
      },
      testing::ExitedWithCode(1), "\\[Message\\] Cannot go on: stop");
}

} // namespace
