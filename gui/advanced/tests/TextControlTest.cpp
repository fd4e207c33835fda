/*
 * Tests the text control through real input, commands, dialogs and painting. Make puts a shared
 * text into a focused control; keys and mouse events then go through the window backend and the
 * message pump, and named commands through Run. Results are read from the text's hard lines, the
 * caret and anchor markers, recorded message boxes or canvas pixels. Work that the control or its
 * dialog does at idle time needs IdleStep before it can be checked. Positions are pairs of line
 * and character, both counted from zero.
 */
#include "gui/advanced/TextControl.h"

#include "core/base/Memory.h"
#include "core/resources/ResourceFile.h"
#include "core/testing/LogWatch.h"
#include "gui/advanced/FindReplaceDialog.h"
#include "gui/commondialogs/CommonDialog.h"
#include "gui/controls/EditControl.h"
#include "core/platform/MessagePump.h"
#include "core/meta/ObjectClipboard.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/platform/SystemWindow.h"
#include "engine/gfx/DrawPort.h"
#include "gui/advanced/TextEditing.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const INDEX TC_SC_ENTER = 0x1C, TC_SC_BACKSPACE = 0x0E, TC_SC_TAB = 0x0F, TC_SC_HOME = 0x147, TC_SC_DELETE = 0x153, TC_SC_CTRL = 0x1D,
            TC_SC_A = 0x1E;

// The list lives as long as the program and is shared by the tests, so SetUp clears it and a test
// that checks several searches clears it between them.
std::vector<std::string> &Boxes() {
  static std::vector<std::string> s_astr;
  return s_astr;
}
// Takes the place of the message box runner: it notes the box as "caption: text" and answers OK at
// once, so a command that reports something doesn't wait for a user.
ULONG RecordBox(const char *strCaption, const CString &strText, ULONG, ULONG) {
  Boxes().push_back(std::string(strCaption) + ": " + strText.ConstData());
  return MBF_OK;
}

// Owns the text, the test font and the message box runner that was set before. Controls are made
// under the root node and are left to the GUI's shutdown unless a test destroys them.
class TextControlTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(256, 128);
    tct_pfont = new CTestFont("Font.Default_Normal");
    tct_pfOld = guiSetMessageBoxRunner(&RecordBox);
    Boxes().clear();
    // The preferences are one object shared by the tests, so the tab width that the Tab key test
    // counts on is set anew each time.
    guiGetTextControlPreferences()->tcp_iTabSpaces = 2;
  }
  void TearDown() override {
    // The GUI is stopped before the text and the font are deleted, so that its controls are gone
    // while what they show still exists.
    guiSetMessageBoxRunner(tct_pfOld);
    StopEngineGui();
    memDeleteObject(tct_ptxt);
    delete tct_pfont;
    CGuiTestFixture::TearDown();
  }

  // A control of the size at the window's top left editing the text, in the test font, focused.
  CTextControl *Make(const char *strText, SLONG slWidth = 200, SLONG slHeight = 100) {
    // One text serves the whole test: a second call would reuse it and replace its contents. A
    // test that needs another text makes and deletes it itself.
    if (tct_ptxt == nullptr) tct_ptxt = memNew<CText>();
    tct_ptxt->SetText(strText);
    // The pixel positions in these tests assume the test font's widths, so the attributes of plain
    // characters are pointed at it.
    tct_ptxt->txt_aatAttributes[0].at_idFont = IDENT("Font.Default_Normal");
    const SLONG aslRect[4] = {0, 0, slWidth, slHeight};
    CTextControl *ptc = guiCreateTextControl(guiGetRootNode(), guiRectFromLegacyValues(aslRect), IDENT("Text"));
    EXPECT_NE(ptc, nullptr);
    ptc->AttachText(tct_ptxt);
    // Commands and keys go to the focused control, so without this Run and Type would not reach
    // the new one.
    guiSetFocusedControl(ptc);
    StepUntilIdle();
    return ptc;
  }
  // The press carries the text and is pumped before the release is injected, so the control
  // handles the two as separate messages, as with a real key.
  void Type(INDEX iScan, const char *strText) {
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScan, TRUE, strText);
    PumpMessages();
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScan, FALSE, "");
    PumpMessages();
  }
  // Steps until the GUI is idle and then through one idle step more: a step that still had a picture to
  // paint ends before its idle part.
  void IdleStep() {
    StepUntilIdle();
    PumpMessages();
    guiStepGui(FALSE);
    StepUntilIdle();
  }
  // Hands back what the command call returns, so a test can check that the command was taken; the
  // table of editing commands expects 1.
  static INDEX Run(const char *strCommand) { return guiExecuteCommand(IDENT(strCommand)); }
  std::string Text() const {
    std::string str;
    // Hard lines keep their own line feed, as in "ab\n" and "c" for "ab\nc", so joining them
    // without a separator gives the text back. This reads the fixture's text, not whatever else a
    // control may have attached.
    for (const CHardLine *phl : tct_ptxt->txt_chlHardLines) str += phl->hl_strLine.ConstData();
    return str;
  }
  // Writes the marker without limiting it to the text and without touching the other end of the
  // selection, which lets a test build a selection from anchor and caret.
  static void Place(CTextMarker &tm, INDEX iLine, INDEX iCharacter) {
    tm.tm_iHardLine = iLine;
    tm.tm_iCharacter = iCharacter;
  }
  // The anchor must follow the caret, which Collapse sees to; otherwise the old anchor would leave
  // a selection behind. The preferred column for moving up and down is not set here.
  static void Caret(CTextControl *ptc, INDEX iLine, INDEX iCharacter) {
    Place(*ptc->tc_ptmCaret, iLine, iCharacter);
    ptc->Collapse();
  }
  static std::pair<INDEX, INDEX> CaretAt(const CTextControl *ptc) {
    return {ptc->tc_ptmCaret->tm_iHardLine, ptc->tc_ptmCaret->tm_iCharacter};
  }

  CText *tct_ptxt = nullptr; // on the engine heap, where handles can mark it
  CTestFont *tct_pfont = nullptr;
  FMessageBoxRunner tct_pfOld = nullptr;
};

TEST_F(TextControlTest, TypingInsertsBytesAndEnterALineFeed) {
  CTextControl *ptc = Make("");
  Type(TC_SC_A, "a");
  Type(TC_SC_A, "b");
  Type(TC_SC_ENTER, "\r");
  Type(TC_SC_A, "c");
  EXPECT_EQ(Text(), "ab\nc");
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(1), INDEX(1)));
  // A consumed press is remembered in tc_aiPressedKeys until its release arrives, so a key left in
  // the list would mean a release that went astray.
  EXPECT_EQ(ptc->tc_aiPressedKeys.Count(), 0) << "each consumed press consumed its release";
  // With Ctrl held the key belongs to the commands: nothing is typed.
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, TC_SC_CTRL, TRUE, "");
  PumpMessages();
  Type(TC_SC_A, "a");
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, TC_SC_CTRL, FALSE, "");
  PumpMessages();
  EXPECT_EQ(Text().substr(0, 4), "ab\nc");
  EXPECT_EQ(ptc->tc_aiPressedKeys.Count(), 0);
}

