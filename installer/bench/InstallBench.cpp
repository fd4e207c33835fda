// The install actions on the sample game's payload at 200 MiB (levels, textures, sounds, text files and large
// partly compressible packs) packed into a self-contained installer by the real packer (tools/InstallerPacker,
// deflated at its level), against Debian's unzip on the same payload archive. scripts/bench-install.sh runs both and prints the ratio of their times.
//
// BM_Install runs what the installing page runs (the action list of the configuration and the run with its
// progress reports, the log, the uninstaller copy and the record) into a fresh folder each time;
// BM_InstallCopiesOnly leaves the log, the uninstaller and the record out, to show what they cost;
// BM_Unzip extracts the payload archive with `unzip -o -q` into a fresh folder. BM_InstallOnCores/N runs what
// BM_Install runs on N processors only: the first N of those the process may run on, to which the benchmark
// pins itself, so that the installer's copy threads, which follow the processors they may use, are N.
//
// The same on a payload of many small files (100,000 short texts, the generator's --files): BM_InstallManyFiles
// and BM_UnzipManyFiles. BM_Uninstall/N uninstalls an installation of N such files as the uninstaller does
// (the record loaded from its file, the log appended to, every action undone within the confinement); the
// installation before each run is not timed. Per file, the uninstallation of 100,000 files should take no
// longer than that of 10,000.

#include "core/base/Console.h"
#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/ProgramInfo.h"
#include "core/platform/Threads.h"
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

#include <sched.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

extern char **environ;

namespace {

// The payloads, from the sample game's generator (tools/SamplePayload): the game's at 200 MiB (levels,
// textures, sounds, text files of several sizes and three large packs), and N short texts of about 1 KiB with
// three small packs.
struct CPayloadKind {
  INDEX pk_ctManyFiles; // 0: the game's payload
  bool operator==(const CPayloadKind &) const = default;
};
constexpr CPayloadKind PAYLOAD_GAME = {0};
constexpr const char *GAME_PAYLOAD_MIB = "200";
constexpr INDEX MANY_FILES = 100000;

// The size in MiB that holds N short texts (1 KiB on average) and three packs of a MiB or so.
std::string ManyFilesMiB(INDEX ctFiles) {
  return std::to_string(ctFiles / 1024 + 8);
}

// Runs a program to its end; false unless it exits with 0.
bool RunTool(std::vector<std::string> astrArgs) {
  std::vector<char *> apch;
  for (std::string &str : astrArgs) apch.push_back(str.data());
  apch.push_back(nullptr);
  pid_t pid = 0;
  int iStatus = 0;
  return posix_spawn(&pid, apch[0], nullptr, nullptr, apch.data(), environ) == 0 && waitpid(pid, &iStatus, 0) == pid &&
         WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
}

// The generated installer, made as a product is: the payload generator's folder and media list, packed with
// the installer program by the real packer. Its folder is the prefix; the payload archive is also cut out of
// the package as a ZIP file of its own for unzip (its offsets count from its own start).
class CBenchSetup {
public:
  explicit CBenchSetup(CPayloadKind pk) : bs_pk(pk) {
    char achFolder[] = "/tmp/telmora-bench-XXXXXX";
    bs_strFolder = mkdtemp(achFolder);
    setenv("TELMORA_PREFIX", bs_strFolder.c_str(), 1);
    const std::string strGenerated = bs_strFolder + "/Generated";
    const std::string strPayloadDir = strGenerated + "/Payload", strConfigDir = strGenerated + "/Config";
    std::filesystem::create_directories(strConfigDir);
    std::vector<std::string> astrGenerator = {TELMORA_SAMPLE_PAYLOAD_TOOL, strPayloadDir, strConfigDir + "/MediaList.lst"};
    if (pk.pk_ctManyFiles > 0) {
      astrGenerator.push_back(ManyFilesMiB(pk.pk_ctManyFiles));
      astrGenerator.push_back("--files=" + std::to_string(pk.pk_ctManyFiles));
    } else {
      astrGenerator.push_back(GAME_PAYLOAD_MIB);
    }
    if (!RunTool(astrGenerator)) {
      std::fprintf(stderr, "The payload generator failed\n");
      std::exit(1);
    }
    bs_sqPayloadBytes = 0;
    for (const auto &de : std::filesystem::recursive_directory_iterator(strPayloadDir)) {
      if (de.is_regular_file()) bs_sqPayloadBytes += SQUAD(de.file_size());
    }
    const std::string strProgram = bs_strFolder + "/Setup/Bin/Setup";
    std::filesystem::create_directories(std::filesystem::path(strProgram).parent_path());
    if (!RunTool({TELMORA_INSTALLER_PACKER, TELMORA_INSTALLER_PROGRAM, strConfigDir, strPayloadDir, strProgram})) {
      std::fprintf(stderr, "The packer failed\n");
      std::exit(1);
    }
    std::filesystem::remove_all(strGenerated);

    static const bool s_bRegistered = [] {
      // What the engine's start-up starts: the thread registry for the copies' worker threads.
      thrStartMultiThreading();
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("Installer");
      return true;
    }();
    (void)s_bRegistered;
    sysSetProgramPath(strProgram.c_str());
    filStartup(strProgram.c_str(), "nozips attachedzip norootdir");
    CutOutPayload(strProgram, zipGetGroupFileStart(1), bs_strFolder + "/Payload.zip");
  }
  ~CBenchSetup() {
    zipUnmountAll();
    std::error_code ec;
    std::filesystem::remove_all(bs_strFolder, ec);
  }
  CBenchSetup(const CBenchSetup &) = delete;
  CBenchSetup &operator=(const CBenchSetup &) = delete;

