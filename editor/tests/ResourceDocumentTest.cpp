// The resource document: which files it offers for saving and with which flags, how a flagged file gets a new
// name (and which names are refused), the save with its backup, the log and the recent files, every disk fault
// on the way leaving the file on disk and the document as they were, and the whole road from the keys.

#include "editor/tests/DocumentSavingTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/platform/FaultHook.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/testing/LogWatch.h"
#include "editor/ResolveCandidatesDlg.h"
#include "editor/DocumentBackup.h"
#include "editor/ObjectListSources.h"
#include "editor/ResourceDocument.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Profiles.h"
#include "gui/core/ResourceFileSaving.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A note that may refer to another note.
class CSvtNote : public CResource {
  MD_DECLARE_CLASS(CSvtNote)
public:
  CString svn_strText;
  // The tests link files through this reference: a note in one file pointing at a note in another
  // makes the second file a dependency of the first.
  Ptr<CSvtNote> svn_pnOther;
};

// A resource document over a note that the test gives it.
class CSvtNoteDocument : public CResourceDocument {
  MD_DECLARE_CLASS(CSvtNoteDocument)
public:
  // A plain pointer that owns nothing. Tests set it to null to get a document without a resource.
  CResource *nd_prs = nullptr;
  CResource *GetResource() override { return nd_prs; }
};

MD_MODULE("SavingTest");

