/*
 * Checks the file browser on three levels: free functions that normalise names, add extensions and
 * match masks; name validation against a bare CFolderListing; and the whole dialog, run through
 * guiBrowseFiles with CTestBrowseList as its list. The fixture writes real files under the prefix,
 * because validation asks the disk as well as the list. Dialog tests hand their steps to Script
 * before they call Browse, since Browse returns only after a step has ended the dialog. Those
 * steps type, press and read the list while the dialog runs, and the results are compared
 * afterwards.
 */
#include "gui/commondialogs/FileBrowserDialog.h"

#include "gui/augments/ModalAugment.h"
#include "gui/commondialogs/tests/CommonDialogTestSupport.h"
#include "gui/commondialogs/tests/FolderListing.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/EditControl.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ResourceFileSaving.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The prefix (the file system's root) holds "Browse/" with four files and "Browse/Sub/" with one.
class FileBrowserTest : public CCommonDialogTest {
protected:
  void SetUp() override {
    CCommonDialogTest::SetUp();
    for (const char *strFile : {"Browse/Wall.tex", "Browse/Floor.tga", "Browse/Noise.wav", "Browse/readme",
                                "Browse/Sub/Deep.tex"}) {
      gtf_tdPrefix.Write(strFile, "x");
    }
    // The states live in a function-local static shared by all listings, so a folder stored by an
    // earlier test would otherwise be restored in this one.
    CFolderListing::States().clear();
    // The trailing slash is needed: Select puts a bare name straight after the path, so "Browse/"
    // and "Wall.tex" make "Browse/Wall.tex".
    fbt_fl.fl_strPath = "Browse/";
    fbt_fl.fl_strMask = "*.*";
  }
  // The host path of a prefix file with backslashes for separators.
  std::string BackslashHostPath(const std::string &strRelative) const {
    std::string str = gtf_tdPrefix.File(strRelative);
    for (char &ch : str) {
      if (ch == '/') ch = '\\';
    }
    return str;
  }

  CFolderListing fbt_fl;
};

// One typed name, the mode it is typed in and what must follow. The folder and the focus are
// checked for refused names too, because a refusal may still move the list: "Browse/Sub" is
// refused as a file, yet the list ends up in that folder.
struct ValidateCase {
  const char *strName;
  BOOL bSave, bDirectory;
  std::string strTyped;
  BOOL bAccepted;
  const char *strChosen;     // when accepted
  const char *strPathAfter;  // the list's folder afterwards
  const char *strFocusAfter; // the focused item afterwards
};

// Runs all rows against one listing, so each row first undoes what the row before it may have
// changed.
void RunValidateCases(CFolderListing &fl, const std::vector<ValidateCase> &acase) {
  for (const ValidateCase &c : acase) {
    SCOPED_TRACE(c.strName);
    // SetPath also clears the selection and the focus, so an item such as "Browse/Sub/None.tex"
    // focused by one row is not still there for the next.
    fl.SetPath("Browse/");
    fl.fl_strUserFilter.clear();
    fl.fl_bDirectoryMode = c.bDirectory;
    // Starting with text shows that an accepted call really writes the string. The "no folder" row
    // expects "", which an empty start value would satisfy without any write.
    CString strChosen = "untouched";
    EXPECT_EQ(guiValidateBrowserName(fl, c.strTyped.c_str(), c.bSave, strChosen), c.bAccepted);
    if (c.bAccepted) {
      EXPECT_EQ(std::string(strChosen.ConstData()), c.strChosen);
    }
    EXPECT_EQ(fl.fl_strPath, c.strPathAfter);
    EXPECT_EQ(fl.fl_strFocused, c.strFocusAfter);
  }
}

