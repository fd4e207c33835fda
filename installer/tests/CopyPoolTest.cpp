// The copies' bytes on worker threads: whatever order the workers end their jobs in, the installed list, the
// journal and the log keep the order of the action list, and an action counts as done only once it and
// every action before it are on the disk; a failure in one worker while others write is answered as a failure
// of that one action (the copies after it are done again after Retry or Ignore), and a cancel during the
// parallel copies rolls everything back. The workers are held at the end of chosen jobs by the pool's test
// hook, so that the order of the ends is the test's, not the scheduler's.

#include "installer/tests/InstallActionsFixture.h"

#include "core/base/Timer.h"
#include "core/io/FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Payload = CIatPayload;

constexpr size_t MIB = 1048576;

// The file name of an engine path.
std::string NameOf(const CString &strPath) {
  const std::string str = strPath.ConstData();
  return str.substr(str.rfind('/') + 1);
}

// What the workers' hook and the page share with the test: the jobs that ended, by file name, and the
// refreshes of the page.
struct CEnds {
  std::mutex e_mx;
  std::condition_variable e_cv;
  std::vector<std::string> e_astrEnded;
  INDEX e_ctShown = 0;
  BOOL e_bCancelled = FALSE;

  bool HasEnded(const std::string &strName) const {
    return std::find(e_astrEnded.begin(), e_astrEnded.end(), strName) != e_astrEnded.end();
  }
  void Note(const std::string &strName) {
    std::lock_guard<std::mutex> lk(e_mx);
    e_astrEnded.push_back(strName);
    e_cv.notify_all();
  }
};

// The action indexes of the journal's notes, in the order they were written: the lines after the record.
std::vector<INDEX> JournalIndexes(const std::string &strFile) {
  std::ifstream ifs(strFile, std::ios::binary);
  const std::string strAll((std::istreambuf_iterator<char>(ifs)), std::istreambuf_iterator<char>());
  const size_t iMagicEnd = strAll.find('\n');
  const size_t iHeaderEnd = strAll.find('\n', iMagicEnd + 1);
  const std::string strHeader = strAll.substr(iMagicEnd + 1, iHeaderEnd - iMagicEnd - 1);
  const size_t iSize = strHeader.find("RecordSize=");
  const size_t ctRecord = std::strtoul(strHeader.c_str() + iSize + 11, nullptr, 10);
  std::istringstream iss(strAll.substr(iHeaderEnd + 1 + ctRecord));
  std::vector<INDEX> aiIndexes;
  for (std::string strLine; std::getline(iss, strLine);) {
    if (!strLine.empty()) aiIndexes.push_back(INDEX(std::strtol(strLine.c_str(), nullptr, 10)));
  }
  return aiIndexes;
}

class CopyPoolTest : public CInstallActionsTest {
protected:
  CopyPoolTest() {
    // More workers than the jobs that the tests hold at once.
    insSetCopyThreads(4);
  }

  void MakeGame(const Payload &aPayload) {
    cpt_aPayload = aPayload;
    std::string strList = "MEDIA = CD1\n";
    for (const auto &[strName, strBytes] : aPayload) strList += "  " + strName + "\n";
    MakeSetup(aPayload, strList);
  }
  // Six files of a MiB each: each is a job of its own, which writes sixteen blocks.
  void MakeSixPacks() {
    Payload aPayload;
    for (unsigned i = 0; i < 6; i++) aPayload.push_back({"Data/P" + std::to_string(i) + ".bin", iatNoiseBytes(MIB, 10 + i)});
    MakeGame(aPayload);
  }
  const std::string &PayloadOf(const std::string &strName) const { return iatPayloadOf(cpt_aPayload, strName); }

  void ResetRecordAndHost() {
    it_inst.SetInstallationData(nullptr);
    iat_host = CTestRunHost();
    std::lock_guard<std::mutex> lk(cpt_ends.e_mx);
    cpt_ends.e_astrEnded.clear();
  }

  Payload cpt_aPayload;
  CEnds cpt_ends;
};

} // namespace

