// The console controls' client over the engine's remote console, with the server in the same process.

#include "gui/controls/rcon/RConClientAdapter.h"

#include "core/base/Console.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/network/RConTransport.h"
#include "engine/network/RemoteConsole.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using CRecord = std::pair<INDEX, std::string>; // kind, then the level and text as "level:text"

// Reads the level before the text, in the order they lie in the stream. Level 4 with the text ">
// x" is recorded as "4:> x".
void OnOutput(void *pUser, INDEX iKind, CStream &strm) {
  auto *par = static_cast<std::vector<CRecord> *>(pUser);
  const ULONG ulLevel = strm.ReadULONG();
  CString strText;
  strText.Read(strm);
  par->push_back({iKind, std::to_string(ulLevel) + ":" + strText.ConstData()});
}

TEST(RConClientAdapterTest, LinesGoToTheServerAndItsOutputReachesTheCallback) {
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  vmGetVM();
  scrStartCompiler();
  rconStartServer();
  rconStartLocalTransport();

  // An unknown transport name must give null, not an unconnected adapter.
  EXPECT_EQ(rconNewClientAdapter("pigeon", ""), nullptr);
  CRConClientAdapter *prca = rconNewClientAdapter("local", "");
  ASSERT_NE(prca, nullptr);
  EXPECT_TRUE(prca->HasTransport());
  EXPECT_TRUE(prca->IsConnected());
  std::vector<CRecord> arRecords;
  prca->SetOutputCallback(&OnOutput, &arRecords);
  prca->SendReconnect();
  prca->SendLine("conInfo(\"x\");");
  // Both ends are pumped by hand in one thread: the server must first handle what was sent, so
  // that its output is waiting when the client updates.
  rconUpdateServer(0);
  prca->Update();
  ASSERT_FALSE(arRecords.empty());
  // The first record is the echo of the sent line, with "> " in front and a line feed behind, at
  // level 4.
  EXPECT_EQ(arRecords[0], (CRecord{RCON_RECORD_OUTPUT, "4:> conInfo(\"x\");\n"}));

  // Taken out before the disconnect, so that nothing more is written to arRecords.
  prca->SetOutputCallback(nullptr, nullptr);
  prca->Disconnect();
  EXPECT_FALSE(prca->HasTransport());
  EXPECT_FALSE(prca->IsConnected());
  EXPECT_EQ(CString(prca->GetStatus()), CString("Not connected"));
  prca->Destroy();

  // Stopped in the reverse order of the starts above.
  rconStopLocalTransport();
  rconStopServer();
  scrStopCompiler();
}

} // namespace
