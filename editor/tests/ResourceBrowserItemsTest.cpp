// The browser's cells and rows on their own: sizes past 2 GB, dates, the text cell's alignment and colour,
// previews scaled down and centred (never up), the order of rows by kind and by preview, and the drag
// distance.

#include "core/base/Memory.h"
#include "core/meta/TypeTable.h"
#include "gui/core/MetaContainer.h"
#include "editor/ResourceBrowserControl.h"
#include "editor/ResourceBrowserItems.h"
#include "editor/ResourceBrowserPreferences.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Texture.h"
#include "gui/controls/StringSubItem.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ResourceBrowserItemsTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    rbpSetPreferences(nullptr);
    // The row order is a global hook. The call returns the one set before, which TearDown puts
    // back so that later tests don't sort by this one.
    rit_pfOldOrder = guiSetStringCellRowOrder(&rbiPreviewRowOrder);
  }
  void TearDown() override {
    guiSetStringCellRowOrder(rit_pfOldOrder);
    rbpSetPreferences(nullptr);
    CGuiTestFixture::TearDown();
  }
  static Ptr<CTexture> NewTexture(PIX pixWidth, PIX pixHeight, COLOR col, TexFormat txf) {
    CStaticTexture *pstx = memNew<CStaticTexture>();
    // The pointer takes hold of the texture before it is filled, and the returned copy keeps it
    // alive for the cell that shows it.
    Ptr<CTexture> ptx(pstx);
    pstx->Create(pixWidth, pixHeight, txf, 0);
    // SetPixels gets no size, so the buffer must hold one colour for each texel: 256 by 128 needs
    // 32768.
    std::vector<COLOR> acol(size_t(pixWidth * pixHeight), col);
    pstx->SetPixels(acol.data());
    return ptx;
  }
  // A file row with a name cell in column 0, and a preview cell in column 1 when it has one.
  static CResourceBrowseFileItem *FileRow(const char *strName, BOOL bPreview) {
    CResourceBrowseFileItem *prbi = memNew<CResourceBrowseFileItem>();
    CStringSubItem *pssi = memNew<CStringSubItem>();
    pssi->ssi_strText = strName;
    prbi->AddSubItem(0, pssi);
    CFilePreviewSubItem *pfps = bPreview ? memNew<CTexturePreviewSubItem>() : memNew<CFilePreviewSubItem>();
    // The flag is set by hand and no texture is loaded, since the tests of the row order need only
    // the flag. The cell's class follows the same switch.
    pfps->fps_bHasPreview = bPreview;
    prbi->AddSubItem(1, pfps);
    // The caller gets a row from the heap and has to delete it with memDeleteObject.
    return prbi;
  }
  FStringCellRowOrder rit_pfOldOrder = nullptr;
};

TEST_F(ResourceBrowserItemsTest, SizesAreWholeSixtyFourBitNumbersComparedNotSubtracted) {
  struct Case {
    SQUAD sqA, sqB;
    INDEX iAscending;
  };
  // 3000000000 - (-1) does not fit 32 bits, and 5 GB minus 1 byte wraps a 32-bit difference to a negative.
  const Case cases[] = {
      {3000000000LL, -1, 1}, {5368709120LL, 1, 1}, {1, 5368709121LL, -1}, {7, 7, 0}, {-1, 0, -1},
  };
  for (const Case &c : cases) {
    CSizeSubItem szsA, szsB;
    szsA.SetSize(c.sqA);
    szsB.SetSize(c.sqB);
    EXPECT_EQ(szsA.Compare(&szsB, TRUE), c.iAscending) << c.sqA << " " << c.sqB;
    // Descending must be the exact opposite of ascending, and equal sizes must give 0 both ways.
    EXPECT_EQ(szsA.Compare(&szsB, FALSE), -c.iAscending) << c.sqA << " " << c.sqB;
  }
  CSizeSubItem szs;
  szs.SetSize(5368709120LL);
  // The text is plain digits with no separators or unit. Alignment 2 puts it at the right edge of
  // the cell, as the text cell test below shows.
  EXPECT_STREQ(szs.ssi_strText.ConstData(), "5368709120");
  EXPECT_EQ(szs.ssi_eAlign, 2);
}

TEST_F(ResourceBrowserItemsTest, DatesPrintTheCoreFormatAndOrderByTime) {
  CDateSubItem dtsA, dtsB;
  dtsA.SetTime(Time::FromWholeSeconds(1735732800)); // 2025-01-01 12:00:00 UTC
  // One second later is the smallest step the printed text can show, and it must already decide
  // the order.
  dtsB.SetTime(Time::FromWholeSeconds(1735732801));
  EXPECT_STREQ(dtsA.ssi_strText.ConstData(), "2025/01/01 12:00:00");
  EXPECT_EQ(dtsA.Compare(&dtsB, TRUE), -1);
  EXPECT_EQ(dtsB.Compare(&dtsA, TRUE), 1);
  EXPECT_EQ(dtsA.Compare(&dtsB, FALSE), 1);
  // Alignment 1 centres the date in its column.
  EXPECT_EQ(dtsA.ssi_eAlign, 1);
}