TEST_F(TextControlTest, OtherOwnersMarkersFollowEdits) {
  CTextControl *ptc = Make("abcdef\nghij\nklm");
  CTextMarker tmAfter(tct_ptxt), tmInside(tct_ptxt), tmAtEnd(tct_ptxt), tmBelow(tct_ptxt);
  CTextMarker *aptm[] = {&tmAfter, &tmInside, &tmAtEnd, &tmBelow};
  // Edits move only markers that the text knows. These live on the stack, so they are registered
  // here and taken off again before the function ends.
  for (CTextMarker *ptm : aptm) txtRegisterMarker(ptm);
  Place(tmAfter, 0, 4);
  Place(tmBelow, 2, 1);
  Caret(ptc, 0, 2);
  EXPECT_TRUE(ptc->InsertText("X\nYZ"));
  // "abX\n", "YZcdef\n", ...: the marker keeps its distance (2) to the text after the insertion point.
  EXPECT_EQ(tmAfter.tm_iHardLine, 1);
  EXPECT_EQ(tmAfter.tm_iCharacter, 4);
  EXPECT_EQ(tmBelow.tm_iHardLine, 3);

  // Delete from (1, 1) to (2, 2): the inside marker and the one at the end land on the deletion point, the
  // one after keeps its distance to the end.
  Place(tmInside, 1, 3);
  Place(tmAtEnd, 2, 2);
  Place(tmAfter, 2, 3);
  Place(*ptc->tc_ptmAnchor, 1, 1);
  Place(*ptc->tc_ptmCaret, 2, 2);
  EXPECT_TRUE(ptc->DeleteSelection());
  EXPECT_EQ(Text(), "abX\nYij\nklm");
  EXPECT_EQ(std::make_pair(tmInside.tm_iHardLine, tmInside.tm_iCharacter), std::make_pair(INDEX(1), INDEX(1)));
  EXPECT_EQ(std::make_pair(tmAtEnd.tm_iHardLine, tmAtEnd.tm_iCharacter), std::make_pair(INDEX(1), INDEX(1)));
  EXPECT_EQ(std::make_pair(tmAfter.tm_iHardLine, tmAfter.tm_iCharacter), std::make_pair(INDEX(1), INDEX(2)));
  EXPECT_EQ(tmBelow.tm_iHardLine, 2);
  for (CTextMarker *ptm : aptm) txtUnregisterMarker(ptm);
}

TEST_F(TextControlTest, KeysAtTheEdgesTabsAndHome) {
  CTextControl *ptc = Make("ab\n    cd");
  // Backspace at the very start and Delete at the very end have nothing to remove. Comparing the
  // journal's count shows that they don't leave an empty undo step either.
  const INDEX ctChanges = guiGetJournalChangeCount();
  Caret(ptc, 0, 0);
  Type(TC_SC_BACKSPACE, "\b");
  Caret(ptc, 1, 6);
  Type(TC_SC_DELETE, "");
  EXPECT_EQ(Text(), "ab\n    cd");
  EXPECT_EQ(guiGetJournalChangeCount(), ctChanges) << "nothing was recorded";

  Caret(ptc, 0, 1);
  Type(TC_SC_BACKSPACE, "\b");
  EXPECT_EQ(Text(), "b\n    cd");

  // Tab stops every 2 columns: from column 3 one space, from column 4 two.
  CTextControl *ptc2 = ptc;
  Caret(ptc2, 1, 3);
  Type(TC_SC_TAB, "\t");
  EXPECT_EQ(Text(), "b\n     cd");
  Caret(ptc2, 1, 4);
  Type(TC_SC_TAB, "\t");
  // The line had four spaces. The Tab at column 3 added one to reach column 4, and the one at
  // column 4 added two to reach 6, which makes seven before "cd".
  EXPECT_EQ(Text(), "b\n       cd");

  // Home: column 0, then the first non-blank character, then column 0 again.
  Caret(ptc, 1, 9);
  // The caret starts at column 9, the end of seven spaces and "cd". Home goes to 0 first and to
  // the first non-blank, 7, only when it is at 0 already.
  Type(TC_SC_HOME, "");
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(1), INDEX(0)));
  Type(TC_SC_HOME, "");
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(1), INDEX(7)));
  Type(TC_SC_HOME, "");
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(1), INDEX(0)));
}

TEST_F(TextControlTest, RowsCopyAsRowsAndCutWithoutSelectionRemovesTheRow) {
  CTextControl *ptc = Make("one\ntwo\nlast");
  // With no selection Copy takes the caret's whole row and adds a line feed, even on the last row,
  // which has none of its own. That makes it possible to paste it as a row.
  Caret(ptc, 2, 1);
  Run("Copy");
  const CMetaPointer mp = objGetClipboardObject();
  ASSERT_TRUE(mp.IsValid());
  EXPECT_EQ(std::string(static_cast<const CString *>(mp.mp_pObject)->ConstData()), "last\n");
  Caret(ptc, 1, 2);
  // A copied row is inserted above the caret's row. Although the caret stands inside "two", that
  // word is not split.
  Run("Paste");
  EXPECT_EQ(Text(), "one\nlast\ntwo\nlast");
  Caret(ptc, 0, 1);
  Run("Cut");
  EXPECT_EQ(Text(), "last\ntwo\nlast");
}

TEST_F(TextControlTest, BracesSkipNestedPairs) {
  CTextControl *ptc = Make("f(a(b)c)\n{\n}x");
  Caret(ptc, 0, 8); // just after the closing parenthesis
  Run("GoToBrace");
  // The parentheses are at 1, 3, 5 and 7. Going back from the one at 7, the pair at 3 and 5 is
  // passed over and the caret stops before the one at 1; going forward from there it returns to 7.
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(0), INDEX(1)));
  Run("GoToBrace");
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(0), INDEX(7)));
  // After the first character of a line whose line above ends in a brace: the brace before the caret.
  Caret(ptc, 2, 1);
  // The caret stands between "}" and "x", so the brace before it is the one to match, and its
  // partner is on the line above.
  Run("GoToBrace");
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(1), INDEX(0)));
}

TEST_F(TextControlTest, PageDownKeepsTheCaretOnTheFirstVisibleRow) {
  std::string str;
  for (int i = 0; i < 40; i++) str += "line\n";
  CTextControl *ptc = Make(str.c_str());
  const INDEX ctPage = ptc->LinesPerPage();
  ASSERT_GT(ctPage, 2);
  Caret(ptc, 0, 2);
  // Moving by pages aims for the preferred column. Caret doesn't set it, so it is given here to
  // match the caret's column.
  ptc->tc_iPreferredColumn = 2;
  Run("PageDown");
  EXPECT_EQ(ptc->GetCaretRowOffset().y, 0);
  // Caret and view move by the same number of rows. The caret was on the first visible row, row 0,
  // and is so again after both have come to row ctPage.
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(ctPage), INDEX(2)));
  EXPECT_EQ(ptc->tc_ptmFirstVisible->tm_iHardLine, ctPage);
}

