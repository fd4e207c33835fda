/*
 * Drives the colour box, spectrum, slider and swatches controls with injected input and checks
 * what reaches the data they are bound to. A fixture builds small data objects, wraps each in a
 * one-object source and binds a control to it by a data path, so an edit travels from mouse to
 * control to member and is counted by a change listener. The picker and the message box are
 * replaced by functions that record their call in globals. SetUp installs these hooks and TearDown
 * takes them out again, because they outlive a single test. Tests on the swatches must paint
 * before they click, since the painted width decides which cell a point belongs to.
 */
#include "gui/controls/ColorControls.h"
#include "gui/core/Captures.h"
#include "gui/core/MessageBoxRunner.h"

#include "core/meta/Registration.h"
#include "core/platform/WindowBackend.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiPreferences.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

// The string has to match the one SetUp passes to mdRunRegistrations, which ties the classes
// declared below to the test run.
MD_MODULE("GuiColorTest");

// Colours held one level down, so that every announced change is heard.
class CColorHolder : public CObject {
  MD_DECLARE_CLASS(CColorHolder)
public:
  COLOR ch_col = 0;
  COLOR ch_colSecondary = 0;
};

MD_BEGIN_CLASS(CColorHolder, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(ch_col, "1").Type("COLOR")
  MD_MEMBER(ch_colSecondary, "2").Type("COLOR")
MD_END_CLASS();

// A palette kept by its owner, beside a member of another type.
class CPaletteHolder : public CObject {
  MD_DECLARE_CLASS(CPaletteHolder)
public:
  CStaticStackArray<COLOR> ph_acolPalette;
  // The 7 is a marker: the storage test binds a path to this member by mistake on purpose and
  // checks that the number is still there afterwards.
  INDEX ph_iOther = 7;
};

MD_BEGIN_CLASS(CPaletteHolder, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(ph_acolPalette, "1")
  MD_MEMBER(ph_iOther, "2")
MD_END_CLASS();

namespace {

const INDEX COL_SC_CTRL = 0x1D;

// Offers exactly one object, whatever index is asked for. Both pointers are borrowed and start as
// null, so a test sets them before it builds a path on the source, and the object has to outlive
// the use of that path.
class CColorHolderSource : public CDataSource {
public:
  CObject *hs_po = nullptr;
  CDataType *hs_pdt = nullptr;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX) override { return CMetaPointer(hs_pdt, hs_po); }
};

// Counts each announcement it hears, whatever member it is about. A test that expects a total must
// therefore include side effects: an appended swatch that is also picked counts twice, once for
// the list and once for the bound member.
void CountChange(void *pct, CDataType *, void *, CDataType *, void *) { ++*static_cast<INDEX *>(pct); }

std::vector<std::string> g_astrPicked;
CDataPath g_dpPicked;
void PickDouble(const CDataPath &dp) {
  g_dpPicked = dp;
  g_astrPicked.push_back("picked");
}
// SetUp does not reset this, so an answer given in one test is still there in the next one run by
// the same process. Tests that middle-click set it first.
BOOL g_bAnswer = FALSE;
std::string g_strQuestion;
ULONG g_ulQuestionFlags = 0;
// Packs both arguments into one number for a single comparison: the flags stay in the low 16 bits
// and the default button moves to the high 16. The two stay apart only while the flags fit into 16
// bits.
ULONG AskDouble(const char *strCaption, const CString &strText, ULONG ulFlags, ULONG ulDefault) {
  g_strQuestion = std::string(strCaption) + ": " + strText.ConstData();
  g_ulQuestionFlags = ulFlags | (ulDefault << 16);
  return g_bAnswer ? MBF_OK : MBF_CANCEL;
}

class ColorControlsTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    mdRunRegistrations("GuiColorTest");
    StartGui(512, 256);
    // The sources point straight at the fixture's own members, so no test has to free anything.
    // The types are asked for after the registrations have run.
    cct_hs.hs_po = &cct_ch;
    cct_hs.hs_pdt = CColorHolder::mdGetStaticType();
    cct_csc.hs_po = &cct_ccs;
    cct_csc.hs_pdt = CColorComponents::mdGetStaticType();
    guiAddDataPostChangeListener(&CountChange, &cct_ctChanges);
    g_astrPicked.clear();
    g_strQuestion.clear();
    guiSetColorPicker(&PickDouble);
    guiSetMessageBoxRunner(&AskDouble);
  }
  void TearDown() override {
    guiSetColorPicker(nullptr);
    guiSetMessageBoxRunner(nullptr);
    // The recorded path is a global that starts at a source inside the fixture or a test. It is
    // emptied here so that it does not outlast that source.
    g_dpPicked = CDataPath();
    // The listener was added with the address of this fixture's counter, so it is removed with the
    // same function and argument pair before the fixture is destroyed.
    guiRemoveDataPostChangeListener(&CountChange, &cct_ctChanges);
    CControlTest::TearDown();
  }

  template <class T> T *Make(const char *strKind, const Box2l &box) {
    return static_cast<T *>(MakeControl(strKind, nullptr, box, "Color"));
  }
  // A name that is not found fails the test but does not stop it; the caller then goes on with an
  // empty path.
  CDataPath Member(CColorHolderSource &hs, const char *strMember) {
    CDataPath dp;
    EXPECT_TRUE(CDataPath(&hs).FindByCodeName(dp, strMember)) << strMember;
    return dp;
  }
  // The window point of a point of a control's client box.
  static Vector2l WindowPoint(CGuiNode *pgn, SLONG x, SLONG y) {
    // The client box is relative to the control, the absolute box to the window, so their origins
    // add up. Going through the client box keeps the points right whatever border the control has.
    const Box2l boxAbs = guiGetAbsoluteBox(pgn);
    const Box2l boxClient = guiGetClientBox(pgn);
    return {boxAbs.x0 + boxClient.x0 + x, boxAbs.y0 + boxClient.y0 + y};
  }
  void Press(const Vector2l &v, INDEX iButton = HMB_LEFT) { InjectMouseButton(v.x, v.y, iButton, TRUE); }
  void Release(const Vector2l &v, INDEX iButton = HMB_LEFT) { InjectMouseButton(v.x, v.y, iButton, FALSE); }
  // Unlike Press and Release alone, a click also runs the GUI until it is idle, so its results can
  // be checked at once.
  void Click(const Vector2l &v, INDEX iButton = HMB_LEFT) {
    Press(v, iButton);
    Release(v, iButton);
    StepUntilIdle();
  }

  CColorHolder cct_ch;
  CColorHolderSource cct_hs;
  CColorComponents cct_ccs;
  CColorHolderSource cct_csc;
  INDEX cct_ctChanges = 0;
};

