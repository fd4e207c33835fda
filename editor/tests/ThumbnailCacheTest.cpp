// The thumbnail cache: the sources of items (textures themselves, ".thl" lists, resources), the reduced copies,
// cache files and the folders they must belong to, the collision numbers of folders whose hashes meet, the
// memory budget dropping the least recently used folders, and thumbnails switched off.

#include "editor/ThumbnailCache.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/MetaFileWriter.h"
#include "core/platform/FaultHook.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/testing/LogWatch.h"
#include "engine/gfx/Texture.h"
#include "gui/core/Preferences.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ThumbnailCacheTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // The running GUI brings the texture file type and the page's current object, at its defaults.
    StartEngineGui(16, 16);
    resRegisterResourceFileType();
    guiFreeThumbnailCache();
    tct_ptbnp = guiGetThumbnailsPreferences();
    ASSERT_NE(tct_ptbnp, nullptr);
    tct_ptbnp->tbnp_bAutoCache = TRUE;
  }
  void TearDown() override {
    sysSetFaultRules(nullptr);
    guiFreeThumbnailCache();
    resFreeUnusedStock();
    StopEngineGui();
    guiSetThumbnailsPreferences(nullptr);
    CGuiTestFixture::TearDown();
  }

  std::string HostPath(const std::string &strPath) const { return gtf_tdPrefix.Path() + "/" + strPath; }

  void WriteText(const std::string &strPath, const std::string &strText) const {
    std::filesystem::create_directories(std::filesystem::path(HostPath(strPath)).parent_path());
    std::ofstream(HostPath(strPath), std::ios::binary) << strText;
  }

  // A texture file of one colour; a resource name names the texture inside the file.
  void SaveTexture(const std::string &strPath, PIX pixW, PIX pixH, TexFormat txf = TXF_RGB8,
                   const char *strName = nullptr) const {
    std::filesystem::create_directories(std::filesystem::path(HostPath(strPath)).parent_path());
    std::vector<COLOR> acol(size_t(pixW) * size_t(pixH), 0xFF336699);
    CStaticTexture *ptx = memNew<CStaticTexture>();
    Ptr<CStaticTexture> ptxHeld = ptx;
    ptx->Create(pixW, pixH, txf, TXF_MIPMAPS);
    ptx->SetPixels(acol.data());
    CResourceFile *prf = memNew<CResourceFile>();
    prf->SetFileName(strPath.c_str());
    prf->AddResource(ptx, -1);
    if (strName != nullptr) ptx->SetName(strName);
    try {
      prf->Save();
    } catch (const CException &e) {
      ADD_FAILURE() << e.GetMessage();
    }
    ptxHeld = nullptr;
    memDeleteObject(prf);
  }

  static INDEX FolderCount() {
    CThumbnailsBase *ptbnb = guiGetThumbnailsBase();
    return ptbnb == nullptr ? 0 : ptbnb->tbnb_ctbdThumbnailDirectories.Count();
  }
  static CThumbnailsDirectory *Folder(INDEX i) { return guiGetThumbnailsBase()->tbnb_ctbdThumbnailDirectories[i]; }

  static std::string Source(const char *strPath) {
    CString strFile, strResource;
    guiResolveThumbnailSource(strPath, strFile, strResource);
    return std::string(strFile.ConstData()) + "#" + strResource.ConstData();
  }

  CThumbnailsPreferences *tct_ptbnp = nullptr;
};

