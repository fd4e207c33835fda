/*
 * Tests the text prompt, the number prompt and the number parser behind it. The prompts block, so
 * a test first scripts what happens inside, then calls guiAskForText or guiAskForValue and checks
 * the return value and the variable passed in. EndPrompt covers the five ways to end a prompt, and
 * Show opens one only to measure it. The layout tests compute their expected pixels from the fixed
 * character sizes of the test font.
 */
#include "gui/commondialogs/EntryDialogs.h"

#include "gui/augments/ModalAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/ButtonControl.h"
#include "gui/controls/EditControl.h"
#include "gui/controls/LabelControl.h"
#include "gui/core/GuiNode.h"
#include "gui/commondialogs/tests/CommonDialogTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class EntryDialogsTest : public CCommonDialogTest {
public:
  // The prompt's box.
  static CEditControl *Box(CCommonDialog *pcdl) {
    const std::vector<CEditControl *> apec = ControlsOf<CEditControl>(pcdl);
    return apec.empty() ? nullptr : apec[0];
  }
};

// How a step ends a prompt after the box was given a new text.
enum class End { Ok, Enter, Cancel, Escape, Close };

// The buttons are pressed directly, while Enter and Escape go through the window's queue and so
// take effect only when the modal loop fetches them. The fixture is passed in because posting a
// key is not static.
void EndPrompt(CCommonDialogTest &t, CCommonDialog *pcdl, End e) {
  switch (e) {
  case End::Ok: CCommonDialogTest::Press(CCommonDialogTest::FindByCaption(pcdl, "Ok")); break;
  case End::Enter: t.PostKey(SC_ENTER); break;
  case End::Cancel: CCommonDialogTest::Press(CCommonDialogTest::FindByCaption(pcdl, "Cancel")); break;
  case End::Escape: t.PostKey(SC_ESCAPE); break;
  case End::Close: guiRequestClose(pcdl->GetHost(), TRUE); break;
  }
}

