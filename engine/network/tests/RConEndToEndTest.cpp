// The remote console between two processes: a child runs the engine with "RConServer" and
// "RConFileTransport"; a file client here sends a command and gets its echo and output back.

#include "engine/network/tests/RConTestSupport.h"

#include "core/platform/Process.h"
#include "core/testing/TempDir.h"
#include "engine/network/RConTransport.h"
#include "engine/network/RemoteConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::vector<CRConOutput> &Received() {
  static std::vector<CRConOutput> s_aro;
  return s_aro;
}

void OnMessage(void *, ULONG ulType, CStream &strm) {
  if (ulType != RCM_OUTPUT) return;
  CRConOutput ro;
  ro.ro_ulLevel = strm.ReadULONG();
  CString str;
  str.Read(strm);
  ro.ro_strText = str.ConstData();
  Received().push_back(ro);
}

const CRConOutput ECHO = {CMT_INFO, "> conInfo(\"from afar\");\n"};

// Another process answers at its own pace: poll, within a generous bound, until the condition holds.
template <class F> bool WaitFor(F fCondition) {
  const auto tmEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < tmEnd) {
    if (fCondition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string ReadFile(const std::string &strPath) {
  std::ifstream f(strPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(RConEndToEndTest, FileClientGetsTheEchoAndOutputOfAChildEngine) {
  rcontRegisterOnce();
  rconRegisterTransportType("file", "CRConFileTransport");
  CTempDir tdPrefix(true);
  CTempDir td;
  const std::string strRoot = td.Path() + "/";
  const std::string strLog = td.File("Server.log");
  const char *astrArgs[] = {strLog.c_str(), strRoot.c_str(), nullptr};
  const INDEX hProcess = sysStartProcess(TELMORA_RCON_SERVER_APP, astrArgs);
  ASSERT_NE(hProcess, -1);

  const bool bActive = WaitFor([&] { return std::filesystem::exists(strRoot + "Temp/RCon/File/ServerActive.rcon"); });
  CRConClient rcc;
  Received().clear();
  rconAddClientListener(&rcc, &OnMessage, nullptr);
  if (bActive) {
    ASSERT_TRUE(rconConnectClient(&rcc, "file", strRoot.c_str()));
    EXPECT_TRUE(rconIsClientConnected(&rcc));
    rconSendCommand(&rcc, "conInfo(\"from afar\");");
    EXPECT_TRUE(WaitFor([&] {
      rconUpdateClient(&rcc);
      const auto it = std::find(Received().begin(), Received().end(), ECHO);
      return it != Received().end() && it + 1 != Received().end();
    }));
    ASSERT_GE(Received().size(), 2u);
    // The echo first, then the command's own line, both at the info level. (Lines that the server printed
    // before, such as the client's welcome, come ahead of them.)
    const auto itEcho = std::find(Received().begin(), Received().end(), ECHO);
    ASSERT_NE(itEcho, Received().end());
    ASSERT_NE(itEcho + 1, Received().end());
    EXPECT_EQ(itEcho[1].ro_ulLevel, ULONG(CMT_INFO));
    EXPECT_NE(itEcho[1].ro_strText.find("from afar"), std::string::npos);
    rconSendCommand(&rcc, "rcontQuitServerApp();");
    // The command goes out once the server has taken the previous mailbox.
    WaitFor([&] {
      rconUpdateClient(&rcc);
      return !std::filesystem::exists(strRoot + "Temp/RCon/File/ServerActive.rcon");
    });
  }
  const INDEX iExit = sysWaitForProcess(hProcess);
  rconRemoveClientListener(&rcc, &OnMessage, nullptr);
  rconDisconnectClient(&rcc);
  rconUnregisterTransportType("file", "CRConFileTransport");
  const std::string strServerLog = ReadFile(strLog);
  ASSERT_TRUE(bActive) << strServerLog;
  EXPECT_EQ(iExit, 0) << strServerLog;
  EXPECT_NE(strServerLog.find("RCon app: done, quit requested 1"), std::string::npos) << strServerLog;
}

} // namespace
