/*
 * Tests a console command line: its bounded line lists, the walk through the history, completion,
 * the remote client, the menus and the files that keep the lists. Keystrokes go to a focused
 * control, which calls a shell double made of plain functions; these write what they were asked
 * into the record that g_psr points at. The fixture sets that pointer before it installs the shell
 * and clears it last. A client double takes the shell's place for remote lines. The file tests add
 * a content folder, where the lists are read when the control gets its list name and saved when
 * its node is destroyed.
 */
#include "gui/controls/ScriptEditControl.h"
#include "gui/core/Profiles.h"

#include "core/base/Exception.h"
#include "core/platform/FaultHook.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/startup/ConsoleShell.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/RemoteConsoleClient.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/ActionJournal.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const INDEX SE_SC_ENTER = 0x1C, SE_SC_BACKSPACE = 0x0E, SE_SC_TAB = 0x0F, SE_SC_UP = 0x148, SE_SC_DOWN = 0x150, SE_SC_DELETE = 0x153,
            SE_SC_LEFT = 0x14B, SE_SC_CTRL = 0x1D, SE_SC_SHIFT = 0x2A, SE_SC_A = 0x1E, SE_SC_PERIOD = 0x34;

// A shell that records what the command line asks of it. Completion answers from a fixed list of names, by
// the cycle that the resets restart, the way the script shell does.
struct ShellRecord {
  // Holds only lines that ran: a failing line throws before it is recorded.
  std::vector<std::string> sr_astrExecuted;
  std::vector<std::string> sr_astrListed;
  INDEX sr_ctCycleResets = 0;
  INDEX sr_ctMemberResets = 0;
  // -1 means no cycle is under way; otherwise the index, among the matches of the current word, of
  // the name given last.
  INDEX sr_iCycle = -1;
  // Once a test sets it, every line sent to the shell throws until the test ends.
  BOOL sr_bFailNext = FALSE;
};
// The shell table holds bare function pointers without a context, so they reach the running test's
// record through this global. They may be called only while it is set.
ShellRecord *g_psr = nullptr;

void ShellExecute(const CString &strLine) {
  if (g_psr->sr_bFailNext) errThrowF("Syntax error in command.");
  g_psr->sr_astrExecuted.push_back(strLine.ConstData());
}
// Completes the word that ends at the cursor from "conLog", "conInfo", "count" (those it begins), cycling.
CString ShellComplete(const CString &strLine, INDEX iCursor, INDEX &iNewCursor, INDEX iStep) {
  static const char *const astrNames[] = {"conLog", "conInfo", "count"};
  // The word is letters and digits only. In "x = co" with the cursor at 6 the scan stops at the
  // space, so iWord = 4 and the word is "co". The UBYTE cast keeps characters above 127 from
  // reaching isalnum as negative numbers, for which it is undefined.
  INDEX iWord = iCursor;
  while (iWord > 0 && std::isalnum(UBYTE(strLine.ConstData()[iWord - 1]))) iWord--;
  const std::string strWord(strLine.ConstData() + iWord, size_t(iCursor - iWord));
  std::vector<std::string> astrMatches;
  for (const char *strName : astrNames) {
    if (std::string(strName).rfind(strWord, 0) == 0) astrMatches.push_back(strName);
  }
  // Set before the early return, so an empty result comes with cursor 0. The cycle isn't touched
  // in that case.
  iNewCursor = 0;
  if (strWord.empty() || astrMatches.empty()) return "";
  const INDEX ct = INDEX(astrMatches.size());
  // A new cycle starts at the first match going forwards and at the last going backwards. After
  // that the double modulo keeps the index in range: from 0 with step -1 and three matches, (-1 %
  // 3 + 3) % 3 = 2.
  g_psr->sr_iCycle = g_psr->sr_iCycle < 0 ? (iStep > 0 ? 0 : ct - 1) : ((g_psr->sr_iCycle + iStep) % ct + ct) % ct;
  const std::string strName = astrMatches[size_t(g_psr->sr_iCycle)];
  // Only the part of the word before the cursor is replaced; whatever follows the cursor stays
  // behind the inserted name.
  const std::string strNew = std::string(strLine.ConstData(), size_t(iWord)) + strName + (strLine.ConstData() + iCursor);
  iNewCursor = iWord + INDEX(strName.size());
  return CString(strNew.c_str());
}
CString ShellNext(const CString &strLine, INDEX iCursor, INDEX &iNewCursor) {
  return ShellComplete(strLine, iCursor, iNewCursor, +1);
}
CString ShellPrev(const CString &strLine, INDEX iCursor, INDEX &iNewCursor) {
  return ShellComplete(strLine, iCursor, iNewCursor, -1);
}
void ShellResetCycle() {
  g_psr->sr_ctCycleResets++;
  g_psr->sr_iCycle = -1;
}
void ShellResetMembers() { g_psr->sr_ctMemberResets++; }
// Cuts out the dotted path at the end of the text by scanning back to the first character that
// can't belong to one: "x = prj." gives "prj.", as the space stops the scan.
CString ShellTrailing(const CString &strText) {
  INDEX i = strText.Length();
  while (i > 0) {
    const char ch = strText.ConstData()[i - 1];
    if (!(std::isalnum(UBYTE(ch)) || ch == '_' || ch == '.')) break;
    i--;
  }
  return CString(strText.ConstData() + i);
}
void ShellList(const CString &strPath) { g_psr->sr_astrListed.push_back(strPath.ConstData()); }

