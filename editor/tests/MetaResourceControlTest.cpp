// The meta resource control bound to smart-pointer members of test owners: what its line says, what its
// menus offer by member flags, creating, sharing and unsharing, picking and dropping resources by path, the
// refusals of Save As, and the meta functions of the resource's class.

#include "editor/MetaResourceControl.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/TypeTable.h"
#include "core/platform/WindowBackend.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "editor/tests/MetaControlsTestSupport.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/DataDrag.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuPanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The file dialog's script: the name it answers (none: cancelled) and what it was asked.
struct CBrowseScript {
  // Given as a resource path: resSplitResourcePath cuts it into file and resource name, so
  // "Models/Tree.mdl|Bark" picks "Bark" in that file, while "Textures/Wall.tex" leads to the
  // file's default resource.
  std::string bs_strAnswer;
  // Takes precedence over the answer and stays set for later calls until SetUp installs a new
  // script.
  bool bs_bCancel = false;
  std::string bs_strCaption;
  std::string bs_strStart;
  ULONG bs_ulPurpose = 0;
  BOOL bs_bLocate = FALSE;
  INDEX bs_ctCalls = 0;
};
CBrowseScript g_bs;

// Stands in for the file dialog with its exact signature, so the control runs its real path up to
// the question and on from the answer. What was asked goes into g_bs for the test to check
// afterwards; at most one resource is handed back.
BOOL ScriptedBrowse(const char *strCaption, IDENT, ULONG ulPurpose, const CString &strStartPath,
                    const CStaticStackArray<ResourceMask> &, CStaticStackArray<VirtualResource> &avrChosen,
                    BOOL bUseStartPath, BOOL, BOOL, FLOAT, FLOAT) {
  g_bs.bs_ctCalls++;
  g_bs.bs_strCaption = strCaption;
  g_bs.bs_strStart = strStartPath.ConstData();
  g_bs.bs_ulPurpose = ulPurpose;
  g_bs.bs_bLocate = bUseStartPath;
  // Comes after the recording, so a cancelled dialog can still be checked for its caption, purpose
  // and number of calls.
  if (g_bs.bs_bCancel) return FALSE;
  CString strFile, strName;
  resSplitResourcePath(g_bs.bs_strAnswer.c_str(), strFile, strName);
  avrChosen.Push(VirtualResource(strFile, strName));
  return TRUE;
}

// The message boxes: their texts, in order, and the answer every one gets.
std::vector<std::string> g_astrBoxes;
// Holds the flags of the newest box only, as each call overwrites them, whereas the texts pile up
// until a test or SetUp clears them.
ULONG g_ulBoxFlags = 0;
// With the default answer, a question such as whether to replace a file is declined.
ULONG g_ulBoxAnswer = MBF_CANCEL;
// Returns at once with the prepared answer, so no real box can open and stall the test run.
ULONG RecordBox(const char *, const CString &strText, ULONG ulFlags, ULONG) {
  g_astrBoxes.push_back(strText.ConstData());
  g_ulBoxFlags = ulFlags;
  return g_ulBoxAnswer;
}

// What the meta function was called with.
INDEX g_ctMetaCalls = 0;
// Kept as a bare address to compare for identity; nothing here owns it or reads through it.
void *g_pMetaTarget = nullptr;
void *g_pMetaContext = nullptr;
// Registered under several names and classes, so it tells how often and on what a function ran,
// not under which entry.
void RecordMetaFunction(const CMetaPointer &mpTarget, void *pContext) {
  g_ctMetaCalls++;
  g_pMetaTarget = mpTarget.mp_pObject;
  g_pMetaContext = pContext;
}

// A drag source whose data is a list of texts, as the resource browser drags paths.
class CTextDragSource : public CDragSource {
public:
  // Exists only between OnBeginDrag and OnEndDrag. The source keeps the pointer after handing the
  // container to the drag, because it is the source that deletes it.
  CMetaContainer *tds_pmc = nullptr;
  std::vector<std::string> tds_astrTexts;
  // Wraps each text in a CString value made through the type table, so the receiver finds typed
  // entries in the container. A source without texts still starts its drag, with an empty
  // container, which is how refusing an empty drag is tested.
  BOOL OnBeginDrag() override {
    tds_pmc = memNew<CMetaContainer>();
    for (const std::string &str : tds_astrTexts) {
      const CMetaPointer mp = mdtCreateValue(mdtFindTypeByName("CString"));
      *static_cast<CString *>(mp.mp_pObject) = str.c_str();
      tds_pmc->Add(mp);
    }
    // The container's type is given along with it, since the drag data itself is passed as a plain
    // pointer.
    guiSetDragData(CMetaContainer::mdGetStaticType(), tds_pmc);
    return TRUE;
  }
  // Deletes the container and resets the pointer, so the source does not hold on to a deleted
  // object once the drag is over.
  BOOL OnEndDrag() override {
    memDeleteObject(tds_pmc);
    tds_pmc = nullptr;
    return TRUE;
  }
};

