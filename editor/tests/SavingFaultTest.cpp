// Saving never loses a file: every disk fault that the document's save and the toolkit's save meet, for a file
// type that writes its file in place and for the metadata files, leaves the old file byte for byte and the
// document modified, says why, and the next save with the fault gone goes through without a question; and a
// good save leaves no recovery record that could undo it at the next start.

#include "editor/tests/DocumentSavingTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/platform/FaultHook.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceFileType.h"
#include "core/testing/LogWatch.h"
#include "editor/DocumentBackup.h"
#include "editor/ResourceDocument.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ResourceFileSaving.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// One line of text.
class CSfText : public CResource {
  MD_DECLARE_CLASS(CSfText)
public:
  CString sft_strText;
};

// A resource document over a text that the test gives it.
class CSfTextDocument : public CResourceDocument {
  MD_DECLARE_CLASS(CSfTextDocument)
public:
  CResource *td_prs = nullptr;
  CResource *GetResource() override { return td_prs; }
};

// "*.txn" files: "TEXT\n" and the text of the file's default resource, written into the file itself (opened
// for writing, which empties it first).
class CSfInPlaceFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CSfInPlaceFileType)
public:
  BOOL CanSave(CResourceFile *prf) override {
    const Ptr<CResource> prs = prf->GetDefaultResource();
    return MatchesFileName(prf->GetFileName()) && prs.Get() != nullptr &&
           mdtIsDerivedFrom(prs->mdGetDataType(), CSfText::md_pdtClassType);
  }
  void Save(CResourceFile *prf) override {
    const Ptr<CResource> prs = prf->GetDefaultResource();
    const std::string strBytes = std::string("TEXT\n") + static_cast<CSfText *>(prs.Get())->sft_strText.ConstData();
    CStream strm;
    strm.Open(prf->GetFileName(), "w");
    strm.Write(strBytes.data(), SLONG(strBytes.size()));
    strm.Close();
  }
  BOOL MatchesFileName(const CString &strFileName) override { return strMatchesWildcard(strFileName, "*.txn"); }
  BOOL RecognizeStream(CStream &) override { return FALSE; }
  CResourceFile *LoadFile(CStream &) override { return nullptr; }
};

MD_MODULE("SavingTest");

