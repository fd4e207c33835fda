// Browser paths over a fresh root (which is also drive C:) with two custom trees, Levels and the read-only
// Props: what each kind of path is, its root, parent, names, icon and whether it can be entered; listings
// and searches; and the tree edits, each refusal with its warning and with nothing changed.

#include "gui/core/BrowserPaths.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/testing/LogWatch.h"
#include "gui/core/CustomTrees.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The tests call the browser's free functions with paths given as text and compare the answers
// with literal tables. The fixture rebuilds the same small disk tree and the same two custom trees
// before each test, so a test may change them freely. Most tests walk a table of cases; where
// warnings matter, a log watch is opened first and its count read after the call. State is then
// read back through a listing, through the tree objects or from the host disk, so that a refusal
// is checked by what stayed the same as well as by its return value.
const std::string LEVELS = "<Content/TelmoraEditor2/CustomTrees/Levels.ctr>/";
const std::string PROPS = "<Content/TelmoraEditor2/CustomTrees/Props.ctr>/";

// Turns the engine's array into standard strings, so that a whole listing can be compared with a
// literal in one EXPECT_EQ, order and length included.
std::vector<std::string> Strings(const CStaticStackArray<CString> &astr) {
  std::vector<std::string> astrOut;
  for (const CString &str : astr) astrOut.push_back(str.ConstData());
  return astrOut;
}