TEST_F(FileBrowserTest, TypedNamesAreAcceptedOrRefusedByTheListAndTheDisk) {
  // The mask stays "*.*", so all four files of "Browse/" are items. "Wall.te" has a dot and is
  // therefore compared with whole names, which is why it does not find "Wall.tex". The folder row
  // ends at "Browse/Sub" without a slash because SetPath stores its text as given; the missing
  // file's row ends at "Browse/Sub/" because SelectPath cuts the folder from the file's path.
  RunValidateCases(fbt_fl, {
      // Without a dot the item's name without extension, with a dot the whole name, case aside.
      {"name without dot", FALSE, FALSE, "Wall", TRUE, "Browse/Wall.tex", "Browse/", ""},
      {"name with dot", FALSE, FALSE, "wall.TEX", TRUE, "Browse/Wall.tex", "Browse/", ""},
      {"no such item", FALSE, FALSE, "Nope.tex", FALSE, "", "Browse/", ""},
      {"no such item without dot", FALSE, FALSE, "Wall.te", FALSE, "", "Browse/", ""},
      {"readme matches", FALSE, FALSE, "readme", TRUE, "Browse/readme", "Browse/", ""},
      {"empty", FALSE, FALSE, "", FALSE, "", "Browse/", ""},
      {"existing path", FALSE, FALSE, "Browse/Sub/Deep.tex", TRUE, "Browse/Sub/Deep.tex", "Browse/", ""},
      {"folder path goes there", FALSE, FALSE, "Browse/Sub", FALSE, "", "Browse/Sub", ""},
      {"missing file focused in its folder", FALSE, FALSE, "Browse/Sub/None.tex", FALSE, "", "Browse/Sub/",
       "Browse/Sub/None.tex"},
      // A path of the host, with its separators turned.
      {"host path of a file", FALSE, FALSE, BackslashHostPath("Browse/Floor.tga"), TRUE, "Browse/Floor.tga",
       "Browse/", ""},
      {"host path of no file", FALSE, FALSE, BackslashHostPath("Browse/Missing.tga"), FALSE, "", "Browse/",
       "Browse/Missing.tga"},
      {"doubled backslashes", FALSE, FALSE, "Browse\\\\Sub\\Deep.tex", TRUE, "Browse/Sub/Deep.tex", "Browse/", ""},
      // Save mode: the folder and the plain name.
      {"save plain name", TRUE, FALSE, "Level", TRUE, "Browse/Level", "Browse/", ""},
      {"save name with a bar", TRUE, FALSE, "Le|vel", FALSE, "", "Browse/", ""},
      {"save name with a colon", TRUE, FALSE, "Le:vel", FALSE, "", "Browse/", ""},
      {"save new path", TRUE, FALSE, "Browse/Sub/New.tex", TRUE, "Browse/Sub/New.tex", "Browse/", ""},
      {"save into a file", TRUE, FALSE, "Browse/Wall.tex|Res", FALSE, "", "Browse/", "Browse/Wall.tex|Res"},
      // Directory mode: a drive letter gets "$" before and "/" after.
      {"drive", FALSE, TRUE, "C:", TRUE, "$C:/", "Browse/", ""},
      {"folder", FALSE, TRUE, "Browse\\Sub", TRUE, "Browse/Sub/", "Browse/", ""},
      {"no folder", FALSE, TRUE, "", TRUE, "", "Browse/", ""},
  });
}

TEST_F(FileBrowserTest, ATypedWildcardBecomesTheFilterAndRefuses) {
  CString strChosen;
  // FALSE does not mean that nothing happened: the text became the list's filter, but there is no
  // chosen file yet.
  EXPECT_FALSE(guiValidateBrowserName(fbt_fl, "*.tga", FALSE, strChosen));
  EXPECT_EQ(fbt_fl.fl_strUserFilter, "*.tga");
  // GetItems prefers the user filter to the mask. The mask is still "*.*", yet only one of the
  // four files is left.
  CStaticStackArray<VirtualResource> avr;
  fbt_fl.GetItems(avr);
  ASSERT_EQ(avr.Count(), 1);
  EXPECT_EQ(std::string(avr[0].vr_strFileName.ConstData()), "Browse/Floor.tga");
}

TEST_F(FileBrowserTest, TwoSelectedItemsAreAcceptedForOpeningOnly) {
  // With nothing typed, the selection decides. Two items are fine for opening, and the empty
  // strChosen leaves the caller to take the names from the list; saving needs a single target and
  // refuses.
  fbt_fl.Select({"Wall.tex", "Floor.tga"});
  for (const BOOL bSave : {FALSE, TRUE}) {
    CString strChosen = "untouched";
    EXPECT_EQ(guiValidateBrowserName(fbt_fl, "", bSave, strChosen), !bSave);
    if (!bSave) {
      EXPECT_EQ(std::string(strChosen.ConstData()), "");
    }
  }
}