TEST_F(ThumbnailCacheTest, AThumbnailIsTheMipLevelThatFitsTheSize) {
  struct Case {
    const char *strFile;
    PIX pixW, pixH;
    TexFormat txf;
    PIX pixThumbW, pixThumbH; // 0: no thumbnail
    TexFormat txfThumb;
  };
  const Case cases[] = {
      {"Tex/Wide.tex", 1024, 512, TXF_RGB8, 128, 64, TXF_RGBc},   // 1024 / 128 = 8: level 3
      {"Tex/Small.tex", 64, 64, TXF_RGBA8, 64, 64, TXF_RGBAc},    // 64 / 128 = 0: level 0
      {"Tex/Square.tex", 256, 256, TXF_RGB8, 128, 128, TXF_RGBc}, // 2: level 1
      {"Tex/Tall.tex", 32, 512, TXF_RGBA8, 8, 128, TXF_RGBAc},    // 4: level 2
      {"Tex/Odd.tex", 100, 64, TXF_RGB8, 0, 0, TXF_RGB8},         // not a power of two
  };
  for (const Case &c : cases) SaveTexture(c.strFile, c.pixW, c.pixH, c.txf);
  for (const Case &c : cases) {
    CThumbnail *ptbn = guiGetThumbnail(c.strFile);
    if (c.pixThumbW == 0) {
      EXPECT_EQ(ptbn, nullptr) << c.strFile;
      continue;
    }
    ASSERT_NE(ptbn, nullptr) << c.strFile;
    CTexture *ptx = ptbn->tbn_ptxTexture.Get();
    ASSERT_NE(ptx, nullptr);
    EXPECT_EQ(ptx->GetWidth(), c.pixThumbW) << c.strFile;
    EXPECT_EQ(ptx->GetHeight(), c.pixThumbH) << c.strFile;
    EXPECT_EQ(ptx->GetFormat(), c.txfThumb) << c.strFile;
    EXPECT_EQ(ptx->GetFlags() & (TXF_MIPMAPS | TXF_FASTDXTC), ULONG(TXF_MIPMAPS | TXF_FASTDXTC));
    EXPECT_STREQ(ptbn->tbn_strFile.ConstData(), c.strFile);
    EXPECT_NE(std::string(ptbn->tbn_strInfo.ConstData()).find(std::to_string(c.pixW) + "x" + std::to_string(c.pixH)),
              std::string::npos)
        << ptbn->tbn_strInfo.ConstData();
  }
  // All of one folder, the unusable one included (its folder was found before the picture failed).
  ASSERT_EQ(FolderCount(), 1);
  EXPECT_STREQ(Folder(0)->tbd_strDir.ConstData(), "Tex/");
  EXPECT_EQ(Folder(0)->tbd_ctbnThumbnails.Count(), 4);
  EXPECT_EQ(Folder(0)->tbd_bChanged, 1u);
  // Asked again, the same thumbnail comes back, whatever the case of the path.
  CThumbnail *ptbn = guiGetThumbnail("tex/WIDE.TEX");
  ASSERT_NE(ptbn, nullptr);
  EXPECT_EQ(ptbn, Folder(0)->tbd_ctbnThumbnails[0]);
  EXPECT_EQ(Folder(0)->tbd_ctbnThumbnails.Count(), 4);
}

TEST_F(ThumbnailCacheTest, ListsNameTheSourcesOfItemsWithCommentsAndQuotes) {
  // The first usable line of the item wins; its path compares without case.
  WriteText("Models/Crate.thl", "// item  source  resource\n"
                                "\n"
                                "\"Models/Crate.mdl Textures/Broken.tex x\n"
                                "Models/Crate.mdl Textures/Two.tex\n"
                                "//Models/Crate.mdl Textures/Hidden.tex x\n"
                                "models/CRATE.mdl\tTextures/Crate.tex \"\"\n"
                                "Models/Crate.mdl Textures/Second.tex \"\"\n");
  // Quoted fields keep their spaces; the last line needs no line end.
  WriteText("Models/Big crate.thl", "\"Models/Big crate.mdl\" \"Textures/Big crate.tex\" Lid");
  CLogWatch lw;
  struct Case {
    const char *strItem;
    const char *strSource;
  };
  const Case cases[] = {
      {"Models/Crate.mdl", "Textures/Crate.tex#"},
      {"Models/Big crate.mdl", "Textures/Big crate.tex#Lid"},
      // A texture is its own source, also beside a list that does not name it; any other item without a
      // line has none.
      {"Models/Crate.tga", "Models/Crate.tga#"},
      {"Other/Wall.TEX", "Other/Wall.TEX#"},
      {"Other/Wall.mdl", "#"},
  };
  for (const Case &c : cases) EXPECT_EQ(Source(c.strItem), c.strSource) << c.strItem;
  EXPECT_EQ(lw.Count(CMT_WARNING, "Models/Crate.thl: a line without"), 2);
}

TEST_F(ThumbnailCacheTest, AListIsReadOnceButLookedForUntilItExists) {
  EXPECT_EQ(Source("Props/Barrel.mdl"), "#");
  WriteText("Props/Barrel.thl", "Props/Barrel.mdl Props/Barrel.tex \"\"\n");
  EXPECT_EQ(Source("Props/Barrel.mdl"), "Props/Barrel.tex#");
  WriteText("Props/Barrel.thl", "Props/Barrel.mdl Props/Changed.tex \"\"\n");
  EXPECT_EQ(Source("Props/Barrel.mdl"), "Props/Barrel.tex#");
}