class BrowserPathsTest : public CGuiTestFixture {
protected:
  // The order matters: the base fixture must set up the root before anything is written, and trees
  // still loaded from elsewhere are dropped before new ones are made. The trees are filled in
  // memory first and saved once, and only then are their files on disk changed.
  void SetUp() override {
    CGuiTestFixture::SetUp();
    guiDeleteCustomTrees();
    guiSetBrowserFavoriteRemover(nullptr);
    // Levels: Maps/Old/ and Maps/New/, a file in Maps.
    CCustomTree *pctLevels = guiCreateCustomTree("Levels");
    CCustomTreeDirectory *pctdMaps = pctLevels->ct_ctdRootDirectory.CreateDirectory("Maps");
    pctdMaps->CreateDirectory("Old");
    pctdMaps->CreateDirectory("New");
    pctdMaps->AddFile("Levels/Town.wld");
    // Props: written, then made read-only on disk.
    CCustomTree *pctProps = guiCreateCustomTree("Props");
    pctProps->ct_ctdRootDirectory.CreateDirectory("Crates")->AddFile("Models/Crate.mdl");
    guiSaveCustomTrees();
    // Levels stays loaded while its file is gone. The tests of its paths therefore work on the
    // tree in memory, not on anything read back from disk.
    std::filesystem::remove(HostPath("Content/TelmoraEditor2/CustomTrees/Levels.ctr"));
    // Write permission goes only after the save, which needs it. From here on Props counts as the
    // read-only tree in the icon and refusal cases.
    std::filesystem::permissions(HostPath("Content/TelmoraEditor2/CustomTrees/Props.ctr"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    Write("Content/Models/Box.mdl", "box");
    Write("Content/Models/Wood/Plank.mdl", "plank");
    Write("Content/Models/Wood/Bark.tex", "bark");
  }
  // The favourite remover is a global hook that one test sets, so it is cleared here before the
  // trees go; otherwise that test's callback would stay installed for whatever runs next.
  void TearDown() override {
    guiSetBrowserFavoriteRemover(nullptr);
    guiDeleteCustomTrees();
    CGuiTestFixture::TearDown();
  }
  std::string HostPath(const std::string &strPath) const { return gtf_tdPrefix.Path() + "/" + strPath; }
  void Write(const std::string &strPath, const std::string &strBytes) const { gtf_tdPrefix.Write(strPath, strBytes); }
  // Gives null both when the tree is not loaded and when the tree has no such directory. Tests
  // that use the result without a check rely on the directory having been made by SetUp or by an
  // earlier step of the same test.
  static CCustomTreeDirectory *Dir(const std::string &strPath) {
    CCustomTree *pct = guiFindCustomTree(strPath.c_str());
    return pct != nullptr ? pct->FindDirectory(strPath.c_str()) : nullptr;
  }
  // Lists with the wildcard "*". A refused listing marks the test as failed but does not stop it,
  // and the caller then compares whatever was gathered.
  static std::vector<std::string> List(const std::string &strPath) {
    CStaticStackArray<CString> astr;
    EXPECT_TRUE(guiListBrowserPath(strPath.c_str(), "*", astr)) << strPath;
    return Strings(astr);
  }
};

TEST_F(BrowserPathsTest, EachKindOfPathHasItsRootParentNamesAndBrowsability) {
  struct Case {
    std::string strPath;
    EBrowserPathKind bpk;
    std::string strRoot;
    std::string strParent;    // without the top flag
    std::string strParentTop; // with it
    std::string strDisplay;
    std::string strItem;
    bool bBrowsable;
  };
  // The two parent columns differ only for "" and "$C:/", the mounted root: without the top flag
  // they lead to "$/", with it to "@". Letter case shows where a part comes from: for "maps/OLD/"
  // the parent "maps/" and the item "OLD" keep the typed spelling, while the display name
  // "Levels/Maps/Old/" takes the tree's own. A final "/" or "|" also counts: "Maps" without its
  // slash is not browsable, and its display name stops at "Levels/".
  const Case cases[] = {
      {"@", BPK_TOP, "@", "@", "@", "Root", "@", true},
      {"", BPK_DISK, "$C:/", "$/", "@", "", "Disk", true},
      {"Content/Models/", BPK_DISK, "$C:/", "Content/", "Content/", "Content/Models/", "Models", true},
      {"$c:/data/x/", BPK_DISK, "$C:/", "data/", "data/", "c:/data/x/", "x", false},
      {"$C:/", BPK_DISK, "$C:/", "$/", "@", "C:/", "C:/", true},
      {"$Z:/", BPK_DISK, "$Z:/", "$/", "$/", "Z:/", "Z:/", true},
      {"$/", BPK_DISK, "$/", "$/", "$/", "/", "$", true},
      {"//server/share/", BPK_DISK, "//server/", "//server/", "//server/", "//server/share/", "share", false},
      {"//server/", BPK_DISK, "//server/", "//server/", "//server/", "//server/", "server", false},
      {LEVELS, BPK_CUSTOMTREE, LEVELS, "@", "@", "Levels/", "Levels", true},
      {LEVELS + "Maps/", BPK_CUSTOMTREE, LEVELS, LEVELS, LEVELS, "Levels/Maps/", "Maps", true},
      {LEVELS + "maps/OLD/", BPK_CUSTOMTREE, LEVELS, LEVELS + "maps/", LEVELS + "maps/", "Levels/Maps/Old/", "OLD",
       true},
      {LEVELS + "Maps", BPK_CUSTOMTREE, LEVELS, LEVELS, LEVELS, "Levels/", "Maps", false},
      {LEVELS + "Gone/", BPK_CUSTOMTREE, LEVELS, LEVELS, LEVELS, LEVELS + "Gone/", "Gone", false},
      {"Models/Box.mdl|", BPK_DISK, "$C:/", "Models/", "Models/", "Models/Box.mdl|", "Box.mdl", true},
      {"Models/Box.mdl|Mesh01", BPK_DISK, "$C:/", "Models/", "Models/", "Models/Box.mdl|Mesh01", "Mesh01", false},
      // A tree that is not loaded: its root is its text up to ">/"; an unclosed "<" resolves nowhere.
      {"<Content/Gone.ctr>/A/", BPK_CUSTOMTREE, "<Content/Gone.ctr>/", "<Content/Gone.ctr>/", "<Content/Gone.ctr>/",
       "<Content/Gone.ctr>/A/", "A", false},
      {"<Content/Gone.ctr>/", BPK_CUSTOMTREE, "<Content/Gone.ctr>/", "@", "@", "<Content/Gone.ctr>/", "", false},
      {"<Content/Open", BPK_CUSTOMTREE, "<Content/Open", "<Content/", "<Content/", "<Content/Open", "Open", false},
  };
  // The parent is asked for twice, once with each value of the top flag, so that a change to one
  // branch can't pass unseen behind the other.
  for (const Case &c : cases) {
    const CString strPath = c.strPath.c_str();
    EXPECT_EQ(guiGetBrowserPathKind(strPath), c.bpk) << c.strPath;
    EXPECT_STREQ(guiGetBrowserPathRoot(strPath).ConstData(), c.strRoot.c_str()) << c.strPath;
    EXPECT_STREQ(guiGetBrowserParentPath(strPath, FALSE).ConstData(), c.strParent.c_str()) << c.strPath;
    EXPECT_STREQ(guiGetBrowserParentPath(strPath, TRUE).ConstData(), c.strParentTop.c_str()) << c.strPath;
    EXPECT_STREQ(guiGetBrowserPathDisplayName(strPath).ConstData(), c.strDisplay.c_str()) << c.strPath;
    EXPECT_STREQ(guiGetBrowserItemName(strPath).ConstData(), c.strItem.c_str()) << c.strPath;
    EXPECT_EQ(guiIsBrowsableDirectory(strPath), c.bBrowsable ? TRUE : FALSE) << c.strPath;
  }
}

TEST_F(BrowserPathsTest, TopAndDriveRootsAreRecognisedByTheirShape) {
  struct Case {
    const char *strPath;
    bool bTop;
    bool bDriveRoot;
  };
  // A drive root is exactly "$", a letter of either case and ":/". "C:/" lacks the "$", "$C:"
  // lacks the slash, and "$C:/x/" goes on too far. The empty path is the mounted root on disk, yet
  // it is neither a top nor a drive root by shape.
  const Case cases[] = {{"@", true, false},     {"$/", true, false},    {"", false, false},
                        {"$C:/", false, true},  {"$d:/", false, true},  {"$C:/x/", false, false},
                        {"C:/", false, false},  {"$C:", false, false},  {"@/", false, false}};
  for (const Case &c : cases) {
    EXPECT_EQ(guiIsBrowserTopPath(c.strPath), c.bTop ? TRUE : FALSE) << c.strPath;
    EXPECT_EQ(guiIsBrowserRootPath(c.strPath), c.bTop ? TRUE : FALSE) << c.strPath;
    EXPECT_EQ(guiIsDriveRootPath(c.strPath), c.bDriveRoot ? TRUE : FALSE) << c.strPath;
  }
  EXPECT_STREQ(guiGetBrowserItemName("$D:/").ConstData(), "D:/");
  EXPECT_STREQ(guiGetBrowserDisplayPath(LEVELS.c_str()).ConstData(), "Levels/");
}

TEST_F(BrowserPathsTest, IconsTellTheTopDisksAndTreesApartAndMarkTheReadOnlyTree) {
  struct Case {
    std::string strPath;
    const char *strIcon;
  };
  // Being read-only belongs to the whole tree, so Crates/ inside Props shows the same icon as
  // Props itself. A tree that is not loaded can't be known as read-only and gets the plain tree
  // icon.
  const Case cases[] = {
      {"@", "DrivesIcon"},
      {"", "DirectoryIcon"},
      {"$/", "DirectoryIcon"},
      {"Content/Models/", "DirectoryIcon"},
      {LEVELS, "VirtualTreeIcon"},
      {LEVELS + "Maps/Old/", "VirtualTreeIcon"},
      {PROPS, "VirtualTreeReadOnlyIcon"},
      {PROPS + "Crates/", "VirtualTreeReadOnlyIcon"},
      {"<Content/Gone.ctr>/", "VirtualTreeIcon"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(guiGetBrowserDirectoryIcon(c.strPath.c_str(), FALSE).ConstData(), c.strIcon) << c.strPath;
    // The checked icon is the plain name with "Checked" added, for example "DrivesIconChecked", so
    // each new icon needs a partner of that name.
    EXPECT_STREQ(guiGetBrowserDirectoryIcon(c.strPath.c_str(), TRUE).ConstData(),
                 (std::string(c.strIcon) + "Checked").c_str())
        << c.strPath;
  }
}

// Code that climbs from a path to the top stops when the parent equals the path. Odd input such as
// "<<>>/>/" or "../../x/" must reach such a fixed point too, or that loop would never end.
TEST_F(BrowserPathsTest, FollowingParentsEndsAtAPathThatIsItsOwnParent) {
  const char *astrPaths[] = {"Content/Models/Wood/Plank.mdl", "$c:/a/b/c/", "$Z:/usr/lib/", "//srv/a/b/c|x",
                             "../../x/", "<a>/b/c/d|e", "$Q:/x/y/", "Models/Box.mdl|Mesh01", "<<>>/>/",
                             "\\\\srv\\a\\b"};
  for (const char *strStart : astrPaths) {
    for (BOOL bTop : {FALSE, TRUE}) {
      CString strPath = strStart;
      INDEX ctSteps = 0;
      // The limit of 64 turns an endless climb into a failed test instead of a hang: a break
      // leaves ctSteps below 64, and running out leaves it at exactly 64.
      for (; ctSteps < 64; ctSteps++) {
        const CString strParent = guiGetBrowserParentPath(strPath, bTop);
        if (strParent == strPath) break;
        strPath = strParent;
      }
      EXPECT_LT(ctSteps, 64) << strStart;
      // The accepted ends are "@" and "$/", or a path that starts with a slash or backslash, since
      // a network path such as "//server/" is its own parent and does not lead up to the top.
      EXPECT_TRUE(guiIsBrowserTopPath(strPath) || strPath.GetChar(0) == '/' || strPath.GetChar(0) == '\\')
          << strStart << " ends at " << strPath.ConstData();
    }
  }
}

TEST_F(BrowserPathsTest, TheTopListsTheMountedRootThenEveryTreeAndATreeDirectoryItsDirectoriesThenFiles) {
  EXPECT_EQ(List("@"), (std::vector<std::string>{"", LEVELS, PROPS}));
  // Old comes before New, so the directories are not sorted by name. A directory is listed by its
  // full tree path, but a file by the disk path it refers to, with no trace of the tree it was
  // found in.
  EXPECT_EQ(List(LEVELS + "Maps/"),
            (std::vector<std::string>{LEVELS + "Maps/Old/", LEVELS + "Maps/New/", "Levels/Town.wld"}));
  // The array is appended to; a disk listing replaces it.
  CStaticStackArray<CString> astr;
  astr.Push("kept");
  // In a tree the wildcard does not filter directories: Crates/ is listed although "*.nothing"
  // can't match it.
  EXPECT_TRUE(guiListBrowserPath(PROPS.c_str(), "*.nothing", astr));
  EXPECT_EQ(Strings(astr), (std::vector<std::string>{"kept", PROPS + "Crates/"}));
  // On disk the wildcard filters folders as well, so "*.mdl" leaves out Wood/, which the "*"
  // listing below does show.
  EXPECT_TRUE(guiListBrowserPath("Content/Models/", "*.mdl", astr));
  EXPECT_EQ(Strings(astr), (std::vector<std::string>{"Content/Models/Box.mdl"}));
  const std::vector<std::string> astrAll = List("Content/Models/");
  // Compared as sets because the order in which a disk folder gives its entries is not fixed.
  EXPECT_EQ(std::set<std::string>(astrAll.begin(), astrAll.end()),
            (std::set<std::string>{"Content/Models/Box.mdl", "Content/Models/Wood/"}));
}

TEST_F(BrowserPathsTest, PathsThatNameNothingListableAreRefusedWithAWarning) {
  struct Case {
    std::string strPath;
    std::string strWarning;
  };
  const Case cases[] = {
      {"<Content/Gone.ctr>/", "Custom tree <Content/Gone.ctr>/ not found.\n"},
      {LEVELS + "Maps/Gone/", "Custom directory " + LEVELS + "Maps/Gone/ not found.\n"},
      {"//server/share/", "Network path //server/share/ can't be listed.\n"},
  };
  for (const Case &c : cases) {
    // A new watch for each case, so that a warning from one case can't satisfy the check of the
    // next.
    CLogWatch lw;
    CStaticStackArray<CString> astr;
    EXPECT_FALSE(guiListBrowserPath(c.strPath.c_str(), "*", astr)) << c.strPath;
    EXPECT_TRUE(lw.Has(CMT_WARNING, c.strWarning)) << c.strPath;
    EXPECT_EQ(astr.Count(), 0);
  }
}

TEST_F(BrowserPathsTest, AResourceFileListsItsNamedResourcesAndAFileThatDoesNotLoadIsAWarning) {
  // The resource file is built in memory and given its name by hand. It holds three resources, but
  // only two are listed: the one with the empty name has nothing to put after the "|" and is left
  // out.
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName("Models/Box.mdl");
  prf->AddNamedResource(1, "Mesh01", memNew<CResource>());
  prf->AddNamedResource(2, "", memNew<CResource>());
  prf->AddNamedResource(3, "Skin", memNew<CResource>());
  EXPECT_EQ(List("Models/Box.mdl|"), (std::vector<std::string>{"Models/Box.mdl|Mesh01", "Models/Box.mdl|Skin"}));
  memDelete(prf);

  CLogWatch lw;
  CStaticStackArray<CString> astr;
  EXPECT_FALSE(guiListBrowserPath("Models/Missing.mdl|", "*", astr));
  EXPECT_EQ(lw.Count(CMT_WARNING, "Can't list resources of Models/Missing.mdl: "), 1);
  EXPECT_EQ(astr.Count(), 0);
}

TEST_F(BrowserPathsTest, TheSearchRecursesOverTheDiskAndTheTreesButNotIntoLinks) {
  Write("Content/Other/Deep/Stone.mdl", "stone");
  Write("Content/Other/readme.txt", "text");
  // Loop leads to a sibling folder and Up leads back to Content, which contains it. If the search
  // followed links, the first would give Box.mdl a second path and the second would make the
  // recursion run in a circle.
  std::filesystem::create_directory_symlink(HostPath("Content/Models"), HostPath("Content/Other/Loop"));
  std::filesystem::create_directory_symlink(HostPath("Content"), HostPath("Content/Other/Deep/Up"));
  struct Case {
    std::string strPath;
    const char *strWildcard;
    std::set<std::string> setFound;
  };
  // Matching ignores case ("*.MDL" finds Stone.mdl) and looks at the file's name, not its path:
  // "B*" finds Box.mdl and Bark.tex although both paths start with "Content". A tree gives the
  // path it refers to without asking for the file, so Levels/Town.wld is found though no test
  // writes it.
  const Case cases[] = {
      {"Content/Other/", "*.MDL", {"Content/Other/Deep/Stone.mdl"}},
      {"Content/", "*.mdl",
       {"Content/Models/Box.mdl", "Content/Models/Wood/Plank.mdl", "Content/Other/Deep/Stone.mdl"}},
      {LEVELS, "town.*", {"Levels/Town.wld"}},
      {PROPS + "Crates/", "*", {"Models/Crate.mdl"}},
      {"@", "*.wld", {"Levels/Town.wld"}},
      {"@", "B*", {"Content/Models/Box.mdl", "Content/Models/Wood/Bark.tex"}},
  };
  for (const Case &c : cases) {
    CStaticStackArray<CMetaPointer> amp;
    EXPECT_TRUE(guiFindBrowserFiles(c.strPath.c_str(), c.strWildcard, amp)) << c.strPath;
    // A multiset keeps duplicates, so a file reported twice fails here, where a plain set would
    // hide it.
    std::multiset<std::string> setFound;
    for (const CMetaPointer &mp : amp) {
      EXPECT_STREQ(mp.mp_pdtDataType->GetNameText(), "CString");
      setFound.insert(static_cast<CString *>(mp.mp_pObject)->ConstData());
    }
    EXPECT_EQ(setFound, (std::multiset<std::string>(c.setFound.begin(), c.setFound.end())))
        << c.strPath << " " << c.strWildcard;
    // The caller must hand the found strings back through this call, which frees them and leaves
    // the array empty for another search.
    guiDeleteBrowserFiles(amp);
    EXPECT_EQ(amp.Count(), 0);
  }
  CStaticStackArray<CMetaPointer> amp;
  EXPECT_FALSE(guiFindBrowserFiles((LEVELS + "Gone/").c_str(), "*", amp));
  EXPECT_EQ(amp.Count(), 0);
}

TEST_F(BrowserPathsTest, ANewTreeAtTheTopGetsItsFileUnderTheTreesFolderAndASecondOfTheNameIsRefused) {
  CString strNew;
  EXPECT_TRUE(guiCreateBrowserDirectory("@", "Sounds", strNew));
  EXPECT_STREQ(strNew.ConstData(), "<Content/TelmoraEditor2/CustomTrees/Sounds.ctr>/");
  // Four entries: the mounted root, Levels, Props and the new Sounds.
  EXPECT_EQ(List("@").size(), 4u);
  CLogWatch lw;
  // A marker value shows that a refused creation does not write to its output. The name "sounds"
  // clashes with "Sounds" because tree names are compared without regard to case.
  strNew = "untouched";
  EXPECT_FALSE(guiCreateBrowserDirectory("@", "sounds", strNew));
  EXPECT_TRUE(lw.Has(CMT_WARNING, "Directory sounds already exists.\n"));
  EXPECT_STREQ(strNew.ConstData(), "untouched");
  EXPECT_EQ(List("@").size(), 4u);
}

TEST_F(BrowserPathsTest, DirectoriesAreMadeInWritableTreesAndOnDiskAndEveryRefusalSaysWhy) {
  CString strNew;
  // The path returned is complete and ends in "/", so it can go straight into the next call as a
  // parent.
  EXPECT_TRUE(guiCreateBrowserDirectory((LEVELS + "Maps/").c_str(), "Caves", strNew));
  EXPECT_STREQ(strNew.ConstData(), (LEVELS + "Maps/Caves/").c_str());
  EXPECT_NE(Dir(LEVELS + "Maps/Caves/"), nullptr);

  EXPECT_TRUE(guiCreateBrowserDirectory("", "Fresh", strNew));
  EXPECT_STREQ(strNew.ConstData(), "Fresh/");
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("Fresh")));
  EXPECT_TRUE(guiCreateBrowserDirectory("Content/Models/", "Stone", strNew));
  EXPECT_STREQ(strNew.ConstData(), "Content/Models/Stone/");
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("Content/Models/Stone")));

  struct Case {
    std::string strParent;
    const char *strName;
    const char *strWarning; // null: refused without a word
  };
  // The refused names hold characters that have a meaning in browser paths, such as the slash, the
  // drive colon, the angle brackets of a tree and the bar of a resource file, or else are empty,
  // relative or hold a control character. The same name check covers the top, trees and disk
  // folders. A parent that is missing or lacks its final slash is refused in silence.
  const Case cases[] = {
      {PROPS, "More", "Custom tree \"Props\" is read-only.\n"},
      {LEVELS + "Maps/", "old", "Directory with name old already exist.\n"},
      {LEVELS + "Gone/", "X", nullptr},
      {LEVELS + "Maps", "X", nullptr},
      {"@", "", "is not a plain name"},
      {LEVELS, "..", "is not a plain name"},
      {LEVELS, "a/b", "is not a plain name"},
      {LEVELS, "a\\b", "is not a plain name"},
      {LEVELS, "a:b", "is not a plain name"},
      {LEVELS, "<a>", "is not a plain name"},
      {LEVELS, "a|b", "is not a plain name"},
      {LEVELS, "tab\there", "is not a plain name"},
      {"Content/", ".", "is not a plain name"},
      {"$/", "Top", "Can't create directory in $/.\n"},
      {"Models/Box.mdl|", "Inside", "Can't create directory in Models/Box.mdl|.\n"},
      // A tree path ending in "|" passes as browsable but names no tree directory, loaded tree or not.
      {"<Content/TelmoraEditor2/CustomTrees/Levels.ctr>|", "Inside",
       "Can't create directory in <Content/TelmoraEditor2/CustomTrees/Levels.ctr>|.\n"},
      {"<Content/NoSuch.ctr>|", "Inside", "Can't create directory in <Content/NoSuch.ctr>|.\n"},
  };
  for (const Case &c : cases) {
    CLogWatch lw;
    strNew = "untouched";
    EXPECT_FALSE(guiCreateBrowserDirectory(c.strParent.c_str(), c.strName, strNew)) << c.strParent << c.strName;
    // The watch matches part of a warning, as "is not a plain name" shows, so an empty text counts
    // warnings of any wording. A count of 0 therefore means that nothing was said at all.
    if (c.strWarning != nullptr) EXPECT_EQ(lw.Count(CMT_WARNING, c.strWarning), 1) << c.strParent << c.strName;
    else EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0) << c.strParent << c.strName;
    EXPECT_STREQ(strNew.ConstData(), "untouched");
  }
  // Props still holds only Crates and the root of Levels only Maps; Caves went in below Maps and
  // does not count here.
  EXPECT_EQ(Dir(PROPS)->ctd_cctdCustomTreeDirectories.Count(), 1);
  EXPECT_EQ(Dir(LEVELS)->ctd_cctdCustomTreeDirectories.Count(), 1);
  // Joining "$/" and "Top" carelessly would reach the root of the host's own file system, outside
  // the test folder.
  EXPECT_FALSE(std::filesystem::exists("/Top"));
}

