// The resolve-candidates dialog: the rows' texts and icons, which check boxes can be ticked, when the resolve
// method shows, ticking several selected rows at once, and "&Yes" only while a file is ticked.

#include "editor/tests/DocumentSavingTestSupport.h"

#include "core/base/Memory.h"
#include "editor/ResolveCandidatesDlg.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/ButtonControl.h"
#include "gui/core/NodeInterface.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/augments/WindowAugment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the resolve-candidates dialog by script: a test creates candidates, hands Answer the steps
// to perform while the dialog is open, and then calls Run, which returns the dialog's result. The
// fixture owns the candidates and the dialog works on the same objects, so ticks can be read from
// them after Run. Rows and cells exist only while the dialog is open, so whatever concerns them
// has to be noted inside a step and compared afterwards. Captions and row texts come from what the
// base fixture records in sv_asdSeen.
class ResolveCandidatesDlg : public CSavingFixture {
protected:
  void TearDown() override {
    for (CSavingCandidate *psc : rcd_apsc) memDelete(psc);
    rcd_apsc.clear();
    CSavingFixture::TearDown();
  }
  void Candidates(const std::vector<CSvFakeFile> &afiles) {
    for (const CSvFakeFile &ff : afiles) {
      CSavingCandidate *psc = memNew<CSavingCandidate>();
      psc->sc_strFileName = ff.ff_strName.c_str();
      psc->sc_ulFlags = ff.ff_ulFlags;
      psc->sc_bSaveCandidate = ff.ff_bTicked;
      rcd_apsc.push_back(psc);
    }
  }
  INDEX Run() {
    // Only the pointers are copied into this temporary array, so a tick made in the dialog lands
    // in the candidates that rcd_apsc holds.
    CStaticStackArray<CSavingCandidate *> apsc;
    for (CSavingCandidate *psc : rcd_apsc) apsc.Push(psc);
    return guiRunResolveCandidatesDialog(apsc, "Save changes to following files?");
  }
  // Call it only from a step: sc_ptgnRow is set while the dialog is open and null again
  // afterwards.
  static CBaseControl *Cell(CResolveCandidatesDlg *prcd, CSavingCandidate *psc, const char *strColumn) {
    CTreeGridControl *ptgc = prcd->GetCandidateList();
    return ptgc->GetNodeControl(psc->sc_ptgnRow, ptgc->GetColumnIndex(IDENT(strColumn)));
  }
  static BOOL CanTick(CResolveCandidatesDlg *prcd, CSavingCandidate *psc) {
    return guiIsNodeEnabled(Cell(prcd, psc, "Column.ResolveStatus"));
  }
  static BOOL ShowsMethod(CResolveCandidatesDlg *prcd, CSavingCandidate *psc) {
    // Asks for the node's hidden state, not for what is on the screen;
    // TheMethodIsDrawnOnlyInTheRowThatShowsIt checks the pixels.
    return !guiIsNodeHidden(Cell(prcd, psc, "Column.ResolveMethod"));
  }
  static std::string Icon(CResolveCandidatesDlg *prcd, CSavingCandidate *psc) {
    CTreeGridControl *ptgc = prcd->GetCandidateList();
    ITreeGridValue *ptgv = psc->sc_ptgnRow->GetValue(ptgc->GetColumnIndex(IDENT("Column.CandidateName")));
    // The value type is checked before the cast. A cell without a text value gives an empty name,
    // which shows up as a mismatch in the comparison.
    return ptgv != nullptr && ptgv->tgv_tgvtValueType == TGVT_TEXT
               ? static_cast<CTreeGridTextValue *>(ptgv)->tgtv_idIcon.ConstData()
               : "";
  }

  // Owned by the fixture and freed in TearDown, after the dialog has finished with them.
  std::vector<CSavingCandidate *> rcd_apsc;
};

