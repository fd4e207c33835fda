#pragma once
// What the stock, loader, proxy and diagnostics tests share: a resource class with references of every kind
// the stock cares about, a handler of a small text format whose lines tell a load what to do, a main-thread
// task that records where it ran, and a fixture that gives each test a fresh file system, a running loader
// and an empty stock.
//
// The text format ("*.ltx", and "*.wld" for world files): the first line is "LTX1", then one command a line:
//   res <id> <name> [<weight> [<csv file>]]   a CLtResource with that ID and name
//   nest <path>                              the load obtains the default resource of another file (a load
//                                            from inside a load) and links the last resource to it
//   task                                     posts a CLtTask for the last resource and waits until it has run
//   fail                                     the load throws CFileException "Broken line."
//   crash                                    the load throws a standard exception "Out of cheese."

#include "ResourceTestSupport.h"

#include "core/meta/MetaFileFormat.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

// A part that a resource owns. When it is read from a metadata file it records the thread that read it.
class CLtPart : public CObject {
  MD_DECLARE_CLASS(CLtPart)
public:
  INDEX pa_iValue = 0;
  INDEX pa_iReadOnThread = -1;
  void OnPostLoad();
};

class CLtResource : public CResource {
  MD_DECLARE_CLASS(CLtResource)
public:
  Ptr<CResource> lr_prsLink;     // a plain counted reference
  Ptr<CResource> lr_prsOnDemand; // declared MDR_ONDEMAND: given back to a proxy when dependencies are missing
  CLtPart *lr_ppaPart = nullptr; // owned
  INDEX lr_iWeight = 0;
  CString lr_strCSV = "Rocks.csv";

  ~CLtResource() override;
  // "Weight, Kind" rows: the weight and "rock", in the resource's CSV file.
  CResourceStatistics GetStatistics() override;
};

// The data type of the test resources.
inline CDataType *LtType() { return CLtResource::md_pdtClassType; }

// Records the thread it ran on and the resource it ran for.
class CLtTask : public CResourceTask {
  MD_DECLARE_CLASS(CLtTask)
public:
  INDEX lt_iTag = 0;
  void Execute(CResource *prs) override;
};

struct CLtTaskRun {
  INDEX tr_iTag;
  INDEX tr_iThreadId;
  CResource *tr_prs;
};

class CLtFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CLtFileType)
public:
  BOOL CanSave(CResourceFile *) override { return FALSE; }
  void Save(CResourceFile *) override {}
  BOOL MatchesFileName(const CString &strFileName) override;
  BOOL RecognizeStream(CStream &strm) override;
  CResourceFile *LoadFile(CStream &strm) override;
};

// One load of a file: its path and the thread that ran it.
struct CLtLoad {
  std::string ld_strPath;
  INDEX ld_iThreadId;
};

// The loads and task runs so far; cleared by the fixture.
std::vector<CLtLoad> ltLoads();
std::vector<CLtTaskRun> ltTaskRuns();
INDEX ltCountLoads(const std::string &strPath);

class CLoaderFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file of the text format: "LTX1" and the lines.
  void WriteFile(const std::string &strPath, const std::vector<std::string> &astrLines) const;
  static CResourceFile *FindFile(const char *strPath);
  static INDEX WorkerThreadId();

  CRtFileSystem m_fs;
  CLtFileType *m_pft = nullptr;
};