// Both members have to be described here to be written with the file. The saving tests look for
// svn_strText in the saved bytes.
MD_BEGIN_CLASS(CSvtNote, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(svn_strText, "1")
  MD_MEMBER(svn_pnOther, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CSvtNoteDocument, CResourceDocument, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

CGuiObject *CreateNoteDocument() { return memNew<CSvtNoteDocument>(); }
// The interface is the plain IResourceDocument, so the tests run the real one over a document
// class that differs only in where its resource comes from.
IGuiObject *CreateNoteDocumentInterface() {
  return memNew<IResourceDocument>();
}

// What the scripted file dialog was asked and answers.
struct CSvtBrowser {
  std::vector<std::string> astrCalls; // "caption|purpose|start|use start"
  // The answer is separate from the names, so a test can cancel the dialog and still hand names
  // over.
  BOOL bAnswer = TRUE;
  std::vector<std::string> astrChosen;
};
// The dialog hook is a plain function and can't carry data, so its script and its record live in
// this one object. SetUp resets it before each test.
CSvtBrowser &Browser() {
  static CSvtBrowser s_b;
  return s_b;
}
// Stands in for the file dialog. It notes the arguments as one line, with the size last, as in
// "...|1|465x400", and then pushes the scripted names whatever the answer is. A caller that
// ignores FALSE would therefore take a name from a cancelled dialog.
BOOL Browse(const char *strCaption, IDENT, ULONG ulPurpose, const CString &strStart,
            const CStaticStackArray<ResourceMask> &, CStaticStackArray<VirtualResource> &avrChosen,
            BOOL bUseStartPath, BOOL, BOOL, FLOAT fWidth, FLOAT fHeight) {
  std::ostringstream strm;
  strm << strCaption << "|" << ulPurpose << "|" << strStart.ConstData() << "|" << bUseStartPath << "|" << fWidth
       << "x" << fHeight;
  Browser().astrCalls.push_back(strm.str());
  for (const std::string &str : Browser().astrChosen) avrChosen.Push(VirtualResource(str.c_str(), ""));
  return Browser().bAnswer;
}

class ResourceDocument : public CSavingFixture {
protected:
  void SetUp() override {
    CSavingFixture::SetUp();
    // The static makes this run once for the whole process, because the type stays registered
    // between tests.
    static const bool s_bRegistered = [] {
      mdtUpdateType(CTypePtr("CSvtNote"), "test");
      return true;
    }();
    (void)s_bRegistered;
    resRegisterResourceFileType();
    // A registered kind outlives the test, so it is looked up first and not registered a second
    // time.
    if (guiFindObjectKind(IDENT("SavingTest.NoteDocument")) == nullptr) {
      guiRegisterObjectKind(IDENT("SavingTest.NoteDocument"), IDENT("Document.Resource"), &CreateNoteDocument,
                            &CreateNoteDocumentInterface, &InitializeNothing, nullptr, &ClassInitNothing);
    }
    Browser() = CSvtBrowser();
    rd_pfOldBrowse = guiSetBrowseFilesFunction(&Browse);
    // The recent files belong to the shared preferences and would otherwise still hold the names
    // from the test before.
    guiGetGuiPreferences()->gp_astrRecentFiles.Clear();
  }
  void TearDown() override {
    // The faults go first, so that they can't hit the disk work of the cleanup that follows.
    sysSetFaultRules(nullptr);
    CSavingFixture::TearDown();
    guiSetBrowseFilesFunction(rd_pfOldBrowse);
    // The loop walks its own copy of the container, so deleting files doesn't change what it is
    // walking.
    const CDynamicContainer<CResourceFile> crf = resGetFiles();
    for (INDEX i = crf.Count() - 1; i >= 0; i--) {
      // Only files whose default resource is a note are deleted; those are the ones made by these
      // tests. Left in memory, they would make a later test's names count as already loaded.
      if (crf[i]->GetDefaultResource().Get() != nullptr &&
          crf[i]->GetDefaultResource()->mdGetDataType() == CSvtNote::md_pdtClassType) {
        memDeleteObject(crf[i]);
      }
    }
  }

  // A file of notes saved at the path (a placeholder path stays unsaved); the first note is its default.
  static std::vector<CSvtNote *> NewFile(const char *strPath, std::initializer_list<const char *> astrTexts) {
    CResourceFile *prf = memNew<CResourceFile>();
    std::vector<CSvtNote *> apn;
    for (const char *strText : astrTexts) {
      CSvtNote *pn = memNew<CSvtNote>();
      pn->svn_strText = strText;
      // The order of adding matters: the first note becomes the file's default resource, which
      // decides the document that offers the file.
      prf->AddResource(pn);
      apn.push_back(pn);
    }
    // An unnamed file exists in memory only. A named one is saved at once, so a test starts with a
    // file on disk that matches its notes.
    if (strPath[0] == '<') {
      prf->MakeUnnamed();
    } else {
      prf->SetFileName(strPath);
      prf->Save();
    }
    return apn;
  }
  // Goes through the registered kind, whose create function makes a CSvtNoteDocument, so the cast
  // holds. The resource is set afterwards, which means the document has none while it is being
  // created.
  CSvtNoteDocument *MakeNoteDocument(CResource *prs, const char *strName = "Doc") {
    CSvtNoteDocument *pnd = static_cast<CSvtNoteDocument *>(MakeDocument(IDENT("SavingTest.NoteDocument"), strName));
    pnd->nd_prs = prs;
    return pnd;
  }
  // Turns a path as the editor knows it into the host's path below the test's own folder.
  std::string HostPath(const std::string &str) const { return gtf_tdPrefix.Path() + "/" + str; }
  // Reads the whole file as raw bytes. A missing file also gives an empty string, so a test that
  // has to tell missing from empty asks OnDisk as well.
  std::string Bytes(const std::string &str) const {
    std::ifstream strm(HostPath(str), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(strm), std::istreambuf_iterator<char>());
  }
  BOOL OnDisk(const std::string &str) const { return std::filesystem::exists(HostPath(str)); }
  // The candidates as "name|flags|ticked|method".
  static std::vector<std::string> Describe(CDynamicContainer<CSavingCandidate> &csc) {
    std::vector<std::string> astr;
    // "Data/own.rsc|0|1|1" is a file with no problem flags, ticked for saving, with resolve method
    // 1.
    for (CSavingCandidate *psc : csc) {
      astr.push_back(std::string(psc->sc_strFileName.ConstData()) + "|" + std::to_string(psc->sc_ulFlags) + "|" +
                     std::to_string(psc->sc_bSaveCandidate) + "|" + std::to_string(INDEX(psc->sc_crmResolveMethod)));
    }
    return astr;
  }
  static std::vector<std::string> Collect(CDocumentPanel *pdcp, DocumentCollectMethod dcm) {
    CDynamicContainer<CSavingCandidate> csc;
    pdcp->CollectSavingCandidates(dcm, csc);
    std::vector<std::string> astr = Describe(csc);
    // The container doesn't free the candidates by itself, so they are deleted here, after
    // Describe has turned them into text.
    csc.DeleteAll();
    return astr;
  }
  static std::vector<std::string> RecentFiles() {
    std::vector<std::string> astr;
    for (const CString &str : guiGetGuiPreferences()->gp_astrRecentFiles) astr.push_back(str.ConstData());
    return astr;
  }

  FGuiBrowseFiles rd_pfOldBrowse = nullptr;
};

TEST_F(ResourceDocument, ItOffersItsOwnFileAndEachChangedDependencyFileOnce) {
  // The document's note refers to a note of d1, which refers to a second note of d1, which refers to d2.
  const std::vector<CSvtNote *> apnOwn = NewFile("Data/own.rsc", {"own"});
  const std::vector<CSvtNote *> apnD1 = NewFile("Data/d1.rsc", {"d1", "d1b"});
  const std::vector<CSvtNote *> apnD2 = NewFile("Data/d2.rsc", {"d2"});
  apnOwn[0]->svn_pnOther = apnD1[0];
  apnD1[0]->svn_pnOther = apnD1[1];
  apnD1[1]->svn_pnOther = apnD2[0];
  CSvtNoteDocument *pnd = MakeNoteDocument(apnOwn[0]);
  struct Case {
    const char *strName;
    std::vector<CSvtNote *> apnChanged;
    DocumentCollectMethod dcm;
    std::vector<std::string> astrCandidates;
  };
  // Candidates stand for files, not notes: with both notes of d1 changed, Data/d1.rsc is listed
  // once, after the own file. Data/d2.rsc is reached through two links and appears only when its
  // own note changed. Save as leaves it out even then, and marks the own file with flag 1 and
  // method 0 so that a name is asked for.
  const Case acase[] = {
      {"a close of unchanged files offers nothing", {}, DCM_CLOSE, {}},
      {"a save offers the own file anyway", {}, DCM_SAVE, {"Data/own.rsc|0|1|1"}},
      {"a close offers the changed files, a shared one once", {apnOwn[0], apnD1[0], apnD1[1]}, DCM_CLOSE,
       {"Data/own.rsc|0|1|1", "Data/d1.rsc|0|1|1"}},
      {"a save offers a changed dependency", {apnD2[0]}, DCM_SAVE, {"Data/own.rsc|0|1|1", "Data/d2.rsc|0|1|1"}},
      {"save as offers only the own file, to be named", {apnOwn[0], apnD2[0]}, DCM_SAVEAS, {"Data/own.rsc|1|1|0"}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    // The cases share the four notes, so the counters go back to 0 first; otherwise the changes of
    // one case would show up in the next.
    for (CSvtNote *pn : {apnOwn[0], apnD1[0], apnD1[1], apnD2[0]}) pn->rs_sqModification = 0;
    for (CSvtNote *pn : c.apnChanged) pn->AddModification(1);
    EXPECT_EQ(Collect(pnd, c.dcm), c.astrCandidates);
  }
  // Without a resource there is nothing to offer.
  pnd->nd_prs = nullptr;
  // The notes are still changed from the last case, but they can't be reached without a resource
  // to start from.
  EXPECT_EQ(Collect(pnd, DCM_SAVE), std::vector<std::string>{});
}

TEST_F(ResourceDocument, AFileWhoseDefaultResourceAnotherDocumentEditsIsLeftToThatDocument) {
  const std::vector<CSvtNote *> apn = NewFile("Data/shared.rsc", {"default", "second"});
  apn[1]->AddModification(1);
  CSvtNoteDocument *pndSecond = MakeNoteDocument(apn[1], "Second");
  // As long as nobody edits the default resource, the document of the second note has to offer the
  // file, or its change would be lost on a close.
  EXPECT_EQ(Collect(pndSecond, DCM_CLOSE), std::vector<std::string>{"Data/shared.rsc|0|1|1"});
  MakeNoteDocument(apn[0], "Default");
  // The rule holds for all three methods, so the same file isn't offered by two documents at once.
  for (DocumentCollectMethod dcm : {DCM_SAVE, DCM_SAVEAS, DCM_CLOSE}) {
    EXPECT_EQ(Collect(pndSecond, dcm), std::vector<std::string>{}) << INDEX(dcm);
  }
}

TEST_F(ResourceDocument, ACandidateCarriesTheProblemsOfItsFile) {
  struct Case {
    const char *strName;
    // Runs after the file was saved and before the candidate is made, because
    // CreateSavingCandidate reads the state of the file at that moment.
    std::function<void(CResourceFile *, const std::string &)> fSpoil;
    std::string strCandidate; // with the name "F" for the file's own
  };
  // Each problem has its own bit: 1 for no name, 2 for read-only, 4 for changed on disk, 8 for a
  // replacement and 16 for incomplete. The last four leave the candidate unticked. A missing name
  // alone keeps it ticked and sets method 0, since a new name solves it.
  const Case acase[] = {
      {"a sound file", [](CResourceFile *, const std::string &) {}, "F|0|1|1"},
      {"a file changed on disk",
       [](CResourceFile *, const std::string &strHost) {
         // A full hour is far more than the coarsest time step of a file system, so the change
         // can't go unnoticed.
         std::filesystem::last_write_time(strHost, std::filesystem::last_write_time(strHost) + std::chrono::hours(1));
       },
       "F|4|0|1"},
      {"a read-only file",
       [](CResourceFile *, const std::string &strHost) {
         std::filesystem::permissions(strHost, std::filesystem::perms::owner_read);
       },
       "F|2|0|1"},
      {"a replacement", [](CResourceFile *prf, const std::string &) { prf->rf_ulFlags |= RFF_REPLACEMENT; }, "F|8|0|1"},
      {"an incomplete file", [](CResourceFile *prf, const std::string &) { prf->rf_ulFlags |= RFF_NOTLOADED; },
       "F|16|0|1"},
      {"a placeholder name", [](CResourceFile *prf, const std::string &) { prf->MakeUnnamed(); }, "<|1|1|0"},
  };
  INDEX iFile = 0;
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    // Every case gets a path of its own, because the earlier files stay loaded until TearDown.
    const std::string strPath = "Data/flags" + std::to_string(iFile++) + ".rsc";
    CResourceFile *prf = NewFile(strPath.c_str(), {"x"})[0]->GetFile();
    c.fSpoil(prf, HostPath(strPath));
    CSavingCandidate *psc = CResourceDocument::CreateSavingCandidate(prf);
    ASSERT_NE(psc, nullptr);
    const std::string strName = psc->sc_strFileName.ConstData();
    EXPECT_EQ(strName, prf->GetFileName().ConstData());
    // "<" stands for a name other than the path. The check above has already shown that it is the
    // name the file has now.
    const std::string strGot = std::string(strName == strPath ? "F" : "<") + "|" + std::to_string(psc->sc_ulFlags) +
                               "|" + std::to_string(psc->sc_bSaveCandidate) + "|" +
                               std::to_string(INDEX(psc->sc_crmResolveMethod));
    EXPECT_EQ(strGot, c.strCandidate);
    memDelete(psc);
    // Gives the write permission back for the cleanup. The path on disk is used and not the file's
    // name, because the unnamed file no longer has the name it was saved under.
    std::filesystem::permissions(HostPath(strPath), std::filesystem::perms::owner_all);
  }
  EXPECT_EQ(CResourceDocument::CreateSavingCandidate(nullptr), nullptr);
}

TEST_F(ResourceDocument, ANewNameIsChosenInTheFileDialogAndRefusedWhenItCantTakeTheFile) {
  NewFile("Data/Other.rsc", {"other"});
  gtf_tdPrefix.Write("Data/Exists.rsc", "old bytes");
  gtf_tdPrefix.Write("Data/ReadOnly.rsc", "old bytes");
  std::filesystem::permissions(HostPath("Data/ReadOnly.rsc"), std::filesystem::perms::owner_read);
  std::filesystem::create_directories(HostPath("Data/Locked"));
  // The folder can be read and entered but nothing can be created in it, which separates "read
  // only" from "doesn't exist".
  std::filesystem::permissions(HostPath("Data/Locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case {
    const char *strName;
    BOOL bAnswer;
    std::vector<std::string> astrChosen;
    std::vector<std::string> astrBoxes; // the buttons clicked in the boxes that come
    const char *strName2;               // the candidate's name after, "" for unchanged
    ULONG ulFlags;                      // the candidate's flags after
    const char *strError;               // a part of the logged error, "" for none
  };
  // Exactly one name is accepted, and loaded names are compared without regard to case. Names that
  // can't work are refused with a logged error and no box. Replacing a file takes one Yes, a
  // read-only one takes two, and its candidate then carries SCF_READONLY where the others end with
  // 0.
  const Case acase[] = {
      {"a fresh name", TRUE, {"Data/Fresh.rsc"}, {}, "Data/Fresh.rsc", 0, ""},
      {"a cancelled dialog", FALSE, {"Data/Fresh.rsc"}, {}, "", SCF_UNNAMED, ""},
      {"two names", TRUE, {"Data/a.rsc", "Data/b.rsc"}, {}, "", SCF_UNNAMED, ""},
      {"a loaded file's name in another case", TRUE, {"data/OTHER.rsc"}, {}, "", SCF_UNNAMED,
       "Can't save file under 'data/OTHER.rsc' filename since another one with that name is already loaded in memory"},
      {"No to replacing a file", TRUE, {"Data/Exists.rsc"}, {"&No"}, "", SCF_UNNAMED, ""},
      {"Yes to replacing a file", TRUE, {"Data/Exists.rsc"}, {"&Yes"}, "Data/Exists.rsc", 0, ""},
      {"No to replacing a read-only file", TRUE, {"Data/ReadOnly.rsc"}, {"&Yes", "&No"}, "", SCF_UNNAMED, ""},
      {"Yes to replacing a read-only file", TRUE, {"Data/ReadOnly.rsc"}, {"&Yes", "&Yes"}, "Data/ReadOnly.rsc",
       SCF_READONLY, ""},
      {"an empty name", TRUE, {""}, {}, "", SCF_UNNAMED, "empty file name"},
      {"a folder", TRUE, {"Data"}, {}, "", SCF_UNNAMED, "that is a folder"},
      {"a missing folder", TRUE, {"Missing/New.rsc"}, {}, "", SCF_UNNAMED, "its folder doesn't exist"},
      {"a read-only folder", TRUE, {"Data/Locked/New.rsc"}, {}, "", SCF_UNNAMED, "its folder is read only"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CResourceFile *prf = NewFile("<", {"new"})[0]->GetFile();
    // Taken before the name is resolved, so the checks below can tell an unchanged candidate and
    // an unchanged file.
    const CString strPlaceholder = prf->GetFileName();
    CSvtNoteDocument *pnd = MakeNoteDocument(prf->GetDefaultResource().Get());
    CSavingCandidate *psc = CResourceDocument::CreateSavingCandidate(prf);
    Browser().bAnswer = c.bAnswer;
    Browser().astrChosen = c.astrChosen;
    // The clicks are queued before the call, because the boxes come up while ResolveCandidate is
    // running.
    AnswerBoxes(c.astrBoxes);
    // Made right before the call, so it counts the messages of this case and not those of the
    // setup.
    CLogWatch lw;
    pnd->ResolveCandidate(psc);
    EXPECT_EQ(std::string(psc->sc_strFileName.ConstData()), c.strName2[0] != 0 ? c.strName2 : strPlaceholder.ConstData());
    EXPECT_EQ(psc->sc_ulFlags, c.ulFlags);
    if (c.strError[0] != 0) {
      EXPECT_EQ(lw.Count(CMT_ERROR, c.strError), 1);
    }
    // Catches a box that wasn't expected as well as one that is missing.
    EXPECT_EQ(sv_astrBoxTexts.size(), c.astrBoxes.size());
    // Nothing is written and the file keeps its name until it is saved.
    EXPECT_EQ(prf->GetFileName(), strPlaceholder);
    // Holds after the Yes case too: the answer only settles the name, and the bytes are replaced
    // when the file is saved.
    EXPECT_EQ(Bytes("Data/Exists.rsc"), "old bytes");
    memDelete(psc);
    guiDestroyNode(pnd);
    StepUntilIdle();
  }
  ASSERT_GE(Browser().astrCalls.size(), size_t(1));
  // A placeholder name is no start name; the dialog asks to save, 465 by 400.
  EXPECT_EQ(Browser().astrCalls[0].substr(0, 25), "Choose file name for <unn");
  EXPECT_NE(Browser().astrCalls[0].find("|3||0|465x400"), std::string::npos) << Browser().astrCalls[0];
  // The permissions come back at the end so that the test folder can be emptied; entries can't be
  // removed from a folder without write permission.
  std::filesystem::permissions(HostPath("Data/Locked"), std::filesystem::perms::owner_all);
  std::filesystem::permissions(HostPath("Data/ReadOnly.rsc"), std::filesystem::perms::owner_all);
}

TEST_F(ResourceDocument, TheQuestionNamesTheFileQuotedAndANamedFileStartsAtItsPath) {
  const std::vector<CSvtNote *> apn = NewFile("Data/Named.rsc", {"named"});
  gtf_tdPrefix.Write("Data/Taken.rsc", "old");
  CSvtNoteDocument *pnd = MakeNoteDocument(apn[0]);
  CSavingCandidate *psc = CResourceDocument::CreateSavingCandidate(apn[0]->GetFile());
  // A named file gets a candidate without problems, so the flag and the method are set by hand to
  // lead it to the file dialog.
  psc->sc_ulFlags |= SCF_UNNAMED;
  psc->sc_crmResolveMethod = CRM_SAVEAS;
  Browser().astrChosen = {"Data/Taken.rsc"};
  AnswerBoxes({"&No"});
  pnd->ResolveCandidate(psc);
  ASSERT_EQ(sv_astrBoxTexts.size(), size_t(1));
  EXPECT_EQ(sv_astrBoxTexts[0], "File: \"Data/Taken.rsc\" already exists.\nDo you want to replace it?");
  ASSERT_EQ(Browser().astrCalls.size(), size_t(1));
  // The start path is the file's own and is marked for use with 1, where a placeholder name gave
  // an empty path and 0.
  EXPECT_EQ(Browser().astrCalls[0], "Choose file name for Data/Named.rsc|3|Data/Named.rsc|1|465x400");
  memDelete(psc);
}

TEST_F(ResourceDocument, FilesThatCantBeResolvedOnlySayWhy) {
  const std::vector<CSvtNote *> apn = NewFile("Data/Stuck.rsc", {"stuck"});
  CSvtNoteDocument *pnd = MakeNoteDocument(apn[0]);
  struct Case {
    ULONG ulFlags;
    CandidateResolveMethod crm;
    const char *strError;
  };
  // The first two rows ask for CRM_SAVEAS, yet the flag decides: a replacement or an incomplete
  // file is refused before a name is asked for. The third is refused because of its method.
  const Case acase[] = {
      {SCF_REPLACEMENT, CRM_SAVEAS, "File 'Data/Stuck.rsc' can't be saved because it is replacement of original file.\n"},
      {SCF_INCOMPLETE, CRM_SAVEAS, "File 'Data/Stuck.rsc' can't be saved because it is incomplete.\n"},
      {SCF_EXTCHANGED, CRM_OPENFOREDIT,
       "File 'Data/Stuck.rsc' can't be opened for edit because open for edit isn't supported for now\n"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strError);
    CSavingCandidate *psc = CResourceDocument::CreateSavingCandidate(apn[0]->GetFile());
    psc->sc_ulFlags = c.ulFlags;
    psc->sc_crmResolveMethod = c.crm;
    CLogWatch lw;
    pnd->ResolveCandidate(psc);
    EXPECT_EQ(lw.Count(CMT_ERROR, c.strError), 1);
    // The problem stays on the candidate, so a caller can still see that it wasn't resolved.
    EXPECT_EQ(psc->sc_ulFlags, c.ulFlags);
    memDelete(psc);
  }
  // Checked once after the loop: none of the three cases opened the file dialog.
  EXPECT_TRUE(Browser().astrCalls.empty());
}

TEST_F(ResourceDocument, ASaveWritesTheFileKeepsABackupLogsAndJoinsTheRecentFiles) {
  const std::vector<CSvtNote *> apn = NewFile("Data/Kept.rsc", {"before"});
  // Read before the change, to be compared with the backup after the save.
  const std::string strBefore = Bytes("Data/Kept.rsc");
  apn[0]->svn_strText = "after";
  apn[0]->AddModification(1);
  CSvtNoteDocument *pnd = MakeNoteDocument(apn[0]);
  CDynamicContainer<CSavingCandidate> csc;
  pnd->CollectSavingCandidates(DCM_SAVE, csc);
  CStaticStackArray<CSavingCandidate *> apsc;
  // The save takes plain pointers. The container still holds the same candidates, and they are
  // freed through it at the end of the test.
  for (CSavingCandidate *psc : csc) apsc.Push(psc);
  CLogWatch lw;
  // The result is the number of files saved, not a yes or no.
  EXPECT_EQ(pnd->SaveCandidateFiles(apsc), 1);
  EXPECT_EQ(lw.Count(CMT_INFO, "'Data/Kept.rsc' saved successfully.\n"), 1);
  EXPECT_NE(Bytes("Data/Kept.rsc"), strBefore);
  EXPECT_NE(Bytes("Data/Kept.rsc").find("after"), std::string::npos);
  // A successful save clears the modification, so a close right after it would have nothing to
  // ask.
  EXPECT_FALSE(apn[0]->IsModified());
  // The backup is a copy of the file as it was; no recovery is pending.
  EXPECT_EQ(Bytes("Temp/DocumentBackup_0000.bak"), strBefore);
  EXPECT_FALSE(OnDisk("Temp/AutoRecovery.txt"));
  EXPECT_EQ(RecentFiles(), std::vector<std::string>{"Data/Kept.rsc"});
  csc.DeleteAll();
}

TEST_F(ResourceDocument, EveryDiskFaultLeavesTheFileTheNameAndTheChangesAsTheyWere) {
  struct Case {
    const char *strRules;
    BOOL bSaved;
    BOOL bRecordLeft; // a save that failed before its last rename, with a backup made, leaves the record
  };
  const Case acase[] = {
      {"write:1:diskfull:*/Data/Target.rsc.saving", FALSE, TRUE},
      // The stand-in's rename is the last step: the record is gone by then, and the file was never touched.
      {"rename:1:io:*/Data/Target.rsc.saving", FALSE, FALSE},
      {"write:1:diskfull:*/Data/Target.rsc.saving;delete:1:denied:*/Data/Target.rsc.saving", FALSE, TRUE},
      // The backup and the record failing: the save goes on without them.
      {"write:1:diskfull:*/Temp/DocumentBackup_*", TRUE, FALSE},
      {"rename:1:denied:*/Temp/DocumentBackup_*", TRUE, FALSE},
      {"write:1:io:*/Temp/AutoRecovery.txt*", TRUE, FALSE},
      {"rename:1:io:*/Temp/AutoRecovery.txt*", TRUE, FALSE},
      // The record that can't be deleted after a good save must not offer the old file back.
      {"delete:1:denied:*/Temp/AutoRecovery.txt", TRUE, FALSE},
      {"delete:1:denied:*/Temp/DocumentBackup_*", TRUE, FALSE},
  };
  INDEX iCase = 0;
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strRules);
    // Old backups for the deletion of the oldest to meet the faults.
    for (INDEX i = 0; i < 10; i++) {
      const std::string strNumber = std::string(i < 10 ? "000" : "00") + std::to_string(i);
      gtf_tdPrefix.Write("Temp/DocumentBackup_" + strNumber + ".bak", "b");
      gtf_tdPrefix.Write("Temp/DocumentBackup_" + strNumber + ".nfo", "n");
    }
    const std::string strTarget = "Data/Target.rsc";
    // Takes away what the case before left. The call does nothing when the file isn't there.
    std::filesystem::remove(HostPath(strTarget));
    const std::vector<CSvtNote *> apn = NewFile("<", {"before"});
    CResourceFile *prf = apn[0]->GetFile();
    // The target exists with bytes of its own; the file is saved into it under its new name.
    gtf_tdPrefix.Write(strTarget, "original " + std::to_string(iCase++));
    const std::string strOriginal = Bytes(strTarget);
    const CString strPlaceholder = prf->GetFileName();
    apn[0]->AddModification(1);
    CSvtNoteDocument *pnd = MakeNoteDocument(apn[0]);
    CSavingCandidate *psc = CResourceDocument::CreateSavingCandidate(prf);
    // Sets by hand what resolving would leave: a chosen name and no flags. The file itself keeps
    // its placeholder name until the save succeeds.
    psc->sc_strFileName = strTarget.c_str();
    psc->sc_ulFlags = 0;
    CStaticStackArray<CSavingCandidate *> apsc;
    apsc.Push(psc);
    // Removes a record left by an earlier case, so what is found afterwards comes from this save.
    std::filesystem::remove(HostPath("Temp/AutoRecovery.txt"));
    // The faults are on for the save alone. The setup and the checks use the same paths and would
    // run into them.
    sysSetFaultRules(c.strRules);
    const INDEX ctSaved = pnd->SaveCandidateFiles(apsc);
    sysSetFaultRules(nullptr);
    EXPECT_EQ(ctSaved, c.bSaved ? 1 : 0);
    EXPECT_EQ(psc->sc_bSaved, c.bSaved);
    if (c.bSaved) {
      // "before" is the text of the note and isn't part of the target's old bytes, so finding it
      // proves the write.
      EXPECT_NE(Bytes(strTarget).find("before"), std::string::npos);
      EXPECT_EQ(prf->GetFileName(), CString(strTarget.c_str()));
      EXPECT_FALSE(apn[0]->IsModified());
      // No record, or one emptied so that it offers nothing.
      EXPECT_TRUE(!OnDisk("Temp/AutoRecovery.txt") || Bytes("Temp/AutoRecovery.txt").empty());
    } else {
      EXPECT_EQ(Bytes(strTarget), strOriginal);
      // The name and the change must both survive the failure, so that the user can save again or
      // choose another name.
      EXPECT_EQ(prf->GetFileName(), strPlaceholder);
      EXPECT_TRUE(prf->IsUnnamed());
      EXPECT_TRUE(apn[0]->IsModified());
      EXPECT_EQ(OnDisk("Temp/AutoRecovery.txt"), c.bRecordLeft);
      // The failed save dropped its backup, the file being as it was: the record left offers nothing and
      // touches no file.
      if (c.bRecordLeft) {
        EXPECT_FALSE(arcOfferRecovery(FALSE));
        EXPECT_EQ(Bytes(strTarget), strOriginal);
        // Asking has also removed the record, so it won't come up a second time.
        EXPECT_FALSE(OnDisk("Temp/AutoRecovery.txt"));
      }
    }
    memDelete(psc);
    guiDestroyNode(pnd);
    StepUntilIdle();
    // The document refers to a note of this file, so it has to be gone first. Deleting the file
    // also frees the name Data/Target.rsc, which a saved case gave it, for the next round.
    memDeleteObject(prf);
  }
}

TEST_F(ResourceDocument, OneFailedFileDoesNotStopTheOthersAndIsLeftOutOfTheCount) {
  const std::vector<CSvtNote *> apnA = NewFile("Data/A.rsc", {"a"});
  const std::vector<CSvtNote *> apnB = NewFile("Data/B.rsc", {"b"});
  // The link makes B a dependency of A, so the one document offers both files.
  apnA[0]->svn_pnOther = apnB[0];
  apnA[0]->AddModification(1);
  apnB[0]->AddModification(1);
  const std::string strA = Bytes("Data/A.rsc");
  CSvtNoteDocument *pnd = MakeNoteDocument(apnA[0]);
  CDynamicContainer<CSavingCandidate> csc;
  pnd->CollectSavingCandidates(DCM_CLOSE, csc);
  ASSERT_EQ(csc.Count(), 2);
  CStaticStackArray<CSavingCandidate *> apsc;
  for (CSavingCandidate *psc : csc) apsc.Push(psc);
  CLogWatch lw;
  sysSetFaultRules("write:1:diskfull:*/Data/A.rsc.saving");
  EXPECT_EQ(pnd->SaveCandidateFiles(apsc), 1);
  sysSetFaultRules(nullptr);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Data/A.rsc"), 1);
  // The own file is collected first, so index 0 is A and index 1 is B.
  EXPECT_FALSE(apsc[0]->sc_bSaved);
  EXPECT_TRUE(apsc[1]->sc_bSaved);
  EXPECT_EQ(Bytes("Data/A.rsc"), strA);
  EXPECT_EQ(lw.Count(CMT_INFO, "'Data/B.rsc' saved successfully.\n"), 1);
  EXPECT_EQ(lw.Count(CMT_INFO, "'Data/A.rsc' saved successfully.\n"), 0);
  EXPECT_EQ(RecentFiles(), std::vector<std::string>{"Data/B.rsc"});
  // The panel's answer is whether every file was saved.
  sysSetFaultRules("write:1:diskfull:*/Data/A.rsc.saving");
  EXPECT_FALSE(pnd->SaveCandidates(apsc));
  sysSetFaultRules(nullptr);
  EXPECT_TRUE(pnd->SaveCandidates(apsc));
  // The link to B was added after A was first written, so the file on disk changes once A can be
  // saved.
  EXPECT_NE(Bytes("Data/A.rsc"), strA);
  csc.DeleteAll();
}

TEST_F(ResourceDocument, AChangedDocumentIsSavedByCtrlSUnderANewNameByCtrlShiftSAndClosedWithItsQuestion) {
  const std::vector<CSvtNote *> apn = NewFile("Data/Road.rsc", {"first"});
  CSvtNoteDocument *pnd = MakeNoteDocument(apn[0]);
  // The document has to be the active panel, or the keys below wouldn't reach it.
  IActivationAugment::Find(pnd)->Activate(IDENT("ActivationGroup.ActivePanel"));
  ASSERT_TRUE(StepUntilIdle());

  // Ctrl+S: the own file is clean and named, so it is saved at once.
  apn[0]->svn_strText = "second";
  apn[0]->AddModification(1);
  // No dialog is expected, so there are no answers; the empty list of seen dialogs below confirms
  // it.
  Answer({});
  PressKeys({SVT_SC_CTRL, SVT_SC_S});
  StepUntilIdle();
  EXPECT_NE(Bytes("Data/Road.rsc").find("second"), std::string::npos);
  EXPECT_FALSE(apn[0]->IsModified());
  EXPECT_TRUE(sv_asdSeen.empty());

  // Ctrl+Shift+S: the file dialog names the new file; the document follows it.
  Browser().astrChosen = {"Data/Renamed.rsc"};
  PressKeys({SVT_SC_CTRL, SVT_SC_SHIFT, SVT_SC_S});
  StepUntilIdle();
  EXPECT_TRUE(OnDisk("Data/Renamed.rsc"));
  EXPECT_EQ(apn[0]->GetFileName(), CString("Data/Renamed.rsc"));
  EXPECT_EQ(std::string(ICaptionAugment::Find(pnd)->GetCaption().ConstData()), "Data/Renamed.rsc");
  // The newest file goes to the end, and the old name stays in the list.
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"Data/Road.rsc", "Data/Renamed.rsc"}));

  // The close asks, Yes saves the change and the document goes.
  apn[0]->svn_strText = "third";
  apn[0]->AddModification(1);
  // Taken before the close, because pnd dangles once the document is destroyed. The handle turns
  // null at that point and can still be asked.
  const Handle<CGuiNode> hDocument(pnd);
  // The question comes up during the close, so the click on Yes has to be scripted first.
  Answer({{Press("&Yes")}});
  EXPECT_TRUE(guiRequestClose(pnd, FALSE));
  StepUntilIdle();
  ASSERT_EQ(sv_asdSeen.size(), size_t(1));
  EXPECT_EQ(sv_asdSeen[0].sd_astrRows, std::vector<std::string>{"Data/Renamed.rsc"});
  EXPECT_NE(Bytes("Data/Renamed.rsc").find("third"), std::string::npos);
  EXPECT_EQ(hDocument.Get(), nullptr);
}

