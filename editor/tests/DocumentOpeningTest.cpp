// Opening and creating documents: finding the panel that shows a file already, the types the registry picks,
// bad files that leave no panel, the browse masks, the document commands and the window menu.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "core/io/FileSystem.h"
#include "core/resources/Resource.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/resources/Variant.h"
#include "core/testing/LogWatch.h"
#include "editor/DocumentGroup.h"
#include "editor/DocumentOpening.h"
#include "editor/DocumentPanel.h"
#include "editor/DocumentTypes.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/core/ResourceMasks.h"
#include "gui/core/SkinRegistries.h"
#include "gui/panels/MDIPanel.h"
#include "gui/panels/MenuPanel.h"
#include "gui/testing/GuiTestFixture.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Counts the calls of CNameDocument::LoadFromFile, failed ones included. The tests use it to tell
// a panel that was found again from one that loaded the file anew.
INDEX &Loads() {
  static INDEX s_ct = 0;
  return s_ct;
}

// A document of names: it loads a file that exists and is no folder, fails on "fail" in the name and throws
// on "throw"; a new one titles itself "Doc n".
class CNameDocument : public CDocumentPanel {
public:
  CString nd_strFile;
  BOOL InitializeDocument() override { return TRUE; }
  void GetFileName(CString &str) override { str = nd_strFile; }
  BOOL LoadFromFile(const VirtualResource &vr) override {
    Loads()++;
    const std::string strName = vr.vr_strFileName.ConstData();
    // The name decides before the disk is looked at, so "Data/throw.tdoc" and "Data/fail.tdoc"
    // fail although both files exist. That separates a document that cannot load from a file that
    // is missing.
    if (strName.find("throw") != std::string::npos) errThrowF("Broken document '%1'", vr.vr_strFileName);
    if (strName.find("fail") != std::string::npos) return FALSE;
    if (!filFileExists(vr.vr_strFileName) || filIsDirectory(vr.vr_strFileName)) return FALSE;
    // Stored after the checks have passed, so a document that failed to load never claims the
    // file's name.
    nd_strFile = vr.vr_strFileName;
    return TRUE;
  }
  BOOL InitializeNew() override {
    // Runs on for the whole process and is not reset between tests. Tests must read a title from
    // its panel and not count on a certain number.
    static INDEX s_ctNew = 0;
    SetTitle(CString("Doc ") + CString(std::to_string(++s_ctNew).c_str()));
    return TRUE;
  }
};

// A document of a resource file, read by the engine's resource readers.
class CResourceFileDocument : public CDocumentPanel {
public:
  CString rfd_strFile;
  CResource *rfd_pres = nullptr;
  BOOL InitializeDocument() override { return TRUE; }
  void GetFileName(CString &str) override { str = rfd_strFile; }
  CResource *GetResource() override { return rfd_pres; }
  BOOL LoadFromFile(const VirtualResource &vr) override {
    // The reader can refuse a file by returning null or by throwing. An exception is not caught
    // here and goes on to whoever opens the document.
    CResourceFile *prf = resObtainFile(vr.vr_strFileName);
    if (prf == nullptr) return FALSE;
    rfd_strFile = vr.vr_strFileName;
    rfd_pres = prf->GetDefaultResource().Get();
    return TRUE;
  }
  // Leaves rfd_strFile alone, so a document filled this way knows no file name. The default
  // resource test expects a name, which shows that such a resource is opened through LoadFromFile.
  BOOL LoadFromResource(CResource *pres) override {
    rfd_pres = pres;
    return TRUE;
  }
};

CGuiObject *CreateNameDocument() { return memNew<CNameDocument>(); }
CGuiObject *CreateResourceFileDocument() {
  return memNew<CResourceFileDocument>();
}