// Swaps the file dialog and the message boxes for the scripted functions above while a test runs.
// Tests read the globals those functions fill; the counter of meta function calls is not reset
// here, so tests that use it set it to zero themselves.
class MetaResourceControlTest : public CMetaControlTest {
protected:
  // The base goes first because it starts the GUI, which registers the meta functions that are
  // then cleared.
  void SetUp() override {
    CMetaControlTest::SetUp();
    // The menus are checked against this file's own meta functions: the actions that every resource gets at
    // the GUI's start have tests of their own.
    guiClearMetaFunctions();
    g_bs = CBrowseScript();
    g_astrBoxes.clear();
    g_ulBoxAnswer = MBF_CANCEL;
    // The setter returns the function it replaces; it must be kept, as TearDown puts it back.
    mrt_pfOldBrowse = guiSetBrowseFilesFunction(&ScriptedBrowse);
    mrt_pfOldBox = guiSetMessageBoxRunner(&RecordBox);
  }
  // Undoes SetUp before the base tears down, so the scripted functions do not stay installed for
  // tests of other fixtures.
  void TearDown() override {
    guiSetBrowseFilesFunction(mrt_pfOldBrowse);
    guiSetMessageBoxRunner(mrt_pfOldBox);
    // Some tests install changed preferences, and the last menu case leaves gp_bForceMDCodeNames
    // set; a fresh object keeps that from reaching the next test.
    guiSetGuiPreferences(static_cast<CGuiPreferences *>(guiCreateGuiPreferences()));
    CMetaControlTest::TearDown();
  }
  // The cast is unchecked, so strType must name a kind of meta resource control. A null from
  // MakeBound stays null, which is why callers assert on the result before using it.
  CMetaResourceControl *Make(const char *strMember, const char *strType = "Control.MetaResource_Naked") {
    return static_cast<CMetaResourceControl *>(MakeBound(strType, strMember));
  }
  // Updates first because tests often assign the member directly, without telling the control; the
  // caption is then the one for the current value.
  static std::string Shown(CMetaResourceControl *pmrc) {
    pmrc->UpdateFromData();
    return pmrc->GetCaption().ConstData();
  }
  // Reads the menu without opening it. The "&" marks stay in the captions, so the expected texts
  // fix the access keys as well as the order.
  static std::string StandardMenu(CMetaResourceControl *pmrc) {
    return FilledCaptions([&](IMenuPanel *pimp) { pmrc->FillStandardMenu(pimp); });
  }
  // Drags the texts over the control; whether it took them, and after a drop whether it was dropped.
  static BOOL DragOver(CMetaResourceControl *pmrc, std::vector<std::string> astrTexts, BOOL bDrop) {
    // The source lives on the stack, so the drag must be over before this function returns; that
    // is why each branch below ends it, by a drop or by cancelling.
    CTextDragSource tds;
    tds.tds_astrTexts = std::move(astrTexts);
    if (!guiStartDragSource(&tds, DE_MOVE | DE_COPY, DE_COPY)) {
      // ADD_FAILURE is used since the ASSERT macros return without a value and do not compile in a
      // function that returns BOOL.
      ADD_FAILURE() << "no drag";
      return FALSE;
    }
    Vector2l v{5, 5};
    // This is the control's answer to the hovering data, not the outcome of the drop: a single
    // text with a bad name is taken here and refused only when it is dropped.
    const BOOL bTaken = pmrc->OnMouse(MET_DATA_DRAG_OVER, v);
    if (bDrop) {
      guiDropDragData();
    } else {
      guiCancelDataDrag();
    }
    return bTaken;
  }

  // What SetUp replaced, kept for TearDown.
  FGuiBrowseFiles mrt_pfOldBrowse = nullptr;
  FMessageBoxRunner mrt_pfOldBox = nullptr;
};

// Walks one member through its states in order: none, local, shared, local again as a copy, none.
// Each step starts from the state the step before left behind, so the steps cannot be reordered.
TEST_F(MetaResourceControlTest, TheLineFollowsNewShareAndUnshare) {
  mct_es.es_prfOwner = MakeFile("Levels/Castle.wld", {""});
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  EXPECT_EQ(Shown(pmrc), "(none)");
  EXPECT_EQ(pmrc->mrc_strResourceType, CString("CEmTexture"));
  // Without auto-sharing a new resource is the member's own.
  const INDEX ctAnnounced = mct_aeo[0].eo_ctAnnounced;
  EXPECT_EQ(SendWithText(pmrc, "Message.MRC_Create", "CEmTexture"), 1);
  CEmTexture *ptexNew = mct_aeo[0].eo_ptexFull.Get();
  ASSERT_NE(ptexNew, nullptr);
  // One reference means that the member alone holds the new resource, with no file or leftover
  // pointer sharing it.
  EXPECT_EQ(ptexNew->so_slReferences, 1);
  EXPECT_EQ(mct_aeo[0].eo_ctAnnounced, ctAnnounced + 1);
  EXPECT_EQ(Shown(pmrc), "(local)");
  EXPECT_EQ(StandardMenu(pmrc), "&New|&Browse...|&Locate...|S&hare|N&one|&Save|Save &As...");
  // Sharing puts it into the owner's file under the next free ID; the member keeps it.
  EXPECT_EQ(Send(pmrc, "Message.MRC_Share"), 1);
  EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), ptexNew);
  EXPECT_EQ(ptexNew->GetFile(), mct_es.es_prfOwner);
  // The owner's file was made with one resource, so the shared one is the second.
  EXPECT_EQ(ptexNew->rs_iID, 2);
  EXPECT_EQ(Shown(pmrc), "(shared)");
  EXPECT_EQ(StandardMenu(pmrc), "&New|&Browse...|&Locate...|&Unshare|N&one|&Save|Save &As...");
  // Unsharing points the member at a private copy; the file keeps the original.
  ptexNew->et_iValue = 7;
  EXPECT_EQ(Send(pmrc, "Message.MRC_Unshare"), 1);
  CEmTexture *ptexCopy = mct_aeo[0].eo_ptexFull.Get();
  ASSERT_NE(ptexCopy, nullptr);
  EXPECT_NE(ptexCopy, ptexNew);
  EXPECT_FALSE(ptexCopy->IsInFile());
  EXPECT_EQ(ptexCopy->et_iValue, 7);
  EXPECT_EQ(ptexNew->GetFile(), mct_es.es_prfOwner);
  EXPECT_EQ(Shown(pmrc), "(local)");
  // None drops the reference.
  EXPECT_EQ(Send(pmrc, "Message.MRC_Clear"), 1);
  EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), nullptr);
  EXPECT_EQ(Shown(pmrc), "(none)");
}