TEST_F(ResourceDocument, ANewDocumentNamesItsFileByAPlaceholderAndKeepsItsDataWithTheResource) {
  const std::vector<CSvtNote *> apn = NewFile("Data/Fresh.rsc", {"fresh"});
  CSvtNoteDocument *pnd = MakeNoteDocument(apn[0]);
  // The holder is made on the first request and is the resource's own.
  CCustomDataHolder *pcdh = pnd->GetDocumentCustomData();
  EXPECT_NE(pcdh, nullptr);
  EXPECT_EQ(pcdh, guiGetCustomDataHolder(apn[0], FALSE));
  // The file was saved as Data/Fresh.rsc, and InitializeNew takes that name away, so a save of the
  // new document has to ask for one.
  EXPECT_TRUE(pnd->InitializeNew());
  EXPECT_TRUE(apn[0]->GetFile()->IsUnnamed());
  CString strName;
  pnd->GetFileName(strName);
  EXPECT_EQ(strName, apn[0]->GetFile()->GetFileName());
  // Without a resource there is no file to name and no data to keep.
  pnd->nd_prs = nullptr;
  EXPECT_FALSE(pnd->InitializeNew());
  EXPECT_EQ(pnd->GetDocumentCustomData(), nullptr);
  // strName still holds the placeholder from above, so an empty result shows that the call clears
  // it and doesn't leave the old text.
  pnd->GetFileName(strName);
  EXPECT_EQ(strName, CString());
}

