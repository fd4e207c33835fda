// Saving a resource file from the GUI: the log line and the recent files of a good save, the refusal of a
// file that another program changed, a name chosen in the file dialog for an unnamed file, the backup around
// the save, and the answers without a file dialog.

#include "GuiTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceFileType.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/LogWatch.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

// A resource that is one line of text.
class CSvNote : public CResource {
  MD_DECLARE_CLASS(CSvNote)
public:
  CString nt_strText;
};

MD_MODULE("GuiCoreTest");

MD_BEGIN_CLASS(CSvNote, CResource, 1, MDO_CREATABLE)
MD_MEMBER(nt_strText, "1")
MD_END_CLASS();

// "*.note" files: "NOTE\n" and the text of the note that is the file's default resource. The type counts
// its saves, notes the cursor that shows while it saves, and throws when told to.
class CSvNoteFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CSvNoteFileType)
public:
  // Counts attempts: it goes up before the throw, so a failed save is included.
  INDEX nft_ctSaves = 0;
  BOOL nft_bThrow = FALSE;
  std::string nft_strCursorDuringSave;

  // Save casts the default resource to CSvNote without a check of its own, so a file without one,
  // or with a resource of another class, has to be refused here.
  BOOL CanSave(CResourceFile *prf) override {
    const Ptr<CResource> prs = prf->GetDefaultResource();
    return prs.Get() != nullptr && mdtIsDerivedFrom(prs->mdGetDataType(), CSvNote::md_pdtClassType);
  }
  void Save(CResourceFile *prf) override {
    nft_ctSaves++;
    // The wait cursor shows only while the save runs, so its name has to be copied at this point
    // for a test to compare later.
    nft_strCursorDuringSave = guiChooseCursor().ConstData();
    // Thrown before the stream is opened, so a failed save leaves the bytes on disk as they were.
    if (nft_bThrow) errThrowF("Disk full while saving %1.", prf->GetFileName());
    const Ptr<CResource> prs = prf->GetDefaultResource();
    // The text follows the five header bytes without a terminator: the note "first" becomes ten
    // bytes.
    const std::string strBytes =
        std::string("NOTE\n") + static_cast<CSvNote *>(prs.Get())->nt_strText.ConstData();
    CStream strm;
    strm.Open(prf->GetFileName(), "w");
    strm.Write(strBytes.data(), SLONG(strBytes.size()));
    strm.Close();
  }
  BOOL MatchesFileName(const CString &strFileName) override {
    return strMatchesWildcard(strFileName, "*.note");
  }
  BOOL RecognizeStream(CStream &strm) override {
    // A shorter stream cannot hold the header, and the Peek below asks for five bytes.
    if (strm.GetSize() < 5) return FALSE;
    // Five bytes for the header and a sixth that stays zero, so that the array can be compared as
    // a string.
    char ach[6] = {};
    // Peek leaves the read position alone, so LoadFile still finds the header in front of the
    // text.
    strm.Peek(ach, 5);
    return std::string(ach) == "NOTE\n";
  }
  CResourceFile *LoadFile(CStream &strm) override {
    std::string strBytes(size_t(strm.GetSize()), '\0');
    strm.Read(strBytes.data(), SLONG(strBytes.size()));
    CSvNote *pnt = memNew<CSvNote>();
    // Skips the header. substr throws on fewer than five bytes, a length that RecognizeStream
    // turns away.
    pnt->nt_strText = strBytes.substr(5).c_str();
    CResourceFile *prf = memNew<CResourceFile>();
    // The note is the only resource added, and both Save and the tests fetch it back as the file's
    // default resource.
    prf->AddResource(pnt, -1);
    return prf;
  }
};