// The source has no owner file here, so neither resource can count as "(shared)". A named resource
// shows its name; a file's default resource shows the file name without its folder, "Wall.tex" for
// "Textures/Wall.tex".
TEST_F(MetaResourceControlTest, ResourcesOfOtherFilesShowTheirNameOrTheirFileName) {
  CResourceFile *prfTree = MakeFile("Models/Tree.mdl", {"", "Bark"});
  CResourceFile *prfWall = MakeFile("Textures/Wall.tex", {""});
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  struct Case {
    CResource *prs;
    const char *strShown;
  };
  const Case acs[] = {
      {prfTree->GetResourceByName("Bark").Get(), "Bark"},
      {prfWall->GetDefaultResource().Get(), "Wall.tex"},
  };
  for (const Case &c : acs) {
    // The member is set behind the control's back; Shown updates the control before it reads the
    // caption.
    mct_aeo[0].eo_ptexFull = static_cast<CEmTexture *>(c.prs);
    EXPECT_EQ(Shown(pmrc), c.strShown);
  }
}

TEST_F(MetaResourceControlTest, ASourceWithoutObjectsSaysNoData) {
  CMetaResourceControl *pmrc = Make("eo_ptexFull", "Control.MetaResource");
  ASSERT_NE(pmrc, nullptr);
  // Flags are present while the source has an object, which gives the later check for 0 its
  // meaning.
  EXPECT_NE(pmrc->mrc_ulResourceFlags, 0UL);
  // The path was made while the source had its object; bound again without one.
  mct_es.es_apeo.clear();
  pmrc->SetDataPath(*pmrc->GetDataPath(), "");
  EXPECT_EQ(std::string(pmrc->GetCaption().ConstData()), "(No data)");
  EXPECT_EQ(pmrc->mrc_ulResourceFlags, 0UL);
  // A further update without objects reports FALSE and must leave the caption standing.
  EXPECT_FALSE(pmrc->UpdateFromData());
  EXPECT_EQ(std::string(pmrc->GetCaption().ConstData()), "(No data)");
}

// Each case gets its own preferences, control and, where asked for, a resource created by message.
// The same member under both settings of gp_bForceMDCodeNames shows what the flags hide:
// eo_ptexNoSave goes from two entries to seven.
TEST_F(MetaResourceControlTest, TheMenuFollowsTheMemberFlags) {
  struct Case {
    const char *strMember;
    bool bResource;
    bool bShowAll;
    const char *strMenu;
  };
  const Case acs[] = {
      // New and browse, but neither none nor delete: no "N&one".
      {"eo_ptexBrowse", false, false, "&New|&Browse...|&Locate..."},
      {"eo_ptexBrowse", true, false, "&New|&Browse...|&Locate...|S&hare|&Save|Save &As..."},
      // Don't save: neither save entry.
      {"eo_ptexNoSave", true, false, "S&hare|N&one"},
      // Auto-shared members offer no sharing.
      {"eo_ptexAuto", true, false, "&New|&Save|Save &As..."},
      // Showing all offers everything the resource's state allows.
      {"eo_ptexNoSave", true, true, "&New|&Browse...|&Locate...|S&hare|N&one|&Save|Save &As..."},
      {"eo_ptexNoSave", false, true, "&New|&Browse...|&Locate...|N&one"},
  };
  for (const Case &c : acs) {
    CGuiPreferences *pgp = static_cast<CGuiPreferences *>(guiCreateGuiPreferences());
    pgp->gp_bForceMDCodeNames = c.bShowAll;
    guiSetGuiPreferences(pgp);
    // These two members occur in more than one case, so a resource from an earlier case would
    // spoil one that expects null. eo_ptexAuto occurs once and needs no reset.
    for (Ptr<CEmTexture> *pp : {&mct_aeo[0].eo_ptexBrowse, &mct_aeo[0].eo_ptexNoSave}) *pp = nullptr;
    CMetaResourceControl *pmrc = Make(c.strMember);
    ASSERT_NE(pmrc, nullptr);
    // The message creates a resource even where the menu offers no "&New", as for eo_ptexNoSave:
    // the flags decide what is offered, not what the message does.
    if (c.bResource) SendWithText(pmrc, "Message.MRC_Create", "CEmTexture");
    EXPECT_EQ(StandardMenu(pmrc), c.strMenu) << c.strMember << (c.bShowAll ? " all" : "");
    // Destroyed in each round so that the next case binds a new control under the new preferences.
    guiDestroyNode(pmrc);
  }
}