TEST(FileBrowserNames, SlashesAreNormalisedAndAFileNameHasNoSeparators) {
  struct Case {
    const char *strTyped, *strNormal;
  };
  // In these literals each backslash is written twice, so the first text is a\\b//c when it runs.
  // A double separator inside a name becomes one, but a leading pair survives, which keeps the
  // start of a network path such as //server/share. Longer leading runs are not cut down to a
  // pair: four slashes become three.
  const Case acase[] = {
      {"a\\\\b//c", "a/b/c"}, {"\\\\server\\share", "//server/share"}, {"////x", "///x"}, {"", ""}, {"C:", "C:"},
  };
  for (const Case &c : acase) {
    EXPECT_EQ(std::string(guiNormalizeBrowserName(c.strTyped).ConstData()), c.strNormal) << c.strTyped;
  }
  // Spaces, dots and letters outside ASCII are allowed. The bytes of such letters are above 127
  // and negative where char is signed, so a check for control characters must not take them for
  // values below a space.
  for (const char *str : {"Level", "Le vel.tex", "Ünïcode"}) EXPECT_TRUE(guiIsPlainFileName(str)) << str;
  // Each name has one forbidden character between two good ones. The tab stands for the control
  // characters, and the bar is refused because it parts a file from a resource, as in
  // "Browse/Wall.tex|Res".
  for (const char *str : {"a|b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a/b", "a\\b", "a\tb"}) {
    EXPECT_FALSE(guiIsPlainFileName(str)) << str;
  }
}

TEST(FileBrowserNames, ANameWithoutADotTakesTheFirstRealPatternsExtension) {
  struct Case {
    const char *strChosen;
    std::vector<const char *> astrMasks;
    const char *strResult;
  };
  // Masks are searched in order, and the patterns inside each mask too, for the first "*." with a
  // real extension. For {"", "Level?.x;*.wav"} the empty mask and "Level?.x" are passed over and
  // ".wav" is added. "*.*" offers no extension, so alone it leaves the name as it is, and so does
  // a dot already in the name.
  const Case acase[] = {
      {"Browse/Level", {"*.tex;*.tga"}, "Browse/Level.tex"},
      {"Browse/Level", {"*.*"}, "Browse/Level"},
      {"Browse/Level", {"*.*;*.tga"}, "Browse/Level.tga"},
      {"Browse/Level", {"", "Level?.x;*.wav"}, "Browse/Level.wav"},
      {"Browse/Le.vel", {"*.tex"}, "Browse/Le.vel"},
      {"Browse/Level", {}, "Browse/Level"},
  };
  for (const Case &c : acase) {
    CStaticStackArray<ResourceMask> arm;
    // The fields are label, file patterns, type names and display text; only the patterns matter
    // here.
    for (const char *str : c.astrMasks) arm.Push(ResourceMask{"M", str, "*", ""});
    EXPECT_EQ(std::string(guiAddDefaultExtension(c.strChosen, arm).ConstData()), c.strResult) << c.strChosen;
  }
}

TEST(FileBrowserNames, MasksAreTrimmedPiecesAndExcludeWhatMatchesNone) {
  // Copies the split patterns into standard strings so that whole lists can be compared at once.
  const auto Patterns = [](const char *strMask) {
    CStaticStackArray<CString> astr;
    ResourceMask{"M", strMask, "", ""}.GetFilePatterns(astr);
    std::vector<std::string> astrOut;
    for (INDEX i = 0; i < astr.Count(); i++) astrOut.push_back(astr[i].ConstData());
    return astrOut;
  };
  EXPECT_EQ(Patterns(" *.tex ; *.tga"), (std::vector<std::string>{"*.tex", "*.tga"}));
  // An empty piece is dropped at the end but kept in the middle: "*.tex;" gives one pattern, while
  // "a;;b" gives three, the second of them empty.
  EXPECT_EQ(Patterns("*.tex;"), (std::vector<std::string>{"*.tex"}));
  EXPECT_EQ(Patterns(""), (std::vector<std::string>{}));
  EXPECT_EQ(Patterns("a;;b"), (std::vector<std::string>{"a", "", "b"}));

  struct Case {
    const char *strName;
    const char *strMask;
    BOOL bExcluded;
  };
  // An empty mask yields no patterns and excludes nothing, so "Noise.wav" passes. "*.*" also takes
  // names without a dot such as "readme", and a dot in the folder's name changes nothing about
  // that.
  const Case acase[] = {
      {"Noise.wav", "*.tex;*.tga", TRUE}, {"Floor.tga", "*.tex;*.tga", FALSE}, {"readme", "*.*", FALSE},
      {"readme", "*.tex", TRUE},          {"Noise.wav", "", FALSE},           {"Dir.d/readme", "*.*", FALSE},
  };
  for (const Case &c : acase) {
    CStaticStackArray<CString> astr;
    ResourceMask{"M", c.strMask, "", ""}.GetFilePatterns(astr);
    EXPECT_EQ(guiIsNameExcludedByMasks(c.strName, astr), c.bExcluded) << c.strName << " " << c.strMask;
    // Both functions have to agree on every row, so a change to the matching in one must be made
    // in the other.
    EXPECT_EQ(guiFailsMaskFilter(c.strName, astr), c.bExcluded) << c.strName << " " << c.strMask;
  }
}

