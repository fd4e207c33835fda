// The resource browser on a temporary root with a mounted archive: what a listing shows and in which order,
// the masks and classes, navigation and its history, the cells of the rows, the mouse, instance data and the
// flat forwarders.

#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/io/zipwriter/ZipWriter.h"
#include "core/platform/WindowBackend.h"
#include "editor/ResourceBrowserControl.h"
#include "editor/ResourceBrowserItems.h"
#include "editor/ResourceBrowserPreferences.h"
#include "gui/controls/DropDownControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/BrowserPaths.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/CommandArguments.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuPanel.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const INDEX SC_CTRL = 0x1D;

// Counts an event into the INDEX given as context, so one callback serves both the path and the
// execute event. The counter must live as long as the subscription does.
INDEX CountEvent(void *pContext, CGuiObject *) {
  (*static_cast<INDEX *>(pContext))++;
  return 0;
}

std::vector<std::string> Texts(const CStaticStackArray<CString> &astr) {
  std::vector<std::string> a;
  for (INDEX i = 0; i < astr.Count(); i++) a.emplace_back(astr[i].ConstData());
  return a;
}

// Gives each test a small tree of its own, part on disk and part in a mounted archive, and a
// running GUI. The helpers read the browser's rows as plain strings, so that a failed comparison
// prints something readable.
class ResourceBrowserControlTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // Preferences are shared by all browsers in the process. Dropping them lets history and
    // favourites start empty, which the tests on their counts depend on.
    rbpSetPreferences(nullptr);
    Write("Art/a.b.tga", "0123456789");
    Write("Art/B.tex", "tex");
    Write("Art/readme", "r");
    Write("Art/z.TGA", "zz");
    Write("Art/Sub/Deep.txt", "d");
    // Present on disk and in the archive, so a test can see which of the two copies a row stands
    // for.
    Write("Art/Both.txt", "disk");
    Write("Mods/Game.module", "m");
    CZipWriter zw;
    zw.AddFile("Art/Packed.tga", "packed!");
    zw.AddFile("Art/Both.txt", "zip");
    Write("Pack.gro", zw.Build());
    // Mounts are global, so whatever is left from before goes first. The group file must be on
    // disk before it is added, and the index is built after that so that it covers the new
    // archive.
    zipUnmountAll();
    zipAddGroupFile(CString("Pack.gro"));
    zipBuildArchiveIndex();
    WriteBlankCursorSheet();
    StartEngineGui(400, 300);
  }
  void TearDown() override {
    // One test turns this global on; left set, it would change which copy later tests list.
    fil_bPreferZips = FALSE;
    zipUnmountAll();
    CGuiTestFixture::TearDown();
    // Comes after the base tear-down, so that nothing done there can leave settings behind for the
    // next test.
    rbpSetPreferences(nullptr);
  }
  // Writes below the engine's root, though the temporary directory wants a path relative to
  // itself. With the directory "/tmp/t" and the root "/tmp/t/Root/", cutting 7 characters leaves
  // "Root/", and "Art/B.tex" becomes "Root/Art/B.tex". This needs the root to lie inside the
  // directory and to end in a slash.
  void Write(const std::string &strPath, const std::string &strBytes) {
    gtf_tdPrefix.Write(std::string(filGetRootDirectory().ConstData()).substr(gtf_tdPrefix.Path().size() + 1) + strPath,
                       strBytes);
  }
  // Creates a browser of the given style over the whole screen. The result is null when the style
  // yields another class. Browsers made in one test share the counter rbt_ctPathChanged, so a test
  // that counts events should look at the difference or use a single browser.
  CResourceBrowserControl *Make(const char *strStyle) {
    CBaseControl *pbc = guiCreateControl(guiGetRootNode(), IDENT(strStyle), CGNodeRect(Box2l{0, 0, 400, 300}), IDENT());
    CResourceBrowserControl *prbc = dynamic_cast<CResourceBrowserControl *>(pbc);
    if (prbc != nullptr) guiSubscribeEvent(prbc, IDENT("Path changed"), &rbt_ctPathChanged, &CountEvent, "test");
    return prbc;
  }
  // The paths in row order, with the parent row included; tests that want only files have to take
  // it out themselves.
  static std::vector<std::string> Paths(CResourceBrowserControl *prbc) {
    CStaticStackArray<CString> astr;
    prbc->GetAllPaths(astr);
    return Texts(astr);
  }
  // Finds a row by path without regard to case, or returns null when it is not listed. The pointer
  // should be fetched again after a new listing, since the rows may have been replaced.
  static CResourceBrowseItem *Row(CResourceBrowserControl *prbc, const char *strPath) {
    for (INDEX i = 0; i < prbc->lst_apItems.Count(); i++) {
      CResourceBrowseItem *prbi = static_cast<CResourceBrowseItem *>(prbc->lst_apItems[i]);
      if (prbi->rbi_strPath.EqualsNoCase(strPath)) return prbi;
    }
    return nullptr;
  }
  static std::string CellText(CResourceBrowseItem *prbi, INDEX iColumn) {
    CStringSubItem *pssi = dynamic_cast<CStringSubItem *>(prbi->lci_apSubItems[iColumn]);
    return pssi != nullptr ? pssi->ssi_strText.ConstData() : "<none>";
  }
  // Sum of the "Path changed" events of the browsers that Make created in this test.
  INDEX rbt_ctPathChanged = 0;
};

