#include "gui/controls/EditControl.h"

#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/meta/ObjectClipboard.h"
#include "core/meta/Registration.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/controls/ValueChangeControl.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataSource.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/core/RootNode.h"
#include "gui/core/ObjectKinds.h"
#include "core/testing/LogWatch.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

MD_MODULE("GuiControlsTest");

// The members an edit box may be bound to, one of each kind it edits and one it does not.
class CEditTarget : public CObject {
  MD_DECLARE_CLASS(CEditTarget)
public:
  CString et_strPath;
  CString et_strFile;
  FLOAT et_fValue = 0.0f;
  DOUBLE et_dValue = 0.0;
  INDEX et_iValue = 0;
  ULONG et_ulValue = 0;
  UBYTE et_ubValue = 0;
  SBYTE et_sbValue = 0;
  UWORD et_uwValue = 0;
  SWORD et_swValue = 0;
  IDENT et_idValue;
  BOOL et_bOther = FALSE;
};

MD_BEGIN_CLASS(CEditTarget, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(et_strPath, "1").Label("Path")
  MD_MEMBER(et_strFile, "2").Label("File").Flags(SMF_BROWSE)
  MD_MEMBER(et_fValue, "3").Label("Float")
  MD_MEMBER(et_dValue, "4").Label("Double")
  MD_MEMBER(et_iValue, "5").Label("Index")
  MD_MEMBER(et_ulValue, "6").Label("Ulong")
  MD_MEMBER(et_ubValue, "7").Label("Ubyte")
  MD_MEMBER(et_sbValue, "8").Label("Sbyte")
  MD_MEMBER(et_uwValue, "9").Label("Uword")
  MD_MEMBER(et_swValue, "10").Label("Sword")
  MD_MEMBER(et_idValue, "11").Label("Ident")
  MD_MEMBER(et_bOther, "12").Type("BOOL").Label("Other")
MD_END_CLASS();

namespace {

class CEditSource : public CDataSource {
public:
  CEditTarget *es_pet = nullptr;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX) override { return CMetaPointer(CEditTarget::mdGetStaticType(), es_pet); }
};

// Scan codes of the keys the tests press.
const INDEX SC_ENTER = 0x1C, SC_BACKSPACE = 0x0E, SC_TAB = 0x0F, SC_LEFT = 0x14B, SC_RIGHT = 0x14D, SC_UP = 0x148,
            SC_DOWN = 0x150, SC_HOME = 0x147, SC_END = 0x14F, SC_DELETE = 0x153, SC_CTRL = 0x1D, SC_SHIFT = 0x2A,
            SC_A = 0x1E, SC_C = 0x2E, SC_V = 0x2F, SC_X = 0x2D;

class EditControlTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    mdRunRegistrations("GuiControlsTest");
    // The mouse tests set the cursor after each event: its sheet must exist, or each would report a malfunction.
    WriteBlankCursorSheet();
    StartEngineGui(128, 64);
    ect_pfont = new CTestFont("Font.Test");
    ect_ds.es_pet = &ect_et;
  }
  void TearDown() override {
    StopEngineGui();
    delete ect_pfont;
    CGuiTestFixture::TearDown();
  }

  // A box of the kind at the left top of the window, in the test font, 120 x 40 pixels.
  CEditControl *Make(const char *strKind, SLONG slWidth = 120, SLONG slHeight = 40) {
    const SLONG aslRect[4] = {0, 0, slWidth, slHeight};
    IEditControl *piec = guiCreateEditControl(guiGetRootNode(), IDENT(strKind), guiRectFromLegacyValues(aslRect),
                                              IDENT("Edit"));
    EXPECT_NE(piec, nullptr);
    CEditControl *pec = guiGetEditControl(piec);
    pec->SetFont(IDENT("DefaultFont"), IDENT("Font.Test"));
    StepUntilIdle();
    return pec;
  }
  // The box bound to a member of the target.
  CEditControl *Bound(const char *strKind, const char *strMember) {
    CEditControl *pec = Make(strKind);
    CDataPath dp;
    EXPECT_TRUE(CDataPath(&ect_ds).FindByCodeName(dp, strMember)) << strMember;
    pec->SetDataPath(dp, "");
    return pec;
  }
  // A key going down with the text it types, then up.
  void Type(INDEX iScan, const char *strText) {
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScan, TRUE, strText);
    PumpMessages();
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScan, FALSE, "");
    PumpMessages();
  }
  void TypeText(const char *strText) {
    // Each character on the A key: which key carried it does not matter to the box.
    for (const char *pch = strText; *pch != 0; pch++) Type(SC_A, std::string(1, *pch).c_str());
  }
  // Paints the box and what it holds into the canvas at its place.
  void PaintBox(CEditControl *pec) {
    CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(guiGetAbsoluteBox(pec));
    pec->Paint(&dp);
  }
  static std::string Text(CEditControl *pec) { return pec->GetText().ConstData(); }
  static INDEX Run(const char *strCommand) { return guiExecuteCommand(IDENT(strCommand)); }

  CTestFont *ect_pfont = nullptr;
  CEditTarget ect_et;
  CEditSource ect_ds;
};

TEST_F(EditControlTest, ANewBoxShowsItsPlaceholderTextUntilATextIsSet) {
  CEditControl *pec = Make("Control.TextBox");
  EXPECT_EQ(Text(pec), "Text box");
  pec->SetText("");
  EXPECT_EQ(Text(pec), "");
  CStaticStackArray<EditLine> ael;
  pec->LayoutLines(100, ael);
  ASSERT_EQ(ael.Count(), 1);
  EXPECT_EQ(ael[0].el_iFirst, 0);
  EXPECT_EQ(ael[0].el_iLast, 0);
  guiSetFocusedControl(pec);
  EXPECT_EQ(Run("DeleteLeft"), 1);
  EXPECT_EQ(Text(pec), "");
  EXPECT_EQ(pec->ec_iCursor, 0);
}