TEST_F(CopyPoolTest, TheRecordTheJournalAndTheLogKeepTheListsOrderWhateverOrderTheCopiesEndIn) {
  MakeGame({{"Data/A.bin", iatNoiseBytes(MIB, 1)}, {"Data/B.txt", "bee"}, {"Data/C.txt", "sea"}, {"Data/D.txt", "dee"}});
  // A page that notes how much of the run counted as done at each refresh.
  class CWatchingHost : public CTestRunHost {
  public:
    CWatchingHost(CInstallationData &id, CEnds &ends) : wh_id(id), wh_ends(ends) {}
    void ShowProgress(FLOAT fProgress, const CString &strCaption) override {
      CTestRunHost::ShowProgress(fProgress, strCaption);
      std::lock_guard<std::mutex> lk(wh_ends.e_mx);
      wh_fDone = wh_id.id_fDoneActionsLength;
      wh_ends.e_ctShown++;
      wh_ends.e_cv.notify_all();
    }
    CInstallationData &wh_id;
    CEnds &wh_ends;
    FLOAT wh_fDone = -1.0f; // under the ends' lock
  } host(Record(), cpt_ends);

  // A, the first payload file, ends last: its worker waits until B, C and D have ended and the page has been
  // refreshed after that. Meanwhile it looks at the done part and the journal.
  FLOAT fDoneWhileAWaited = -1.0f;
  std::vector<INDEX> aiJournal;
  const std::string strJournal = Host("Program Files/Game/Installation.journal");
  insSetCopyJobEndHook([&](const CString &strDestination) {
    const std::string strName = NameOf(strDestination);
    if (strName == "A.bin") {
      std::unique_lock<std::mutex> lk(cpt_ends.e_mx);
      cpt_ends.e_cv.wait(lk, [&] {
        return cpt_ends.HasEnded("B.txt") && cpt_ends.HasEnded("C.txt") && cpt_ends.HasEnded("D.txt");
      });
      const INDEX ctShown = cpt_ends.e_ctShown;
      cpt_ends.e_cv.wait(lk, [&] { return cpt_ends.e_ctShown > ctShown; });
      fDoneWhileAWaited = host.wh_fDone;
      aiJournal = JournalIndexes(strJournal);
    }
    cpt_ends.Note(strName);
  });
  it_inst.BuildActionList();
  ASSERT_EQ(insRunInstallation(Record(), host, FALSE, FALSE), IRR_INSTALLED);
  insSetCopyJobEndHook(nullptr);

  // Every payload copy went through the pool (the uninstaller is copied whole before them), and A ended last.
  ASSERT_EQ(cpt_ends.e_astrEnded.size(), 4u);
  EXPECT_EQ(cpt_ends.e_astrEnded.back(), "A.bin");
  // While A was in flight only the log (0.01) and the uninstaller (1) counted as done, though B, C and D had
  // ended: a copy counts once every copy before it is on the disk.
  EXPECT_GE(fDoneWhileAWaited, 0.0f);
  EXPECT_LE(fDoneWhileAWaited, 1.01f + 1e-4f);
  // The journal's notes came in the order of the list: the log (0), the uninstaller (1), A to D (2 to 5).
  ASSERT_FALSE(aiJournal.empty());
  EXPECT_TRUE(std::is_sorted(aiJournal.begin(), aiJournal.end()));
  EXPECT_EQ(std::set<INDEX>(aiJournal.begin(), aiJournal.end()), (std::set<INDEX>{0, 1, 2, 3, 4, 5}));
  // The installed list is the list's order.
  std::vector<std::string> astrInstalled;
  for (CInstallAction *pia : Record().id_ciaInstalledActions) {
    auto *piac = dynamic_cast<CInstallActionCopyFile *>(pia);
    if (piac != nullptr) astrInstalled.push_back(NameOf(piac->ia_strDstFile));
  }
  EXPECT_EQ(astrInstalled, (std::vector<std::string>{"Uninstall.exe", "A.bin", "B.txt", "C.txt", "D.txt"}));
  EXPECT_FLOAT_EQ(Record().id_fDoneActionsLength, Record().id_fTotalActionsLength);
  // So is the log's (which begins with what the console logged before the run: the last lines are this run's).
  conCloseChannelFile(INS_LOG_CHANNEL);
  const std::string strLog = Read("Program Files/Game/Installation.log");
  std::vector<size_t> aiLines;
  for (const char *strName : {"Bin/Uninstall.exe", "Data/A.bin", "Data/B.txt", "Data/C.txt", "Data/D.txt"}) {
    aiLines.push_back(strLog.rfind(std::string("to \"$C:/Program Files/Game/") + strName + "\"."));
    EXPECT_NE(aiLines.back(), std::string::npos) << strName;
  }
  EXPECT_TRUE(std::is_sorted(aiLines.begin(), aiLines.end()));
  for (const auto &[strName, strBytes] : cpt_aPayload) EXPECT_EQ(Read("Program Files/Game/" + strName), strBytes);
}

