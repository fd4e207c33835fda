// The remote console's file server under many clients, against one client in the same run: 1,000 console
// lines printed on the main thread, a server step after every hundred (a command's output comes within one
// step; the clients take their mailboxes between steps, as their own processes would),
// - with 64 clients connected, and
// - while 300 clients connect: their hello mailboxes wait in the exchange folder, the first step takes 64 of
//   them in and refuses the others.
// "rcon clients ratio" is the larger of the two ratios of the printing cost per line to that with a single
// client (connected, or connecting): printing must cost about the same whatever the number of clients. The
// times of the server steps are reported beside it.

#include "engine/network/RConFileTransport.h"
#include "engine/network/RemoteConsole.h"

#include "core/base/Console.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr INDEX CT_LINES = 1000;
constexpr INDEX CT_LINES_PER_STEP = 100;
constexpr INDEX CT_MANY_CLIENTS = 64;
constexpr INDEX CT_CONNECTING = 300;
constexpr INDEX CT_RUNS = 5;

void SetUp() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bDone;
}

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A fresh root folder for the engine's files while it lives; the console prints to no channel of its own
// (the server still hears every line).
class CBenchRoot {
public:
  CBenchRoot() {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "rconbench-XXXXXX").string();
    br_strPath = mkdtemp(strTemplate.data()) != nullptr ? strTemplate : std::string();
    filSetRootDirectory(CString((br_strPath + "/").c_str()));
    for (INDEX i = 0; i < 6; i++) conDisableChannel(i);
  }
  ~CBenchRoot() {
    for (INDEX i = 0; i < 6; i++) conEnableChannel(i);
    filSetRootDirectory("");
    std::error_code ec;
    std::filesystem::remove_all(br_strPath, ec);
  }
  CBenchRoot(const CBenchRoot &) = delete;
  CBenchRoot &operator=(const CBenchRoot &) = delete;

  std::string Exchange() const { return br_strPath + "/" + RCON_FILE_FOLDER; }
  void WriteFile(const std::string &strName, const std::string &strBytes) const {
    std::ofstream(Exchange() + strName, std::ios::binary) << strBytes;
  }
  // Mailboxes with a hello from each client, and the marker that makes the server look for them.
  void Connect(INDEX ctClients) const {
    for (INDEX i = 0; i < ctClients; i++) {
      char achName[32];
      std::snprintf(achName, sizeof(achName), "%08X_C2S.rcon", unsigned(0x100 + i));
      WriteFile(achName, std::string(4, '\0'));
    }
    WriteFile("NewClient.rcon", "");
  }
  // What the clients' own processes do: take their mailboxes from the server.
  void TakeMailboxes() const {
    std::error_code ec;
    for (const auto &de : std::filesystem::directory_iterator(Exchange(), ec)) {
      if (de.path().filename().string().ends_with("_S2C.rcon")) std::filesystem::remove(de.path(), ec);
    }
  }

private:
  std::string br_strPath;
};

// A running server with the file transport installed, stopped with it.
class CBenchServer {
public:
  CBenchServer() {
    rconStartServer();
    bs_ft.StartServer();
    rconRegisterTransport(&bs_ft);
  }
  ~CBenchServer() {
    rconUnregisterTransport(&bs_ft);
    rconStopServer();
  }
  CBenchServer(const CBenchServer &) = delete;
  CBenchServer &operator=(const CBenchServer &) = delete;

private:
  CRConFileTransport bs_ft;
};

struct CPrintTimes {
  double pt_fPrinting = 0;
  double pt_fSteps = 0;
};

// Printing the lines with the clients connected (or connecting at the first step), the best of a few runs.
CPrintTimes TimePrinting(INDEX ctClients, BOOL bConnecting) {
  CPrintTimes ptBest{1e30, 1e30};
  for (INDEX iRun = 0; iRun < CT_RUNS; iRun++) {
    CBenchRoot br;
    CBenchServer bs;
    br.Connect(ctClients);
    if (!bConnecting) {
      rconUpdateServer(0);
      br.TakeMailboxes();
    }
    CPrintTimes pt;
    for (INDEX iLine = 0; iLine < CT_LINES; iLine += CT_LINES_PER_STEP) {
      const double fStart = ThreadSeconds();
      for (INDEX i = 0; i < CT_LINES_PER_STEP; i++) conInfo("Line %1 of the output of a long command.\n", iLine + i);
      const double fPrinted = ThreadSeconds();
      rconUpdateServer(0);
      pt.pt_fPrinting += fPrinted - fStart;
      pt.pt_fSteps += ThreadSeconds() - fPrinted;
      br.TakeMailboxes();
    }
    ptBest.pt_fPrinting = std::min(ptBest.pt_fPrinting, pt.pt_fPrinting);
    ptBest.pt_fSteps = std::min(ptBest.pt_fSteps, pt.pt_fSteps);
  }
  return ptBest;
}

void BM_RConClients(benchmark::State &state) {
  SetUp();
  CPrintTimes ptOne, ptMany, ptOneConnecting, ptManyConnecting;
  for (auto _ : state) {
    ptOne = TimePrinting(1, FALSE);
    ptMany = TimePrinting(CT_MANY_CLIENTS, FALSE);
    ptOneConnecting = TimePrinting(1, TRUE);
    ptManyConnecting = TimePrinting(CT_CONNECTING, TRUE);
  }
  const double fPrintRatio = ptMany.pt_fPrinting / ptOne.pt_fPrinting;
  const double fConnectingRatio = ptManyConnecting.pt_fPrinting / ptOneConnecting.pt_fPrinting;
  state.counters["ratio"] = std::max(fPrintRatio, fConnectingRatio);
  state.counters["print_ratio"] = fPrintRatio;
  state.counters["connecting_ratio"] = fConnectingRatio;
  state.counters["us_per_line_1"] = ptOne.pt_fPrinting / double(CT_LINES) * 1e6;
  state.counters["us_per_line_64"] = ptMany.pt_fPrinting / double(CT_LINES) * 1e6;
  state.counters["us_per_line_1_connecting"] = ptOneConnecting.pt_fPrinting / double(CT_LINES) * 1e6;
  state.counters["us_per_line_300_connecting"] = ptManyConnecting.pt_fPrinting / double(CT_LINES) * 1e6;
  state.counters["steps_ms_1"] = ptOne.pt_fSteps * 1e3;
  state.counters["steps_ms_64"] = ptMany.pt_fSteps * 1e3;
  state.counters["steps_ms_1_connecting"] = ptOneConnecting.pt_fSteps * 1e3;
  state.counters["steps_ms_300_connecting"] = ptManyConnecting.pt_fSteps * 1e3;
}

} // namespace

BENCHMARK(BM_RConClients)->Iterations(1)->Unit(benchmark::kMillisecond);