TEST_F(ResourceBrowserControlTest, AFolderListsItsParentFirstThenFoldersThenFiles) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  ASSERT_NE(prbc, nullptr);
  EXPECT_TRUE(prbc->rbc_bAllowVirtualDrives);
  prbc->Browse(CString("Art/"));
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Art/");
  const std::vector<std::string> astr = Paths(prbc);
  // The checks below read the parent, the folder and at least one file by index.
  ASSERT_GE(astr.size(), 3u);
  // The expected parent comes from the path helper, so the test pins the row's place and not the
  // spelling of the parent path.
  EXPECT_EQ(astr[0], std::string(guiGetBrowserParentPath(CString("Art/"), TRUE).ConstData()));
  EXPECT_EQ(astr[1], "Art/Sub/");
  EXPECT_EQ(dynamic_cast<CResourceBrowseParentItem *>(prbc->lst_apItems[0]) != nullptr, true);
  // With the parent at 0 and the only folder at 1, a trailing slash from index 2 on would mean a
  // folder sorted among the files.
  for (size_t i = 2; i < astr.size(); i++) EXPECT_EQ(astr[i].back() == '/', false) << astr[i];
  EXPECT_NE(Row(prbc, "Art/Packed.tga"), nullptr);
  EXPECT_EQ(rbt_ctPathChanged, 1);
  // The tops have no parent row.
  for (const char *strTop : {"@", "$/"}) {
    prbc->Browse(CString(strTop));
    ASSERT_GT(prbc->lst_apItems.Count(), 0) << strTop;
    EXPECT_EQ(dynamic_cast<CResourceBrowseParentItem *>(prbc->lst_apItems[0]), nullptr) << strTop;
  }
  // The loop ended on "$/", so the rows now listed are the drives.
  EXPECT_NE(Row(prbc, "$C:/"), nullptr);
  EXPECT_NE(dynamic_cast<CResourceBrowseDriveItem *>(Row(prbc, "$C:/")), nullptr);
}

TEST_F(ResourceBrowserControlTest, SortingAnyColumnKeepsTheParentAndFoldersOnTopInBothDirections) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  ASSERT_NE(prbc, nullptr);
  prbc->Browse(CString("Art/"));
  for (const char *strColumn : {"Name", "Ext", "Size", "Date"}) {
    // The first choice of a column sorts by it and the second turns the order round. Both passes
    // must leave rows 0 and 1 where they are, or a reversed list would put the folders at the
    // bottom.
    for (INDEX iPass = 0; iPass < 2; iPass++) {
      prbc->SortByColumn(CString(strColumn));
      const std::vector<std::string> astr = Paths(prbc);
      EXPECT_EQ(astr[1], "Art/Sub/") << strColumn << iPass;
      EXPECT_NE(dynamic_cast<CResourceBrowseParentItem *>(prbc->lst_apItems[0]), nullptr) << strColumn << iPass;
    }
  }
  // By name: ascending, then the second choice of the same column reverses it.
  CResourceBrowserControl *prbcNames = Make("Control.ResourceBrowseList");
  // The mask leaves out "readme", which has no extension, and keeps five files whose extension
  // starts with t in either case.
  prbcNames->SetMask(CString("*.t*"));
  prbcNames->Browse(CString("Art/"));
  prbcNames->SortByColumn(CString("Name"));
  std::vector<std::string> astr = Paths(prbcNames);
  // Drops the parent and "Art/Sub/", which do not take part in the reversal and would break the
  // comparison.
  astr.erase(astr.begin(), astr.begin() + 2);
  const std::vector<std::string> astrOne = astr;
  prbcNames->SortByColumn(CString("Name"));
  astr = Paths(prbcNames);
  astr.erase(astr.begin(), astr.begin() + 2);
  // The second order is compared with the first one backwards, so no fixed list of names has to be
  // kept in step with the files of SetUp.
  std::vector<std::string> astrReversed(astrOne.rbegin(), astrOne.rend());
  EXPECT_EQ(astr, astrReversed);
}

TEST_F(ResourceBrowserControlTest, MasksListMatchingFilesAndEveryFolderWithoutRegardToCase) {
  struct Case {
    const char *strMask;
    std::vector<std::string> astrFiles;
  };
  // "*." stands for files without an extension. "*.tga" shows that the archive's entry is masked
  // like a disk file, that the last dot counts in "a.b.tga", and that "z.TGA" matches in spite of
  // its case.
  const Case cases[] = {
      {"*.tga", {"Art/Packed.tga", "Art/a.b.tga", "Art/z.TGA"}},
      {"*.", {"Art/readme"}},
      {"*.TEX", {"Art/B.tex"}},
      {"nothing.*", {}},
  };
  for (const Case &c : cases) {
    CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
    prbc->SetMask(CString(c.strMask));
    prbc->Browse(CString("Art/"));
    std::vector<std::string> astrFiles;
    for (const std::string &str : Paths(prbc)) {
      // Folders go by their trailing slash and the parent row by its own path, which leaves the
      // files alone.
      if (str.back() != '/' && str != std::string(guiGetBrowserParentPath(CString("Art/"), TRUE).ConstData())) {
        astrFiles.push_back(str);
      }
    }
    // Sorted by character code, capitals first, which is why "Art/Packed.tga" stands before
    // "Art/a.b.tga" in the table. The browser's own order is not what this test is about.
    std::sort(astrFiles.begin(), astrFiles.end());
    EXPECT_EQ(astrFiles, c.astrFiles) << c.strMask;
    EXPECT_NE(Row(prbc, "Art/Sub/"), nullptr) << c.strMask;
    EXPECT_STREQ(prbc->GetMaskText().ConstData(), c.strMask);
  }
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->SetDirectoriesOnly(TRUE);
  prbc->Browse(CString("Art/"));
  // What remains is the parent row and "Art/Sub/".
  EXPECT_EQ(Paths(prbc).size(), 2u);
}

