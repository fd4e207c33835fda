// The resource tree on a running GUI over a fresh root and a small stock: the top listing, entering
// directories, the stock's classes and their resources and going back up (each entry with its two "Path
// changed" events, after the expansion is over), the masks, which rows send file events, and that "$" paths
// other than the stock's list the disk.

#include "editor/ResourceTreeControl.h"

#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/SmartObject.h"
#include "editor/tests/MetaTreeTestSupport.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/NodeRect.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeCoordinates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Each test makes one resource tree, acts on it by calling ExecuteNode, SelectNode, OnMouse or
// SetPath directly, and then compares the row texts, the row records and the event counts with
// what it expects. The fixture holds the current tree and a counter per event name, and its
// helpers read both, so a tree must be stored in the fixture before rows are looked up. Entering a
// directory is only scheduled by the click, so the new rows and the path events can be checked
// only after StepUntilIdle. File execution and selection events are counted as soon as the call
// returns.
const char *const EVENTS[] = {"Path changed", "File selection changed", "File execute event"};

// The row helpers work on rtt_prtc, so they need Tree() first, or a control from MakeTree() stored
// there by the test itself. TearDown destroys whatever control is still stored.
class ResourceTreeControlTest : public CMetaTreeTest {
protected:
  void SetUp() override {
    CMetaTreeTest::SetUp();
    gtf_tdPrefix.Write("Assets/Models/Box.mdl", "box");
    gtf_tdPrefix.Write("Assets/Models/readme", "text");
    gtf_tdPrefix.Write("Assets/Models/Wood/Plank.mdl", "plank");
    gtf_tdPrefix.Write("Assets/Models/Wood/Bark.tex", "bark");
    // The stock: a file whose default resource is a sound and which also holds two named textures.
    rtt_prf = memNew<CResourceFile>();
    rtt_prf->SetFileName("Models/Tree.mdl");
    rtt_prf->AddNamedResource(1, "Trunk", memNew<CMtTestSound>());
    // The pointer is kept so that a test can take references to this texture and find their number
    // in the row text.
    rtt_prsBark = memNew<CMtTestTexture>();
    rtt_prf->AddNamedResource(2, "Bark", rtt_prsBark);
    rtt_prf->AddNamedResource(3, "Leaf", memNew<CMtTestTexture>());
  }
  void TearDown() override {
    // Null when a test made no tree or has already destroyed it; a test that destroys its tree
    // must clear the pointer, or the node would be destroyed twice.
    if (rtt_prtc != nullptr) guiDestroyNode(rtt_prtc);
    // Work that the tree scheduled runs out here, while the stock's resource file still exists.
    StepUntilIdle();
    memDeleteObject(rtt_prf);
    CMetaTreeTest::TearDown();
  }