// The bar shows the bytes of the copies in flight, not only those taken back: with the page refreshed only by
// the steps of a hundredth (never by the time), copies that have ended behind one still in flight move it.
TEST_F(CopyPoolTest, TheBarShowsTheBytesOfTheCopiesInFlight) {
  MakeGame({{"Data/A.bin", iatNoiseBytes(MIB, 1)}, {"Data/B.txt", "bee"}, {"Data/C.txt", "sea"}, {"Data/D.txt", "dee"}});
  class CStepsHost : public CTestRunHost {
  public:
    explicit CStepsHost(CEnds &ends) : sh_ends(ends) {}
    void ShowCaption(const CString &strCaption) override {
      CTestRunHost::ShowCaption(strCaption);
      rh_tmLastProgress = timGetTime() + Time::FromWholeSeconds(3600);
    }
    void ShowProgress(FLOAT fProgress, const CString &strCaption) override {
      CTestRunHost::ShowProgress(fProgress, strCaption);
      rh_tmLastProgress = timGetTime() + Time::FromWholeSeconds(3600);
      std::lock_guard<std::mutex> lk(sh_ends.e_mx);
      sh_fShown = fProgress;
      sh_ends.e_cv.notify_all();
    }
    CEnds &sh_ends;
    FLOAT sh_fShown = -1.0f; // under the ends' lock
  } host(cpt_ends);
  it_inst.BuildActionList();
  // A's worker waits until B, C and D have ended and the bar shows them (or ten seconds have passed).
  FLOAT fShownWhileAWaited = -1.0f;
  FLOAT fAllButA = 0.0f;
  insSetCopyJobEndHook([&](const CString &strDestination) {
    const std::string strName = NameOf(strDestination);
    if (strName == "A.bin") {
      std::unique_lock<std::mutex> lk(cpt_ends.e_mx);
      cpt_ends.e_cv.wait(lk, [&] {
        return cpt_ends.HasEnded("B.txt") && cpt_ends.HasEnded("C.txt") && cpt_ends.HasEnded("D.txt");
      });
      // The log (0.01) and the uninstaller (1) are done; B, C and D (1 each) have written all their bytes.
      fAllButA = (0.01f + 1.0f + 3.0f) / Record().id_fTotalActionsLength;
      cpt_ends.e_cv.wait_for(lk, std::chrono::seconds(10), [&] { return host.sh_fShown >= fAllButA - 1e-4f; });
      fShownWhileAWaited = host.sh_fShown;
    }
    cpt_ends.Note(strName);
  });
  ASSERT_EQ(insRunInstallation(Record(), host, FALSE, FALSE), IRR_INSTALLED);
  insSetCopyJobEndHook(nullptr);
  EXPECT_GT(fAllButA, 0.5f);
  EXPECT_GE(fShownWhileAWaited, fAllButA - 1e-4f);
}