TEST_F(MetaResourceControlTest,
       CreatingSharesIntoTheOwnersFileOnlyForAutoSharedMembersAndRefusesOtherClasses) {
  // The file has to be known before creating, because an auto-shared resource goes straight into
  // it. With eo_ptexFull and the same kind of file, a new resource stays local until it is shared.
  mct_es.es_prfOwner = MakeFile("Levels/Castle.wld", {""});
  CMetaResourceControl *pmrcAuto = Make("eo_ptexAuto");
  ASSERT_NE(pmrcAuto, nullptr);
  SendWithText(pmrcAuto, "Message.MRC_Create", "CEmTexture");
  ASSERT_NE(mct_aeo[0].eo_ptexAuto.Get(), nullptr);
  EXPECT_EQ(mct_aeo[0].eo_ptexAuto->GetFile(), mct_es.es_prfOwner);
  EXPECT_EQ(Shown(pmrcAuto), "(shared)");
  // A class that is not the member's, and one that does not exist: logged, the member unchanged.
  CEmTexture *ptexBefore = mct_aeo[0].eo_ptexAuto.Get();
  for (const char *strClass : {"CEmSound", "CNoSuchClass"}) {
    // Marked in each round, so the error from the first class name cannot satisfy the check for
    // the second.
    MarkLog();
    // A refused class still counts as handled and returns 1; a message without a usable class name
    // returns 0 further down.
    EXPECT_EQ(SendWithText(pmrcAuto, "Message.MRC_Create", strClass), 1);
    EXPECT_TRUE(Logged(CMT_ERROR, "Error creating resource object")) << strClass;
    EXPECT_EQ(mct_aeo[0].eo_ptexAuto.Get(), ptexBefore);
  }
  // Without a class name the message is not handled.
  EXPECT_EQ(Send(pmrcAuto, "Message.MRC_Create"), 0);
  EXPECT_EQ(SendWithText(pmrcAuto, "Message.MRC_Create", ""), 0);
  EXPECT_EQ(mct_aeo[0].eo_ptexAuto.Get(), ptexBefore);
}

// es_prfOwner stays null, so there is no file to share into. The message is still handled and
// returns 1; the failure shows in the log, and the resource stays private.
TEST_F(MetaResourceControlTest, SharingWithoutAKnownFileIsLoggedAndChangesNothing) {
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  SendWithText(pmrc, "Message.MRC_Create", "CEmTexture");
  CEmTexture *ptex = mct_aeo[0].eo_ptexFull.Get();
  ASSERT_NE(ptex, nullptr);
  EXPECT_EQ(Send(pmrc, "Message.MRC_Share"), 1);
  EXPECT_TRUE(Logged(CMT_ERROR, "Cannot share the resource, because its file is unknown."));
  EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), ptex);
  EXPECT_FALSE(ptex->IsInFile());
}

TEST_F(MetaResourceControlTest, ADroppedResourcePathSetsTheMemberAndTwoItemsAreRefused) {
  CResourceFile *prfTree = MakeFile("Models/Tree.mdl", {"", "Bark"});
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  // Two items are refused while hovering, even though both name existing resources, since the
  // member can hold just one. The drag is cancelled, not dropped.
  EXPECT_FALSE(DragOver(pmrc, {"Models/Tree.mdl|Bark", "Models/Tree.mdl"}, FALSE));
  EXPECT_FALSE(DragOver(pmrc, {}, FALSE));
  EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), nullptr);
  const INDEX ctAnnounced = mct_aeo[0].eo_ctAnnounced;
  EXPECT_TRUE(DragOver(pmrc, {"Models/Tree.mdl|Bark"}, TRUE));
  EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), prfTree->GetResourceByName("Bark").Get());
  // A drop announces the change exactly once.
  EXPECT_EQ(mct_aeo[0].eo_ctAnnounced, ctAnnounced + 1);
  EXPECT_EQ(Shown(pmrc), "Bark");
  // The file alone names its default resource.
  EXPECT_TRUE(DragOver(pmrc, {"Models/Tree.mdl"}, TRUE));
  EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), prfTree->GetDefaultResource().Get());
}

TEST_F(MetaResourceControlTest, BadDroppedNamesAreLoggedAndLeaveTheMember) {
  MakeFile("Models/Tree.mdl", {"", "Bark"});
  MakeFile("Sounds/Bell.wav", {""});
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  CResourceFile *prfWall = MakeFile("Textures/Wall.tex", {""});
  // The member starts with a resource rather than null, so a bad name that wrongly cleared it
  // would be noticed.
  mct_aeo[0].eo_ptexFull = static_cast<CEmTexture *>(prfWall->GetDefaultResource().Get());
  // Among these are a missing file, an existing file without the named resource ("Leaf" in
  // Tree.mdl), and a resource name without a file.
  const char *const astrBad[] = {"", "|", "Models/Missing.mdl|Bark", "Models/Tree.mdl|Leaf", "|Bark"};
  for (const char *strBad : astrBad) {
    MarkLog();
    // Hovering succeeds because there is one text; the name is resolved at the drop, where the
    // error is logged.
    EXPECT_TRUE(DragOver(pmrc, {strBad}, TRUE)) << strBad;
    EXPECT_TRUE(Logged(CMT_ERROR, "")) << strBad;
    EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), prfWall->GetDefaultResource().Get()) << strBad;
  }
}