  // Creates a control of the given kind on the test page and subscribes a counter to each name in
  // EVENTS. It neither lists any rows nor stores the control in rtt_prtc; both are left to the
  // caller. On failure it records a test failure and returns null.
  CResourceTreeControl *MakeTree(const char *strKind = "Control.ResourceTree") {
    CBaseControl *pbc = guiCreateControl(mtt_pgnPage, IDENT(strKind), CGNodeRect(Box2l{0, 0, 300, 400}), IDENT());
    CResourceTreeControl *prtc = edGetResourceTreeControl(pbc != nullptr ? CGuiObject::GetInterface(pbc) : nullptr);
    EXPECT_NE(prtc, nullptr) << strKind;
    if (prtc == nullptr) return nullptr;
    for (const char *strEvent : EVENTS) {
      // The address of the map's counter is the callback's context. A later control subscribes to
      // the same counters, so counts add up across controls until ForgetEvents.
      guiSubscribeEvent(prtc, IDENT(strEvent), &rtt_mapEvents[strEvent], [](void *pContext, CGuiObject *) -> INDEX {
        ++*static_cast<int *>(pContext);
        return 0;
      });
    }
    return prtc;
  }
  // The tree that the test owns, listed from the top.
  CResourceTreeControl *Tree() {
    rtt_prtc = MakeTree();
    if (rtt_prtc != nullptr) rtt_prtc->Rebuild();
    return rtt_prtc;
  }
  // Walks the top-level siblings only. That covers the whole listing, because an entered directory
  // replaces the rows instead of opening children under its own row.
  std::vector<CTreeGridNode *> Rows() const {
    std::vector<CTreeGridNode *> aptgn;
    for (CTreeGridNode *ptgn = tgnFirstOf(rtt_prtc->tgc_lhRoots); ptgn != nullptr; ptgn = ptgn->Next()) {
      aptgn.push_back(ptgn);
    }
    return aptgn;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> astr;
    for (CTreeGridNode *ptgn : Rows()) astr.push_back(rtt_prtc->GetNodeText(ptgn, 0).ConstData());
    return astr;
  }
  // Returns the first row whose name cell equals the text exactly, for example "Bark
  // [Models/Tree.mdl] (2)" with its file and count. A missing row fails the test without stopping
  // it and yields null. Look rows up again after the path changes, since the listing is then a
  // different one.
  CTreeGridNode *Row(const std::string &strName) const {
    for (CTreeGridNode *ptgn : Rows()) {
      if (rtt_prtc->GetNodeText(ptgn, 0).ConstData() == strName) return ptgn;
    }
    ADD_FAILURE() << "no row " << strName;
    return nullptr;
  }
  // Double-clicks a directory row and lets the GUI run what it scheduled: the path changes with two events.
  void Enter(const std::string &strName) {
    CTreeGridNode *ptgn = Row(strName);
    if (ptgn == nullptr) return;
    // Counting from the present value lets Enter be used without ForgetEvents: with 4 events so
    // far, the count must reach 6.
    const int ctBefore = Events("Path changed");
    rtt_prtc->ExecuteNode(ptgn, TGNET_DOUBLE_CLICK);
    StepUntilIdle();
    EXPECT_EQ(Events("Path changed") - ctBefore, 2) << strName;
  }
  // Not const, because operator[] adds a zero counter for a name that has not been seen; a
  // misspelt event name therefore reads as 0 instead of failing.
  int Events(const char *strEvent) { return rtt_mapEvents[strEvent]; }
  void ForgetEvents() {
    // The values are zeroed in place. Clearing the map would free the integers whose addresses the
    // subscriptions hold, and the next event would write to freed memory.
    for (auto &kv : rtt_mapEvents) kv.second = 0;
  }

  CResourceFile *rtt_prf = nullptr;
  CResource *rtt_prsBark = nullptr;
  CResourceTreeControl *rtt_prtc = nullptr;
  // Must stay a container whose elements do not move: std::map keeps the address of each counter
  // valid while further names are added.
  std::map<std::string, int> rtt_mapEvents;
};

TEST_F(ResourceTreeControlTest, TheTopListsDirectoriesThenStockAndVirtualThenFilesWithoutAnUpRow) {
  gtf_tdPrefix.Write("TopFile.txt", "top");
  CResourceTreeControl *prtc = Tree();
  ASSERT_NE(prtc, nullptr);
  EXPECT_EQ(prtc->GetControlIdent(), IDENT("Control.ResourceTree"));
  std::vector<std::string> astrDirs, astrFiles;
  // The expected names come from the file layer itself, so the comparison holds whatever order it
  // returns them in and whatever else lies in the root.
  for (const CString &strEntry : filFindFiles("", "*")) {
    std::string str = strEntry.ConstData();
    // Directories are recognised by their trailing slash, which the rows don't show: "Assets/" is
    // expected as "Assets".
    if (!str.empty() && str.back() == '/') astrDirs.push_back(str.substr(0, str.size() - 1));
    else astrFiles.push_back(str);
  }
  std::vector<std::string> astrExpected = astrDirs;
  astrExpected.push_back("Stock");
  astrExpected.push_back("Virtual");
  astrExpected.insert(astrExpected.end(), astrFiles.begin(), astrFiles.end());
  EXPECT_EQ(Names(), astrExpected);
  // These two checks keep the comparison above from passing on an empty disk listing, where both
  // sides would hold just "Stock" and "Virtual".
  EXPECT_NE(std::find(astrDirs.begin(), astrDirs.end(), "Assets"), astrDirs.end());
  EXPECT_NE(std::find(astrFiles.begin(), astrFiles.end(), "TopFile.txt"), astrFiles.end());

  const CResourceNode *prnStock = prtc->GetRowRecord(Row("Stock"));
  EXPECT_EQ(prnStock->rn_rntType, RNT_STOCK_DIRECTORY);
  EXPECT_STREQ(prnStock->rn_strVirtualPath.ConstData(), "$Stock/");
  const CResourceNode *prnFile = prtc->GetRowRecord(Row("TopFile.txt"));
  EXPECT_EQ(prnFile->rn_rntType, RNT_SYSTEM_FILE);
  EXPECT_STREQ(prnFile->rn_strResourceFileName.ConstData(), "TopFile.txt");
  // Only the name cells are filled; the icons tell the kinds apart.
  for (CTreeGridNode *ptgn : Rows()) {
    // Stops the test before cell 1 is read from a row that has fewer cells.
    ASSERT_EQ(ptgn->tgc_atgvValues.sa_ctCount, 2);
    const ITreeGridValue *ptgvSize = ptgn->tgc_atgvValues[1].tgv_ptgvValue;
    EXPECT_TRUE(ptgvSize == nullptr || ptgvSize->tgv_tgvtValueType == TGVT_NONE);
  }
  auto Icon = [&](const char *strRow) {
    // The cast is unchecked and relies on column 0 holding a text value.
    return static_cast<CTreeGridTextValue *>(Row(strRow)->GetValue(0))->tgtv_idIcon;
  };
  EXPECT_EQ(Icon("Assets"), IDENT("DirectoryIcon"));
  EXPECT_EQ(Icon("Stock"), IDENT("StockIcon"));
  EXPECT_EQ(Icon("Virtual"), IDENT("VirtualTreeIcon"));
  EXPECT_EQ(Icon("TopFile.txt"), IDENT("Icon.BlankFile"));
}