TEST(ColorBoxLayoutTest, BarsStandInRowsOfSixthsWithAlphaAndTheSwatchAfterThem) {
  struct Case {
    ULONG c_ulFlags;
    // Parts 0 to 7; a right edge of 0 for a part that is not shown.
    Box2l c_abox[8];
  };
  const Box2l NONE = {0, 0, 0, 0};
  // In a 120 x 40 box a sixth is 20 wide. With both colour triples shown they share the first
  // three sixths in two rows of 20; with one triple its bars take the full height. Alpha takes the
  // next sixth over the full height and the swatch gets what is left: 80 to 120 with everything
  // shown, 60 to 120 with RGB alone, the whole box with no flags.
  const Case cases[] = {
      {CCF_BOX_RGB | CCF_BOX_HSV | CCF_BOX_A,
       {{0, 0, 20, 20}, {20, 0, 40, 20}, {40, 0, 60, 20}, {0, 20, 20, 40}, {20, 20, 40, 40}, {40, 20, 60, 40},
        {60, 0, 80, 40}, {80, 0, 120, 40}}},
      {CCF_BOX_HSV | CCF_BOX_A,
       {{0, 0, 20, 40}, {20, 0, 40, 40}, {40, 0, 60, 40}, NONE, NONE, NONE, {60, 0, 80, 40}, {80, 0, 120, 40}}},
      {CCF_BOX_RGB, {NONE, NONE, NONE, {0, 0, 20, 40}, {20, 0, 40, 40}, {40, 0, 60, 40}, NONE, {60, 0, 120, 40}}},
      {CCF_BOX_A, {NONE, NONE, NONE, NONE, NONE, NONE, {0, 0, 20, 40}, {20, 0, 120, 40}}},
      {0, {NONE, NONE, NONE, NONE, NONE, NONE, NONE, {0, 0, 120, 40}}},
  };
  CColorControl cc;
  for (const Case &c : cases) {
    cc.SetFlags(c.c_ulFlags);
    for (INDEX i = 0; i < 8; i++) {
      Box2l box = NONE;
      const BOOL bShown = cc.GetPartBox(i, {120, 40}, box);
      // No shown part can end at x 0, so a right edge of 0 is free to mark a part that must be
      // reported as hidden.
      EXPECT_EQ(bShown, c.c_abox[i].x1 != 0) << "flags " << c.c_ulFlags << " part " << i;
      if (!bShown) continue;
      EXPECT_EQ(box.x0, c.c_abox[i].x0) << "flags " << c.c_ulFlags << " part " << i;
      EXPECT_EQ(box.y0, c.c_abox[i].y0) << "flags " << c.c_ulFlags << " part " << i;
      EXPECT_EQ(box.x1, c.c_abox[i].x1) << "flags " << c.c_ulFlags << " part " << i;
      EXPECT_EQ(box.y1, c.c_abox[i].y1) << "flags " << c.c_ulFlags << " part " << i;
    }
  }
}

TEST(ColorBoxTest, TheColourSplitsIntoComponentsAndTheTipNamesThem) {
  CColorControl cc;
  EXPECT_EQ(cc.GetColor(), 0xFFFFFFFFu);
  // The bytes are alpha, red, green, blue from the top: 0x80 is 128, 0xFF is 255, 0x40 is 64 and
  // 0x00 is 0. The tip puts alpha last instead.
  cc.SetColor(0x80FF4000);
  EXPECT_EQ(cc.cc_slR, 255);
  EXPECT_EQ(cc.cc_slG, 64);
  EXPECT_EQ(cc.cc_slB, 0);
  EXPECT_EQ(cc.cc_slA, 128);
  EXPECT_EQ(cc.GetColor(), 0x80FF4000u);
  EXPECT_STREQ(cc.GetInfoTipText().ConstData(), "RGBA: 255,64,0,128");
  // Bits above the lowest four are dropped: 0xFF is kept as 0xF.
  cc.SetFlags(0xFF);
  EXPECT_EQ(cc.cc_ulFlags, 0xFu);
}

// Dragging red 300 units right from 100 stops at 255; the member takes the colour once, at the release.
TEST_F(ColorControlsTest, DraggingABarClampsTheComponentAndStoresOnceWhenReleased) {
  cct_ch.ch_col = 0xFF640000;
  CColorControl *pcc = Make<CColorControl>("Control.Color", Box2l{10, 10, 130, 50});
  pcc->SetFlags(CCF_BOX_RGB | CCF_BOX_HSV | CCF_BOX_A);
  pcc->SetDataPath(Member(cct_hs, "ch_col"), "");
  StepUntilIdle();
  EXPECT_EQ(pcc->cc_slR, 100);
  // With both triples shown the RGB row lies below the HSV row, so 5 pixels from the left and 3
  // above the bottom is inside the red bar.
  const Vector2l vStart = WindowPoint(pcc, 5, guiGetClientBox(pcc).y1 - guiGetClientBox(pcc).y0 - 3);
  Press(vStart);
  // One pixel of travel is one unit, measured from the value at the press. The steps ask for 200,
  // 300 and 400, and the last two are held at 255. The bound member must stay untouched during all
  // of them.
  for (SLONG dx : {100, 200, 300}) {
    InjectMouseMove(vStart.x + dx, vStart.y);
    StepUntilIdle();
    EXPECT_EQ(cct_ch.ch_col, 0xFF640000u) << dx;
    EXPECT_EQ(cct_ctChanges, 0) << dx;
  }
  EXPECT_EQ(pcc->cc_slR, 255);
  // Hue, saturation and value follow the red bar while it is dragged: (255, 0, 0) is hue 0 with
  // full saturation and full value.
  EXPECT_EQ(pcc->cc_slH, 0);
  EXPECT_EQ(pcc->cc_slS, 255);
  EXPECT_EQ(pcc->cc_slV, 255);
  Release({vStart.x + 300, vStart.y});
  StepUntilIdle();
  EXPECT_EQ(cct_ch.ch_col, 0xFFFF0000u);
  EXPECT_EQ(cct_ctChanges, 1);
}