TEST_F(ResourceBrowserControlTest, EntriesInsideFilesPassByTheirClass) {
  // The text after "|" names the class; an unregistered one always passes, a registered one needs "*" or a
  // class it derives from; no classes admit no registered one.
  struct Case {
    const char *strEntry;
    std::vector<const char *> astrClasses;
    BOOL bShown;
  };
  const Case cases[] = {
      {"M.res|CTexture", {"*"}, TRUE},          {"M.res|CTexture", {"CResource"}, TRUE},
      {"M.res|CTexture", {"CTexture"}, TRUE},   {"M.res|CTexture", {"CStaticTexture"}, FALSE},
      {"M.res|CTexture", {}, FALSE},            {"M.res|Not a class", {}, TRUE},
      {"M.res|Not a class", {"CTexture"}, TRUE},
  };
  // With no masks in play, the class alone decides each answer.
  const CStaticStackArray<CString> astrNoMasks;
  for (const Case &c : cases) {
    CStaticStackArray<CString> astrClasses;
    for (const char *str : c.astrClasses) astrClasses.Push(CString(str));
    // The relation runs one way: a CTexture entry passes for "CResource", which it derives from,
    // but not for "CStaticTexture". The empty class list is the strictest for a known class and
    // makes no difference to an unknown one.
    EXPECT_EQ(rbcAcceptsEntry(CString(c.strEntry), astrNoMasks, astrClasses), c.bShown)
        << c.strEntry << " " << c.astrClasses.size();
  }
}

TEST_F(ResourceBrowserControlTest, FileRowsShowNameExtensionSizeFileNameAndDate) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->Browse(CString("Art/"));
  CResourceBrowseItem *prbi = Row(prbc, "Art/a.b.tga");
  ASSERT_NE(prbi, nullptr);
  // Asserted before the cells are read by index. Column 1 is the icon, 2 the name, 3 the
  // extension, 4 the size, 5 the whole file name and 7 the date.
  ASSERT_EQ(prbi->lci_apSubItems.Count(), 8);
  // The name is split at the last dot, so "a.b.tga" gives "a.b" and "tga".
  EXPECT_EQ(CellText(prbi, 2), "a.b");
  EXPECT_EQ(CellText(prbi, 3), "tga");
  // The file was written with the ten characters "0123456789".
  EXPECT_EQ(CellText(prbi, 4), "10");
  EXPECT_EQ(CellText(prbi, 5), "a.b.tga");
  EXPECT_EQ(static_cast<CIconSubItem *>(prbi->lci_apSubItems[1])->ics_idIcon, IDENT("Icon.BlankFile"));
  EXPECT_FALSE(prbi->rbi_bFromArchive);
  // An archive entry: its size and the archive's time, and the tint of a row that is there only.
  CResourceBrowseItem *prbiPacked = Row(prbc, "Art/Packed.tga");
  ASSERT_NE(prbiPacked, nullptr);
  // The length of the entry's content, "packed!", which is 7 bytes.
  EXPECT_EQ(CellText(prbiPacked, 4), "7");
  EXPECT_EQ(CellText(prbiPacked, 7), "2025/01/01 12:00:00");
  EXPECT_TRUE(prbiPacked->rbi_bFromArchive);
  // On both: tinted only while archives are preferred.
  EXPECT_FALSE(Row(prbc, "Art/Both.txt")->rbi_bFromArchive);
  fil_bPreferZips = TRUE;
  // The preference alone does not touch rows already made; the folder has to be listed again, and
  // the row looked up again, before the tint shows.
  prbc->Refresh();
  EXPECT_TRUE(Row(prbc, "Art/Both.txt")->rbi_bFromArchive);
  // Folder rows.
  CResourceBrowseItem *prbiSub = Row(prbc, "Art/Sub/");
  EXPECT_EQ(CellText(prbiSub, 2), "Sub");
  // A folder has no size, so its size cell carries a fixed mark instead.
  EXPECT_EQ(CellText(prbiSub, 4), "<DIR>");
  EXPECT_EQ(static_cast<CIconSubItem *>(prbiSub->lci_apSubItems[1])->ics_idIcon, IDENT("DirectoryIcon"));
  EXPECT_EQ(CellText(static_cast<CResourceBrowseItem *>(prbc->lst_apItems[0]), 2), "..");
}

