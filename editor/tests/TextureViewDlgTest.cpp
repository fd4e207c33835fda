// The texture view: the cells of a mode, synchronised views, one dialog shown again, the repaint after a
// change of the texture, dropped texture files (also a damaged one) and the bound value's owners.

#include "editor/TextureViewDlg.h"

#include "core/base/Memory.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceFile.h"
#include "core/testing/LogWatch.h"
#include "editor/tests/MetaTreeTestSupport.h"
#include "engine/gfx/Texture.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/DropDownControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/DataDrag.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/MetaContainer.h"
#include "gui/valuecontrols/TextureDisplayControl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture around the one texture view dialog. Open shows a small single-colour texture at a fixed
// client size, so tests can work out cell positions in pixels. Changes to bound values and to the
// texture are picked up in idle steps, which is why StepUntilIdle stands between a change and its
// check.
class TextureViewDlgTest : public CMetaTreeTest {
protected:
  void TearDown() override {
    // The dialog is closed and the pending work run before the textures are released, so it does
    // not outlive the test's references. A test that has closed it already finds nothing here.
    if (CTextureViewDlg *ptvd = guiFindTextureView()) ptvd->Close();
    StepUntilIdle();
    tvt_ptxA = nullptr;
    tvt_ptxB = nullptr;
    CMetaTreeTest::TearDown();
  }
  static Ptr<CTexture> NewTexture(PIX pixSide, COLOR col) {
    CStaticTexture *pstx = memNew<CStaticTexture>();
    // The reference is taken before the texture is filled, and returning it passes the ownership
    // to the caller.
    Ptr<CTexture> ptx(pstx);
    pstx->Create(pixSide, pixSide, TXF_RGBA8, 0);
    // One colour for each pixel, for example 4 x 4 = 16 entries, which SetPixels reads from the
    // plain array.
    std::vector<COLOR> acol(size_t(pixSide * pixSide), col);
    pstx->SetPixels(acol.data());
    return ptx;
  }
  // The dialog showing texture A, its client area 300 x 217 (the cells are laid out over all of it).
  CTextureViewDlg *Open() {
    tvt_ptxA = NewTexture(4, 0xFFFF0000);
    guiShowTextureView(tvt_ptxA.Get());
    CTextureViewDlg *ptvd = guiFindTextureView();
    // An expectation, because a fatal gtest assertion cannot be used in a function that returns a
    // value. Callers assert on the returned pointer instead.
    EXPECT_NE(ptvd, nullptr);
    if (ptvd == nullptr) return nullptr;
    ptvd->SetClientSize(300, 217);
    EXPECT_TRUE(StepUntilIdle());
    // Lays the cells out for the size just set, so the boxes read later belong to 300 x 217.
    ptvd->LayOutCells();
    EXPECT_TRUE(StepUntilIdle());
    return ptvd;
  }
  // A null node gives coordinates of -1, which match none of the expected positions, instead of a
  // crash.
  static Box2l BoxOf(CGuiNode *pgn) { return pgn == nullptr ? Box2l{-1, -1, -1, -1} : pgn->CalculateBox(); }
  // Goes through the control's method instead of writing its fields, as this call is what the
  // other cells follow while synchronised.
  static void Pan(CTextureDisplayControl *ptdc, FLOAT fU, FLOAT fV) { ptdc->SetViewCenter(fU, fV); }

  Ptr<CTexture> tvt_ptxA, tvt_ptxB;
};

TEST_F(TextureViewDlgTest, TheLayoutTableNamesEachModesCells) {
  struct Case {
    INDEX iMode, ctColumns, ctRows;
    TextureChannels tcFirst, tcLast;
  };
  const Case acase[] = {
      {0, 3, 2, TC_RGBA, TC_B}, {1, 2, 1, TC_RGBA, TC_RGB}, {2, 2, 1, TC_RGBA, TC_A},
      {5, 1, 1, TC_R, TC_R},    {8, 1, 1, TC_A, TC_A},
  };
  for (const Case &c : acase) {
    const CTextureViewDlg::Layout &lay = CTextureViewDlg::GetLayout(c.iMode);
    EXPECT_EQ(lay.l_ctColumns, c.ctColumns) << c.iMode;
    EXPECT_EQ(lay.l_ctRows, c.ctRows) << c.iMode;
    EXPECT_EQ(lay.l_atc[0], c.tcFirst) << c.iMode;
    // The used cells come first, so the last one is at columns x rows - 1: for mode 0 that is 3 x
    // 2 - 1 = 5, holding TC_B.
    EXPECT_EQ(lay.l_atc[c.ctColumns * c.ctRows - 1], c.tcLast) << c.iMode;
    // Entries past the used cells must be TC_NONE; in mode 5 that is everything from index 1 on.
    for (INDEX i = c.ctColumns * c.ctRows; i < CTextureViewDlg::CELLS; i++) EXPECT_EQ(lay.l_atc[i], TC_NONE);
  }
}

