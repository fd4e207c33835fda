/*
 * Gives the loader tests a file handler whose loads obey commands in the file, and a fixture that
 * sets up and clears the stock around each test. LoadFile records the load and passes each line to
 * RunCommand, which adds resources, obtains another file or waits for a posted task. Loads and
 * task runs go into one mutex-guarded record, because they can come from different threads, and
 * the tests read copies of it.
 */
#include "LoaderTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/platform/SyncEvent.h"
#include "core/platform/TaskPool.h"
#include "core/platform/Threads.h"
#include "core/resources/ResourceLoader.h"
#include "core/resources/ResourceProxy.h"

#include <mutex>
#include <sstream>
#include <stdexcept>

// SetUp runs the registrations below by this name, so the two strings must agree.
MD_MODULE("LoaderTest");

MD_BEGIN_CLASS(CLtPart, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(pa_iValue, "1")
  MD_HOOK(DTFN_POSTLOAD, OnPostLoad)
MD_END_CLASS();
MD_BEGIN_CLASS(CLtResource, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(lr_prsLink, "1")
  MD_MEMBER(lr_prsOnDemand, "2").Flags(MDR_ONDEMAND)
  MD_MEMBER(lr_ppaPart, "3").Flags(SMF_OWNED)
  MD_MEMBER(lr_iWeight, "4")
MD_END_CLASS();
MD_BEGIN_CLASS(CLtTask, CResourceTask, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CLtFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

namespace {

// How long a load waits for its main-thread task before it gives up: a bound that fails the test instead of
// hanging it, never reached when the main thread serves its tasks.
constexpr ULONG TASK_WAIT_LIMIT_MS = 20000;

// rc_mx guards both lists; every reader and writer locks it.
struct CRecords {
  std::mutex rc_mx;
  std::vector<CLtLoad> rc_aLoads;
  std::vector<CLtTaskRun> rc_aTaskRuns;
};

CRecords &Records() {
  static CRecords s_rc;
  return s_rc;
}

void RecordLoad(const CString &strPath) {
  std::lock_guard<std::mutex> lock(Records().rc_mx);
  Records().rc_aLoads.push_back(CLtLoad{strPath.ConstData(), thrGetCurrentThreadId()});
}

// The event that the task of a load sets, and that the load waits for.
CSyncEvent &TaskRunEvent() {
  static CSyncEvent s_ev;
  // With manual reset the event stays set, so a task that finishes before the load starts to wait
  // is not missed.
  if (!s_ev.IsCreated()) s_ev.Create(SEF_MANUALRESET);
  return s_ev;
}

// Runs one command line of a file being loaded.
void RunCommand(CStream &strm, CResourceFile *prf, CLtResource *&prsLast, const std::string &strLine) {
  std::istringstream iss(strLine);
  std::string strCommand;
  iss >> strCommand;
  if (strCommand == "res") {
    INDEX iID = -1;
    std::string strName, strCSV;
    prsLast = memNew<CLtResource>();
    // A line that ends after the name leaves the weight at 0 and strCSV empty, so the resource
    // keeps its default "Rocks.csv".
    iss >> iID >> strName >> prsLast->lr_iWeight >> strCSV;
    // From here the file owns the resource, so if a later line fails, deleting the file deletes it
    // too.
    prf->AddResource(prsLast, iID);
    prsLast->SetName(strName.c_str());
    if (!strCSV.empty()) prsLast->lr_strCSV = strCSV.c_str();
  } else if (strCommand == "nest") {
    std::string strPath;
    iss >> strPath;
    // The other file is obtained even when no "res" line came before; then there is just nothing
    // to link it to.
    const Ptr<CResource> prs = resObtainResource(CResource::md_pdtClassType, strPath.c_str(), "");
    if (prsLast != nullptr) prsLast->lr_prsLink = prs;
  } else if (strCommand == "task") {
    // Reset comes before the post: a signal left from an earlier task would end the wait at once,
    // and a reset after the post could wipe out this task's signal.
    TaskRunEvent().Reset();
    resPostResourceTask(prsLast, memNew<CLtTask>());
    if (!TaskRunEvent().Wait(TASK_WAIT_LIMIT_MS))
      throw CFileException("The task did not run.", strm.GetName());
  } else if (strCommand == "fail") {
    throw CFileException("Broken line.", strm.GetName());
  } else if (strCommand == "crash") {
    throw std::runtime_error("Out of cheese.");
  }
}

} // namespace

void CLtPart::OnPostLoad() { pa_iReadOnThread = thrGetCurrentThreadId(); }

CLtResource::~CLtResource() {
  // The part is held by a raw pointer and must be deleted here; the two Ptr members release their
  // references themselves.
  memDeleteObject(lr_ppaPart);
}

CResourceStatistics CLtResource::GetStatistics() {
  CResourceStatistics rst;
  rst.rst_strHeader = "Weight, Kind";
  rst.rst_strValues = strPrintF("%1, rock", lr_iWeight);
  rst.rst_strFileName = lr_strCSV;
  return rst;
}

void CLtTask::Execute(CResource *prs) {
  {
    std::lock_guard<std::mutex> lock(Records().rc_mx);
    Records().rc_aTaskRuns.push_back(CLtTaskRun{lt_iTag, thrGetCurrentThreadId(), prs});
  }
  // Set after the run is recorded and the lock released, so the load that wakes up finds the run
  // in the list and the mutex free of this task.
  TaskRunEvent().Set();
}

BOOL CLtFileType::MatchesFileName(const CString &strFileName) {
  return strMatchesWildcard(strFileName, "*.ltx") || strMatchesWildcard(strFileName, "*.wld");
}

BOOL CLtFileType::RecognizeStream(CStream &strm) {
  if (strm.GetSize() < 4) return FALSE;
  // The fifth byte stays zero and ends the string after the four bytes peeked.
  char achSignature[5] = {};
  strm.Peek(achSignature, 4);
  return std::string(achSignature) == "LTX1";
}

CResourceFile *CLtFileType::LoadFile(CStream &strm) {
  // Recorded before anything is read, so loads that fail are counted as well.
  RecordLoad(strm.GetName());
  std::string strText(size_t(strm.GetSize()), '\0');
  strm.Read(strText.data(), SLONG(strText.size()));
  CResourceFile *prf = memNew<CResourceFile>();
  try {
    // The text after the signature begins with a line break, so the first line read is empty, and
    // RunCommand ignores it as it does unknown commands.
    std::istringstream iss(strText.substr(4));
    std::string strLine;
    CLtResource *prsLast = nullptr;
    while (std::getline(iss, strLine))
      RunCommand(strm, prf, prsLast, strLine);
  } catch (...) {
    // A failed load leaves no file behind.
    memDeleteObject(prf);
    throw;
  }
  return prf;
}

std::vector<CLtLoad> ltLoads() {
  std::lock_guard<std::mutex> lock(Records().rc_mx);
  return Records().rc_aLoads;
}

std::vector<CLtTaskRun> ltTaskRuns() {
  std::lock_guard<std::mutex> lock(Records().rc_mx);
  return Records().rc_aTaskRuns;
}

INDEX ltCountLoads(const std::string &strPath) {
  INDEX ct = 0;
  for (const CLtLoad &ld : ltLoads())
    ct += ld.ld_strPath == strPath ? 1 : 0;
  return ct;
}

namespace {

// The references between the test's resources go first: a file deletes its resources whatever refers to them.
void DeleteAllFiles() {
  // A copy of the container, so deleting the files does not disturb the loops.
  const CDynamicContainer<CResourceFile> crf = resGetFiles();
  for (CResourceFile *prf : crf) {
    for (CResource *prs : prf->rf_crsShared) {
      // The cast below holds only for this exact type, so resources of other types are passed
      // over.
      if (prs->mdGetDataType() != CLtResource::md_pdtClassType) continue;
      static_cast<CLtResource *>(prs)->lr_prsLink = nullptr;
      static_cast<CLtResource *>(prs)->lr_prsOnDemand = nullptr;
    }
  }
  for (INDEX i = crf.Count() - 1; i >= 0; i--)
    memDeleteObject(crf[i]);
}

} // namespace

void CLoaderFixture::SetUp() {
  rtRegisterTestClasses();
  mdRunRegistrations("LoaderTest");
  thrStartMultiThreading();
  thrStartMultiThreadingSystem();
  // Clears what earlier tests in the process left, before the records are emptied and the loader
  // starts.
  DeleteAllFiles();
  resFreeUnusedProxies();
  {
    std::lock_guard<std::mutex> lock(Records().rc_mx);
    Records().rc_aLoads.clear();
    Records().rc_aTaskRuns.clear();
  }
  m_pft = memNew<CLtFileType>();
  resStartResourceLoader();
}

void CLoaderFixture::TearDown() {
  // The loader stops first, so that no load adds files during the clean-up. Tasks still pending
  // then run while the resources they were posted for exist, and only after that are the files
  // deleted.
  resStopResourceLoader();
  resRunPendingTasks();
  DeleteAllFiles();
  resFreeUnusedProxies();
  memDeleteObject(m_pft);
}

void CLoaderFixture::WriteFile(const std::string &strPath, const std::vector<std::string> &astrLines) const {
  std::string strText = "LTX1";
  // The break goes before each line, so the single line "fail" gives "LTX1\nfail" with no break at
  // the end.
  for (const std::string &strLine : astrLines)
    strText += "\n" + strLine;
  m_fs.Write(strPath, strText);
}

CResourceFile *CLoaderFixture::FindFile(const char *strPath) {
  CString strMapped;
  return resFindFile(strPath, strMapped);
}

INDEX CLoaderFixture::WorkerThreadId() {
  CTaskPool *ptp = resGetLoaderPool();
  // Gives the pool's first thread, or -1 when there is no pool.
  return ptp != nullptr ? ptp->GetThreadId(0) : -1;
}