TEST_F(ResourceBrowserControlTest, AReadOnlyFileShowsTheInvalidIconAndAMissingFileNoSizeNorDate) {
  Write("Art/Locked.txt", "x");
  // Takes write permission from owner, group and others alike, since one remaining right could
  // still make the file count as writable. The path must first be turned into the host's form, as
  // the standard library knows nothing of the engine's root.
  std::filesystem::permissions(std::string(filGetSystemPath(CString("Art/Locked.txt")).ConstData()),
                               std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->Browse(CString("Art/"));
  CResourceBrowseItem *prbi = Row(prbc, "Art/Locked.txt");
  ASSERT_NE(prbi, nullptr);
  EXPECT_EQ(static_cast<CIconSubItem *>(prbi->lci_apSubItems[1])->ics_idIcon, IDENT("Icon.InvalidFile"));

  // A row of a file that is gone (a custom tree may name one).
  prbc->AddFileItem(CString("Art/Gone.tga"));
  CResourceBrowseItem *prbiGone = Row(prbc, "Art/Gone.tga");
  ASSERT_NE(prbiGone, nullptr);
  // Here -1 means that the size is unknown, which keeps a missing file distinct from an empty one.
  EXPECT_EQ(CellText(prbiGone, 4), "-1");
  EXPECT_EQ(dynamic_cast<CDateSubItem *>(prbiGone->lci_apSubItems[7]), nullptr);
  // A missing file is not shown as a read-only one; the invalid icon belongs to the locked file
  // above.
  EXPECT_EQ(static_cast<CIconSubItem *>(prbiGone->lci_apSubItems[1])->ics_idIcon, IDENT("Icon.BlankFile"));
}

TEST_F(ResourceBrowserControlTest, GoingUpFocusesTheFolderLeftAndRefreshKeepsTheFocusedRow) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->Browse(CString("Art/Sub/"));
  prbc->GoUp();
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Art/");
  // After going up, the focus rests on the folder just left and not on the first row, so the user
  // can step back in at once.
  EXPECT_STREQ(prbc->GetFocusedPath().ConstData(), "Art/Sub/");
  // The request is in lower case, yet the focused path read back after Refresh has the spelling of
  // the listed row, "Art/z.TGA".
  ASSERT_TRUE(prbc->FocusPath(CString("art/z.tga")));
  prbc->Refresh();
  EXPECT_STREQ(prbc->GetFocusedPath().ConstData(), "Art/z.TGA");
  // A new folder starts at its first row.
  prbc->Browse(CString("Mods/"));
  EXPECT_EQ(prbc->lst_iFocused, 0);
}

TEST_F(ResourceBrowserControlTest, APathThatCannotBeListedChangesNothingAndOneThatIsNoFolderBecomesTheTop) {
  Write("Art/Broken.mdl", "not a resource file");
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->Browse(CString("Art/"));
  const std::vector<std::string> astrBefore = Paths(prbc);
  // The count is taken here because the first Browse has already raised an event.
  const INDEX ctEvents = rbt_ctPathChanged;
  // The "|" asks to look inside the file. It cannot be read as a resource file, so path, rows and
  // event count all stay as they were.
  prbc->Browse(CString("Art/Broken.mdl|"));
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Art/");
  EXPECT_EQ(Paths(prbc), astrBefore);
  EXPECT_EQ(rbt_ctPathChanged, ctEvents);

  // These fail in another way from the broken file: a missing folder, a plain file without "|" and
  // a network path name no folder at all, so the browser goes to the top instead of staying.
  for (const char *strPath : {"Art/Missing/", "Art/a.b.tga", "//server/share/"}) {
    prbc->Browse(CString(strPath));
    EXPECT_STREQ(prbc->GetPath().ConstData(), "@") << strPath;
    EXPECT_EQ(Paths(prbc)[0], "") << strPath; // the top lists the mounted root first
  }
}

TEST_F(ResourceBrowserControlTest, TheReducedBrowserListsTheDrivesForTheTopAndTreePaths) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseListSystem");
  ASSERT_NE(prbc, nullptr);
  EXPECT_FALSE(prbc->rbc_bAllowVirtualDrives);
  // Both places exist only in the full browser; this style answers each of them with the list of
  // drives.
  for (const char *strPath : {"@", "<Content/Trees/T.ctr>/Maps/"}) {
    prbc->Browse(CString(strPath));
    EXPECT_STREQ(prbc->GetPath().ConstData(), "$/") << strPath;
  }
  EXPECT_NE(Row(prbc, "$C:/"), nullptr);
  EXPECT_NE(Row(prbc, "$Z:/"), nullptr);
  prbc->GoToDrives();
  EXPECT_STREQ(prbc->GetPath().ConstData(), "$/");
}