// The file dialog as the test scripts it: it notes what it is offered and chooses the scripted names.
struct CScriptedBrowser {
  // What the last browse offered, one string for each mask in the form caption|pattern|text. The
  // list sits behind a function so that the static Browse can reach it.
  static std::vector<std::string> &Masks() {
    static std::vector<std::string> s_astr;
    return s_astr;
  }
  static std::string &Identifier() {
    static std::string s_str;
    return s_str;
  }
  // The files the next browse will return. It keeps its content until a test changes it, and SetUp
  // empties it.
  static std::vector<std::string> &Chosen() {
    static std::vector<std::string> s_astr;
    return s_astr;
  }
  static BOOL Browse(const char *, IDENT idInstance, ULONG, const CString &, const CStaticStackArray<ResourceMask> &arm,
                     CStaticStackArray<VirtualResource> &avr, BOOL, BOOL, BOOL, FLOAT, FLOAT) {
    // Cleared on each call, so the masks of two browses never mix.
    Masks().clear();
    for (INDEX i = 0; i < arm.Count(); i++) {
      Masks().push_back(std::string(arm[i].rm_strCaption.ConstData()) + "|" + arm[i].rm_strFileMask.ConstData() +
                        "|" + arm[i].rm_strText.ConstData());
    }
    Identifier() = idInstance.ConstData();
    for (const std::string &str : Chosen()) avr.Push(VirtualResource(str.c_str(), ""));
    // With nothing scripted this returns FALSE, as a cancelled dialog would.
    return !Chosen().empty();
  }
};

class DocumentOpening : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(400, 300);
    RegisterKind("DocOpenTest.Names", &CreateNameDocument);
    RegisterKind("DocOpenTest.ResourceFile", &CreateResourceFileDocument);
    // Done after the engine start, so types registered by the start go too. The tests compare
    // complete mask lists and need the three types below to be the whole table.
    guiGetDocumentTypeTable().Clear();
    // The order of these three calls is the order in which the masks are expected later. The first
    // two types share one panel kind and differ in their masks, so a test can see which type's
    // masks were offered.
    AddType("Test.Names", "DocOpenTest.Names", "Name documents", "*.tdoc");
    AddType("Test.Other", "DocOpenTest.Names", "Other documents", "*.odoc");
    AddType("Test.ResourceFile", "DocOpenTest.ResourceFile", "Resource files", "*.fnt");
    do_pimdi = guiCreateMDIPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(Box2l{0, 0, 400, 300}),
                                 IDENT("MDI"));
    ASSERT_NE(do_pimdi, nullptr);
    // Documents opened without a parent land in this panel, and it is also where an already open
    // file is searched for.
    guiSetMDIPanel(do_pimdi);
    do_pfOldBrowse = guiSetBrowseFilesFunction(&CScriptedBrowser::Browse);
    // New preferences for each test, so the list of recent files starts out empty and can be
    // compared as a whole.
    guiSetGuiPreferences(static_cast<CGuiPreferences *>(guiCreateGuiPreferences()));
    // Files are written below the temporary folder of the fixture, while the tests open them by
    // relative names such as "Data/Notes.tdoc".
    std::filesystem::create_directories(std::filesystem::path(gtf_tdPrefix.Path()) / "Data");
    Loads() = 0;
    CScriptedBrowser::Chosen().clear();
  }
  void TearDown() override {
    // The browse function and the MDI panel are global settings. They are put back before the base
    // class takes the gui down, so nothing points at a destroyed panel.
    guiSetBrowseFilesFunction(do_pfOldBrowse);
    guiSetMDIPanel(nullptr);
    guiGetDocumentTypeTable().Clear();
    CGuiTestFixture::TearDown();
  }
  static void RegisterKind(const char *strKind, FCreateGuiObject pfCreate) {
    // TearDown does not take the kinds out again, so from the second test on they may be
    // registered already and must not be registered twice.
    if (guiFindObjectKind(IDENT(strKind)) == nullptr) {
      guiRegisterObjectKind(IDENT(strKind), IDENT("Document.Base"), pfCreate, &CreateDocumentInterface,
                            &InitializeNothing, nullptr, &ClassInitNothing);
    }
  }
  static void AddType(const char *strType, const char *strKind, const char *strDescription, const char *strPattern) {
    CDocumentTypeInfo *pdti = guiAddDocumentType();
    pdti->dti_idDocumentType = IDENT(strType);
    pdti->dti_idPanelKind = IDENT(strKind);
    pdti->dti_strMaskDescription = strDescription;
    pdti->dti_strMaskPattern = strPattern;
    // The description doubles as the browser's identifier, which is why a browse for Test.Names is
    // expected to arrive as "Name documents".
    pdti->dti_strBrowserDataID = strDescription;
  }
  INDEX OpenCount() {
    // Panels are destroyed first and deleted later. Clearing them out before counting keeps a
    // panel that is already on its way out from being counted as open.
    guiDeleteDestroyedObjects();
    CStaticStackArray<IDocumentPanel *> apidp;
    do_pimdi->GetDocuments(apidp);
    return apidp.Count();
  }
  static std::vector<std::string> RecentFiles() {
    std::vector<std::string> astr;
    const CGuiPreferences *pgp = guiGetGuiPreferences();
    for (INDEX i = 0; i < pgp->gp_astrRecentFiles.Count(); i++) astr.push_back(pgp->gp_astrRecentFiles[i].ConstData());
    return astr;
  }
  static IDocumentPanel *Open(const char *strFile, const char *strType = "", CGuiNode *pgnParent = nullptr) {
    // When strType is left out, the registry picks the type by the file's name. When pgnParent is
    // null, the document goes into the MDI panel.
    return guiOpenDocument(VirtualResource(strFile, ""), IDENT(strType), pgnParent);
  }
  // Looks for a part of a text, since a logged message may hold more than the reason a test asks
  // for.
  static BOOL Logged(const CLogWatch &lw, const std::string &strPart) {
    for (const std::string &str : lw.Texts()) {
      if (str.find(strPart) != std::string::npos) return TRUE;
    }
    return FALSE;
  }

  IMDIPanel *do_pimdi = nullptr;
  FGuiBrowseFiles do_pfOldBrowse = nullptr;
};