TEST_F(ResolveCandidatesDlg, RowsNameTheFileWithItsProblemsInTheirOrder) {
  struct Case {
    CSvFakeFile ff;
    const char *strRow;
    const char *strIcon;
  };
  // The problems are listed in the dialog's own order, whatever flags are set: ExtChanged with
  // Incomplete reads "Incomplete, ExtChanged". A file without a name gets no problem list at all,
  // yet its flag still selects the invalid icon.
  const Case acase[] = {
      {{"Data/Clean.rsc"}, "Data/Clean.rsc", "Icon.BlankFile"},
      {{"Data/New.rsc", SCF_READONLY | SCF_UNNAMED}, "Data/New.rsc [Unnamed, ReadOnly]", "Icon.InvalidFile"},
      {{"Data/Every.rsc", SCF_ALL}, "Data/Every.rsc [Unnamed, Replacement, Incomplete, ReadOnly, ExtChanged]",
       "Icon.InvalidFile"},
      {{"Data/Odd.rsc", SCF_EXTCHANGED | SCF_INCOMPLETE}, "Data/Odd.rsc [Incomplete, ExtChanged]",
       "Icon.InvalidFile"},
      {{"", SCF_READONLY}, "", "Icon.InvalidFile"},
  };
  std::vector<CSvFakeFile> afiles;
  for (const Case &c : acase) afiles.push_back(c.ff);
  Candidates(afiles);
  std::vector<std::string> astrIcons;
  // The icons are read in a step because the rows are gone once Run returns.
  Answer({{[&](CSavingFixture &, CResolveCandidatesDlg *prcd) {
             for (CSavingCandidate *psc : rcd_apsc) astrIcons.push_back(Icon(prcd, psc));
           },
           Press("&No")}});
  EXPECT_EQ(Run(), INDEX(RCR_DONTSAVE));
  // Must hold before sv_asdSeen[0] is used below.
  ASSERT_EQ(sv_asdSeen.size(), size_t(1));
  EXPECT_EQ(sv_asdSeen[0].sd_strCaption, "Save changes to following files?");
  std::vector<std::string> astrRows, astrIconsExpected;
  for (const Case &c : acase) {
    astrRows.push_back(c.strRow);
    astrIconsExpected.push_back(c.strIcon);
  }
  EXPECT_EQ(sv_asdSeen[0].sd_astrRows, astrRows);
  EXPECT_EQ(astrIcons, astrIconsExpected);
  // The dialog is gone and lets go of the rows.
  for (CSavingCandidate *psc : rcd_apsc) EXPECT_EQ(psc->sc_ptgnRow, nullptr);
}

TEST_F(ResolveCandidatesDlg, UnsavableFilesCantBeTickedAndTheMethodShowsForTickedFlaggedFiles) {
  Candidates({{"clean"},
              {"readonly", SCF_READONLY},
              {"unticked", SCF_EXTCHANGED, FALSE},
              {"replacement", SCF_REPLACEMENT, FALSE},
              {"incomplete", SCF_INCOMPLETE, FALSE}});
  std::vector<std::vector<BOOL>> aabSeen;
  // Appends two values per file, can be ticked and shows its method, so file i is at positions 2i
  // and 2i + 1: the read-only file, index 1, is at 2 and 3.
  const auto Note = [&](CSavingFixture &, CResolveCandidatesDlg *prcd) {
    std::vector<BOOL> ab;
    for (CSavingCandidate *psc : rcd_apsc) {
      ab.push_back(CanTick(prcd, psc));
      ab.push_back(ShowsMethod(prcd, psc));
    }
    aabSeen.push_back(ab);
  };
  const auto ClickBox = [&](size_t i) {
    // The index is captured by value because the step runs after ClickBox has returned, when a
    // reference to its parameter would dangle.
    return [&, i](CSavingFixture &, CResolveCandidatesDlg *prcd) {
      Click(Cell(prcd, rcd_apsc[i], "Column.ResolveStatus"));
    };
  };
  // Ticking the changed file shows its method; clicking the replacement changes nothing; unticking the
  // read-only file hides its method.
  Answer({{Note, ClickBox(2), ClickBox(3), ClickBox(1), Note, Press("Cancel")}});
  EXPECT_EQ(Run(), INDEX(RCR_CANCEL));
  ASSERT_EQ(aabSeen.size(), size_t(2));
  EXPECT_EQ(aabSeen[0], (std::vector<BOOL>{TRUE, FALSE, TRUE, TRUE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE}));
  // Against the first note only two entries change: position 3, the unticked read-only file's
  // method, is now hidden, and position 5, the ticked changed file's method, now shows.
  EXPECT_EQ(aabSeen[1], (std::vector<BOOL>{TRUE, FALSE, TRUE, FALSE, TRUE, TRUE, FALSE, FALSE, FALSE, FALSE}));
  std::vector<BOOL> abTicked;
  for (CSavingCandidate *psc : rcd_apsc) abTicked.push_back(psc->sc_bSaveCandidate);
  // Cancel does not take the ticks back: the read-only file stays unticked and the changed file
  // ticked.
  EXPECT_EQ(abTicked, (std::vector<BOOL>{TRUE, FALSE, TRUE, FALSE, FALSE}));
}