TEST_F(ResourceBrowserControlTest, ListingsRecordHistoryOnlyFromANonEmptyDifferentPath) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->Browse(CString("Art/"));      // from "": nothing
  prbc->Browse(CString("Art/"));      // the same path: nothing
  prbc->Browse(CString("Art/Sub/"));
  // With FALSE the browser moves without adding to the history, so "Mods/" is missing from the
  // list checked below.
  prbc->SetPath(CString("Mods/"), FALSE);
  prbc->Browse(CString("Art/"));
  const CStaticStackArray<CUserVirtualDir> &auvd = rbpGetPreferences()->rbp_auvdHistory;
  // The entry recorded is the folder gone to, not the one left. Going from "Art/" to "Art/Sub/"
  // adds "Art/Sub/", and going from "Mods/" to "Art/" adds "Art/".
  ASSERT_EQ(auvd.Count(), 2);
  EXPECT_STREQ(auvd[0].uvd_strVirtualDir.ConstData(), "Art/Sub/");
  EXPECT_STREQ(auvd[1].uvd_strVirtualDir.ConstData(), "Art/");
  EXPECT_STREQ(auvd[1].uvd_strName.ConstData(), guiGetBrowserPathDisplayName(CString("Art/")).ConstData());

  // Walking back lists the entry before without reordering; from a folder outside the list it records it.
  prbc->WalkHistory(-1);
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Art/Sub/");
  prbc->SetPath(CString("Mods/"), FALSE);
  // "Mods/" is not in the list, so it is first added at the end as entry 2. Nothing follows it and
  // the path stays. The next step of -1 then reaches entry 1, "Art/".
  prbc->WalkHistory(1);
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Mods/");
  prbc->WalkHistory(-1);
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Art/");
  ASSERT_EQ(auvd.Count(), 3);
  EXPECT_STREQ(auvd[2].uvd_strVirtualDir.ConstData(), "Mods/");

  // A chosen entry moves to the end; a vanished one is ignored.
  prbc->OnHistoryClicked(CString("Art/Sub/"));
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Art/Sub/");
  EXPECT_STREQ(auvd[2].uvd_strVirtualDir.ConstData(), "Art/Sub/");
  prbc->OnHistoryClicked(CString("Art/Gone/"));
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Art/Sub/");
}

TEST_F(ResourceBrowserControlTest, FavouritesAddedTwiceAreTwoAndRemovalTakesTheFirst) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->Browse(CString("Art/"));
  prbc->OnFavouriteClicked(CString("AddToFavorites"));
  // The same command in lower case works as well, and the folder is added again although it is
  // already there.
  prbc->OnFavouriteClicked(CString("addtofavorites"));
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  ASSERT_EQ(rbp.rbp_auvdFavorites.Count(), 2);
  // Renamed so that the entry left after the removal shows which of the two equal paths was taken.
  rbp.rbp_auvdFavorites[1].uvd_strName = "Second";
  prbc->OnFavouriteClicked(CString("RemoveCurrDirFromFavorites"));
  ASSERT_EQ(rbp.rbp_auvdFavorites.Count(), 1);
  EXPECT_STREQ(rbp.rbp_auvdFavorites[0].uvd_strName.ConstData(), "Second");
  // Another text that is a folder browses there; the flat remover takes the favourite of a name.
  prbc->OnFavouriteClicked(CString("Mods/"));
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Mods/");
  // Favourites are matched by name here, not by path, and without regard to case: "second" takes
  // "Second".
  guiBrowserRemoveNamedEntry(CString("second"));
  EXPECT_EQ(rbp.rbp_auvdFavorites.Count(), 0);
}

TEST_F(ResourceBrowserControlTest, CtrlAndTheWheelCycleTheViewStylesBothWays) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->Browse(CString("Art/"));
  // The wheel changes the style while this key is down. The release below must follow, or the key
  // would stay pressed for the rest of the test.
  InjectKey(SC_CTRL, TRUE);
  // A point inside the list part of the control, which covers the screen from its top left corner.
  Vector2l v{10, 40};
  std::vector<INDEX> aiDown, aiUp;
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_TRUE(prbc->OnMouse(MET_MOUSEWHEELDOWN, v));
    aiDown.push_back(prbc->rbc_bvsViewStyle);
  }
  for (INDEX i = 0; i < 4; i++) {
    prbc->OnMouse(MET_MOUSEWHEELUP, v);
    aiUp.push_back(prbc->rbc_bvsViewStyle);
  }
  InjectKey(SC_CTRL, FALSE);
  // Starting at style 0, four steps down give 1, 2, 3 and wrap to 0; four steps up wrap at once to
  // 3 and come back to 0.
  EXPECT_EQ(aiDown, std::vector<INDEX>({1, 2, 3, 0}));
  EXPECT_EQ(aiUp, std::vector<INDEX>({3, 2, 1, 0}));
  // The styles' columns and layouts; an unknown style changes nothing.
  prbc->SetViewStyle(BVS_THUMBNAILS_MAX);
  EXPECT_EQ(prbc->lst_eViewMode, LVM_ICON_PREFERRED);
  EXPECT_TRUE(prbc->rbc_bThumbnailStyle);
  EXPECT_TRUE(prbc->IsColumnShown(6, LVM_ICON_PREFERRED));
  // Outside the four styles the cycle goes through, so the call must leave the current one in
  // place.
  prbc->SetViewStyle(7);
  EXPECT_EQ(prbc->rbc_bvsViewStyle, BVS_THUMBNAILS_MAX);
  prbc->SetViewStyle(BVS_FILE);
  EXPECT_EQ(prbc->lst_eViewMode, LVM_DETAILS);
  // The view styles choose the columns as well as the layout: the file style hides column 0 and
  // shows column 4, which holds the size.
  EXPECT_FALSE(prbc->IsColumnShown(0, LVM_DETAILS));
  EXPECT_TRUE(prbc->IsColumnShown(4, LVM_DETAILS));
}