TEST_F(ColorControlsTest, ADragWhoseCaptureWasTakenEndsAndKeepsWhatItHad) {
  cct_ch.ch_col = 0xFF640000;
  CColorControl *pcc = Make<CColorControl>("Control.Color", Box2l{10, 10, 130, 50});
  pcc->SetFlags(CCF_BOX_RGB | CCF_BOX_HSV | CCF_BOX_A);
  pcc->SetDataPath(Member(cct_hs, "ch_col"), "");
  StepUntilIdle();
  const Vector2l vStart = WindowPoint(pcc, 5, guiGetClientBox(pcc).y1 - guiGetClientBox(pcc).y0 - 3);
  Press(vStart);
  InjectMouseMove(vStart.x + 100, vStart.y);
  StepUntilIdle();
  // 100 at the press plus 100 pixels is 200, which is the 0xC8 expected in the stored colour
  // further down.
  ASSERT_EQ(pcc->cc_slR, 200);
  // Someone else ends the capture; no button-up reaches the box.
  ASSERT_EQ(guiGetMouseCapture(), pcc);
  // The checks come after one more move, the next mouse event the box gets without its capture.
  // That move has to lie over the box, since nothing else would route it there any more.
  guiReleaseMouseCapture();
  InjectMouseMove(vStart.x + 110, vStart.y); // still over the box
  StepUntilIdle();
  EXPECT_EQ(pcc->cc_iEditedComponent, -1);
  EXPECT_EQ(pcc->cc_slR, 200) << "the move after the loss edits nothing";
  EXPECT_EQ(cct_ch.ch_col, 0xFFC80000u) << "the drag stored what it had, as a release would";
  EXPECT_EQ(cct_ctChanges, 1);
}

TEST_F(ColorControlsTest, ASavedDragIndexThatNamesNoComponentIsRefused) {
  CColorControl *pcc = Make<CColorControl>("Control.Color", Box2l{10, 10, 130, 50});
  pcc->SetFlags(CCF_BOX_RGB | CCF_BOX_HSV | CCF_BOX_A);
  pcc->SetColor(0xFF102030);
  StepUntilIdle();
  // Components have the numbers 0 to 6. 7 is the swatch, which has no component to edit, and the
  // other two are past the last part.
  for (SLONG iBad : {7, 8, 1000}) {
    pcc->cc_iEditedComponent = iBad;
    Vector2l v = {20, 5};
    // The handler is called directly, so the bad index meets a mouse move without a press that
    // would set it anew. The move counts as handled, the index goes back to -1 and the colour
    // stays as it was.
    EXPECT_TRUE(pcc->OnMouse(MET_MOUSE_MOVE, v)) << iBad;
    EXPECT_EQ(pcc->cc_iEditedComponent, -1) << iBad;
    EXPECT_EQ(pcc->GetColor(), 0xFF102030u) << iBad;
  }
}

TEST_F(ColorControlsTest, EachBarIsPaintedInTheColourOfItsComponent) {
  CColorControl *pcc = Make<CColorControl>("Control.Color", Box2l{10, 10, 200, 80});
  pcc->SetFlags(CCF_BOX_RGB | CCF_BOX_HSV | CCF_BOX_A);
  pcc->SetColor(0x80640000);
  PaintAll();
  const Box2l boxClient = guiGetClientBox(pcc);
  // Sizes come from the client box so that the sampled points stay in the middle of their bars
  // whatever the border takes. Alpha and the swatch span both rows, so they are sampled at height
  // h2, halfway down; the swatch starts at the fourth sixth, which puts 5 * w6 well inside it.
  const SLONG w6 = (boxClient.x1 - boxClient.x0) / 6, h2 = (boxClient.y1 - boxClient.y0) / 2;
  // (100, 0, 0) at alpha 128: hue 0 with saturation 255 and value 100.
  struct Case {
    const char *c_strPart;
    SLONG c_x, c_y;
    COLOR c_col;
  };
  const Case cases[] = {
      {"hue: the pure hue", w6 / 2, h2 / 2, 0xFFFF0000},
      {"saturation: value 255", w6 + w6 / 2, h2 / 2, 0xFFFF0000},
      {"value: grey of the value", 2 * w6 + w6 / 2, h2 / 2, 0xFF646464},
      {"red alone", w6 / 2, h2 + h2 / 2, 0xFF640000},
      {"green alone", w6 + w6 / 2, h2 + h2 / 2, 0xFF000000},
      {"alpha as grey", 3 * w6 + w6 / 2, h2, 0xFF808080},
      {"the swatch, opaque", 5 * w6, h2, 0xFF640000},
  };
  for (const Case &c : cases) {
    const Vector2l v = WindowPoint(pcc, c.c_x, c.c_y);
    EXPECT_EQ(Pixel(v.x, v.y), c.c_col) << c.c_strPart;
  }
}