TEST_F(ResourceDocument, TheKindAndTheRecordsStartAsDeclared) {
  ASSERT_NE(guiFindObjectKind(IDENT("Document.Resource")), nullptr);
  // Creating by kind returns the interface. The document behind it is fetched with GetObject, and
  // destroying the interface ends the pair.
  IGuiObject *pgoi = guiCreateObject(IDENT("Document.Resource"));
  ASSERT_NE(pgoi, nullptr);
  EXPECT_TRUE(guiIsOfClass(pgoi, IResourceDocument::md_pdtClassType));
  EXPECT_TRUE(guiIsOfClass(IGuiObject::GetObject(pgoi), CResourceDocument::md_pdtClassType));
  guiDestroyObject(pgoi);
  CLoadedResource lr;
  EXPECT_FALSE(lr.lr_bAborted);
  EXPECT_FALSE(lr.lr_bLoading);
  EXPECT_EQ(lr.lr_prs.Get(), nullptr);
  CResourceOBIData *pobi = memNew<CResourceOBIData>();
  // The list of resources is made together with the data object and starts empty, so it can be
  // used without a check for null.
  ASSERT_NE(pobi->robi_pdsResources, nullptr);
  EXPECT_EQ(pobi->robi_pdsResources->GetObjectCount(), 0);
  memDeleteObject(pobi);
}

} // namespace
