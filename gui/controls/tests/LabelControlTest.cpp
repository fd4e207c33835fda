// Labels: their set-up, painting read back from the canvas, and the values they show from bound members.

#include "gui/controls/LabelControl.h"

#include "core/base/Memory.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/InfoTips.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks labels from creation through painting to values read from bound memory. Most tests make a
// white label in a small window, change it through the object, its interface or the flat
// functions, then read the caption, the alignment or the painted pixels. The binding tests wrap a
// local variable in a value source that holds a type name and a pointer. Setting the data path
// shows the value at once, and UpdateFromData or an idle pass reads it again. These sources are
// locals of the test, so the data path is cleared before they go out of scope.
constexpr COLOR LBL_WHITE = 0xFFFFFFFF;
constexpr COLOR LBL_BLACK = 0xFF000000;       // "Color.Text_Normal"
constexpr COLOR TEXT_GREY = 0xFF7F7F7F;   // "Color.Text_Disabled"

class LabelTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    StartGui(128, 64);
  }
  // A label at (10, 10)-(110, 30) of the window, white under black test-font text.
  CLabelControl *MakeLabel() {
    // EXPECT is used here because the ASSERT macros return without a value, which a function
    // returning a pointer cannot do.
    ILabelControl *pilc = guiCreateLabelControl(guiGetRootNode(), CGNodeRect(Box2l{10, 10, 110, 30}), IDENT("L"));
    EXPECT_NE(pilc, nullptr);
    guiControlSetFont(pilc, IDENT("Font.Test"));
    CLabelControl *plc = guiGetLabelControl(pilc);
    // Text is counted by exact colour later, so the background must be a colour that no text in
    // these tests has.
    plc->SetColor(IDENT("ColorType.Back"), IDENT("Color.White"));
    return plc;
  }
  // Copies into a std::string so that EXPECT_EQ compares the characters; two char pointers would
  // be compared by address.
  std::string Caption(CLabelControl *plc) { return plc->GetCaption().ConstData(); }
};

// "Label" in the test font: five cells 7 wide and 12 high, each with ink 5 x 7 at (1, 1). In the 20 high node
// the cell row starts at (20 - 12) / 2 = 4, so the ink rows are window y 15 to 21.
TEST_F(LabelTest, ANewLabelShowsLabelLeftWithAMarginOfFourAndCentredVertically) {
  CLabelControl *plc = MakeLabel();
  EXPECT_EQ(Caption(plc), "Label");
  ICaptionAugment *pica = ICaptionAugment::Find(plc);
  ASSERT_NE(pica, nullptr);
  EXPECT_EQ(pica->GetAlignment().gna_gnah, GNAH_LEFT);
  EXPECT_EQ(pica->GetAlignment().gna_gnav, GNAV_CENTER);
  EXPECT_NE(guiFindBackgroundAugment(plc), nullptr);
  EXPECT_EQ(plc->GetControlIdent(), IDENT("Control.Label"));
  // 35 wide with the margin of 4 in front.
  EXPECT_EQ(plc->GetPreferredSize(), (Vector2l{39, 12}));

  PaintAll();
  SaveImage();
  struct Case {
    const char *strWhere;
    PIX x, y;
    COLOR col;
  };
  // The first cell starts at x 10 + 4 = 14 and its ink covers 15 to 19. The second cell starts at
  // 21, so 20 and 21 are blank and ink begins again at 22.
  const Case acase[] = {
      {"the node's corner", 10, 10, LBL_WHITE},     {"the margin", 14, 15, LBL_WHITE},
      {"the first ink", 15, 15, LBL_BLACK},         {"the first glyph's last ink", 19, 21, LBL_BLACK},
      {"between the glyphs", 20, 15, LBL_WHITE},    {"the second glyph", 22, 15, LBL_BLACK},
      {"above the ink", 15, 14, LBL_WHITE},         {"below the ink", 15, 22, LBL_WHITE},
      {"the node's last pixel", 109, 29, LBL_WHITE},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhere);
    EXPECT_EQ(Pixel(c.x, c.y), c.col) << std::hex << Pixel(c.x, c.y);
  }
  // Five glyphs of 5 x 7 = 35 ink pixels each. The count covers the whole node, so it also catches
  // ink that is missing or misplaced between the sampled points.
  EXPECT_EQ(CountPixels({10, 10, 110, 30}, LBL_BLACK), 5 * 35);
}