TEST_F(ResolveCandidatesDlg, TickingOneOfSeveralSelectedRowsTicksThemAll) {
  Candidates({{"a", 0, FALSE}, {"b", 0, FALSE}, {"c", SCF_REPLACEMENT, FALSE}, {"d", 0, FALSE}});
  Answer({{[&](CSavingFixture &, CResolveCandidatesDlg *prcd) {
             CTreeGridControl *ptgc = prcd->GetCandidateList();
             // Selects a, b and c but not d, so the result tells the selection apart from the
             // whole list.
             for (size_t i : {0, 1, 2}) ptgc->SelectNode(rcd_apsc[i]->sc_ptgnRow);
             ptgc->SetFocusedNode(rcd_apsc[0]->sc_ptgnRow);
             // One click on the box of a, which is both selected and focused, has to reach b as
             // well.
             Click(Cell(prcd, rcd_apsc[0], "Column.ResolveStatus"));
           },
           Press("Cancel")}});
  EXPECT_EQ(Run(), INDEX(RCR_CANCEL));
  std::vector<BOOL> abTicked;
  for (CSavingCandidate *psc : rcd_apsc) abTicked.push_back(psc->sc_bSaveCandidate);
  // The replacement among the selected rows can't be ticked; the row outside the selection stays.
  EXPECT_EQ(abTicked, (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE}));
}

TEST_F(ResolveCandidatesDlg, YesAndEnterWaitForATickedFile) {
  Candidates({{"a", 0, FALSE}, {"b", SCF_READONLY, FALSE}});
  std::vector<BOOL> abYesLocked;
  // Notes the button's lock and also checks that CanAccept agrees with it, since Enter must follow
  // the same rule as the button.
  const auto NoteYes = [&](CSavingFixture &, CResolveCandidatesDlg *prcd) {
    abYesLocked.push_back(guiIsNodeLocked(Button(prcd, "&Yes")));
    EXPECT_EQ(prcd->CanAccept(), !abYesLocked.back());
  };
  // Yes and Enter do nothing while nothing is ticked; ticked, Enter saves.
  Answer({{NoteYes, Press("&Yes"),
           [](CSavingFixture &, CResolveCandidatesDlg *prcd) { PostKey(prcd->GetHost(), SVT_SC_ENTER); },
           [&](CSavingFixture &, CResolveCandidatesDlg *prcd) { Click(Cell(prcd, rcd_apsc[0], "Column.ResolveStatus")); },
           NoteYes,
           [](CSavingFixture &, CResolveCandidatesDlg *prcd) { PostKey(prcd->GetHost(), SVT_SC_ENTER); }}});
  EXPECT_EQ(Run(), INDEX(RCR_SAVE));
  // The second entry also proves that neither the first "&Yes" nor the first Enter closed the
  // dialog, as it is noted after both.
  EXPECT_EQ(abYesLocked, (std::vector<BOOL>{TRUE, FALSE}));
  EXPECT_TRUE(rcd_apsc[0]->sc_bSaveCandidate);
}