// Filled by position, so the order must follow the members of CConsoleShell. ShellNext and
// ShellPrev have the same signature, and swapping them would still compile.
const CConsoleShell SHELL_DOUBLE = {&ShellExecute, &ShellNext,      &ShellPrev, &ShellResetCycle,
                                    &ShellResetMembers, &ShellTrailing, &ShellList};

// A remote client whose connection the test decides; a reconnection request may connect it.
class CClientDouble : public CRemoteConsoleClient {
public:
  BOOL cd_bConnected = FALSE;
  BOOL cd_bConnectOnRequest = FALSE;
  INDEX cd_ctReconnects = 0;
  std::vector<std::string> cd_astrSent;

  // A transport is there in every case, which leaves cd_bConnected alone to decide whether a line
  // can go out.
  BOOL HasTransport() override { return TRUE; }
  void Update() override {}
  BOOL IsConnected() override { return cd_bConnected; }
  CString GetStatus() override { return cd_bConnected ? "Connected" : "Not connected"; }
  // Connects within the call, so a caller that asks IsConnected right afterwards already sees the
  // new state.
  void SendReconnect() override {
    cd_ctReconnects++;
    if (cd_bConnectOnRequest) cd_bConnected = TRUE;
  }
  void SendLine(const CString &strLine) override { cd_astrSent.push_back(strLine.ConstData()); }
  void SetOutputCallback(FOutputCallback, void *) override {}
  void Disconnect() override { cd_bConnected = FALSE; }
  // Empty because the test holds the double on its stack; it must not be freed from here.
  void Destroy() override {}
};

class ScriptEditControlTest : public CControlTest {
protected:
  // The record is in place before the shell is installed, so no shell call can find a null
  // pointer.
  void SetUp() override {
    CControlTest::SetUp();
    StartGui(256, 32);
    g_psr = &sect_sr;
    conSetConsoleShell(&SHELL_DOUBLE);
  }
  // The shell goes first, so that nothing destroyed by the base TearDown can run into the double
  // through it. The fault rules are cleared here too, for a test that ended early with its own
  // rules still set. The record pointer is dropped last.
  void TearDown() override {
    conSetConsoleShell(nullptr);
    sysSetFaultRules(nullptr);
    CControlTest::TearDown();
    guiSetContentPath("");
    g_psr = nullptr;
  }