TEST_F(FileBrowserTest, TypesPassByNameBaseOrStarAndNoTypesExcludeAll) {
  struct Case {
    const char *strType;
    const char *strTypes;
    BOOL bExcluded;
  };
  // An empty list works the other way round than for file patterns: no types exclude every type. A
  // type passes if a listed name is its own or that of a base, and this runs in one direction
  // only: "CFindDlg" passes for "CDialog", but "CDialog" is excluded by "CFindDlg".
  const Case acase[] = {
      {"CFindDlg", "", TRUE},          {"CFindDlg", "*", FALSE},       {"CFindDlg", "CFindDlg", FALSE},
      {"CFindDlg", "CBaseControl;CDialog", FALSE}, {"CDialog", "CFindDlg", TRUE}, {"CNoSuchType", "CDialog", TRUE},
  };
  for (const Case &c : acase) {
    CStaticStackArray<CString> astr;
    ResourceMask{"M", "", c.strTypes, ""}.GetTypeNames(astr);
    EXPECT_EQ(guiIsTypeExcludedByMasks(c.strType, astr), c.bExcluded) << c.strType << " " << c.strTypes;
    EXPECT_EQ(guiFailsClassFilter(c.strType, astr), c.bExcluded) << c.strType << " " << c.strTypes;
  }
  CStaticStackArray<CString> astr;
  // A filter's patterns are split at the semicolon as a mask's are, so "*.a;*.b" fills two
  // entries.
  guiFillMasksFromFilter(ResourceFilter("M", "*.a;*.b", ""), astr);
  EXPECT_EQ(astr.Count(), 2);
}

// ---- The dialog --------------------------------------------------------------------------------------------

class FileBrowserDialogTest : public FileBrowserTest {
protected:
  void SetUp() override {
    FileBrowserTest::SetUp();
    // Makes the dialog create a CTestBrowseList and forgets the list of the previous test, which
    // LastTestBrowseList would otherwise still return.
    RegisterTestBrowseList();
  }
  // The cast is unchecked, so this identifier must stay on an edit control.
  static CEditControl *NameBox(CCommonDialog *pcdl) {
    return static_cast<CEditControl *>(
        guiFindNodeByIdentifier(pcdl->GetHost(), IDENT("@@ File browser file selection text control @@"), TRUE, TRUE));
  }
  // Looks for the identifier and not the caption, because the caption depends on the purpose: the
  // same button reads "Open", "Save", "Convert" or "Select".
  static void PressOpen(CCommonDialog *pcdl) {
    Press(static_cast<CBaseControl *>(
        guiFindNodeByIdentifier(pcdl->GetHost(), IDENT("@@ File browser open button @@"), TRUE, TRUE)));
  }
  // Runs the dialog to its end and adds each result as "file|resource", so "Browse/Level.tex|" is
  // a file without a resource name. Script must have been called before, or no step would end the
  // dialog. Results are appended to astrResults, which is not cleared first.
  BOOL Browse(ULONG ulPurpose, const char *strStart, BOOL bUseStart, BOOL bDirectory,
              std::vector<ResourceMask> arm, std::vector<std::string> &astrResults, const char *strInstance = "Test") {
    CStaticStackArray<ResourceMask> armMasks;
    for (const ResourceMask &rm : arm) armMasks.Push(rm);
    CStaticStackArray<VirtualResource> avr;
    const BOOL b = guiBrowseFiles("Browse", IDENT(strInstance), ulPurpose, strStart, armMasks, avr, bUseStart, TRUE,
                                  bDirectory, 465.0f, 400.0f);
    for (INDEX i = 0; i < avr.Count(); i++) {
      astrResults.push_back(std::string(avr[i].vr_strFileName.ConstData()) + "|" + avr[i].vr_strResourceName.ConstData());
    }
    return b;
  }
};