// The steps build on each other: browsing sets the member to "Bark", and that is the resource
// whose file Locate then starts from.
TEST_F(MetaResourceControlTest, BrowseAndLocateAskTheFileDialogAndTakeTheChosenResource) {
  CResourceFile *prfTree = MakeFile("Models/Tree.mdl", {"", "Bark"});
  CResourceFile *prfWall = MakeFile("Textures/Wall.tex", {""});
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  g_bs.bs_strAnswer = "Models/Tree.mdl|Bark";
  EXPECT_EQ(Send(pmrc, "Message.MRC_Browse"), 1);
  EXPECT_EQ(g_bs.bs_ulPurpose, ULONG(RBP_OPEN_RESOURCE));
  EXPECT_FALSE(g_bs.bs_bLocate);
  EXPECT_EQ(g_bs.bs_strStart, "");
  EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), prfTree->GetResourceByName("Bark").Get());
  // Locate starts at the current resource's file.
  g_bs.bs_strAnswer = "Textures/Wall.tex";
  EXPECT_EQ(Send(pmrc, "Message.MRC_Locate"), 1);
  EXPECT_TRUE(g_bs.bs_bLocate);
  // The start path is the file alone; the "|Bark" part of the current resource is not passed on.
  EXPECT_EQ(g_bs.bs_strStart, "Models/Tree.mdl");
  EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), prfWall->GetDefaultResource().Get());
  // A cancelled dialog changes nothing.
  g_bs.bs_bCancel = true;
  Send(pmrc, "Message.MRC_Browse");
  EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), prfWall->GetDefaultResource().Get());
}

// The three refusals have different grounds: a read-only file on disk, an existing file whose
// replacement is declined, and a loaded file holding another class. The files and the member are
// checked afterwards, so a partial write would show.
TEST_F(MetaResourceControlTest, SaveAsRefusesReadOnlyFilesOtherClassesAndACancelledReplaceAndWritesNothing) {
  std::filesystem::create_directories(std::filesystem::path(gtf_tdPrefix.Path()) / "Textures");
  const std::filesystem::path pathLocked =
      std::filesystem::path(gtf_tdPrefix.Path()) / "Textures" / "Locked.tex";
  const std::filesystem::path pathTaken =
      std::filesystem::path(gtf_tdPrefix.Path()) / "Textures" / "Taken.tex";
  // The temporary stream closes at the end of its statement, so "old" is on disk before write
  // permission is taken away below.
  for (const std::filesystem::path &path : {pathLocked, pathTaken}) std::ofstream(path) << "old";
  std::filesystem::permissions(pathLocked, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  CResourceFile *prfSound = memNew<CResourceFile>();
  prfSound->AddResource(memNew<CEmSound>(), -1);
  // Bell.tex exists in memory only, so its refusal comes from the class of the loaded resource and
  // not from a check on disk.
  prfSound->SetFileName("Sounds/Bell.tex");
  // Added to the fixture's list by hand because it was not made by MakeFile, and nothing in this
  // test deletes it.
  mct_aprfFiles.push_back(prfSound);
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  SendWithText(pmrc, "Message.MRC_Create", "CEmTexture");
  CEmTexture *ptex = mct_aeo[0].eo_ptexFull.Get();
  ASSERT_NE(ptex, nullptr);
  struct Case {
    const char *strChosen;
    const char *strBox;
  };
  const Case acs[] = {
      {"Textures/Locked.tex",
       "File \"Textures/Locked.tex\" is read only.\nCan't perform \"Save As\" operation."},
      {"Textures/Taken.tex", "File \"Textures/Taken.tex\" already exists.\nDo you want to replace it?"},
      {"Sounds/Bell.tex", "You can't save over resource of different type."},
  };
  for (const Case &c : acs) {
    g_astrBoxes.clear();
    g_bs.bs_strAnswer = c.strChosen;
    EXPECT_EQ(Send(pmrc, "Message.MRC_SaveAs"), 1);
    EXPECT_EQ(g_bs.bs_ulPurpose, ULONG(RBP_SAVE_RESOURCE));
    // An ASSERT, since the next line reads the first element and would be out of bounds if no box
    // had appeared.
    ASSERT_EQ(g_astrBoxes.size(), 1u) << c.strChosen;
    EXPECT_EQ(g_astrBoxes[0], c.strBox);
    EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), ptex) << c.strChosen;
  }
  // These are the flags of the last box, the one about the different type.
  EXPECT_NE(g_ulBoxFlags & MBF_STOP_IMG, 0UL);
  for (const std::filesystem::path &path : {pathLocked, pathTaken}) {
    std::ifstream is(path);
    std::string str;
    is >> str;
    EXPECT_EQ(str, "old") << path;
  }
  EXPECT_TRUE(mdtIsDerivedFrom(prfSound->GetDefaultResource()->mdGetDataType(), CEmSound::mdGetStaticType()));
  CString strMapped;
  // No resource file may stay registered under a refused name, or later lookups would find a file
  // that was never saved.
  EXPECT_EQ(resFindFile("Textures/Taken.tex", strMapped), nullptr);
  EXPECT_EQ(resFindFile("Textures/Locked.tex", strMapped), nullptr);
  // Write permission is given back so that the temporary directory can be removed; some platforms
  // refuse to delete a read-only file.
  std::filesystem::permissions(pathLocked, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

// Functions are registered for the texture class, for its base and for an unrelated class. The
// first two apply to a texture, so the menu lists "Sharpen" and "Inspect" but not "Muffle".
TEST_F(MetaResourceControlTest, MetaFunctionsOfTheClassAreOfferedAndRunByIndex) {
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  SendWithText(pmrc, "Message.MRC_Create", "CEmTexture");
  EXPECT_EQ(StandardMenu(pmrc).find("A&dditional"), std::string::npos);
  guiRegisterMetaFunction(CEmTexture::mdGetStaticType(), "Sharpen", &RecordMetaFunction, nullptr);
  guiRegisterMetaFunction(CResource::mdGetStaticType(), "Inspect", &RecordMetaFunction, nullptr);
  guiRegisterMetaFunction(CEmSound::mdGetStaticType(), "Muffle", &RecordMetaFunction, nullptr);
  EXPECT_EQ(StandardMenu(pmrc), "&New|&Browse...|&Locate...|S&hare|N&one|&Save|Save &As...|A&dditional");
  EXPECT_EQ(FilledCaptions([&](IMenuPanel *pimp) { pmrc->FillAdditionalMenu(pimp); }), "Sharpen|Inspect");
  g_ctMetaCalls = 0;
  guiPushCmdArgs();
  // Indices count from 0 through the applicable functions, so 1 is "Inspect". The arguments go
  // into a pushed frame that must be popped after sending.
  guiAddCmdArgINDEX(1);
  EXPECT_EQ(guiSendMessage(pmrc, IDENT("Message.CustomMetaFunction")), 1);
  guiPopCmdArgs();
  EXPECT_EQ(g_ctMetaCalls, 1);
  EXPECT_EQ(g_pMetaTarget, mct_aeo[0].eo_ptexFull.Get());
  EXPECT_EQ(g_pMetaContext, pmrc->GetDataPath());
  // An index outside the list and an argument that is no INDEX run nothing; the latter is not handled.
  guiPushCmdArgs();
  // Two functions apply, with indices 0 and 1, so 2 is the first one outside. The message is still
  // handled; it just runs nothing.
  guiAddCmdArgINDEX(2);
  EXPECT_EQ(guiSendMessage(pmrc, IDENT("Message.CustomMetaFunction")), 1);
  guiPopCmdArgs();
  EXPECT_EQ(SendWithText(pmrc, "Message.CustomMetaFunction", "1"), 0);
  EXPECT_EQ(g_ctMetaCalls, 1);
  // The registrations are global and would otherwise outlive this test.
  guiClearMetaFunctions();
}

} // namespace