MD_BEGIN_CLASS(CSvNoteFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

namespace {

// What the test's file dialog, backup and document registry were asked.
struct CSvCalls {
  std::vector<std::string> astrCalls;
  std::vector<std::vector<std::string>> aastrMasks;
  BOOL bAnswer = TRUE;
  std::vector<std::string> astrChosen;
  BOOL bWantBackup = TRUE;
};
CSvCalls &SavingCalls() {
  // The hooks are plain functions without a context argument, so they reach their record through
  // this one static object. Assigning a new CSvCalls to it resets the record and the answers
  // together.
  static CSvCalls s_c;
  return s_c;
}

BOOL BrowseFiles(const char *strCaption, IDENT, ULONG ulPurpose, const CString &,
                 const CStaticStackArray<ResourceMask> &arm, CStaticStackArray<VirtualResource> &avrChosen,
                 BOOL, BOOL, BOOL, FLOAT, FLOAT) {
  // The purpose is logged as its number, so an expected entry reads like "browse 3 Choose file
  // name for ..." with the file's name at the end.
  SavingCalls().astrCalls.push_back(std::string("browse ") + std::to_string(ulPurpose) + " " + strCaption);
  for (const ResourceMask &rm : arm) {
    SavingCalls().aastrMasks.push_back({rm.rm_strCaption.ConstData(), rm.rm_strFileMask.ConstData(),
                                        rm.rm_strClasses.ConstData(), rm.rm_strText.ConstData()});
  }
  // The names are handed over whatever the answer is; a case that cancels therefore leaves
  // astrChosen empty itself.
  for (const std::string &str : SavingCalls().astrChosen)
    avrChosen.Push(VirtualResource(str.c_str(), ""));
  return SavingCalls().bAnswer;
}

BOOL BeginBackup(const CString &strFile, CString &strBackup) {
  // Logged before the answer is chosen, so a declined backup still leaves its "backup" entry.
  SavingCalls().astrCalls.push_back(std::string("backup ") + strFile.ConstData());
  // strBackup stays untouched here, which is why a good save without a backup is later seen as
  // "end " with an empty name.
  if (!SavingCalls().bWantBackup) return FALSE;
  strBackup = "Temp/DocumentBackup_0001.bak";
  return TRUE;
}
void EndBackup(const CString &strBackup) {
  SavingCalls().astrCalls.push_back(std::string("end ") + strBackup.ConstData());
}
void RestoreBackup(const CString &strBackup) {
  SavingCalls().astrCalls.push_back(std::string("restore ") + strBackup.ConstData());
}
// Handed over by address, so it has static storage and stays valid until TearDown takes the hook
// out again.
const CGuiDocumentBackup g_dbTest{&BeginBackup, &EndBackup, &RestoreBackup};

// Names that do not match get an empty IDENT. Setting this reader is what lets a saved note enter
// the recent files.
IDENT NoteDocuments(const CString &strFileName) {
  return strMatchesWildcard(strFileName, "*.note") ? IDENT("DocumentType.Note") : IDENT();
}

class ResourceFileSaving : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    gtRegisterClasses();
    // The GUI runs, so that the wait cursor is a registered one.
    StartEngineGui(64, 64);
    SavingCalls() = CSvCalls();
    // Nothing else has to be called to make the type known: creating it is enough for saves to
    // reach this very object, whose counter and cursor the tests read.
    m_pft = memNew<CSvNoteFileType>();
    guiSetGuiPreferences(static_cast<CGuiPreferences *>(guiCreateGuiPreferences()));
    // A registry may exist already. The fixture creates one only when there is none and remembers
    // that, so that TearDown does not delete one it did not make.
    m_bOwnRegistry = resGetResourceClassList() == nullptr;
    if (m_bOwnRegistry) resCreateResourceTypeRegistry();
    resRegisterResourceType("CSvNote", "Notes", "*.note", "CSvNote", "Note");
  }
  void TearDown() override {
    // The files go first, while the file type and the resource classes they were used with still
    // exist.
    for (CResourceFile *prf : m_aprf)
      memDeleteObject(prf);
    // Takes the same five values as the registration in SetUp; change both together.
    resUnregisterResourceType("CSvNote", "Notes", "*.note", "CSvNote", "Note");
    if (m_bOwnRegistry) resDeleteResourceTypeRegistry();
    guiSetGuiPreferences(nullptr);
    // The hooks are global and would otherwise stay set for the next test, which may count on
    // having no dialog or backup.
    guiSetBrowseFilesFunction(nullptr);
    guiSetDocumentBackup(nullptr);
    guiSetDocumentTypeReader(nullptr);
    memDeleteObject(m_pft);
    CGuiTestFixture::TearDown();
  }

  // A file of one note; an empty path leaves the placeholder name.
  CResourceFile *NewNoteFile(const char *strPath, const char *strText) {
    // The file exists in memory only until it is saved. It belongs to the fixture, so a test must
    // not free it.
    CResourceFile *prf = memNew<CResourceFile>();
    if (strPath[0] != 0)
      prf->SetFileName(strPath);
    else
      prf->MakeUnnamed();
    CSvNote *pnt = memNew<CSvNote>();
    pnt->nt_strText = strText;
    prf->AddResource(pnt, -1);
    m_aprf.push_back(prf);
    return prf;
  }
  // Takes the same relative name the file was saved under and reads it below the fixture's own
  // directory.
  std::string Disk(const char *strPath) const { return gtf_tdPrefix.Read(strPath); }
  void MoveFileTime(const char *strPath, std::chrono::seconds sec) const {
    const std::filesystem::path path = gtf_tdPrefix.File(strPath);
    // Shifts the present stamp instead of setting a fixed one; negative seconds make the file
    // older.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + sec);
  }
  static std::vector<std::string> RecentFiles() {
    std::vector<std::string> astr;
    const CGuiPreferences *pgp = guiGetGuiPreferences();
    for (INDEX i = 0; i < pgp->gp_astrRecentFiles.Count(); i++)
      astr.push_back(pgp->gp_astrRecentFiles[i].ConstData());
    return astr;
  }

  CSvNoteFileType *m_pft = nullptr;
  BOOL m_bOwnRegistry = FALSE;
  std::vector<CResourceFile *> m_aprf;
};