TEST_F(EditControlTest, ThePathBoxIsTypedIntoByKeysAndAppliedByEnter) {
  ect_et.et_strPath = "/opt/old";
  CEditControl *pec = Bound("Control.TextBox_SL", "et_strPath");
  EXPECT_EQ(Text(pec), "/opt/old");
  guiSetFocusedControl(pec);
  StepUntilIdle();
  // Focus selects the whole field, so the first character replaces it.
  EXPECT_EQ(pec->ec_iSelStart, 0);
  EXPECT_EQ(pec->ec_iSelEnd, 8);
  TypeText("/srv/x");
  EXPECT_EQ(Text(pec), "/srv/x");
  Type(SC_BACKSPACE, "\b");
  TypeText("Telmora");
  EXPECT_EQ(Text(pec), "/srv/Telmora");
  EXPECT_EQ(std::string(ect_et.et_strPath.ConstData()), "/opt/old"); // nothing stored before Enter
  Type(SC_ENTER, "\r");
  EXPECT_EQ(std::string(ect_et.et_strPath.ConstData()), "/srv/Telmora");
  EXPECT_TRUE(pec->ec_aiConsumedKeys.Count() == 0);
}

TEST_F(EditControlTest, NonLatinTextIsKeptAsUtf8FromTypingToTheMember) {
  ect_et.et_strPath = "";
  CEditControl *pec = Bound("Control.TextBox_SL", "et_strPath");
  guiSetFocusedControl(pec);
  // "ж" (U+0436) and "é" (U+00E9), two bytes each in UTF-8, one character each in the box.
  Type(SC_A, "\xD0\xB6");
  Type(SC_A, "\xC3\xA9");
  EXPECT_EQ(pec->TextLength(), 2);
  EXPECT_EQ(pec->ec_iCursor, 2);
  Run("Apply");
  EXPECT_EQ(std::string(ect_et.et_strPath.ConstData()), "\xD0\xB6\xC3\xA9");
  // Characters past the class table are typed all the same, whether or not the font can show them: U+4E2D,
  // and U+1F600 beyond the BMP, which takes two units of the box's text. A control character types nothing.
  Type(SC_A, "\xE4\xB8\xAD");
  Type(SC_A, "\xF0\x9F\x98\x80");
  Type(SC_A, "\x07");
  EXPECT_EQ(pec->TextLength(), 5);
  EXPECT_EQ(pec->ec_iCursor, 5);
  Run("Apply");
  EXPECT_EQ(std::string(ect_et.et_strPath.ConstData()), "\xD0\xB6\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
}

// An input script types its text lines as characters that no key carried; they reach the focused box whole,
// however long the line, and Enter applies them.
TEST_F(EditControlTest, AnInputScriptsTextLineIsTypedIntoTheFocusedBox) {
  struct Case {
    const char *strLine;
    const char *strStored;
  };
  const Case acase[] = {
      {"text /srv/Telmora \xD0\xB6\xC3\xA9", "/srv/Telmora \xD0\xB6\xC3\xA9"},
      // 31 characters: more than one character message holds.
      {"text /srv/Games/Telmora Adventure", "/srv/Games/Telmora Adventure"},
      // Two lines: the second goes on where the first ended.
      {"text a\ntext bc", "abc"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strLine);
    ect_et.et_strPath = "/opt/old";
    CEditControl *pec = Bound("Control.TextBox_SL", "et_strPath");
    guiSetFocusedControl(pec);
    StepUntilIdle();
    const std::string strScript = gtf_tdPrefix.Write("Temp/edit.script", std::string(c.strLine) + "\nkey Enter\n");
    RunInputScript(strScript);
    EXPECT_EQ(Text(pec), c.strStored);
    EXPECT_EQ(std::string(ect_et.et_strPath.ConstData()), c.strStored);
    EXPECT_EQ(pec->ec_aiConsumedKeys.Count(), 0) << "nothing is left held down";
    guiDestroyNode(pec);
    guiDeleteDestroyedObjects();
  }
}

// Boxes read the focus grip when they are styled, so a changed preference waits for a restart: the first
// edit after the GUI starts says so, later ones say nothing.
TEST_F(EditControlTest, TheFirstEditOfThePreferencesTellsThatItWaitsForARestart) {
  struct Shown {
    std::string strCaption, strText;
    ULONG ulFlags, ulDefault;
  };
  static std::vector<Shown> s_ashown;
  s_ashown.clear();
  const FMessageBoxRunner pfOld = guiSetMessageBoxRunner(
      [](const char *strCaption, const CString &strText, ULONG ulFlags, ULONG ulDefault) -> ULONG {
        s_ashown.push_back({strCaption, strText.ConstData(), ulFlags, ulDefault});
        return MBF_OK;
      });
  CEditControlPreferences ecp;
  class CPreferenceSource : public CDataSource {
  public:
    CEditControlPreferences *ps_pecp = nullptr;
    INDEX GetObjectCount() override { return 1; }
    CMetaPointer GetObject(INDEX) override { return CMetaPointer(CEditControlPreferences::mdGetStaticType(), ps_pecp); }
  } ps;
  ps.ps_pecp = &ecp;
  CDataPath dp;
  ASSERT_TRUE(CDataPath(&ps).FindByCodeName(dp, "edcp_bAutoLooseFocus"));
  for (INDEX i = 0; i < 3; i++) {
    ecp.edcp_bAutoLooseFocus = !ecp.edcp_bAutoLooseFocus;
    CDataPath::PostChange(dp, 0);
  }
  guiSetMessageBoxRunner(pfOld);
  ASSERT_EQ(s_ashown.size(), 1u);
  EXPECT_EQ(s_ashown[0].strCaption, std::string(guiGetApplicationName().ConstData()));
  EXPECT_EQ(s_ashown[0].strText, "This change won't be applied until you restart the application.");
  EXPECT_EQ(s_ashown[0].ulFlags, ULONG(MBF_OK | MBF_WARNING_IMG));
  EXPECT_EQ(s_ashown[0].ulDefault, ULONG(MBF_OK));
}

TEST_F(EditControlTest, LosingTheFocusStoresAnEditThatOnlyChangesLetterCase) {
  ect_et.et_strPath = "/home/user/telmora";
  CEditControl *pec = Bound("Control.TextBox_SL", "et_strPath");
  CEditControl *pecOther = Make("Control.TextBox_SL");
  guiSetFocusedControl(pec);
  pec->SetText("/home/user/Telmora");
  guiSetFocusedControl(pecOther);
  EXPECT_EQ(std::string(ect_et.et_strPath.ConstData()), "/home/user/Telmora");
  // An unchanged text is not stored again: the member changed meanwhile elsewhere keeps that value.
  guiSetFocusedControl(pec);
  ect_et.et_strPath = "/elsewhere";
  guiSetFocusedControl(pecOther);
  EXPECT_EQ(std::string(ect_et.et_strPath.ConstData()), "/elsewhere");
}

TEST_F(EditControlTest, NumbersAreStoredOnlyWhenTheTextScansWithinTheMembersRange) {
  struct Case {
    const char *strMember;
    const char *strText;
    BOOL bStored;
    const char *strShown; // the text after applying
  };
  const Case acase[] = {
      {"et_fValue", "2.25", TRUE, "2.25"},
      {"et_fValue", "abc", FALSE, "abc"},
      {"et_fValue", "", FALSE, ""},
      {"et_fValue", "12x", TRUE, "12x"}, // the scan reads 12; the text stays as typed
      {"et_dValue", "0.5", TRUE, "0.5"},
      {"et_iValue", "-7", TRUE, "-7"},
      {"et_iValue", "2147483648", FALSE, "2147483648"},
      {"et_iValue", "seven", FALSE, "seven"},
      {"et_ulValue", "4294967295", TRUE, "4294967295"},
      {"et_ulValue", "-1", FALSE, "-1"},
      {"et_ubValue", "255", TRUE, "255"},
      {"et_ubValue", "300", FALSE, "300"},
      {"et_sbValue", "-128", TRUE, "-128"},
      {"et_sbValue", "-129", FALSE, "-129"},
      {"et_uwValue", "65535", TRUE, "65535"},
      {"et_uwValue", "65536", FALSE, "65536"},
      {"et_swValue", "-32768", TRUE, "-32768"},
      {"et_swValue", "32768", FALSE, "32768"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(std::string(c.strMember) + " <- \"" + c.strText + "\"");
    ect_et = CEditTarget();
    ect_et.et_fValue = 1.5f;
    ect_et.et_dValue = 1.5;
    ect_et.et_iValue = ect_et.et_ulValue = 3;
    ect_et.et_ubValue = ect_et.et_sbValue = 3;
    ect_et.et_uwValue = ect_et.et_swValue = 3;
    CEditControl *pec = Bound("Control.TextBox_SL", c.strMember);
    pec->SetText(c.strText);
    EXPECT_EQ(pec->ApplyText(TRUE), c.bStored);
    EXPECT_EQ(pec->IsTextRefused(), !c.bStored);
    EXPECT_EQ(Text(pec), c.strShown);
    const std::string strMember = c.strMember;
    if (!c.bStored) {
      // The member keeps its value.
      if (strMember == "et_fValue") {
        EXPECT_EQ(ect_et.et_fValue, 1.5f);
      }
      if (strMember == "et_iValue") {
        EXPECT_EQ(ect_et.et_iValue, 3);
      }
      if (strMember == "et_ulValue") {
        EXPECT_EQ(ect_et.et_ulValue, 3u);
      }
      if (strMember == "et_ubValue") {
        EXPECT_EQ(ect_et.et_ubValue, 3);
      }
      if (strMember == "et_sbValue") {
        EXPECT_EQ(ect_et.et_sbValue, 3);
      }
      if (strMember == "et_uwValue") {
        EXPECT_EQ(ect_et.et_uwValue, 3);
      }
      if (strMember == "et_swValue") {
        EXPECT_EQ(ect_et.et_swValue, 3);
      }
    }
    guiDestroyNode(pec);
    StepUntilIdle();
  }
  // The stored values, worked out from the texts.
  ect_et = CEditTarget();
  struct Stored {
    const char *strMember;
    const char *strText;
  };
  for (const Stored &s : {Stored{"et_fValue", "2.25"}, Stored{"et_dValue", "0.5"}, Stored{"et_iValue", "-7"},
                          Stored{"et_ulValue", "4294967295"}, Stored{"et_ubValue", "255"},
                          Stored{"et_sbValue", "-128"}, Stored{"et_uwValue", "65535"}, Stored{"et_swValue", "-32768"},
                          Stored{"et_idValue", "Ident.Chosen"}}) {
    CEditControl *pec = Bound("Control.TextBox_SL", s.strMember);
    pec->SetText(s.strText);
    pec->ApplyText(TRUE);
    guiDestroyNode(pec);
    StepUntilIdle();
  }
  EXPECT_EQ(ect_et.et_fValue, 2.25f);
  EXPECT_EQ(ect_et.et_dValue, 0.5);
  EXPECT_EQ(ect_et.et_iValue, -7);
  EXPECT_EQ(ect_et.et_ulValue, 4294967295u);
  EXPECT_EQ(ect_et.et_ubValue, 255);
  EXPECT_EQ(ect_et.et_sbValue, -128);
  EXPECT_EQ(ect_et.et_uwValue, 65535);
  EXPECT_EQ(ect_et.et_swValue, -32768);
  EXPECT_EQ(ect_et.et_idValue, IDENT("Ident.Chosen"));
}

TEST_F(EditControlTest, ARefusedFieldShowsItsErrorBackgroundUntilTheTextChanges) {
  ect_et.et_iValue = 5;
  CEditControl *pec = Bound("Control.TextBox_SL", "et_iValue");
  pec->SetText("x");
  EXPECT_FALSE(pec->ApplyText(TRUE));
  PaintBox(pec);
  // Inside the 3D border, right of the one glyph.
  EXPECT_EQ(Pixel(100, 30), 0xFFFFB0B0u);
  pec->SetText("6");
  EXPECT_FALSE(pec->IsTextRefused());
  EXPECT_TRUE(pec->ApplyText(TRUE));
  EXPECT_EQ(ect_et.et_iValue, 6);
  PaintBox(pec);
  EXPECT_NE(Pixel(100, 30), 0xFFFFB0B0u);
}

TEST_F(EditControlTest, AMemberOfAnotherTypeIsNeitherLoadedNorStored) {
  ect_et.et_bOther = TRUE;
  CEditControl *pec = Bound("Control.TextBox_SL", "et_bOther");
  EXPECT_EQ(Text(pec), "Text box");
  pec->SetText("0");
  EXPECT_FALSE(pec->ApplyText(TRUE));
  EXPECT_EQ(ect_et.et_bOther, TRUE);
}

TEST_F(EditControlTest, AnUnfocusedBoxFollowsItsMemberAndAFocusedOneKeepsTheEdit) {
  ect_et.et_iValue = 1;
  CEditControl *pec = Bound("Control.TextBox_SL", "et_iValue");
  ect_et.et_iValue = 42;
  StepUntilIdle();
  EXPECT_EQ(Text(pec), "42");
  guiSetFocusedControl(pec);
  pec->SetText("7");
  ect_et.et_iValue = 43;
  StepUntilIdle();
  EXPECT_EQ(Text(pec), "7");
}

TEST_F(EditControlTest, DeletingAtTheEndDeletesNothingAndASelectionGoesWhole) {
  CEditControl *pec = Make("Control.TextBox");
  guiSetFocusedControl(pec);
  pec->SetText("abc");
  ASSERT_EQ(pec->ec_iCursor, 3);
  EXPECT_EQ(Run("DeleteRight"), 1);
  EXPECT_EQ(Text(pec), "abc");
  EXPECT_EQ(pec->ec_iCursor, 3);
  pec->SetCursorPosition(1);
  Run("DeleteRight");
  EXPECT_EQ(Text(pec), "ac");
  pec->SetText("abcdef");
  pec->ec_iSelStart = 1;
  pec->ec_iSelEnd = 4;
  pec->ec_iCursor = 4;
  Run("DeleteLeft");
  EXPECT_EQ(Text(pec), "aef");
  EXPECT_EQ(pec->ec_iCursor, 1);
  EXPECT_EQ(pec->ec_iSelStart, -1);
  // A read-only box refuses and leaves the cursor where it was.
  pec->SetReadOnly(TRUE);
  Run("DeleteLeft");
  EXPECT_EQ(Text(pec), "aef");
  EXPECT_EQ(pec->ec_iCursor, 1);
}

TEST_F(EditControlTest, WordMovesStopAtTheEdgesOfWords) {
  // Indices: "foo bar_baz  qux" - foo 0-3, bar_baz 4-11, two spaces, qux 13-16.
  struct Case {
    INDEX iFrom;
    INDEX iDirection;
    INDEX iTo;
  };
  const Case acase[] = {
      {0, +1, 3},   {1, +1, 3},   {3, +1, 11}, {4, +1, 11}, {11, +1, 16}, {16, +1, 16},
      {16, -1, 13}, {13, -1, 4},  {12, -1, 4}, {5, -1, 4},  {4, -1, 0},   {2, -1, 0},  {0, -1, 0},
  };
  CEditControl *pec = Make("Control.TextBox");
  pec->SetText("foo bar_baz  qux");
  for (const Case &c : acase) {
    pec->ec_iCursor = c.iFrom;
    pec->CursorWord(c.iDirection);
    EXPECT_EQ(pec->ec_iCursor, c.iTo) << "from " << c.iFrom << " by " << c.iDirection;
  }
}

TEST_F(EditControlTest, ShiftMovesGrowAndShrinkTheSelectionAtTheCursorsEnd) {
  CEditControl *pec = Make("Control.TextBox");
  guiSetFocusedControl(pec);
  pec->SetText("hello world");
  pec->SetCursorPosition(2);
  PressKeys({SC_SHIFT, SC_RIGHT});
  PressKeys({SC_SHIFT, SC_RIGHT});
  EXPECT_EQ(pec->ec_iSelStart, 2);
  EXPECT_EQ(pec->ec_iSelEnd, 4);
  PressKeys({SC_SHIFT, SC_LEFT});
  EXPECT_EQ(pec->ec_iSelStart, 2);
  EXPECT_EQ(pec->ec_iSelEnd, 3);
  PressKeys({SC_SHIFT, SC_END});
  EXPECT_EQ(pec->ec_iSelStart, 2);
  EXPECT_EQ(pec->ec_iSelEnd, 11);
  PressKeys({SC_CTRL, SC_SHIFT, SC_LEFT});
  EXPECT_EQ(pec->ec_iSelStart, 2);
  EXPECT_EQ(pec->ec_iSelEnd, 6);
  // A plain move ends the selection.
  PressKeys({SC_HOME});
  EXPECT_EQ(pec->ec_iCursor, 0);
  EXPECT_EQ(pec->ec_iSelStart, -1);
  EXPECT_EQ(pec->ec_iSelEnd, -1);
  PressKeys({SC_CTRL, SC_A});
  EXPECT_EQ(pec->ec_iSelStart, 0);
  EXPECT_EQ(pec->ec_iSelEnd, 11);
}

TEST_F(EditControlTest, CutCopyAndPasteGoThroughTheObjectClipboard) {
  CEditControl *pec = Make("Control.TextBox");
  guiSetFocusedControl(pec);
  pec->SetText("one two");
  pec->ec_iSelStart = 0;
  pec->ec_iSelEnd = 4;
  PressKeys({SC_CTRL, SC_X});
  EXPECT_EQ(Text(pec), "two");
  EXPECT_EQ(pec->ec_iCursor, 0);
  const CMetaPointer mp = objGetClipboardObject();
  ASSERT_TRUE(mp.IsValid());
  EXPECT_EQ(std::string(static_cast<CString *>(mp.mp_pObject)->ConstData()), "one ");
  PressKeys({SC_END});
  PressKeys({SC_CTRL, SC_V});
  EXPECT_EQ(Text(pec), "twoone ");
  EXPECT_EQ(pec->ec_iCursor, 7);
  // Copy leaves the text; pasting over a selection replaces it.
  pec->ec_iSelStart = 0;
  pec->ec_iSelEnd = 3;
  PressKeys({SC_CTRL, SC_C});
  pec->ec_iSelStart = 3;
  pec->ec_iSelEnd = 6;
  PressKeys({SC_CTRL, SC_V});
  EXPECT_EQ(Text(pec), "twotwo ");
  EXPECT_EQ(pec->ec_iCursor, 6);
  // Cut without a selection removes nothing.
  PressKeys({SC_CTRL, SC_X});
  EXPECT_EQ(Text(pec), "twotwo ");
  // A clipboard object that is no string is not pasted.
  objSetClipboardObject(CMetaPointer("INDEX", nullptr).mp_pdtDataType, memNew<INDEX>(5));
  PressKeys({SC_CTRL, SC_V});
  EXPECT_EQ(Text(pec), "twotwo ");
}

TEST_F(EditControlTest, TypingWithCtrlHeldTypesNothingAndReleasedKeysAreConsumedOnce) {
  CEditControl *pec = Make("Control.TextBox");
  guiSetFocusedControl(pec);
  pec->SetText("");
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, SC_A, TRUE, "q");
  PumpMessages();
  EXPECT_EQ(Text(pec), "q");
  ASSERT_EQ(pec->ec_aiConsumedKeys.Count(), 1);
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, SC_A, FALSE, "");
  PumpMessages();
  EXPECT_EQ(pec->ec_aiConsumedKeys.Count(), 0);
  // Ctrl+A selects instead of typing.
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, SC_CTRL, TRUE, "");
  Type(SC_A, "a");
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, SC_CTRL, FALSE, "");
  PumpMessages();
  EXPECT_EQ(Text(pec), "q");
  EXPECT_EQ(pec->ec_iSelEnd, 1);
  // A read-only box types nothing but still takes the key.
  pec->SetReadOnly(TRUE);
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, SC_A, TRUE, "z");
  PumpMessages();
  EXPECT_EQ(Text(pec), "q");
  EXPECT_EQ(pec->ec_aiConsumedKeys.Count(), 1);
  // Losing the focus forgets the held key.
  guiSetFocusedControl(nullptr);
  EXPECT_EQ(pec->ec_aiConsumedKeys.Count(), 0);
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, SC_A, FALSE, "");
  PumpMessages();
}