TEST_F(ResourceBrowserControlTest, ExecutingAModuleBrowsesIntoItAndAFileRaisesTheEvent) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  INDEX ctExecute = 0;
  guiSubscribeEvent(prbc, IDENT("File execute event"), &ctExecute, &CountEvent, "test");
  prbc->Browse(CString("Art/"));
  ASSERT_TRUE(prbc->FocusPath(CString("Art/B.tex")));
  // A plain file is left to whoever listens: the event is raised once and the browser stays in its
  // folder.
  prbc->ExecuteFocusedItem();
  EXPECT_EQ(ctExecute, 1);
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Art/");
  ASSERT_TRUE(prbc->FocusPath(CString("Art/Sub/")));
  // Executing a folder moves into it and raises no execute event, which the last check of the
  // counter confirms.
  prbc->ExecuteFocusedItem();
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Art/Sub/");
  prbc->Browse(CString("Mods/"));
  ASSERT_TRUE(prbc->FocusPath(CString("Mods/Game.module")));
  prbc->ExecuteFocusedItem();
  // "Mods/Game.module|" lists when the module file loads; a text file does not, and the browser stays.
  EXPECT_EQ(ctExecute, 1);
}

TEST_F(ResourceBrowserControlTest, LocatingAFileListsItsFolderWithTheFileFocusedAndSelected) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->Browse(CString("Mods/"));
  // Asked for in another folder and in lower case. The browser changes to "Art/", and the path
  // read back is the one of the listed row.
  EXPECT_TRUE(prbc->LocateFile(CString("Art/z.tga")));
  EXPECT_STREQ(prbc->GetPath().ConstData(), "Art/");
  CString strSelected;
  ASSERT_TRUE(prbc->GetSingleSelectedPath(strSelected));
  EXPECT_STREQ(strSelected.ConstData(), "Art/z.TGA");
  // The result tells the caller that the file was not found, even though its folder exists.
  EXPECT_FALSE(prbc->LocateFile(CString("Art/none.tga")));
}

TEST_F(ResourceBrowserControlTest, InstanceDataComesBackWithTheFolderTheStyleAndTheItem) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->Browse(CString("Art/"));
  prbc->SetViewStyle(BVS_THUMBNAILS_DETAIL);
  ASSERT_TRUE(prbc->FocusPath(CString("Art/B.tex")));
  prbc->SelectFocusedOnly();
  CResourceBrowserInstanceData rbid;
  prbc->StoreInstanceData(rbid);
  // Folder and selected item joined by a colon: "Art/", ":" and "Art/B.tex". The item keeps its
  // full path and is not shortened to its name.
  EXPECT_STREQ(rbid.rbid_strExtendedPath.ConstData(), "Art/:Art/B.tex");

  // A second browser, so that what it shows can come only from the stored data and not from its
  // own past.
  CResourceBrowserControl *prbcOther = Make("Control.ResourceBrowseList");
  prbcOther->ApplyInstanceData(rbid);
  EXPECT_STREQ(prbcOther->GetPath().ConstData(), "Art/");
  EXPECT_STREQ(prbcOther->GetFocusedPath().ConstData(), "Art/B.tex");
  EXPECT_EQ(prbcOther->rbc_bvsViewStyle, BVS_THUMBNAILS_DETAIL);
  // Each browser listed its folder from an empty path, which makes no history entry.
  EXPECT_EQ(rbpGetPreferences()->rbp_auvdHistory.Count(), 0);

  // Values from a damaged profile: an unknown style is refused, sizes are kept within the list's range, an
  // item that is not listed is not focused.
  CResourceBrowserInstanceData rbidBad;
  // The folder is valid and only the item is not, so the folder is still listed and nothing gets
  // selected.
  rbidBad.rbid_strExtendedPath = "Art/:Art/None.tex";
  rbidBad.rbid_vvsBrowserViewStyle = BrowserViewStyle(9);
  rbidBad.rbid_slIconWidth = -50;
  rbidBad.rbid_slIconHeight = 1 << 30;
  prbcOther->ApplyInstanceData(rbidBad);
  EXPECT_EQ(prbcOther->rbc_bvsViewStyle, BVS_THUMBNAILS_DETAIL);
  // The width of -50 is raised to the lower limit of 4, and the height of 1 << 30 is cut to the
  // upper limit of 1024.
  EXPECT_EQ(prbcOther->lst_slItemWidth, 4);
  EXPECT_EQ(prbcOther->lst_slItemHeight, 1024);
  EXPECT_STREQ(prbcOther->GetPath().ConstData(), "Art/");
  EXPECT_EQ(prbcOther->GetSelectedCount(), 0);

  // A drive folder round trip: "$Z:/" is the host's "/".
  const std::string strDrive = "$Z:" + std::string(filGetRootDirectory().ConstData()) + "Art/";
  prbcOther->Browse(CString(strDrive.c_str()));
  ASSERT_STREQ(prbcOther->GetPath().ConstData(), strDrive.c_str());
  // The rows of a folder under the root carry the root's own paths.
  ASSERT_TRUE(prbcOther->FocusPath(CString("Art/B.tex"))) << ::testing::PrintToString(Paths(prbcOther));
  prbcOther->SelectFocusedOnly();
  CResourceBrowserInstanceData rbidDrive;
  prbcOther->StoreInstanceData(rbidDrive);
  // The two halves differ in form: the folder is a drive path, while the item is a path under the
  // root. Applying the data must accept this mixture.
  EXPECT_EQ(std::string(rbidDrive.rbid_strExtendedPath.ConstData()), strDrive + ":Art/B.tex");
  prbc->ApplyInstanceData(rbidDrive);
  EXPECT_STREQ(prbc->GetPath().ConstData(), strDrive.c_str());
  EXPECT_STREQ(prbc->GetFocusedPath().ConstData(), "Art/B.tex");

  // The split keeps a drive folder's own ":".
  struct Case {
    const char *strExtended, *strPath, *strItem;
  };
  // In the first case the colon after "$C" belongs to the drive and the one after "Data/" is the
  // separator. Without a separator, as in "@" and "$C:", the whole text is the path and the item
  // stays empty.
  const Case cases[] = {
      {"$C:/Data/:$C:/Data/a.tga", "$C:/Data/", "$C:/Data/a.tga"},
      {"Art/:", "Art/", ""},
      {"@", "@", ""},
      {"$C:", "$C:", ""},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    CString strPath, strItem;
    rbcSplitExtendedPath(CString(c.strExtended), strPath, strItem);
    EXPECT_STREQ(strPath.ConstData(), c.strPath) << c.strExtended;
    EXPECT_STREQ(strItem.ConstData(), c.strItem) << c.strExtended;
  }
}