TEST_F(ThumbnailCacheTest, ListsAddedToAFolderLongUnchangedAreFoundAndAParsedOneOutlivesItsFile) {
  // A folder last changed long ago is listed once and trusted while its time stays.
  const auto Settle = [&] {
    const std::filesystem::path pathFolder(HostPath("Props"));
    std::filesystem::last_write_time(pathFolder, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60));
  };
  WriteText("Props/Readme.txt", "");
  Settle();
  EXPECT_EQ(Source("Props/Barrel.mdl"), "#");
  EXPECT_EQ(Source("Props/Barrel.mdl"), "#");
  // Added under another case, the list changes the folder and is found at the next request.
  WriteText("Props/BARREL.THL", "Props/Barrel.mdl Props/Barrel.tex \"\"\n");
  EXPECT_EQ(Source("Props/Barrel.mdl"), "Props/Barrel.tex#");
  // With one list in the folder, another item's missing list is still missing; added, it is found.
  Settle();
  EXPECT_EQ(Source("Props/Crate.mdl"), "#");
  WriteText("Props/Crate.thl", "Props/Crate.mdl Props/Crate.tex \"\"\n");
  EXPECT_EQ(Source("Props/Crate.mdl"), "Props/Crate.tex#");
  // A list read once stays in use after its file goes, as it did before the folder was listed again.
  std::filesystem::remove(HostPath("Props/BARREL.THL"));
  std::filesystem::remove(HostPath("Props/Crate.thl"));
  Settle();
  EXPECT_EQ(Source("Props/Barrel.mdl"), "Props/Barrel.tex#");
  EXPECT_EQ(Source("Props/Crate.mdl"), "Props/Crate.tex#");
}

TEST_F(ThumbnailCacheTest, AFolderThatCannotBeListedStillHasItsListsFound) {
  WriteText("Props/Barrel.thl", "Props/Barrel.mdl Props/Barrel.tex \"\"\n");
  WriteText("Props/Crate.thl", "Props/Crate.mdl Props/Crate.tex \"\"\n");
  std::filesystem::last_write_time(HostPath("Props"), std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60));
  // The folder's time is read, then its reading fails (as when the process is out of handles).
  sysSetFaultRules("list:1:io:*/Props/");
  EXPECT_EQ(Source("Props/Barrel.mdl"), "Props/Barrel.tex#");
  sysSetFaultRules(nullptr);
  // The failed listing was not remembered as a folder without lists.
  EXPECT_EQ(Source("Props/Crate.mdl"), "Props/Crate.tex#");
}

TEST_F(ThumbnailCacheTest, AnItemSpelledWithBackslashesFindsTheListOfItsFolder) {
  WriteText("Props/Barrel.thl", "Props\\Barrel.mdl Props/Barrel.tex \"\"\n");
  // The root holds no list and is long unchanged: its listing is trusted.
  std::filesystem::last_write_time(gtf_tdPrefix.Path(),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60));
  EXPECT_EQ(Source("Root.mdl"), "#");
  EXPECT_EQ(Source("Props\\Barrel.mdl"), "Props/Barrel.tex#");
}