TEST_F(LabelTest, TextAlignmentDropsTheMarginAndMovesTheText) {
  struct Case {
    LabelTextAlignment lta;
    PIX xFirstInk; // of the first glyph, window coordinates
  };
  // Left: the cell at the node's edge 10. Right: the text ends at 110, its 35 pixels start at 75.
  const Case acase[] = {{LTA_LEFT, 11}, {LTA_RIGHT, 76}, {LTA_LEFT, 11}};
  // One label goes through all the rows, so the last row shows that left alignment after right
  // lands at 11 again, not at the 15 of a new label with its margin.
  CLabelControl *plc = MakeLabel();
  for (const Case &c : acase) {
    SCOPED_TRACE(c.lta);
    guiLabelSetTextAlignment(static_cast<ILabelControl *>(guiGetNodeInterface(plc)), c.lta);
    PaintAll();
    EXPECT_EQ(Pixel(c.xFirstInk - 1, 15), LBL_WHITE);
    EXPECT_EQ(Pixel(c.xFirstInk, 15), LBL_BLACK);
    // The fifth cell starts 4 * 7 = 28 after the first, and its ink is 5 wide, so the last column
    // is 4 further on. Right-aligned that is 76 + 28 + 4 = 108, one blank column before the node's
    // last pixel at 109.
    EXPECT_EQ(Pixel(c.xFirstInk + 28 + 4, 21), LBL_BLACK) << "the last glyph's last ink";
    EXPECT_EQ(CountPixels({10, 10, 110, 30}, LBL_BLACK), 5 * 35);
  }
  ICaptionAugment *pica = ICaptionAugment::Find(plc);
  EXPECT_EQ(pica->GetAlignment().gna_gnav, GNAV_CENTER) << "the vertical part stays";
  // An unknown value keeps the horizontal part but still drops the margin.
  plc->SetTextAlignment(LabelTextAlignment(7));
  // Left is what the table's last row set, so finding it here means the value 7 did not move the
  // text to another side.
  EXPECT_EQ(pica->GetAlignment().gna_gnah, GNAH_LEFT);
}

TEST_F(LabelTest, ALockedLabelDrawsItsTextDisabled) {
  CLabelControl *plc = MakeLabel();
  guiLockNode(plc, IDENT("LockGroup.DisableState"));
  PaintAll();
  // No black and all 175 text pixels in grey: the whole text changes colour, with nothing of the
  // normal drawing left beside it.
  EXPECT_EQ(CountPixels({10, 10, 110, 30}, LBL_BLACK), 0);
  EXPECT_EQ(CountPixels({10, 10, 110, 30}, TEXT_GREY), 5 * 35);
  EXPECT_EQ(Pixel(14, 15), LBL_WHITE);
}

TEST_F(LabelTest, OnlyTheBackColourTypeReachesTheBackground) {
  CLabelControl *plc = MakeLabel();
  // The interface does not give the colour here, so the test goes to the object behind it and
  // reads the stored identifier directly.
  CBackgroundAugment *pba = static_cast<CBackgroundAugment *>(guiFindBackgroundAugment(plc)->goi_pgo);
  EXPECT_EQ(pba->ba_idColor, IDENT("Color.White"));
  // Both calls that must have no effect pass black while the background is white, so a call that
  // did get through would show.
  plc->SetColor(IDENT("ColorType.Text"), IDENT("Color.Black"));
  plc->SetColor(IDENT("colortype.back"), IDENT("Color.Black")); // the type's text is compared exactly
  EXPECT_EQ(pba->ba_idColor, IDENT("Color.White"));
  plc->SetColor(IDENT("ColorType.Back"), IDENT("Color.Black"));
  EXPECT_EQ(pba->ba_idColor, IDENT("Color.Black"));
  PaintAll();
  EXPECT_EQ(Pixel(10, 10), LBL_BLACK);
  EXPECT_EQ(Pixel(109, 29), LBL_BLACK);
}

TEST_F(LabelTest, SetCaptionRepaintsOnlyAChangedText) {
  CLabelControl *plc = MakeLabel();
  // Creating and colouring the label may leave repaints queued. Painting empties the queue, so the
  // counts below belong to the caption calls alone.
  PaintAll();
  ASSERT_EQ(guiGetQueuedRepaintCount(), 0);
  plc->SetCaption("Label");
  EXPECT_EQ(guiGetQueuedRepaintCount(), 0);
  guiControlSetCaption(guiGetNodeInterface(plc), "Other");
  EXPECT_EQ(guiGetQueuedRepaintCount(), 1);
  PaintAll();
  // "Other" has five letters like "Label", so the ink count is the same; the caption check below
  // tells the two texts apart.
  EXPECT_EQ(CountPixels({10, 10, 110, 30}, LBL_BLACK), 5 * 35);
  EXPECT_EQ(Caption(plc), "Other");
}

