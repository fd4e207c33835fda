// Document backups and auto-recovery around the toolkit's save of a resource file: the numbered backup and
// its info file, the record while the save runs, the oldest backups deleted, a read-only file, saves that
// throw, every injected disk fault, a damaged record, the question at the next start and a save cut short by
// the end of its process.

#include "editor/DocumentBackup.h"
#include "editor/tests/EditorCoreTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/platform/FaultHook.h"
#include "core/platform/Process.h"
#include "core/resources/ResourceFile.h"
#include "core/testing/LogWatch.h"
#include "gui/core/EngineGui.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/testing/GuiTestFixture.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *DOC = "Docs/Plan.note";
constexpr const char *OLD = "NOTE\nold";
constexpr const char *NEW = "NOTE\nnew";
// The record of the first backup of the document.
constexpr const char *FIRST_RECORD = "Temp/DocumentBackup_0000.bak\r\nDocs/Plan.note\r\n";

// The test's answers to message boxes, and the boxes it was shown.
struct CScriptedBoxes {
  ULONG sb_ulAnswer = MBF_CANCEL;
  std::vector<std::string> sb_astrShown; // caption, then text
};
CScriptedBoxes &Boxes() {
  static CScriptedBoxes s_sb;
  return s_sb;
}
ULONG ScriptedBox(const char *strCaption, const CString &strText, ULONG, ULONG) {
  Boxes().sb_astrShown.push_back(std::string(strCaption) + "|" + strText.ConstData());
  return Boxes().sb_ulAnswer;
}

// The dialogs install their own runner as the GUI starts; the start's question must reach the test's, so it
// goes back in before the editor's start check runs (which is after the controllers are made).
bool g_bScriptBoxesAtStart = false;
void ScriptBoxesAtStart() {
  if (g_bScriptBoxesAtStart) guiSetMessageBoxRunner(&ScriptedBox);
}

class DocumentBackupTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    ecRegisterClasses();
    // The editor installs its backup at start-up; nothing in this program may have taken it away.
    const CGuiDocumentBackup *pdb = guiSetDocumentBackup(nullptr);
    guiSetDocumentBackup(pdb);
    ASSERT_NE(pdb, nullptr);
    db_pft = memNew<CEcNoteFileType>();
    static const bool s_bRegistered = (guiAddStartRegistration(&ScriptBoxesAtStart, FALSE), true);
    (void)s_bRegistered;
    g_bScriptBoxesAtStart = true;
    Boxes() = CScriptedBoxes();
    StartEngineGui(64, 64);
    guiSetMessageBoxRunner(&ScriptedBox);
  }
  void TearDown() override {
    sysSetFaultRules(nullptr);
    for (CResourceFile *prf : db_aprf) memDeleteObject(prf);
    memDeleteObject(db_pft);
    g_bScriptBoxesAtStart = false;
    CGuiTestFixture::TearDown();
  }

  // The document as a file of this test, with the text it is to be saved with.
  CResourceFile *Document(const char *strText) {
    CResourceFile *prf = ecNewNoteFile(DOC, strText);
    db_aprf.push_back(prf);
    return prf;
  }
  // The disk as a save finds it: the document's old bytes and nothing in "Temp".
  void FreshDisk() {
    fs::remove_all(gtf_tdPrefix.File("Temp"));
    gtf_tdPrefix.Write(DOC, OLD);
  }
  std::string Disk(const std::string &strPath) const { return gtf_tdPrefix.Read(strPath); }
  bool OnDisk(const std::string &strPath) const { return fs::exists(gtf_tdPrefix.File(strPath)); }
  // The names in "Temp", sorted.
  std::vector<std::string> TempNames() const {
    std::vector<std::string> astr;
    if (!fs::exists(gtf_tdPrefix.File("Temp"))) return astr;
    for (const auto &de : fs::directory_iterator(gtf_tdPrefix.File("Temp"))) astr.push_back(de.path().filename());
    std::sort(astr.begin(), astr.end());
    return astr;
  }
  // Saves, and answers the message of what the save threw ("" when it did not throw).
  static std::string SaveCatching(CResourceFile *prf, BOOL *pbSaved = nullptr) {
    try {
      const BOOL bSaved = guiSaveResourceFile(prf);
      if (pbSaved != nullptr) *pbSaved = bSaved;
      return "";
    } catch (const CException &ex) {
      return ex.GetMessage();
    } catch (const std::exception &ex) {
      return ex.what();
    }
  }

  CEcNoteFileType *db_pft = nullptr;
  std::vector<CResourceFile *> db_aprf;
};