TEST_F(TextControlTest, LinesWrapAfterTheirLastSpaceAndLongWordsBreak) {
  // Wrap width: client width minus the margin. "ab cd" is 7+7+3+7+7 = 31 pixels wide.
  CTextControl *ptc = Make("ab cd\nabcdefgh\na\tb");
  ptc->tc_bWordWrap = TRUE;
  struct Case {
    // A case lists the x at which each character of the line starts, the line feed included where
    // the line has one; a return to 0 marks a new row.
    INDEX iLine;
    FLOAT fWidth;
    std::vector<FLOAT> afX;
  };
  // At width 20 "ab " ends at 17 and "c" would end at 24, so "c" starts the next row. At width 30
  // four letters take 28 and a fifth would need 35, so the word breaks after four; the line feed
  // after the second four gets a row of its own.
  const Case acase[] = {
      {0, 1000.0f, {0, 7, 14, 17, 24, 31}},
      {0, 20.0f, {0, 7, 14, 0, 7, 14}},            // breaks after the space, which stays on the upper row
      {1, 30.0f, {0, 7, 14, 21, 0, 7, 14, 21, 0}}, // no space: what no longer fits moves down, the line feed too
      {2, 1000.0f, {0, 7, 10}},              // a tab takes a space's width
  };
  for (const Case &c : acase) {
    const CTextLineLayout tll = ptc->LayoutLine(c.iLine, c.fWidth);
    ASSERT_EQ(size_t(tll.tll_avCharacters.Count()), c.afX.size()) << c.iLine << " at " << c.fWidth;
    for (size_t i = 0; i < c.afX.size(); i++) EXPECT_EQ(tll.tll_avCharacters[INDEX(i)].x, c.afX[i]) << c.iLine << ":" << i;
  }
  const CTextLineLayout tll = ptc->LayoutLine(0, 20.0f);
  // Character 3 is the "c" that moved down, so it lies one cell height below the first row, and
  // the line's size counts both rows.
  EXPECT_EQ(tll.tll_avCharacters[3].y, FLOAT(TESTFONT_CELL_HEIGHT));
  EXPECT_EQ(tll.tll_vSize.y, FLOAT(2 * TESTFONT_CELL_HEIGHT));
}

TEST_F(TextControlTest, AClickBetweenTwoCharactersTakesTheEarlier) {
  CTextControl *ptc = Make("abc\ndef");
  // The values start at -1, which is no valid position, so a hit that didn't fill them in can't
  // pass by chance.
  INDEX iLine = -1, iColumn = -1;
  // Characters start at 8, 15, 22 (the margin is 8): 18.5 is as near to 15 as to 22 ... use whole pixels.
  ASSERT_TRUE(ptc->HitTest({8 + 7 + 3, 2}, iLine, iColumn)); // 3 from b, 4 from c
  EXPECT_EQ(std::make_pair(iLine, iColumn), std::make_pair(INDEX(0), INDEX(1)));
  ASSERT_TRUE(ptc->HitTest({8 + 7 + 4, 2}, iLine, iColumn)); // 4 from b, 3 from c
  EXPECT_EQ(std::make_pair(iLine, iColumn), std::make_pair(INDEX(0), INDEX(2)));
  ASSERT_TRUE(ptc->HitTest({8 + 7, TESTFONT_CELL_HEIGHT + 1}, iLine, iColumn));
  EXPECT_EQ(std::make_pair(iLine, iColumn), std::make_pair(INDEX(1), INDEX(1)));
}

TEST_F(TextControlTest, FindWrapsAndReplaceAllReplacesEachOldOccurrenceOnce) {
  CTextControl *ptc = Make("xa\nbxc\nx");
  // The capital finds the small letters, because the search ignores case here. The matches are at
  // (0, 0), (1, 1) and (2, 0).
  guiGetTextControlPreferences()->tcp_strFind = "X";
  Caret(ptc, 0, 1);
  // The search starts at the caret, after the first match. It selects the next one with the anchor
  // at its start and the caret at its end, so continuing from the caret doesn't find the same
  // match twice.
  EXPECT_TRUE(ptc->FindNext(TRUE, TRUE));
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(1), INDEX(2)));
  EXPECT_TRUE(ptc->FindNext(TRUE, TRUE));
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(2), INDEX(1)));
  EXPECT_TRUE(ptc->FindNext(TRUE, TRUE)); // wraps to the first
  EXPECT_EQ(std::make_pair(ptc->tc_ptmAnchor->tm_iHardLine, ptc->tc_ptmAnchor->tm_iCharacter),
            std::make_pair(INDEX(0), INDEX(0)));
  EXPECT_TRUE(ptc->FindNext(FALSE, TRUE)); // the previous match, not the current one
  EXPECT_EQ(std::make_pair(ptc->tc_ptmAnchor->tm_iHardLine, ptc->tc_ptmAnchor->tm_iCharacter),
            std::make_pair(INDEX(2), INDEX(0)));
  guiGetTextControlPreferences()->tcp_strFind = "q";
  EXPECT_FALSE(ptc->FindNext(TRUE, TRUE));
  // The single box belongs to the failed search for "q"; wrapping round the text in both
  // directions reported nothing.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Find: The specified text was not found"}));

  struct Case {
    const char *strText, *strFind, *strReplacement, *strResult;
    INDEX ctReplaced;
  };
  // The replacement "aa" contains the searched "a", so looking again at inserted text would not
  // end; replacing the three old letters gives six. Eight letters hold two separate runs of four,
  // not five overlapping ones. The last row ignores case and goes across lines.
  const Case acase[] = {
      {"aaa", "a", "aa", "aaaaaa", 3},
      {"aaaaaaaa", "aaaa", "", "", 2},
      {"ab\nab", "B", "c", "ac\nac", 2},
  };
  for (const Case &c : acase) {
    tct_ptxt->SetText(c.strText);
    Boxes().clear();
    EXPECT_TRUE(ptc->ReplaceAll(c.strFind, c.strReplacement));
    EXPECT_EQ(Text(), c.strResult) << c.strText;
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Replace results: " + std::to_string(c.ctReplaced) +
                                                  " replacement(s) were made."}))
        << c.strText;
  }
}

TEST_F(TextControlTest, GoToLineLimitsAndTruncatesTheValue) {
  CTextControl *ptc = Make("a\nb\nc");
  const struct {
    FLOAT fValue;
    // Lines are counted from 1 in the value and from 0 in the caret: 2.7 is cut to 2 and gives
    // index 1. Values past the end go to the last line, here index 2, and zero or negative ones to
    // the first.
    INDEX iLine;
  } acase[] = {{0.0f, 0}, {2.7f, 1}, {99.0f, 2}, {-5.0f, 0}};
  for (const auto &c : acase) {
    // The caret starts off column 0, so the check also shows that going to a line moves it to the
    // line's start.
    Caret(ptc, 1, 1);
    ptc->GoToLineNumber(c.fValue);
    EXPECT_EQ(CaretAt(ptc), std::make_pair(c.iLine, INDEX(0))) << c.fValue;
  }
}