TEST_F(ColorControlsTest, TheSwatchOpensThePickerUnlessTheBoxTakesNoInput) {
  // The box that may not open the picker refuses the bar drag as well, so its red stays at 100,
  // while the other one goes to 100 + 50 = 150.
  for (const BOOL bNoPicker : {FALSE, TRUE}) {
    g_astrPicked.clear();
    cct_ch.ch_col = 0xFF640000;
    CColorControl *pcc = Make<CColorControl>("Control.Color", Box2l{10, 10, 130, 50});
    pcc->SetFlags(CCF_BOX_RGB | CCF_BOX_HSV | CCF_BOX_A | (bNoPicker ? ULONG(CCF_NOPICKER) : 0UL));
    pcc->SetDataPath(Member(cct_hs, "ch_col"), "");
    StepUntilIdle();
    const Box2l boxClient = guiGetClientBox(pcc);
    // Two pixels from the right edge is inside the swatch, which takes all the width the bars
    // leave.
    Click(WindowPoint(pcc, boxClient.x1 - boxClient.x0 - 2, 3));
    EXPECT_EQ(g_astrPicked.size(), bNoPicker ? 0u : 1u) << bNoPicker;
    if (!bNoPicker) {
      EXPECT_TRUE(g_dpPicked == *pcc->bc_pdpDataPath);
    }
    const Vector2l vBar = WindowPoint(pcc, 5, boxClient.y1 - boxClient.y0 - 3);
    Press(vBar);
    InjectMouseMove(vBar.x + 50, vBar.y);
    Release({vBar.x + 50, vBar.y});
    StepUntilIdle();
    EXPECT_EQ(pcc->cc_slR, bNoPicker ? 100 : 150) << bNoPicker;
    // The second round puts its control into the same box, so the first has to be gone before the
    // next clicks.
    guiDestroyNode(pcc);
    StepUntilIdle();
  }
}

TEST_F(ColorControlsTest, WithCodeNamesShownTheTipAddsTheColoursHexValue) {
  CColorControl *pcc = Make<CColorControl>("Control.Color", Box2l{0, 0, 60, 20});
  pcc->SetColor(0x80FF4000);
  EXPECT_STREQ(pcc->GetInfoTipText().ConstData(), "RGBA: 255,64,0,128");
  CGuiPreferences *pgpActive = guiGetGuiPreferences();
  CGuiPreferences *pgp = pgpActive;
  // The preferences are global and may not exist yet. A set made here is taken out again at the
  // end, and the flag is switched back, so that later tests do not see longer tips.
  if (pgp == nullptr) {
    pgp = static_cast<CGuiPreferences *>(guiCreateGuiPreferences());
    guiSetGuiPreferences(pgp);
  }
  pgp->gp_bForceMDCodeNames = TRUE;
  EXPECT_STREQ(pcc->GetInfoTipText().ConstData(), "RGBA: 255,64,0,128 (0x80FF4000)");
  pgp->gp_bForceMDCodeNames = FALSE;
  if (pgpActive == nullptr) guiSetGuiPreferences(nullptr);
}

TEST_F(ColorControlsTest, PasteAfterCopyFromAnotherBoxGivesTheSameColourAlphaIncluded) {
  CColorControl *pccFrom = Make<CColorControl>("Control.Color", Box2l{0, 0, 60, 20});
  CColorControl *pccTo = Make<CColorControl>("Control.Color", Box2l{0, 30, 60, 50});
  pccTo->SetDataPath(Member(cct_hs, "ch_col"), "");
  // The source box is bound to nothing, so what is copied is the colour it holds itself. The paste
  // goes through the bound box and is stored and announced as one change.
  pccFrom->SetColor(0x80123456);
  EXPECT_EQ(pccFrom->HandleMessage(IDENT("Message.CopyColor")), 1);
  EXPECT_EQ(pccTo->HandleMessage(IDENT("Message.PasteColor")), 1) << "handled, as the copy is";
  EXPECT_EQ(pccTo->GetColor(), 0x80123456u);
  EXPECT_EQ(cct_ch.ch_col, 0x80123456u);
  EXPECT_EQ(cct_ctChanges, 1);
}

TEST_F(ColorControlsTest, TheSpectrumSetsItsTwoComponentsFromThePointClampedAndAnnounced) {
  CColorSpectrumControl *pcs = Make<CColorSpectrumControl>("Control.ColorSpectrum", Box2l{0, 0, 100, 100});
  pcs->csc_ccX = GUI_CC_S;
  pcs->csc_ccY = GUI_CC_V;
  // The path names the whole component record and not one member of it, because the control writes
  // two of its members.
  pcs->SetDataPath(CDataPath(&cct_csc), "");
  StepUntilIdle();
  // (20, 60) of 100 x 100: saturation 0.2 x 255 = 51, value 0.4 x 255 = 102.
  Press(WindowPoint(pcs, 20, 60));
  EXPECT_EQ(cct_ccs.cc_slS, 51);
  EXPECT_EQ(cct_ccs.cc_slV, 102);
  // Saturation and value are separate members, each with its own announcement, so one press counts
  // as two changes.
  EXPECT_EQ(cct_ctChanges, 2);
  // The point lies outside the control, but the held button keeps the drag going. Left of the box
  // gives saturation 0, and below it gives value 0 because value grows upwards.
  InjectMouseMove(-50, 300);
  EXPECT_EQ(cct_ccs.cc_slS, 0);
  EXPECT_EQ(cct_ccs.cc_slV, 0);
  Release({-50, 300});
  // After the release a move across the middle of the box must edit nothing.
  InjectMouseMove(50, 50);
  EXPECT_EQ(cct_ccs.cc_slS, 0);
  StepUntilIdle();
  PaintAll();
}