TEST_F(TextureViewDlgTest, ModeFiveShowsOneRedCellAndTheOthersVanish) {
  CTextureViewDlg *ptvd = Open();
  ASSERT_NE(ptvd, nullptr);
  SLONG w = 0, h = 0;
  ptvd->GetClientSize(w, h);
  ASSERT_EQ(w, 300);
  ASSERT_EQ(h, 217);
  // The drop-down's items carry the mode; a user's choice raises its value change.
  CBaseControl *pbcMode = guiFindControl(ptvd->GetHost(), IDENT("Mode drop down in texture view dialog"));
  ASSERT_NE(pbcMode, nullptr);
  CDropDownControl *pddc = guiGetDropDownControl(CGuiObject::GetInterface(pbcMode));
  ASSERT_NE(pddc, nullptr);
  // An item's text is made of the channel names of its cells, each followed by two spaces, and its
  // index is the mode.
  EXPECT_EQ(pddc->ddc_addmMembers[5].ddm_strName, CString("R  "));
  EXPECT_EQ(pddc->ddc_addmMembers[0].ddm_strName, CString("RGBA  RGB  A  R  G  B  "));
  pddc->SelectMember(IDENT("Member: 5"), TRUE, TRUE);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(ptvd->tvd_iMode, 5);
  // One cell 300 x 217: label (0, 0, 300, 17); side min(217 - 17, 300) - 8 = 192 round (150, 117).
  EXPECT_EQ(ptvd->GetDisplay(0)->GetChannel(), INDEX(TC_R));
  EXPECT_EQ(guiControlGetCaption(CGuiObject::GetInterface(ptvd->GetLabel(0))), CString("R"));
  // Half of 192 is 96, so x runs from 150 - 96 = 54 to 246 and y from 117 - 96 = 21 to 213. The
  // centre 117 is the label's 17 plus half of the remaining 200.
  const Box2l box = BoxOf(ptvd->GetDisplay(0));
  EXPECT_EQ(box.x0, 54);
  EXPECT_EQ(box.y0, 21);
  EXPECT_EQ(box.x1, 246);
  EXPECT_EQ(box.y1, 213);
  // Unused cells keep their display and label controls, which are shrunk to no width, so
  // GetDisplay(i) can still be used on them.
  for (INDEX i = 1; i < CTextureViewDlg::CELLS; i++) {
    EXPECT_EQ(BoxOf(ptvd->GetDisplay(i)).GetWidth(), 0) << i;
    EXPECT_EQ(BoxOf(ptvd->GetLabel(i)).GetWidth(), 0) << i;
  }
  SaveImage("TextureViewModeFive");
}

TEST_F(TextureViewDlgTest, ModeZeroPutsSixCellsInThreeColumnsAndTwoRows) {
  CTextureViewDlg *ptvd = Open();
  ASSERT_NE(ptvd, nullptr);
  // Cells 100 x 108: side min(108 - 17, 100) - 8 = 83, halved 41; cell 4 (row 1, column 1) is centred at
  // (150, (108 - 17) / 2 + 108 + 17 = 170).
  const Box2l box = BoxOf(ptvd->GetDisplay(4));
  // Halving 83 drops the remainder, so the box reaches 41 to either side and is 82 wide, one less
  // than the computed side. In y, (108 - 17) / 2 is likewise cut to 45.
  EXPECT_EQ(box.x0, 150 - 41);
  EXPECT_EQ(box.y0, 170 - 41);
  EXPECT_EQ(box.x1, 150 + 41);
  EXPECT_EQ(box.y1, 170 + 41);
  // Cells are numbered row by row, so index 4 = 1 x 3 + 1 is row 1, column 1 and shows TC_G.
  const TextureChannels atc[] = {TC_RGBA, TC_RGB, TC_A, TC_R, TC_G, TC_B};
  for (INDEX i = 0; i < CTextureViewDlg::CELLS; i++) EXPECT_EQ(ptvd->GetDisplay(i)->GetChannel(), INDEX(atc[i]));
}