TEST_F(TextControlTest, IncrementalSearchDropsALetterThatFindsNothing) {
  CTextControl *ptc = Make("hello world");
  Run("IncrementalSearch");
  ASSERT_TRUE(ptc->tc_bIncrementalSearch);
  Type(TC_SC_A, "w");
  Type(TC_SC_A, "o");
  // The second letter extends the search text instead of starting a new one: "w" alone and then
  // "wo" are found at the start of "world".
  EXPECT_EQ(std::string(ptc->GetSelectedText().ConstData()), "wo")
      << ptc->tc_ptmAnchor->tm_iCharacter << "-" << ptc->tc_ptmCaret->tm_iCharacter << " find "
      << guiGetTextControlPreferences()->tcp_strFind.ConstData() << " boxes " << Boxes().size();
  Type(TC_SC_A, "z");
  // "woz" is not in the text, so the "z" is taken off again, one message box reports it and the
  // search mode stays on for the next letter.
  EXPECT_EQ(std::string(guiGetTextControlPreferences()->tcp_strFind.ConstData()), "wo");
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(ptc->tc_bIncrementalSearch);
  EXPECT_EQ(Text(), "hello world") << "nothing was typed into the text";
}

TEST_F(TextControlTest, FlatOperationsReachTheControl) {
  CTextControl *ptc = Make("abc");
  // The flat functions take the interface of an object, not the control itself.
  IGuiObject *pgoi = CGuiObject::GetInterface(ptc);
  Caret(ptc, 0, 1);
  EXPECT_TRUE(guiTextEditorInsertText(pgoi, "XY"));
  EXPECT_EQ(Text(), "aXYbc");
  EXPECT_TRUE(guiTextEditorFind(pgoi, "bc", TRUE, FALSE));
  EXPECT_EQ(std::string(guiTextEditorGetSelectedText(pgoi).ConstData()), "bc");
}

TEST_F(TextControlTest, PaintsSelectionAndCaret) {
  CTextControl *ptc = Make("abc");
  Place(*ptc->tc_ptmAnchor, 0, 1);
  Place(*ptc->tc_ptmCaret, 0, 2);
  // The flag follows the blinking and the focus, so it is set by hand to make sure that the caret
  // is in the picture.
  ptc->tc_bCaretShown = TRUE;
  // The part of the canvas given to Paint is the control's own box, so the control paints in its
  // own coordinates. The client box's corner is added below to reach the pixels inside the border.
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(guiGetAbsoluteBox(ptc));
  ptc->Paint(&dp);
  SaveImage();
  const Box2l box = guiGetClientBox(ptc);
  const PIX x0 = PIX(box.x0), y0 = PIX(box.y0);
  SCOPED_TRACE(std::to_string(x0) + "," + std::to_string(y0));
  // Background white; b selected: its cell at 15..21 has the selection colour where no ink is; the caret
  // clears two columns at x 21 and 22 (one left of c's start at 22).
  EXPECT_EQ(Pixel(x0 + 3, y0 + 3), 0xFFFFFFFF);
  EXPECT_EQ(Pixel(x0 + 15, y0 + 10), 0xFFDFDFDF);
  // The mask drops the top byte, so just the three colour bytes have to be zero.
  EXPECT_EQ(Pixel(x0 + 21, y0 + 5) & 0x00FFFFFF, 0u);
}

TEST_F(TextControlTest, AReadOnlyFilesTextRefusesEditsAndSaysSo) {
  CTextControl *ptc = Make("");
  const std::string strHost = gtf_tdPrefix.File("Doc.txt");
  std::ofstream(strHost) << "keep me";
  // Write permission is taken from the real file on disk. The text itself is in memory; it is
  // refused edits because of the resource file it belongs to.
  std::filesystem::permissions(strHost, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  CText *ptxtFile = memNew<CText>();
  ptxtFile->SetText("keep me");
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName("Doc.txt");
  prf->AddResource(ptxtFile, -1);
  ptc->AttachText(ptxtFile);
  // "keep" is selected, so a refusal can also be checked for leaving the selection as it was.
  Place(*ptc->tc_ptmAnchor, 0, 0);
  Place(*ptc->tc_ptmCaret, 0, 4);
  CLogWatch lw;
  EXPECT_FALSE(ptc->InsertText("x"));
  EXPECT_FALSE(ptc->DeleteSelection());
  EXPECT_FALSE(guiTextEditorInsertText(CGuiObject::GetInterface(ptc), "y"));
  // A refused key still counts as handled: it is neither passed on nor left in the list of pressed
  // keys after its release.
  Type(TC_SC_A, "z");
  EXPECT_EQ(ptc->tc_aiPressedKeys.Count(), 0) << "the refused key was consumed with its release";
  EXPECT_EQ(std::string(ptxtFile->txt_chlHardLines[0]->hl_strLine.ConstData()), "keep me");
  EXPECT_EQ(std::make_pair(ptc->tc_ptmAnchor->tm_iCharacter, ptc->tc_ptmCaret->tm_iCharacter),
            std::make_pair(INDEX(0), INDEX(4)));
  // The replace dialog's refused replacement does not search on: the match stays selected.
  Run("Replace");
  StepUntilIdle();
  CFindReplaceDlg *pfrd = guiFindReplaceDialog();
  ASSERT_NE(pfrd, nullptr);
  // Apart from case this is the selected word, so OnReplace tries to replace at once instead of
  // searching first. Had it gone on searching after the refusal, the selection could have changed.
  pfrd->frd_vhFind.vh_value = "KEEP";
  pfrd->frd_vhReplace.vh_value = "x";
  pfrd->OnReplace(nullptr);
  EXPECT_EQ(std::make_pair(ptc->tc_ptmAnchor->tm_iCharacter, ptc->tc_ptmCaret->tm_iCharacter),
            std::make_pair(INDEX(0), INDEX(4)));
  EXPECT_FALSE(ptc->ReplaceAll("keep", "x")) << "a refused replacement ends replace-all with FALSE";
  EXPECT_EQ(std::string(ptxtFile->txt_chlHardLines[0]->hl_strLine.ConstData()), "keep me");
  INDEX ctWarnings = 0;
  for (const std::string &str : lw.Texts()) ctWarnings += str.find("Current file is read only.") != std::string::npos;
  // One warning for each refused edit: InsertText, DeleteSelection, the flat insertion, the typed
  // key, the dialog's replacement and ReplaceAll.
  EXPECT_EQ(ctWarnings, 6);
  // The control has to let go of the text before the resource file that holds it is deleted.
  ptc->AttachText(nullptr);
  std::filesystem::permissions(strHost, std::filesystem::perms::owner_all);
  memDeleteObject(prf);
}

TEST_F(TextControlTest, ATextWithoutLinesActsAsOneEmptyLine) {
  CTextControl *ptc = Make("");
  tct_ptxt->txt_chlHardLines.DeleteAll();
  INDEX iLine = -1, iColumn = -1;
  EXPECT_TRUE(ptc->HitTest({30, 30}, iLine, iColumn));
  EXPECT_EQ(std::make_pair(iLine, iColumn), std::make_pair(INDEX(0), INDEX(0)));
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(guiGetAbsoluteBox(ptc));
  ptc->Paint(&dp);
  Run("CursorEnd");
  Run("DeleteCharLeft");
  Type(TC_SC_A, "q");
  EXPECT_EQ(Text(), "q");
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(0), INDEX(1)));
}