TEST_F(DocumentOpening, TheSameFileInAnotherCaseGivesTheOpenPanelAndAnotherParentANewOne) {
  gtf_tdPrefix.Write("Data/Notes.tdoc", "notes");
  IDocumentPanel *pidp = Open("Data/Notes.tdoc");
  ASSERT_NE(pidp, nullptr);
  EXPECT_EQ(guiGetParent(pidp->GetNode()), do_pimdi->GetNode());
  EXPECT_EQ(pidp->GetFileName(), CString("Data/Notes.tdoc"));
  EXPECT_EQ(RecentFiles(), std::vector<std::string>{"Data/Notes.tdoc"});
  // The names differ in case alone, so the same pointer must come back. The load count of 1 below
  // proves that the file was not read again.
  EXPECT_EQ(Open("data/NOTES.TDOC"), pidp);
  EXPECT_EQ(Loads(), 1);
  EXPECT_EQ(OpenCount(), 1);
  // A parent that is no MDI panel has no documents to search: a second panel loads the file again.
  CGuiNode *pgnPlain = guiCreateControl(guiGetRootNode(), IDENT("Control.Base"), CGNodeRect(Box2l{0, 0, 50, 50}),
                                        IDENT("Plain"));
  ASSERT_NE(pgnPlain, nullptr);
  IDocumentPanel *pidpOther = Open("Data/Notes.tdoc", "", pgnPlain);
  ASSERT_NE(pidpOther, nullptr);
  EXPECT_NE(pidpOther, pidp);
  EXPECT_EQ(guiGetParent(pidpOther->GetNode()), pgnPlain);
  EXPECT_EQ(Loads(), 2);
}

TEST_F(DocumentOpening, BadFilesGiveNullWithTheReasonAndLeaveNoPanel) {
  gtf_tdPrefix.Write("Data/fail.tdoc", "exists but does not load");
  gtf_tdPrefix.Write("Data/throw.tdoc", "throws while loading");
  gtf_tdPrefix.Write("Data/Notes.unknown", "nobody opens it");
  std::filesystem::create_directories(std::filesystem::path(gtf_tdPrefix.Path()) / "Data" / "Folder.tdoc");
  struct Case {
    const char *strFile;
    const char *strLogged; // a part of the logged reason, "" for none expected
    BOOL bStaysRecent;     // the recent entry stays (the file is there)
  };
  // For "Data/Missing.tdoc" the load fails and the recent entry goes, since there is nothing at
  // that path. The folder fails too, but the path exists, so its entry stays. The last file fails
  // before a document is made, because no type has a mask for it.
  const Case acases[] = {
      {"Data/Missing.tdoc", "", FALSE},
      {"Data/Folder.tdoc", "", TRUE},
      {"Data/fail.tdoc", "", TRUE},
      {"Data/throw.tdoc", "Broken document 'Data/throw.tdoc'", TRUE},
      {"Data/Notes.unknown", "There is no registered document type that can open 'Data/Notes.unknown' file.\n",
       TRUE},
  };
  for (const Case &c : acases) {
    // Put in the list beforehand, so the check below can tell whether the failed opening took the
    // entry out.
    guiAddRecentFile(c.strFile);
    // A new watch for each case, so a reason logged by an earlier case cannot satisfy this one.
    CLogWatch lw;
    EXPECT_EQ(Open(c.strFile), nullptr) << c.strFile;
    if (c.strLogged[0] != 0) {
      EXPECT_TRUE(Logged(lw, c.strLogged)) << c.strFile;
    }
    // A panel made before its load failed has to be gone again, after an exception as well.
    EXPECT_EQ(OpenCount(), 0) << c.strFile;
    const std::vector<std::string> astr = RecentFiles();
    const BOOL bRecent = std::find(astr.begin(), astr.end(), c.strFile) != astr.end();
    EXPECT_EQ(bRecent, c.bStaysRecent) << c.strFile;
    // Entries that stayed are taken out here, so the cases do not build on each other.
    guiRemoveRecentFile(c.strFile);
  }
  // A type nobody registered has no panel kind: reported, nothing made.
  gtf_tdPrefix.Write("Data/Notes.tdoc", "notes");
  CCodeGuardCounter cgc;
  // Naming the type skips the choice by mask, so a file that would open otherwise fails on the
  // type alone.
  EXPECT_EQ(Open("Data/Notes.tdoc", "Test.Unregistered"), nullptr);
  EXPECT_GE(cgc.Count(), 1);
  EXPECT_EQ(OpenCount(), 0);
}