// The numbers are those of ColorComponent: red, green, blue, hue, saturation, value, alpha.
TEST_F(ColorControlsTest, ComponentsAreReadAndWrittenByNumberClampedAndAnnounced) {
  SLONG *apslMember[] = {&cct_ccs.cc_slR, &cct_ccs.cc_slG, &cct_ccs.cc_slB, &cct_ccs.cc_slH,
                         &cct_ccs.cc_slS, &cct_ccs.cc_slV, &cct_ccs.cc_slA};
  // The values 10 to 70 differ from each other, so a number that reached the wrong member would
  // show up.
  for (INDEX i = 0; i < 7; i++) *apslMember[i] = 10 * (i + 1);
  for (INDEX i = 0; i < 7; i++) EXPECT_EQ(CColorComponents::GetComponent(cct_ccs, i), 10 * (i + 1)) << i;
  EXPECT_EQ(CColorComponents::GetComponent(cct_ccs, 7), 0);
  EXPECT_EQ(CColorComponents::GetComponent(cct_ccs, -1), 0);

  const CDataPath dp(&cct_csc);
  for (INDEX i = 0; i < 7; i++) {
    SCOPED_TRACE(i);
    cct_ctChanges = 0;
    EXPECT_TRUE(CColorComponents::SetComponent(dp, i, 100 + i));
    EXPECT_EQ(*apslMember[i], 100 + i);
    // A component is written alone: setting red does not work out hue, saturation and value anew,
    // as the colour box does.
    EXPECT_EQ(cct_ctChanges, 1);
    // The neighbours keep their values.
    if (i > 0) {
      // The loop has already rewritten the members before i and not yet those after it. At i = 2
      // member 1 holds 101 and member 3 still holds 40.
      EXPECT_EQ(*apslMember[i - 1], 100 + i - 1);
    }
    if (i < 6) {
      EXPECT_EQ(*apslMember[i + 1], 10 * (i + 2));
    }
  }
  EXPECT_TRUE(CColorComponents::SetComponent(dp, GUI_CC_R, 300));
  EXPECT_EQ(cct_ccs.cc_slR, 255);
  EXPECT_TRUE(CColorComponents::SetComponent(dp, GUI_CC_A, -5));
  EXPECT_EQ(cct_ccs.cc_slA, 0);

  // Another number, or a record without the member, writes nothing and announces nothing.
  cct_ctChanges = 0;
  EXPECT_FALSE(CColorComponents::SetComponent(dp, GUI_CC_NONE, 5));
  EXPECT_FALSE(CColorComponents::SetComponent(dp, -1, 5));
  // This source holds a colour holder, whose type has no component members, so the path is valid
  // but there is nothing to write to.
  EXPECT_FALSE(CColorComponents::SetComponent(CDataPath(&cct_hs), GUI_CC_R, 5));
  EXPECT_FALSE(CColorComponents::SetComponent(CDataPath(), GUI_CC_R, 5));
  EXPECT_EQ(cct_ctChanges, 0);
  EXPECT_EQ(cct_ccs.cc_slR, 255);
}

TEST_F(ColorControlsTest, TheSliderSetsItsComponentAlongTheBarBetweenTheMarkerHalves) {
  // 108 pixels are a bar of 100 with 4 on each side for the halves of the marker, so the values
  // along the bar come out as whole numbers.
  CColorSliderControl *psl = Make<CColorSliderControl>("Control.ColorSlider", Box2l{0, 0, 108, 16});
  psl->csl_ccComponent = GUI_CC_R;
  // Unbound: nothing happens.
  Click(WindowPoint(psl, 24, 4));
  EXPECT_EQ(cct_ccs.cc_slR, 0);
  psl->SetDataPath(CDataPath(&cct_csc), "");
  StepUntilIdle();
  struct Case {
    SLONG c_x;
    SLONG c_slR;
  };
  // The bar runs from x 4 to 104: (x - 4) / 100 x 255.
  const Case cases[] = {{24, 51}, {4, 0}, {0, 0}, {104, 255}, {200, 255}, {64, 153}};
  for (const Case &c : cases) {
    Click(WindowPoint(psl, c.c_x, 4));
    EXPECT_EQ(cct_ccs.cc_slR, c.c_slR) << c.c_x;
  }
  PaintAll();
}

TEST(SwatchesTest, TheDefaultPaletteHasNinetyNineColoursInItsOrder) {
  CColorSwatchesControl csc;
  ASSERT_EQ(csc.csc_acolColors.Count(), 99);
  struct Case {
    INDEX c_i;
    COLOR c_col;
  };
  // Greys k/24 toward black; blends, tints and shades by 51, 102, 153, 204 (j x 0.2 x 255).
  const Case cases[] = {
      {0, 0xFFFF0000},  {5, 0xFFFF00FF},  {6, 0xFFFFFFFF},  {7, 0xFFF4F4F4},  {30, 0xFF000000},
      {31, 0xFFFF3200}, {35, 0xFFCCFF00}, {51, 0xFFFFCCCC}, {55, 0xFFCC0000}, {98, 0xFF330033},
  };
  // White at 6 and black at 30 enclose 25 greys in 24 steps. The first step down is 255 x 23 / 24
  // = 244, or 0xF4.
  for (const Case &c : cases) EXPECT_EQ(csc.csc_acolColors[c.c_i], c.c_col) << c.c_i;
}

class SwatchesControlTest : public ColorControlsTest {
protected:
  CColorSwatchesControl *MakeSwatches() {
    CColorSwatchesControl *psc = Make<CColorSwatchesControl>("Control.Swatches", Box2l{0, 0, 120, 60});
    CStaticStackArray<COLOR> acol;
    for (COLOR col : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) acol.Push(col);
    // The list is a local that ends with this function, while the tests go on to read the colours
    // from the control's own array.
    psc->SetSwatches(Member(cct_hs, "ch_colSecondary"), &acol);
    psc->SetDataPath(Member(cct_hs, "ch_col"), "");
    // Painting sets csc_slPaintedWidth, which Cell divides by, so it comes before any click.
    PaintAll();
    return psc;
  }
  // The window point of the middle of a cell, by the painted width's columns.
  static Vector2l Cell(CColorSwatchesControl *psc, INDEX i) {
    // Cells are 10 pixels square. The painted width must be at least 10, or the column count is 0
    // and the division below fails. With five columns, for example, cell 7 would be column 2 of
    // row 1, its middle at (25, 15).
    const SLONG ctColumns = psc->csc_slPaintedWidth / 10;
    return WindowPoint(psc, 10 * (i % ctColumns) + 5, 10 * (i / ctColumns) + 5);
  }
  static std::vector<COLOR> Colors(CColorSwatchesControl *psc) {
    std::vector<COLOR> acol;
    for (INDEX i = 0; i < psc->csc_acolColors.Count(); i++) acol.push_back(psc->csc_acolColors[i]);
    return acol;
  }
};