TEST_F(TextControlTest, TheHorizontalScrollIgnoresACaretOutsideTheVisibleLines) {
  std::string str(300, 'w');
  for (int i = 0; i < 30; i++) str += "\nshort";
  CTextControl *ptc = Make(str.c_str(), 200, 60);
  ASSERT_LT(ptc->tc_ptmLastVisible->tm_iHardLine, 25);
  // The first line is far wider than the control, which leaves room to scroll sideways; 40 is a
  // starting value that a wrong correction would change.
  guiSetPhysicalOffset(ptc, {40, 0});
  // The caret far below the visible lines, at a column whose pixel position would pull the view right.
  Place(*ptc->tc_ptmCaret, 28, 5);
  ptc->ScrollHorizontally();
  EXPECT_EQ(guiGetPhysicalOffset(ptc).x, 40);
  Vector2f v;
  // With the caret outside the visible lines there is no pixel position, so the result is FALSE
  // and v must not be used.
  EXPECT_FALSE(ptc->GetCaretPixelPosition(v));
}

TEST_F(TextControlTest, PaintsWrappedRows) {
  CTextControl *ptc = Make("aaaa bbbb cccc", 60, 60);
  ptc->tc_bWordWrap = TRUE;
  ptc->tc_bCaretShown = FALSE;
  // Word wrap was switched on directly in the member after Make had stepped the GUI, so the last
  // visible row is worked out again for the wrapped rows before painting.
  ptc->UpdateLastVisible();
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(guiGetAbsoluteBox(ptc));
  ptc->Paint(&dp);
  SaveImage();
  // The wrap width is the client width less the margin: "aaaa " is 31 pixels and "aaaa bbbb" would be 59, so
  // each word has its own row. A glyph's ink is 5 x 7 at (1, 1) in its cell.
  const Box2l box = guiGetClientBox(ptc);
  const PIX x0 = PIX(box.x0) + 8, y0 = PIX(box.y0);
  ASSERT_LT(FLOAT(box.x1 - box.x0 - 8), 59.0f);
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    // Three pixels down and two across lie inside a glyph's ink, which covers rows 1 to 7 and
    // columns 1 to 5 of its cell. x0 already includes the margin of 8.
    const PIX y = y0 + PIX(iRow * TESTFONT_CELL_HEIGHT) + 3;
    EXPECT_EQ(Pixel(x0 + 2, y), 0xFF000000) << "ink of the row's first letter, row " << iRow;
    // The space after a word has ink in the test font (every glyph has), up to 28 + 3 + 1 + 5.
    EXPECT_EQ(Pixel(x0 + 40, y), 0xFFFFFFFF) << "nothing after the row's word, row " << iRow;
  }
}

TEST_F(TextControlTest, TheReplaceDialogFindsThenReplacesAndFollowsItsTarget) {
  CTextControl *ptc = Make("one two one two");
  Caret(ptc, 0, 0);
  Run("Replace");
  StepUntilIdle();
  CFindReplaceDlg *pfrd = guiFindReplaceDialog();
  ASSERT_NE(pfrd, nullptr);
  EXPECT_EQ(std::string(pfrd->frd_vhFind.vh_value.ConstData()), "one") << "the word at the caret is offered";
  pfrd->frd_vhFind.vh_value = "TWO";
  pfrd->frd_vhReplace.vh_value = "2";
  pfrd->OnReplace(nullptr); // the selection is not the search text: only finds
  EXPECT_EQ(Text(), "one two one two");
  EXPECT_EQ(std::string(ptc->GetSelectedText().ConstData()), "two");
  pfrd->OnReplace(nullptr); // replaces and finds the next
  EXPECT_EQ(Text(), "one 2 one two");
  // "one 2 one " has ten characters, so the next match runs from 10 to 13. After a replacement the
  // dialog has the following match selected, ready for the next press.
  EXPECT_EQ(std::make_pair(ptc->tc_ptmAnchor->tm_iCharacter, ptc->tc_ptmCaret->tm_iCharacter),
            std::make_pair(INDEX(10), INDEX(13)));
  // A second Replace keeps the one dialog and its texts, retargeted to the control that opened it.
  CTextControl *ptc2 = guiCreateTextControl(guiGetRootNode(), guiRectFromLegacyValues(std::array<SLONG, 4>{0, 0, 50, 50}.data()),
                                            IDENT("Other"));
  CText *ptxt2 = memNew<CText>();
  ptxt2->SetText("two");
  ptc2->AttachText(ptxt2);
  // The Replace command takes the focused control as its target, so moving the focus is what
  // retargets the dialog.
  guiSetFocusedControl(ptc2);
  Run("Replace");
  StepUntilIdle();
  EXPECT_EQ(guiFindReplaceDialog(), pfrd);
  EXPECT_EQ(pfrd->GetTarget(), ptc2);
  EXPECT_EQ(std::string(pfrd->frd_vhReplace.vh_value.ConstData()), "2");
  // The target's destruction closes the dialog at the next idle step.
  guiDestroyNode(ptc2);
  IdleStep();
  EXPECT_EQ(pfrd->GetTarget(), nullptr);
  EXPECT_EQ(pfrd->GetHost(), nullptr);
  EXPECT_EQ(guiFindReplaceDialog(), nullptr);
  memDeleteObject(ptxt2);
}

// The context is the test's own counter, which must outlive the events that are sent to it.
INDEX CountEvent(void *pContext, CGuiObject *) {
  ++*static_cast<INDEX *>(pContext);
  return 1;
}

TEST_F(TextControlTest, ANewlyAttachedTextReportsItsChangeAtTheNextIdleStep) {
  CTextControl *ptc = Make("abc");
  INDEX ctEvents = 0;
  guiSubscribeEvent(ptc, IDENT("Text changed"), &ctEvents, &CountEvent, "TextControlTest");
  CText *ptxt2 = memNew<CText>();
  ptxt2->SetText("other");
  ptc->AttachText(ptxt2);
  IdleStep();
  // Attaching a different text counts as a change although nobody edited it. The event is sent at
  // idle time, not from within AttachText.
  EXPECT_EQ(ctEvents, 1);
  Caret(ptc, 0, 5);
  ptc->InsertText("!");
  IdleStep();
  EXPECT_EQ(ctEvents, 2);
  IdleStep();
  EXPECT_EQ(ctEvents, 2) << "no change, no event";
  // The fixture's text goes back into the control before the local one is deleted, so the control
  // doesn't hold a deleted text.
  ptc->AttachText(tct_ptxt);
  memDeleteObject(ptxt2);
}