TEST_F(DocumentBackupTest, TheFirstSaveKeepsTheOldBytesAsBackup0000WithThePathBesideAndDropsTheRecord) {
  FreshDisk();
  CResourceFile *prf = Document("new");
  std::string strRecordDuring, strDocumentDuring;
  db_pft->nft_fnDuringSave = [&] {
    strRecordDuring = Disk(AUTORECOVERY_RECORD);
    strDocumentDuring = Disk(DOC);
  };
  ASSERT_TRUE(guiSaveResourceFile(prf));
  EXPECT_EQ(strRecordDuring, FIRST_RECORD);
  // The document stays where it is, whole, until the new one takes its place.
  EXPECT_EQ(strDocumentDuring, OLD);
  EXPECT_EQ(Disk(DOC), NEW);
  EXPECT_EQ(Disk("Temp/DocumentBackup_0000.bak"), OLD);
  EXPECT_EQ(Disk("Temp/DocumentBackup_0000.nfo"), "Docs/Plan.note\r\n");
  EXPECT_EQ(TempNames(), (std::vector<std::string>{"DocumentBackup_0000.bak", "DocumentBackup_0000.nfo"}));
  EXPECT_FALSE(OnDisk("Docs/Plan.note.saving"));

  // The next save backs up what the first one wrote, and is no outside change of the file.
  ecSetNoteText(prf, "newer");
  ASSERT_TRUE(guiSaveResourceFile(prf));
  EXPECT_EQ(Disk(DOC), "NOTE\nnewer");
  EXPECT_EQ(Disk("Temp/DocumentBackup_0001.bak"), NEW);
  EXPECT_FALSE(OnDisk(AUTORECOVERY_RECORD));
}

// A stand-in that an earlier save left behind is never taken for the new file: (how the file type saves).
TEST_F(DocumentBackupTest, AStandInLeftByAnEarlierSaveIsNotTakenForTheNewFile) {
  for (const ENoteSave eSave : {NS_WRITE, NS_REPLACE_ITSELF}) {
    SCOPED_TRACE(int(eSave));
    FreshDisk();
    gtf_tdPrefix.Write("Docs/Plan.note.saving", "NOTE\nstale");
    CResourceFile *prf = Document("new");
    db_pft->nft_eSave = eSave;
    ASSERT_TRUE(guiSaveResourceFile(prf));
    EXPECT_EQ(Disk(DOC), NEW);
    EXPECT_FALSE(OnDisk("Docs/Plan.note.saving"));
    // The save is no outside change of the file, however it was written.
    ecSetNoteText(prf, "newer");
    ASSERT_TRUE(guiSaveResourceFile(prf));
    EXPECT_EQ(Disk(DOC), "NOTE\nnewer");
  }
}

TEST_F(DocumentBackupTest, AFileNotYetOnDiskIsSavedWithoutBackupOrRecord) {
  CResourceFile *prf = Document("fresh");
  bool bRecordDuring = true;
  db_pft->nft_fnDuringSave = [&] { bRecordDuring = OnDisk(AUTORECOVERY_RECORD); };
  ASSERT_TRUE(guiSaveResourceFile(prf));
  EXPECT_FALSE(bRecordDuring);
  EXPECT_EQ(Disk(DOC), "NOTE\nfresh");
  EXPECT_TRUE(TempNames().empty());
}