// The new text is set in one pass and the prompt ended in the next. For the three ways that
// cancel, the variable must still hold "before" although the box already showed "edited".
TEST_F(EntryDialogsTest, OnlyOkAndEnterHandTheEditedTextBack) {
  struct Case {
    const char *strName;
    End e;
    BOOL bResult;
    const char *strText;
  };
  const Case acase[] = {
      {"Ok", End::Ok, TRUE, "edited"},          {"Enter", End::Enter, TRUE, "edited"},
      {"Cancel", End::Cancel, FALSE, "before"}, {"Escape", End::Escape, FALSE, "before"},
      {"close", End::Close, FALSE, "before"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    std::string strShown;
    Script({[&](CCommonDialog *pcdl) {
              strShown = Box(pcdl)->GetText().ConstData();
              Box(pcdl)->SetText("edited");
            },
            [&](CCommonDialog *pcdl) { EndPrompt(*this, pcdl, c.e); }});
    CString strText = "before";
    EXPECT_EQ(guiAskForText("Rename", "Name:", strText), c.bResult);
    EXPECT_EQ(strShown, "before");
    EXPECT_EQ(std::string(strText.ConstData()), c.strText);
    EXPECT_EQ(guiGetRunningCommonDialog(), nullptr);
    // A depth of 0 shows that the nested loop was left as well, so the next case starts clean.
    EXPECT_EQ(guiGetModalDepth(), 0);
  }
}

// No step sets the focus, so the letters arrive only if the prompt focuses its box itself. Enter
// is posted one pass later, behind the three letters in the queue.
TEST_F(EntryDialogsTest, TypedTextGoesToTheFocusedBox) {
  Script({[&](CCommonDialog *) { PostText("abc"); }, [&](CCommonDialog *) { PostKey(SC_ENTER); }});
  CString strText = "";
  EXPECT_TRUE(guiAskForText("Find", "Find what:", strText));
  EXPECT_EQ(std::string(strText.ConstData()), "abc");
}

TEST_F(EntryDialogsTest, TheNumberPromptAcceptsOnlyNumbers) {
  struct Case {
    const char *strName;
    const char *strTyped;
    End e;
    BOOL bResult;
    FLOAT fValue;
  };
  // " -3 " shows that blanks around the number are accepted. The cancelling cases expect the 7
  // that the variable held before the call, not the 12.5 typed.
  const Case acase[] = {
      {"Ok", "12.5", End::Ok, TRUE, 12.5f},          {"Enter", " -3 ", End::Enter, TRUE, -3.0f},
      {"Cancel", "12.5", End::Cancel, FALSE, 7.0f},  {"Escape", "12.5", End::Escape, FALSE, 7.0f},
      {"close", "12.5", End::Close, FALSE, 7.0f},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    std::string strShown;
    Script({[&](CCommonDialog *pcdl) {
              strShown = Box(pcdl)->GetText().ConstData();
              Box(pcdl)->SetText(c.strTyped);
            },
            [&](CCommonDialog *pcdl) { EndPrompt(*this, pcdl, c.e); }});
    FLOAT fValue = 7.0f;
    EXPECT_EQ(guiAskForValue("Go to line", "Line:", fValue), c.bResult);
    // The starting value 7.0 is shown without a decimal point or trailing zeros.
    EXPECT_EQ(strShown, "7");
    EXPECT_EQ(fValue, c.fValue);
  }
}

// The third step can run only if the refused text left the prompt open; had it closed, the call
// would have returned and bStillOpen would still be FALSE. The corrected text then proves that the
// refusal did not block a later accept.
TEST_F(EntryDialogsTest, ATextThatIsNoNumberKeepsTheNumberPromptOpen) {
  for (const End e : {End::Ok, End::Enter}) {
    BOOL bStillOpen = FALSE;
    Script({[&](CCommonDialog *pcdl) { Box(pcdl)->SetText("twelve"); },
            [&](CCommonDialog *pcdl) { EndPrompt(*this, pcdl, e); },
            [&](CCommonDialog *pcdl) {
              bStillOpen = pcdl->GetHost() != nullptr;
              // Mended, the number is taken after all.
              Box(pcdl)->SetText("4");
            },
            [&](CCommonDialog *pcdl) { EndPrompt(*this, pcdl, End::Ok); }});
    FLOAT fValue = 7.0f;
    EXPECT_TRUE(guiAskForValue("Go to line", "Line:", fValue));
    EXPECT_TRUE(bStillOpen);
    EXPECT_EQ(fValue, 4.0f);
  }
}

// The parser needs no GUI, so this is a plain test without the fixture.
TEST(EntryNumbers, OnlyAWholeFiniteNumberParses) {
  struct Case {
    const char *strText;
    BOOL bNumber;
    FLOAT fValue;
  };
  // "12a" and "1 2" begin with a number but leave a rest, so the whole text has to be consumed.
  // "1e99" is well formed but too large for a finite FLOAT, and "nan" and "inf" are refused
  // although they name floating-point values.
  const Case acase[] = {
      {"12", TRUE, 12.0f}, {" 1.5e1 ", TRUE, 15.0f}, {"-0.25", TRUE, -0.25f}, {"", FALSE, 0},
      {"  ", FALSE, 0},    {"12a", FALSE, 0},        {"abc", FALSE, 0},       {"1e99", FALSE, 0},
      {"nan", FALSE, 0},   {"inf", FALSE, 0},        {"1 2", FALSE, 0},
  };
  for (const Case &c : acase) {
    FLOAT f = -1.0f;
    EXPECT_EQ(guiParseEntryNumber(c.strText, f), c.bNumber) << c.strText;
    // The output is compared only on success; what it holds after a refusal is left open.
    if (c.bNumber) {
      EXPECT_EQ(f, c.fValue) << c.strText;
    }
  }
}

// The measurements of one prompt, copied out while it is open, because its controls are gone once
// the call returns.
struct ShownEntry {
  Vector2l vClient = {0, 0};
  Box2l boxLabel = {}, boxBox = {}, boxOk = {}, boxCancel = {};
};

// Opens the number prompt if bValue is set and the text prompt otherwise; the arguments of the
// other kind are ignored. The step may write to the local result by reference, since the prompt
// call does not return before the step has rejected the dialog.
ShownEntry Show(CCommonDialogTest &t, BOOL bValue, const char *strCaption, const char *strLabel,
                const char *strText, FLOAT fValue, BOOL bMultiLine = FALSE, INDEX ctLines = 1) {
  ShownEntry s;
  t.Script({[&](CCommonDialog *pcdl) {
    // Lets the layout settle before the boxes are read.
    t.StepUntilIdle();
    s.vClient = CCommonDialogTest::ClientSize(pcdl);
    for (CLabelControl *plc : CCommonDialogTest::ControlsOf<CLabelControl>(pcdl)) {
      s.boxLabel = CCommonDialogTest::RelativeBox(plc);
    }
    s.boxBox = CCommonDialogTest::RelativeBox(EntryDialogsTest::Box(pcdl));
    s.boxOk = CCommonDialogTest::RelativeBox(CCommonDialogTest::FindByCaption(pcdl, "Ok"));
    s.boxCancel = CCommonDialogTest::RelativeBox(CCommonDialogTest::FindByCaption(pcdl, "Cancel"));
    pcdl->Reject();
  }});
  if (bValue) {
    guiAskForValue(strCaption, strLabel, fValue);
  } else {
    CString str = strText;
    guiAskForText(strCaption, strLabel, str, bMultiLine, ctLines);
  }
  return s;
}

TEST_F(EntryDialogsTest, ALongCaptionWidensTheTextPromptAndTheRowStaysCentred) {
  // Caption "WW" 400 + 80 = 480 wide. Label "Find what:" 66 x 12; the sample is 194 wide and the empty text
  // adds nothing: row 194 + 66 + 12 = 272 from 240 - 136 = 104. Buttons 42 + 32 = 74 by 22, 40 from the top.
  const ShownEntry s = Show(*this, FALSE, "WW", "Find what:", "", 0);
  // The contents alone would need 194 + 66 + 96 = 356, so the caption decides the width.
  EXPECT_EQ(s.vClient.x, 480);
  EXPECT_EQ(s.vClient.y, 72);
  CCommonDialogTest::ExpectBox(s.boxLabel, 104, 10, 182, 30);
  CCommonDialogTest::ExpectBox(s.boxBox, 182, 10, 376, 30);
  // The buttons stand 16 pixels to either side of the centre 240: Ok starts at 240 - 16 - 74 = 150
  // and Cancel at 240 + 16 = 256.
  CCommonDialogTest::ExpectBox(s.boxOk, 150, 40, 224, 62);
  CCommonDialogTest::ExpectBox(s.boxCancel, 256, 40, 330, 62);
}

TEST_F(EntryDialogsTest, ALongTextWidensTheBoxToAQuarterMoreThanItself) {
  // 40 letters: 280 x 1.25 = 350; width 350 + 66 + 96 = 512; row 428 from 256 - 214 = 42.
  const ShownEntry s = Show(*this, FALSE, "Go", "Find what:", std::string(40, 'a').c_str(), 0);
  EXPECT_EQ(s.vClient.x, 512);
  // The label takes its 66 pixels plus the gap of 12, which puts the edit box at 42 + 78 = 120;
  // its 350 pixels end at 470 and leave the same 42 on the right.
  CCommonDialogTest::ExpectBox(s.boxLabel, 42, 10, 120, 30);
  CCommonDialogTest::ExpectBox(s.boxBox, 120, 10, 470, 30);
}

TEST_F(EntryDialogsTest, AMultiLineBoxIsThreeSamplesWideAndAsManyLinesHigh) {
  // The sample 194 x 12 becomes 582 x 36 for three lines. Label "Text:" 35: width 582 + 35 + 96 = 713, height
  // 36 + 22 + 38 = 96; the row of 629 starts at 356.5 - 314.5 = 42; the buttons 64 from the top about 356.5.
  const ShownEntry s = Show(*this, FALSE, "Go", "Text:", "", 0, TRUE, 3);
  EXPECT_EQ(s.vClient.x, 713);
  EXPECT_EQ(s.vClient.y, 96);
  CCommonDialogTest::ExpectBox(s.boxLabel, 42, 10, 89, 30);
  // The three lines of 36 get 8 pixels more, so the box ends at 10 + 44 = 54, while the label
  // keeps the height of a single line.
  CCommonDialogTest::ExpectBox(s.boxBox, 89, 10, 671, 54);
  // The centre 356.5 gives 356.5 - 16 - 74 = 266.5, and the fraction is cut off, hence 266 and
  // 340.
  CCommonDialogTest::ExpectBox(s.boxOk, 266, 64, 340, 86);
  CCommonDialogTest::ExpectBox(s.boxCancel, 372, 64, 446, 86);
}

TEST_F(EntryDialogsTest, TheNumberBoxIsSizedByItsSampleWhateverTheValue) {
  // "123456789.12345": 14 digits and a dot, 100 wide; box 125. Label "Line:" 35: width 125 + 35 + 96 = 256
  // (the caption gives 62 + 80); row 172 from 42.
  for (const FLOAT f : {0.0f, 123456789.0f}) {
    const ShownEntry s = Show(*this, TRUE, "Go to line", "Line:", "", f);
    EXPECT_EQ(s.vClient.x, 256);
    EXPECT_EQ(s.vClient.y, 72);
    CCommonDialogTest::ExpectBox(s.boxLabel, 42, 10, 89, 30);
    CCommonDialogTest::ExpectBox(s.boxBox, 89, 10, 214, 30);
    // The centre is 128, so Ok runs from 128 - 90 = 38 to 112 and Cancel from 144 to 218.
    CCommonDialogTest::ExpectBox(s.boxOk, 38, 40, 112, 62);
    CCommonDialogTest::ExpectBox(s.boxCancel, 144, 40, 218, 62);
  }
}

} // namespace
