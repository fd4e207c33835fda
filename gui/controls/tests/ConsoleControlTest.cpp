/*
 * Drives a console control against a client double whose connection state and incoming records the
 * test sets. Records wait on the double as raw bytes, and its Update hands them to the registered
 * output callback, so a queued line goes through the control's own parsing just as server output
 * does. Update runs while the GUI is stepped until idle or when a test calls PollClient itself.
 * The tests then compare the stored lines, the shown lines, the scroll offsets and the painted
 * pixels, and finally the release of the client.
 */
#include "gui/controls/ConsoleControl.h"

#include "core/io/Stream.h"
#include "core/platform/WindowBackend.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/controls/RemoteConsoleClient.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeTimers.h"
#include "gui/core/SkinRegistries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One output record's bytes: the type, the length and the text, as a server sends them.
const SLONG TEXT_LENGTH = SLONG(0x80000000);
// The default length is the lowest 32-bit value and means "use the text's real size", which leaves
// small negative numbers and oversized ones free for malformed headers. Record(CMT_INFO, "abc",
// 4), for instance, claims one byte more than follows the eight header bytes.
std::string Record(ULONG ulType, const std::string &strText, SLONG slLength = TEXT_LENGTH) {
  if (slLength == TEXT_LENGTH) slLength = SLONG(strText.size());
  std::string str(8, '\0');
  std::memcpy(&str[0], &ulType, 4);
  std::memcpy(&str[4], &slLength, 4);
  return str + strText;
}

// A client whose connection and output the test decides; Update delivers the queued records.
class CConsoleClientDouble : public CRemoteConsoleClient {
public:
  BOOL ccd_bConnected = TRUE;
  // Each entry pairs the record kind with its payload bytes; the kind travels beside the payload,
  // not inside it.
  std::vector<std::pair<INDEX, std::string>> ccd_aRecords;
  FOutputCallback ccd_pfCallback = nullptr;
  void *ccd_pUser = nullptr;
  INDEX ccd_ctUpdates = 0;
  // Set by the control's last steps, read by the test after the control let go.
  BOOL *ccd_pbDestroyed = nullptr;
  BOOL *ccd_pbDisconnected = nullptr;

  BOOL HasTransport() override { return TRUE; }
  void Update() override {
    ccd_ctUpdates++;
    std::vector<std::pair<INDEX, std::string>> aRecords;
    // The queue is emptied before any callback runs, so a record queued from inside a callback
    // waits for the next Update and cannot invalidate the loop.
    aRecords.swap(ccd_aRecords);
    for (const auto &rec : aRecords) {
      CStream strm;
      strm.OpenMemory();
      if (!rec.second.empty()) strm.Write(rec.second.data(), SLONG(rec.second.size()));
      // Writing left the position at the end; the callback has to read from the first byte.
      strm.SetPos(0);
      if (ccd_pfCallback != nullptr) ccd_pfCallback(ccd_pUser, rec.first, strm);
    }
  }
  BOOL IsConnected() override { return ccd_bConnected; }
  CString GetStatus() override { return ccd_bConnected ? "Connected" : "Connecting"; }
  void SendReconnect() override {}
  void SendLine(const CString &) override {}
  void SetOutputCallback(FOutputCallback pf, void *pUser) override {
    ccd_pfCallback = pf;
    ccd_pUser = pUser;
  }
  void Disconnect() override {
    if (ccd_pbDisconnected != nullptr) *ccd_pbDisconnected = TRUE;
  }
  void Destroy() override {
    // The flag belongs to the test and is set first, because the member pointing to it is gone
    // after the delete.
    if (ccd_pbDestroyed != nullptr) *ccd_pbDestroyed = TRUE;
    delete this;
  }
  void Queue(ULONG ulType, const char *strText) { ccd_aRecords.push_back({RCON_RECORD_OUTPUT, Record(ulType, strText)}); }
};

class ConsoleControlTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    // The window has to hold the largest box used below, 100 x 60, so that clicks and pixel checks
    // fall inside it.
    StartGui(128, 64);
  }

  CConsoleControl *Make(const Box2l &box = Box2l{0, 0, 100, 40}) {
    CBaseControl *pbc = MakeControl("Control.Console", nullptr, box, "Console");
    CConsoleControl *pcc = guiGetConsoleControl(guiGetNodeInterface(pbc));
    EXPECT_NE(pcc, nullptr);
    pcc->cc_idFont = IDENT("Font.Test");
    cct_pccd = new CConsoleClientDouble;
    // From here the control decides how long the client lives: a test must not delete it, nor use
    // cct_pccd after the control has been destroyed.
    pcc->AttachClient(cct_pccd);
    return pcc;
  }
  // The texts of the shown lines, in order.
  static std::vector<std::string> Shown(CConsoleControl *pcc) {
    // The index list is brought up to date first, since it may lag behind added lines, a clear or
    // a filter change. Its entries are positions in cc_apclLines, not copies of lines.
    pcc->UpdateShownLines();
    std::vector<std::string> astr;
    for (INDEX i = 0; i < pcc->cc_aiShownLines.Count(); i++) {
      astr.push_back(pcc->cc_apclLines[pcc->cc_aiShownLines[i]]->cl_strLine.ConstData());
    }
    return astr;
  }
  void Click(INDEX iButton) {
    // The point is the middle of the default 100 x 40 box, and it also lies inside the 60 pixel
    // high one.
    InjectMouseButton(50, 20, iButton, TRUE);
    InjectMouseButton(50, 20, iButton, FALSE);
    StepUntilIdle();
  }

  CConsoleClientDouble *cct_pccd = nullptr; // owned by the control
};

TEST_F(ConsoleControlTest, TheFilterShowAllAndClearingChooseTheShownLines) {
  CConsoleControl *pcc = Make();
  const struct {
    ULONG ulType;
    const char *strText;
  } aLines[] = {{CMT_LOG, "log"},         {CMT_TRACE, "trace"}, {CMT_INFO, "info"},   {CMT_DEBUG, "debug"},
                {CMT_WARNING, "warning"}, {CMT_ERROR, "error"}, {CMT_FATAL, "fatal"}, {CMT_NONE, "none"}};
  for (const auto &l : aLines) cct_pccd->Queue(l.ulType, l.strText);
  StepUntilIdle();
  // All eight lines are stored whatever their type; the filter only decides which of them are
  // shown.
  ASSERT_EQ(pcc->cc_apclLines.Count(), 8);
  struct Step {
    const char *s_strName;
    INDEX s_iButton; // -1: a new line "later" of type info, not a click
    std::vector<std::string> s_astrShown;
  };
  const std::vector<std::string> astrAll = {"log", "trace", "info", "debug", "warning", "error", "fatal", "none"};
  const Step steps[] = {
      {"the default filter", -2, {"info", "debug", "warning", "error"}},
      {"show all", HMB_RIGHT, astrAll},
      {"show all again: the filter", HMB_RIGHT, {"info", "debug", "warning", "error"}},
      {"cleared", HMB_MIDDLE, {}},
      {"a line after the clear", -1, {"later"}},
      {"show all includes the cleared lines", HMB_RIGHT,
       {"log", "trace", "info", "debug", "warning", "error", "fatal", "none", "later"}},
      {"back to the lines after the clear", HMB_RIGHT, {"later"}},
  };
  // The steps build on each other, so their order matters: each starts from the filter, clear mark
  // and lines the previous one left. The first step's -2 matches neither branch and checks the
  // untouched state.
  for (const Step &s : steps) {
    if (s.s_iButton == -1) {
      cct_pccd->Queue(CMT_INFO, "later");
      StepUntilIdle();
    } else if (s.s_iButton >= 0) {
      Click(s.s_iButton);
    }
    EXPECT_EQ(Shown(pcc), s.s_astrShown) << s.s_strName;
    // A re-layout shows the same.
    pcc->MarkShownLines();
    EXPECT_EQ(Shown(pcc), s.s_astrShown) << s.s_strName << " after a re-layout";
  }
}