TEST_F(EditControlTest, LinesBreakAtLineEndsAndWrapAtSpacesOrInsideLongWords) {
  struct Case {
    const char *strText;
    BOOL bWrap;
    BOOL bSingle;
    SLONG slWidth;
    std::vector<std::pair<INDEX, INDEX>> aLines;
  };
  // Letters advance 7, a space 3; the width limit is the width less the margin of 1.
  const Case acase[] = {
      {"ab\ncd", FALSE, FALSE, 100, {{0, 2}, {3, 5}}},
      {"ab\r\ncd", FALSE, FALSE, 100, {{0, 3}, {4, 6}}},
      {"ab\n\rcd", FALSE, FALSE, 100, {{0, 3}, {4, 6}}},
      {"ab\ncd", FALSE, TRUE, 100, {{0, 2}}},
      {"ab\n", FALSE, FALSE, 100, {{0, 2}, {3, 3}}},
      // "abc de": abc ends at x 22, the space at 25, d at 32 > 30: the line ends at the space.
      {"abc de", TRUE, FALSE, 31, {{0, 3}, {4, 6}}},
      // No space: the line ends at the character before the one that does not fit.
      {"abcdefgh", TRUE, FALSE, 31, {{0, 3}, {4, 8}}},
      {"abcdefghijk", TRUE, FALSE, 31, {{0, 3}, {4, 7}, {8, 11}}},
      // A run of spaces stays on the line before the break.
      {"ab   cd", TRUE, FALSE, 31, {{0, 4}, {5, 7}}},
      {"abcdefgh", FALSE, FALSE, 31, {{0, 8}}},
      {"abcdefgh", TRUE, TRUE, 31, {{0, 8}}},
  };
  CEditControl *pec = Make("Control.TextBox");
  for (const Case &c : acase) {
    pec->SetText(c.strText);
    pec->ec_bWordWrap = c.bWrap;
    pec->ec_bSingleLine = c.bSingle;
    CStaticStackArray<EditLine> ael;
    pec->LayoutLines(c.slWidth, ael);
    std::vector<std::pair<INDEX, INDEX>> aGot;
    for (INDEX i = 0; i < ael.Count(); i++) aGot.emplace_back(ael[i].el_iFirst, ael[i].el_iLast);
    EXPECT_EQ(aGot, c.aLines) << c.strText << " wrap " << c.bWrap << " single " << c.bSingle;
  }
}

