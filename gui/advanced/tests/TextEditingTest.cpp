#include "gui/advanced/TextEditing.h"

#include "core/base/Memory.h"

#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TextEditingTest : public CGuiTestFixture {
protected:
  void TearDown() override {
    for (CText *ptxt : tet_aptxt) memDeleteObject(ptxt);
    tet_aptxt.clear();
    CGuiTestFixture::TearDown();
  }
  // Texts live on the engine heap, where handles can mark them.
  CText &NewText(const char *strText) {
    CText *ptxt = memNew<CText>();
    ptxt->SetText(strText);
    tet_aptxt.push_back(ptxt);
    return *ptxt;
  }
  std::vector<CText *> tet_aptxt;

  static std::vector<std::string> Lines(const CText &txt) {
    std::vector<std::string> astr;
    for (const CHardLine *phl : txt.txt_chlHardLines) astr.emplace_back(phl->hl_strLine.ConstData());
    return astr;
  }
  static std::vector<int> Attributes(const CText &txt, INDEX iLine) {
    std::vector<int> ai;
    for (UBYTE ub : txt.txt_chlHardLines[iLine]->hl_aubAttributes) ai.push_back(ub);
    return ai;
  }
  static CTextMarker At(CText &txt, INDEX iLine, INDEX iCharacter) {
    CTextMarker tm(&txt);
    tm.tm_iHardLine = iLine;
    tm.tm_iCharacter = iCharacter;
    return tm;
  }
};

TEST_F(TextEditingTest, InsertingLinesSplitsTheLineAndGivesNewCharactersAttributeZero) {
  CText &txt = NewText("xyz");
  for (INDEX i = 0; i < 3; i++) txt.txt_chlHardLines[0]->hl_aubAttributes[i] = UBYTE(5 + i);
  const SQUAD sqBefore = txt.GetModification();
  CTextMarker tmEnd;
  txtInsertWithUndo("a\nb", txt, At(txt, 0, 2), tmEnd);
  EXPECT_EQ(Lines(txt), (std::vector<std::string>{"xya\n", "bz"}));
  EXPECT_EQ(tmEnd.tm_iHardLine, 1);
  EXPECT_EQ(tmEnd.tm_iCharacter, 1);
  EXPECT_EQ(Attributes(txt, 0), (std::vector<int>{5, 6, 0, 0}));
  EXPECT_EQ(Attributes(txt, 1), (std::vector<int>{0, 7}));
  EXPECT_EQ(txt.GetModification(), sqBefore + 1);
}

TEST_F(TextEditingTest, DeletingAcrossLinesJoinsTheEnds) {
  CText &txt = NewText("ab\ncd\nef");
  CTextMarker tmOut;
  EXPECT_TRUE(txtDeleteWithUndo(txt, At(txt, 2, 1), At(txt, 0, 2), tmOut));
  EXPECT_EQ(Lines(txt), (std::vector<std::string>{"abf"}));
  EXPECT_EQ(Attributes(txt, 0).size(), 3u);
  EXPECT_EQ(tmOut.tm_iHardLine, 0);
  EXPECT_EQ(tmOut.tm_iCharacter, 2);
}

TEST_F(TextEditingTest, UndoAndRedoRestoreTextAndStamp) {
  CText &txt = NewText("one\ntwo");
  const SQUAD sqStart = txt.GetModification();
  CTextInsertAction ins;
  ins.tja_htxtText = &txt;
  ins.tja_strText = "X\nY";
  ins.tja_tmStart = At(txt, 1, 1);
  txtInsert(ins.tja_strText, &txt, ins.tja_tmStart, ins.tja_tmEnd, +1);
  EXPECT_EQ(Lines(txt), (std::vector<std::string>{"one\n", "tX\n", "Ywo"}));
  ins.Undo();
  EXPECT_EQ(Lines(txt), (std::vector<std::string>{"one\n", "two"}));
  EXPECT_EQ(txt.GetModification(), sqStart);
  ins.Redo();
  EXPECT_EQ(Lines(txt), (std::vector<std::string>{"one\n", "tX\n", "Ywo"}));
  EXPECT_EQ(txt.GetModification(), sqStart + 1);

  CTextDeleteAction del;
  del.tja_htxtText = &txt;
  del.tja_tmStart = At(txt, 0, 2);
  del.tja_tmEnd = At(txt, 2, 1);
  del.tja_strText = txtGetRange(txt, del.tja_tmStart, del.tja_tmEnd);
  EXPECT_EQ(std::string(del.tja_strText.ConstData()), "e\ntX\nY");
  del.Redo();
  EXPECT_EQ(Lines(txt), (std::vector<std::string>{"onwo"}));
  del.Undo();
  EXPECT_EQ(Lines(txt), (std::vector<std::string>{"one\n", "tX\n", "Ywo"}));
  EXPECT_EQ(txt.GetModification(), sqStart + 1);
}