TEST_F(BrowserPathsTest, ADiskDirectoryThatCannotBeMadeIsAFailure) {
  // A file stands where the folder's parent would be.
  Write("Content/Blocked", "file");
  CLogWatch lw;
  CString strNew;
  EXPECT_FALSE(guiCreateBrowserDirectory("Content/", "Blocked", strNew));
  EXPECT_TRUE(lw.Has(CMT_WARNING, "Can't create directory Content/Blocked/.\n"));
}

TEST_F(BrowserPathsTest, RenamesKeepRootsDisksAndReadOnlyTreesAndAnswerWhetherTheNameChanged) {
  CString strNew;
  // The path is typed as "maps/old/" but comes back as "Maps/Ancient/": the answer is built from
  // the tree's own names, not from the caller's text.
  EXPECT_TRUE(guiRenameCustomDirectory((LEVELS + "maps/old/").c_str(), "Ancient", strNew));
  EXPECT_STREQ(strNew.ConstData(), (LEVELS + "Maps/Ancient/").c_str());
  EXPECT_NE(Dir(LEVELS + "Maps/Ancient/"), nullptr);

  struct Case {
    std::string strPath;
    const char *strName;
    const char *strWarning;
  };
  // The order of the checks shows in the warnings: Gone/ in Props is reported as read-only
  // although it does not exist, while Gone/ in Levels is refused without a word. The "ancient"
  // case depends on the rename above, which made the directory it clashes with.
  const Case cases[] = {
      {"@", "X", nullptr},
      {"Content/Models/", "X", "Can't rename directory on disk.\n"},
      {"<Content/Gone.ctr>/A/", "X", nullptr},
      {PROPS + "Gone/", "X", "Custom tree \"Props\" is read-only.\n"},
      {LEVELS, "X", "Can't rename directory Levels because it is in root.\n"},
      {LEVELS + "Gone/", "X", nullptr},
      {LEVELS + "Maps/New/", "ancient", "Directory with name ancient already exist.\n"},
      {LEVELS + "Maps/New/", "", "is not a plain name"},
      {LEVELS + "Maps/New/", "x|y", "is not a plain name"},
  };
  for (const Case &c : cases) {
    CLogWatch lw;
    EXPECT_FALSE(guiRenameCustomDirectory(c.strPath.c_str(), c.strName, strNew)) << c.strPath;
    if (c.strWarning != nullptr) EXPECT_EQ(lw.Count(CMT_WARNING, c.strWarning), 1) << c.strPath;
    else EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0) << c.strPath;
  }
  // A refused change of name leaves the name; the answer names the directory as it stands.
  EXPECT_FALSE(guiRenameCustomDirectory((LEVELS + "Maps/New/").c_str(), "ancient", strNew));
  // Unlike a refused creation, which leaves its output alone, a rename refused for a clash fills
  // in the unchanged path, so a caller can keep showing the directory.
  EXPECT_STREQ(strNew.ConstData(), (LEVELS + "Maps/New/").c_str());
}