TEST_F(EditControlTest, ASingleLineBoxStopsAtItsFirstLineBreak) {
  CEditControl *pec = Make("Control.TextBox_SL");
  guiSetFocusedControl(pec);
  pec->SetText("ab\ncd");
  Run("CursorBOF");
  Run("CursorEOF");
  EXPECT_EQ(pec->ec_iCursor, 2);
  Run("CursorRight");
  EXPECT_EQ(pec->ec_iCursor, 2);
  // Its size is the first line's: the margin, 7 + 7 and the margin again wide, one line of 12 and the margin high.
  EXPECT_EQ(pec->CalculateLogicalSize(Box2l{0, 0, 100, 40}), (Vector2l{16, 13}));
}

TEST_F(EditControlTest, HitsAndCursorPositionsFollowTheAdvances) {
  CEditControl *pec = Make("Control.TextBox");
  pec->SetText("ab cd\nxy");
  struct Case {
    Vector2l vPoint; // relative to the text origin
    INDEX iHit;
  };
  // a ends at 7, b at 14, the space at 17, c at 24: a point before the end less half the advance (7 / 2 = 3,
  // 3 / 2 = 1) hits the character, so a takes x up to 4, b up to 11, the space up to 16, c up to 21.
  const Case acase[] = {
      {{0, 0}, 0}, {{4, 0}, 0}, {{5, 0}, 1}, {{11, 5}, 1}, {{12, 5}, 2}, {{16, 0}, 2}, {{17, 0}, 3},
      {{200, 0}, 5}, {{0, 12}, 6}, {{11, 13}, 7}, {{12, 13}, 8}, {{50, 100}, 8}, {{5, -30}, 1},
  };
  for (const Case &c : acase) {
    EXPECT_EQ(pec->HitTest(c.vPoint), c.iHit) << c.vPoint.x << "," << c.vPoint.y;
  }
  EXPECT_EQ(pec->GetCursorPosition(0), (Vector2l{1, 1}));
  EXPECT_EQ(pec->GetCursorPosition(3), (Vector2l{18, 1}));
  EXPECT_EQ(pec->GetCursorPosition(7), (Vector2l{8, 13}));
}