TEST_F(DocumentOpening, WithoutAnMDIPanelNothingOpensOrIsCreated) {
  gtf_tdPrefix.Write("Data/Notes.tdoc", "notes");
  guiSetMDIPanel(nullptr);
  CCodeGuardCounter cgc;
  EXPECT_EQ(Open("Data/Notes.tdoc"), nullptr);
  EXPECT_EQ(guiCreateDocument(IDENT("Test.Names"), nullptr), nullptr);
  EXPECT_EQ(cgc.Count(), 1); // one report site, reported once
  // The missing panel is noticed before the file is touched.
  EXPECT_EQ(Loads(), 0);
}

TEST_F(DocumentOpening, ADefaultResourceOpensAsItsFile) {
  // Without this registration resObtainFile has no reader for the font.
  resRegisterResourceFileType();
  const std::filesystem::path pathFont =
      std::filesystem::path(TELMORA_FUZZ_CORPUS_DIR) / "resource_file" / "default-font-text.fnt";
  std::filesystem::copy_file(pathFont, std::filesystem::path(gtf_tdPrefix.Path()) / "Data" / "Font.fnt");
  CResourceFile *prf = nullptr;
  try {
    prf = resObtainFile("Data/Font.fnt");
  } catch (const CException &e) {
    // An exception from the reader skips the test, because what is checked here is the opening and
    // not the font format.
    GTEST_SKIP() << "the font reader is not there: " << e.GetMessage();
  }
  ASSERT_NE(prf, nullptr);
  CResource *pres = prf->GetDefaultResource().Get();
  ASSERT_NE(pres, nullptr);
  IDocumentPanel *pidp = guiOpenResourceDocument(pres, IDENT(), nullptr);
  ASSERT_NE(pidp, nullptr);
  EXPECT_EQ(pidp->GetFileName(), CString("Data/Font.fnt"));
  // Opening by resource enters the file among the recent ones just as opening by name does.
  EXPECT_EQ(RecentFiles(), std::vector<std::string>{"Data/Font.fnt"});
  // The file's panel is found again for its name, in another case too.
  EXPECT_EQ(Open("DATA/font.fnt"), pidp);
  // Asking for the same resource again leads to the panel that is open and makes no second one.
  EXPECT_EQ(guiOpenResourceDocument(pres, IDENT(), nullptr), pidp);
  CCodeGuardCounter cgc;
  EXPECT_EQ(guiOpenResourceDocument(nullptr, IDENT(), nullptr), nullptr);
  EXPECT_EQ(cgc.Count(), 1);
}