TEST_F(BrowserPathsTest, FilesAreAddedOnceByTheirDiskPathWithTheirItemName) {
  EXPECT_TRUE(guiAddFileToCustomDirectory((LEVELS + "Maps/").c_str(), "Models/Box.mdl|Mesh01"));
  const CCustomTreeDirectory *pctd = Dir(LEVELS + "Maps/");
  // Town.wld from SetUp is at index 0, so the new entry is at index 1. The assertion stops the
  // test before that index is used if the file was not added.
  ASSERT_EQ(pctd->ctd_cctfCustomTreeFiles.Count(), 2);
  EXPECT_STREQ(pctd->ctd_cctfCustomTreeFiles[1]->ctf_strFileName.ConstData(), "Mesh01");
  EXPECT_STREQ(pctd->ctd_cctfCustomTreeFiles[1]->ctf_strFilePath.ConstData(), "Models/Box.mdl|Mesh01");

  CLogWatch lw;
  // Duplicates are recognised by the whole path, resource part included, without regard to case.
  // The three refusals that follow are a tree path without its final slash, a disk folder and a
  // directory that does not exist.
  EXPECT_FALSE(guiAddFileToCustomDirectory((LEVELS + "Maps/").c_str(), "models/box.mdl|mesh01"));
  EXPECT_EQ(lw.Count(CMT_WARNING, "File with physical path models/box.mdl|mesh01 already exists.\n"), 1);
  EXPECT_FALSE(guiAddFileToCustomDirectory((LEVELS + "Maps").c_str(), "Models/Other.mdl"));
  EXPECT_FALSE(guiAddFileToCustomDirectory("Content/Models/", "Models/Other.mdl"));
  EXPECT_FALSE(guiAddFileToCustomDirectory((LEVELS + "Gone/").c_str(), "Models/Other.mdl"));
  EXPECT_EQ(pctd->ctd_cctfCustomTreeFiles.Count(), 2);
}

