// The remote console's message queue, the in-process transport and the transport registry.

#include "engine/network/tests/RConTestSupport.h"

#include "core/base/Console.h"
#include "core/testing/LogWatch.h"
#include "core/meta/Object.h"
#include "engine/network/RConTransport.h"

#include <gtest/gtest.h>

namespace {

class RConTransportTest : public testing::Test {
protected:
  void SetUp() override {
    rcontRegisterOnce();
    rtt_slOldBudget = rcon_slMaxBufferSize;
  }
  void TearDown() override { rcon_slMaxBufferSize = rtt_slOldBudget; }
  SLONG rtt_slOldBudget = 0;
};

struct CBudgetCase {
  SLONG bc_slBudget;
  INDEX bc_ctPushes;
  INDEX bc_ctKept;
  bool bc_bOverflow;
};

// Pushes of 20000 bytes each: a push is taken while the total is not over the budget, so the push that
// crosses it is kept and the ones after it are replaced by a single overflow message.
TEST_F(RConTransportTest, BufferKeepsMessagesUpToTheBudgetAndReportsTheRestOnce) {
  const CBudgetCase abc[] = {
      {131072, 10, 7, true},  // 6 x 20000 = 120000 <= budget, the 7th takes it to 140000
      {40000, 4, 3, true},    // 40000 is not over 40000, so the third is still taken
      {200000, 10, 10, false}, // 9 x 20000 = 180000 <= budget: all ten fit
  };
  for (const CBudgetCase &bc : abc) {
    SCOPED_TRACE(bc.bc_slBudget);
    rcon_slMaxBufferSize = bc.bc_slBudget;
    CRConBuffer rb;
    for (INDEX i = 0; i < bc.bc_ctPushes; i++) {
      CStream strm;
      rcontWriteBytes(strm, std::string(20000, char('a' + i)));
      rb.Push(strm);
    }
    for (INDEX i = 0; i < bc.bc_ctKept; i++) {
      ASSERT_FALSE(rb.IsEmpty());
      CStream strm;
      strm.OpenMemory();
      rb.Pop(strm);
      EXPECT_EQ(strm.GetPos(), 0);
      EXPECT_EQ(rcontReadBytes(strm), std::string(20000, char('a' + i)));
    }
    if (bc.bc_bOverflow) {
      ASSERT_FALSE(rb.IsEmpty());
      CStream strm;
      strm.OpenMemory();
      rb.Pop(strm);
      EXPECT_EQ(rcontReadOutput(strm), (CRConOutput{CMT_ERROR, RCON_OVERFLOW_TEXT}));
    }
    EXPECT_TRUE(rb.IsEmpty());
    EXPECT_EQ(rb.GetTotal(), 0);
    // Emptied, the queue takes messages again.
    CStream strm;
    rcontWriteBytes(strm, "x");
    rb.Push(strm);
    EXPECT_FALSE(rb.IsEmpty());
  }
}

TEST_F(RConTransportTest, PopOnAnEmptyBufferLeavesTheStreamAlone) {
  CRConBuffer rb;
  CStream strm;
  rcontWriteBytes(strm, "keep");
  rb.Pop(strm);
  EXPECT_EQ(rcontReadBytes(strm), "keep");
}

// A stream that refuses to be read (here one that is not open) gives no message at all, not an empty or
// partial one that the other end would take for a whole message.
TEST_F(RConTransportTest, MessageThatCannotBeReadWholeIsNotQueued) {
  CRConBuffer rb;
  CStream strmClosed;
  CString strError;
  EXPECT_FALSE(rb.Push(strmClosed, &strError));
  EXPECT_TRUE(rb.IsEmpty());
  EXPECT_EQ(rb.GetTotal(), 0);
  EXPECT_FALSE(strError.IsEmpty());

  CRConLocalTransport ltServer;
  ltServer.StartServer();
  CRConLocalTransport ltClient;
  ltClient.Connect("");
  {
    CLogWatch lw;
    ltClient.Send(-1, strmClosed);
    EXPECT_EQ(lw.Texts().size(), 1u);
  }
  CStream strm;
  INDEX iClient = -1;
  EXPECT_FALSE(ltServer.Receive(strm, iClient));
  ltClient.Disconnect();
}

TEST_F(RConTransportTest, RegistryFindsNamesWithoutCaseAndRefusesOtherClasses) {
  rconRegisterTransportType("local", "CRConLocalTransport");
  rconRegisterTransportType("notransport", "CService");
  rconRegisterTransportType("noclass", "CNoSuchClass");

  CRConTransport *prt = rconCreateTransport("LOCAL");
  ASSERT_NE(prt, nullptr);
  EXPECT_TRUE(prt->IsLocal());
  EXPECT_EQ(CString(prt->GetErrorText()), CString("Unknown"));
  memDeleteObject(prt);

  EXPECT_EQ(rconCreateTransport("notransport"), nullptr);
  EXPECT_EQ(rconCreateTransport("noclass"), nullptr);
  EXPECT_EQ(rconCreateTransport("carrier-pigeon"), nullptr);

  // Removing takes the pair only when both names match.
  rconUnregisterTransportType("local", "CSomethingElse");
  prt = rconCreateTransport("local");
  EXPECT_NE(prt, nullptr);
  if (prt != nullptr) memDeleteObject(prt);
  rconUnregisterTransportType("Local", "crconlocaltransport");
  EXPECT_EQ(rconCreateTransport("local"), nullptr);
  rconUnregisterTransportType("notransport", "CService");
  rconUnregisterTransportType("noclass", "CNoSuchClass");
}

TEST_F(RConTransportTest, ServerTransportIsStarted) {
  rconRegisterTransportType("local", "CRConLocalTransport");
  CRConTransport *prt = rconCreateServerTransport("local");
  ASSERT_NE(prt, nullptr);
  EXPECT_FALSE(static_cast<CRConLocalTransport *>(prt)->lt_bClient);
  memDeleteObject(prt);
  EXPECT_EQ(rconCreateServerTransport("nothing"), nullptr);
  rconUnregisterTransportType("local", "CRConLocalTransport");
}

// Server and clients in one process: each client's messages go through its own queue, and the server takes
// them in the order the clients connected.
TEST_F(RConTransportTest, LocalServerTakesClientsInListOrderAndAnswersThePickedOne) {
  CRConLocalTransport ltServer;
  ASSERT_TRUE(ltServer.StartServer());
  const INDEX ctBefore = rconGetLocalClientCount();
  CRConLocalTransport ltA;
  CRConLocalTransport ltB;
  ASSERT_TRUE(ltA.Connect(""));
  ASSERT_TRUE(ltB.Connect(""));
  ASSERT_EQ(rconGetLocalClientCount(), ctBefore + 2);

  CStream strm;
  rcontWriteBytes(strm, "from B");
  ltB.Send(-1, strm);
  rcontWriteBytes(strm, "from A");
  ltA.Send(7, strm); // a client end ignores the client argument

  INDEX iClient = -1;
  ASSERT_TRUE(ltServer.Receive(strm, iClient));
  EXPECT_EQ(iClient, ctBefore + 0);
  EXPECT_EQ(rcontReadBytes(strm), "from A");
  ASSERT_TRUE(ltServer.Receive(strm, iClient));
  EXPECT_EQ(iClient, ctBefore + 1);
  EXPECT_EQ(rcontReadBytes(strm), "from B");
  EXPECT_FALSE(ltServer.Receive(strm, iClient));

  rcontWriteBytes(strm, "to B");
  ltServer.Send(ctBefore + 1, strm);
  EXPECT_FALSE(ltA.Receive(strm, iClient));
  ASSERT_TRUE(ltB.Receive(strm, iClient));
  EXPECT_EQ(rcontReadBytes(strm), "to B");

  rcontWriteBytes(strm, "to all");
  ltServer.Broadcast(strm);
  for (CRConLocalTransport *plt : {&ltA, &ltB}) {
    ASSERT_TRUE(plt->Receive(strm, iClient));
    EXPECT_EQ(rcontReadBytes(strm), "to all");
    EXPECT_FALSE(plt->Receive(strm, iClient));
  }
  EXPECT_TRUE(ltA.Disconnect());
  EXPECT_TRUE(ltB.Disconnect());
  EXPECT_EQ(rconGetLocalClientCount(), ctBefore);
}

TEST_F(RConTransportTest, LocalSendToAnUnknownClientIsDroppedWithACodeGuard) {
  CCodeGuardCount cgc;
  CRConLocalTransport ltServer;
  ltServer.StartServer();
  CRConLocalTransport ltClient;
  ltClient.Connect("");
  const INDEX ctClients = rconGetLocalClientCount();
  CStream strm;
  for (INDEX iClient : {ctClients, INDEX(-2), INDEX(1000000)}) {
    rcontWriteBytes(strm, "lost");
    ltServer.Send(iClient, strm);
  }
  EXPECT_GE(CCodeGuardCount::Count(), 1);
  INDEX iFrom = -1;
  EXPECT_FALSE(ltClient.Receive(strm, iFrom));
  ltClient.Disconnect();
}

// A client end destroyed while still connected must not stay listed: the server would write into freed
// memory on its next broadcast.
TEST_F(RConTransportTest, DestroyedLocalClientLeavesTheList) {
  const INDEX ctBefore = rconGetLocalClientCount();
  {
    CRConLocalTransport ltClient;
    ltClient.Connect("");
    EXPECT_EQ(rconGetLocalClientCount(), ctBefore + 1);
  }
  EXPECT_EQ(rconGetLocalClientCount(), ctBefore);
  CRConLocalTransport ltServer;
  ltServer.StartServer();
  CStream strm;
  rcontWriteBytes(strm, "nobody");
  ltServer.Broadcast(strm);
}

TEST_F(RConTransportTest, LocalDumpListsTheClients) {
  const INDEX ctBefore = rconGetLocalClientCount();
  ASSERT_EQ(ctBefore, 0);
  CRConLocalTransport ltServer;
  ltServer.StartServer();
  CRConLocalTransport ltA;
  CRConLocalTransport ltB;
  ltA.Connect("");
  ltB.Connect("");
  CLogWatch lw;
  ltServer.DumpConnections();
  EXPECT_EQ(lw.Texts(), (std::vector<std::string>{" Local transport [2 clients]:\n", "  client '0'.\n",
                                                  "  client '1'.\n"}));
  ltA.Disconnect();
  ltB.Disconnect();
}

} // namespace