TEST_F(CopyPoolTest, AFailureInOneWorkerWhileOthersWriteIsAnsweredForThatFile) {
  MakeSixPacks();
  // Files of an earlier version: one before the failing file, one after it.
  it_fs.Folder().Write("Program Files/Game/Data/P1.bin", "old one");
  it_fs.Folder().Write("Program Files/Game/Data/P4.bin", "old four");
  const CTreeSnapshot tsBefore = Snapshot();
  struct Case {
    const char *strWhat;
    InstallFailureAnswer ifa;
    InstallRunResult irr;
  };
  const Case aCases[] = {
      {"abort", IFA_ABORT, IRR_ROLLEDBACK},
      {"retry", IFA_RETRY, IRR_INSTALLED},
      {"ignore", IFA_IGNORE, IRR_INSTALLED},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    std::filesystem::remove_all(Host("Program Files/Game"));
    it_fs.Folder().Write("Program Files/Game/Data/P1.bin", "old one");
    it_fs.Folder().Write("Program Files/Game/Data/P4.bin", "old four");
    ResetRecordAndHost();
    iat_host.trh_aifaAnswers = {c.ifa};
    // P0, P1 and P2 are still in flight when P3 fails at its second block: their workers wait for its end.
    insSetCopyJobEndHook([&](const CString &strDestination) {
      const std::string strName = NameOf(strDestination);
      if (strName == "P0.bin" || strName == "P1.bin" || strName == "P2.bin") {
        std::unique_lock<std::mutex> lk(cpt_ends.e_mx);
        cpt_ends.e_cv.wait(lk, [&] { return cpt_ends.HasEnded("P3.bin"); });
      }
      cpt_ends.Note(strName);
    });
    sysSetFaultRules("write:2:io:*/Program Files/Game/Data/P3.bin");
    EXPECT_EQ(Install(), c.irr);
    sysSetFaultRules(nullptr);
    insSetCopyJobEndHook(nullptr);
    conCloseChannelFile(INS_LOG_CHANNEL);

    // The message of the one failed file, as without the pool.
    EXPECT_EQ(iat_host.trh_astrErrors,
              (std::vector<std::string>{"Cannot write the file C:\\Program Files\\Game\\Data\\P3.bin: Input/output error."}));
    if (c.irr == IRR_ROLLEDBACK) {
      EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "");
      EXPECT_EQ(Record().id_ciaInstalledActions.Count(), 0);
      // Log, uninstaller, six files, record.
      EXPECT_EQ(Record().id_ciaPendingActions.Count(), 9);
      continue;
    }
    for (unsigned i = 0; i < 6; i++) {
      const std::string strName = "Data/P" + std::to_string(i) + ".bin";
      if (i == 3 && c.ifa == IFA_IGNORE) {
        EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/" + strName)));
      } else {
        EXPECT_EQ(Read("Program Files/Game/" + strName), PayloadOf(strName)) << strName;
      }
    }
    EXPECT_EQ(Record().id_ciaInstalledActions.Count(), 9);
    EXPECT_FLOAT_EQ(Record().id_fDoneActionsLength, Record().id_fTotalActionsLength);
    EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Installation.kept")));
  }
}

TEST_F(CopyPoolTest, ACancelDuringTheParallelCopiesRollsEverythingBack) {
  MakeSixPacks();
  it_fs.Folder().Write("Program Files/Game/Data/P2.bin", "old two");
  const CTreeSnapshot tsBefore = Snapshot();
  // The page confirms a cancel at its first refresh once P0's worker holds P0 open; P0 ends only after that.
  class CCancellingHost : public CTestRunHost {
  public:
    explicit CCancellingHost(CEnds &ends) : ch_ends(ends) {}
    void ShowProgress(FLOAT fProgress, const CString &strCaption) override {
      CTestRunHost::ShowProgress(fProgress, strCaption);
      std::lock_guard<std::mutex> lk(ch_ends.e_mx);
      if (!ch_bP0Waits) return;
      trh_bCancelled = TRUE;
      ch_ends.e_bCancelled = TRUE;
      ch_ends.e_cv.notify_all();
    }
    CEnds &ch_ends;
    BOOL ch_bP0Waits = FALSE; // under the ends' lock
  } host(cpt_ends);
  insSetCopyJobEndHook([&](const CString &strDestination) {
    const std::string strName = NameOf(strDestination);
    if (strName == "P0.bin") {
      std::unique_lock<std::mutex> lk(cpt_ends.e_mx);
      host.ch_bP0Waits = TRUE;
      cpt_ends.e_cv.wait(lk, [&] { return cpt_ends.e_bCancelled; });
    }
    cpt_ends.Note(strName);
  });
  it_inst.BuildActionList();
  EXPECT_EQ(insRunInstallation(Record(), host, FALSE, FALSE), IRR_ROLLEDBACK);
  insSetCopyJobEndHook(nullptr);
  EXPECT_TRUE(host.trh_astrErrors.empty());
  EXPECT_EQ(Record().id_istStatus, IST_ERROR);
  EXPECT_EQ(Record().id_ciaInstalledActions.Count(), 0);
  EXPECT_EQ(Record().id_ciaPendingActions.Count(), 9);
  EXPECT_EQ(iatDiff(tsBefore, Snapshot()), "");
}