TEST_F(ThumbnailCacheTest, AChangedTextureIsMadeAgainAndTheOthersOfItsFolderAreStillFound) {
  SaveTexture("Tex/a.tex", 16, 16);
  SaveTexture("Tex/b.tex", 16, 16);
  SaveTexture("Tex/c.tex", 16, 16);
  ASSERT_NE(guiGetThumbnail("Tex/a.tex"), nullptr);
  CThumbnail *ptbnB = guiGetThumbnail("Tex/b.tex");
  CThumbnail *ptbnC = guiGetThumbnail("Tex/c.tex");
  ASSERT_NE(ptbnB, nullptr);
  ASSERT_NE(ptbnC, nullptr);
  // The first one changes on the disk (a later time, another size): its thumbnail is made again, and the two
  // after it, moved up a place, are still the ones made before.
  resFreeUnusedStock();
  SaveTexture("Tex/a.tex", 32, 32);
  std::filesystem::last_write_time(HostPath("Tex/a.tex"),
                                   std::filesystem::last_write_time(HostPath("Tex/a.tex")) + std::chrono::seconds(10));
  CThumbnail *ptbnA = guiGetThumbnail("TEX/A.TEX");
  ASSERT_NE(ptbnA, nullptr);
  EXPECT_EQ(ptbnA->tbn_ptxTexture->GetWidth(), 32);
  EXPECT_EQ(guiGetThumbnail("tex/B.tex"), ptbnB);
  EXPECT_EQ(guiGetThumbnail("Tex/c.TEX"), ptbnC);
  ASSERT_EQ(FolderCount(), 1);
  EXPECT_EQ(Folder(0)->tbd_ctbnThumbnails.Count(), 3);
  EXPECT_EQ(Folder(0)->tbd_ctbnThumbnails[2], ptbnA);
  // A file that went: its time cannot be read, an error says so and no thumbnail comes back.
  std::filesystem::remove(HostPath("Tex/b.tex"));
  CLogWatch lw;
  EXPECT_EQ(guiGetThumbnail("Tex/b.tex"), nullptr);
  EXPECT_EQ(lw.Count(CMT_ERROR, ""), 1);
  EXPECT_EQ(guiGetThumbnail("Tex/c.tex"), ptbnC);
}

TEST_F(ThumbnailCacheTest, AResourceIsLookedUpInTheListOfItsFileUnderTheWholePath) {
  SaveTexture("Pack/Set.tex", 8, 8, TXF_RGB8, "Inner");
  WriteText("Pack/Set.thl", "\"Pack/Set.tex|Inner\" Pack/Inner.tex Inner\n");
  EXPECT_EQ(Source("Pack/Set.tex|Inner"), "Pack/Inner.tex#Inner");
  EXPECT_EQ(Source("Pack/Set.tex"), "Pack/Set.tex#");
  CLogWatch lw;
  // A resource that cannot be obtained: a warning, and no source at all.
  EXPECT_EQ(Source("Pack/Missing.mdl|Inner"), "#");
  EXPECT_EQ(lw.Count(CMT_WARNING, ""), 1);
}

TEST_F(ThumbnailCacheTest, FoldersWhoseHashesMeetAreNumberedInTheirCacheNames) {
  // strHash of "AB/" and "B2/": 16 x 0x41 + 0x42 = 16 x 0x42 + 0x32 = 0x452, then 0x4520 + '/' = 0x454F.
  SaveTexture("AB/x.tex", 8, 8);
  SaveTexture("B2/y.tex", 8, 8);
  ASSERT_NE(guiGetThumbnail("AB/x.tex"), nullptr);
  ASSERT_NE(guiGetThumbnail("B2/y.tex"), nullptr);
  ASSERT_EQ(FolderCount(), 2);
  EXPECT_EQ(Folder(0)->tbd_ulHash, 0x454Fu);
  EXPECT_EQ(Folder(1)->tbd_ulHash, 0x454Fu);
  EXPECT_STREQ(Folder(0)->tbd_strHashFileName.ConstData(), "Temp/ThumbnailsCache/0000454f_0000.dtb");
  EXPECT_STREQ(Folder(1)->tbd_strHashFileName.ConstData(), "Temp/ThumbnailsCache/0000454f_0001.dtb");
}

class ThumbnailCacheFileTest : public ThumbnailCacheTest {
protected:
  // A cache file of the folder with one thumbnail of the file (8 x 8, recorded with a time of 0, so that it
  // counts as outdated).
  void SaveCacheFile(const char *strCacheFile, const char *strFolder, const char *strFile) {
    std::filesystem::create_directories(HostPath("Temp/ThumbnailsCache"));
    CThumbnailsDirectory tbd;
    tbd.tbd_strDir = strFolder;
    tbd.tbd_bChanged = 0;
    CThumbnail *ptbn = memNew<CThumbnail>();
    ptbn->tbn_strFile = strFile;
    ptbn->tbn_strInfo = "from the cache";
    CStaticTexture *ptx = memNew<CStaticTexture>();
    ptbn->tbn_ptxTexture = ptx;
    ptx->Create(8, 8, TXF_RGB8, 0);
    std::vector<COLOR> acol(64, 0xFF00FF00);
    ptx->SetPixels(acol.data());
    tbd.tbd_ctbnThumbnails.Add(ptbn);
    mdSaveObject(strCacheFile, CMetaPointer(CThumbnailsDirectory::md_pdtClassType, &tbd));
  }
};

