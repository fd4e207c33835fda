// The sweep of one-field changes of compiled script modules: every script source of the project's tests and
// corpora is compiled and written as the engine writes a compiled module file; then each field of each file
// whose value the reader takes as it is (fuzz/targets/ScriptModuleLayout.h) is changed to each value of a
// fixed table, one change at a time, and the changed file is read through the reader and its check of code
// and, where the check accepts it, run under an instruction budget, as the compiled-module fuzz target does.
// A change the check accepts must run without a fault: each fault is reported with its module, field and
// values and the sanitizer's first lines, and the sweep goes on.
//
//   telmora_script_sweep [--stride N] [--range FROM:TO] [--nearest-opcodes] [--jobs N] [--timeout SECONDS]
//                        [--progress SECONDS] [--keep FOLDER] PATH...
//
// PATH is a folder (its ".ssc" files and the script sources in its ".cpp" files), a ".ssc" file or a ".cpp"
// file. --stride N tries every Nth change of the whole table (a fixed sample); --range FROM:TO tries only the
// changes of the table from index FROM up to TO (TO left out; an empty TO is the table's end), so that one
// sweep can be run in parts, on one machine or several; --nearest-opcodes changes an opcode only to the previous
// and the next opcode of as many operands instead of to each of them (a sample of every Nth change then keeps
// the time it took before the table had every opcode); --jobs N runs N processes at
// once; --timeout SECONDS is the longest one change may take; --progress SECONDS prints the counts so far that
// often; --keep FOLDER writes each faulting module file there, to be replayed by the fuzz target once mended.
// The exit code is 1 when a change faults or a module's file cannot be walked.
//
// The changes run in child processes (sweep/SweepProcesses.h), so that a fault ends only its own process.

#include "fuzz/FuzzTarget.h"
#include "fuzz/sweep/SweepChanges.h"
#include "fuzz/sweep/SweepProcesses.h"
#include "fuzz/sweep/SweepSources.h"
#include "fuzz/targets/ScriptRunner.h"

#include "core/base/Exception.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct COptions {
  size_t o_ctStride = 1;
  size_t o_iFrom = 0; // the range of the table's changes tried
  size_t o_iTo = SIZE_MAX;
  EOpcodeChanges o_eOpcodes = OC_EVERY;
  size_t o_ctJobs = 1;
  int o_iTimeoutSeconds = 60;
  int o_iProgressSeconds = 0;
  std::string o_strKeep;
  std::vector<std::string> o_astrPaths;
};

class CSweep {
public:
  explicit CSweep(const COptions &o) : sw_o(o) {}
  int Run();

private:
  const COptions &sw_o;
  std::vector<CSweepModule> sw_asm;
  std::vector<CSweepChange> sw_asc; // the sample
  size_t sw_ctTable = 0;
  size_t sw_ctSources = 0;
  size_t sw_ctNotCompiled = 0;
  size_t sw_ctNotWalked = 0;

  void MakeModules();
  std::vector<CSweepBatch> MakeChanges();
  void RunChange(size_t iChange, const std::function<void()> &fnAccepted) const;
  void Report(const CSweepFault &sf) const;
  void Keep(const CSweepFault &sf) const;
};

void CSweep::MakeModules() {
  const std::vector<CSweepSource> ass = swpFindSources(sw_o.o_astrPaths);
  sw_ctSources = ass.size();
  for (const CSweepSource &ss : ass) {
    CSweepModule sm;
    sm.sm_strName = ss.ss_strName;
    if (!swpCompileModule(ss, sm.sm_aubFile, nullptr)) {
      sw_ctNotCompiled++;
      continue;
    }
    if (!swpFindFields(sm)) {
      std::printf("The compiled module of %s does not walk as a module file.\n", sm.sm_strName.c_str());
      sw_ctNotWalked++;
      continue;
    }
    sw_asm.push_back(std::move(sm));
  }
}