TEST_F(ResourceFileSaving, ANamedFileIsSavedUnderTheWaitCursorAndLogged) {
  CResourceFile *prf = NewNoteFile("Plan.note", "first");
  CLogWatch lw;
  ASSERT_TRUE(guiSaveResourceFile(prf));
  EXPECT_EQ(Disk("Plan.note"), "NOTE\nfirst");
  EXPECT_EQ(m_pft->nft_strCursorDuringSave, "Cursor.Wait");
  // Asked again after the call, to show that the wait cursor was only borrowed for the save.
  EXPECT_NE(std::string(guiChooseCursor().ConstData()), "Cursor.Wait");
  const auto aSaved = lw.Find("saved successfully");
  ASSERT_EQ(aSaved.size(), 1u);
  // The duration differs from run to run, so only its form is checked: digits, a point and exactly
  // two decimals, as in 0.03.
  EXPECT_TRUE(std::regex_match(
      aSaved[0].second, std::regex("'Plan\\.note' saved successfully in [0-9]+\\.[0-9]{2} seconds\\.\n")))
      << aSaved[0].second;
  // Without a document registry the name is not a recent file.
  EXPECT_TRUE(RecentFiles().empty());

  // The save recorded the file's time, so saving again is no outside change.
  guiSetDocumentTypeReader(&NoteDocuments);
  static_cast<CSvNote *>(prf->GetDefaultResource().Get())->nt_strText = "second";
  ASSERT_TRUE(guiSaveResourceFile(prf));
  EXPECT_EQ(Disk("Plan.note"), "NOTE\nsecond");
  // One entry, from the second save alone, since the first ran before the reader was set.
  EXPECT_EQ(RecentFiles(), std::vector<std::string>{"Plan.note"});
  // A null file is answered with FALSE and does not crash.
  EXPECT_FALSE(guiSaveResourceFile(nullptr));
}

TEST_F(ResourceFileSaving, AFileChangedOnDiskAfterItsLoadIsNotOverwritten) {
  gtf_tdPrefix.Write("Shared.note", "NOTE\nas loaded");
  // Puts the loaded version an hour into the past. Without this, both writes could fall into the
  // same tick of the file clock and the outside change would not show in the time.
  MoveFileTime("Shared.note", std::chrono::seconds(-3600));
  CResourceFile *prf = resObtainFile("Shared.note");
  m_aprf.push_back(prf);
  static_cast<CSvNote *>(prf->GetDefaultResource().Get())->nt_strText = "edited here";
  // Another program writes the file meanwhile.
  gtf_tdPrefix.Write("Shared.note", "NOTE\nedited elsewhere");
  CLogWatch lw;
  EXPECT_FALSE(guiSaveResourceFile(prf));
  // The console hands its listeners one line at a time.
  EXPECT_EQ(lw.TextsWithoutLineEnds(),
            (std::vector<std::string>{
                "File 'Shared.note' was modified externally after it was last loaded or saved.",
                "It should be reloaded before it may be saved."}));
  // The lines arrive singly, so this counts the last one with its line end and also checks that it
  // is an error.
  EXPECT_EQ(lw.Count(CMT_ERROR, "It should be reloaded before it may be saved.\n"), 1);
  // The refusal comes before the file type is asked to save, so the other program's text survives.
  EXPECT_EQ(m_pft->nft_ctSaves, 0);
  EXPECT_EQ(Disk("Shared.note"), "NOTE\nedited elsewhere");
}