TEST_F(ConsoleControlTest, MalformedRecordsFromTheServerAreRefusedAndTheRestIsKept) {
  CConsoleControl *pcc = Make();
  // Four zero bytes end where the length field would begin, so the header is incomplete.
  std::string strLengthOnly(4, '\0');
  struct Case {
    const char *c_strName;
    INDEX c_iKind;
    std::string c_strBytes;
    BOOL c_bAdded;
  };
  const Case cases[] = {
      {"well formed", RCON_RECORD_OUTPUT, Record(CMT_WARNING, "disk low"), TRUE},
      {"another kind of record", 1, Record(CMT_INFO, "hello"), FALSE},
      {"a type beyond the known bits", RCON_RECORD_OUTPUT, Record(0x80, "x"), FALSE},
      {"a negative length", RCON_RECORD_OUTPUT, Record(CMT_INFO, "x", -5), FALSE},
      {"a length beyond the record", RCON_RECORD_OUTPUT, Record(CMT_INFO, "abc", 4), FALSE},
      {"a length beyond the limit", RCON_RECORD_OUTPUT,
       Record(CMT_INFO, std::string(size_t(CC_MAX_LINE_BYTES) + 1, 'a')), FALSE},
      {"the type only", RCON_RECORD_OUTPUT, strLengthOnly, FALSE},
      {"nothing at all", RCON_RECORD_OUTPUT, "", FALSE},
      {"an empty line", RCON_RECORD_OUTPUT, Record(CMT_ERROR, ""), TRUE},
      {"the longest line", RCON_RECORD_OUTPUT, Record(CMT_INFO, std::string(size_t(CC_MAX_LINE_BYTES), 'a')), TRUE},
  };
  INDEX ctLines = 0;
  for (const Case &c : cases) {
    // A fresh watch for each case keeps one case's report from counting for the next.
    CLogWatch lw;
    cct_pccd->ccd_aRecords.push_back({c.c_iKind, c.c_strBytes});
    // Polling directly delivers exactly the one record just queued, while the watch is alive.
    pcc->PollClient();
    if (c.c_bAdded) ctLines++;
    EXPECT_EQ(pcc->cc_apclLines.Count(), ctLines) << c.c_strName;
    const BOOL bReported = lw.CountContaining("malformed output record") > 0;
    // A record of another kind is passed over silently; only an output record that fails to parse
    // is reported. Three cases add a line, among them the empty text and the text of exactly
    // CC_MAX_LINE_BYTES.
    EXPECT_EQ(bReported, !c.c_bAdded && c.c_iKind == RCON_RECORD_OUTPUT) << c.c_strName;
  }
  EXPECT_STREQ(pcc->cc_apclLines[0]->cl_strLine.ConstData(), "disk low");
  EXPECT_EQ(pcc->cc_apclLines[0]->cl_cmtType, ULONG(CMT_WARNING));
}

TEST_F(ConsoleControlTest, TheOldestLinesGoOnceTheLimitIsReached) {
  CConsoleControl *pcc = Make();
  for (INDEX i = 0; i < 10; i++) pcc->AddLine(CMT_INFO, CString(("old " + std::to_string(i)).c_str()));
  // Cleared up to "old 9": the clear moves with the lines.
  Click(HMB_MIDDLE);
  // The fillers are of type log, which the default filter hides, so that only "new" can be shown
  // at the end.
  for (INDEX i = 0; i < CC_MAX_LINES - 5; i++) pcc->AddLine(CMT_LOG, "filler");
  pcc->AddLine(CMT_INFO, "new");
  ASSERT_EQ(pcc->cc_apclLines.Count(), CC_MAX_LINES);
  // 10 + (max - 5) + 1 lines arrived: the first 6 went.
  EXPECT_STREQ(pcc->cc_apclLines[0]->cl_strLine.ConstData(), "old 6");
  // The mark is the index of the last cleared line: "old 9" moved from 9 to 3 when six lines went.
  // The shown lines alone would not reveal a mark left at 9, as the lines at 4 to 9 are hidden
  // fillers.
  EXPECT_EQ(pcc->cc_iClearedUpTo, 3);
  EXPECT_EQ(Shown(pcc), (std::vector<std::string>{"new"}));
  StepUntilIdle();
}

TEST_F(ConsoleControlTest, TheViewFollowsNewLinesUntilTheUserScrollsUp) {
  // 40 pixels show three lines of 12; five lines make 60.
  CConsoleControl *pcc = Make();
  for (INDEX i = 0; i < 5; i++) cct_pccd->Queue(CMT_INFO, "line");
  StepUntilIdle();
  EXPECT_EQ(guiGetLogicalSize(pcc).y, 60);
  // At the end, the offset is the content's height less the view's: 60 - 40 = 20.
  EXPECT_EQ(guiGetPhysicalOffset(pcc).y, 20);
  EXPECT_TRUE(pcc->cc_bFollowEnd);
  guiSetPhysicalOffset(pcc, {0, 0});
  EXPECT_FALSE(pcc->cc_bFollowEnd);
  cct_pccd->Queue(CMT_INFO, "line");
  StepUntilIdle();
  EXPECT_EQ(guiGetLogicalSize(pcc).y, 72);
  EXPECT_EQ(guiGetPhysicalOffset(pcc).y, 0);
  // Back at the end: following again.
  guiSetPhysicalOffset(pcc, {0, 32});
  // Six lines make 72, so 72 - 40 = 32 is the end, and reaching it turns following on again.
  EXPECT_TRUE(pcc->cc_bFollowEnd);
  cct_pccd->Queue(CMT_INFO, "line");
  StepUntilIdle();
  // The seventh line makes 84, and 84 - 40 = 44.
  EXPECT_EQ(guiGetPhysicalOffset(pcc).y, 44);
}