namespace {

TEST_F(MetaResourceControlTest, AValueOfAnotherKindIsLoadedOnceUntilTheStampMoves) {
  // The stamp moves before the control exists, so the age checked below has to be taken from the
  // source.
  mct_es.MarkChanged();
  mct_es.MarkChanged();
  CMetaResourceControl *pmrc = Make("eo_iPlain");
  ASSERT_NE(pmrc, nullptr);
  EXPECT_EQ(pmrc->mrc_iOBIAge, INDEX(mct_es.GetStamp()));
  EXPECT_EQ(pmrc->mrc_strResourceType, CString(""));
  EXPECT_FALSE(pmrc->UpdateFromData());
}

// Covers both outcomes of Save As. Over a loaded file, the contents go into the resource that file
// already has and the member is pointed at it; under a new path, a new file receives a copy.
TEST_F(MetaResourceControlTest, SaveAsOverALoadedFileSavesThatFileAndSaveAsElsewhereMakesOne) {
  // Registered first in the tests here that really write resource files or load them from disk.
  resRegisterResourceFileType();
  CResourceFile *prfLoaded = MakeFile("Textures/Loaded.tex", {""});
  CEmTexture *ptexLoaded = static_cast<CEmTexture *>(prfLoaded->GetDefaultResource().Get());
  ptexLoaded->et_iValue = 1;
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  SendWithText(pmrc, "Message.MRC_Create", "CEmTexture");
  mct_aeo[0].eo_ptexFull->et_iValue = 5;
  g_bs.bs_strAnswer = "Textures/Loaded.tex";
  Send(pmrc, "Message.MRC_SaveAs");
  EXPECT_TRUE(g_astrBoxes.empty());
  // The loaded object itself is kept and its value goes from 1 to 5, so other holders of that
  // resource see the new contents as well.
  EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), ptexLoaded);
  EXPECT_EQ(ptexLoaded->et_iValue, 5);
  INDEX ctOfPath = 0;
  for (CResourceFile *prf : resGetFiles())
    ctOfPath += prf->GetFileName() == CString("Textures/Loaded.tex") ? 1 : 0;
  // Saving must reuse the loaded file; a second file object under the same path would make lookups
  // by name ambiguous.
  EXPECT_EQ(ctOfPath, 1);
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(gtf_tdPrefix.Path()) / "Textures" / "Loaded.tex"));
  // A path no file is loaded from gets a file of its own holding a copy.
  ptexLoaded->et_iValue = 9;
  g_bs.bs_strAnswer = "Textures/Fresh.tex";
  Send(pmrc, "Message.MRC_SaveAs");
  CEmTexture *ptexFresh = mct_aeo[0].eo_ptexFull.Get();
  ASSERT_NE(ptexFresh, nullptr);
  EXPECT_NE(ptexFresh, ptexLoaded);
  EXPECT_EQ(ptexFresh->et_iValue, 9);
  EXPECT_EQ(ptexFresh->GetFileName(), CString("Textures/Fresh.tex"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(gtf_tdPrefix.Path()) / "Textures" / "Fresh.tex"));
  // The control made this file, so it has to be added to the fixture's list by hand.
  mct_aprfFiles.push_back(ptexFresh->GetFile());
  EXPECT_EQ(Shown(pmrc), "Fresh.tex");
}

} // namespace