TEST_F(SwatchesControlTest, CtrlClickRemovesAClickAfterTheLastAppendsWhite) {
  CColorSwatchesControl *psc = MakeSwatches();
  InjectKey(COL_SC_CTRL, TRUE);
  Click(Cell(psc, 1));
  InjectKey(COL_SC_CTRL, FALSE);
  EXPECT_EQ(Colors(psc), (std::vector<COLOR>{0xFFFF0000, 0xFF0000FF}));
  // Cell 5 is well past the two colours left. The white one goes to the end of the list as its
  // third entry and no gap is filled up.
  Click(Cell(psc, 5));
  EXPECT_EQ(Colors(psc), (std::vector<COLOR>{0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF}));
  // An unbound control ignores the mouse.
  psc->ClearDataPath();
  Click(Cell(psc, 6));
  EXPECT_EQ(psc->csc_acolColors.Count(), 3);
}

TEST_F(SwatchesControlTest, AHeldButtonPutsTheSwatchUnderTheMouseIntoItsMemberAnnounced) {
  CColorSwatchesControl *psc = MakeSwatches();
  const Vector2l v0 = Cell(psc, 0), v2 = Cell(psc, 2);
  Press(v0);
  // The colour is written at the press itself, before any step of the GUI. The move to the third
  // cell writes the second change and the release adds none.
  EXPECT_EQ(cct_ch.ch_col, 0xFFFF0000u);
  InjectMouseMove(v2.x, v2.y);
  EXPECT_EQ(cct_ch.ch_col, 0xFF0000FFu);
  Release(v2);
  EXPECT_EQ(cct_ctChanges, 2);
  // The right button: the secondary member.
  Press(Cell(psc, 1), HMB_RIGHT);
  Release(Cell(psc, 1), HMB_RIGHT);
  EXPECT_EQ(cct_ch.ch_colSecondary, 0xFF00FF00u);
  EXPECT_EQ(cct_ch.ch_col, 0xFF0000FFu);
  EXPECT_EQ(cct_ctChanges, 3);
}

TEST_F(SwatchesControlTest, ABoxNarrowerThanACellPicksFromItsOneColumn) {
  CColorSwatchesControl *psc = Make<CColorSwatchesControl>("Control.Swatches", Box2l{0, 0, 25, 60});
  CStaticStackArray<COLOR> acol;
  for (COLOR col : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) acol.Push(col);
  psc->SetSwatches(Member(cct_hs, "ch_colSecondary"), &acol);
  psc->SetDataPath(Member(cct_hs, "ch_col"), "");
  PaintAll();
  // Fewer than 10 pixels would give no whole column, so the control has to count at least one.
  // Cell cannot be used here for the same reason, and the point is worked out by hand.
  ASSERT_LT(psc->csc_slPaintedWidth, 10) << "the scroll bar and the border take the rest";
  ASSERT_GT(psc->csc_slPaintedWidth, 3);
  // One column of 10-pixel cells: y 15 is the second row, the green one.
  const Vector2l v = WindowPoint(psc, 3, 15);
  Press(v);
  Release(v);
  EXPECT_EQ(cct_ch.ch_col, 0xFF00FF00u);
}

TEST_F(SwatchesControlTest, ThePickersPathNamesTheSwatchEvenAfterTheListGrew) {
  CColorSwatchesControl *psc = MakeSwatches();
  Vector2l vCell = {15, 5};
  // (15, 5) is the second cell of the first row, so the picker is given a path to the green
  // swatch.
  psc->OnMouse(MET_LMOUSE_DOWN2X, vCell);
  ASSERT_EQ(g_astrPicked.size(), 1u);
  // The list grows well past its first allocation before the picker writes.
  for (INDEX i = 0; i < 100; i++) psc->csc_acolColors.Push(0xFF101010);
  const CMetaPointer mp = g_dpPicked.Resolve(0);
  ASSERT_TRUE(mp.IsValid());
  EXPECT_EQ(*static_cast<COLOR *>(mp.mp_pObject), 0xFF00FF00u);
  *static_cast<COLOR *>(mp.mp_pObject) = 0xFF808080;
  EXPECT_EQ(psc->csc_acolColors[1], 0xFF808080u);
  // A swatch removed meanwhile: the path names nothing.
  psc->csc_acolColors.Clear();
  EXPECT_FALSE(g_dpPicked.Resolve(0).IsValid());
}

TEST_F(SwatchesControlTest, AMiddleClickResetsToTheDefaultsOnlyWhenTheUserAgrees) {
  CColorSwatchesControl *psc = MakeSwatches();
  // The refusal comes first, while the three colours are still there to be kept; the agreement
  // then replaces them by the 99 defaults.
  for (const BOOL bAnswer : {FALSE, TRUE}) {
    g_bAnswer = bAnswer;
    Click(Cell(psc, 0), HMB_MIDDLE);
    EXPECT_EQ(g_strQuestion, "Reset all colors ...: Are you sure that you want to reset all colors to defaults?");
    // OK and Cancel with the question's icon; Cancel is the default.
    EXPECT_EQ(g_ulQuestionFlags, ULONG(MBF_OKCANCEL | MBF_QUESTION_IMG) | (ULONG(MBF_CANCEL) << 16));
    EXPECT_EQ(psc->csc_acolColors.Count(), bAnswer ? 99 : 3) << bAnswer;
  }
}

class SwatchesStorageTest : public SwatchesControlTest {
protected:
  void SetUp() override {
    SwatchesControlTest::SetUp();
    sst_hs.hs_po = &sst_ph;
    sst_hs.hs_pdt = CPaletteHolder::mdGetStaticType();
  }
  static std::vector<COLOR> List(const CStaticStackArray<COLOR> &acol) {
    std::vector<COLOR> av;
    for (INDEX i = 0; i < acol.Count(); i++) av.push_back(acol[i]);
    return av;
  }
  CPaletteHolder sst_ph;
  CColorHolderSource sst_hs;
};

