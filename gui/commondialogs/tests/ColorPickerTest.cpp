/*
 * Tests the colour picker against a real data target: a CPickTarget holds one colour,
 * CTargetSource exposes it as a data source, and the fixture's path cpt_dp leads to it. The tests
 * open the picker on that path, type into its component boxes or set a spectrum point, and compare
 * the picker's components with the target's colour. Outside a modal loop they drive the picker
 * directly; the modal case uses the scripted steps of the base fixture.
 */
#include "gui/commondialogs/ColorPicker.h"

#include "core/meta/Registration.h"
#include "gui/augments/ModalAugment.h"
#include "gui/commondialogs/MessageDialog.h"
#include "gui/commondialogs/tests/CommonDialogTestSupport.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/EditControl.h"
#include "core/platform/Cursor.h"
#include "gui/core/GuiNode.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// SetUp runs the registrations of the module by this name, so the two strings must stay equal;
// otherwise pt_col could not be found by its code name.
MD_MODULE("CommonDialogsTest");

// The colour a picker edits, one level down so that every announced change is heard.
class CPickTarget : public CObject {
  MD_DECLARE_CLASS(CPickTarget)
public:
  COLOR pt_col = 0;
};

MD_BEGIN_CLASS(CPickTarget, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(pt_col, "1").Type("COLOR")
MD_END_CLASS();

namespace {

// A source of exactly one object. The index is ignored, and ts_ppt must be set before a path is
// resolved through it.
class CTargetSource : public CDataSource {
public:
  CPickTarget *ts_ppt = nullptr;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX) override { return CMetaPointer(CPickTarget::mdGetStaticType(), ts_ppt); }
};

class ColorPickerTest : public CCommonDialogTest {
protected:
  void SetUp() override {
    CCommonDialogTest::SetUp();
    mdRunRegistrations("CommonDialogsTest");
    cpt_ts.ts_ppt = &cpt_pt;
    ASSERT_TRUE(CDataPath(&cpt_ts).FindByCodeName(cpt_dp, "pt_col"));
  }
  void TearDown() override {
    // A picker still open goes with its host.
    while (CCommonDialog *pcdl = guiGetRunningCommonDialog()) {
      // Without a host there is nothing left to destroy here, and going on would loop forever on
      // the same dialog.
      if (pcdl->GetHost() == nullptr) break;
      pcdl->Destroy();
      StepUntilIdle();
    }
    // The base fixture stops the GUI, so open pickers have to be gone by now.
    CCommonDialogTest::TearDown();
  }
  // Opens the picker outside any modal loop and lets it take the target's colour.
  CColorPickerDlg *Open() {
    guiPickColor(cpt_dp);
    CColorPickerDlg *pcpd = static_cast<CColorPickerDlg *>(guiGetRunningCommonDialog());
    EXPECT_NE(pcpd, nullptr);
    StepUntilIdle();
    return pcpd;
  }
  // The component box with the caption.
  static CEditControl *ComponentBox(CColorPickerDlg *pcpd, const char *strCaption) {
    for (CEditControl *pec : ControlsOf<CEditControl>(pcpd)) {
      if (std::string(pec->GetCaption().ConstData()) == strCaption) return pec;
    }
    ADD_FAILURE() << "no box " << strCaption;
    return nullptr;
  }
  // Setting the text alone only changes what the box shows; applying it is what sends the value on
  // to the picker and the target.
  static void Type(CEditControl *pec, const char *strText) {
    pec->SetText(strText);
    pec->ApplyText(TRUE);
  }

  CPickTarget cpt_pt;
  CTargetSource cpt_ts;
  CDataPath cpt_dp;
};

TEST_F(ColorPickerTest, OutsideAModalLoopThePickerReturnsAtOnceAndEditsTheTargetLive) {
  cpt_pt.pt_col = 0xFF00FF00;
  CColorPickerDlg *pcpd = Open();
  ASSERT_NE(pcpd, nullptr);
  EXPECT_EQ(guiGetModalDepth(), 0);
  // The first idle pass took the target's colour.
  EXPECT_EQ(pcpd->cpd_ccComponents.cc_col, 0xFF00FF00u);
  EXPECT_EQ(pcpd->cpd_ccComponents.cc_slG, 255);
  // 300 typed into "R" is stored as 255 and reaches the target at once.
  Type(ComponentBox(pcpd, "R"), "300");
  EXPECT_EQ(pcpd->cpd_ccComponents.cc_slR, 255);
  // Colours read as alpha, red, green, blue, two hex digits each: raising red from 00 to FF turns
  // FF00FF00 into FFFFFF00.
  EXPECT_EQ(cpt_pt.pt_col, 0xFFFFFF00u);
}

TEST_F(ColorPickerTest, TheMainSpectrumChangesSaturationAndValueOnly) {
  // Alpha is 80 rather than FF and the colour is a pure green, with saturation and value at their
  // top, so a point inside the spectrum must lower both, and a stray change of alpha would show.
  cpt_pt.pt_col = 0x8000FF00;
  CColorPickerDlg *pcpd = Open();
  ASSERT_NE(pcpd, nullptr);
  const CColorComponents ccBefore = pcpd->cpd_ccComponents;
  std::vector<CColorSpectrumControl *> apcs = ControlsOf<CColorSpectrumControl>(pcpd);
  // The checks below index the two spectra by their order under the host, the main one first.
  ASSERT_EQ(apcs.size(), 2u);
  CColorSpectrumControl *pcsMain = apcs[0];
  EXPECT_EQ(pcsMain->csc_ccX, GUI_CC_S);
  EXPECT_EQ(pcsMain->csc_ccY, GUI_CC_V);
  EXPECT_EQ(apcs[1]->csc_ccX, GUI_CC_A);
  EXPECT_EQ(apcs[1]->csc_ccY, GUI_CC_H);
  pcsMain->SetFromPoint({64, 128});
  const CColorComponents &cc = pcpd->cpd_ccComponents;
  EXPECT_EQ(cc.cc_slH, ccBefore.cc_slH);
  EXPECT_EQ(cc.cc_slA, ccBefore.cc_slA);
  EXPECT_NE(cc.cc_slS, ccBefore.cc_slS);
  EXPECT_NE(cc.cc_slV, ccBefore.cc_slV);
  // The target holds what the components compose.
  CColorComponents ccComposed = cc;
  // Recomputing the colour from hue, saturation and value avoids a fixed expected number and
  // proves that the target and the components agree.
  ccComposed.UpdateColorFromHSV();
  EXPECT_EQ(cpt_pt.pt_col, ccComposed.cc_col);
}

// Both cases make the same edits, 12 to FF in red and 56 to 10 in blue, so 7F123456 becomes
// 7FFF3410 live. Only the button then decides whether that stays or the starting colour returns.
TEST_F(ColorPickerTest, CancelRestoresTheStartingColourExactlyAndOkKeepsTheLast) {
  struct Case {
    const char *strButton;
    COLOR colAfter;
  };
  // Two edits: red 300 (255), then blue 16.
  const Case acase[] = {{"Cancel", 0x7F123456}, {"OK", 0x7FFF3410}};
  for (const Case &c : acase) {
    cpt_pt.pt_col = 0x7F123456;
    CColorPickerDlg *pcpd = Open();
    ASSERT_NE(pcpd, nullptr);
    Type(ComponentBox(pcpd, "R"), "300");
    Type(ComponentBox(pcpd, "B"), "16");
    EXPECT_EQ(cpt_pt.pt_col, 0x7FFF3410u) << c.strButton;
    Press(FindByCaption(pcpd, c.strButton));
    // The press is followed by idle steps before the checks, so that the picker has finished
    // closing.
    StepUntilIdle();
    EXPECT_EQ(cpt_pt.pt_col, c.colAfter) << c.strButton;
    EXPECT_EQ(guiGetRunningCommonDialog(), nullptr) << c.strButton;
  }
}

TEST_F(ColorPickerTest, AnOutsideChangeShowsOnTheNextIdlePass) {
  cpt_pt.pt_col = 0xFF000000;
  CColorPickerDlg *pcpd = Open();
  ASSERT_NE(pcpd, nullptr);
  cpt_pt.pt_col = 0xFF0000FF;
  // Still the old value: the picker follows its target by looking at it in an idle pass, not by
  // being told.
  EXPECT_EQ(pcpd->cpd_ccComponents.cc_slB, 0);
  StepUntilIdle();
  EXPECT_EQ(pcpd->cpd_ccComponents.cc_slB, 255);
  EXPECT_EQ(pcpd->cpd_ccComponents.cc_slV, 255);
  EXPECT_EQ(pcpd->cpd_ccComponents.cc_col, 0xFF0000FFu);
}

// The first step runs inside the message box and blocks in guiPickColor until the second step has
// pressed OK in the picker. Only then does it go on and reject the message box, whose answer is
// therefore MDR_CANCEL. Clearing green turns FF102030 into FF100030.
TEST_F(ColorPickerTest, InsideAModalLoopThePickerRunsModally) {
  cpt_pt.pt_col = 0xFF102030;
  BOOL bReturned = FALSE;
  INDEX iDepthInside = 0;
  Script({[&](CCommonDialog *pcdl) {
            guiPickColor(cpt_dp);
            bReturned = TRUE;
            pcdl->Reject();
          },
          [&](CCommonDialog *pcdl) {
            iDepthInside = guiGetModalDepth();
            Type(ComponentBox(static_cast<CColorPickerDlg *>(pcdl), "G"), "0");
            Press(FindByCaption(pcdl, "OK"));
          }});
  EXPECT_EQ(guiMessageBox("Colours", "Pick one", MDB_OK, MDR_OK, IDENT()), ULONG(MDR_CANCEL));
  EXPECT_TRUE(bReturned);
  // One level for the message box and one for the picker.
  EXPECT_EQ(iDepthInside, 2);
  EXPECT_EQ(cpt_pt.pt_col, 0xFF100030u);
}

TEST_F(ColorPickerTest, NearTheBottomRightCornerThePickerIsMovedInside) {
  // 10 and 20 pixels from the root's far corner: the 400 x 350 box ends at that corner.
  const Box2l boxRoot = guiGetAbsoluteBox(guiGetRootNode());
  const SLONG w = boxRoot.GetWidth(), h = boxRoot.GetHeight();
  // The root must be larger than the picker, or there would be no inside position to move it to.
  ASSERT_GT(w, 400);
  ASSERT_GT(h, 350);
  sysSetCursorPos({w - 10, h - 20});
  CColorPickerDlg *pcpd = Open();
  ASSERT_NE(pcpd, nullptr);
  const Box2l box = guiGetAbsoluteBox(pcpd->GetHost());
  ExpectBox(box, w - 400, h - 350, w, h);
}

TEST_F(ColorPickerTest, ATargetWithoutARootOpensNothing) {
  // A default path has no root object, so the call has to return without creating a dialog.
  guiPickColor(CDataPath());
  EXPECT_EQ(guiGetRunningCommonDialog(), nullptr);
}

} // namespace