TEST_F(ResourceTreeControlTest, EnteringAndLeavingDirectoriesChangesThePathWithTwoEventsOnceTheClickIsOver) {
  CResourceTreeControl *prtc = Tree();
  ASSERT_NE(prtc, nullptr);
  struct Step {
    const char *strRow;
    const char *strPath;
    std::vector<std::string> astrNames;
  };
  // The steps form one walk, each starting in the directory where the one before ended: down to
  // Wood, then back up to Assets. Reordering them would look for rows that aren't listed.
  const Step steps[] = {
      {"Assets", "Assets/", {"..", "Models"}},
      {"Models", "Assets/Models/", {"..", "Wood", "Box.mdl", "readme"}},
      {"Wood", "Assets/Models/Wood/", {"..", "Bark.tex", "Plank.mdl"}},
      {"..", "Assets/Models/", {"..", "Wood", "Box.mdl", "readme"}},
      {"..", "Assets/", {"..", "Models"}},
  };
  for (const Step &s : steps) {
    ForgetEvents();
    CTreeGridNode *ptgn = Row(s.strRow);
    ASSERT_NE(ptgn, nullptr);
    prtc->ExecuteNode(ptgn, TGNET_DOUBLE_CLICK);
    // The row being expanded is still there while the tree grid works on it.
    EXPECT_EQ(Events("Path changed"), 0) << s.strRow;
    // The same pointer, not just the same name, shows that the rows were not rebuilt during the
    // call.
    EXPECT_EQ(Row(s.strRow), ptgn);
    StepUntilIdle();
    EXPECT_EQ(Events("Path changed"), 2) << s.strRow;
    EXPECT_STREQ(prtc->rtc_strCurrentPath.ConstData(), s.strPath);
    EXPECT_STREQ(prtc->rtc_rnRoot.rn_strVirtualPath.ConstData(), s.strPath);
    EXPECT_EQ(prtc->rtc_rnRoot.rn_rntType, RNT_SYSTEM_DIRECTORY);
    std::vector<std::string> astrNames = Names();
    // Files come in the file layer's order; both orders of these two are fine.
    std::vector<std::string> astrExpected = s.astrNames;
    // If the last actual name is the last but one expected, the two expected names are swapped. A
    // listing that ends in "readme", "Box.mdl" turns "Box.mdl", "readme" round, while {"..",
    // "Models"} stays as it is because its last name isn't "..".
    if (astrNames.size() == astrExpected.size() && astrNames.size() >= 2 &&
        astrNames[astrNames.size() - 1] == astrExpected[astrExpected.size() - 2]) {
      std::swap(astrExpected[astrExpected.size() - 1], astrExpected[astrExpected.size() - 2]);
    }
    EXPECT_EQ(astrNames, astrExpected) << s.strRow;
    EXPECT_EQ(Events("File execute event"), 0);
  }
  Enter("..");
  EXPECT_STREQ(prtc->rtc_strCurrentPath.ConstData(), "");
  EXPECT_EQ(prtc->rtc_rnRoot.rn_rntType, RNT_ROOT);
  EXPECT_NE(Row("Stock"), nullptr);
}

