// The installation record of a payload of 100,000 files as a metadata file: the record is built as the
// installer builds it (the instance's action list from its media list: the log action, the uninstaller's
// copy, one copy action per file in 250 folders, the record action), then
//   BM_WriteRecord writes it into memory, as the journal does before the first action and the record action
//                  does for "Installation.dat" at the end;
//   BM_ReadRecord  reads those bytes back into a new record, as the uninstaller does.
// Both report the time per action (the "per_action" counter) and the file's size in bytes.

#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/io/MemoryStream.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/platform/ProgramInfo.h"
#include "core/resources/ObjectFiles.h"
#include "installer/InstallActions.h"
#include "installer/InstallerInstance.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr INDEX RECORD_FILES = 100000;
constexpr INDEX FILES_PER_FOLDER = 400;

// "Data/Set0012/Script004812.txt": the numbers with leading zeros, as a generated payload names its files.
std::string Numbered(INDEX i, int ctDigits) {
  std::string str = std::to_string(i);
  return std::string(size_t(ctDigits) > str.size() ? size_t(ctDigits) - str.size() : 0, '0') + str;
}

// A fresh prefix with a game root whose media list names the payload's files, the file system started on it,
// and the record of an installation of that payload built by the installer's own list builder.
class CRecordSetup {
public:
  CRecordSetup() {
    char achFolder[] = "/tmp/telmora-record-bench-XXXXXX";
    if (mkdtemp(achFolder) == nullptr) {
      std::fprintf(stderr, "Cannot make a temporary folder\n");
      std::exit(1);
    }
    rs_strFolder = achFolder;
    setenv("TELMORA_PREFIX", rs_strFolder.c_str(), 1);
    const std::string strProgram = rs_strFolder + "/Game/Bin/Setup";
    std::filesystem::create_directories(rs_strFolder + "/Game/Bin");
    std::ofstream(strProgram) << "program";
    std::string strList = "# generated\nMEDIA = CD1\n";
    for (INDEX i = 0; i < RECORD_FILES; i++) {
      strList += "  Data/Set" + Numbered(i / FILES_PER_FOLDER, 4) + "/Script" + Numbered(i, 6) + ".txt\n";
    }
    std::ofstream(rs_strFolder + "/Game/MediaList.lst") << strList;

    static const bool s_bRegistered = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("Installer");
      return true;
    }();
    (void)s_bRegistered;
    sysSetProgramPath(strProgram.c_str());
    filStartup(strProgram.c_str(), "nozips");

    rs_inst.SetVariable("SourceFolder", "$C:/Media/");
    rs_inst.SetVariable("DestinationFolder", "$C:/Program Files/Maker/Game/");
    rs_inst.BuildActionList();
  }
  ~CRecordSetup() {
    rs_inst.SetInstallationData(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(rs_strFolder, ec);
  }
  CRecordSetup(const CRecordSetup &) = delete;
  CRecordSetup &operator=(const CRecordSetup &) = delete;

  CInstallationData &Record() { return *rs_inst.GetInstallationData(); }
  INDEX ActionCount() {
    return Record().id_ciaPendingActions.Count() + Record().id_ciaInstalledActions.Count();
  }

private:
  std::string rs_strFolder;
  CInstallerInstance rs_inst;
};

CRecordSetup &Setup() {
  static std::unique_ptr<CRecordSetup> s_prs = std::make_unique<CRecordSetup>();
  return *s_prs;
}

// The record written as the journal writes it: into a memory stream that grows by half, which strm owns.
CMemoryStream &WriteRecordInto(CStream &strm, CInstallationData &id) {
  CMemoryStream *pms = new CMemoryStream();
  pms->GrowByHalf();
  strm.SetImplementation(pms);
  mdWriteMetaFile(strm, id.mdGetDataType(), &id);
  return *pms;
}

std::vector<UBYTE> WriteRecord(CInstallationData &id) {
  CStream strm;
  CMemoryStream &ms = WriteRecordInto(strm, id);
  return std::vector<UBYTE>(ms.GetBuffer(), ms.GetBuffer() + ms.GetSize());
}

void ReportPerAction(benchmark::State &state, INDEX ctActions, size_t ctBytes) {
  // The time of one iteration over the actions: shown in seconds with a prefix ("1.8u" is 1.8 microseconds).
  state.counters["per_action"] = benchmark::Counter(
      double(ctActions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes"] = double(ctBytes);
  state.SetItemsProcessed(int64_t(state.iterations()) * ctActions);
}

void BM_WriteRecord(benchmark::State &state) {
  CRecordSetup &rs = Setup();
  CInstallationData &id = rs.Record();
  size_t ctBytes = 0;
  for (auto _ : state) {
    CStream strm;
    CMemoryStream &ms = WriteRecordInto(strm, id);
    ctBytes = size_t(ms.GetSize());
    benchmark::DoNotOptimize(ms.GetBuffer());
  }
  ReportPerAction(state, rs.ActionCount(), ctBytes);
}

void BM_ReadRecord(benchmark::State &state) {
  CRecordSetup &rs = Setup();
  const std::vector<UBYTE> aubFile = WriteRecord(rs.Record());
  for (auto _ : state) {
    CStream strm;
    strm.OpenMemory();
    strm.Write(aubFile.data(), SLONG(aubFile.size()));
    strm.SetPos(0);
    const CMetaPointer mp = mdLoadObjectFromStream(strm);
    if (!mp.IsValid() || !mdtIsDerivedFrom(mp.mp_pdtDataType, CInstallationData::md_pdtClassType)) {
      state.SkipWithError("the record did not read back");
      break;
    }
    CInstallationData *pid = static_cast<CInstallationData *>(static_cast<CObject *>(mp.mp_pObject));
    const INDEX ctRead = pid->id_ciaPendingActions.Count() + pid->id_ciaInstalledActions.Count();
    // Freeing the record read is the uninstaller's business at its end, not the read's.
    state.PauseTiming();
    memDeleteObject(pid);
    state.ResumeTiming();
    if (ctRead != rs.ActionCount()) {
      state.SkipWithError("the record read back has another number of actions");
      break;
    }
  }
  ReportPerAction(state, rs.ActionCount(), aubFile.size());
}

} // namespace

BENCHMARK(BM_WriteRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