// The dialog's window pixels that are darker than mid grey inside a box of window coordinates; -1 without them.
INDEX DarkPixels(CGuiNode *pgnInWindow, const Box2l &box) {
  CWindowSurface ws;
  CSystemWindow *psw = guiFindNodeWindow(pgnInWindow);
  if (psw == nullptr || !sysGetWindowBackend().GetSurface(psw->sw_hwHandle, ws)) return -1;
  INDEX ct = 0;
  // The box is clipped to the surface, and its y1 and x1 are exclusive; a box wholly outside gives
  // empty loops and a count of 0.
  for (SLONG y = std::max<SLONG>(box.y0, 0); y < std::min<SLONG>(box.y1, ws.ws_iHeight); y++) {
    for (SLONG x = std::max<SLONG>(box.x0, 0); x < std::min<SLONG>(box.x1, ws.ws_iWidth); x++) {
      const ULONG ul = ws.Row(y)[x];
      // Compares the sum of the three colour bytes with 384: a grey of 0x7F sums to 381 and
      // counts, 0x80 sums to exactly 384 and does not. Strong colours can count too, as 0xFF0000
      // sums to 255.
      if (((ul >> 16) & 0xFF) + ((ul >> 8) & 0xFF) + (ul & 0xFF) < 3 * 0x80) ct++;
    }
  }
  return ct;
}

TEST_F(ResolveCandidatesDlg, TheMethodIsDrawnOnlyInTheRowThatShowsIt) {
  Candidates({{"flagged", SCF_READONLY}, {"clean"}});
  // If the step never ran, both values would stay -1 and both checks at the end would fail.
  INDEX ctShown = -1, ctHidden = -1;
  Answer({{[&](CSavingFixture &, CResolveCandidatesDlg *prcd) {
             CBaseControl *pbcShown = Cell(prcd, rcd_apsc[0], "Column.ResolveMethod");
             const Box2l boxShown = guiGetNodeWindowBox(pbcShown);
             // The same cell one row lower, where the clean file's method is hidden.
             Box2l boxHidden = boxShown;
             // The distance between the two rows' tops moves the box down by one row. With tops at
             // 20 and 40, a box from 20 to 36 becomes 40 to 56, in the same column.
             const SLONG slRow = rcd_apsc[1]->sc_ptgnRow->tgn_slTop - rcd_apsc[0]->sc_ptgnRow->tgn_slTop;
             boxHidden.y0 += slRow;
             boxHidden.y1 += slRow;
             ctShown = DarkPixels(prcd->GetHost(), boxShown);
             ctHidden = DarkPixels(prcd->GetHost(), boxHidden);
             CWindowSurface ws;
             // The picture is only a by-product: if the surface can't be had here, saving is
             // skipped and the test goes on.
             if (sysGetWindowBackend().GetSurface(guiFindNodeWindow(prcd->GetHost())->sw_hwHandle, ws)) {
               std::filesystem::create_directories(gtf_tdPrefix.File("Temp/Screens"));
               const std::string strHost = gtf_tdPrefix.File("Temp/Screens/ResolveCandidatesDlg.tga");
               sysSaveSurfaceTGA(ws, strHost.c_str());
               KeepImage(strHost, "ResolveCandidatesDlg");
             }
           },
           Press("Cancel")}});
  EXPECT_EQ(Run(), INDEX(RCR_CANCEL));
  EXPECT_GT(ctShown, 0);
  // Needs exactly 0, so both a drawn method and the -1 of an unreadable surface fail.
  EXPECT_EQ(ctHidden, 0);
}

TEST_F(ResolveCandidatesDlg, OneDialogAtATime) {
  Candidates({{"a"}});
  INDEX iInner = 0;
  Answer({{[&](CSavingFixture &, CResolveCandidatesDlg *) {
             CStaticStackArray<CSavingCandidate *> apsc;
             apsc.Push(rcd_apsc[0]);
             // Called from a step, so the outer dialog is still open; the inner call has to come
             // back with RCR_CANCEL.
             iInner = guiRunResolveCandidatesDialog(apsc, "inner");
           },
           Press("&No")}});
  // The outer dialog is unharmed by the inner call and still takes its own answer.
  EXPECT_EQ(Run(), INDEX(RCR_DONTSAVE));
  EXPECT_EQ(iInner, INDEX(RCR_CANCEL));
  // Only the outer dialog was recorded, so the inner one was turned down without being shown.
  EXPECT_EQ(sv_asdSeen.size(), size_t(1));
}

} // namespace