// The next backup among the names in the folder: (names there, the new backup, the names after).
TEST_F(DocumentBackupTest, TheNextBackupFollowsTheHighestNumberAndTheOldestGoBeyondNine) {
  std::vector<std::string> astrTen, astrTenAfter, astrAbcd, astrAbcdAfter;
  for (INDEX i = 0; i <= 10; i++) {
    char achName[64];
    std::snprintf(achName, sizeof(achName), "DocumentBackup_%04d", int(i));
    const std::string strName = achName;
    if (i <= 9) astrTen.insert(astrTen.end(), {strName + ".bak", strName + ".nfo"});
    if (i >= 1) astrTenAfter.insert(astrTenAfter.end(), {strName + ".bak", strName + ".nfo"});
    if (i <= 8) astrAbcd.insert(astrAbcd.end(), {strName + ".bak", strName + ".nfo"});
    if (i <= 9) astrAbcdAfter.insert(astrAbcdAfter.end(), {strName + ".bak", strName + ".nfo"});
  }
  astrAbcd.insert(astrAbcd.end(), {"DocumentBackup_abcd.bak", "DocumentBackup_abcd.nfo"});
  std::sort(astrTenAfter.begin(), astrTenAfter.end());
  std::sort(astrAbcd.begin(), astrAbcd.end());
  // Nine backups and a stray one of a huge number: it is the newest, the oldest of the nine goes.
  std::vector<std::string> astrStray(astrAbcd.begin(), astrAbcd.end() - 2), astrStrayAfter;
  astrStray.push_back("DocumentBackup_999999999.bak");
  for (const std::string &strName : astrStray) {
    if (strName.find("_0000.") == std::string::npos) astrStrayAfter.push_back(strName);
  }
  astrStrayAfter.insert(astrStrayAfter.end(), {"DocumentBackup_1000000000.bak", "DocumentBackup_1000000000.nfo"});
  std::sort(astrStrayAfter.begin(), astrStrayAfter.end());

  struct Case {
    const char *strWhat;
    std::vector<std::string> astrBefore;
    const char *strBackup;
    std::vector<std::string> astrAfter;
  };
  const Case acase[] = {
      {"an empty folder", {}, "Temp/DocumentBackup_0000.bak",
       {"DocumentBackup_0000.bak", "DocumentBackup_0000.nfo"}},
      {"ten backups: the oldest goes", astrTen, "Temp/DocumentBackup_0010.bak", astrTenAfter},
      // Ten backups, one without a number: it counts lowest and goes first.
      {"a name without a number", astrAbcd, "Temp/DocumentBackup_0009.bak", astrAbcdAfter},
      {"past four digits", {"DocumentBackup_9999.bak"}, "Temp/DocumentBackup_10000.bak",
       {"DocumentBackup_10000.bak", "DocumentBackup_10000.nfo", "DocumentBackup_9999.bak"}},
      {"a number of six digits", {"DocumentBackup_123456.bak"}, "Temp/DocumentBackup_123457.bak",
       {"DocumentBackup_123456.bak", "DocumentBackup_123457.bak", "DocumentBackup_123457.nfo"}},
      // An info file left without its backup holds the next name: it is not overwritten.
      {"an info file in the way", {"DocumentBackup_0000.bak", "DocumentBackup_0001.nfo"},
       "Temp/DocumentBackup_0002.bak",
       {"DocumentBackup_0000.bak", "DocumentBackup_0001.nfo", "DocumentBackup_0002.bak", "DocumentBackup_0002.nfo"}},
      {"another case", {"documentbackup_0004.BAK"}, "Temp/DocumentBackup_0005.bak",
       {"DocumentBackup_0005.bak", "DocumentBackup_0005.nfo", "documentbackup_0004.BAK"}},
      // Numbers go on past any number, however many digits it has.
      {"a stray number of nine nines", {"DocumentBackup_999999999.bak"}, "Temp/DocumentBackup_1000000000.bak",
       {"DocumentBackup_1000000000.bak", "DocumentBackup_1000000000.nfo", "DocumentBackup_999999999.bak"}},
      {"a number beyond 64 bits", {"DocumentBackup_99999999999999999999.bak", "DocumentBackup_0042.bak"},
       "Temp/DocumentBackup_100000000000000000000.bak",
       {"DocumentBackup_0042.bak", "DocumentBackup_100000000000000000000.bak",
        "DocumentBackup_100000000000000000000.nfo", "DocumentBackup_99999999999999999999.bak"}},
      {"a gap", {"DocumentBackup_0002.bak", "DocumentBackup_0007.bak"}, "Temp/DocumentBackup_0008.bak",
       {"DocumentBackup_0002.bak", "DocumentBackup_0007.bak", "DocumentBackup_0008.bak", "DocumentBackup_0008.nfo"}},
      {"ten with a stray number", astrStray, "Temp/DocumentBackup_1000000000.bak", astrStrayAfter},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    FreshDisk();
    for (const std::string &strName : c.astrBefore) gtf_tdPrefix.Write("Temp/" + strName, "kept");
    CString strBackup;
    ASSERT_TRUE(guiCreateDocumentBackup(DOC, strBackup));
    EXPECT_STREQ(strBackup.ConstData(), c.strBackup);
    EXPECT_EQ(Disk(strBackup.ConstData()), OLD);
    EXPECT_EQ(TempNames(), c.astrAfter);
    // What stays of the files that were there is untouched.
    for (const std::string &strName : c.astrBefore) {
      if (std::find(c.astrAfter.begin(), c.astrAfter.end(), strName) == c.astrAfter.end()) continue;
      EXPECT_EQ(Disk("Temp/" + strName), "kept") << strName;
    }
    EXPECT_EQ(Disk(DOC), OLD) << "the document itself stays";
  }

  // After the stray number every later save still gets its backup, numbered on from the last.
  FreshDisk();
  gtf_tdPrefix.Write("Temp/DocumentBackup_999999999.bak", "kept");
  CResourceFile *prf = Document("new");
  for (const char *strText : {"newer", "newest"}) {
    ASSERT_TRUE(guiSaveResourceFile(prf));
    ecSetNoteText(prf, strText);
  }
  EXPECT_EQ(Disk("Temp/DocumentBackup_1000000000.bak"), OLD);
  EXPECT_EQ(Disk("Temp/DocumentBackup_1000000001.bak"), NEW);
  EXPECT_FALSE(OnDisk(AUTORECOVERY_RECORD));
}