// A text freed while the control shows it: the control lets go of it at the next idle step and then shows
// and edits nothing.
TEST_F(TextControlTest, ATextFreedWhileShownLeavesTheControlWithNone) {
  CTextControl *ptc = Make("abc\ndef");
  INDEX ctEvents = 0;
  guiSubscribeEvent(ptc, IDENT("Text changed"), &ctEvents, &CountEvent, "TextControlTest");
  memDeleteObject(tct_ptxt);
  // The member is cleared because the text is gone: TearDown would otherwise delete it a second
  // time.
  tct_ptxt = nullptr;
  // The control already answers null before it has had an idle step, so callers don't get the
  // freed text in between.
  EXPECT_EQ(ptc->GetText(), nullptr);
  IdleStep();
  EXPECT_EQ(ctEvents, 0) << "a text that is gone has not changed";
  // Without a text the edit is refused, and the typing, painting and idle step that follow have to
  // get by without one.
  EXPECT_FALSE(ptc->InsertText("x"));
  Type(TC_SC_A, "a");
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(guiGetAbsoluteBox(ptc));
  ptc->Paint(&dp);
  IdleStep();
  // A new text is taken as before.
  ptc->AttachText(tct_ptxt = memNew<CText>());
  tct_ptxt->SetText("new");
  IdleStep();
  // The text was filled after it had been attached. Both changes fall before the same idle step
  // and make a single event.
  EXPECT_EQ(ctEvents, 1);
  EXPECT_EQ(ptc->GetText(), tct_ptxt);
}

// A text that ends in a line feed: its end is before that line feed, so what is typed at the end of the text
// stays on the last row, and the lines that going to a line and the line count see are the rows shown.
TEST_F(TextControlTest, TypingAtTheEndOfATextThatEndsInALineFeedStaysOnItsLastLine) {
  CTextControl *ptc = Make("first\nsecond\n");
  // "second\n" has seven characters, so 7 is behind the line feed. The "x" goes in at 6, before
  // the line feed, and the caret ends at 7 after it.
  Caret(ptc, 1, 7); // after the line feed, where a click past the row's end could put it
  Type(TC_SC_A, "x");
  EXPECT_EQ(Text(), "first\nsecondx\n");
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(1), INDEX(7)));
  EXPECT_EQ(tct_ptxt->txt_chlHardLines.Count(), 2);
  ptc->GoToLineNumber(2.0f);
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(1), INDEX(0)));
  EXPECT_EQ(ptc->CountVisualRows(1), 1) << "the second line is one row";
}

// Answers the next prompt that runs: its text box gets the text, then Enter accepts it.
struct CPromptAnswer {
  // The test fills in pa_strText and the window pa_psw. The callback hands back in pa_strShown
  // what the box offered before it was overwritten, and sets pa_bDone so that one prompt gets one
  // answer.
  std::string pa_strText;
  std::string pa_strShown;
  BOOL pa_bDone = FALSE;
  CSystemWindow *pa_psw = nullptr;
};

// Searches the children depth first, going into a child before its next sibling, and returns the
// first edit control or null. The node passed in is not tested itself.
CEditControl *FirstEditControl(CGuiNode *pgn) {
  CStaticStackArray<CGuiNode *> agn;
  guiGetChildren(pgn, agn);
  for (INDEX i = 0; i < agn.Count(); i++) {
    CEditControl *pec = guiIsOfClass(agn[i], CEditControl::mdGetStaticType()) ? static_cast<CEditControl *>(agn[i])
                                                                              : FirstEditControl(agn[i]);
    if (pec != nullptr) return pec;
  }
  return nullptr;
}

void AnswerPrompt(void *pArgument) {
  CPromptAnswer *ppa = static_cast<CPromptAnswer *>(pArgument);
  CCommonDialog *pcdl = guiGetRunningCommonDialog();
  // The callback may run before the prompt is up, so it waits until a common dialog is running and
  // has its host.
  if (!ppa->pa_bDone && pcdl != nullptr && pcdl->GetHost() != nullptr) {
    CEditControl *pec = FirstEditControl(pcdl->GetHost());
    if (pec != nullptr) {
      ppa->pa_strShown = pec->GetText().ConstData();
      pec->SetText(ppa->pa_strText.c_str());
    }
    sysGetWindowBackend().InjectKey(ppa->pa_psw->sw_hwHandle, TC_SC_ENTER, TRUE, "\r");
    sysGetWindowBackend().InjectKey(ppa->pa_psw->sw_hwHandle, TC_SC_ENTER, FALSE, "");
    // The callback goes on being called after the answer; without this mark it would send Enter
    // again.
    ppa->pa_bDone = TRUE;
  }
  // Keeps the message loop turning so that the callback is called again while it waits for the
  // prompt.
  sysWakeMessageLoop();
}

TEST_F(TextControlTest, GoToLineAndFindAskThroughTheirPrompts) {
  CTextControl *ptc = Make("one\ntwo\nthree");
  Caret(ptc, 2, 3);
  CPromptAnswer pa;
  pa.pa_strText = "2.7";
  pa.pa_psw = MainWindow();
  // Run returns only after the prompt has closed, so the answer has to come from inside the
  // prompt's loop. The callback is therefore set up before the command.
  guiAddIdleCallback(&AnswerPrompt, &pa);
  Run("GoToLine");
  EXPECT_TRUE(pa.pa_bDone);
  EXPECT_EQ(pa.pa_strShown.substr(0, 1), "3") << "the caret's line is offered";
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(1), INDEX(0)));

  // The object is reset in place, because the callback is still registered with its address.
  // Clearing pa_bDone lets it answer the second prompt.
  pa = CPromptAnswer();
  pa.pa_strText = "HRE";
  pa.pa_psw = MainWindow();
  Caret(ptc, 0, 1);
  guiSetFocusedControl(ptc); // the closed prompt had the focus
  StepUntilIdle();
  Run("Find");
  EXPECT_TRUE(pa.pa_bDone);
  EXPECT_EQ(pa.pa_strShown, "one") << "the word at the caret is offered";
  // "HRE" is found inside "three": neither case nor word borders matter here.
  EXPECT_EQ(std::string(ptc->GetSelectedText().ConstData()), "hre");
  // The callback holds a pointer to a local variable, so it is removed before that goes out of
  // scope.
  guiRemoveIdleCallback(&AnswerPrompt, &pa);
}