  // A fresh, empty folder for one run (the one before is removed first), by host path. The disk has written
  // out and freed what the runs before wrote and removed: a run does not pay for the one before it.
  std::string FreshFolder(const char *strName) {
    const std::string str = bs_strFolder + "/" + strName;
    std::error_code ec;
    std::filesystem::remove_all(str, ec);
    sync();
    return str;
  }
  const std::string &Folder() const { return bs_strFolder; }
  CPayloadKind Kind() const { return bs_pk; }
  SQUAD PayloadBytes() const { return bs_sqPayloadBytes; }

private:
  static void CutOutPayload(const std::string &strPackage, SQUAD sqStart, const std::string &strZip) {
    std::ifstream ifs(strPackage, std::ios::binary);
    std::ofstream ofs(strZip, std::ios::binary);
    if (sqStart < 0 || !ifs.seekg(std::streamoff(sqStart)) || !(ofs << ifs.rdbuf())) {
      std::fprintf(stderr, "The payload archive cannot be cut out of the package\n");
      std::exit(1);
    }
  }

  CPayloadKind bs_pk;
  std::string bs_strFolder;
  SQUAD bs_sqPayloadBytes = 0;
};

// One package at a time: a benchmark of another payload replaces it.
CBenchSetup &Setup(CPayloadKind pk) {
  static std::unique_ptr<CBenchSetup> s_pbs;
  if (s_pbs == nullptr || !(s_pbs->Kind() == pk)) {
    s_pbs.reset();
    s_pbs = std::make_unique<CBenchSetup>(pk);
  }
  return *s_pbs;
}

// A page that shows nothing and is never cancelled; it counts its refreshes.
class CBenchHost : public CInstallRunHost {
public:
  void ShowProgress(FLOAT, const CString &) override { bh_ctRefreshes++; }
  InstallFailureAnswer AskAboutFailure(const CString &) override { return IFA_ABORT; }
  INDEX bh_ctRefreshes = 0;
};

void RunInstall(benchmark::State &state, CPayloadKind pk, bool bWhole) {
  CBenchSetup &bs = Setup(pk);
  INDEX ctRefreshes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bs.FreshFolder("Dest");
    CInstallerInstance inst;
    inst.SetVariable("SFXInstaller", "1");
    inst.SetVariable("DestinationFolder", "$C:/Dest/");
    if (!bWhole) inst.SetVariable("DontCreateUninstaller", "1");
    state.ResumeTiming();

    inst.BuildActionList();
    CInstallationData &id = *inst.GetInstallationData();
    if (!bWhole) {
      // Without the log: the first action of the list.
      CInstallAction *pia = id.id_ciaPendingActions[0];
      id.id_ciaPendingActions.Delete(0);
      memDeleteObject(pia);
    }
    CBenchHost host;
    if (insRunInstallation(id, host, FALSE, FALSE) != IRR_INSTALLED) {
      state.SkipWithError("the installation failed");
      break;
    }
    conCloseChannelFile(INS_LOG_CHANNEL);
    ctRefreshes = host.bh_ctRefreshes;
  }
  state.counters["refreshes"] = double(ctRefreshes);
  state.SetBytesProcessed(int64_t(state.iterations()) * bs.PayloadBytes());
}

// Installs the whole list of the current package into a fresh folder "Dest"; false when it failed.
bool InstallUntimed(CBenchSetup &bs) {
  bs.FreshFolder("Dest");
  CInstallerInstance inst;
  inst.SetVariable("SFXInstaller", "1");
  inst.SetVariable("DestinationFolder", "$C:/Dest/");
  inst.BuildActionList();
  CBenchHost host;
  const bool bInstalled = insRunInstallation(*inst.GetInstallationData(), host, FALSE, FALSE) == IRR_INSTALLED;
  conCloseChannelFile(INS_LOG_CHANNEL);
  return bInstalled;
}

void BM_Install(benchmark::State &state) {
  RunInstall(state, PAYLOAD_GAME, true);
}

void BM_InstallCopiesOnly(benchmark::State &state) {
  RunInstall(state, PAYLOAD_GAME, false);
}