// A dropped path may name a tree without ">/" after its name; it passes as browsable (it ends in "|") but names
// no directory, so nothing is added to or copied from it.
TEST_F(BrowserPathsTest, ATreePathWithoutSlashAfterItsNameIsNoDirectoryToAddToOrCopyFrom) {
  const std::string strLevelsBar = "<Content/TelmoraEditor2/CustomTrees/Levels.ctr>|";
  // One tree that is loaded, one that is not, and a path with no tree name at all. Each list
  // element must be a std::string, or the braces would have no common type to loop over.
  for (const std::string &strPath : {strLevelsBar, std::string("<Content/Gone.ctr>|"), std::string("<|")}) {
    EXPECT_FALSE(guiAddFileToCustomDirectory(strPath.c_str(), "Models/Other.mdl")) << strPath;
    EXPECT_FALSE(guiCopyToCustomDirectory(strPath.c_str(), (LEVELS + "Maps/").c_str())) << strPath;
  }
  EXPECT_EQ(Dir(LEVELS + "Maps/")->ctd_cctfCustomTreeFiles.Count(), 1);
  EXPECT_EQ(Dir(LEVELS + "Maps/")->ctd_cctdCustomTreeDirectories.Count(), 2);
}

TEST_F(BrowserPathsTest, ADiskFolderCopiesInAsADirectoryOfReferencesOnce) {
  EXPECT_TRUE(guiCopyToCustomDirectory("Content/Models/Wood/", LEVELS.c_str()));
  const CCustomTreeDirectory *pctd = Dir(LEVELS + "Wood/");
  ASSERT_NE(pctd, nullptr);
  std::set<std::string> setFiles;
  // Each entry pairs the shown name with the disk path it refers to; the file's bytes are not
  // taken into the tree. They are gathered in a set because the order follows the disk.
  for (const CCustomTreeFile *pctf : pctd->ctd_cctfCustomTreeFiles) {
    setFiles.insert(std::string(pctf->ctf_strFileName.ConstData()) + "=" + pctf->ctf_strFilePath.ConstData());
  }
  EXPECT_EQ(setFiles, (std::set<std::string>{"Bark.tex=Content/Models/Wood/Bark.tex",
                                              "Plank.mdl=Content/Models/Wood/Plank.mdl"}));
  CLogWatch lw;
  // A second copy is refused as a whole, not merged into the Wood that is already there, so the
  // root still holds just Maps and Wood.
  EXPECT_FALSE(guiCopyToCustomDirectory("Content/Models/Wood/", LEVELS.c_str()));
  EXPECT_EQ(lw.Count(CMT_WARNING, "Directory with name Wood already exist.\n"), 1);
  EXPECT_EQ(Dir(LEVELS)->ctd_cctdCustomTreeDirectories.Count(), 2);

  // Folders nest; a link to a folder is not followed; an empty folder still becomes a directory.
  std::filesystem::create_directories(HostPath("Content/Models/Empty"));
  std::filesystem::create_directory_symlink(HostPath("Content"), HostPath("Content/Models/Wood/Up"));
  EXPECT_TRUE(guiCopyToCustomDirectory("Content/Models/", (LEVELS + "Maps/").c_str()));
  EXPECT_NE(Dir(LEVELS + "Maps/Models/Wood/"), nullptr);
  EXPECT_NE(Dir(LEVELS + "Maps/Models/Empty/"), nullptr);
  EXPECT_EQ(Dir(LEVELS + "Maps/Models/Wood/Up/"), nullptr);
  // Only Box.mdl lies directly in Models; the files of Wood went into the nested Wood directory,
  // not into their parent.
  EXPECT_EQ(Dir(LEVELS + "Maps/Models/")->ctd_cctfCustomTreeFiles.Count(), 1);
}