MD_BEGIN_CLASS(CSfText, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(sft_strText, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CSfTextDocument, CResourceDocument, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CSfInPlaceFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

namespace {

CGuiObject *CreateTextDocument() { return memNew<CSfTextDocument>(); }
IGuiObject *CreateTextDocumentInterface() {
  return memNew<IResourceDocument>();
}

// Which save writes the file.
enum ESaver { SV_DOCUMENT, SV_TOOLKIT };

class SavingFaults : public CSavingFixture {
protected:
  void SetUp() override {
    CSavingFixture::SetUp();
    static const bool s_bRegistered = [] {
      mdtUpdateType(CTypePtr("CSfText"), "test");
      return true;
    }();
    (void)s_bRegistered;
    resRegisterResourceFileType();
    sf_pft = memNew<CSfInPlaceFileType>();
    if (guiFindObjectKind(IDENT("SavingTest.TextDocument")) == nullptr) {
      guiRegisterObjectKind(IDENT("SavingTest.TextDocument"), IDENT("Document.Resource"), &CreateTextDocument,
                            &CreateTextDocumentInterface, &InitializeNothing, nullptr, &ClassInitNothing);
    }
  }
  void TearDown() override {
    sysSetFaultRules(nullptr);
    CloseFile();
    CSavingFixture::TearDown();
    memDeleteObject(sf_pft);
  }

  std::string HostPath(const std::string &str) const { return gtf_tdPrefix.Path() + "/" + str; }
  std::string Bytes(const std::string &str) const {
    std::ifstream strm(HostPath(str), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(strm), std::istreambuf_iterator<char>());
  }
  bool OnDisk(const std::string &str) const { return fs::exists(HostPath(str)); }
  // Every name in a folder of the prefix, for what a save may have left.
  std::vector<std::string> Names(const std::string &strFolder) const {
    std::vector<std::string> astr;
    if (!fs::exists(HostPath(strFolder))) return astr;
    for (const auto &de : fs::directory_iterator(HostPath(strFolder))) astr.push_back(de.path().filename());
    return astr;
  }

  // The backups in "Temp", oldest first (their numbers have four digits here).
  std::vector<std::string> Backups() const {
    std::vector<std::string> astr;
    for (const std::string &strName : Names("Temp")) {
      if (strName.rfind("DocumentBackup_", 0) == 0 && fs::path(strName).extension() == ".bak") {
        astr.push_back("Temp/" + strName);
      }
    }
    std::sort(astr.begin(), astr.end());
    return astr;
  }
  // Names of one file on the disk: a backup that is still a second name of the file would change with it.
  std::uintmax_t Links(const std::string &str) const { return fs::hard_link_count(HostPath(str)); }
  // A good save of a file that was on disk with these bytes keeps them as one more backup, a file of its own.
  void ExpectSeparateBackupOf(const std::string &strPath, const std::string &strBefore,
                              const std::vector<std::string> &astrBackupsBefore) {
    const std::vector<std::string> astrBackups = Backups();
    ASSERT_EQ(astrBackups.size(), astrBackupsBefore.size() + 1);
    EXPECT_EQ(Bytes(astrBackups.back()), strBefore) << "the file as it was before the save";
    EXPECT_EQ(Links(astrBackups.back()), 1u);
    EXPECT_EQ(Links(strPath), 1u);
  }

  // The file as loaded: its old bytes on disk, written an hour ago, and the text changed to "new" since. The
  // answer is the old bytes.
  std::string OpenFile(const std::string &strPath) {
    fs::remove_all(HostPath("Temp"));
    fs::remove_all(HostPath("Docs"));
    sf_prf = memNew<CResourceFile>();
    sf_ptx = memNew<CSfText>();
    sf_ptx->sft_strText = "old";
    sf_prf->AddResource(sf_ptx);
    sf_prf->SetFileName(strPath.c_str());
    sf_prf->Save();
    const fs::path path = HostPath(strPath);
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    sf_prf->RecordFileTime();
    sf_ptx->sft_strText = "new";
    sf_ptx->AddModification(1);
    return Bytes(strPath);
  }
  void CloseFile() {
    if (sf_pnd != nullptr) {
      guiDestroyNode(sf_pnd);
      StepUntilIdle();
      sf_pnd = nullptr;
    }
    if (sf_prf != nullptr) memDeleteObject(sf_prf);
    sf_prf = nullptr;
    sf_ptx = nullptr;
  }
  // Saves as the saver does: whether the save said it was done, and what it said went wrong (the toolkit's
  // error, the document's error lines). Any question on the way fails the test.
  struct CSaved {
    bool sd_bSaved = false;
    std::string sd_strWhy;
  };
  CSaved Save(ESaver eSaver) {
    Answer({});
    AnswerBoxes({});
    CSaved sd;
    if (eSaver == SV_TOOLKIT) {
      try {
        sd.sd_bSaved = guiSaveResourceFile(sf_prf) != FALSE;
      } catch (const CException &ex) {
        sd.sd_strWhy = ex.GetMessage();
      }
      return sd;
    }
    if (sf_pnd == nullptr) {
      sf_pnd = static_cast<CSfTextDocument *>(MakeDocument(IDENT("SavingTest.TextDocument"), "Doc"));
      sf_pnd->td_prs = sf_ptx;
    }
    CLogWatch lw;
    guiSaveDocument(guiGetDocumentPanel(sf_pnd), FALSE);
    const std::string strPath = sf_prf->GetFileName().ConstData();
    sd.sd_bSaved = lw.Count(CMT_INFO, "'" + strPath + "' saved successfully.\n") == 1;
    for (const auto &pair : lw.Find("")) {
      if (pair.first == CMT_ERROR) sd.sd_strWhy += pair.second;
    }
    return sd;
  }

  CSfInPlaceFileType *sf_pft = nullptr;
  CResourceFile *sf_prf = nullptr;
  CSfText *sf_ptx = nullptr;
  CSfTextDocument *sf_pnd = nullptr;
};

// Every write fails from the first on, as on a disk without a free byte.
std::string FullDisk() {
  std::string str;
  for (INDEX i = 1; i <= 16; i++) str += "write:" + std::to_string(i) + ":diskfull:*;";
  return str;
}

std::string Replace(std::string str, const std::string &strFrom, const std::string &strTo) {
  for (size_t i = str.find(strFrom); i != std::string::npos; i = str.find(strFrom, i + strTo.size())) {
    str.replace(i, strFrom.size(), strTo);
  }
  return str;
}

// (the fault as rules, "%F" for the file's path; whether the folder of the file is gone first; whether the
// save goes through all the same; what the error says)
TEST_F(SavingFaults, AFaultLeavesTheOldFileAndTheChangesAndTheNextSaveGoesThroughWithoutAQuestion) {
  struct Case {
    const char *strWhat;
    std::string strRules;
    bool bFolderGone;
    bool bSaved;
    const char *strWhy;
  };
  const Case acase[] = {
      {"a full disk", FullDisk(), false, false, "No space left on device"},
      {"a full disk without links", "link:1:denied:*;" + FullDisk(), false, false, "No space left on device"},
      {"disk full at the stand-in", "write:1:diskfull:*/%F*", false, false, "No space left on device"},
      {"disk full at the backup only", "link:1:denied:*;write:1:diskfull:*/Temp/DocumentBackup_*", false, true, ""},
      {"disk full at the rename", "rename:1:diskfull:*/%F.saving", false, false, "No space left on device"},
      {"a refused write", "write:1:denied:*/%F*", false, false, "Permission denied"},
      {"an I/O error", "write:1:io:*/%F*", false, false, "Input/output error"},
      {"an I/O error as the bytes go to the disk", "sync:1:io:*/%F*", false, false, "Input/output error"},
      {"a refused rename", "rename:1:denied:*/%F*", false, false, "Permission denied"},
      {"the folder gone and not made again", "mkdir:1:denied:*/Docs", true, false, "Cannot open file"},
      {"the folder gone", "", true, true, ""},
  };
  for (const char *strPath : {"Docs/Plan.txn", "Docs/Plan.rsc"}) {
    for (const ESaver eSaver : {SV_DOCUMENT, SV_TOOLKIT}) {
      for (const Case &c : acase) {
        SCOPED_TRACE(std::string(strPath) + (eSaver == SV_DOCUMENT ? " document: " : " toolkit: ") + c.strWhat);
        const std::string strOld = OpenFile(strPath);
        if (c.bFolderGone) fs::remove_all(HostPath("Docs"));
        const bool bOnDisk = OnDisk(strPath);
        sysSetFaultRules(Replace(c.strRules, "%F", strPath).c_str());
        const CSaved sd = Save(eSaver);
        sysSetFaultRules(nullptr);
        EXPECT_EQ(sd.sd_bSaved, c.bSaved) << sd.sd_strWhy;
        if (c.bSaved) {
          EXPECT_NE(Bytes(strPath).find("new"), std::string::npos);
          EXPECT_FALSE(OnDisk(AUTORECOVERY_RECORD)) << "a good save leaves no record";
          // Where the fault kept the backup from being made, the save went on without one.
          if (!Backups().empty()) ExpectSeparateBackupOf(strPath, strOld, {});
        } else {
          // Nothing changed, so nothing needs a backup; and one left as a second name of the file would be
          // rewritten with it by any program that writes the file in place.
          EXPECT_TRUE(Backups().empty()) << "a failed save leaves the backups as they were";
          if (bOnDisk && !c.bFolderGone) {
            EXPECT_EQ(Links(strPath), 1u) << "the file is a file of its own";
          }
          EXPECT_NE(sd.sd_strWhy.find(c.strWhy), std::string::npos) << sd.sd_strWhy;
          if (c.bFolderGone) {
            EXPECT_FALSE(OnDisk(strPath));
          } else {
            EXPECT_EQ(Bytes(strPath), strOld) << "the old file, byte for byte";
          }
          EXPECT_TRUE(sf_ptx->IsModified());
          EXPECT_EQ(sf_prf->GetFileName(), CString(strPath));
        }
        for (const std::string &strName : Names("Docs")) {
          EXPECT_EQ(strName, fs::path(strPath).filename().string()) << "nothing else is left beside the file";
        }
        EXPECT_TRUE(sv_asdSeen.empty());

        // The fault is gone: the next save writes the file, and nothing takes it for changed by somebody else.
        const bool bOnDiskBefore = OnDisk(strPath);
        const std::string strBefore = bOnDiskBefore ? Bytes(strPath) : std::string();
        const std::vector<std::string> astrBackupsBefore = Backups();
        EXPECT_TRUE(Save(eSaver).sd_bSaved);
        if (bOnDiskBefore) ExpectSeparateBackupOf(strPath, strBefore, astrBackupsBefore);
        EXPECT_TRUE(sv_asdSeen.empty());
        EXPECT_TRUE(sv_astrBoxTexts.empty());
        EXPECT_NE(Bytes(strPath), strOld);
        EXPECT_NE(Bytes(strPath).find("new"), std::string::npos);
        // The metadata writer marks what it saved; the in-place type marks nothing.
        if (strPath == std::string("Docs/Plan.rsc")) {
          EXPECT_FALSE(sf_ptx->IsModified());
        }
        EXPECT_FALSE(OnDisk(AUTORECOVERY_RECORD));
        CloseFile();
      }
    }
  }
}

// A failed save leaves its record; a later good save that could make no backup of its own must not leave it,
// or the next start would offer to put the old file back over the good one.
TEST_F(SavingFaults, AGoodSaveWithoutABackupLeavesNoOlderRecordBehind) {
  for (const ESaver eSaver : {SV_DOCUMENT, SV_TOOLKIT}) {
    SCOPED_TRACE(eSaver == SV_DOCUMENT ? "document" : "toolkit");
    const std::string strOld = OpenFile("Docs/Plan.txn");
    sysSetFaultRules("write:1:diskfull:*/Docs/Plan.txn*");
    EXPECT_FALSE(Save(eSaver).sd_bSaved);
    sysSetFaultRules(nullptr);
    EXPECT_EQ(Bytes(AUTORECOVERY_RECORD), "Temp/DocumentBackup_0000.bak\r\nDocs/Plan.txn\r\n");

    // No backup this time: no link, and no room for a copy.
    sysSetFaultRules("link:1:denied:*;write:1:diskfull:*/Temp/DocumentBackup_*");
    EXPECT_TRUE(Save(eSaver).sd_bSaved);
    sysSetFaultRules(nullptr);
    EXPECT_EQ(Bytes("Docs/Plan.txn"), "TEXT\nnew");
    EXPECT_FALSE(OnDisk(AUTORECOVERY_RECORD));

    // What the next start does: nothing to offer, nothing asked, the good save stays.
    AnswerBoxes({});
    EXPECT_FALSE(arcOfferRecovery(TRUE));
    EXPECT_TRUE(sv_astrBoxTexts.empty());
    EXPECT_EQ(Bytes("Docs/Plan.txn"), "TEXT\nnew");
    CloseFile();
  }
}

} // namespace