TEST_F(TextControlTest, TheMouseSelectsByDragAndByWordAndTheWheelScrollsWithoutTheCaret) {
  std::string str = "hello world\nab cd";
  for (int i = 0; i < 40; i++) str += "\nrow";
  CTextControl *ptc = Make(str.c_str());
  const Box2l box = guiGetClientBox(ptc);
  // Characters start 8 pixels into the client area and are 7 wide (a space 3); rows are 12 high.
  auto fAt = [&](SLONG x, SLONG y) { return Vector2l{box.x0 + 8 + x, box.y0 + y}; };
  CWindowBackend &wb = sysGetWindowBackend();
  const HostWindow hw = MainWindow()->sw_hwHandle;
  // x 8 is one pixel past the start of "e" at 7, so the press puts the caret and the fixed end of
  // the drag at character 1.
  wb.InjectMouseMove(hw, fAt(7 + 1, 2));
  wb.InjectMouseButton(hw, fAt(7 + 1, 2), HMB_LEFT, TRUE);
  PumpMessages();
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(0), INDEX(1)));
  wb.InjectMouseMove(hw, fAt(7 + 7 + 3 + 1, 12 + 2)); // over the c of "ab cd"
  PumpMessages();
  wb.InjectMouseButton(hw, fAt(7 + 7 + 3 + 1, 12 + 2), HMB_LEFT, FALSE);
  PumpMessages();
  // On the second row "c" starts at 7 + 7 + 3 = 17 and the pointer is at 18, so the drag ends at
  // (1, 3), in front of it. The selection runs from there back to (0, 1).
  EXPECT_EQ(std::string(ptc->GetSelectedText().ConstData()), "ello world\nab ");
  EXPECT_EQ(ptc->tc_iPreferredColumn, 3);

  // "hello " is 5 * 7 + 3 = 38 wide and the point eight further is in the second letter of
  // "world". Extending from there to both sides selects the word.
  wb.InjectMouseButton(hw, fAt(5 * 7 + 3 + 8, 2), HMB_LEFT, TRUE, TRUE); // a double click on "world"
  wb.InjectMouseButton(hw, fAt(5 * 7 + 3 + 8, 2), HMB_LEFT, FALSE);
  PumpMessages();
  EXPECT_EQ(std::string(ptc->GetSelectedText().ConstData()), "world");

  const auto pairCaret = CaretAt(ptc);
  const INDEX iFirst = ptc->tc_ptmFirstVisible->tm_iHardLine;
  wb.InjectWheel(hw, fAt(20, 20), -120);
  PumpMessages();
  // A negative wheel step moves the view down by the number of rows in the preferences. The caret
  // stays where it was, even if that takes it out of view.
  EXPECT_EQ(ptc->tc_ptmFirstVisible->tm_iHardLine, iFirst + guiGetTextControlPreferences()->tcp_iWheelLines);
  EXPECT_EQ(CaretAt(ptc), pairCaret);
}

TEST_F(TextControlTest, EditingAndMovingCommands) {
  struct Case {
    const char *strText;
    INDEX iLine, iCharacter;
    const char *strCommand;
    const char *strResult;
    INDEX iToLine, iToCharacter;
  };
  // DeleteLine on the last line keeps the line feed before it, so the caret has the empty end of
  // "ab\n" to stand on. CursorLeft from a line's start goes to the end of the line above, in front
  // of its line feed, and CursorRight goes the other way. CursorWordRight stops at the
  // parenthesis, not just at spaces.
  const Case acase[] = {
      {"ab\ncd", 1, 1, "InsertLine", "ab\n\ncd", 1, 0},
      {"ab\ncd\nef", 1, 1, "DeleteLine", "ab\nef", 1, 0},
      {"ab\ncd", 1, 1, "DeleteLine", "ab\n", 1, 0},
      {"foo bar", 0, 7, "DeleteWordLeft", "foo ", 0, 4},
      {"foo bar", 0, 0, "DeleteWordRight", "bar", 0, 0},
      {"ab\ncd", 0, 0, "CursorEnd", "ab\ncd", 0, 2},
      {"ab\ncd", 1, 0, "CursorEnd", "ab\ncd", 1, 2},
      {"ab\ncd", 0, 1, "CursorEOF", "ab\ncd", 1, 2},
      {"ab\ncd", 1, 1, "CursorBOF", "ab\ncd", 0, 0},
      {"ab\ncd", 1, 0, "CursorLeft", "ab\ncd", 0, 2},
      {"ab\ncd", 0, 2, "CursorRight", "ab\ncd", 1, 0},
      {"abc\nd", 0, 2, "CursorDown", "abc\nd", 1, 0}, // no further than the row's last character
      {"abc\nd", 1, 1, "CursorUp", "abc\nd", 0, 1},
      {"x(y)", 0, 0, "CursorWordRight", "x(y)", 0, 1},
  };
  CTextControl *ptc = Make("");
  for (const Case &c : acase) {
    SCOPED_TRACE(std::string(c.strCommand) + " on " + c.strText);
    tct_ptxt->SetText(c.strText);
    Caret(ptc, c.iLine, c.iCharacter);
    // CursorUp and CursorDown go by the preferred column, which would otherwise still hold the
    // value of an earlier case.
    ptc->tc_iPreferredColumn = c.iCharacter;
    EXPECT_EQ(Run(c.strCommand), 1);
    EXPECT_EQ(Text(), c.strResult);
    EXPECT_EQ(CaretAt(ptc), std::make_pair(c.iToLine, c.iToCharacter));
    EXPECT_TRUE(ptc->IsSelectionEmpty());
  }
  // A selection collapses to its earlier end on Left, and SelectAll spans the text.
  tct_ptxt->SetText("ab\ncd");
  Run("SelectAll");
  EXPECT_EQ(std::string(ptc->GetSelectedText().ConstData()), "ab\ncd");
  Run("CursorLeft");
  EXPECT_EQ(CaretAt(ptc), std::make_pair(INDEX(0), INDEX(0)));
  EXPECT_TRUE(ptc->IsSelectionEmpty());
}

TEST_F(TextControlTest, ChangeAttributesCyclesTheSelectionThroughTheTable) {
  CTextControl *ptc = Make("abc");
  // Two copies of the first entry give the table three entries, 0 to 2; their contents don't
  // matter, since the test looks at the indices.
  tct_ptxt->txt_aatAttributes.Push(tct_ptxt->txt_aatAttributes[0]);
  tct_ptxt->txt_aatAttributes.Push(tct_ptxt->txt_aatAttributes[0]);
  Place(*ptc->tc_ptmAnchor, 0, 1);
  Place(*ptc->tc_ptmCaret, 0, 3);
  // The selected characters start at 0 and go to 1 and 2, then wrap to 0 and on to 1. The first
  // character is outside the selection and keeps 0.
  const int aiExpected[] = {1, 2, 0, 1};
  for (int iExpected : aiExpected) {
    Run("ChangeAttributes");
    const CStaticStackArray<UBYTE> &aub = tct_ptxt->txt_chlHardLines[0]->hl_aubAttributes;
    EXPECT_EQ(std::vector<int>({aub[0], aub[1], aub[2]}), std::vector<int>({0, iExpected, iExpected}));
  }
}