TEST_F(BrowserPathsTest, CopiesAndSearchesOfDeeplyNestedFoldersStopAtTheDepthLimitWithAWarning) {
  std::string strDeep = "Content/Deep/";
  // Builds one chain of 70 folders, each named "d". Near.mdl goes in when i is 9, which is ten
  // folders down and within the limit; Far.mdl goes in at the seventieth, beyond it.
  for (int i = 0; i < 70; i++) {
    strDeep += "d/";
    if (i == 9) Write(strDeep + "Near.mdl", "near");
  }
  Write(strDeep + "Far.mdl", "far");
  {
    CLogWatch lw;
    // Reaching the limit cuts the copy short but does not make it fail, so the warning is the only
    // sign that something was left out. The search below behaves the same way.
    EXPECT_TRUE(guiCopyToCustomDirectory("Content/Deep/", LEVELS.c_str()));
    EXPECT_EQ(lw.Count(CMT_WARNING, "Copy stops at "), 1);
  }
  // The folder itself and 64 levels below it.
  std::string strTree = LEVELS + "Deep/";
  for (int i = 0; i < 64; i++) strTree += "d/";
  EXPECT_NE(Dir(strTree), nullptr);
  EXPECT_EQ(Dir(strTree + "d/"), nullptr);
  EXPECT_EQ(Dir(LEVELS + "Deep/d/d/d/d/d/d/d/d/d/d/")->ctd_cctfCustomTreeFiles.Count(), 1);

  CLogWatch lw;
  CStaticStackArray<CMetaPointer> amp;
  EXPECT_TRUE(guiFindBrowserFiles("Content/Deep/", "*.mdl", amp));
  ASSERT_EQ(amp.Count(), 1);
  EXPECT_STREQ(static_cast<CString *>(amp[0].mp_pObject)->ConstData(), "Content/Deep/d/d/d/d/d/d/d/d/d/d/Near.mdl");
  EXPECT_EQ(lw.Count(CMT_WARNING, "Search stops at "), 1);
  guiDeleteBrowserFiles(amp);
}