TEST_F(TextureViewDlgTest, PanningFollowsCellZeroOnlyWhileSynchronised) {
  CTextureViewDlg *ptvd = Open();
  ASSERT_NE(ptvd, nullptr);
  // Synchronised: panning cell 2 moves all.
  Pan(ptvd->GetDisplay(2), 0.25f, 0.75f);
  // The pan came from cell 2, yet cells 0 and 5 have it at once, without an idle step: while
  // synchronised, a cell other than 0 can lead.
  EXPECT_EQ(ptvd->GetDisplay(5)->tdc_fCenterU, 0.25f);
  EXPECT_EQ(ptvd->GetDisplay(0)->tdc_fCenterV, 0.75f);
  // Off: panning cell 1 leaves the others.
  ptvd->tvd_bvSync.vh_value = 0;
  // The switch is written straight into the bound value, so the dialog learns of it in this step.
  // Panning before it would still move the other cells.
  ASSERT_TRUE(StepUntilIdle());
  Pan(ptvd->GetDisplay(1), 0.125f, 0.5f);
  ptvd->GetDisplay(1)->SetZoom(4.0f);
  EXPECT_EQ(ptvd->GetDisplay(0)->tdc_fCenterU, 0.25f);
  EXPECT_EQ(ptvd->GetDisplay(3)->tdc_fZoom, 1.0f);
  // On again at the next idle step: every cell takes cell 0's view.
  ptvd->tvd_bvSync.vh_value = 1;
  // Cell 1 was left at 0.125, 0.5 and zoom 4. Switching back must overwrite that with cell 0's
  // 0.25, 0.75 and zoom 1, not the other way round.
  ASSERT_TRUE(StepUntilIdle());
  for (INDEX i = 0; i < CTextureViewDlg::CELLS; i++) {
    EXPECT_EQ(ptvd->GetDisplay(i)->tdc_fCenterU, 0.25f) << i;
    EXPECT_EQ(ptvd->GetDisplay(i)->tdc_fCenterV, 0.75f) << i;
    EXPECT_EQ(ptvd->GetDisplay(i)->tdc_fZoom, 1.0f) << i;
  }
}

TEST_F(TextureViewDlgTest, TilingReachesEveryCell) {
  CTextureViewDlg *ptvd = Open();
  ASSERT_NE(ptvd, nullptr);
  // Tiling is on from the start, so the switch to 0 below is a real change.
  EXPECT_TRUE(ptvd->GetDisplay(3)->tdc_bTiling);
  ptvd->tvd_bvTiling.vh_value = 0;
  ASSERT_TRUE(StepUntilIdle());
  for (INDEX i = 0; i < CTextureViewDlg::CELLS; i++) EXPECT_FALSE(ptvd->GetDisplay(i)->tdc_bTiling) << i;
}

TEST_F(TextureViewDlgTest, ShowingAgainRetargetsTheOpenDialog) {
  CTextureViewDlg *ptvd = Open();
  ASSERT_NE(ptvd, nullptr);
  tvt_ptxB = NewTexture(8, 0xFF00FF00);
  guiShowTextureView(tvt_ptxB.Get());
  // The same pointer means no second dialog was made. The displays are checked without an idle
  // step, so the new texture must reach them within the call.
  EXPECT_EQ(guiFindTextureView(), ptvd);
  for (INDEX i = 0; i < CTextureViewDlg::CELLS; i++) EXPECT_EQ(ptvd->GetDisplay(i)->tdc_ptxTexture.Get(), tvt_ptxB.Get());
  // A null texture changes nothing.
  guiShowTextureView(nullptr);
  EXPECT_EQ(ptvd->tvd_ptxTexture.Get(), tvt_ptxB.Get());
}

TEST_F(TextureViewDlgTest, AChangedTextureRepaintsAtTheNextIdleStep) {
  CTextureViewDlg *ptvd = Open();
  ASSERT_NE(ptvd, nullptr);
  // Read after Open has run the GUI idle, so repaints caused by opening are already counted.
  const INDEX ctBefore = ptvd->tvd_ctRepaints;
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(ptvd->tvd_ctRepaints, ctBefore) << "no change, no repaint";
  // Marks the texture as changed without touching its pixels; the dialog goes by the modification
  // stamp.
  tvt_ptxA->AddModification(1);
  ASSERT_TRUE(StepUntilIdle());
  // Exactly one more, however many steps StepUntilIdle takes: the dialog stores the stamp it has
  // painted, so later steps see no difference.
  EXPECT_EQ(ptvd->tvd_ctRepaints, ctBefore + 1);
  EXPECT_EQ(ptvd->tvd_sqLastModification, tvt_ptxA->GetModification());
}