TEST_F(EditControlTest, UpAndDownKeepTheirColumnUntilAnEdit) {
  CEditControl *pec = Make("Control.TextBox", 120, 60);
  guiSetFocusedControl(pec);
  pec->SetText("abcdef\nab\nabcdef");
  pec->SetCursorPosition(5); // x 36 on the first line
  PressKeys({SC_DOWN});
  EXPECT_EQ(pec->ec_iCursor, 9); // the end of "ab"
  PressKeys({SC_DOWN});
  EXPECT_EQ(pec->ec_iCursor, 15); // column 5 again
  PressKeys({SC_UP});
  PressKeys({SC_UP});
  EXPECT_EQ(pec->ec_iCursor, 5);
  PressKeys({SC_DOWN});
  TypeText("z");
  EXPECT_EQ(Text(pec), "abcdef\nabz\nabcdef");
  PressKeys({SC_DOWN});
  EXPECT_EQ(pec->ec_iCursor, 14); // the column of "z"'s end, not the old one
}

TEST_F(EditControlTest, TheMouseSetsTheCursorAndADoubleClickSelectsTheWord) {
  CEditControl *pec = Make("Control.TextBox_SL");
  pec->SetText("foo barbaz qux");
  // The box's text starts inside its border; find the window point of the gap after "foo ba".
  const Box2l boxClient = guiGetAbsoluteBox(pec);
  const Vector2l vOrigin = guiClientToRootLegacy(pec, {0, 0});
  (void)boxClient;
  const Vector2l vAt = vOrigin + Vector2l{1 + 7 * 3 + 3 + 7 * 2, 5};
  InjectMouseMove(vAt.x, vAt.y);
  InjectMouseButton(vAt.x, vAt.y, HMB_LEFT, TRUE);
  InjectMouseButton(vAt.x, vAt.y, HMB_LEFT, FALSE);
  StepUntilIdle();
  EXPECT_EQ(guiGetFocusedControl(), pec);
  pec->ClearSelection();
  EXPECT_EQ(pec->ec_iCursor, 6);
  pec->ec_iCursor = 6;
  Vector2l v{0, 0};
  pec->OnMouse(MET_LMOUSE_DOWN2X, v);
  EXPECT_EQ(pec->ec_iSelStart, 4);
  EXPECT_EQ(pec->ec_iSelEnd, 10);
  pec->OnMouse(MET_LMOUSE_UP, v);
  EXPECT_EQ(pec->ec_ulMouseState, 0u);
}