TEST_F(ResourceTreeControlTest, ADoubleClickOnADirectoryRowEntersItOnceTheMouseHandlerIsDone) {
  CResourceTreeControl *prtc = Tree();
  ASSERT_NE(prtc, nullptr);
  prtc->SetPath("Assets/");
  StepUntilIdle();
  CTreeGridNode *ptgnModels = Row("Models");
  ASSERT_NE(ptgnModels, nullptr);
  ASSERT_TRUE(ptgnModels->IsOpenable());
  // A point 2 units below the row's top edge; the next check makes sure that it hits this row, so
  // that a wrong point isn't mistaken for a failed click.
  Vector2l vPoint{20, ptgnModels->tgn_slTop + 2};
  ASSERT_EQ(prtc->FindNodeAt(vPoint), ptgnModels);
  ForgetEvents();
  EXPECT_TRUE(prtc->OnMouse(MET_LMOUSE_DOWN2X, vPoint));
  EXPECT_EQ(Events("Path changed"), 0);
  StepUntilIdle();
  EXPECT_EQ(Events("Path changed"), 2);
  EXPECT_STREQ(prtc->rtc_strCurrentPath.ConstData(), "Assets/Models/");
  EXPECT_EQ(Names()[1], "Wood");
}

TEST_F(ResourceTreeControlTest, TheStockListsItsClassesAndAClassItsResourcesWhenTheClassListAdmitsIt) {
  CResourceTreeControl *prtc = Tree();
  ASSERT_NE(prtc, nullptr);
  // Two references held for the whole test give Bark its "(2)", while Leaf, which nobody
  // references here, shows "(0)". As locals they are released before TearDown deletes the resource
  // file.
  Ptr<CResource> prBark1(rtt_prsBark), prBark2(rtt_prsBark);
  Enter("Stock");
  EXPECT_STREQ(prtc->rtc_strCurrentPath.ConstData(), "$Stock/");
  EXPECT_EQ(prtc->rtc_rnRoot.rn_rntType, RNT_STOCK_DIRECTORY);
  std::vector<std::string> astrNames = Names();
  ASSERT_FALSE(astrNames.empty());
  EXPECT_EQ(astrNames[0], "..");
  // The sound (the file's default resource) comes before the textures, in the file's order.
  const auto itSound = std::find(astrNames.begin(), astrNames.end(), "CMtTestSound");
  const auto itTexture = std::find(astrNames.begin(), astrNames.end(), "CMtTestTexture");
  EXPECT_NE(itSound, astrNames.end());
  EXPECT_NE(itTexture, astrNames.end());
  EXPECT_LT(itSound, itTexture);
  EXPECT_STREQ(prtc->GetRowRecord(Row("CMtTestTexture"))->rn_strVirtualPath.ConstData(), "$Stock/CMtTestTexture/");

  // No class list admits no class: only the way back up.
  Enter("CMtTestTexture");
  EXPECT_STREQ(prtc->rtc_strCurrentPath.ConstData(), "$Stock/CMtTestTexture/");
  EXPECT_EQ(Names(), (std::vector<std::string>{".."}));

  struct Case {
    std::vector<const char *> astrClasses;
    std::vector<std::string> astrNames;
  };
  // A class in the list admits the classes derived from it, so "CResource" shows the textures, but
  // the unrelated "CMtTestSound" leaves just the way up.
  const Case cases[] = {
      {{"*"}, {"..", "Bark [Models/Tree.mdl] (2)", "Leaf [Models/Tree.mdl] (0)"}},
      {{"CResource"}, {"..", "Bark [Models/Tree.mdl] (2)", "Leaf [Models/Tree.mdl] (0)"}},
      {{"CMtTestTexture"}, {"..", "Bark [Models/Tree.mdl] (2)", "Leaf [Models/Tree.mdl] (0)"}},
      {{"CMtTestSound"}, {".."}},
  };
  for (const Case &c : cases) {
    prtc->rtc_astrMaskDataTypes.Clear();
    for (const char *str : c.astrClasses) prtc->rtc_astrMaskDataTypes.Push(str);
    // The class list is changed directly in the control, so the rows must be rebuilt before they
    // reflect it.
    prtc->Rebuild();
    EXPECT_EQ(Names(), c.astrNames) << c.astrClasses[0];
  }
  // The last case left a list that hides the textures, so they are admitted again before one is
  // looked up.
  prtc->rtc_astrMaskDataTypes.Clear();
  prtc->rtc_astrMaskDataTypes.Push("*");
  prtc->Rebuild();
  const CResourceNode *prn = prtc->GetRowRecord(Row("Bark [Models/Tree.mdl] (2)"));
  EXPECT_EQ(prn->rn_rntType, RNT_STOCK_FILE);
  // The path uses the bare resource name, without the file and count of the row text, and ends in
  // a slash although the row isn't a directory.
  EXPECT_STREQ(prn->rn_strVirtualPath.ConstData(), "$Stock/CMtTestTexture/Bark/");
  EXPECT_STREQ(prn->rn_strResourceFileName.ConstData(), "Models/Tree.mdl");
  EXPECT_STREQ(prn->rn_strResourceName.ConstData(), "Bark");

  ForgetEvents();
  prtc->ExecuteNode(Row("Bark [Models/Tree.mdl] (2)"), TGNET_DOUBLE_CLICK);
  EXPECT_EQ(Events("File execute event"), 1);
  Enter("..");
  EXPECT_STREQ(prtc->rtc_strCurrentPath.ConstData(), "$Stock/");
  Enter("..");
  EXPECT_STREQ(prtc->rtc_strCurrentPath.ConstData(), "");
}