TEST_F(DocumentOpening, BrowsingWithATypeOffersItsMasksYetEachFileOpensWithTheRegistrysType) {
  gtf_tdPrefix.Write("Data/a.odoc", "other");
  gtf_tdPrefix.Write("Data/b.tdoc", "names");
  CScriptedBrowser::Chosen() = {"Data/a.odoc", "Data/missing.tdoc", "Data/b.tdoc"};
  // Test.Names settles which masks the dialog offers and nothing more. The chosen "Data/a.odoc"
  // still opens, with the type whose mask fits it.
  const CStaticStackArray<IDocumentPanel *> apidp = guiBrowseAndOpenDocuments(IDENT("Test.Names"), nullptr);
  EXPECT_EQ(CScriptedBrowser::Masks(), std::vector<std::string>{"Name documents|*.tdoc|"});
  EXPECT_EQ(CScriptedBrowser::Identifier(), "Name documents");
  // Three files were chosen, and the missing one is dropped without ending the run. The other two
  // come back in the order of choice.
  ASSERT_EQ(apidp.Count(), 2);
  EXPECT_EQ(apidp[0]->GetFileName(), CString("Data/a.odoc"));
  EXPECT_EQ(apidp[1]->GetFileName(), CString("Data/b.tdoc"));

  // Without a type: every type's masks, joined first, and all files last.
  CScriptedBrowser::Chosen().clear();
  // Nothing is chosen this time, so the result is empty, but the browser has still noted what it
  // was offered.
  EXPECT_EQ(guiBrowseAndOpenDocuments(IDENT(), nullptr).Count(), 0);
  // The first entry joins the patterns in the order of registration, so *.tdoc, *.odoc and *.fnt
  // become "*.tdoc;*.odoc;*.fnt". The single types follow in that same order.
  const std::vector<std::string> astrExpected = {
      "All known files|*.tdoc;*.odoc;*.fnt|<...>", "Name documents|*.tdoc|", "Other documents|*.odoc|",
      "Resource files|*.fnt|", "All files|*.*|"};
  EXPECT_EQ(CScriptedBrowser::Masks(), astrExpected);
  EXPECT_EQ(CScriptedBrowser::Identifier(), "");
}

TEST_F(DocumentOpening, TheDocumentCommandsOpenCreateAndBrowse) {
  gtf_tdPrefix.Write("Data/Notes.tdoc", "notes");
  CCommandHandler *pch = guiGetGlobalCommandHandler();
  ASSERT_NE(pch, nullptr);
  // Runs a command by name. A null strArgument gives an empty argument list and not a null list,
  // which is the case the first loop tests.
  const auto Run = [pch](const char *strCommand, const char *strArgument) {
    CCmdArgList cal;
    if (strArgument != nullptr) cal.cal_avarVariants.Push(CVariant::FromString(strArgument));
    return pch->ExecuteCommand(nullptr, IDENT(strCommand), nullptr, &cal);
  };
  for (const char *strCommand : {"Command.OpenDocument", "Command.CreateExactDocument", "Command.BrowseExactDocument"}) {
    // A new counter for each command, so each of the three has to report its missing argument
    // itself.
    CCodeGuardCounter cgc;
    EXPECT_EQ(Run(strCommand, nullptr), FALSE) << strCommand;
    EXPECT_EQ(cgc.Count(), 1) << strCommand;
  }
  EXPECT_EQ(Run("Command.OpenDocument", "Data/Notes.tdoc"), TRUE);
  EXPECT_EQ(OpenCount(), 1);
  // A document opened by command becomes the active one.
  ASSERT_NE(guiGetActiveDocument(), nullptr);
  EXPECT_EQ(guiGetDocumentPanel(guiGetActiveDocument())->GetFileName(), CString("Data/Notes.tdoc"));
  EXPECT_EQ(Run("Command.CreateExactDocument", "Test.Names"), TRUE);
  EXPECT_EQ(OpenCount(), 2);
  // The standard group creates through the same way.
  CStandardDocumentGroup sdg;
  sdg.CreateDocument(IDENT("Test.Other"));
  EXPECT_EQ(OpenCount(), 3);
  // Ctrl+O asks for files.
  CScriptedBrowser::Masks().clear();
  EXPECT_TRUE(pch->ExecuteShortcut(nullptr, 0x80000000UL | 40, CAE_DIRECT_KEYPRESS));
  // The masks were emptied just before, so finding some here shows that the shortcut reached the
  // browser.
  EXPECT_FALSE(CScriptedBrowser::Masks().empty());
  CScriptedBrowser::Masks().clear();
  // The command counts as handled although no file is chosen, because SetUp left the scripted
  // choice empty.
  EXPECT_EQ(Run("Command.BrowseExactDocument", "Test.Other"), TRUE);
  EXPECT_EQ(CScriptedBrowser::Masks(), std::vector<std::string>{"Other documents|*.odoc|"});
}