TEST_F(EditControlTest, ValueDragsStepByTheValuesMagnitude) {
  struct Case {
    BOOL bFloat;
    FLOAT fStart;
    FLOAT fAmount;
    FLOAT fExpected;
  };
  const Case acase[] = {
      {FALSE, 10, 3, 11}, {FALSE, 10, -3, 9}, {FALSE, 10, 1, 10},
      {TRUE, 0.5f, 10, 0.51f}, {TRUE, 250, 10, 260}, {TRUE, 5, 1, 5.01f}, {TRUE, 50000, -1, 49900},
  };
  for (const Case &c : acase) {
    ect_et.et_fValue = c.fStart;
    ect_et.et_iValue = INDEX(c.fStart);
    CEditControl *pec = Bound("Control.TextBox_SL_VC", c.bFloat ? "et_fValue" : "et_iValue");
    EXPECT_TRUE(pec->ec_bWantsValueChange);
    pec->ChangeValue(c.fAmount);
    if (c.bFloat) {
      EXPECT_FLOAT_EQ(ect_et.et_fValue, c.fExpected) << c.fStart << " by " << c.fAmount;
    } else {
      EXPECT_EQ(ect_et.et_iValue, INDEX(c.fExpected)) << c.fStart << " by " << c.fAmount;
    }
    guiDestroyNode(pec);
    StepUntilIdle();
  }
  // The clamp.
  ect_et.et_fValue = 0.5f;
  CEditControl *pec = Bound("Control.TextBox_SL_VC", "et_fValue");
  pec->ec_fMaxValue = 0.505f;
  pec->ChangeValue(10);
  EXPECT_FLOAT_EQ(ect_et.et_fValue, 0.505f);
}