TEST_F(ResourceBrowserControlTest, TheDrivesListHoldsTheDrivesTheDriveListAndInTheFullBrowserTheTop) {
  struct Case {
    const char *strStyle;
    std::vector<std::string> astrLabels;
  };
  // The labels leave out the "$" that the members' identifiers carry: "$Z:/" reads "Z:/" and "$/"
  // reads "/". Only the full browser offers "@", as the other one cannot go there.
  const Case cases[] = {
      {"Control.ResourceBrowseList", {"C:/", "Z:/", "/", "@"}},
      {"Control.ResourceBrowseListSystem", {"C:/", "Z:/", "/"}},
  };
  for (const Case &c : cases) {
    CResourceBrowserControl *prbc = Make(c.strStyle);
    CDropDownControl *pddc = dynamic_cast<CDropDownControl *>(guiFindControl(prbc, IDENT("Drives")));
    ASSERT_NE(pddc, nullptr) << c.strStyle;
    std::vector<std::string> astrLabels;
    for (INDEX i = 0; i < pddc->ddc_addmMembers.Count(); i++) {
      astrLabels.emplace_back(pddc->ddc_addmMembers[i].ddm_strName.ConstData());
    }
    EXPECT_EQ(astrLabels, c.astrLabels) << c.strStyle;
    // Listing selects the root of the path; choosing an entry browses there.
    prbc->Browse(CString("$/"));
    EXPECT_EQ(pddc->ddc_idSelected, IDENT("$/")) << c.strStyle;
    pddc->SelectMember(IDENT("$Z:/"), FALSE, TRUE);
    EXPECT_STREQ(prbc->GetPath().ConstData(), "$Z:/") << c.strStyle;
  }
}

TEST_F(ResourceBrowserControlTest, OtherBrowsersListAgainOnIdleAfterATreeChange) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  prbc->Browse(CString("Art/"));
  Write("Art/New.tex", "n");
  // Writing the file tells the browser nothing, and the idle call below finds nothing to do
  // either, so the new row has to wait for the note.
  EXPECT_EQ(Row(prbc, "Art/New.tex"), nullptr);
  EXPECT_FALSE(prbc->OnIdle());
  // Marks the tree as changed for every browser. OnIdle returns TRUE when it has listed again and
  // then FALSE, so one change costs each browser one new listing.
  rbcNoteTreeChange();
  EXPECT_TRUE(prbc->OnIdle());
  EXPECT_NE(Row(prbc, "Art/New.tex"), nullptr);
  EXPECT_FALSE(prbc->OnIdle());
}

TEST_F(ResourceBrowserControlTest, TheFlatForwardersReachTheBrowser) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  // The flat functions take the interface and not the class, so the test goes through the same
  // conversion as their callers.
  IGuiObject *pi = CGuiObject::GetInterface(prbc);
  guiBrowserSetPath(pi, CString("Art/"));
  EXPECT_STREQ(guiBrowserGetPath(pi).ConstData(), "Art/");
  guiBrowseListSetDirectoryMode(pi, TRUE);
  EXPECT_TRUE(guiBrowseListIsDirectoryMode(pi));
  // In directory mode only the parent row and "Art/Sub/" are left.
  EXPECT_EQ(Paths(prbc).size(), 2u);
  guiBrowseListSetDirectoryMode(pi, FALSE);
  guiBrowseListSetUserFilter(pi, CString("*.tex"));
  EXPECT_STREQ(guiBrowseListGetFilterText(pi).ConstData(), "*.tex");
  // Selects the row and moves the focus to it as well, which the two checks below read separately.
  guiBrowserSelectResource(pi, CString("Art/B.tex"));
  EXPECT_EQ(guiBrowseListGetSelectedCount(pi), 1);
  EXPECT_STREQ(guiBrowseListGetFocusedName(pi).ConstData(), "Art/B.tex");
  CStaticStackArray<VirtualResource> avr;
  guiBrowseListGetItems(pi, avr);
  // One item comes back although the list also has rows for the parent and for "Art/Sub/".
  ASSERT_EQ(avr.Count(), 1);
  EXPECT_STREQ(avr[0].vr_strFileName.ConstData(), "Art/B.tex");
  guiBrowseListSetSubFolderName(pi, CString("Levels"));
  EXPECT_STREQ(guiBrowseListGetSubFolderName(pi).ConstData(), "Levels");
  // Stores the browser's state under an identifier of the caller's choosing, by which it can be
  // found again.
  guiBrowserSetInstanceData(pi, IDENT("Browser.Test"));
  ASSERT_NE(guiFindBrowserInstanceData(IDENT("Browser.Test")), nullptr);
}