TEST_F(LabelTest, AlignmentOnSomethingElseIsReportedAndChangesNothing) {
  ILabelControl *pilc = guiCreateLabelControl(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 50, 20}), IDENT("L"));
  IHolderControl *pihc = guiCreateHolderControl(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 50, 20}), IDENT("H"));
  ASSERT_NE(pihc, nullptr);
  // Counting starts after both controls exist, so only reports from the two calls below are
  // included.
  CGuardCount gc;
  guiLabelSetTextAlignment(nullptr, LTA_RIGHT);
  // The cast makes a holder's interface pass as a label's, so the function has to check the object
  // itself and cannot go by the pointer's type.
  guiLabelSetTextAlignment(reinterpret_cast<ILabelControl *>(pihc), LTA_RIGHT);
  EXPECT_EQ(gc.Count(), 1) << "one report for the call site";
  EXPECT_EQ(ICaptionAugment::Find(guiGetLabelControl(pilc))->GetAlignment().gna_gnah, GNAH_LEFT);
}

TEST_F(LabelTest, TheInterfaceAlignsTheLabelsText) {
  ILabelControl *pilc = guiCreateLabelControl(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 50, 20}), IDENT("L"));
  ASSERT_NE(pilc, nullptr);
  ICaptionAugment *pica = ICaptionAugment::Find(guiGetLabelControl(pilc));
  CGuardCount gc;
  // A new label is left-aligned, so right and then centre each differ from the value before them
  // and neither check can pass by default.
  pilc->SetAlignment(LTA_RIGHT);
  EXPECT_EQ(pica->GetAlignment().gna_gnah, GNAH_RIGHT);
  pilc->SetAlignment(LTA_CENTER);
  EXPECT_EQ(pica->GetAlignment().gna_gnah, GNAH_CENTER);
  EXPECT_EQ(pica->GetAlignment().gna_gnav, GNAV_CENTER) << "the vertical part stays";
  EXPECT_EQ(gc.Count(), 0);
}

TEST_F(LabelTest, TheSetUpRunsOncePerLabel) {
  ILabelControl *pilc = guiCreateLabelControl(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 50, 20}), IDENT("L"));
  CLabelControl *plc = guiGetLabelControl(pilc);
  // Replaces the default caption first; a set-up that ran again would put "Label" back. The
  // repeats below come once through the style and once through the interface.
  plc->SetCaption("Kept");
  CGuardCount gc;
  plc->ApplyStyle(IDENT("Control.Label"));
  guiInitializeLabelControl(pilc);
  EXPECT_EQ(Caption(plc), "Kept");
  EXPECT_EQ(gc.Count(), 0);
}

// Storage for one bound value of any scalar type.
union UValue {
  // All members share one address, so the type name given to the value source alone decides how
  // the bytes are read.
  SBYTE sb;
  UBYTE ub;
  SWORD sw;
  UWORD uw;
  SLONG sl;
  ULONG ul;
  FLOAT f;
  DOUBLE d;
  BOOL b;
};

TEST_F(LabelTest, ABoundScalarIsShownByItsTypesReading) {
  struct Case {
    const char *strType;
    UValue v;
    const char *strShown;
  };
  // Whole numbers are shown as signed 32-bit values. UWORD 65535 fits and stays positive, but
  // ULONG 4294967295 is 2^32 - 1 and reads as -1, and 2147483648 is 2^31 and reads as -2147483648.
  const Case acase[] = {
      {"SBYTE", {.sb = -1}, "-1"},
      {"UBYTE", {.ub = 255}, "255"},
      {"SWORD", {.sw = -300}, "-300"},
      {"UWORD", {.uw = 65535}, "65535"},
      {"SLONG", {.sl = -70000}, "-70000"},
      {"ULONG", {.ul = 4294967295u}, "-1"},
      {"ULONG", {.ul = 2147483648u}, "-2147483648"},
      {"INDEX", {.sl = 42}, "42"},
      {"PIX", {.sl = -5}, "-5"},
      {"FLOAT", {.f = 1.5f}, "1.5"},
      {"DOUBLE", {.d = 0.25}, "0.25"},
      {"BOOL", {.b = TRUE}, "Label"}, // not a shown type: the caption stays
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strType);
    // Each row gets a new label, so the BOOL row finds the default caption and not the number
    // shown by the row before.
    CLabelControl *plc = MakeLabel();
    UValue v = c.v;
    CValueSource vs(c.strType, &v);
    plc->SetDataPath(CDataPath(&vs), "");
    EXPECT_EQ(Caption(plc), c.strShown);
    EXPECT_FALSE(plc->UpdateFromData()) << "an unchanged value is not shown again";
    // The value and its source end with this pass of the loop, so the label must let go of them
    // first.
    plc->ClearDataPath();
    guiDestroyNode(plc);
  }
}