TEST_F(DocumentBackupTest, AReadOnlyFileIsReportedAndGetsNeitherBackupNorRecordButTheSaveGoesOn) {
  FreshDisk();
  fs::permissions(gtf_tdPrefix.File(DOC), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  CResourceFile *prf = Document("new");
  CLogWatch lw;
  // The save is tried; the stream refuses to write the read-only file.
  EXPECT_EQ(SaveCatching(prf), "Could not write to read-only file! (Docs/Plan.note)");
  EXPECT_EQ(db_pft->nft_ctSaves, 1);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Can't create backup file because file Docs/Plan.note is read-only.\n"), 1);
  EXPECT_TRUE(TempNames().empty());
  EXPECT_EQ(Disk(DOC), OLD);
}

// A save that throws, whatever it throws: the old bytes stay, the record stays for the next start, and the
// backup goes, as nothing changed: the document is a file of its own again.
TEST_F(DocumentBackupTest, ASaveThatThrowsLeavesTheOldBytesAndTheRecord) {
  struct Case {
    ENoteSave eSave;
    const char *strError;
  };
  const Case acase[] = {
      {NS_THROW_ENGINE, "Disk full while saving Docs/Plan.note."},
      {NS_THROW_OTHER, "out of something"},
      {NS_HALF_THEN_THROW, "Lost the rest of Docs/Plan.note."},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strError);
    FreshDisk();
    CResourceFile *prf = Document("new");
    db_pft->nft_eSave = c.eSave;
    EXPECT_EQ(SaveCatching(prf), c.strError);
    EXPECT_EQ(Disk(DOC), OLD);
    EXPECT_EQ(Disk(AUTORECOVERY_RECORD), FIRST_RECORD);
    EXPECT_FALSE(OnDisk("Temp/DocumentBackup_0000.bak"));
    EXPECT_FALSE(OnDisk("Temp/DocumentBackup_0000.nfo"));
    EXPECT_EQ(fs::hard_link_count(gtf_tdPrefix.File(DOC)), 1u);
    EXPECT_FALSE(OnDisk("Docs/Plan.note.saving"));
    EXPECT_FALSE(OnDisk("Docs/Plan.note.recovering"));
  }
}