TEST_F(ResourceBrowserItemsTest, FileTextsCutTheNameBeforeTheLastDot) {
  struct Case {
    const char *strPath, *strItem, *strName, *strExt, *strFileName;
  };
  // Only a dot in the last part of the path counts, so "Art.d/file" has no extension. In
  // "Set.res|Big.crate" the item lies inside another file: its ending is cut from the name, is not
  // given as an extension, and is missing from the file name too. A leading dot leaves the name
  // empty and makes "hidden" the extension.
  const Case cases[] = {
      {"Art/a.b.tga", "a.b.tga", "a.b", "tga", "a.b.tga"},
      {"Art/readme", "readme", "readme", "", "readme"},
      {"Art/Set.res|Big.crate", "Big.crate", "Big", "", "Big"},
      {"Art.d/file", "file", "file", "", "file"},
      {"Art/.hidden", ".hidden", "", "hidden", ".hidden"},
  };
  for (const Case &c : cases) {
    const CBrowseFileTexts bft = rbiGetFileTexts(CString(c.strPath), CString(c.strItem));
    EXPECT_STREQ(bft.bft_strName.ConstData(), c.strName) << c.strPath;
    EXPECT_STREQ(bft.bft_strExtension.ConstData(), c.strExt) << c.strPath;
    EXPECT_STREQ(bft.bft_strFileName.ConstData(), c.strFileName) << c.strPath;
  }
}

TEST_F(ResourceBrowserItemsTest, ParentFirstThenFoldersThenFilesWhateverTheCells) {
  CResourceBrowseParentItem rbiParent;
  CResourceBrowseDirectoryItem rbiDir;
  CResourceBrowseDriveItem rbiDrive;
  CResourceBrowseFileItem rbiFile;
  // The test puts no cells into these rows, so asking for column 2 shows that the kind alone
  // decides.
  EXPECT_EQ(rbiParent.Compare(&rbiDir, 2), -1);
  EXPECT_EQ(rbiDir.Compare(&rbiParent, 2), 1);
  EXPECT_EQ(rbiDir.Compare(&rbiFile, 2), -1);
  // A drive counts as a folder here, so a file comes after it.
  EXPECT_EQ(rbiFile.Compare(&rbiDrive, 2), 1);
  EXPECT_EQ(rbiParent.Compare(&rbiFile, 2), -1);
  // Drives and ".." cannot be selected nor picked by comparison; folders and files can be selected.
  EXPECT_NE(rbiParent.VetoSelect(), 0);
  EXPECT_NE(rbiDrive.VetoSelect(), 0);
  EXPECT_EQ(rbiDir.VetoSelect(), 0);
  EXPECT_EQ(rbiFile.VetoSelect(), 0);
  // The filter flag is off for folders and on for files, so the two kinds are told apart by the
  // flag and not by their names.
  EXPECT_FALSE(rbiDir.lci_bFilterable);
  EXPECT_TRUE(rbiFile.lci_bFilterable);
}

TEST_F(ResourceBrowserItemsTest, TheSortingStylePutsRowsWithAPreviewInFrontOrBehindTheNames) {
  struct Case {
    BOOL bPreferences;
    IconSortingStyle iss;
    INDEX iExpected; // "b" with a preview against "a" without one, ascending
  };
  // By name alone "b" comes after "a", which gives 1. Only ISS_ICONS_BIGGER with a preferences
  // object turns this round to -1. Without the object, or with a number outside the enum such as 7
  // or -3, the name decides.
  const Case cases[] = {
      {TRUE, ISS_ICONS_BIGGER, -1},
      {TRUE, ISS_ICONS_SMALLER, 1},
      {TRUE, ISS_NONE, 1},
      {FALSE, ISS_ICONS_BIGGER, 1},
      {TRUE, IconSortingStyle(7), 1},
      {TRUE, IconSortingStyle(-3), 1},
  };
  for (const Case &c : cases) {
    // Each case starts without the shared object. The case with bPreferences FALSE then compares
    // rows while none exists, because only rbpGetPreferences would make one.
    rbpSetPreferences(nullptr);
    if (c.bPreferences) rbpGetPreferences()->rbp_issIconsSortingStyle = c.iss;
    CResourceBrowseFileItem *prbiB = FileRow("b", TRUE);
    CResourceBrowseFileItem *prbiA = FileRow("a", FALSE);
    EXPECT_EQ(prbiB->Compare(prbiA, 0), c.iExpected) << c.iss << c.bPreferences;
    // Two rows that both have a preview (or both none) go by name.
    CResourceBrowseFileItem *prbiC = FileRow("c", TRUE);
    EXPECT_EQ(prbiB->Compare(prbiC, 0), -1) << c.iss;
    memDeleteObject(prbiA);
    memDeleteObject(prbiB);
    memDeleteObject(prbiC);
  }
}