namespace {

// Files that the metadata and resource-file readers are fuzzed with, dropped by name: each is refused with
// the loader's error and the member keeps its resource.
TEST_F(MetaResourceControlTest, DroppedFuzzCorpusFilesAreRefusedWithTheLoadersError) {
  resRegisterResourceFileType();
  CResourceFile *prfWall = MakeFile("Textures/Wall.tex", {""});
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  mct_aeo[0].eo_ptexFull = static_cast<CEmTexture *>(prfWall->GetDefaultResource().Get());
  // The corpus is copied below the test's own directory because dropped names are resolved
  // relative to it.
  const std::filesystem::path pathCorpus = std::filesystem::path(gtf_tdPrefix.Path()) / "Corpus";
  std::filesystem::create_directories(pathCorpus);
  INDEX ctFiles = 0;
  for (const char *strTarget : {"metadata", "resource_file"}) {
    for (const auto &de :
         std::filesystem::directory_iterator(std::filesystem::path(TELMORA_FUZZ_CORPUS_DIR) / strTarget)) {
      // The prefix keeps equal file names in the two corpus folders apart; copy_file fails if the
      // destination already exists.
      const std::string strName = std::string(strTarget) + "-" + de.path().filename().string();
      std::filesystem::copy_file(de.path(), pathCorpus / strName);
      // Each file is asked for its default resource and for a named one, so both ways of resolving
      // a name meet the bad data.
      for (const std::string &strDropped : {"Corpus/" + strName, "Corpus/" + strName + "|Bark"}) {
        MarkLog();
        EXPECT_TRUE(DragOver(pmrc, {strDropped}, TRUE)) << strDropped;
        EXPECT_TRUE(Logged(CMT_ERROR, "")) << strDropped;
        EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), prfWall->GetDefaultResource().Get()) << strDropped;
      }
      ctFiles++;
    }
  }
  // Without this count, an empty corpus would let the test pass without having checked anything.
  EXPECT_GT(ctFiles, 0);
}

} // namespace

namespace {

// Uses real button input through the window rather than calling OnMouse. The member's flags leave
// out the new, browse and save entries, so the standard menu is short.
TEST_F(MetaResourceControlTest, TheLeftButtonOpensTheStandardMenuAndTheRightButtonTheAdditionalOne) {
  CMetaResourceControl *pmrc = Make("eo_ptexNoSave", "Control.MetaResource");
  ASSERT_NE(pmrc, nullptr);
  SendWithText(pmrc, "Message.MRC_Create", "CEmTexture");
  guiRegisterMetaFunction(CEmTexture::mdGetStaticType(), "Sharpen", &RecordMetaFunction, nullptr);
  // Lets pending GUI work finish before the clicks, which are aimed at fixed window coordinates.
  EXPECT_TRUE(StepUntilIdle());
  InjectMouseButton(50, 18, HMB_LEFT, TRUE);
  InjectMouseButton(50, 18, HMB_LEFT, FALSE);
  EXPECT_EQ(TopMenuCaptions(), "S&hare|N&one|A&dditional");
  Send(pmrc, "Message.ModificationRequested");
  EXPECT_EQ(TopMenuCaptions(), "S&hare|N&one|A&dditional");
  // The standard menu is closed first; it would otherwise still be open when the right button is
  // pressed.
  guiDestroyObject(guiGetTopMenu());
  InjectMouseButton(50, 18, HMB_RIGHT, TRUE);
  InjectMouseButton(50, 18, HMB_RIGHT, FALSE);
  EXPECT_EQ(TopMenuCaptions(), "Sharpen");
  // Its item runs the function through the command, with the resource and the control's data path.
  CStaticStackArray<CGuiNode *> apgn;
  guiGetTopMenu()->GetEntries(apgn);
  ASSERT_EQ(apgn.Count(), 1);
  // Checks the class before the unchecked cast below.
  ASSERT_TRUE(guiIsOfClass(apgn[0], CMenuItem::mdGetStaticType()));
  g_ctMetaCalls = 0;
  static_cast<CMenuItem *>(apgn[0])->ExecuteItem();
  // The item issues a command, so the GUI is stepped before the call is counted.
  EXPECT_TRUE(StepUntilIdle());
  EXPECT_EQ(g_ctMetaCalls, 1);
  EXPECT_EQ(g_pMetaTarget, mct_aeo[0].eo_ptexNoSave.Get());
  EXPECT_EQ(g_pMetaContext, pmrc->GetDataPath());
  guiClearMetaFunctions();
}

} // namespace