// Every write, rename, delete and folder creation of a save failed in turn: the document is the old one or
// the new one, whole; a save that answered success wrote the new one; nothing temporary is left.
TEST_F(DocumentBackupTest, UnderEveryInjectedFaultTheDocumentIsOldOrNewAndWhole) {
  CResourceFile *prf = Document("new");
  INDEX ctFailedSaves = 0;
  for (const char *strOperation : {"write", "rename", "delete", "mkdir"}) {
    for (INDEX iNth = 1; iNth <= 8; iNth++) {
      const std::string strRule = std::string(strOperation) + ":" + std::to_string(iNth) + ":io:*";
      SCOPED_TRACE(strRule);
      FreshDisk();
      prf->RecordFileTime();
      sysSetFaultRules(strRule.c_str());
      BOOL bSaved = FALSE;
      const std::string strError = SaveCatching(prf, &bSaved);
      sysSetFaultRules(nullptr);
      const std::string strDocument = Disk(DOC);
      EXPECT_TRUE(strDocument == OLD || strDocument == NEW) << strDocument;
      if (strError.empty()) {
        EXPECT_TRUE(bSaved);
        EXPECT_EQ(strDocument, NEW) << "a save that answered success";
      } else {
        ctFailedSaves++;
        EXPECT_EQ(strDocument, OLD) << strError;
      }
      EXPECT_FALSE(OnDisk("Docs/Plan.note.saving"));
      for (const std::string &strName : TempNames()) EXPECT_EQ(strName.find(".tmp"), std::string::npos) << strName;
    }
  }
  // The rules did reach the save's own writes and renames.
  EXPECT_GT(ctFailedSaves, 0);
}

TEST_F(DocumentBackupTest, AFailedInfoFileTakesItsBackupAlongAndTheSaveGoesOnWithoutARecord) {
  FreshDisk();
  CResourceFile *prf = Document("new");
  bool bRecordDuring = true;
  db_pft->nft_fnDuringSave = [&] { bRecordDuring = OnDisk(AUTORECOVERY_RECORD); };
  sysSetFaultRules("write:1:diskfull:*.nfo");
  CLogWatch lw;
  ASSERT_TRUE(guiSaveResourceFile(prf));
  EXPECT_EQ(lw.Count(CMT_WARNING, "Backup info file is not properly created. \n"), 1);
  EXPECT_FALSE(bRecordDuring);
  EXPECT_EQ(Disk(DOC), NEW);
  EXPECT_TRUE(TempNames().empty());
}

TEST_F(DocumentBackupTest, ARecordThatCannotBeDeletedIsLoggedAndTheGoodSaveIsNotUndone) {
  FreshDisk();
  CResourceFile *prf = Document("new");
  sysSetFaultRules("delete:1:denied:*/Temp/AutoRecovery.txt");
  CLogWatch lw;
  EXPECT_EQ(SaveCatching(prf), "");
  EXPECT_EQ(lw.CountContaining("Cannot delete file"), 1);
  EXPECT_EQ(Disk(DOC), NEW);
  // Emptied, it offers nothing at the next start.
  EXPECT_EQ(Disk(AUTORECOVERY_RECORD), "");
  EXPECT_FALSE(arcOfferRecovery(TRUE));
  EXPECT_TRUE(Boxes().sb_astrShown.empty());
  EXPECT_EQ(Disk(DOC), NEW);
  gtf_tdPrefix.Write(AUTORECOVERY_RECORD, FIRST_RECORD);
  guiDeleteAutoRecovery();
  EXPECT_FALSE(OnDisk(AUTORECOVERY_RECORD));
  // Nothing to delete is no failure.
  guiDeleteAutoRecovery();
}