TEST_F(ConsoleControlTest, LinesArePaintedWithTheIconOfTheirType) {
  // This writes the texture that the icon registrations below refer to, so it comes first.
  MakeIconSheet();
  CConsoleControl *pcc = Make(Box2l{0, 0, 100, 60});
  // The icons on the test sheet: info blue, error red (the top-left quarters, 4 x 4).
  guiRegisterIcon(IDENT("Icon.Console.Info"), "Icons.tex", 4, 0, 4, 4);
  guiRegisterIcon(IDENT("Icon.Console.Error"), "Icons.tex", 0, 0, 4, 4);
  cct_pccd->Queue(CMT_INFO, "a");
  cct_pccd->Queue(CMT_NONE, "b");
  // Two type bits in one line: the error icon is expected to win over the warning.
  cct_pccd->Queue(CMT_ERROR | CMT_WARNING, "c");
  StepUntilIdle();
  // A line of type 0 passes no filter: it shows with every line.
  Click(HMB_RIGHT);
  PaintAll();
  // Line k's icon at x 2, y 12k + 6 - 4.
  struct Case {
    SLONG c_y;
    COLOR c_col;
  };
  const Case cases[] = {{2, 0xFF0000FF}, {14, 0xFFFF0000}, {26, 0xFFFF0000}};
  for (const Case &c : cases) {
    EXPECT_EQ(CountPixels(Box2l{2, c.c_y, 6, c.c_y + 4}, c.c_col), 16) << c.c_y;
    // Nothing of the icon's colour left of it.
    EXPECT_EQ(CountPixels(Box2l{0, c.c_y, 2, c.c_y + 4}, c.c_col), 0) << c.c_y;
  }
  // Painting is what marks a line as read; the test without a connection checks the opposite.
  for (INDEX i = 0; i < 3; i++) EXPECT_TRUE(pcc->cc_apclLines[i]->cl_bRead) << i;
}

TEST_F(ConsoleControlTest, WithoutAConnectionOnlyTheStatusIsShownAndNoLinePainted) {
  MakeIconSheet();
  CConsoleControl *pcc = Make();
  guiRegisterIcon(IDENT("Icon.Console.Info"), "Icons.tex", 4, 0, 4, 4);
  cct_pccd->ccd_bConnected = FALSE;
  cct_pccd->Queue(CMT_INFO, "a");
  StepUntilIdle();
  PaintAll();
  EXPECT_FALSE(pcc->cc_bConnected);
  // The record is still stored while disconnected; only its painting is held back, so it stays
  // unread.
  EXPECT_EQ(pcc->cc_apclLines.Count(), 1);
  EXPECT_FALSE(pcc->cc_apclLines[0]->cl_bRead);
  EXPECT_EQ(CountPixels(Box2l{0, 0, 100, 40}, 0xFF0000FF), 0);
  EXPECT_STREQ(pcc->GetCaption().ConstData(), "<not connected>");
  // Connecting is noticed at the next poll.
  cct_pccd->ccd_bConnected = TRUE;
  pcc->PollClient();
  EXPECT_TRUE(pcc->cc_bConnected);
}

TEST_F(ConsoleControlTest, TerminationDetachesAndDeletesTheClient) {
  CConsoleControl *pcc = Make();
  BOOL bDestroyed = FALSE, bDisconnected = FALSE;
  cct_pccd->ccd_pbDestroyed = &bDestroyed;
  cct_pccd->ccd_pbDisconnected = &bDisconnected;
  EXPECT_TRUE(guiIsNodeTimerRunning(pcc, IDENT("Timer.ConsoleTimer")));
  cct_pccd->Queue(CMT_INFO, "a");
  StepUntilIdle();
  // The flags live in the test's frame, so they can still be read after the client has deleted
  // itself. The step after this call lets any destruction still pending finish before they are
  // checked.
  guiDestroyNode(pcc);
  StepUntilIdle();
  EXPECT_TRUE(bDisconnected);
  EXPECT_TRUE(bDestroyed);
}

} // namespace