TEST_F(SwatchesStorageTest, TheStorageKeepsTheColoursAGivenListOrTheDefaults) {
  // SP_UNBOUND leaves the path empty, and SP_OTHER_TYPE names the INDEX member, which the control
  // must treat in the same way as having no storage.
  enum StoragePath { SP_PALETTE, SP_UNBOUND, SP_OTHER_TYPE };
  struct Case {
    const char *c_strName;
    StoragePath c_esp;
    std::vector<COLOR> c_acolStored; // in the palette before the call
    std::vector<COLOR> c_acolGiven;  // empty: no list
    INDEX c_ctShown;                 // the swatches' colours after the call
    COLOR c_colFirst;
    INDEX c_ctStored;                // the palette's colours after the call
  };
  const Case cases[] = {
      {"stored colours stay", SP_PALETTE, {0xFF112233, 0xFF445566}, {}, 2, 0xFF112233, 2},
      {"an empty storage takes the defaults", SP_PALETTE, {}, {}, 99, 0xFFFF0000, 99},
      {"a given list replaces the stored one", SP_PALETTE, {0xFF112233}, {0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF}, 3,
       0xFF0000FF, 3},
      {"no storage: the defaults", SP_UNBOUND, {0xFF112233}, {}, 99, 0xFFFF0000, 1},
      {"no storage: the given list", SP_UNBOUND, {0xFF112233}, {0xFF00FF00}, 1, 0xFF00FF00, 1},
      {"a member of another type is no storage", SP_OTHER_TYPE, {0xFF112233}, {}, 99, 0xFFFF0000, 1},
  };
  for (const Case &c : cases) {
    CColorSwatchesControl *psc = Make<CColorSwatchesControl>("Control.Swatches", Box2l{0, 0, 120, 60});
    sst_ph.ph_acolPalette.Clear();
    for (COLOR col : c.c_acolStored) sst_ph.ph_acolPalette.Push(col);
    CStaticStackArray<COLOR> acolGiven;
    for (COLOR col : c.c_acolGiven) acolGiven.Push(col);
    CDataPath dp;
    if (c.c_esp == SP_PALETTE) dp = Member(sst_hs, "ph_acolPalette");
    if (c.c_esp == SP_OTHER_TYPE) dp = Member(sst_hs, "ph_iOther");
    psc->SetStorage(dp, c.c_acolGiven.empty() ? nullptr : &acolGiven);
    ASSERT_EQ(psc->GetColors().Count(), c.c_ctShown) << c.c_strName;
    EXPECT_EQ(psc->GetColors()[0], c.c_colFirst) << c.c_strName;
    // In the rows without a usable storage the palette keeps its one colour, which shows that the
    // control fell back to a list of its own.
    EXPECT_EQ(sst_ph.ph_acolPalette.Count(), c.c_ctStored) << c.c_strName;
    EXPECT_EQ(sst_ph.ph_iOther, 7) << c.c_strName;
    guiDestroyNode(psc);
    StepUntilIdle();
  }
}

TEST_F(SwatchesStorageTest, EditsChangeTheStoredListAndAnnounceIt) {
  CColorSwatchesControl *psc = Make<CColorSwatchesControl>("Control.Swatches", Box2l{0, 0, 120, 60});
  for (COLOR col : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) sst_ph.ph_acolPalette.Push(col);
  psc->SetStorage(Member(sst_hs, "ph_acolPalette"), nullptr);
  psc->SetDataPath(Member(cct_hs, "ch_col"), "");
  PaintAll();
  // Counting starts after the control is set up, so only the edits below are in the total.
  cct_ctChanges = 0;
  InjectKey(COL_SC_CTRL, TRUE);
  Click(Cell(psc, 1));
  InjectKey(COL_SC_CTRL, FALSE);
  EXPECT_EQ(List(sst_ph.ph_acolPalette), (std::vector<COLOR>{0xFFFF0000, 0xFF0000FF}));
  // A click on the first empty cell appends white there, which is then the colour under the mouse.
  Click(Cell(psc, 2));
  EXPECT_EQ(List(sst_ph.ph_acolPalette), (std::vector<COLOR>{0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF}));
  // Each edit of the palette announced, and the white written to the bound member.
  EXPECT_EQ(cct_ctChanges, 3);
  EXPECT_EQ(cct_ch.ch_col, 0xFFFFFFFFu);
  // The owner changes its palette: the swatches show and pick the new colours without being told.
  sst_ph.ph_acolPalette.Clear();
  // The palette is changed directly and nothing is announced. The click can pick the new colour
  // only because the control reads the stored list itself and keeps no copy of it.
  sst_ph.ph_acolPalette.Push(0xFF123456);
  Click(Cell(psc, 0));
  EXPECT_EQ(cct_ch.ch_col, 0xFF123456u);
  // A reset puts the defaults into the storage.
  g_bAnswer = TRUE;
  Click(Cell(psc, 0), HMB_MIDDLE);
  EXPECT_EQ(sst_ph.ph_acolPalette.Count(), 99);
}

// What the palette's owner hears: the palette's size at each announcement, before ("pre") and after ("post").
struct PaletteHearing {
  const CStaticStackArray<COLOR> *ph_pacol = nullptr;
  std::vector<std::string> ph_astr;
};
void HearPre(void *pArgument, CDataType *, void *, CDataType *, void *pMember) {
  PaletteHearing &ph = *static_cast<PaletteHearing *>(pArgument);
  // Only announcements about the palette are kept; the colour that a click writes to the bound
  // member passes through the same listener. The size is read at the moment of the call, which
  // shows whether the edit has already happened.
  if (pMember == ph.ph_pacol) ph.ph_astr.push_back("pre " + std::to_string(ph.ph_pacol->Count()));
}
void HearPost(void *pArgument, CDataType *, void *, CDataType *, void *pMember) {
  PaletteHearing &ph = *static_cast<PaletteHearing *>(pArgument);
  if (pMember == ph.ph_pacol) ph.ph_astr.push_back("post " + std::to_string(ph.ph_pacol->Count()));
}