TEST_F(EditControlTest, ABrowsableMemberGetsTheBrowseStrip) {
  ect_et.et_strFile = "a.txt";
  CEditControl *pec = Bound("Control.TextBox_SL", "et_strFile");
  EXPECT_NE(IHolderDecorator::Find(guiGetNodeInterface(pec), IDENT("@@ Edit control browse decorator @@"), 0), nullptr);
  CEditControl *pecPlain = Bound("Control.TextBox_SL", "et_strPath");
  EXPECT_EQ(IHolderDecorator::Find(guiGetNodeInterface(pecPlain), IDENT("@@ Edit control browse decorator @@"), 0),
            nullptr);
  // Loading again does not add a second strip.
  pec->LoadFromData();
  INDEX ctStrips = 0;
  for (INDEX i = 0; i < pec->gn_pgnp->gnp_cgnChildNodes.Count(); i++) {
    ctStrips += guiGetNodeIdent(pec->gn_pgnp->gnp_cgnChildNodes[i]) == IDENT("@@ Edit control browse decorator @@");
  }
  EXPECT_EQ(ctStrips, 1);
}

// What the file dialog of a test answers, and what it was asked.
struct BrowseAnswer {
  BOOL ba_bChosen = FALSE;
  std::string ba_strChosen;
  std::vector<std::string> ba_astrAsked;
};
BrowseAnswer g_baBrowse;
BOOL AnswerBrowse(const char *strCaption, IDENT idInstance, ULONG ulPurpose, const CString &strStartPath,
                  const CStaticStackArray<ResourceMask> &arm, CStaticStackArray<VirtualResource> &avrChosen, BOOL,
                  BOOL, BOOL, FLOAT fWidth, FLOAT fHeight) {
  g_baBrowse.ba_astrAsked.push_back(strPrintF("%1|%2|%3|%4|%5 %6|%7x%8", strCaption, idInstance.ConstData(),
                                              ulPurpose, strStartPath, arm[0].rm_strCaption, arm[0].rm_strFileMask,
                                              fWidth, fHeight)
                                        .ConstData());
  if (g_baBrowse.ba_bChosen) avrChosen.Push(VirtualResource(g_baBrowse.ba_strChosen.c_str(), ""));
  return g_baBrowse.ba_bChosen;
}

// The browse button once only logged that nothing could browse: it opens the file dialog at the value's path,
// applies a chosen file and leaves the value alone when the dialog is cancelled or missing.
TEST_F(EditControlTest, TheBrowseButtonAppliesTheFileChosenInTheFileDialog) {
  ect_et.et_strFile = "a.txt";
  CEditControl *pec = Bound("Control.TextBox_SL", "et_strFile");
  CGuiNode *pgnButton = guiFindNodeByIdentifier(pec, IDENT("@@ Edit control browse button @@"), TRUE, TRUE);
  ASSERT_NE(pgnButton, nullptr);
  const auto Press = [&] { guiSendEvent(pgnButton, IDENT("Execute event")); };
  {
    CLogWatch lw;
    Press();
    Press();
    EXPECT_EQ(lw.Count(CMT_WARNING, "No file dialog is installed"), 1);
  }
  EXPECT_EQ(std::string(ect_et.et_strFile.ConstData()), "a.txt");

  g_baBrowse = BrowseAnswer();
  const FGuiBrowseFiles pfOld = guiSetBrowseFilesFunction(&AnswerBrowse);
  Press(); // cancelled
  EXPECT_EQ(std::string(ect_et.et_strFile.ConstData()), "a.txt");
  g_baBrowse.ba_bChosen = TRUE;
  g_baBrowse.ba_strChosen = "Docs/b.txt";
  Press();
  EXPECT_EQ(std::string(ect_et.et_strFile.ConstData()), "Docs/b.txt");
  EXPECT_EQ(Text(pec), "Docs/b.txt");
  EXPECT_EQ(g_baBrowse.ba_astrAsked,
            (std::vector<std::string>{"Browse file|Edit control directory|1|a.txt|All files *.*|465x400",
                                      "Browse file|Edit control directory|1|a.txt|All files *.*|465x400"}));
  guiSetBrowseFilesFunction(pfOld);
}