TEST_F(TextControlTest, PointsAboveAndBelowTheVisibleRowsScrollOneRow) {
  std::string str = "top";
  for (int i = 0; i < 40; i++) str += "\nrow";
  CTextControl *ptc = Make(str.c_str());
  INDEX iLine = -1, iColumn = -1;
  const INDEX iLast = ptc->tc_ptmLastVisible->tm_iHardLine;
  ASSERT_TRUE(ptc->HitTest({20, 5000}, iLine, iColumn));
  // A point below gives the row that was last before the scroll, while the view has already moved
  // down by one.
  EXPECT_EQ(iLine, iLast);
  EXPECT_EQ(ptc->tc_ptmFirstVisible->tm_iHardLine, 1);
  EXPECT_EQ(ptc->tc_ptmLastVisible->tm_iHardLine, iLast + 1);
  ASSERT_TRUE(ptc->HitTest({8, -3}, iLine, iColumn));
  // A point above scrolls back by one and gives the row that has just come into view, row 0.
  EXPECT_EQ(ptc->tc_ptmFirstVisible->tm_iHardLine, 0);
  EXPECT_EQ(std::make_pair(iLine, iColumn), std::make_pair(INDEX(0), INDEX(0)));
}

// A source with one object, the text, at index 0; other indices give an empty pointer. It doesn't
// own the text, so the test deletes it.
class CTextSource : public CDataSource {
public:
  CText *ts_ptxt = nullptr;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX i) override {
    return i == 0 ? CMetaPointer(CText::mdGetStaticType(), ts_ptxt) : CMetaPointer();
  }
};

TEST_F(TextControlTest, ABoundTextIsAttachedAndStoredBack) {
  CTextControl *ptc = Make("");
  CText *ptxtBound = memNew<CText>();
  ptxtBound->SetText("bound");
  CTextSource ts;
  ts.ts_ptxt = ptxtBound;
  ptc->SetDataPath(CDataPath(&ts), "");
  // Setting the path attaches the source's own text at once. The control edits that object in
  // place, so the source has the "!" without a copy being made.
  EXPECT_EQ(ptc->GetText(), ptxtBound);
  Caret(ptc, 0, 5);
  EXPECT_TRUE(ptc->InsertText("!"));
  ptc->StoreToData();
  EXPECT_EQ(std::string(ptxtBound->txt_chlHardLines[0]->hl_strLine.ConstData()), "bound!");
  // The idle refresh of a bound control never reloads the text it edits.
  EXPECT_FALSE(ptc->UpdateFromData());
  // Source and text are local to this test: the path is cleared and the fixture's text attached
  // before either goes away.
  ptc->ClearDataPath();
  ptc->AttachText(tct_ptxt);
  memDeleteObject(ptxtBound);
}

TEST_F(TextControlTest, TheCaretBlinksEveryHalfSecondWhileFocused) {
  CTextControl *ptc = Make("abc");
  const SLONG aslOther[4] = {0, 100, 50, 120};
  CTextControl *ptcOther = guiCreateTextControl(guiGetRootNode(), guiRectFromLegacyValues(aslOther), IDENT("Other"));
  // Make has given the first control the focus already, so it is moved to another control and back
  // to start a fresh blink period.
  guiSetFocusedControl(ptcOther);
  StepUntilIdle();
  EXPECT_FALSE(ptc->tc_bCaretShown) << "losing the focus hides the caret";
  guiSetFocusedControl(ptc);
  StepUntilIdle();
  EXPECT_TRUE(ptc->tc_bCaretShown);
  AdvanceClock(499);
  StepUntilIdle();
  EXPECT_TRUE(ptc->tc_bCaretShown);
  // 499 + 2 = 501 milliseconds since the focus came back, just past the half second; the steps
  // before and after it close in on the border from both sides.
  AdvanceClock(2);
  StepUntilIdle();
  EXPECT_FALSE(ptc->tc_bCaretShown);
  AdvanceClock(500);
  StepUntilIdle();
  EXPECT_TRUE(ptc->tc_bCaretShown);
  // A caret move shows the caret and starts the period again.
  AdvanceClock(500);
  StepUntilIdle();
  ASSERT_FALSE(ptc->tc_bCaretShown);
  // The caret is in its hidden half when it is moved, so its showing again comes from the move and
  // not from the clock.
  Run("CursorRight");
  EXPECT_TRUE(ptc->tc_bCaretShown);
  AdvanceClock(400);
  StepUntilIdle();
  EXPECT_TRUE(ptc->tc_bCaretShown);
}

TEST_F(TextControlTest, EnterKeepsTheReplaceDialogAndEscapeClosesIt) {
  Make("abc");
  Run("Replace");
  StepUntilIdle();
  CFindReplaceDlg *pfrd = guiFindReplaceDialog();
  ASSERT_NE(pfrd, nullptr);
  // Accept refuses to close the dialog, which is why Enter leaves it open.
  EXPECT_FALSE(pfrd->Accept());
  Type(TC_SC_ENTER, "\r");
  // Dialogs may close at idle time, so a full idle step passes before the dialog is checked to be
  // still there.
  IdleStep();
  EXPECT_EQ(guiFindReplaceDialog(), pfrd);
  ASSERT_NE(pfrd->GetHost(), nullptr);
  Type(0x01, ""); // Escape
  IdleStep();
  EXPECT_EQ(guiFindReplaceDialog(), nullptr);
}

// Gives access by data path to the shared preferences object, so that the test can post a change
// to it as an editor of the preferences would.
class CPreferencesSource : public CDataSource {
public:
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX i) override {
    return i == 0 ? CMetaPointer(CTextControlPreferences::mdGetStaticType(), guiGetTextControlPreferences())
                  : CMetaPointer();
  }
};

TEST_F(TextControlTest, EditedPreferenceColoursGoToEveryTextsPlainCharacters) {
  Make("abc");
  // This text is attached to no control, so it shows that the colours reach texts that aren't on
  // display.
  CText *ptxtOther = memNew<CText>();
  CTextControlPreferences *ptcp = guiGetTextControlPreferences();
  // The preferences outlive the test, so the old colours are kept and put back at the end, with
  // another posted change that carries them to the texts.
  const COLOR colInk = ptcp->tcp_colNormalTextColor, colPaper = ptcp->tcp_colNormalBackColor;
  CPreferencesSource ps;
  CDataPath dp;
  ASSERT_TRUE(CDataPath(&ps).FindByCodeName(dp, "tcp_colNormalTextColor"));
  ptcp->tcp_colNormalTextColor = 0xFF112233;
  ptcp->tcp_colNormalBackColor = 0xFF445566;
  // Writing the members tells nobody; the posted change does. The path names the text colour
  // alone, yet both ink and paper are copied to entry 0 of the texts' attributes.
  CDataPath::PostChange(dp, 0);
  for (CText *ptxt : {tct_ptxt, ptxtOther}) {
    EXPECT_EQ(ptxt->txt_aatAttributes[0].at_colInk, 0xFF112233u);
    EXPECT_EQ(ptxt->txt_aatAttributes[0].at_colPaper, 0xFF445566u);
  }
  ptcp->tcp_colNormalTextColor = colInk;
  ptcp->tcp_colNormalBackColor = colPaper;
  CDataPath::PostChange(dp, 0);
  memDeleteObject(ptxtOther);
}

} // namespace