// Where both masks are passed their order counts: the first one filters the list when the dialog
// opens and gives a saved name its extension.
const ResourceMask g_rmTextures{"Textures", "*.tex;*.tga", "CTexture", ""};
const ResourceMask g_rmAll{"All files", "*.*", "*", ""};

TEST_F(FileBrowserDialogTest, AWildcardTypedAndOpenedFiltersTheListAndStaysOpen) {
  BOOL bOpenAfter = FALSE;
  std::string strFilter;
  // The second step runs only because the wildcard was refused and the dialog stayed open. It has
  // to press Cancel, since nothing else would let Browse return.
  Script({[&](CCommonDialog *pcdl) {
            NameBox(pcdl)->SetText("*.tga");
            PressOpen(pcdl);
          },
          [&](CCommonDialog *pcdl) {
            bOpenAfter = pcdl->GetHost() != nullptr;
            strFilter = LastTestBrowseList()->fl_strUserFilter;
            Press(FindByCaption(pcdl, "Cancel"));
          }});
  std::vector<std::string> astr;
  // The FALSE comes from Cancel in the second step, not from the wildcard.
  EXPECT_FALSE(Browse(RBP_OPEN_RESOURCE, "Browse/Wall.tex", TRUE, FALSE, {g_rmAll}, astr));
  EXPECT_TRUE(bOpenAfter);
  EXPECT_EQ(strFilter, "*.tga");
  EXPECT_TRUE(astr.empty());
  // A closed dialog must leave no modal level behind.
  EXPECT_EQ(guiGetModalDepth(), 0);
}

TEST_F(FileBrowserDialogTest, SavingANewNameAddsTheFirstMasksExtension) {
  std::string strShown, strMask, strCaption;
  Script({[&](CCommonDialog *pcdl) {
    // The start path's item is focused and named in the box; the first mask is the list's filter.
    strShown = NameBox(pcdl)->GetText().ConstData();
    strMask = LastTestBrowseList()->fl_strMask;
    strCaption = FindByCaption(pcdl, "Save") != nullptr ? "Save" : "";
    // The old name has to be read before this line replaces it. "Level" has no dot and no such
    // file exists, which saving allows, so "*.tex" of the first mask makes it "Browse/Level.tex".
    NameBox(pcdl)->SetText("Level");
    PressOpen(pcdl);
  }});
  std::vector<std::string> astr;
  EXPECT_TRUE(Browse(RBP_SAVE_RESOURCE, "Browse/Wall.tex", TRUE, FALSE, {g_rmTextures, g_rmAll}, astr));
  EXPECT_EQ(strShown, "Wall.tex");
  EXPECT_EQ(strMask, "*.tex;*.tga");
  EXPECT_EQ(strCaption, "Save");
  EXPECT_EQ(astr, (std::vector<std::string>{"Browse/Level.tex|"}));
}

TEST_F(FileBrowserDialogTest, TwoSelectedAreTheResultsOfOpeningAndRefusedBySaving) {
  for (const ULONG ulPurpose : {ULONG(RBP_OPEN_RESOURCES), ULONG(RBP_SAVE_RESOURCE)}) {
    BOOL bOpenAfter = FALSE;
    Script({[&](CCommonDialog *pcdl) {
              LastTestBrowseList()->Select({"Wall.tex", "Floor.tga"});
              // Select sends "Selection changed" first, so anything the dialog writes into the box
              // in answer is removed here. With the box empty the selection decides.
              NameBox(pcdl)->SetText("");
              PressOpen(pcdl);
            },
            [&](CCommonDialog *pcdl) {
              // Reached only if the first step did not end the dialog, which is how the test tells
              // a refused save from an accepted opening.
              bOpenAfter = TRUE;
              Press(FindByCaption(pcdl, "Cancel"));
            }});
    std::vector<std::string> astr;
    const BOOL bResult = Browse(ulPurpose, "Browse/Wall.tex", TRUE, FALSE, {g_rmAll}, astr);
    if (ulPurpose == RBP_OPEN_RESOURCES) {
      EXPECT_TRUE(bResult);
      EXPECT_FALSE(bOpenAfter);
      // The results keep the order of the selection, not that of the alphabet.
      EXPECT_EQ(astr, (std::vector<std::string>{"Browse/Wall.tex|", "Browse/Floor.tga|"}));
    } else {
      EXPECT_FALSE(bResult);
      EXPECT_TRUE(bOpenAfter);
      EXPECT_TRUE(astr.empty());
    }
  }
}