TEST_F(DocumentOpening, TheWindowMenuNumbersTheFirstNineDocuments) {
  // Ten documents, one more than get a number, so both sides of the limit are covered.
  for (INDEX i = 0; i < 10; i++) ASSERT_NE(guiCreateDocument(IDENT("Test.Names"), nullptr), nullptr);
  CStaticStackArray<IDocumentPanel *> apidp;
  do_pimdi->GetDocuments(apidp);
  ASSERT_EQ(apidp.Count(), 10);
  IMenuPanel *pimp = guiCreateMenuPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(Box2l{0, 0, 100, 100}),
                                        guiGetRootNode(), IDENT("Menu"));
  ASSERT_NE(pimp, nullptr);
  // Filled as the window's context menu is, through its registration.
  const CRegisteredContextMenu *prcm = guiGetContextMenu(IDENT("ContextMenu.AppWindow"));
  ASSERT_TRUE(prcm != nullptr && prcm->rcm_pfFill != nullptr);
  EXPECT_EQ(prcm->rcm_ulData, 0u);
  // The fill function gets back the data value stored with its registration, as the real menu
  // would pass it.
  prcm->rcm_pfFill(prcm->rcm_ulData, IGuiObject::GetObject(pimp));
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  std::vector<std::string> astrDocuments;
  for (INDEX i = 0; i < apgn.Count(); i++) {
    const std::string str = guiGetNodeCaption(apgn[i]).ConstData();
    // The blank after "Doc" matters: it finds entries such as "&1 Doc 7" but passes over the
    // closing "&Documents ...".
    if (str.find("Doc ") != std::string::npos) astrDocuments.push_back(str);
  }
  ASSERT_EQ(astrDocuments.size(), 10u);
  // In the MDI panel's order, with the panels' own captions.
  for (INDEX i = 0; i < 10; i++) {
    const std::string strTitle = apidp[i]->GetTitle().ConstData();
    // Index 0 gives "&1 " before the title and index 8 gives "&9 ". Index 9 has the bare title.
    const std::string strExpected = i < 9 ? "&" + std::to_string(i + 1) + " " + strTitle : strTitle;
    EXPECT_EQ(astrDocuments[size_t(i)], strExpected) << i;
  }
  EXPECT_EQ(guiGetNodeCaption(apgn[0]), CString("&Tile &Horizontally"));
  EXPECT_EQ(guiGetNodeCaption(apgn[apgn.Count() - 1]), CString("&Documents ..."));
  // Three arranging entries, two sizing, one closing, each group with its separator, the documents, the picker.
  EXPECT_EQ(apgn.Count(), 3 + 1 + 2 + 1 + 1 + 1 + 10 + 1);
}

TEST_F(DocumentOpening, EveryFuzzCorpusFileOpensAsADocumentOrGivesTheError) {
  resRegisterResourceFileType();
  INDEX ctFiles = 0;
  for (const char *strTarget : {"metadata", "resource_file", "tga"}) {
    // A corpus folder that does not exist makes the iterator throw, so the test fails and does not
    // pass over it.
    for (const auto &de :
         std::filesystem::directory_iterator(std::filesystem::path(TELMORA_FUZZ_CORPUS_DIR) / strTarget)) {
      // The target goes in front of the name, so equally named files of two folders do not collide
      // in Data.
      const std::string strName = "Data/" + std::string(strTarget) + "-" + de.path().filename().string();
      std::filesystem::copy_file(de.path(), std::filesystem::path(gtf_tdPrefix.Path()) / strName);
      // Documents that opened stay open through the loop, so each file is measured against the
      // count just before it.
      const INDEX ctBefore = OpenCount();
      CLogWatch lw;
      // The type is given outright, so files that *.fnt does not match reach the resource reader
      // too.
      IDocumentPanel *pidp = Open(strName.c_str(), "Test.ResourceFile");
      if (pidp != nullptr) {
        EXPECT_EQ(pidp->GetFileName(), CString(strName.c_str()));
        EXPECT_EQ(OpenCount(), ctBefore + 1) << strName;
      } else {
        // A refusal has to name the file in the log, and no panel may be left from the attempt.
        EXPECT_TRUE(Logged(lw, strName)) << strName;
        EXPECT_EQ(OpenCount(), ctBefore) << strName;
      }
      ctFiles++;
    }
  }
  // With empty folders the loops would check nothing, and the test would pass without this.
  EXPECT_GT(ctFiles, 0);
}

} // namespace