TEST_F(TextEditingTest, EachEditIsOneJournalRecordAndAnEmptyOneIsNone) {
  CText &txt = NewText("abc");
  const INDEX ctBefore = guiGetJournalChangeCount();
  CTextMarker tmOut;
  EXPECT_TRUE(txtDeleteWithUndo(txt, At(txt, 0, 1), At(txt, 0, 1), tmOut));
  CTextMarker tmEnd;
  txtInsertWithUndo("", txt, At(txt, 0, 1), tmEnd);
  EXPECT_EQ(guiGetJournalChangeCount(), ctBefore) << "empty edits record nothing";
  txtInsertWithUndo("xy", txt, At(txt, 0, 1), tmEnd);
  // A group opened, one entry, a group closed with its entry: two counted changes.
  EXPECT_EQ(guiGetJournalChangeCount(), ctBefore + 2);
  EXPECT_TRUE(txtDeleteWithUndo(txt, At(txt, 0, 0), At(txt, 0, 2), tmOut));
  EXPECT_EQ(guiGetJournalChangeCount(), ctBefore + 4);
  EXPECT_FALSE(txtDeleteWithUndo(txt, At(txt, 0, 0), At(txt, 3, 0), tmOut));
  EXPECT_EQ(guiGetJournalChangeCount(), ctBefore + 4);
  EXPECT_EQ(Lines(txt), (std::vector<std::string>{"ybc"}));
}

TEST_F(TextEditingTest, CharacterAndWordMoves) {
  CText &txt = NewText("ab cd\n(abc\nx_1+y");
  struct Case {
    const char *strMove;
    INDEX iLine, iCharacter;
    BOOL bMoved;
    INDEX iToLine, iToCharacter;
  };
  const Case acase[] = {
      {"left", 1, 0, TRUE, 0, 5},    // onto the line feed of the line above
      {"left", 0, 0, FALSE, 0, 0},
      {"right", 0, 5, TRUE, 1, 0},
      {"right", 2, 4, TRUE, 2, 5},   // the last character to the end
      {"right", 2, 5, FALSE, 2, 5},
      {"wordright", 0, 0, TRUE, 0, 3},  // over "ab" and the blank
      {"wordright", 0, 5, TRUE, 1, 0},
      {"wordright", 2, 0, TRUE, 2, 3},  // "x_1" is one word
      {"wordright", 2, 4, TRUE, 2, 5},
      {"wordright", 2, 5, FALSE, 2, 5},
      {"wordleft", 1, 4, TRUE, 1, 1},   // stops before the a, not before the parenthesis
      {"wordleft", 0, 3, TRUE, 0, 0},   // back over the blank and "ab"
      {"wordleft", 1, 0, TRUE, 0, 5},
      {"wordleft", 0, 0, FALSE, 0, 0},
  };
  for (const Case &c : acase) {
    CTextMarker tm = At(txt, c.iLine, c.iCharacter);
    const std::string strMove = c.strMove;
    BOOL bMoved = FALSE;
    if (strMove == "left") bMoved = txtCharLeft(tm);
    if (strMove == "right") bMoved = txtCharRight(tm);
    if (strMove == "wordright") bMoved = txtWordRight(tm);
    if (strMove == "wordleft") bMoved = txtWordLeft(tm);
    EXPECT_EQ(bMoved, c.bMoved) << c.strMove << " from " << c.iLine << "," << c.iCharacter;
    EXPECT_EQ(tm.tm_iHardLine, c.iToLine) << c.strMove << " from " << c.iLine << "," << c.iCharacter;
    EXPECT_EQ(tm.tm_iCharacter, c.iToCharacter) << c.strMove << " from " << c.iLine << "," << c.iCharacter;
  }
}

TEST_F(TextEditingTest, ClampKeepsMarkersOffLineEnds) {
  CText &txt = NewText("ab\ncd");
  struct Case {
    INDEX iLine, iCharacter, iToLine, iToCharacter;
  };
  const Case acase[] = {{0, 9, 0, 2}, {1, 9, 1, 2}, {5, 0, 1, 0}, {-1, -3, 0, 0}};
  for (const Case &c : acase) {
    CTextMarker tm = At(txt, c.iLine, c.iCharacter);
    txtClampMarker(tm);
    EXPECT_EQ(tm.tm_iHardLine, c.iToLine);
    EXPECT_EQ(tm.tm_iCharacter, c.iToCharacter);
  }
}