TEST_F(ResourceTreeControlTest, FileMasksFilterFilesButNeverDirectories) {
  CResourceTreeControl *prtc = Tree();
  ASSERT_NE(prtc, nullptr);
  prtc->SetPath("Assets/Models/");
  struct Case {
    std::vector<const char *> astrMasks;
    std::vector<std::string> astrFiles; // sorted
  };
  // One matching mask is enough, and "*.*" also matches "readme", which has no dot. An empty mask
  // list admits every file, whereas an empty class list in the stock admits nothing.
  const Case cases[] = {
      {{}, {"Box.mdl", "readme"}},
      {{"*.mdl"}, {"Box.mdl"}},
      {{"*.tex", "*.*"}, {"Box.mdl", "readme"}},
      {{"*.wld"}, {}},
  };
  for (const Case &c : cases) {
    prtc->rtc_astrMaskExt.Clear();
    for (const char *str : c.astrMasks) prtc->rtc_astrMaskExt.Push(str);
    prtc->Rebuild();
    std::vector<std::string> astrNames = Names();
    // The files start at index 2, after ".." and "Wood". With "*.wld" exactly these two rows
    // remain and the range below is empty; with fewer rows it would be invalid.
    ASSERT_GE(astrNames.size(), 2u);
    EXPECT_EQ(astrNames[0], "..");
    EXPECT_EQ(astrNames[1], "Wood");
    std::vector<std::string> astrFiles(astrNames.begin() + 2, astrNames.end());
    std::sort(astrFiles.begin(), astrFiles.end());
    EXPECT_EQ(astrFiles, c.astrFiles);
  }
}