TEST_F(LabelTest, TextsAndIdentifiersAreShownAndComparedAsTheirKindSays) {
  CLabelControl *plc = MakeLabel();
  CString str("Hello");
  CValueSource vsText("CString", &str);
  plc->SetDataPath(CDataPath(&vsText), "");
  EXPECT_EQ(Caption(plc), "Hello");
  // Empties the repaint queue, so the zero count below shows that the change of letter case asked
  // for no painting.
  PaintAll();

  // A change of letter case only is not a change.
  str = "HELLO";
  EXPECT_FALSE(plc->UpdateFromData());
  EXPECT_EQ(Caption(plc), "Hello");
  EXPECT_EQ(guiGetQueuedRepaintCount(), 0);
  // The source points at the variable itself, so assigning to it changes the bound value without
  // setting the path again.
  str = "Help";
  EXPECT_TRUE(plc->UpdateFromData());
  EXPECT_EQ(Caption(plc), "Help");
  EXPECT_GE(guiGetQueuedRepaintCount(), 1);

  IDENT id("Ident.Shown");
  CValueSource vsIdent("IDENT", &id);
  plc->SetDataPath(CDataPath(&vsIdent), "");
  EXPECT_EQ(Caption(plc), "Ident.Shown");
  EXPECT_FALSE(plc->UpdateFromData());
  // An empty identifier is a value like any other: it counts as a change and clears the caption,
  // where an unresolved value would leave the old text standing.
  id = IDENT();
  EXPECT_TRUE(plc->UpdateFromData());
  EXPECT_EQ(Caption(plc), "");

  // Another kind than the one shown counts as changed even when the text is the same.
  CString strNumber("7");
  SLONG sl = 7;
  CValueSource vs("CString", &strNumber);
  plc->SetDataPath(CDataPath(&vs), "");
  EXPECT_EQ(Caption(plc), "7");
  // The source is changed in place under the existing binding, and the next update follows both
  // the new type and the new pointer.
  vs.vs_strType = "SLONG";
  vs.vs_pValue = &sl;
  EXPECT_TRUE(plc->UpdateFromData());
  // The caption reads "7" either way, so only the stored kind shows that the number replaced the
  // text.
  EXPECT_EQ(plc->lc_plvValue->lv_eKind, LVK_INTEGER);
  EXPECT_EQ(Caption(plc), "7");
  plc->ClearDataPath();
}

TEST_F(LabelTest, ADoubleThatNoFloatHoldsIsShownAgainAtEveryRefresh) {
  CLabelControl *plc = MakeLabel();
  // 0.5 is exact as a float, so the kept value equals the bound one and nothing is shown again.
  // 0.1 is not: rounded to float it is about 0.1000000015, which differs from the double at each
  // comparison, so both later updates answer TRUE although the value stands still.
  DOUBLE d = 0.5;
  CValueSource vs("DOUBLE", &d);
  plc->SetDataPath(CDataPath(&vs), "");
  EXPECT_FALSE(plc->UpdateFromData());
  d = 0.1;
  EXPECT_TRUE(plc->UpdateFromData());
  EXPECT_TRUE(plc->UpdateFromData());
  plc->ClearDataPath();
}

TEST_F(LabelTest, AValueThatResolvesLaterIsShownAtTheNextIdlePassAndKeptWhenUnbound) {
  CLabelControl *plc = MakeLabel();
  INDEX i = 12;
  // The source has a type but no value yet. Binding to it and an idle pass both leave the default
  // caption alone.
  CValueSource vs("INDEX", nullptr);
  plc->SetDataPath(CDataPath(&vs), "");
  EXPECT_EQ(Caption(plc), "Label");
  StepUntilIdle();
  EXPECT_EQ(Caption(plc), "Label");
  // Only the pointer is filled in; the path is not set again, so the idle pass has to resolve it
  // anew each time.
  vs.vs_pValue = &i;
  StepUntilIdle();
  EXPECT_EQ(Caption(plc), "12");
  i = -3;
  StepUntilIdle();
  EXPECT_EQ(Caption(plc), "-3");
  plc->ClearDataPath();
  // Changes the variable after the path is cleared, so a label that still read it would show 5.
  i = 5;
  StepUntilIdle();
  EXPECT_EQ(Caption(plc), "-3") << "the last caption stays";
}

// A text tip's label is made by the tip layer, which knows no controls: the controls' start-up lets it caption
// the label, so the tip shows its text and not the label's default caption.
TEST_F(LabelTest, ATipLabelShowsTheTipText) {
  CInfoTipData itd;
  itd.itd_hgnPanel = MakeLabel(); // any node serves as the tip's panel
  CGuiNode *pgn = CInfoTipData::AddLabel(&itd, "Saved 3 files");
  ASSERT_NE(pgn, nullptr);
  // Must stop the test on failure, because the cast below is valid only for a label.
  ASSERT_TRUE(guiIsOfClass(pgn, CLabelControl::mdGetStaticType()));
  EXPECT_EQ(Caption(static_cast<CLabelControl *>(pgn)), "Saved 3 files");
  EXPECT_EQ(itd.itd_aitcControls.Count(), 1);
}

} // namespace