TEST_F(ResourceBrowserItemsTest, PicturesAreScaledDownNeverUpAndCentred) {
  struct Case {
    SLONG slPicW, slPicH, slCellW, slCellH;
    Box2l boxExpected;
  };
  // In the first row 256 has to shrink to 64, a quarter, so the height becomes 32 and (64 - 32) /
  // 2 = 16 is left above it. The 16 by 8 picture keeps its size and gets margins of 24 and 28. A
  // zero side, in the picture or in the cell, gives an empty box at 0,0.
  const Case cases[] = {
      {256, 128, 64, 64, {0, 16, 64, 48}},
      {128, 256, 64, 64, {16, 0, 48, 64}},
      {16, 8, 64, 64, {24, 28, 40, 36}},
      {64, 64, 64, 64, {0, 0, 64, 64}},
      {0, 128, 64, 64, {0, 0, 0, 0}},
      {256, 0, 64, 64, {0, 0, 0, 0}},
      {256, 128, 0, 64, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    const Box2l box = rbiFitPicture(c.slPicW, c.slPicH, c.slCellW, c.slCellH);
    EXPECT_EQ(box.x0, c.boxExpected.x0) << c.slPicW << "x" << c.slPicH;
    EXPECT_EQ(box.y0, c.boxExpected.y0) << c.slPicW << "x" << c.slPicH;
    EXPECT_EQ(box.x1, c.boxExpected.x1) << c.slPicW << "x" << c.slPicH;
    EXPECT_EQ(box.y1, c.boxExpected.y1) << c.slPicW << "x" << c.slPicH;
  }
}

TEST_F(ResourceBrowserItemsTest, AWidePreviewIsDrawnHalfAsHighCentredInItsBox) {
  StartCanvas(64, 64, 0xFF000000);
  CTexturePreviewSubItem tps;
  tps.fps_ptrTexture = NewTexture(256, 128, 0xFFFF0000, TXF_RGB8);
  // No list lays the cell out here, so its box has to be set before Paint.
  tps.lcs_boxCell = Box2l{0, 0, 64, 64};
  CDrawPort *pdp = CanvasDrawPort();
  tps.Paint(pdp);
  SaveImage();
  struct Probe {
    PIX x, y;
    COLOR col;
  };
  // The picture fills rows 16 to 47. The probes at 15 and 16 and at 47 and 48 stand on both sides
  // of its edges, and those at columns 0 and 63 show that it takes the full width.
  const Probe probes[] = {
      {32, 15, 0xFF000000}, {32, 16, 0xFFFF0000}, {0, 32, 0xFFFF0000}, {63, 32, 0xFFFF0000},
      {32, 47, 0xFFFF0000}, {32, 48, 0xFF000000}, {5, 5, 0xFF000000},  {60, 60, 0xFF000000},
  };
  for (const Probe &p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.col) << p.x << "," << p.y;
}

TEST_F(ResourceBrowserItemsTest, APictureWithoutTexelsDrawsNothing) {
  StartCanvas(64, 64, 0xFF000000);
  CTexturePreviewSubItem tps;
  // The texture was never given a size by Create, so the cell holds a texture object with nothing
  // in it. The second cell below has no texture object at all.
  tps.fps_ptrTexture = Ptr<CTexture>(memNew<CStaticTexture>());
  tps.lcs_boxCell = Box2l{0, 0, 64, 64};
  tps.Paint(CanvasDrawPort());
  CFilePreviewSubItem fps; // no texture at all
  fps.Paint(CanvasDrawPort());
  // Steps of 7 run from 0 to 63, so the grid of 100 probes touches all four edges of the canvas.
  for (PIX y = 0; y < 64; y += 7) {
    for (PIX x = 0; x < 64; x += 7) EXPECT_EQ(Pixel(x, y), 0xFF000000u) << x << "," << y;
  }
}

TEST_F(ResourceBrowserItemsTest, TextCellsAlignInDetailsAndTakeTheMarkedColour) {
  StartEngineGui(64, 64);
  CTestFont tf("Font.Default_Normal");
  struct Case {
    INDEX iAlign;
    BOOL bSelected;
    PIX xInk; // the first ink column of "ab" (14 wide) in a 60 x 20 cell
    COLOR col;
  };
  // The text keeps 5 columns free at the side it leans on: 5 at the left, (60 - 14) / 2 = 23 in
  // the middle and 60 - 14 - 5 = 41 at the right.
  const Case cases[] = {
      {0, FALSE, 5 + 1, 0xFF000000},
      {1, FALSE, 23 + 1, 0xFF000000},
      {2, FALSE, 41 + 1, 0xFF000000},
      {0, TRUE, 5 + 1, 0xFF7F7F7F},
  };
  for (const Case &c : cases) {
    gfuBeginDrawPort(CanvasDrawPort(), TRUE);
    // The canvas is shared by the cases, so it is cleared to white to remove the ink of the case
    // before.
    gfuClearDrawPort(0xFFFFFFFF);
    gfuPopDrawPort();
    CListControlItem lci;
    CStringSubItem *pssi = memNew<CStringSubItem>();
    pssi->ssi_strText = "ab";
    pssi->ssi_eAlign = c.iAlign;
    lci.AddSubItem(0, pssi);
    lci.lci_bSelected = c.bSelected;
    pssi->lcs_boxCell = Box2l{0, 0, 60, 20};
    EXPECT_EQ(pssi->GetWidth(), 14 + 5);
    EXPECT_EQ(pssi->GetHeight(), TESTFONT_CELL_HEIGHT + 2);
    // The sub port starts at the canvas corner, so cell coordinates and canvas pixels are the same
    // numbers in the probes below.
    CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 60, 20});
    pssi->Paint(&dp);
    // Centred vertically: the 12-high cell at 4, its ink one row and column in.
    EXPECT_EQ(Pixel(c.xInk, 4 + 1 + 3), c.col) << c.iAlign;
    EXPECT_EQ(Pixel(c.xInk - 2, 4 + 1 + 3), 0xFFFFFFFFu) << c.iAlign;
    // Row 3 is the last one above the text, because (20 - 12) / 2 = 4.
    EXPECT_EQ(Pixel(c.xInk, 3), 0xFFFFFFFFu) << c.iAlign;
  }
}