TEST_F(CopyPoolTest, AFileThatTheListNamesTwiceIsWrittenByOneCopyAfterTheOther) {
  // The second copy of A keeps aside what the first wrote, which must have ended by then: a file open for
  // writing is opened by no other stream.
  cpt_aPayload = {{"Data/A.bin", iatNoiseBytes(MIB, 3)}};
  MakeSetup(cpt_aPayload, "MEDIA = CD1\n  Data/A.bin\n  Data/A.bin\n");
  ASSERT_EQ(Install(), IRR_INSTALLED);
  EXPECT_TRUE(iat_host.trh_astrErrors.empty());
  EXPECT_EQ(Read("Program Files/Game/Data/A.bin"), PayloadOf("Data/A.bin"));
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Installation.kept")));
}

// Engine paths name a file whatever the case of its letters: a list that names a file twice in two spellings
// writes the one file, the second copy after the first and over it (under the second's spelling, as a file
// written anew is named), never a second file beside it: whether the folder's name is spelled the same (a
// folder that the run made) or not (the folder that the second copy finds in place).
TEST_F(CopyPoolTest, AFileThatTheListNamesTwiceInTwoSpellingsIsOneFile) {
  struct Case {
    const char *strSecond;
    const char *strOnDisk; // the one file in Data
  };
  const Case aCases[] = {{"Data/a.BIN", "a.BIN"}, {"DATA/a.bin", "a.bin"}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strSecond);
    std::filesystem::remove_all(Host("Program Files/Game"));
    ResetRecordAndHost();
    cpt_aPayload = {{"Data/A.bin", iatNoiseBytes(300 * 1024, 4)}};
    MakeSetup(cpt_aPayload, std::string("MEDIA = CD1\n  Data/A.bin\n  ") + c.strSecond + "\n");
    ASSERT_EQ(Install(), IRR_INSTALLED);
    conCloseChannelFile(INS_LOG_CHANNEL);
    EXPECT_TRUE(iat_host.trh_astrErrors.empty());
    std::vector<std::string> astrFiles;
    for (const auto &de : std::filesystem::directory_iterator(Host("Program Files/Game/Data"))) {
      astrFiles.push_back(de.path().filename().string());
    }
    EXPECT_EQ(astrFiles, std::vector<std::string>{c.strOnDisk});
    EXPECT_TRUE(Read(std::string("Program Files/Game/Data/") + c.strOnDisk) == PayloadOf("Data/A.bin"));
    EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Installation.kept")));
  }
}