TEST_F(ResourceTreeControlTest, OnlyADoubleClickOnAFileExecutesAndOnlyFilesReportTheirSelection) {
  CResourceTreeControl *prtc = Tree();
  ASSERT_NE(prtc, nullptr);
  prtc->SetPath("Assets/Models/");
  // SetPath has listed the rows by the time it returns, and dropping the counts here leaves only
  // what the calls below cause.
  ForgetEvents();
  prtc->ExecuteNode(Row("Box.mdl"), TGNET_KEYBOARD);
  prtc->ExecuteNode(Row("Box.mdl"), TGNET_EXPAND_ICON);
  EXPECT_EQ(Events("File execute event"), 0);
  prtc->ExecuteNode(Row("Box.mdl"), TGNET_DOUBLE_CLICK);
  EXPECT_EQ(Events("File execute event"), 1);

  prtc->SelectNode(Row("Wood"));
  prtc->DeselectNode(Row("Wood"));
  prtc->SelectNode(Row(".."));
  EXPECT_EQ(Events("File selection changed"), 0);
  // Selecting and deselecting a file each send the event, so the count goes from 0 to 1 and then
  // to 2.
  prtc->SelectNode(Row("Box.mdl"));
  EXPECT_EQ(Events("File selection changed"), 1);
  prtc->DeselectNode(Row("Box.mdl"));
  EXPECT_EQ(Events("File selection changed"), 2);

  // "Virtual" can be neither entered nor executed.
  prtc->SetPath("");
  ForgetEvents();
  prtc->ExecuteNode(Row("Virtual"), TGNET_DOUBLE_CLICK);
  StepUntilIdle();
  EXPECT_EQ(Events("File execute event"), 0);
  EXPECT_EQ(Events("Path changed"), 0);
  EXPECT_STREQ(prtc->rtc_strCurrentPath.ConstData(), "");
}

TEST_F(ResourceTreeControlTest, DollarPathsOutsideTheStockListTheDisk) {
  CResourceTreeControl *prtc = Tree();
  ASSERT_NE(prtc, nullptr);
  // The root is drive C: here.
  prtc->SetPath("$C:/Assets/Models/Wood/");
  EXPECT_EQ(prtc->rtc_rnRoot.rn_rntType, RNT_SYSTEM_DIRECTORY);
  std::vector<std::string> astrNames = Names();
  std::sort(astrNames.begin(), astrNames.end());
  EXPECT_EQ(astrNames, (std::vector<std::string>{"..", "Bark.tex", "Plank.mdl"}));
  EXPECT_EQ(prtc->GetRowRecord(Row("Plank.mdl"))->rn_rntType, RNT_SYSTEM_FILE);
  EXPECT_EQ(prtc->GetRowRecord(Row(".."))->rn_rntType, RNT_SYSTEM_DIRECTORY);
  ForgetEvents();
  Enter("..");
  // Going up removes just the last directory and keeps the "$C:/" prefix, so the path isn't turned
  // into the plain "Assets/Models/".
  EXPECT_STREQ(prtc->rtc_strCurrentPath.ConstData(), "$C:/Assets/Models/");
  EXPECT_EQ(Events("Path changed"), 2);
  // A folder that cannot be listed leaves the way back.
  prtc->SetPath("Assets/Missing/");
  EXPECT_EQ(Names(), (std::vector<std::string>{".."}));
}

TEST_F(ResourceTreeControlTest, EveryKindMakesTheSameControlAndAnEntryForAGoneControlIsDropped) {
  for (const char *strKind : {"Control.ResourceTree", "Control.ResourceTree_MS", "Control.ResourceList",
                              "Control.ResourceList_MS"}) {
    CResourceTreeControl *prtc = MakeTree(strKind);
    ASSERT_NE(prtc, nullptr) << strKind;
    // Row() needs the control here, and TearDown can then destroy it if a check ends the test
    // early.
    rtt_prtc = prtc;
    EXPECT_EQ(prtc->GetControlIdent(), IDENT("Control.ResourceTree"));
    EXPECT_EQ(prtc->tgc_ulFlags & (TGF_USE_EXPAND_ICON | TGF_AUTO_EXPAND), 0u);
    // A new control already stands at the root, before its first Rebuild.
    EXPECT_EQ(prtc->rtc_rnRoot.rn_rntType, RNT_ROOT);
    prtc->Rebuild();
    ForgetEvents();
    // The control goes before the entry it scheduled runs.
    prtc->ExecuteNode(Row("Assets"), TGNET_DOUBLE_CLICK);
    guiDestroyNode(prtc);
    // Cleared at once, so that neither the next round nor TearDown touches the destroyed control.
    rtt_prtc = nullptr;
    StepUntilIdle();
    // The counters belong to the fixture and outlive the control, so an event sent by the leftover
    // entry would still show up here.
    EXPECT_EQ(Events("Path changed"), 0) << strKind;
  }
}

} // namespace