TEST_F(ThumbnailCacheFileTest, ACacheFileOfTheFolderServesItsThumbnailsEvenOutdatedWithoutOnDemand) {
  tct_ptbnp->tbnp_bAutoCache = FALSE;
  SaveTexture("AB/x.tex", 64, 64);
  SaveCacheFile("Temp/ThumbnailsCache/0000454f_0000.dtb", "AB/", "AB/x.tex");
  CThumbnail *ptbn = guiGetThumbnail("AB/x.tex");
  ASSERT_NE(ptbn, nullptr);
  EXPECT_STREQ(ptbn->tbn_strInfo.ConstData(), "from the cache");
  ASSERT_NE(ptbn->tbn_ptxTexture.Get(), nullptr);
  EXPECT_EQ(ptbn->tbn_ptxTexture->GetWidth(), 8);
  // A file the cache does not hold is not made.
  SaveTexture("AB/z.tex", 64, 64);
  EXPECT_EQ(guiGetThumbnail("AB/z.tex"), nullptr);
  // With thumbnails made on demand the outdated one is made again from its source.
  tct_ptbnp->tbnp_bAutoCache = TRUE;
  ptbn = guiGetThumbnail("AB/x.tex");
  ASSERT_NE(ptbn, nullptr);
  EXPECT_EQ(ptbn->tbn_ptxTexture->GetWidth(), 64);
  EXPECT_EQ(Folder(0)->tbd_ctbnThumbnails.Count(), 1);
}

TEST_F(ThumbnailCacheFileTest, ACacheFileOfAnotherFolderOrObjectOrNoneAtAllGivesAnEmptyFolder) {
  tct_ptbnp->tbnp_bAutoCache = FALSE;
  SaveTexture("AB/x.tex", 8, 8);
  struct Case {
    const char *strCase;
    std::function<void()> fWrite;
  };
  const char *strCache = "Temp/ThumbnailsCache/0000454f_0000.dtb";
  const std::vector<Case> cases = {
      {"another folder", [&] { SaveCacheFile(strCache, "B2/", "AB/x.tex"); }},
      {"another object",
       [&] {
         CThumbnailsBase tbnb;
         mdSaveObject(strCache, CMetaPointer(CThumbnailsBase::md_pdtClassType, &tbnb));
       }},
      {"garbage", [&] { WriteText(strCache, "KRKVMETA and then nothing that makes sense"); }},
      {"empty", [&] { WriteText(strCache, ""); }},
  };
  for (const Case &c : cases) {
    guiFreeThumbnailCache();
    c.fWrite();
    CLogWatch lw;
    EXPECT_EQ(guiGetThumbnail("AB/x.tex"), nullptr) << c.strCase;
    ASSERT_EQ(FolderCount(), 1) << c.strCase;
    EXPECT_STREQ(Folder(0)->tbd_strDir.ConstData(), "AB/");
    EXPECT_EQ(Folder(0)->tbd_ctbnThumbnails.Count(), 0) << c.strCase;
    EXPECT_EQ(Folder(0)->tbd_bChanged, 1u) << c.strCase;
    EXPECT_EQ(lw.Count(CMT_WARNING, "") + lw.Count(CMT_ERROR, ""), 0) << c.strCase;
  }
}

TEST_F(ThumbnailCacheTest, ABudgetOfZeroKeepsOnlyTheNewestFolderAndKeptTexturesOutliveTheirFolder) {
  tct_ptbnp->tbnp_ulMaxCachedMemory = 0;
  SaveTexture("One/a.tex", 16, 16);
  SaveTexture("One/b.tex", 16, 16);
  SaveTexture("Two/c.tex", 16, 16);
  CThumbnail *ptbn = guiGetThumbnail("One/a.tex");
  ASSERT_NE(ptbn, nullptr);
  ASSERT_NE(guiGetThumbnail("One/b.tex"), nullptr);
  EXPECT_EQ(FolderCount(), 1);
  EXPECT_GT(guiGetThumbnailMemory(), 0u);
  // What a browser keeps of a thumbnail: the counted texture and copies of the texts.
  Ptr<CTexture> ptxKept = ptbn->tbn_ptxTexture;
  const CString strKept = ptbn->tbn_strFile;

  ASSERT_NE(guiGetThumbnail("Two/c.tex"), nullptr);
  ASSERT_EQ(FolderCount(), 1);
  EXPECT_STREQ(Folder(0)->tbd_strDir.ConstData(), "Two/");
  EXPECT_EQ(ptxKept->GetWidth(), 16);
  EXPECT_STREQ(strKept.ConstData(), "One/a.tex");

  ASSERT_NE(guiGetThumbnail("One/a.tex"), nullptr);
  ASSERT_EQ(FolderCount(), 1);
  EXPECT_STREQ(Folder(0)->tbd_strDir.ConstData(), "One/");
}