  CScriptEditControl *Make() { return MakeFocusedScriptEdit(); }
  void Key(INDEX iScan, const char *strText = "") { KeyStroke(iScan, strText); }
  void TypeText(const char *strText) {
    for (const char *pch = strText; *pch != 0; pch++) {
      // Every character but the period is sent with the key code of A; the text passed along says
      // which character is typed. The period gets its own key code because it also triggers the
      // member listing.
      Key(*pch == '.' ? SE_SC_PERIOD : SE_SC_A, std::string(1, *pch).c_str());
    }
  }
  // Types a line and sends it with Enter.
  void Send(const char *strLine) {
    TypeText(strLine);
    Key(SE_SC_ENTER, "\r");
  }
  static std::string Text(CScriptEditControl *psec) { return psec->GetText().ConstData(); }

  // Part of the fixture, which gtest builds anew for each test, so every test starts with an empty
  // record.
  ShellRecord sect_sr;
};

TEST(ScriptLineListTest, AddedLinesAreTrimmedUniqueWithoutRegardToCaseAndBounded) {
  ScriptLineList sll;
  sll.sll_ctMaxLines = 3;
  struct Case {
    const char *c_strAdded;
    std::vector<std::string> c_astrAfter;
  };
  // The rows build on each other: each expected list is the state after all the additions so far,
  // with room for three lines.
  const Case cases[] = {
      {"  a = 1  ", {"a = 1"}},
      {"   ", {"a = 1"}},
      {"b", {"a = 1", "b"}},
      // Another spelling of a stored line replaces it as the newest.
      {"A = 1", {"b", "A = 1"}},
      {"c", {"b", "A = 1", "c"}},
      // The fourth distinct line drops the oldest.
      {"d", {"A = 1", "c", "d"}},
  };
  for (const Case &c : cases) {
    sll.AddLine(c.c_strAdded);
    std::vector<std::string> astr;
    for (INDEX i = 0; i < sll.Count(); i++) astr.push_back(sll.sll_astrLines[i].ConstData());
    EXPECT_EQ(astr, c.c_astrAfter) << "after '" << c.c_strAdded << "'";
  }
  // The search trims and ignores case just as adding does: "  C " finds "c" at index 1 of "A = 1",
  // "c", "d".
  EXPECT_EQ(sll.FindLine("  C "), 1);
  EXPECT_EQ(sll.FindLine("e"), -1);
  // Indices wrap by the count in both directions: 4 is 4 - 3 = 1, and -1 is the last line. An
  // empty list has nothing to wrap by and answers with an empty line.
  EXPECT_STREQ(sll.GetLine(4).ConstData(), "c");
  EXPECT_STREQ(sll.GetLine(-1).ConstData(), "d");
  EXPECT_STREQ(ScriptLineList().GetLine(2).ConstData(), "");
}