// The sample of the table, in batches of one module's changes: a child reads one module's changes in a row.
std::vector<CSweepBatch> CSweep::MakeChanges() {
  for (ULONG iModule = 0; iModule < ULONG(sw_asm.size()); iModule++) {
    const CSweepModule &sm = sw_asm[iModule];
    for (ULONG iField = 0; iField < ULONG(sm.sm_afd.size()); iField++) {
      for (ULONG ulNew : swpNewValues(sm, iField, sw_o.o_eOpcodes)) {
        const size_t iChange = sw_ctTable++;
        if (iChange >= sw_o.o_iFrom && iChange < sw_o.o_iTo && iChange % sw_o.o_ctStride == 0) {
          sw_asc.push_back({iModule, iField, ulNew});
        }
      }
    }
  }
  constexpr size_t MAX_BATCH = 64;
  std::vector<CSweepBatch> asb;
  for (size_t i = 0; i < sw_asc.size();) {
    size_t iEnd = i + 1;
    while (iEnd < sw_asc.size() && iEnd - i < MAX_BATCH && sw_asc[iEnd].sc_iModule == sw_asc[i].sc_iModule) iEnd++;
    asb.push_back({i, iEnd});
    i = iEnd;
  }
  return asb;
}

void CSweep::RunChange(size_t iChange, const std::function<void()> &fnAccepted) const {
  const CSweepChange &sc = sw_asc[iChange];
  const std::vector<UBYTE> aub = swpChangedFile(sw_asm[sc.sc_iModule], sc);
  try {
    const std::unique_ptr<CScriptModule, CFuzzModuleDeleter> pscm = fuzReadModuleFile(aub.data(), SLONG(aub.size()));
    if (pscm == nullptr) return;
    fnAccepted();
    fuzRunModuleCode(pscm.get());
  } catch (const CException &) {
    // The check's refusal, or a run ended by an error: the engine's answers, no fault.
  }
}

void CSweep::Report(const CSweepFault &sf) const {
  const CSweepChange &sc = sw_asc[sf.sf_iChange];
  std::printf("FAULT %s, in the %s:\n", swpDescribeChange(sw_asm[sc.sc_iModule], sc).c_str(),
              sf.sf_bAccepted ? "run" : "check");
  for (const std::string &str : sf.sf_astrLines) std::printf("    %s\n", str.c_str());
  std::fflush(stdout);
}

void CSweep::Keep(const CSweepFault &sf) const {
  if (sw_o.o_strKeep.empty()) return;
  const CSweepChange &sc = sw_asc[sf.sf_iChange];
  const CSweepModule &sm = sw_asm[sc.sc_iModule];
  std::string strName = sm.sm_strName;
  for (char &ch : strName)
    if (ch == '/' || ch == ':' || ch == '.') ch = '-';
  strName += std::string("-") + fuzFieldKindName(sm.sm_afd[sc.sc_iField].fd_ubKind) + "-" +
             std::to_string(sm.sm_aiOfKind[sc.sc_iField]) + "-" + std::to_string(SLONG(sc.sc_ulNew)) + ".scb";
  std::filesystem::create_directories(sw_o.o_strKeep);
  const std::vector<UBYTE> aub = swpChangedFile(sm, sc);
  std::ofstream file(std::filesystem::path(sw_o.o_strKeep) / strName, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char *>(aub.data()), std::streamsize(aub.size()));
}