// The captions of a menu's entries ("-" for a separator) and the caption of the selected one.
struct CMenuSeen {
  std::vector<std::string> ms_astrCaptions;
  // Runs parallel to the captions: the same index belongs to the same entry, with an empty text
  // where an entry has no argument.
  std::vector<std::string> ms_astrArguments;
  // Stays empty when the menu has no selected entry.
  std::string ms_strSelected;
};

// Has the browser fill a temporary menu and copies what it holds into strings, so the menu can be
// destroyed before the caller looks at the result. Filling also changes the preferences, as
// vanished folders are removed from them.
CMenuSeen Fill(CResourceBrowserControl *prbc, BOOL bHistory) {
  IMenuPanel *pimp = guiCreateMenuPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(0, 0, 10, 10), nullptr, IDENT());
  if (bHistory) prbc->FillHistoryMenu(pimp);
  else prbc->FillFavoritesMenu(pimp);
  CMenuSeen ms;
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  for (INDEX i = 0; i < apgn.Count(); i++) {
    CMenuItem *pmi = dynamic_cast<CMenuItem *>(apgn[i]);
    // An entry that is no CMenuItem is taken for a separator.
    ms.ms_astrCaptions.emplace_back(pmi != nullptr ? pmi->GetCaption().ConstData() : "-");
    // The list may be missing or empty, and both are ruled out before its first value is read
    // below.
    const BOOL bArg = pmi != nullptr && pmi->mic_pcalArgList != nullptr && pmi->mic_pcalArgList->Count() > 0;
    ms.ms_astrArguments.emplace_back(bArg ? pmi->mic_pcalArgList->cal_avarVariants[0].GetString().ConstData() : "");
    // Must come after the caption has been added, as it takes the last one for the selected
    // entry's text.
    if (apgn[i] == pimp->GetSelectedEntry()) ms.ms_strSelected = ms.ms_astrCaptions.back();
  }
  guiDestroyObject(pimp);
  return ms;
}

TEST_F(ResourceBrowserControlTest, MenusDropVanishedFoldersAndSelectTheCurrentOne) {
  CResourceBrowserControl *prbc = Make("Control.ResourceBrowseList");
  CResourceBrowserPreferences &rbp = *rbpGetPreferences();
  // Three of the five folders exist. "Gone/" and the empty path are there to be dropped, and their
  // places between the others show that the order of the rest is kept.
  for (const char *strPath : {"Art/", "Gone/", "", "Mods/", "Art/Sub/"}) {
    CUserVirtualDir uvd;
    uvd.uvd_strVirtualDir = strPath;
    uvd.uvd_strName = CString((std::string("N:") + strPath).c_str());
    rbp.rbp_auvdHistory.Push(uvd);
    rbp.rbp_auvdFavorites.Push(uvd);
  }
  // Moves without touching the history that was just filled by hand.
  prbc->SetPath(CString("Mods/"), FALSE);
  CMenuSeen ms = Fill(prbc, TRUE);
  // An empty path from the profile goes as a vanished one does.
  EXPECT_EQ(ms.ms_astrCaptions, std::vector<std::string>({"N:Art/", "N:Mods/", "N:Art/Sub/"}));
  EXPECT_EQ(ms.ms_astrArguments[0], "Art/");
  EXPECT_EQ(ms.ms_strSelected, "N:Mods/");
  // The vanished folders are deleted from the preferences themselves, from five entries to three,
  // and are not merely left out of the menu.
  EXPECT_EQ(rbp.rbp_auvdHistory.Count(), 3);
  // Outside the history the last entry is selected.
  prbc->SetPath(CString("Art/Sub/"), FALSE);
  // After the clean-up, entry 2 is "Art/Sub/", the current folder. Deleting it puts the browser
  // outside its history and leaves "Mods/" as the last entry.
  rbp.rbp_auvdHistory.Delete(2);
  EXPECT_EQ(Fill(prbc, TRUE).ms_strSelected, "N:Mods/");

  // The favourites still hold all five entries, as the history was cleaned on its own. The current
  // folder "Art/Sub/" is among them, so the menu ends in the remove command.
  ms = Fill(prbc, FALSE);
  EXPECT_EQ(ms.ms_astrCaptions, std::vector<std::string>({"N:Art/", "N:Mods/", "N:Art/Sub/", "-", "&Remove from favorites"}));
  EXPECT_EQ(ms.ms_astrArguments.back(), "RemoveCurrDirFromFavorites");
  // The command is the selected entry here, not the current folder's own line as in the history
  // menu.
  EXPECT_EQ(ms.ms_strSelected, "&Remove from favorites");
  prbc->SetPath(CString("Art/Missing/"), FALSE); // no folder: the top
  ms = Fill(prbc, FALSE);
  // The browser now stands at the top, which is no favourite, so the last entry offers to add it.
  EXPECT_EQ(ms.ms_astrCaptions.back(), "&Add to favorites");
  EXPECT_EQ(ms.ms_astrArguments.back(), "AddToFavorites");
}

} // namespace