namespace {

// The same calls are made without and with a resource. The member is assigned directly, and the
// control answers for the new value without an explicit update by the test.
TEST_F(MetaResourceControlTest, TheInfoTipAndTheSourceFilesAreTheResources) {
  CResourceFile *prfWall = MakeFile("Textures/Wall.tex", {""});
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  Vector2l v{5, 5};
  CStaticStackArray<CString> astrFiles;
  // Without a resource there is nothing to show or open.
  EXPECT_FALSE(pmrc->OnMouse(MET_REQUEST_INFOTIP, v));
  EXPECT_FALSE(pmrc->OnCreateInfoTip());
  EXPECT_FALSE(pmrc->GetSourceFiles(astrFiles, FALSE));
  EXPECT_EQ(astrFiles.Count(), 0);
  mct_aeo[0].eo_ptexFull = static_cast<CEmTexture *>(prfWall->GetDefaultResource().Get());
  EXPECT_TRUE(pmrc->OnMouse(MET_REQUEST_INFOTIP, v));
  EXPECT_TRUE(pmrc->GetSourceFiles(astrFiles, FALSE));
  ASSERT_EQ(astrFiles.Count(), 1);
  EXPECT_EQ(astrFiles[0], CString("Textures/Wall.tex"));
}

// The counterpart of the dropped bad names: the dialog reports success, so refusing the name is up
// to the control.
TEST_F(MetaResourceControlTest, BadChosenNamesAreLoggedAndLeaveTheMember) {
  CResourceFile *prfWall = MakeFile("Textures/Wall.tex", {""});
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  mct_aeo[0].eo_ptexFull = static_cast<CEmTexture *>(prfWall->GetDefaultResource().Get());
  for (const char *strBad : {"", "|", "Textures/Missing.tex"}) {
    MarkLog();
    g_bs.bs_strAnswer = strBad;
    Send(pmrc, "Message.MRC_Browse");
    EXPECT_TRUE(Logged(CMT_ERROR, "")) << strBad;
    EXPECT_EQ(mct_aeo[0].eo_ptexFull.Get(), prfWall->GetDefaultResource().Get()) << strBad;
  }
}

} // namespace

namespace {

TEST_F(MetaResourceControlTest, SaveWritesTheResourcesOwnFileAndAPrivateResourceIsSavedAs) {
  resRegisterResourceFileType();
  CResourceFile *prfWall = MakeFile("Textures/Wall.tex", {""});
  CMetaResourceControl *pmrc = Make("eo_ptexFull");
  ASSERT_NE(pmrc, nullptr);
  mct_aeo[0].eo_ptexFull = static_cast<CEmTexture *>(prfWall->GetDefaultResource().Get());
  const std::filesystem::path pathWall = std::filesystem::path(gtf_tdPrefix.Path()) / "Textures" / "Wall.tex";
  // MakeFile makes its file in memory only, so finding it on disk after the message proves that
  // Save wrote it.
  EXPECT_FALSE(std::filesystem::exists(pathWall));
  Send(pmrc, "Message.MRC_Save");
  EXPECT_EQ(g_bs.bs_ctCalls, 0);
  EXPECT_TRUE(std::filesystem::exists(pathWall));
  // A resource of no file has nothing to save into: Save asks for a name as Save As does.
  // The dialog is captioned with the group of the class's resource type.
  resCreateResourceTypeRegistry();
  // The second text, "Test textures", is the group that turns up in the expected caption "Save
  // Test textures as...". The registry is created for this part alone and deleted right after the
  // message.
  resRegisterResourceType("CEmTexture", "Test textures", "*.tex", "CEmTexture", "Test texture");
  // The source has no owner file and the member is not auto-shared, so the new resource belongs to
  // no file.
  SendWithText(pmrc, "Message.MRC_Create", "CEmTexture");
  // Cancelling is enough here: the caption and purpose are recorded before the dialog returns, and
  // nothing is written.
  g_bs.bs_bCancel = true;
  Send(pmrc, "Message.MRC_Save");
  resDeleteResourceTypeRegistry();
  EXPECT_EQ(g_bs.bs_ctCalls, 1);
  EXPECT_EQ(g_bs.bs_ulPurpose, ULONG(RBP_SAVE_RESOURCE));
  EXPECT_EQ(g_bs.bs_strCaption, "Save Test textures as...");
  EXPECT_FALSE(mct_aeo[0].eo_ptexFull->IsInFile());
}

} // namespace

namespace {

TEST_F(MetaResourceControlTest, OnlyTheFramedKindHasABorder) {
  struct Case {
    const char *strKind;
    bool bFramed;
  };
  const Case acs[] = {{"Control.MetaResource", true}, {"Control.MetaResource_Naked", false}};
  for (const Case &c : acs) {
    CMetaResourceControl *pmrc = Make("eo_ptexFull", c.strKind);
    ASSERT_NE(pmrc, nullptr);
    // Looks the decorator up on the node itself, so the difference between the two kinds is
    // checked without painting.
    EXPECT_EQ(IBorderDecorator::Find(guiGetNodeInterface(pmrc), IDENT()) != nullptr, c.bFramed) << c.strKind;
    guiDestroyNode(pmrc);
  }
}

} // namespace