TEST_F(ResourceFileSaving, AnUnnamedFileTakesTheOneNameChosenInTheFileDialog) {
  struct Case {
    const char *strWhat;
    BOOL bAnswer;
    std::vector<std::string> astrChosen;
    BOOL bSaved;
  };
  const Case cases[] = {
      {"one name chosen", TRUE, {"Chosen.note"}, TRUE},
      {"cancelled", FALSE, {}, FALSE},
      {"accepted without a name", TRUE, {}, FALSE},
      {"two names", TRUE, {"One.note", "Two.note"}, FALSE},
  };
  guiSetBrowseFilesFunction(&BrowseFiles);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    SavingCalls() = CSvCalls();
    SavingCalls().bAnswer = c.bAnswer;
    SavingCalls().astrChosen = c.astrChosen;
    CResourceFile *prf = NewNoteFile("", "untitled");
    // Copied, because a successful save gives the file its chosen name and the expected caption
    // needs the old one.
    const std::string strPlaceholder = prf->GetFileName().ConstData();
    // Exactly one name is needed: with none or two the save is refused even though the dialog was
    // accepted.
    EXPECT_EQ(guiSaveResourceFile(prf), c.bSaved);
    // Purpose 3 is saving a resource; the masks are those of the note's class.
    EXPECT_EQ(SavingCalls().astrCalls,
              std::vector<std::string>{"browse 3 Choose file name for " + strPlaceholder});
    EXPECT_EQ(SavingCalls().aastrMasks,
              (std::vector<std::vector<std::string>>{{"Notes", "*.note", "CSvNote", ""}}));
    if (c.bSaved) {
      EXPECT_STREQ(prf->GetFileName().ConstData(), "Chosen.note");
      EXPECT_EQ(Disk("Chosen.note"), "NOTE\nuntitled");
    } else {
      EXPECT_EQ(prf->GetFileName().ConstData(), strPlaceholder);
    }
  }
  // The counter runs over all four cases, so 1 means that only the first of them reached the file
  // type.
  EXPECT_EQ(m_pft->nft_ctSaves, 1);

  // Without a default resource there is no class to offer masks for: no dialog, no save.
  SavingCalls() = CSvCalls();
  CResourceFile *prfEmpty = memNew<CResourceFile>();
  m_aprf.push_back(prfEmpty);
  prfEmpty->MakeUnnamed();
  EXPECT_FALSE(guiSaveResourceFile(prfEmpty));
  EXPECT_TRUE(SavingCalls().astrCalls.empty());
}

TEST_F(ResourceFileSaving, WithoutAFileDialogAnUnnamedFileIsReportedAndNotSaved) {
  CResourceFile *prf = NewNoteFile("", "untitled");
  const std::string strPlaceholder = prf->GetFileName().ConstData();
  CCodeGuardWatch cgw;
  EXPECT_FALSE(guiSaveResourceFile(prf));
  // No browse function is set in this test, so the missing dialog is reported once and the file
  // keeps its placeholder name.
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_EQ(prf->GetFileName().ConstData(), strPlaceholder);
  EXPECT_EQ(m_pft->nft_ctSaves, 0);
}

TEST_F(ResourceFileSaving, TheBackupIsLetGoAfterAGoodSaveAndPutBackAfterAFailedOne) {
  struct Case {
    const char *strWhat;
    BOOL bWantBackup;
    BOOL bSaveThrows;
    std::vector<std::string> astrCalls;
  };
  const Case cases[] = {
      // A good save lets go of whatever record an earlier save left, with or without a backup of its own.
      {"no backup wanted", FALSE, FALSE, {"backup Kept.note", "end "}},
      {"backup and a good save", TRUE, FALSE, {"backup Kept.note", "end Temp/DocumentBackup_0001.bak"}},
      {"backup and a failed save", TRUE, TRUE, {"backup Kept.note", "restore Temp/DocumentBackup_0001.bak"}},
      {"a failed save without a backup", FALSE, TRUE, {"backup Kept.note"}},
  };
  guiSetDocumentBackup(&g_dbTest);
  // One file serves all the cases, so each save follows on whatever the case before it left
  // behind.
  CResourceFile *prf = NewNoteFile("Kept.note", "text");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    SavingCalls() = CSvCalls();
    SavingCalls().bWantBackup = c.bWantBackup;
    m_pft->nft_bThrow = c.bSaveThrows;
    if (c.bSaveThrows) {
      try {
        guiSaveResourceFile(prf);
        // Reached only when the save returns normally, so an error swallowed on the way fails the
        // test.
        ADD_FAILURE() << "the save's error did not reach the caller";
      } catch (const CException &ex) {
        // The text arrives unchanged, with %1 filled in by the file's name.
        EXPECT_STREQ(ex.GetMessage(), "Disk full while saving Kept.note.");
      }
    } else {
      EXPECT_TRUE(guiSaveResourceFile(prf));
    }
    // The last case has no "restore" entry: where no backup was made there is nothing to put back.
    EXPECT_EQ(SavingCalls().astrCalls, c.astrCalls);
    // The wait cursor goes with the failed save too.
    EXPECT_NE(std::string(guiChooseCursor().ConstData()), "Cursor.Wait");
  }
}

} // namespace