int CSweep::Run() {
  const auto tmStart = std::chrono::steady_clock::now();
  MakeModules();
  const std::vector<CSweepBatch> asb = MakeChanges();
  std::printf("%zu sources: %zu modules compiled, %zu sources do not compile; %zu changes in the table, every "
              "%zu tried from %zu up to %zu.\n",
              sw_ctSources, sw_asm.size(), sw_ctNotCompiled, sw_ctTable, sw_o.o_ctStride, std::min(sw_o.o_iFrom, sw_ctTable),
              std::min(sw_o.o_iTo, sw_ctTable));
  std::fflush(stdout);
  CSweepSettings ss;
  ss.ss_ctJobs = sw_o.o_ctJobs;
  ss.ss_iTimeoutSeconds = sw_o.o_iTimeoutSeconds;
  ss.ss_strFolder = fuzGetFolder();
  ss.ss_fnOnFault = [&](const CSweepFault &sf) {
    Report(sf);
    Keep(sf);
  };
  ss.ss_iProgressSeconds = sw_o.o_iProgressSeconds;
  ss.ss_fnOnProgress = [&](const CSweepTally &st) {
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tmStart).count();
    std::fprintf(stderr, "%zu of %zu changes tried, %zu accepted by the check, %zu faulted, %.0f s\n", st.st_ctTried,
                 sw_asc.size(), st.st_ctAccepted, st.st_afault.size(), dSeconds);
  };
  CSweepTally st = swpRunChanges(
      asb, [&](size_t iChange, const std::function<void()> &fnAccepted) { RunChange(iChange, fnAccepted); }, ss);
  const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tmStart).count();
  if (!st.st_afault.empty()) {
    std::printf("\nThe faults, in the table's order:\n");
    std::sort(st.st_afault.begin(), st.st_afault.end(),
              [](const CSweepFault &a, const CSweepFault &b) { return a.sf_iChange < b.sf_iChange; });
    for (const CSweepFault &sf : st.st_afault) Report(sf);
  }
  std::printf("Script module sweep: %zu changes tried, %zu accepted by the check, %zu faulted, in %.1f s with %zu "
              "processes.\n",
              st.st_ctTried, st.st_ctAccepted, st.st_afault.size(), dSeconds, sw_o.o_ctJobs);
  return st.st_afault.empty() && sw_ctNotWalked == 0 ? 0 : 1;
}

bool ParseOptions(int argc, char **argv, COptions &o) {
  for (int i = 1; i < argc; i++) {
    const std::string str = argv[i];
    const bool bValue = i + 1 < argc;
    if (str == "--stride" && bValue) {
      o.o_ctStride = std::max<size_t>(1, std::strtoul(argv[++i], nullptr, 10));
    } else if (str == "--range" && bValue) {
      const std::string strRange = argv[++i];
      const size_t iColon = strRange.find(':');
      if (iColon == std::string::npos) return false;
      char *pchEnd = nullptr;
      o.o_iFrom = std::strtoull(strRange.c_str(), &pchEnd, 10);
      if (pchEnd != strRange.c_str() + iColon) return false;
      if (iColon + 1 < strRange.size()) {
        o.o_iTo = std::strtoull(strRange.c_str() + iColon + 1, &pchEnd, 10);
        if (*pchEnd != 0 || o.o_iTo < o.o_iFrom) return false;
      }
    } else if (str == "--nearest-opcodes") {
      o.o_eOpcodes = OC_NEAREST;
    } else if (str == "--jobs" && bValue) {
      o.o_ctJobs = std::max<size_t>(1, std::strtoul(argv[++i], nullptr, 10));
    } else if (str == "--timeout" && bValue) {
      o.o_iTimeoutSeconds = std::max(1, std::atoi(argv[++i]));
    } else if (str == "--progress" && bValue) {
      o.o_iProgressSeconds = std::max(1, std::atoi(argv[++i]));
    } else if (str == "--keep" && bValue) {
      o.o_strKeep = argv[++i];
    } else if (str.rfind("--", 0) == 0) {
      return false;
    } else {
      o.o_astrPaths.push_back(str);
    }
  }
  return !o.o_astrPaths.empty();
}

} // namespace

int main(int argc, char **argv) {
  COptions o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "Usage: %s [--stride N] [--range FROM:TO] [--nearest-opcodes] [--jobs N] [--timeout SECONDS] "
                 "[--progress SECONDS] [--keep FOLDER] PATH...\n",
                 argv[0]);
    return 2;
  }
  try {
    return CSweep(o).Run();
  } catch (const std::exception &ex) {
    std::fprintf(stderr, "%s\n", ex.what());
    return 2;
  } catch (const CException &ex) {
    std::fprintf(stderr, "%s\n", ex.GetMessage());
    return 2;
  }
}
