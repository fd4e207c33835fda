// The install actions on the sample game's payload at 200 MiB (levels, textures, sounds, text files and large
// partly compressible packs) packed into a self-contained installer by the real packer (tools/InstallerPacker,
// deflated at its level), against Debian's unzip on the same payload archive. scripts/bench-install.sh runs both and prints the ratio of their times.
//
// BM_Install runs what the installing page runs (the action list of the configuration and the run with its
// progress reports, the log, the uninstaller copy and the record) into a fresh folder each time;
// BM_InstallCopiesOnly leaves the log, the uninstaller and the record out, to show what they cost;
// BM_Unzip extracts the payload archive with `unzip -o -q` into a fresh folder.

#include "core/base/Console.h"
#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/ProgramInfo.h"
#include "installer/InstallActions.h"
#include "installer/InstallerInstance.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

// The sample game's payload at 200 MiB, from its generator (tools/SamplePayload): levels, textures, sounds,
// text files of several sizes and three large packs.
constexpr const char *PAYLOAD_MIB = "200";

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
  CBenchSetup() {
    char achFolder[] = "/tmp/telmora-bench-XXXXXX";
    bs_strFolder = mkdtemp(achFolder);
    setenv("TELMORA_PREFIX", bs_strFolder.c_str(), 1);
    const std::string strGenerated = bs_strFolder + "/Generated";
    const std::string strPayloadDir = strGenerated + "/Payload", strConfigDir = strGenerated + "/Config";
    std::filesystem::create_directories(strConfigDir);
    if (!RunTool({TELMORA_SAMPLE_PAYLOAD_TOOL, strPayloadDir, strConfigDir + "/MediaList.lst", PAYLOAD_MIB})) {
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

    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Installer");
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

  // A fresh, empty folder for one run (the one before is removed first), by host path.
  std::string FreshFolder(const char *strName) {
    const std::string str = bs_strFolder + "/" + strName;
    std::error_code ec;
    std::filesystem::remove_all(str, ec);
    return str;
  }
  const std::string &Folder() const { return bs_strFolder; }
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

  std::string bs_strFolder;
  SQUAD bs_sqPayloadBytes = 0;
};

CBenchSetup &Setup() {
  static CBenchSetup s_bs;
  return s_bs;
}

// A page that shows nothing and is never cancelled; it counts its refreshes.
class CBenchHost : public CInstallRunHost {
public:
  void ShowProgress(FLOAT, const CString &) override { bh_ctRefreshes++; }
  InstallFailureAnswer AskAboutFailure(const CString &) override { return IFA_ABORT; }
  INDEX bh_ctRefreshes = 0;
};

void RunInstall(benchmark::State &state, bool bWhole) {
  CBenchSetup &bs = Setup();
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

void BM_Install(benchmark::State &state) {
  RunInstall(state, true);
}

void BM_InstallCopiesOnly(benchmark::State &state) {
  RunInstall(state, false);
}

void BM_Unzip(benchmark::State &state) {
  CBenchSetup &bs = Setup();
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

} // namespace

BENCHMARK(BM_Install)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_InstallCopiesOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