TEST_F(ResourceBrowserItemsTest, ADragStartsAtSixteenUnitsOnEitherAxis) {
  struct Case {
    Vector2l vNow;
    BOOL bDrag;
  };
  const Vector2l vPress{100, 100};
  // From 100, a move to 115 or 85 is 15 units and not enough, while 116 or 84 is 16 and starts the
  // drag. {115, 115} is about 21 units away in a straight line but only 15 on each axis, so it
  // doesn't count.
  const Case cases[] = {
      {{115, 100}, FALSE}, {{116, 100}, TRUE}, {{100, 85}, FALSE}, {{100, 84}, TRUE},
      {{115, 115}, FALSE}, {{84, 100}, TRUE},  {{100, 100}, FALSE},
  };
  for (const Case &c : cases) EXPECT_EQ(rbcIsDragDistance(vPress, c.vNow), c.bDrag) << c.vNow.x << "," << c.vNow.y;
}

TEST_F(ResourceBrowserItemsTest, OnlyAListOfTextsCountsAsDraggedPaths) {
  CDataType *pdtString = mdtFindTypeByName("CString");
  ASSERT_NE(pdtString, nullptr);
  // Makes a value of the registered type and writes the text through its untyped pointer. The cast
  // holds because pdtString is the type of CString.
  auto NewText = [&](const char *str) {
    const CMetaPointer mp = mdtCreateValue(pdtString);
    *static_cast<CString *>(mp.mp_pObject) = str;
    return mp;
  };
  CMetaContainer mcTexts;
  mcTexts.Add(NewText("Art/a.tga"));
  mcTexts.Add(NewText("Art/b.tga"));
  EXPECT_TRUE(rbcIsPathListData(CMetaPointer(CMetaContainer::mdGetStaticType(), &mcTexts)));
  CMetaContainer mcEmpty;
  // A list with no items still counts, since nothing in it is of another type.
  EXPECT_TRUE(rbcIsPathListData(CMetaPointer(CMetaContainer::mdGetStaticType(), &mcEmpty)));
  CMetaContainer mcMixed;
  mcMixed.Add(NewText("Art/a.tga"));
  // One item that isn't a text is enough to refuse the whole list, even after a valid path.
  mcMixed.Add(CMetaPointer(CMetaContainer::mdGetStaticType(), memNew<CMetaContainer>()));
  EXPECT_FALSE(rbcIsPathListData(CMetaPointer(CMetaContainer::mdGetStaticType(), &mcMixed)));
  CString strAlone("Art/a.tga");
  // A text by itself is refused although it reads like a path, because the value has to be a
  // container. A pointer with neither type nor object is refused as well.
  EXPECT_FALSE(rbcIsPathListData(CMetaPointer(pdtString, &strAlone)));
  EXPECT_FALSE(rbcIsPathListData(CMetaPointer()));
}

} // namespace