TEST_F(TextureViewDlgTest, TheViewActionOpensTheDialogForTextures) {
  guiRegisterTextureViewAction();
  CStaticStackArray<const CResourceAction *> apra;
  guiGetResourceActions(CStaticTexture::mdGetStaticType(), apra);
  const CResourceAction *praView = nullptr;
  for (const CResourceAction *pra : apra) {
    if (pra->ra_strName == CString("View")) praView = pra;
  }
  ASSERT_NE(praView, nullptr);
  // Kept in the fixture's member so that TearDown releases it after closing the dialog the action
  // opens.
  tvt_ptxA = NewTexture(4, 0xFF0000FF);
  praView->ra_pfAction(CMetaPointer(CStaticTexture::mdGetStaticType(), tvt_ptxA.Get()));
  ASSERT_NE(guiFindTextureView(), nullptr);
  EXPECT_EQ(guiFindTextureView()->tvd_ptxTexture.Get(), tvt_ptxA.Get());
}

TEST_F(TextureViewDlgTest, ADroppedFileShowsAndADamagedOneOnlyWarns) {
  CTextureViewDlg *ptvd = Open();
  ASSERT_NE(ptvd, nullptr);
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName("Data/Dropped.tex");
  CStaticTexture *pstx = memNew<CStaticTexture>();
  pstx->Create(2, 2, TXF_RGBA8, 0);
  // The file exists in memory and is not written to disk here, so the drop has to find it by name
  // among the loaded files. The later comparison with pstx relies on that.
  prf->AddResource(pstx, -1);
  // The length is given explicitly: 8 letters, 2 control bytes and 7 letters make 17. The escape
  // \x02 ends before "g", which is no hex digit.
  gtf_tdPrefix.Write("Data/Broken.tex", std::string("KRKVMETA\x01\x02garbage", 17));
  struct Case {
    const char *c_strFile;
    BOOL c_bShown;
  };
  // The damaged file goes first, while texture A is still shown, so the check that the shown
  // texture stays can compare with A.
  for (const Case &c : {Case{"Data/Broken.tex", FALSE}, Case{"Data/Dropped.tex", TRUE}}) {
    SCOPED_TRACE(c.c_strFile);
    CMetaContainer *pmc = memNew<CMetaContainer>();
    pmc->Add(CMetaPointer(mdtFindTypeByName("CString"), memNew<CString>(c.c_strFile)));
    guiSetDragData(CMetaContainer::mdGetStaticType(), pmc);
    CLogWatch lw;
    // The drop counts as handled for the damaged file as well; the failure shows in the log, not
    // in the result.
    EXPECT_TRUE(ptvd->OnDropData());
    // The drag data is cleared before the container is deleted, so the GUI is not left pointing at
    // it.
    guiSetDragData(nullptr, nullptr);
    memDeleteObject(pmc);
    if (c.c_bShown) {
      EXPECT_EQ(ptvd->tvd_ptxTexture.Get(), static_cast<CTexture *>(pstx));
      EXPECT_EQ(ptvd->GetDisplay(3)->tdc_ptxTexture.Get(), static_cast<CTexture *>(pstx));
    } else {
      EXPECT_EQ(ptvd->tvd_ptxTexture.Get(), tvt_ptxA.Get()) << "the texture shown stays";
      EXPECT_FALSE(lw.Texts().empty()) << "the failed load is reported";
    }
  }
  // The dialog still refers to the texture inside prf, so it must be closed before the file is
  // deleted. TearDown would be too late for that.
  if (CTextureViewDlg *ptvdOpen = guiFindTextureView()) ptvdOpen->Close();
  StepUntilIdle();
  memDeleteObject(prf);
}

TEST_F(TextureViewDlgTest, AnOwnerThatChangesTheValueIsNotCalledAgainFromItself) {
  struct Counter {
    CBoundValue *c_pbv;
    INDEX c_ct;
  };
  CBoundValue bv;
  bv.Bind(1, TRUE);
  Counter c{&bv, 0};
  // The lambda captures nothing and gets its state through the void pointer. Its nested
  // CheckChange is the case under test: the value has just become 5, and without a guard the owner
  // would be called again from within itself.
  bv.AddOwner(&c, [](void *p) {
    Counter *pc = static_cast<Counter *>(p);
    pc->c_ct++;
    pc->c_pbv->vh_value = 5;
    pc->c_pbv->CheckChange();
  });
  // The value given to Bind is the starting point, so it does not count as a change.
  EXPECT_FALSE(bv.CheckChange());
  bv.vh_value = 0;
  EXPECT_TRUE(bv.CheckChange());
  // One call for the change from 1 to 0, none for the owner's own change to 5, and that 5 is kept.
  EXPECT_EQ(c.c_ct, 1);
  EXPECT_EQ(bv.vh_value, 5);
  // Without the notify flag owners are not told.
  bv.Bind(0, FALSE);
  bv.vh_value = 1;
  // The change is still reported to the caller; the count staying at 1 shows that the owner was
  // skipped.
  EXPECT_TRUE(bv.CheckChange());
  EXPECT_EQ(c.c_ct, 1);
}

} // namespace