// A record as anything may have left it: (bytes, the complaint); each is reported, deleted, and no file is
// touched, and nobody is asked.
TEST_F(DocumentBackupTest, ADamagedRecordIsReportedAndDroppedWithoutTouchingAFile) {
  struct Case {
    std::string strRecord;
    const char *strComplaint;
  };
  const Case acase[] = {
      {"Temp/DocumentBackup_0003.bak\r\n", "not two lines"},
      {"Temp/DocumentBackup_0003.bak\r\nDocs/Plan.note\r\nDocs/Other.note\r\n", "not two lines"},
      {"", "not two lines"},
      {"Temp/DocumentBackup_0003.bak\rDocs/Plan.note\r", "a line without its CR LF"},
      {"Temp/DocumentBackup_0003.bak\nDocs/Plan.note\n", "a line without its CR LF"},
      {"Temp/DocumentBackup_0003.bak\r\nDocs/Plan.note", "a line without its CR LF"},
      {std::string("Temp/DocumentBackup_0003.bak\r\nDocs/Pl") + '\0' + "an.note\r\n", "a stray line break"},
      {"Temp/DocumentBackup_0004.bak\r\nDocs/Plan.note\r\n", "because backup file Temp/DocumentBackup_0004.bak is missing"},
      {"Temp/Backup_0003.bak\r\nDocs/Plan.note\r\n", "not a backup of the folder"},
      {"Temp/DocumentBackup_00x3.bak\r\nDocs/Plan.note\r\n", "not a backup of the folder"},
      {"Docs/Plan.note\r\nTemp/DocumentBackup_0003.bak\r\n", "not a backup of the folder"},
      {"Temp/DocumentBackup_0003.bak\r\nDocs/../Docs/Plan.note\r\n", "not a plain file path"},
      {"Temp/DocumentBackup_0003.bak\r\n../Plan.note\r\n", "not a plain file path"},
      {"Temp/DocumentBackup_0003.bak\r\nDocs/\r\n", "not a plain file path"},
      {"Temp/DocumentBackup_0003.bak\r\n$Plan.note\r\n", "not a plain file path"},
      {"Temp/DocumentBackup_0003.bak\r\n$Q/Plan.note\r\n", "not a plain file path"},
      {"Temp/DocumentBackup_0003.bak\r\n$Q:/Plan.note\r\n", "not a file of the disk"},
      {"Temp/DocumentBackup_0003.bak\r\nDocs\r\n", "not a file of the disk"},
      {"Temp/DocumentBackup_0003.bak\r\nTemp/AutoRecovery.txt\r\n", "a file of the backup folder"},
  };
  for (const BOOL bAsk : {TRUE, FALSE}) {
    for (const Case &c : acase) {
      SCOPED_TRACE(c.strComplaint);
      FreshDisk();
      gtf_tdPrefix.Write(DOC, "NOTE\ndamaged");
      gtf_tdPrefix.Write("Temp/DocumentBackup_0003.bak", OLD);
      gtf_tdPrefix.Write(AUTORECOVERY_RECORD, c.strRecord);
      Boxes() = CScriptedBoxes();
      Boxes().sb_ulAnswer = MBF_YES;
      CLogWatch lw;
      EXPECT_FALSE(arcOfferRecovery(bAsk));
      EXPECT_EQ(lw.CountContaining(c.strComplaint), 1);
      EXPECT_TRUE(Boxes().sb_astrShown.empty());
      EXPECT_FALSE(OnDisk(AUTORECOVERY_RECORD));
      EXPECT_EQ(Disk(DOC), "NOTE\ndamaged");
      EXPECT_EQ(Disk("Temp/DocumentBackup_0003.bak"), OLD);
      EXPECT_TRUE(OnDisk("Docs")) << "the folder of the test's document";
    }
  }
  // After a failed save the same record is refused the same way.
  gtf_tdPrefix.Write(AUTORECOVERY_RECORD, "Temp/DocumentBackup_0003.bak\r\nDocs/../Plan.note\r\n");
  EXPECT_FALSE(guiAutoRecover());
  EXPECT_FALSE(OnDisk(AUTORECOVERY_RECORD));
}