// In a folder that the run made, a file is made new, with nothing to keep aside; a file that appears there after
// the folder was made and before the copy begins (another program writing into the new folder) is not written
// over: it is kept aside as any earlier file is, and comes back when the installation is rolled back.
TEST_F(CopyPoolTest, AFileThatAppearsInAFolderThatTheRunMadeIsKeptAside) {
  MakeGame({{"Data/A.txt", "payload A"}, {"Data/B.txt", "payload B"}, {"Data/C.txt", "payload C"}});
  const CTreeSnapshot tsBefore = Snapshot();
  struct Case {
    const char *strWhat;
    const char *strFault; // fails the copy after B; answered with Abort
    InstallRunResult irr;
    const char *strB;     // what Data/B.txt holds at the end
  };
  const Case aCases[] = {
      {"installed", "", IRR_INSTALLED, "payload B"},
      {"rolled back", "write:1:io:*/Program Files/Game/Data/C.txt", IRR_ROLLEDBACK, "the user's B"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    std::filesystem::remove_all(Host("Program Files/Game"));
    ResetRecordAndHost();
    iat_host.trh_pfOnCaption = [&](const std::string &strCaption) {
      if (strCaption == "Copying B.txt...") it_fs.Folder().Write("Program Files/Game/Data/B.txt", "the user's B");
    };
    sysSetFaultRules(c.strFault);
    EXPECT_EQ(Install(), c.irr);
    sysSetFaultRules(nullptr);
    conCloseChannelFile(INS_LOG_CHANNEL);
    iat_host.trh_pfOnCaption = nullptr;
    if (c.irr == IRR_INSTALLED) {
      EXPECT_EQ(Read("Program Files/Game/Data/A.txt"), "payload A");
      EXPECT_EQ(Read("Program Files/Game/Data/C.txt"), "payload C");
      EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Installation.kept")));
      const std::string strLog = Read("Program Files/Game/Installation.log");
      // (The kept file's number goes on from the runs before in this process.)
      EXPECT_NE(strLog.find("Keeping \"$C:/Program Files/Game/Data/B.txt\" as \"$C:/Program Files/Game/Installation.kept/File_"),
                std::string::npos)
          << strLog;
    } else {
      // Only the user's file and the folder that holds it stay.
      CTreeSnapshot tsExpected = tsBefore;
      tsExpected["Program Files"] = "<dir>";
      tsExpected["Program Files/Game"] = "<dir>";
      tsExpected["Program Files/Game/Data"] = "<dir>";
      tsExpected["Program Files/Game/Data/B.txt"] = "the user's B";
      EXPECT_EQ(iatDiff(tsExpected, Snapshot()), "");
    }
    EXPECT_EQ(Read("Program Files/Game/Data/B.txt"), c.strB);
  }
}

namespace {

// Small text files in three folders, in turn: all the copies of one batch.
Payload SmallTexts(int ctFiles) {
  Payload aPayload;
  for (int i = 0; i < ctFiles; i++) {
    aPayload.push_back({"Data/F" + std::to_string(i % 3) + "/T" + std::to_string(i) + ".txt", "text " + std::to_string(i)});
  }
  return aPayload;
}

} // namespace

// The journal's notes of a batch of copies go to the disk in one write, before the batch is handed to the
// workers that make its files: not one write for each copy. A run of 48 new files in three new folders writes
// the journal far fewer than sixteen times (the sixteenth write would fail, and the run would say so).
TEST_F(CopyPoolTest, TheNotesOfABatchOfCopiesGoToTheJournalInOneWrite) {
  MakeGame(SmallTexts(48));
  sysSetFaultRules("write:16:io:*/Program Files/Game/Installation.journal");
  EXPECT_EQ(Install(), IRR_INSTALLED);
  sysSetFaultRules(nullptr);
  conCloseChannelFile(INS_LOG_CHANNEL);
  EXPECT_EQ(Read("Program Files/Game/Installation.log").find("Cannot write the installation journal"),
            std::string::npos);
  for (const auto &[strName, strBytes] : cpt_aPayload) EXPECT_EQ(Read("Program Files/Game/" + strName), strBytes);
}

// A file that its worker cannot make new (something is in the way after all; here the disk refuses) is copied
// as one that replaces a file once its turn comes on the installer's thread, and the installation completes
// without a question. A failure of that copy is the copy's own, which the user answers (here with Abort).
TEST_F(CopyPoolTest, AFileThatItsWorkerCannotMakeIsCopiedAgainInItsTurn) {
  MakeGame(SmallTexts(12));
  const CTreeSnapshot tsBefore = Snapshot();
  sysSetFaultRules("create:1:denied:*/Data/F1/T4.txt");
  EXPECT_EQ(Install(), IRR_INSTALLED);
  EXPECT_TRUE(iat_host.trh_astrErrors.empty());
  for (const auto &[strName, strBytes] : cpt_aPayload) EXPECT_EQ(Read("Program Files/Game/" + strName), strBytes);
  conCloseChannelFile(INS_LOG_CHANNEL);

  std::filesystem::remove_all(Host("Program Files/Game"));
  ResetRecordAndHost();
  sysSetFaultRules("create:1:denied:*/Data/F1/T4.txt;write:1:diskfull:*/Data/F1/T4.txt");
  EXPECT_EQ(Install(), IRR_ROLLEDBACK);
  sysSetFaultRules(nullptr);
  ASSERT_EQ(iat_host.trh_astrErrors.size(), 1u);
  EXPECT_NE(iat_host.trh_astrErrors[0].find("T4.txt: No space left on device."), std::string::npos)
      << iat_host.trh_astrErrors[0];
  conCloseChannelFile(INS_LOG_CHANNEL);
  EXPECT_TRUE(Snapshot() == tsBefore) << iatDiff(tsBefore, Snapshot());
}

// A file that appears in a folder that the run made is kept aside by the copy done again on the installer's
// thread, while the copies begun after it stand later in the installed list: the journal names the keeping as
// that copy's, so that a run killed while it writes the file puts the user's file back in place. The kill is
// the destination as it is on the disk at a look at the page during that copy.
TEST_F(CopyPoolTest, AFileKeptAsideByACopyDoneAgainComesBackAfterAKill) {
  MakeGame({{"Data/A.txt", "payload A"}, {"Data/B.txt", "payload B"}, {"Data/C.txt", "payload C"},
            {"Data/D.txt", "payload D"}});
  const CTreeSnapshot tsBefore = Snapshot();
  const std::string strDest = Host("Program Files/Game");
  const std::string strAtKill = Host("AtKill");
  class CKillingHost : public CTestRunHost {
  public:
    BOOL IsCancelled() override {
      // The first look after the user's B went aside.
      std::error_code ec;
      if (!kh_bTaken && std::filesystem::exists(kh_strDest + "/Installation.kept", ec) &&
          !std::filesystem::is_empty(kh_strDest + "/Installation.kept", ec)) {
        std::filesystem::copy(kh_strDest, kh_strAtKill, std::filesystem::copy_options::recursive);
        kh_bTaken = TRUE;
      }
      return CTestRunHost::IsCancelled();
    }
    std::string kh_strDest;
    std::string kh_strAtKill;
    BOOL kh_bTaken = FALSE;
  };
  CKillingHost host;
  host.kh_strDest = strDest;
  host.kh_strAtKill = strAtKill;
  host.trh_pfOnCaption = [&](const std::string &strCaption) {
    if (strCaption == "Copying B.txt...") it_fs.Folder().Write("Program Files/Game/Data/B.txt", "the user's B");
  };
  it_inst.BuildActionList();
  EXPECT_EQ(insRunInstallation(Record(), host, FALSE, FALSE), IRR_INSTALLED);
  conCloseChannelFile(INS_LOG_CHANNEL);
  ASSERT_TRUE(host.kh_bTaken) << Read("Program Files/Game/Installation.log");

  // The next run finds the destination as the kill left it.
  std::filesystem::remove_all(strDest);
  std::filesystem::rename(strAtKill, strDest);
  ResetRecordAndHost();
  CTestRunHost hostNext;
  EXPECT_EQ(insRecoverInterruptedRun("$C:/Program Files/Game/", hostNext), RCR_ROLLEDBACK);
  conCloseChannelFile(INS_LOG_CHANNEL);
  EXPECT_EQ(Read("Program Files/Game/Data/B.txt"), "the user's B");
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Installation.kept")));
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Data/C.txt")));
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Data/D.txt")));
}

// A file that appears in a folder that the run made before its worker makes it is another program's, which
// the journal must not leave as the run's until the copy's turn comes: a run killed while an earlier copy is
// still in flight keeps the file in place. The kill is the destination as it is on the disk at a look at the
// page once the copy after it has ended (on the same worker, so the failed make ended before), while A, the
// earliest copy, is held by its worker.
TEST_F(CopyPoolTest, AFileThatItsWorkerCouldNotMakeStaysAfterAKillBeforeItsTurn) {
  MakeGame({{"Data/A.bin", iatNoiseBytes(MIB, 5)}, {"Data/B.txt", "payload B"}, {"Data/C.txt", "payload C"}});
  const std::string strDest = Host("Program Files/Game");
  const std::string strAtKill = Host("AtKill");
  struct CState {
    std::mutex s_mx;
    std::condition_variable s_cv;
    BOOL s_bCEnded = FALSE;
    INDEX s_ctLooksSinceC = 0;
    BOOL s_bTaken = FALSE;
  } st;
  class CKillingHost : public CTestRunHost {
  public:
    explicit CKillingHost(CState &st) : kh_st(st) {}
    BOOL IsCancelled() override {
      std::lock_guard<std::mutex> lk(kh_st.s_mx);
      // The run has looked at the ends once after C's: the next look is a whole turn of its loop later.
      if (kh_st.s_bCEnded && !kh_st.s_bTaken && ++kh_st.s_ctLooksSinceC == 2) {
        std::filesystem::copy(kh_strDest, kh_strAtKill, std::filesystem::copy_options::recursive);
        kh_st.s_bTaken = TRUE;
        kh_st.s_cv.notify_all();
      }
      return CTestRunHost::IsCancelled();
    }
    CState &kh_st;
    std::string kh_strDest;
    std::string kh_strAtKill;
  };
  CKillingHost host(st);
  host.kh_strDest = strDest;
  host.kh_strAtKill = strAtKill;
  host.trh_pfOnCaption = [&](const std::string &strCaption) {
    if (strCaption == "Copying B.txt...") it_fs.Folder().Write("Program Files/Game/Data/B.txt", "the user's B");
  };
  insSetCopyJobEndHook([&](const CString &strDestination) {
    const std::string strName = NameOf(strDestination);
    std::unique_lock<std::mutex> lk(st.s_mx);
    if (strName == "C.txt") st.s_bCEnded = TRUE;
    if (strName == "A.bin") st.s_cv.wait(lk, [&] { return st.s_bTaken != FALSE; });
  });
  it_inst.BuildActionList();
  EXPECT_EQ(insRunInstallation(Record(), host, FALSE, FALSE), IRR_INSTALLED);
  insSetCopyJobEndHook(nullptr);
  conCloseChannelFile(INS_LOG_CHANNEL);
  ASSERT_TRUE(st.s_bTaken);

  std::filesystem::remove_all(strDest);
  std::filesystem::rename(strAtKill, strDest);
  ResetRecordAndHost();
  CTestRunHost hostNext;
  EXPECT_EQ(insRecoverInterruptedRun("$C:/Program Files/Game/", hostNext), RCR_ROLLEDBACK);
  conCloseChannelFile(INS_LOG_CHANNEL);
  EXPECT_EQ(Read("Program Files/Game/Data/B.txt"), "the user's B");
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Data/A.bin")));
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Data/C.txt")));
}

namespace {

// The error lines that the console prints while a listener is added (the installer's thread prints them).
std::vector<std::string> &ErrorLines() {
  static std::vector<std::string> s_astr;
  return s_astr;
}
void OnLine(ULONG) {
  ULONG ulLevel = CMT_NONE;
  CString strLine;
  conGetLine(0, &ulLevel, &strLine);
  if (ulLevel == CMT_ERROR) ErrorLines().push_back(strLine.ConstData());
}

} // namespace

// A cancel while a copy that its worker could not make waits for its turn ends that copy as one not done: the
// file in its way is another program's and stays, and the log reports no failure of the copy, which was never
// tried on the installer's thread.
TEST_F(CopyPoolTest, ACancelBeforeTheTurnOfACopyThatItsWorkerCouldNotMakeReportsNoFailure) {
  MakeGame({{"Data/A.bin", iatNoiseBytes(MIB, 6)}, {"Data/B.txt", "payload B"}, {"Data/C.txt", "payload C"}});
  struct CState {
    std::mutex s_mx;
    std::condition_variable s_cv;
    std::set<std::string> s_setEnded;
    BOOL s_bCancelled = FALSE;
  } st;
  class CCancellingHost : public CTestRunHost {
  public:
    explicit CCancellingHost(CState &st) : ch_st(st) {}
    BOOL IsCancelled() override {
      std::lock_guard<std::mutex> lk(ch_st.s_mx);
      if (ch_st.s_setEnded.count("B.txt") != 0 && ch_st.s_setEnded.count("C.txt") != 0) {
        trh_bCancelled = TRUE;
        ch_st.s_bCancelled = TRUE;
        ch_st.s_cv.notify_all();
      }
      return CTestRunHost::IsCancelled();
    }
    CState &ch_st;
  } host(st);
  host.trh_pfOnCaption = [&](const std::string &strCaption) {
    if (strCaption == "Copying B.txt...") it_fs.Folder().Write("Program Files/Game/Data/B.txt", "the user's B");
  };
  insSetCopyJobEndHook([&](const CString &strDestination) {
    const std::string strName = NameOf(strDestination);
    std::unique_lock<std::mutex> lk(st.s_mx);
    // A, the earliest copy, ends only after the cancel: B's turn never comes.
    if (strName == "A.bin") st.s_cv.wait(lk, [&] { return st.s_bCancelled != FALSE; });
    st.s_setEnded.insert(strName);
  });
  it_inst.BuildActionList();
  ErrorLines().clear();
  conAddListener(&OnLine, 0);
  EXPECT_EQ(insRunInstallation(Record(), host, FALSE, FALSE), IRR_ROLLEDBACK);
  conRemoveListener(&OnLine, 0);
  insSetCopyJobEndHook(nullptr);
  conCloseChannelFile(INS_LOG_CHANNEL);
  EXPECT_TRUE(host.trh_astrErrors.empty());
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
  EXPECT_EQ(Read("Program Files/Game/Data/B.txt"), "the user's B");
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Data/A.bin")));
  EXPECT_FALSE(std::filesystem::exists(Host("Program Files/Game/Data/C.txt")));
}