TEST_F(TextEditingTest, AttributeBytesOfLoadedLinesThatDoNotMatchAreEvenedOut) {
  CText &txt = NewText("abcd");
  txt.txt_chlHardLines[0]->hl_aubAttributes.Clear(); // a damaged text: no attribute bytes at all
  CTextMarker tmEnd;
  txtInsertWithUndo("\n", txt, At(txt, 0, 2), tmEnd);
  EXPECT_EQ(Attributes(txt, 0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Attributes(txt, 1), (std::vector<int>{0, 0}));
}

// The pointer blocks of the line lists belong to no type: each time one grows, its old block is freed and a
// new one taken. Grown by a fixed step, a paste of n lines would do that about n / 16 times for each list.
ULONG PointerBlockOperations() { return memStatsOf<void>()->as_ctOperations; }

TEST_F(TextEditingTest, APasteOfManyLinesAndTheUndoOfItsDeletionGrowTheLineListsGeometrically) {
  const INDEX ctLines = 4000;
  std::string strPaste;
  for (INDEX i = 0; i < ctLines; i++) strPaste += "line " + std::to_string(i) + "\n";
  CText &txt = NewText("head\ntail");
  // Grown by half each time from 16 lines, 4,000 lines take about 14 new blocks (two operations each); the
  // list of the new lines is sized once. A fixed step of 16 would take some 250 for each list.
  const ULONG ulBound = 100;
  ULONG ulBefore = PointerBlockOperations();
  CTextMarker tmEnd;
  txtInsertWithUndo(strPaste.c_str(), txt, At(txt, 1, 0), tmEnd);
  EXPECT_LT(PointerBlockOperations() - ulBefore, ulBound) << "the paste";
  ASSERT_EQ(txt.txt_chlHardLines.Count(), ctLines + 2);
  EXPECT_EQ(tmEnd.tm_iHardLine, ctLines + 1);
  EXPECT_EQ(std::string(txt.txt_chlHardLines[ctLines]->hl_strLine.ConstData()), "line 3999\n");

  // The deletion of the pasted lines, undone: the lines come back through the same insertion.
  CText &txtLong = NewText((std::string("head\n") + strPaste + "tail").c_str());
  CTextDeleteAction del;
  del.tja_htxtText = &txtLong;
  del.tja_tmStart = At(txtLong, 1, 0);
  del.tja_tmEnd = At(txtLong, ctLines + 1, 0);
  del.tja_strText = txtGetRange(txtLong, del.tja_tmStart, del.tja_tmEnd);
  del.Redo();
  ASSERT_EQ(Lines(txtLong), (std::vector<std::string>{"head\n", "tail"}));
  txtLong.txt_chlHardLines.Resize(2); // as a text that was short from the start
  ulBefore = PointerBlockOperations();
  del.Undo();
  EXPECT_LT(PointerBlockOperations() - ulBefore, ulBound) << "the undo";
  ASSERT_EQ(txtLong.txt_chlHardLines.Count(), ctLines + 2);
  EXPECT_EQ(std::string(txtLong.txt_chlHardLines[1]->hl_strLine.ConstData()), "line 0\n");
}

// A loaded text may end in a line feed, which then ends its last line: the end of the text is before it, so
// that what is typed at the end stays on that line, as its row shows it, and the bytes keep their final line
// feed.
TEST_F(TextEditingTest, TheEndOfATextThatEndsInALineFeedIsBeforeIt) {
  struct Case {
    const char *strLoaded;
    INDEX iEndLine, iEndCharacter;            // where the end of the text is
    std::vector<std::string> astrAfterTyping; // "x" typed there
  };
  const Case acase[] = {
      {"first\nsecond\n", 1, 6, {"first\n", "secondx\n"}},
      {"first\nsecond", 1, 6, {"first\n", "secondx"}},
      {"\n", 0, 0, {"x\n"}},
      {"", 0, 0, {"x"}},
      {"a\r\n", 0, 2, {"a\rx\n"}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strLoaded);
    CText &txt = NewText(c.strLoaded);
    CTextMarker tmEnd(&txt);
    txtMoveToEnd(tmEnd);
    EXPECT_EQ(std::make_pair(tmEnd.tm_iHardLine, tmEnd.tm_iCharacter), std::make_pair(c.iEndLine, c.iEndCharacter));
    EXPECT_TRUE(txtIsAtEnd(tmEnd));
    EXPECT_FALSE(txtCharRight(tmEnd)) << "nothing lies beyond the end";
    // A marker left after the line feed is brought back before it.
    CTextMarker tmPast = At(txt, c.iEndLine, c.iEndCharacter + 1);
    txtClampMarker(tmPast);
    EXPECT_EQ(tmPast.tm_iCharacter, c.iEndCharacter);
    txtInsertWithUndo("x", txt, tmEnd, tmEnd);
    EXPECT_EQ(Lines(txt), c.astrAfterTyping);
  }
}

} // namespace