// The question at the start of the GUI: (answer, the document afterwards, whether the record stays).
TEST_F(DocumentBackupTest, TheNextStartAsksYesRestoresNoDropsAndNoAnswerKeepsTheRecord) {
  struct Case {
    ULONG ulAnswer;
    const char *strDocument;
    bool bRecordKept;
  };
  const Case acase[] = {
      {MBF_YES, OLD, false},
      {MBF_NO, "NOTE\ndamaged", false},
      {MBF_CANCEL, "NOTE\ndamaged", true},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.ulAnswer);
    StopEngineGui();
    FreshDisk();
    gtf_tdPrefix.Write(DOC, "NOTE\ndamaged");
    gtf_tdPrefix.Write("Temp/DocumentBackup_0000.bak", OLD);
    gtf_tdPrefix.Write(AUTORECOVERY_RECORD, FIRST_RECORD);
    Boxes() = CScriptedBoxes();
    Boxes().sb_ulAnswer = c.ulAnswer;
    StartEngineGui(64, 64);
    ASSERT_EQ(Boxes().sb_astrShown.size(), 1u);
    EXPECT_EQ(Boxes().sb_astrShown[0], "Auto recovery|The last save of Docs/Plan.note did not finish.\n"
                                       "Do you want to restore the file from its backup "
                                       "Temp/DocumentBackup_0000.bak?");
    EXPECT_EQ(Disk(DOC), c.strDocument);
    EXPECT_EQ(OnDisk(AUTORECOVERY_RECORD), c.bRecordKept);
    EXPECT_EQ(Disk("Temp/DocumentBackup_0000.bak"), OLD) << "the backup stays a backup";
  }
  // A windowless start has nobody to ask: the record waits.
  StopEngineGui();
  Boxes() = CScriptedBoxes();
  StartEngineGui(64, 64, TRUE);
  EXPECT_TRUE(Boxes().sb_astrShown.empty());
  EXPECT_TRUE(OnDisk(AUTORECOVERY_RECORD));
  // Without a record nothing is asked.
  StopEngineGui();
  fs::remove(gtf_tdPrefix.File(AUTORECOVERY_RECORD));
  Boxes() = CScriptedBoxes();
  StartEngineGui(64, 64);
  EXPECT_TRUE(Boxes().sb_astrShown.empty());
}

// Set for the child process that saves until its fault rule ends it: the root it saves in, and the rule.
constexpr const char *CHILD_ROOT = "TELMORA_BACKUP_TEST_ROOT";
constexpr const char *CHILD_FAULTS = "TELMORA_BACKUP_TEST_FAULTS";

TEST_F(DocumentBackupTest, ASaveCutShortByTheEndOfItsProcessIsOfferedAtTheNextStart) {
  FreshDisk();
  // The process ends as it writes out the new document.
  const std::string strExe = fs::read_symlink("/proc/self/exe");
  setenv(CHILD_ROOT, gtf_tdPrefix.Path().c_str(), 1);
  setenv(CHILD_FAULTS, "write:1:kill:*/Docs/Plan.note.saving", 1);
  const std::string strFilter = "--gtest_filter=DocumentBackupChild.SavesUntilItsProcessEnds";
  const char *astrArgs[] = {strFilter.c_str(), nullptr};
  const INDEX iExit = sysWaitForProcess(sysStartProcess(strExe.c_str(), astrArgs));
  unsetenv(CHILD_ROOT);
  unsetenv(CHILD_FAULTS);
  ASSERT_EQ(iExit, 137);
  EXPECT_EQ(Disk(AUTORECOVERY_RECORD), FIRST_RECORD);
  EXPECT_EQ(Disk("Temp/DocumentBackup_0000.bak"), OLD);
  EXPECT_EQ(Disk(DOC), OLD) << "the document is whole";

  // Say another program put a damaged document in its place all the same: the answer Yes at the next start
  // restores it. (The backup is a second name of the old document's bytes: a program that wrote into those
  // bytes where they lie would change it too; no save of the editor ever does.)
  fs::remove(gtf_tdPrefix.File(DOC));
  gtf_tdPrefix.Write(DOC, "NOTE\nne");
  StopEngineGui();
  Boxes().sb_ulAnswer = MBF_YES;
  StartEngineGui(64, 64);
  EXPECT_EQ(Boxes().sb_astrShown.size(), 1u);
  EXPECT_EQ(Disk(DOC), OLD);
  EXPECT_FALSE(OnDisk(AUTORECOVERY_RECORD));
}