TEST_F(SwatchesStorageTest, TheOwnerHearsOfAnEditBeforeItAndAfterItButNotOfAPaletteKeptAsItIs) {
  PaletteHearing ph;
  ph.ph_pacol = &sst_ph.ph_acolPalette;
  guiAddDataPreChangeListener(&HearPre, &ph);
  guiAddDataPostChangeListener(&HearPost, &ph);
  CColorSwatchesControl *psc = Make<CColorSwatchesControl>("Control.Swatches", Box2l{0, 0, 120, 60});
  for (COLOR col : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) sst_ph.ph_acolPalette.Push(col);
  // A storage that keeps colours is only shown: its owner is not told of a change that did not happen.
  psc->SetStorage(Member(sst_hs, "ph_acolPalette"), nullptr);
  // The given list is the stored palette itself. It has to be recognised as the same list, since
  // clearing the storage before copying would empty the source too.
  psc->SetStorage(Member(sst_hs, "ph_acolPalette"), &sst_ph.ph_acolPalette);
  EXPECT_EQ(ph.ph_astr, std::vector<std::string>{});
  psc->SetDataPath(Member(cct_hs, "ch_col"), "");
  PaintAll();
  // Each edit: the owner sees the old size before it and the new one after it.
  InjectKey(COL_SC_CTRL, TRUE);
  Click(Cell(psc, 1));
  InjectKey(COL_SC_CTRL, FALSE);
  EXPECT_EQ(ph.ph_astr, (std::vector<std::string>{"pre 3", "post 2"}));
  ph.ph_astr.clear();
  Click(Cell(psc, 2));
  EXPECT_EQ(ph.ph_astr, (std::vector<std::string>{"pre 2", "post 3"}));
  ph.ph_astr.clear();
  g_bAnswer = TRUE;
  Click(Cell(psc, 0), HMB_MIDDLE);
  EXPECT_EQ(ph.ph_astr, (std::vector<std::string>{"pre 3", "post 99"}));
  ph.ph_astr.clear();
  CStaticStackArray<COLOR> acolGiven;
  acolGiven.Push(0xFF123456);
  // With a storage bound, a list given here goes into the storage and not into the control's own
  // array, so the owner hears of it.
  psc->SetSwatches(CDataPath(), &acolGiven);
  EXPECT_EQ(ph.ph_astr, (std::vector<std::string>{"pre 99", "post 1"}));
  ph.ph_astr.clear();
  psc->SetStorage(Member(sst_hs, "ph_acolPalette"), &acolGiven);
  // The listeners hold the address of a local, so they are removed before the test ends and not
  // left to TearDown.
  guiRemoveDataPreChangeListener(&HearPre, &ph);
  guiRemoveDataPostChangeListener(&HearPost, &ph);
  // Replacing one colour by one colour is still announced, although the count stays the same,
  // because the given list is another array than the stored one.
  EXPECT_EQ(ph.ph_astr, (std::vector<std::string>{"pre 1", "post 1"}));
}

// The storage's and the secondary target's sources may die before the swatches: the swatches forget those
// paths (and their own, when it started there too), keep showing their own colours and pick into nothing.
TEST_F(SwatchesStorageTest, PathsWhoseSourceDiesAreForgotten) {
  const struct Case {
    const char *c_strName;
    bool c_bOwnPathDies; // the own path starts at the secondary target's source
  } cases[] = {
      {"the storage and the secondary target die", false},
      {"the own path dies with the secondary target", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.c_strName);
    // The objects are declared before their sources and outlive them, so only the death of the
    // source is under test.
    CPaletteHolder phStored;
    for (COLOR col : {0xFF112233u, 0xFF445566u}) phStored.ph_acolPalette.Push(col);
    CColorHolder chSecondary;
    auto phsStorage = std::make_unique<CColorHolderSource>();
    phsStorage->hs_po = &phStored;
    phsStorage->hs_pdt = CPaletteHolder::mdGetStaticType();
    auto phsSecondary = std::make_unique<CColorHolderSource>();
    phsSecondary->hs_po = &chSecondary;
    phsSecondary->hs_pdt = CColorHolder::mdGetStaticType();

    CColorSwatchesControl *psc = MakeSwatches(); // its own colours red, green, blue
    psc->SetStorage(Member(*phsStorage, "ph_acolPalette"), nullptr);
    // The control is handed the list it is showing, which is the storage's. Both stored colours
    // must survive that, and its own red, green and blue stay untouched underneath.
    psc->SetSwatches(Member(*phsSecondary, "ch_colSecondary"), &psc->GetColors());
    if (c.c_bOwnPathDies) psc->SetDataPath(Member(*phsSecondary, "ch_col"), "");
    ASSERT_EQ(psc->GetColors().Count(), 2);
    EXPECT_EQ(psc->GetColors()[1], 0xFF445566u);

    // Nothing is stepped between this and the checks, so the path has to be forgotten while the
    // source is being destroyed.
    phsStorage.reset();
    EXPECT_FALSE(psc->csc_pdpStorage->HasRoot());
    // The addresses are compared, not the contents: the control must have gone back to its own
    // array and not to a copy of the lost one.
    EXPECT_EQ(&psc->GetColors(), &psc->csc_acolColors);
    EXPECT_EQ(Colors(psc), (std::vector<COLOR>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
    phsSecondary.reset();
    EXPECT_FALSE(psc->csc_pdpSecondary->HasRoot());
    EXPECT_EQ(psc->GetDataPath()->HasRoot(), !c.c_bOwnPathDies);
    PaintAll();
    // The right button picks into nothing; the left one into the own member while it is bound.
    cct_ch.ch_col = 0;
    Click(Cell(psc, 1), HMB_RIGHT);
    Click(Cell(psc, 2));
    EXPECT_EQ(cct_ch.ch_col, c.c_bOwnPathDies ? 0u : 0xFF0000FFu);
    EXPECT_EQ(cct_ch.ch_colSecondary, 0u);
    guiDestroyNode(psc);
    StepUntilIdle();
  }
}

} // namespace