TEST_F(ThumbnailCacheTest, TheLeastRecentlyUsedFolderGoesFirstAndAnEmptyOneBeforeIt) {
  SaveTexture("A/a.tex", 16, 16);
  SaveTexture("B/b.tex", 16, 16);
  SaveTexture("C/c.tex", 16, 16);
  ASSERT_NE(guiGetThumbnail("A/a.tex"), nullptr);
  ASSERT_NE(guiGetThumbnail("B/b.tex"), nullptr);
  ASSERT_NE(guiGetThumbnail("C/c.tex"), nullptr);
  ASSERT_NE(guiGetThumbnail("A/a.tex"), nullptr); // A is now the newest, B the oldest
  // A folder without thumbnails (a non-texture in it) is older than any used one.
  EXPECT_EQ(guiGetThumbnail("D/nothing.tex"), nullptr);
  ASSERT_EQ(FolderCount(), 4);
  guiDropOldestThumbnailDirectory();
  ASSERT_EQ(FolderCount(), 3);
  guiDropOldestThumbnailDirectory();
  // B went, and the last folder took its place.
  ASSERT_EQ(FolderCount(), 2);
  EXPECT_STREQ(Folder(0)->tbd_strDir.ConstData(), "A/");
  EXPECT_STREQ(Folder(1)->tbd_strDir.ConstData(), "C/");
}

TEST_F(ThumbnailCacheTest, LargeBudgetsDoNotWrapAround) {
  // 4096 MB is 2^32 bytes: in 32 bits it would be 0 and drop every older folder.
  tct_ptbnp->tbnp_ulMaxCachedMemory = 4096;
  SaveTexture("One/a.tex", 16, 16);
  SaveTexture("Two/b.tex", 16, 16);
  ASSERT_NE(guiGetThumbnail("One/a.tex"), nullptr);
  ASSERT_NE(guiGetThumbnail("Two/b.tex"), nullptr);
  EXPECT_EQ(FolderCount(), 2);
}

TEST_F(ThumbnailCacheTest, SwitchedOffNothingIsReadOrMade) {
  SaveTexture("Tex/a.tex", 16, 16);
  WriteText("Tex/m.thl", "Tex/m.mdl Tex/a.tex \"\"\n");
  tct_ptbnp->tbnp_bUseThumbnails = FALSE;
  EXPECT_EQ(guiGetThumbnail("Tex/a.tex"), nullptr);
  EXPECT_EQ(guiGetThumbnail("Tex/m.mdl"), nullptr);
  EXPECT_EQ(guiGetThumbnailsBase(), nullptr);
  // The list was not read either: changed now, its new line counts.
  WriteText("Tex/m.thl", "Tex/m.mdl Tex/b.tex \"\"\n");
  EXPECT_EQ(Source("Tex/m.mdl"), "Tex/b.tex#");
}

TEST_F(ThumbnailCacheTest, TheGuiStartRegistersThePageWithItsDefaults) {
  StopEngineGui();
  guiSetThumbnailsPreferences(nullptr);
  StartEngineGui(16, 16);
  CThumbnailsPreferences *ptbnp = guiGetThumbnailsPreferences();
  ASSERT_NE(ptbnp, nullptr);
  EXPECT_TRUE(ptbnp->tbnp_bUseThumbnails);
  EXPECT_EQ(ptbnp->tbnp_pixThumbSize, 128);
  EXPECT_FALSE(ptbnp->tbnp_bAutoCache);
  EXPECT_EQ(ptbnp->tbnp_ulMaxCachedMemory, 32u);
  CPreferenceSection *pps =
      guiFindPreferenceSection(guiFindPreferenceModule(IDENT("EngineGUI")), IDENT("Gui/Thumbnails"));
  ASSERT_NE(pps, nullptr);
  EXPECT_EQ(pps->ps_pbpPreferences, ptbnp);
}

} // namespace