// A save ended by a kill at each of its steps, then a new start: (the step, whether the start offers the
// backup). The document is the old one or the new one, whole; an offer comes only where the new one did not
// land, and Yes then leaves the old one.
TEST_F(DocumentBackupTest, ASaveKilledAtAnyStepLeavesAWholeFileAndOffersOnlyWhatDidNotLand) {
  struct Case {
    const char *strRule;
    bool bOffered;
  };
  const Case acase[] = {
      {"list:1:kill:*/Temp/", false},
      {"link:1:kill:*/Docs/Plan.note", false},
      {"write:1:kill:*/Temp/DocumentBackup_0000.nfo", false},
      {"write:1:kill:*/Temp/AutoRecovery.txt.tmp", false},
      {"rename:1:kill:*/Temp/AutoRecovery.txt.tmp", false},
      {"write:1:kill:*/Docs/Plan.note.saving", true},
      {"sync:1:kill:*/Docs/Plan.note.saving", true},
      {"delete:1:kill:*/Temp/AutoRecovery.txt", true},
      {"rename:1:kill:*/Docs/Plan.note.saving", false},
  };
  const std::string strExe = fs::read_symlink("/proc/self/exe");
  const std::string strFilter = "--gtest_filter=DocumentBackupChild.SavesUntilItsProcessEnds";
  const char *astrArgs[] = {strFilter.c_str(), nullptr};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strRule);
    FreshDisk();
    setenv(CHILD_ROOT, gtf_tdPrefix.Path().c_str(), 1);
    setenv(CHILD_FAULTS, c.strRule, 1);
    const INDEX iExit = sysWaitForProcess(sysStartProcess(strExe.c_str(), astrArgs));
    unsetenv(CHILD_ROOT);
    unsetenv(CHILD_FAULTS);
    ASSERT_EQ(iExit, 137) << "the save was cut short";
    EXPECT_EQ(Disk(DOC), OLD) << "the document is whole";

    StopEngineGui();
    Boxes() = CScriptedBoxes();
    Boxes().sb_ulAnswer = MBF_YES;
    StartEngineGui(64, 64);
    EXPECT_EQ(Boxes().sb_astrShown.size(), c.bOffered ? 1u : 0u);
    EXPECT_EQ(Disk(DOC), OLD);
    EXPECT_FALSE(OnDisk(AUTORECOVERY_RECORD));
    // The offered save never reached the document: its backup was the document itself, and goes with the
    // record rather than stay a second name of it.
    if (c.bOffered) {
      EXPECT_EQ(fs::hard_link_count(gtf_tdPrefix.File(DOC)), 1u);
      EXPECT_FALSE(OnDisk("Temp/DocumentBackup_0000.bak"));
    }
  }
}

// Runs only as the child of the tests above.
class DocumentBackupChild : public DocumentBackupTest {};
TEST_F(DocumentBackupChild, SavesUntilItsProcessEnds) {
  const char *strRoot = std::getenv(CHILD_ROOT);
  if (strRoot == nullptr) GTEST_SKIP() << "runs as the child process of a save cut short";
  filSetRootDirectory(CString((std::string(strRoot) + "/").c_str()));
  // The process ends without its destructors: the fixture's own folder goes now.
  fs::remove_all(gtf_tdPrefix.Path());
  sysSetFaultRules(std::getenv(CHILD_FAULTS));
  CResourceFile *prf = Document("new");
  guiSaveResourceFile(prf);
  ADD_FAILURE() << "the save was not cut short";
}

} // namespace
