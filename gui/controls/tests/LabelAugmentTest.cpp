// The label augment: the strip it takes on its node's left, measured from the text or of a fixed size, the
// label control in it, and which text the label shows when.

#include "gui/controls/LabelAugment.h"

#include "gui/augments/CaptionAugment.h"
#include "gui/controls/LabelControl.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/RootNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr COLOR LA_BLACK = 0xFF000000; // "Color.Text_Normal"

class LabelAugment : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    StartEngineGui(256, 64);
    // The label's own font, baked: every letter and the colon advance 7 pixels.
    ct_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
  }
  // A plain node at (10, 10)-(230, 30) of the window.
  CGuiNode *Field() {
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{10, 10, 230, 30}), IDENT("Field"));
    return pi != nullptr ? pi->GetNode() : nullptr;
  }
  static CGuiNode *Holder(CGuiNode *pgn) {
    IHolderDecorator *pihd =
        IHolderDecorator::Find(guiGetNodeInterface(pgn), IDENT("Ident.LabelAugment_LabelHolder"), 0);
    return pihd != nullptr ? pihd->GetNode() : nullptr;
  }
  static CLabelControl *Label(CGuiNode *pgn) {
    CGuiNode *pgnHolder = Holder(pgn);
    if (pgnHolder == nullptr) return nullptr;
    return guiGetLabelControl(guiFindChildInterface(pgnHolder, IDENT("Ident.LabelAugment_LabelControl"), 0));
  }
  static std::string Shown(CGuiNode *pgn) {
    CLabelControl *plc = Label(pgn);
    return plc != nullptr ? plc->GetCaption().ConstData() : "(no label)";
  }
  // Paints the window with the label on white, so that only the text is black.
  void PaintWithWhiteLabel(CGuiNode *pgn) {
    Label(pgn)->SetColor(IDENT("ColorType.Back"), IDENT("Color.White"));
    PaintAll();
  }
};

// "Name:" is five cells of 7 pixels: 35 wide. Each cell's ink is 5 x 7 at (1, 1) of its 12-pixel cell, which
// sits centred in the 20-pixel strip from y 4: ink rows 5 to 11, window rows 15 to 21.
TEST_F(LabelAugment, AMeasuredStripIsTheTextsWidthAndSixWithTheTextRightAligned) {
  CGuiNode *pgn = Field();
  ASSERT_NE(pgn, nullptr);
  ILabelAugment *pi = guiAttachLabelAugment(pgn, "Name:", -1);
  ASSERT_NE(pi, nullptr);
  EXPECT_EQ(guiFindLabelAugment(pgn), pi);
  {
    CGuardCount gc;
    EXPECT_EQ(guiAttachLabelAugment(pgn, "Other:", 50), nullptr) << "one label a node";
    EXPECT_EQ(gc.Count(), 1);
  }
  ASSERT_NE(Label(pgn), nullptr);
  EXPECT_EQ(Shown(pgn), "Name:");
  ASSERT_TRUE(StepUntilIdle());
  // The strip takes 35 + 6 of the node's 220 pixels on the left.
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{41, 0, 220, 20}));
  EXPECT_EQ(ICaptionAugment::Find(Label(pgn))->GetAlignment().gna_gnah, GNAH_RIGHT);

  // Right-aligned without margin: the text's cells run from 41 - 35 = 6 to 41 in the strip, window 16 to 51;
  // the first ink is at window x 17, the last at 16 + 28 + 5 = 49.
  PaintWithWhiteLabel(pgn);
  SaveImage();
  EXPECT_EQ(CountPixels({10, 10, 51, 30}, LA_BLACK), 5 * 35);
  EXPECT_EQ(Pixel(17, 15), LA_BLACK);
  EXPECT_NE(Pixel(16, 15), LA_BLACK);
  EXPECT_EQ(Pixel(49, 21), LA_BLACK);
  EXPECT_NE(Pixel(50, 21), LA_BLACK);

  // A new text is measured again at once.
  pi->SetCaption("Id:");
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Shown(pgn), "Id:");
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{27, 0, 220, 20}));
}

TEST_F(LabelAugment, AFixedStripKeepsItsSizeAndTheLabelsOwnAlignment) {
  CGuiNode *pgn = Field();
  ASSERT_NE(pgn, nullptr);
  ILabelAugment *pi = guiAttachLabelAugment(pgn, "Name:", 110);
  ASSERT_NE(pi, nullptr);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{110, 0, 220, 20}));
  EXPECT_EQ(ICaptionAugment::Find(Label(pgn))->GetAlignment().gna_gnah, GNAH_LEFT);
  // The label's left margin of 4 comes first: the first ink is at window x 10 + 4 + 1.
  PaintWithWhiteLabel(pgn);
  EXPECT_EQ(CountPixels({10, 10, 120, 30}, LA_BLACK), 5 * 35);
  EXPECT_EQ(Pixel(15, 15), LA_BLACK);
  EXPECT_NE(Pixel(14, 15), LA_BLACK);
}

TEST_F(LabelAugment, AFixedSizeLabelShowsANewTextAtItsNextUpdate) {
  CGuiNode *pgn = Field();
  ASSERT_NE(pgn, nullptr);
  ILabelAugment *pi = guiAttachLabelAugment(pgn, "Name:", 110);
  ASSERT_NE(pi, nullptr);
  pi->SetCaption("Port:");
  EXPECT_EQ(Shown(pgn), "Name:");
  const auto *pla = static_cast<const CLabelAugment *>(IGNAugment::GetAugment(pi));
  EXPECT_EQ(std::string(pla->la_strCaption.ConstData()), "Port:");
  pi->SetSize(90);
  EXPECT_EQ(Shown(pgn), "Port:");
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{90, 0, 220, 20}));
}

TEST_F(LabelAugment, AnAutomaticCaptionShowsTheNodesCaptionOrNoLabel) {
  struct Case {
    const char *strName;
    const char *strNodeCaption; // null: the node has no caption augment
    const char *strShown;
  };
  const Case acase[] = {
      {"no caption augment", nullptr, "no label"},
      {"the node's caption", "Own", "Own"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgn = Field();
    ASSERT_NE(pgn, nullptr);
    if (c.strNodeCaption != nullptr) {
      ASSERT_NE(ICaptionAugment::Attach(pgn, c.strNodeCaption), nullptr);
    }
    ILabelAugment *pi = guiAttachLabelAugment(pgn, "Ignored", 110);
    ASSERT_NE(pi, nullptr);
    // Set through the metadata: the kind has no setter for it.
    static_cast<CLabelAugment *>(IGNAugment::GetAugment(pi))->la_bAutoCaption = TRUE;
    pi->SetSize(110);
    EXPECT_EQ(Shown(pgn), c.strShown);
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(LabelAugment, TheHolderComesFirstAmongTheNodesChildren) {
  CGuiNode *pgn = Field();
  ASSERT_NE(pgn, nullptr);
  IPlainNode *piChild = guiCreatePlainNode(pgn, CGNodeRect(Box2l{0, 0, 10, 10}), IDENT("Child"));
  ASSERT_NE(piChild, nullptr);
  ASSERT_NE(guiAttachLabelAugment(pgn, "A", -1), nullptr);
  ASSERT_GE(pgn->gn_pgnp->gnp_cgnChildNodes.Count(), 2);
  EXPECT_EQ(pgn->gn_pgnp->gnp_cgnChildNodes[0], Holder(pgn));
  // One letter: 7 + 6.
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{13, 0, 220, 20}));
}

} // namespace