TEST_F(BrowserPathsTest, TreeDirectoriesCopyDeeplyButRootsReadOnlyTargetsAndOtherSourcesAreRefused) {
  // The target lies inside the source, which is where a copy made while walking the live tree
  // could go on feeding itself.
  EXPECT_TRUE(guiCopyToCustomDirectory((LEVELS + "Maps/").c_str(), (LEVELS + "Maps/Old/").c_str()));
  const CCustomTreeDirectory *pctdCopy = Dir(LEVELS + "Maps/Old/Maps/");
  ASSERT_NE(pctdCopy, nullptr);
  EXPECT_EQ(pctdCopy->ctd_cctdCustomTreeDirectories.Count(), 2);
  EXPECT_EQ(pctdCopy->ctd_cctfCustomTreeFiles.Count(), 1);
  EXPECT_NE(pctdCopy, Dir(LEVELS + "Maps/"));
  // The copy was made before it went in, so it holds no copy of itself.
  EXPECT_EQ(Dir(LEVELS + "Maps/Old/Maps/Old/Maps/"), nullptr);

  // These two copies also prepare the table below: its cases for Crates and Box.mdl are refused
  // because both are already in Levels by then.
  EXPECT_TRUE(guiCopyToCustomDirectory((PROPS + "Crates/").c_str(), LEVELS.c_str()));
  EXPECT_TRUE(guiCopyToCustomDirectory("Content/Models/Box.mdl", LEVELS.c_str()));

  struct Case {
    std::string strSource;
    std::string strTarget;
    const char *strWarning;
  };
  // The wording depends on the source: a tree directory that clashes gives "Directory Crates
  // already exist.", a disk folder "Directory with name Wood already exist.". Sources or targets
  // that don't name something copyable are refused silently.
  const Case cases[] = {
      {LEVELS, LEVELS + "Maps/", "Can not copy/move root directory of custom tree.\n"},
      {LEVELS + "Maps/", PROPS, "Custom tree \"Props\" is read-only.\n"},
      {"Content/Models/Box.mdl", PROPS + "Crates/", "Custom tree \"Props\" is read-only.\n"},
      {PROPS + "Crates/", LEVELS, "Directory Crates already exist.\n"},
      {"Content/Models/Box.mdl", LEVELS, "File with physical path Content/Models/Box.mdl already exists.\n"},
      {LEVELS + "Maps/", "Content/", nullptr},
      {LEVELS + "Maps/", LEVELS + "Gone/", nullptr},
      {LEVELS + "Maps/", "<Content/Gone.ctr>/", nullptr},
      {"@", LEVELS, nullptr},
      {"$/", LEVELS, nullptr},
      {"Models/Box.mdl|", LEVELS, nullptr},
      {LEVELS + "Gone/", LEVELS, nullptr},
  };
  for (const Case &c : cases) {
    CLogWatch lw;
    EXPECT_FALSE(guiCopyToCustomDirectory(c.strSource.c_str(), c.strTarget.c_str())) << c.strSource;
    if (c.strWarning != nullptr) EXPECT_EQ(lw.Count(CMT_WARNING, c.strWarning), 1) << c.strSource;
    else EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0) << c.strSource;
  }
  // Props served as a source and as a refused target, and its content is unchanged by either.
  EXPECT_EQ(Dir(PROPS)->ctd_cctdCustomTreeDirectories.Count(), 1);
  EXPECT_EQ(Dir(PROPS + "Crates/")->ctd_cctfCustomTreeFiles.Count(), 1);
}