// Pins the calling thread to the first N processors of its affinity while it lives; Pinned() is false when
// there are fewer.
class CPinnedProcessors {
public:
  explicit CPinnedProcessors(INDEX ctProcessors) {
    CPU_ZERO(&pp_csBefore);
    if (sched_getaffinity(0, sizeof(pp_csBefore), &pp_csBefore) != 0) return;
    cpu_set_t csPinned;
    CPU_ZERO(&csPinned);
    INDEX ctTaken = 0;
    for (int iCpu = 0; iCpu < CPU_SETSIZE && ctTaken < ctProcessors; iCpu++) {
      if (!CPU_ISSET(iCpu, &pp_csBefore)) continue;
      CPU_SET(iCpu, &csPinned);
      ctTaken++;
    }
    pp_bPinned = ctTaken == ctProcessors && sched_setaffinity(0, sizeof(csPinned), &csPinned) == 0;
  }
  ~CPinnedProcessors() {
    if (pp_bPinned) sched_setaffinity(0, sizeof(pp_csBefore), &pp_csBefore);
  }
  CPinnedProcessors(const CPinnedProcessors &) = delete;
  CPinnedProcessors &operator=(const CPinnedProcessors &) = delete;
  bool Pinned() const { return pp_bPinned; }

private:
  cpu_set_t pp_csBefore;
  bool pp_bPinned = false;
};

void BM_InstallOnCores(benchmark::State &state) {
  const INDEX ctProcessors = INDEX(state.range(0));
  // The package is made before the pinning, on every processor.
  Setup(PAYLOAD_GAME);
  const CPinnedProcessors pp(ctProcessors);
  if (!pp.Pinned()) {
    state.SkipWithError("the process may not run on that many processors");
    return;
  }
  RunInstall(state, PAYLOAD_GAME, true);
}

void BM_InstallManyFiles(benchmark::State &state) {
  RunInstall(state, {MANY_FILES}, true);
}

// The uninstaller's run on an installation of state.range(0) short texts.
void BM_Uninstall(benchmark::State &state) {
  CBenchSetup &bs = Setup({INDEX(state.range(0))});
  for (auto _ : state) {
    state.PauseTiming();
    if (!InstallUntimed(bs)) {
      state.SkipWithError("the installation failed");
      break;
    }
    // An uninstallation comes long after the installation: its files are on the disk by then. Deleting a file
    // whose bytes are still only in memory costs far less, and more of them are at 10,000 files than at
    // 100,000, which would measure the disk's write-back instead of the uninstaller.
    sync();
    state.ResumeTiming();

    CInstallerInstance inst;
    inst.SetVariable("SourceFolder", "$C:/Dest/");
    CBenchHost host;
    insRecoverInterruptedRun("$C:/Dest/", host);
    inst.LoadInstallationData("$C:/Dest/Installation.dat");
    conOpenChannelFile(INS_LOG_CHANNEL, "$C:/Dest/Installation.log", 'a');
    conSetChannelMask(INS_LOG_CHANNEL, ~ULONG(0));
    CInstallationData *pid = inst.GetInstallationData();
    if (pid == nullptr || insRunInstallation(*pid, host, TRUE, FALSE) != IRR_UNINSTALLED) {
      state.SkipWithError("the uninstallation failed");
      break;
    }
    conCloseChannelFile(INS_LOG_CHANNEL);
    if (std::filesystem::exists(bs.Folder() + "/Dest")) {
      state.SkipWithError("the uninstallation left the folder behind");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void RunUnzip(benchmark::State &state, CPayloadKind pk) {
  CBenchSetup &bs = Setup(pk);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string strDest = bs.FreshFolder("Unzipped");
    const std::string strZip = bs.Folder() + "/Payload.zip";
    state.ResumeTiming();
    std::vector<std::string> astrArgs = {"unzip", "-o", "-q", strZip, "-d", strDest};
    std::vector<char *> apch;
    for (std::string &str : astrArgs) apch.push_back(str.data());
    apch.push_back(nullptr);
    pid_t pid = 0;
    int iStatus = 0;
    if (posix_spawnp(&pid, "unzip", nullptr, nullptr, apch.data(), environ) != 0 || waitpid(pid, &iStatus, 0) != pid ||
        !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0) {
      state.SkipWithError("unzip failed");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bs.PayloadBytes());
}

void BM_Unzip(benchmark::State &state) {
  RunUnzip(state, PAYLOAD_GAME);
}

void BM_UnzipManyFiles(benchmark::State &state) {
  RunUnzip(state, {MANY_FILES});
}

} // namespace

BENCHMARK(BM_Install)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_InstallCopiesOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Before BM_Unzip: the CSV report takes its columns from the first run, and a run may not add a counter.
BENCHMARK(BM_InstallOnCores)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Removing the folder of 100,000 files before each run takes minutes on a disk that discards what is freed:
// the many-file runs are done once.
BENCHMARK(BM_InstallManyFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_UnzipManyFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Uninstall)->Arg(MANY_FILES)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Uninstall)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