// The advanced controls bring the value-change control; until they do, a "_VC" box says once a run that it
// goes without it and still edits its value as text.
TEST_F(EditControlTest, DraggingTheValueHandleStepsTheBoundValueByTheHandsMovementAcross) {
  CLogWatch lw;
  ect_et.et_fValue = 990.0f;
  CEditControl *pec = Bound("Control.TextBox_SL_VC", "et_fValue");
  EXPECT_EQ(lw.CountContaining("\"Control.ValueChange\""), 0);
  EXPECT_EQ(Text(pec), "990");
  // The handle is the 18 pixels at the box's right, across x 100 to 120 whatever the border takes: x 110 is on it.
  InjectMouseMove(110, 20);
  InjectMouseButton(110, 20, HMB_LEFT, TRUE);
  CGuiNode *pgnCapture = guiGetMouseCapture();
  ASSERT_TRUE(guiIsOfClass(pgnCapture, CValueChangeControl::mdGetStaticType()));
  EXPECT_TRUE(pec->ec_bValueDragging);
  // 15 to the right: below 1000 a pixel steps by 1, so 990 + 15.
  InjectMouseMove(125, 20);
  EXPECT_EQ(ect_et.et_fValue, 1005.0f);
  EXPECT_EQ(Text(pec), "1005");
  EXPECT_TRUE(pec->ec_bValueDragging);
  // 10 back to the left: from 1000 up a pixel steps by 10, so 1005 - 100.
  InjectMouseMove(115, 20);
  EXPECT_EQ(ect_et.et_fValue, 905.0f);
  // Moving down only changes nothing: the box takes the movement across.
  InjectMouseMove(115, 30);
  EXPECT_EQ(ect_et.et_fValue, 905.0f);
  EXPECT_TRUE(pec->ec_bValueDragging);
  InjectMouseButton(115, 30, HMB_LEFT, FALSE);
  EXPECT_FALSE(pec->ec_bValueDragging);
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  EXPECT_EQ(ect_et.et_fValue, 905.0f);
  EXPECT_EQ(Text(pec), "905");
  EXPECT_EQ(lw.CountContaining("\"Control.ValueChange\""), 0);
}

TEST_F(EditControlTest, ALabelledBoxCarriesItsCaptionInALabelColumnOfTheGivenWidth) {
  CEditControl *pec = Make("Control.TextBox_Labeled_SL");
  pec->SetText("/opt");
  pec->SetCaption("Folder:");
  EXPECT_EQ(std::string(pec->GetCaption().ConstData()), "Folder:");
  EXPECT_EQ(Text(pec), "/opt");
  const SLONG slWide = guiGetClientBox(pec).GetWidth();
  pec->SetLabelWidth(40);
  StepUntilIdle();
  EXPECT_EQ(pec->ec_pixLabelWidth, 40);
  EXPECT_EQ(guiGetClientBox(pec).GetWidth(), 120 - 2 * 2 - 40); // inside the 3D border, less the column
  (void)slWide;
  // A box without the label column has nothing to caption: its caption is its text.
  CEditControl *pecPlain = Make("Control.TextBox_SL");
  pecPlain->SetText("/srv");
  pecPlain->SetCaption("ignored");
  EXPECT_EQ(std::string(pecPlain->GetCaption().ConstData()), "/srv");
}

TEST_F(EditControlTest, TheFocusedBoxPaintsItsTextSelectionAndCursor) {
  CEditControl *pec = Make("Control.TextBox_Naked_SL", 64, 20);
  pec->ec_idBackColor = IDENT();
  pec->SetText("ab");
  guiSetFocusedControl(pec);
  StepUntilIdle();
  PaintBox(pec);
  // Focus selected all: the selection fills behind the text, from x 1 to the cursor's x 15.
  EXPECT_EQ(Pixel(1, 12), 0xFFBFBFBFu);
  EXPECT_EQ(Pixel(14, 12), 0xFFBFBFBFu);
  // Glyph ink (5 x 7 at offset 1, 1 in each cell) takes the selected-text colour.
  EXPECT_EQ(Pixel(2, 2), 0xFFFF0000u);
  EXPECT_EQ(Pixel(9, 2), 0xFFFF0000u);
}

// The flat API reads a bound value as the box shows it: an unsigned 32-bit member above the signed range is
// its own value, not the negative reading of its bits.
TEST_F(EditControlTest, TheFlatApiReadsABoundValueAsTheBoxShowsIt) {
  struct Case {
    const char *strMember;
    const char *strText; // as shown and as read back
    FLOAT fNumber;       // 3000000000 = 11718750 * 256 is exact in a float
  };
  ect_et.et_ulValue = 3000000000u;
  ect_et.et_iValue = -7;
  ect_et.et_ubValue = 200;
  ect_et.et_fValue = 2.5f;
  const Case acase[] = {
      {"et_ulValue", "3000000000", 3000000000.0f},
      {"et_iValue", "-7", -7.0f},
      {"et_ubValue", "200", 200.0f},
      {"et_fValue", "2.5", 2.5f},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strMember);
    CEditControl *pec = Bound("Control.TextBox_SL", c.strMember);
    IGuiObject *pi = CGuiObject::GetInterface(pec);
    EXPECT_EQ(Text(pec), c.strText);
    EXPECT_EQ(std::string(guiEditGetText(pi).ConstData()), c.strText);
    EXPECT_EQ(guiEditGetNumber(pi), c.fNumber);
    guiDestroyNode(pec);
    StepUntilIdle();
  }
}

} // namespace