TEST_F(BrowserPathsTest, DeletingATreeTakesItsFileAndItsFavouriteAndNothingOnDiskIsEverDeleted) {
  // Static, because the callback below has no captures and could not reach an ordinary local. It
  // outlives the test body, so it is cleared before use in case the test is run again in the same
  // process.
  static std::vector<std::string> s_astrRemoved;
  s_astrRemoved.clear();
  guiSetBrowserFavoriteRemover([](const CString &strPath) -> BOOL {
    s_astrRemoved.push_back(strPath.ConstData());
    return TRUE;
  });
  CString strNew;
  ASSERT_TRUE(guiCreateBrowserDirectory("@", "Sounds", strNew));
  // Creating a tree is not relied on to write its file, so it is saved here; without the file on
  // disk the later check that deletion removes it would prove nothing.
  guiSaveCustomTrees();
  const std::string strFile = HostPath("Content/TelmoraEditor2/CustomTrees/Sounds.ctr");
  ASSERT_TRUE(std::filesystem::exists(strFile));

  struct Case {
    std::string strParent;
    std::string strItem;
    const char *strWarning;
  };
  // An item is deleted only from the parent that really holds it: Maps/Old/ given with the root of
  // Levels deletes nothing, although the directory exists one level down. Disk items are refused
  // with any parent, and only the mounted root at the top gets a warning for it.
  const Case cases[] = {
      {"@", "", "You can't delete disk directory!\n"},
      {"@", PROPS, "Custom tree \"Props\" is read-only.\n"},
      {"@", "<Content/Gone.ctr>/", nullptr},
      // Only a tree's root stands under the top.
      {"@", LEVELS + "Maps/", nullptr},
      {"Content/", "Content/Models/", nullptr},
      {"Content/Models/", "Content/Models/Box.mdl", nullptr},
      {PROPS + "Crates/", "Models/Crate.mdl", "Custom tree \"Props\" is read-only.\n"},
      {LEVELS + "Gone/", LEVELS + "Gone/Maps/", nullptr},
      {LEVELS + "Maps/", "Levels/Nothing.wld", "nothing deleted"},
      // Old/ is no directory of the root: the root's own directories are left alone.
      {LEVELS, LEVELS + "Maps/Old/", "nothing deleted"},
  };
  for (const Case &c : cases) {
    CLogWatch lw;
    EXPECT_FALSE(guiDeleteCustomItem(c.strParent.c_str(), c.strItem.c_str())) << c.strParent << " " << c.strItem;
    if (c.strWarning != nullptr) EXPECT_EQ(lw.Count(CMT_WARNING, c.strWarning), 1) << c.strItem;
    else EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0) << c.strItem;
  }
  EXPECT_TRUE(std::filesystem::exists(HostPath("Content/Models/Box.mdl")));
  EXPECT_EQ(List("@").size(), 4u);
  // None of the refusals may reach the favourite remover, or a favourite would be lost while its
  // tree is still there.
  EXPECT_TRUE(s_astrRemoved.empty());

  // This removes the reference from the tree, found by its disk path in any letter case. Together
  // with the next line it leaves only New/ in Maps.
  EXPECT_TRUE(guiDeleteCustomItem((LEVELS + "Maps/").c_str(), "levels/town.wld"));
  EXPECT_TRUE(guiDeleteCustomItem((LEVELS + "Maps/").c_str(), (LEVELS + "Maps/Old/").c_str()));
  EXPECT_EQ(List(LEVELS + "Maps/"), (std::vector<std::string>{LEVELS + "Maps/New/"}));

  EXPECT_TRUE(guiDeleteCustomItem("@", strNew));
  EXPECT_FALSE(std::filesystem::exists(strFile));
  // Exactly one call, with the path of the tree. Deleting the file entry and the directory inside
  // Levels just before did not call the remover.
  EXPECT_EQ(s_astrRemoved, (std::vector<std::string>{strNew.ConstData()}));
  // A tree without a file goes from the list all the same.
  EXPECT_TRUE(guiDeleteCustomItem("@", LEVELS.c_str()));
  EXPECT_EQ(List("@"), (std::vector<std::string>{"", PROPS}));
}

} // namespace