TEST_F(FileBrowserDialogTest, ADriveLetterChosenInDirectoryModeIsAnEnginePath) {
  Script({[&](CCommonDialog *pcdl) {
    NameBox(pcdl)->SetText("C:");
    PressOpen(pcdl);
  }});
  std::vector<std::string> astr;
  EXPECT_TRUE(Browse(RBP_OPEN_RESOURCE, "Browse/", TRUE, TRUE, {g_rmAll}, astr));
  // The bar is added by Browse in front of an empty resource name; the path itself is "$C:/".
  EXPECT_EQ(astr, (std::vector<std::string>{"$C:/|"}));
}

TEST_F(FileBrowserDialogTest, TheListsFolderComesBackPerInstance) {
  // Cancelled in "Browse/Sub/" under one instance: that instance starts there again, another at the root.
  Script({[&](CCommonDialog *pcdl) { Press(FindByCaption(pcdl, "Cancel")); }});
  std::vector<std::string> astr;
  // The start path takes the list to "Browse/Sub/", and that folder is stored although the dialog
  // is cancelled.
  EXPECT_FALSE(Browse(RBP_OPEN_RESOURCE, "Browse/Sub/Deep.tex", TRUE, FALSE, {g_rmAll}, astr, "Browser.A"));
  struct Case {
    const char *strInstance, *strPath;
  };
  for (const Case &c : {Case{"Browser.A", "Browse/Sub/"}, Case{"Browser.B", ""}}) {
    // Differs from both expected paths, so a step that never ran is noticed even for "Browser.B",
    // whose path is empty.
    std::string strPath = "unset";
    Script({[&](CCommonDialog *pcdl) {
      strPath = LastTestBrowseList()->fl_strPath;
      Press(FindByCaption(pcdl, "Cancel"));
    }});
    // Without a start path the folder comes from RestoreState: the stored one for "Browser.A", the
    // empty path for an instance never stored.
    EXPECT_FALSE(Browse(RBP_OPEN_RESOURCE, "", FALSE, FALSE, {g_rmAll}, astr, c.strInstance));
    EXPECT_EQ(strPath, c.strPath) << c.strInstance;
  }
}

TEST(FileBrowserTexts, TheDropDownShowsTheDisplayTextOrPatternsAndTypes) {
  struct Case {
    ResourceMask rm;
    const char *strText;
  };
  // A display text replaces everything between the brackets. Without one, patterns and types are
  // joined by a semicolon, and an empty part is left out together with its semicolon.
  const Case acase[] = {
      {{"Textures", "*.tex;*.tga", "CTexture", ""}, "Textures (*.tex;*.tga;CTexture)"},
      {{"All known types", "*.a", "*", "<...>"}, "All known types (<...>)"},
      {{"Files", "*.*", "", ""}, "Files (*.*)"},
      {{"Types", "", "*", ""}, "Types (*)"},
  };
  for (const Case &c : acase) EXPECT_EQ(std::string(guiGetFileBrowserMaskText(c.rm).ConstData()), c.strText);
  struct Button {
    ULONG ulPurpose;
    const char *strCaption;
  };
  // An invalid purpose must give an empty caption and not null, since a std::string is built from
  // it below.
  for (const Button &b : {Button{RBP_INVALID, ""}, Button{RBP_OPEN_RESOURCES, "Open"}, Button{RBP_SAVE_RESOURCE, "Save"},
                          Button{RBP_CONVERT_RESOURCE, "Convert"}, Button{RBP_INSTALL_RESOURCES, "Select"}}) {
    EXPECT_EQ(std::string(guiGetFileBrowserButtonCaption(b.ulPurpose)), b.strCaption);
  }
}

} // namespace