TEST(ScriptLineListTest, PrefixedSearchSkipsTheStartAndWrapsFromTheOtherEnd) {
  ScriptLineList sll;
  // The indices used below: 0 "print 1", 1 "set x", 2 "Print 2", 3 "print 3", 4 "set y".
  for (const char *str : {"print 1", "set x", "Print 2", "print 3", "set y"}) sll.AddLine(str);
  struct Case {
    const char *c_strPrefix;
    INDEX c_iStart;
    BOOL c_bBackwards;
    BOOL c_bWrap;
    INDEX c_iFound;
  };
  // The start line itself is never an answer, so a search over the whole list starts one place
  // outside it: at 5 going back, at -1 going forth. From 4 back, "set" passes 3 and 2 and finds 1;
  // from 4 forth it wraps to 0 and also finds 1.
  const Case cases[] = {
      {"print", 5, TRUE, TRUE, 3},   // the newest match first
      {"print", 3, TRUE, TRUE, 2},   // letter case does not matter
      {"print", 0, TRUE, TRUE, 3},   // past the oldest: from the newest again
      {"print", 0, TRUE, FALSE, -1}, // without wrapping nothing is left
      {"print", -1, FALSE, TRUE, 0}, // forwards from before the first
      {"print", 3, FALSE, TRUE, 0},  // past the newest: from the oldest again
      {"print", 0, FALSE, TRUE, 2},
      {"set", 4, TRUE, TRUE, 1},
      {"set", 4, FALSE, TRUE, 1},
      {"set x", 1, TRUE, TRUE, -1},  // the only match is the start line itself
      {"set x", 1, FALSE, TRUE, -1},
      {"", 5, TRUE, TRUE, 4},        // every line begins with the empty prefix
      {"quit", 5, TRUE, TRUE, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(sll.FindPrefixed(c.c_strPrefix, c.c_iStart, c.c_bBackwards, c.c_bWrap), c.c_iFound)
        << "'" << c.c_strPrefix << "' from " << c.c_iStart << (c.c_bBackwards ? " back" : " forth");
  }
}

TEST_F(ScriptEditControlTest, EnterRunsTheLineInTheShellAndUpAndDownWalkTheLinesThatBeginWithTheTypedText) {
  CScriptEditControl *psec = Make();
  const INDEX ctChanges = guiGetJournalChangeCount();
  for (const char *str : {"print 1", "set x", "print 2"}) Send(str);
  EXPECT_EQ(sect_sr.sr_astrExecuted, (std::vector<std::string>{"print 1", "set x", "print 2"}));
  EXPECT_EQ(Text(psec), "");
  // Sending lines leaves nothing to undo.
  EXPECT_EQ(guiGetJournalChangeCount(), ctChanges);

  struct Step {
    INDEX s_iScan;
    const char *s_strText;
  };
  // From the empty line every line matches: the newest first, wrapping after the oldest.
  const Step stepsAll[] = {{SE_SC_UP, "print 2"}, {SE_SC_UP, "set x"}, {SE_SC_UP, "print 1"}, {SE_SC_UP, "print 2"},
                           {SE_SC_DOWN, "print 1"}};
  // The history indices visited are 2, 1, 0, then 2 again by wrapping; Down from 2 wraps the other
  // way, to 0.
  for (const Step &s : stepsAll) {
    Key(s.s_iScan);
    EXPECT_EQ(Text(psec), s.s_strText);
  }
  // A typed prefix narrows the walk; the typed text stays the prefix while the steps show other lines.
  psec->SetText("");
  // Marks the emptied line as an edit, so that the walk above ends and the next one takes its
  // prefix from what is typed now.
  psec->EditedByCommand();
  TypeText("pr");
  const Step stepsPrefixed[] = {{SE_SC_UP, "print 2"}, {SE_SC_UP, "print 1"}, {SE_SC_UP, "print 2"}, {SE_SC_DOWN, "print 1"}};
  // "set x" is passed over each time. The second Up reaches "print 1" only because the prefix is
  // still "pr"; with the shown "print 2" as prefix, no other line would match.
  for (const Step &s : stepsPrefixed) {
    Key(s.s_iScan);
    EXPECT_EQ(Text(psec), s.s_strText);
  }
  // No line begins with the typed text: nothing changes.
  psec->SetText("");
  psec->EditedByCommand();
  TypeText("q");
  Key(SE_SC_UP);
  EXPECT_EQ(Text(psec), "q");
}

TEST_F(ScriptEditControlTest, AFailingLineIsReportedAndStillKeptInTheHistory) {
  CScriptEditControl *psec = Make();
  CLogWatch lw;
  sect_sr.sr_bFailNext = TRUE;
  // The error thrown by the shell has to be caught while Enter is handled, or it would leave Send
  // and end the test here.
  Send("1+");
  EXPECT_EQ(lw.CountContaining("Syntax error in command."), 1);
  EXPECT_EQ(Text(psec), "");
  ASSERT_EQ(psec->sec_sllHistory.Count(), 1);
  EXPECT_STREQ(psec->sec_sllHistory.GetLine(0).ConstData(), "1+");
}

TEST_F(ScriptEditControlTest, TabCompletesFromTheTypedTextAndAnEditStartsANewCycle) {
  CScriptEditControl *psec = Make();
  TypeText("x = co");
  Key(SE_SC_TAB);
  EXPECT_EQ(Text(psec), "x = conLog");
  // The word begins at 4 and "conLog" has 6 characters, so the cursor ends up behind the name, at
  // 10.
  EXPECT_EQ(psec->ec_iCursor, 10);
  // The second Tab must hand the shell the typed "x = co" again. The shown "x = conLog" would
  // match only "conLog" and the cycle could never reach "conInfo".
  Key(SE_SC_TAB);
  EXPECT_EQ(Text(psec), "x = conInfo");
  PressKeys({SE_SC_SHIFT, SE_SC_TAB});
  EXPECT_EQ(Text(psec), "x = conLog");
  // Backspace resets the cycle and still deletes through the text box.
  const INDEX ctResets = sect_sr.sr_ctCycleResets;
  Key(SE_SC_BACKSPACE, "\b");
  EXPECT_EQ(Text(psec), "x = conLo");
  // Only a rise is required: how many resets one keystroke causes is left open.
  EXPECT_GT(sect_sr.sr_ctCycleResets, ctResets);
  // Delete at the cursor's left: the same.
  Key(SE_SC_LEFT);
  // Left moved the cursor from 9 to 8, in front of the final "o", which Delete then removes.
  Key(SE_SC_DELETE);
  EXPECT_EQ(Text(psec), "x = conL");
  // Both edits ended the old cycle, so the word is now "conL", and "conLog" is its only match.
  Key(SE_SC_TAB);
  EXPECT_EQ(Text(psec), "x = conLog");
  // Nothing to complete: the text stays.
  psec->SetText("1 + ");
  psec->SetCursorPosition(4);
  psec->EditedByCommand();
  // The cursor stands behind a space, so the word is empty and the shell returns an empty line
  // with cursor 0. Taking that answer over would wipe the text.
  Key(SE_SC_TAB);
  EXPECT_EQ(Text(psec), "1 + ");
}

TEST_F(ScriptEditControlTest, APeriodAsksForTheMemberListingAndLeavesTextAndCursor) {
  CScriptEditControl *psec = Make();
  TypeText("x = prj");
  // Read after the plain letters, so that resets they may cause don't count towards the period's.
  const INDEX ctMemberResets = sect_sr.sr_ctMemberResets;
  TypeText(".");
  // The path already includes the period, so the listing is asked for after the character has
  // entered the text.
  EXPECT_EQ(sect_sr.sr_astrListed, (std::vector<std::string>{"prj."}));
  EXPECT_GT(sect_sr.sr_ctMemberResets, ctMemberResets);
  EXPECT_EQ(Text(psec), "x = prj.");
  EXPECT_EQ(psec->ec_iCursor, 8);
}

TEST_F(ScriptEditControlTest, ARemoteClientGetsTheLineOnlyWhenConnected) {
  struct Case {
    const char *c_strName;
    BOOL c_bConnected;
    BOOL c_bConnectOnRequest;
    const char *c_strLine;
    INDEX c_ctReconnects;
    std::vector<std::string> c_astrSent;
    const char *c_strLeft; // the text after Enter
  };
  // c_ctReconnects counts the requests made by Enter alone. A line that can't be sent stays in the
  // box for another try, and an empty line is neither sent nor a reason to reconnect.
  const Case cases[] = {
      {"connected", TRUE, FALSE, "stats", 0, {"stats"}, ""},
      {"reconnected by the request", FALSE, TRUE, "stats", 1, {"stats"}, ""},
      {"still not connected", FALSE, FALSE, "stats", 1, {}, "stats"},
      {"empty line", TRUE, FALSE, "", 0, {}, ""},
  };
  for (const Case &c : cases) {
    CScriptEditControl *psec = Make();
    CClientDouble cd;
    cd.cd_bConnected = c.c_bConnected;
    cd.cd_bConnectOnRequest = c.c_bConnectOnRequest;
    psec->SetClient(&cd);
    Send(c.c_strLine);
    EXPECT_EQ(cd.cd_ctReconnects, c.c_ctReconnects) << c.c_strName;
    EXPECT_EQ(cd.cd_astrSent, c.c_astrSent) << c.c_strName;
    EXPECT_EQ(Text(psec), c.c_strLeft) << c.c_strName;
    // The remote line does not run here as well.
    EXPECT_TRUE(sect_sr.sr_astrExecuted.empty()) << c.c_strName;
    PressKeys({SE_SC_CTRL, 0x13});  // Ctrl+R: the reconnection request
    // The shortcut asks once more whatever the state, even while the client is connected.
    EXPECT_EQ(cd.cd_ctReconnects, c.c_ctReconnects + 1) << c.c_strName;
    // The client is a local of this round, so the control has to forget it before the double goes
    // out of scope. The idle steps then finish the destruction before the next round makes its own
    // control.
    psec->SetClient(nullptr);
    guiDestroyNode(psec);
    StepUntilIdle();
  }
}

TEST_F(ScriptEditControlTest, TheFavoritesMenuNumbersTheFirstNineAndOffersAddOrRemove) {
  CScriptEditControl *psec = Make();
  // Fills the menu anew on each call, so that the captions follow the current text and favourites.
  // Separators are shown as "---".
  auto Captions = [psec]() {
    CStaticStackArray<ScriptMenuEntry> asme;
    psec->FillFavoritesMenu(asme);
    std::vector<std::string> astr;
    for (INDEX i = 0; i < asme.Count(); i++) astr.push_back(asme[i].sme_bSeparator ? "---" : asme[i].sme_strCaption.ConstData());
    return astr;
  };
  EXPECT_EQ(Captions(), (std::vector<std::string>{"(empty)", "---", "&Add favorite"}));
  // Eleven entries go past the nine that get a number key. "f11" is left in the box, and as it is
  // now a favourite, the last item offers removal.
  for (INDEX i = 1; i <= 11; i++) {
    psec->SetText(CString(("f" + std::to_string(i)).c_str()));
    psec->HandleMessage(IDENT("Message.AddFavorite"));
  }
  EXPECT_EQ(Captions(), (std::vector<std::string>{"&1 f1", "&2 f2", "&3 f3", "&4 f4", "&5 f5", "&6 f6", "&7 f7",
                                                  "&8 f8", "&9 f9", "f10", "f11", "---", "&Remove favorite"}));
  // Removes the favourite equal to the text in the box, "f11". The text itself stays, so the menu
  // turns back to offering to add it.
  psec->HandleMessage(IDENT("Message.DelFavorite"));
  EXPECT_EQ(psec->sec_sllFavorites.Count(), 10);
  EXPECT_EQ(Captions().back(), "&Add favorite");
  // A text that is no favourite: nothing changes.
  psec->HandleMessage(IDENT("Message.DelFavorite"));
  EXPECT_EQ(psec->sec_sllFavorites.Count(), 10);
}

TEST_F(ScriptEditControlTest, AHistoryMenuEntryShowsItsLineAndKeepsTheWalksPlace) {
  CScriptEditControl *psec = Make();
  for (const char *str : {"print 1", "set x", "print 2"}) Send(str);
  TypeText("pr");
  Key(SE_SC_UP);
  EXPECT_EQ(Text(psec), "print 2");
  CStaticStackArray<ScriptMenuEntry> asme;
  INDEX iSelected = -1;
  // The menu is narrowed by the typed "pr", which leaves out "set x". The selected entry is the
  // line the walk shows, "print 2".
  psec->FillHistoryMenu(asme, iSelected);
  ASSERT_EQ(asme.Count(), 2);
  EXPECT_STREQ(asme[0].sme_strCaption.ConstData(), "print 1");
  EXPECT_STREQ(asme[1].sme_strCaption.ConstData(), "print 2");
  EXPECT_EQ(iSelected, 1);
  // Choosing the first entry sends its message with the line.
  guiPushCmdArgs();
  // The line travels as a command argument, in a frame pushed for this one message and popped
  // after it.
  guiAddCmdArgString(asme[0].sme_strArgument.ConstData());
  EXPECT_EQ(psec->HandleMessage(asme[0].sme_idMessage), 1);
  guiPopCmdArgs();
  EXPECT_EQ(Text(psec), "print 1");
  // The walk goes on from the line the last step showed.
  Key(SE_SC_UP);
  EXPECT_EQ(Text(psec), "print 1");
}

TEST_F(ScriptEditControlTest, SetTextWithABadArgumentKeepsTheLineAndReportsNothingDone) {
  CScriptEditControl *psec = Make();
  psec->SetText("keep me");
  struct Case {
    const char *strWhat;
    BOOL bNumber; // an INDEX where the text should be; else no argument at all
  };
  for (const Case &cs : {Case{"no argument", FALSE}, Case{"a number", TRUE}}) {
    SCOPED_TRACE(cs.strWhat);
    // A frame of its own for each round; in the first it stays empty, so the handler finds no
    // argument at all.
    guiPushCmdArgs();
    if (cs.bNumber) guiAddCmdArgINDEX(5);
    EXPECT_EQ(psec->HandleMessage(IDENT("Message.SetText")), 0);
    guiPopCmdArgs();
    EXPECT_EQ(Text(psec), "keep me");
  }
}

class ScriptEditFilesTest : public ScriptEditControlTest {
protected:
  // The base SetUp starts the GUI, so the content folder can be set only after it.
  void SetUp() override {
    ScriptEditControlTest::SetUp();
    guiSetContentPath("Content/");
    // The profiles service read the name before the content folder was set here: read it again.
    guiLoadCurrentProfile();
  }
  // The path is made up of the content folder, the profile, the list's kind and the name given to
  // SetListName, and is relative to the test's own folder.
  const std::string HISTORY = "Content/Profiles/Default/Console/History_Main.txt";
  const std::string FAVORITES = "Content/Profiles/Default/Console/Favorites_Main.txt";
};

TEST_F(ScriptEditFilesTest, TerminationSavesBothListsAsCrLfLinesUnderTheProfile) {
  CScriptEditControl *psec = Make();
  ASSERT_TRUE(psec->SetListName("Main"));
  Send("print 1");
  Send("set x");
  psec->SetText("print 1");
  psec->HandleMessage(IDENT("Message.AddFavorite"));
  // The lists are written when the node terminates, so the files may be read only after the idle
  // steps have carried out the destruction.
  guiDestroyNode(psec);
  StepUntilIdle();
  EXPECT_EQ(gtf_tdPrefix.Read(HISTORY), "print 1\r\nset x\r\n");
  EXPECT_EQ(gtf_tdPrefix.Read(FAVORITES), "print 1\r\n");
}

TEST_F(ScriptEditFilesTest, TheListsOfAnEarlierSessionAreReadBackWithTheListName) {
  gtf_tdPrefix.Write(HISTORY, "print 1\r\n  set x  \r\n\r\nprint 2\r\n");
  gtf_tdPrefix.Write(FAVORITES, "quit\r\n");
  CScriptEditControl *psec = Make();
  // Sent before the list has a name, so the history already holds a line when the file is read.
  Send("print 1");
  ASSERT_TRUE(psec->SetListName("Main"));
  // The file's lines, trimmed and without the empty one, then the line of this session as the newest.
  std::vector<std::string> astr;
  for (INDEX i = 0; i < psec->sec_sllHistory.Count(); i++) astr.push_back(psec->sec_sllHistory.GetLine(i).ConstData());
  // The file gives "print 1", "set x", "print 2". The session's "print 1" is then added behind
  // them, and since lines are unique it replaces the older one at the front.
  EXPECT_EQ(astr, (std::vector<std::string>{"set x", "print 2", "print 1"}));
  EXPECT_EQ(psec->sec_sllFavorites.FindLine("quit"), 0);
  // The walk starts at the newest line of the merged list, not at a place remembered from before
  // the reading.
  Key(SE_SC_UP);
  EXPECT_EQ(Text(psec), "print 1");
  Key(SE_SC_UP);
  EXPECT_EQ(Text(psec), "print 2");
}

TEST_F(ScriptEditFilesTest, AListNameThatIsNoPlainTokenIsRefusedAndWritesNoFile) {
  // Each name has something a plain token lacks: a separator, a period, a trailing space, or no
  // characters at all.
  for (const char *strName : {"../Main", "a/b", "a\\b", "..", "", "x.txt", "Main "}) {
    CScriptEditControl *psec = Make();
    CLogWatch lw;
    EXPECT_FALSE(psec->SetListName(strName)) << strName;
    EXPECT_STREQ(psec->GetListFileName("History").ConstData(), "") << strName;
    // Gives the history a line worth saving, so that a missing file shows that the refused name
    // prevented the write.
    Send("print 1");
    guiDestroyNode(psec);
    StepUntilIdle();
  }
  EXPECT_FALSE(std::filesystem::exists(gtf_tdPrefix.File("Content/Profiles/Default/Console")));
  EXPECT_FALSE(std::filesystem::exists(gtf_tdPrefix.File("Content/Profiles/Main")));
}

TEST_F(ScriptEditFilesTest, AWriteOrRenameThatFailsLeavesTheSavedHistoryWhole) {
  struct Case {
    const char *strRule;
    const char *strMessage;
  };
  // The patterns differ on purpose: the star at the end of the first also covers the temporary
  // file, while the second ends in ".tmp" and so hits the renaming of the new list, not that of
  // the old one.
  const Case acase[] = {
      {"write:1:diskfull:*History_Main.txt*", "Error while writing to file."},
      // The new list can't take the name: the old one, already stepped aside, comes back.
      {"rename:1:denied:*History_Main.txt.tmp", "Cannot rename file"},
  };
  for (const Case &c : acase) {
    // Written again in each round, so that both cases start from the same saved history.
    gtf_tdPrefix.Write(HISTORY, "old 1\r\nold 2\r\n");
    CScriptEditControl *psec = Make();
    ASSERT_TRUE(psec->SetListName("Main"));
    Send("print 1");
    // The rule comes into force only after the list has been read, so it can strike nothing but
    // the saving. It is lifted again before the results are checked.
    sysSetFaultRules(c.strRule);
    CLogWatch lw;
    guiDestroyNode(psec);
    StepUntilIdle();
    sysSetFaultRules(nullptr);
    EXPECT_EQ(lw.CountContaining(c.strMessage), 1) << c.strRule;
    // The old content without "print 1": a failed save loses this session's lines but none of the
    // saved ones.
    EXPECT_EQ(gtf_tdPrefix.Read(HISTORY), "old 1\r\nold 2\r\n") << c.strRule;
    EXPECT_FALSE(std::filesystem::exists(gtf_tdPrefix.File(HISTORY + ".tmp"))) << c.strRule;
    EXPECT_FALSE(std::filesystem::exists(gtf_tdPrefix.File(HISTORY + ".old"))) << c.strRule;
    // The favourites were saved all the same.
    EXPECT_TRUE(std::filesystem::exists(gtf_tdPrefix.File(FAVORITES))) << c.strRule;
  }
}

TEST_F(ScriptEditControlTest, WithoutAProfileFolderNothingIsWritten) {
  CScriptEditControl *psec = Make();
  // The base fixture sets no content folder. The name is accepted all the same, but no file name
  // can be built from it, and termination then has nowhere to write.
  ASSERT_TRUE(psec->SetListName("Main"));
  EXPECT_STREQ(psec->GetListFileName("History").ConstData(), "");
  Send("print 1");
  guiDestroyNode(psec);
  StepUntilIdle();
  EXPECT_FALSE(std::filesystem::exists(gtf_tdPrefix.File("Profiles")));
}

} // namespace
