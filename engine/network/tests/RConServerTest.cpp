// The remote-console server with the real script machine, its transport services and the client.

#include "engine/network/tests/RConTestSupport.h"

#include "core/base/Console.h"
#include "core/meta/CallStub.h"
#include "core/meta/Service.h"
#include "core/testing/LogWatch.h"
#include "engine/network/RConTransport.h"
#include "engine/network/RemoteConsole.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

void rcontPrintLevels() {
  conInfo("one\n");
  conWarning("two\n");
}

// SetUp passes this same name to mdRunRegistrations; if the two differ, script commands can't find
// rcontPrintLevels.
MD_MODULE("RConServerTest");
MD_FUNCTION(rcontPrintLevels, 2);

namespace {

// A server-side transport that records what the server does with it.
class CRecordingTransport : public CRConTransport {
public:
  BOOL StartServer() override { return TRUE; }
  BOOL Connect(const CString &) override { return TRUE; }
  void Update() override { rt_ctUpdates++; }
  BOOL Disconnect() override { return TRUE; }
  void DumpConnections() override { conInfo(" Recording transport.\n"); }
  BOOL IsConnected() override { return TRUE; }
  void UploadFile(const CString &, const CString &) override {}
  void DownloadFile(const CString &, const CString &) override {}
  void DeleteFile(const CString &) override {}
  BOOL FileExists(const CString &) override { return FALSE; }
  void Send(INDEX, CStream &) override {}
  // The message is decoded at once into level and text, so the list can be compared directly with
  // what a real client received.
  void Broadcast(CStream &strm) override { rt_aroBroadcasts.push_back(rcontReadOutput(strm)); }
  BOOL Receive(CStream &strm, INDEX &iClient) override {
    // FALSE tells the server that nothing is left, which ends its receive loop; without it a step
    // would never finish.
    if (rt_astrIncoming.empty()) return FALSE;
    rcontWriteBytes(strm, rt_astrIncoming.front());
    rt_astrIncoming.erase(rt_astrIncoming.begin());
    // Every scripted message comes from client 0, as the tests don't depend on the sender.
    iClient = 0;
    return TRUE;
  }

  INDEX rt_ctUpdates = 0;
  std::vector<CRConOutput> rt_aroBroadcasts;
  std::vector<std::string> rt_astrIncoming;
};

std::vector<CRConOutput> &Received() {
  static std::vector<CRConOutput> s_aro;
  return s_aro;
}

// The type arrives as an argument, so the stream starts at the level, followed by the text; the
// reads must keep that order.
void OnClientMessage(void *, ULONG ulType, CStream &strm) {
  ASSERT_EQ(ulType, RCM_OUTPUT);
  CRConOutput ro;
  ro.ro_ulLevel = strm.ReadULONG();
  CString str;
  str.Read(strm);
  ro.ro_strText = str.ConstData();
  Received().push_back(ro);
}

class RConServerTest : public testing::Test {
protected:
  void SetUp() override {
    // SetUp runs before each test, but the registrations must run only once per process, hence the
    // static.
    static const bool s_bDone = [] {
      rcontRegisterOnce();
      mdRunRegistrations("RConServerTest");
      return true;
    }();
    (void)s_bDone;
    vmGetVM();
    scrStartCompiler();
    // The list is shared by all the tests in the process, so lines from an earlier one would
    // otherwise spoil the comparisons.
    Received().clear();
  }
  void TearDown() override {
    // The tests leave the server running and it is stopped here; some never start one, hence the
    // check.
    if (rconIsServerRunning()) rconStopServer();
    scrStopCompiler();
  }

  // Runs one server step and then lets the client take what arrived.
  static void Step(CRConClient &rcc) {
    // The server goes first: it runs the waiting command and broadcasts its output, which the
    // client then picks up in the same step. In the other order the output would wait for the next
    // step.
    rconUpdateServer(0);
    rconUpdateClient(&rcc);
  }
};

TEST_F(RConServerTest, CommandIsEchoedThenItsOutputArrivesWithLevels) {
  // The server has to run before any transport starts, because registering a transport without a
  // server is misuse and adds nothing.
  rconStartServer();
  rconStartLocalTransport();
  CRConClient rcc;
  rconAddClientListener(&rcc, &OnClientMessage, nullptr);
  ASSERT_TRUE(rconConnectClient(&rcc, "local", ""));
  EXPECT_TRUE(rconIsLocalClient(&rcc));
  EXPECT_TRUE(rconIsClientConnected(&rcc));

  rconSendCommand(&rcc, "rcontPrintLevels();");
  Step(rcc);
  EXPECT_EQ(Received(), (std::vector<CRConOutput>{{CMT_INFO, "> rcontPrintLevels();\n"},
                                                  {CMT_INFO, "one\n"},
                                                  {CMT_WARNING, "two\n"}}));

  // The client is a local object, so its listener and connection are taken down before it goes out
  // of scope, and before the transport under it stops.
  rconRemoveClientListener(&rcc, &OnClientMessage, nullptr);
  rconDisconnectClient(&rcc);
  rconStopLocalTransport();
}

TEST_F(RConServerTest, HelloIsDroppedWithoutOutput) {
  rconStartServer();
  rconStartLocalTransport();
  CRConClient rcc;
  rconAddClientListener(&rcc, &OnClientMessage, nullptr);
  ASSERT_TRUE(rconConnectClient(&rcc, "local", ""));
  rconPingServer(&rcc);
  Step(rcc);
  // Not even an echo may appear: a "> " line here would mean that the hello was treated as a
  // command.
  EXPECT_TRUE(Received().empty());
  rconRemoveClientListener(&rcc, &OnClientMessage, nullptr);
  rconDisconnectClient(&rcc);
  rconStopLocalTransport();
}

// Every client of every transport hears every line, whoever sent the command.
TEST_F(RConServerTest, ClientsOnTwoTransportsBothReceiveTheOutput) {
  rconStartServer();
  rconStartLocalTransport();
  CRecordingTransport rt;
  rconRegisterTransport(&rt);
  CRConClient rcc;
  rconAddClientListener(&rcc, &OnClientMessage, nullptr);
  ASSERT_TRUE(rconConnectClient(&rcc, "local", ""));

  rconSendCommand(&rcc, "rcontPrintLevels();");
  Step(rcc);
  const std::vector<CRConOutput> aroExpected = {
      {CMT_INFO, "> rcontPrintLevels();\n"}, {CMT_INFO, "one\n"}, {CMT_WARNING, "two\n"}};
  EXPECT_EQ(Received(), aroExpected);
  EXPECT_EQ(rt.rt_aroBroadcasts, aroExpected);

  // The server knows this transport by its address and is stopped only in TearDown, when rt no
  // longer exists, so it must be unregistered here.
  rconUnregisterTransport(&rt);
  rconRemoveClientListener(&rcc, &OnClientMessage, nullptr);
  rconDisconnectClient(&rcc);
  rconStopLocalTransport();
}

// Hostile or broken messages are reported and dropped; the step goes on with the next one.
TEST_F(RConServerTest, MalformedMessagesAreDroppedAndTheNextOneRuns) {
  rconStartServer();
  CRecordingTransport rt;
  rconRegisterTransport(&rt);
  // A valid command is type 1, then the length 0x13 = 19 in little-endian order, then 19
  // characters: 4 + 4 + 19 = 27 bytes. The size is given explicitly because the zero bytes would
  // otherwise end the string early.
  std::string strGood("\x01\x00\x00\x00\x13\x00\x00\x00rcontPrintLevels();", 27);
  // The second literal is split before "abc" because those letters would be read as more hex
  // digits of \x7f. Its length claims 0x7fffffff bytes where only three follow.
  rt.rt_astrIncoming = {
      std::string("\x01\x00", 2),                              // shorter than its type
      std::string("\x01\x00\x00\x00\xff\xff\xff\x7f" "abc", 11), // a length far past the end
      std::string("\x01\x00\x00\x00\xff\xff\xff\xff", 8),        // a negative length
      std::string("\x07\x00\x00\x00junk", 8),                    // an unknown type
      strGood,
  };
  // A single step must work through all five messages; the empty incoming list checked below
  // proves that no bad one stopped it.
  rconUpdateServer(0);
  ASSERT_FALSE(rt.rt_aroBroadcasts.empty());
  // Only the last three lines are compared, since reports about the dropped messages may come
  // before them and their wording isn't fixed here.
  const std::vector<CRConOutput> aroTail(rt.rt_aroBroadcasts.end() - 3, rt.rt_aroBroadcasts.end());
  EXPECT_EQ(aroTail, (std::vector<CRConOutput>{
                         {CMT_INFO, "> rcontPrintLevels();\n"}, {CMT_INFO, "one\n"}, {CMT_WARNING, "two\n"}}));
  EXPECT_TRUE(rt.rt_astrIncoming.empty());
  rconUnregisterTransport(&rt);
}

TEST_F(RConServerTest, TransportsAreUpdatedAtOnceThenAtMostOnceASecond) {
  CFakeClock fc;
  rconStartServer();
  CRecordingTransport rt;
  rconRegisterTransport(&rt);
  rconUpdateServer(0);
  // The first step updates the transport without waiting for a second to pass.
  EXPECT_EQ(rt.rt_ctUpdates, 1);
  fc.Advance(0.5);
  rconUpdateServer(0);
  fc.Advance(0.5); // exactly one second is not more than one second
  rconUpdateServer(0);
  EXPECT_EQ(rt.rt_ctUpdates, 1);
  fc.Advance(0.01);
  rconUpdateServer(0);
  // The steps so far ran at 0, 0.5, 1.0 and 1.01 seconds, and only the first and last updated the
  // transport. The interval now counts from 1.01, so another step at the same time adds nothing.
  EXPECT_EQ(rt.rt_ctUpdates, 2);
  rconUpdateServer(0);
  EXPECT_EQ(rt.rt_ctUpdates, 2);
  rconUnregisterTransport(&rt);
}

TEST_F(RConServerTest, DumpWithoutServerSaysSoAndNothingElse) {
  CLogWatch lw;
  rconDumpConnections();
  EXPECT_EQ(lw.Texts(), (std::vector<std::string>{"No active server.\n"}));
}

TEST_F(RConServerTest, StoppingATransportServiceUnregistersItFirst) {
  rconStartServer();
  rconStartLocalTransport();
  CRecordingTransport rt;
  rconRegisterTransport(&rt);
  {
    CLogWatch lw;
    rconDumpConnections();
    // Transports are listed in the order they were registered, each printing its own line after
    // the server's heading.
    EXPECT_EQ(lw.Texts(), (std::vector<std::string>{"Rcon server has '2' transports installed:\n",
                                                    " Local transport [0 clients]:\n", " Recording transport.\n"}));
  }
  rconStopLocalTransport();
  EXPECT_EQ(rconGetServerTransportCount(), 1);
  // A step after the stop reaches only the transport still installed.
  rconUpdateServer(0);
  {
    CLogWatch lw;
    rconDumpConnections();
    EXPECT_EQ(lw.Texts(), (std::vector<std::string>{"Rcon server has '1' transports installed:\n",
                                                    " Recording transport.\n"}));
  }
  rconUnregisterTransport(&rt);
}

TEST_F(RConServerTest, MisusedRegistrationFiresTheCodeGuardAndChangesNothing) {
  CCodeGuardCount cgc;
  CRecordingTransport rt;
  rconRegisterTransport(&rt); // no server
  EXPECT_EQ(CCodeGuardCount::Count(), 1);
  rconStartServer();
  rconRegisterTransport(nullptr); // the same call site as above: it reported already
  EXPECT_EQ(CCodeGuardCount::Count(), 1);
  // This misuse is caught at a different call site, so it is counted although the registration
  // guard has already reported.
  rconUnregisterTransport(&rt); // not listed
  EXPECT_EQ(CCodeGuardCount::Count(), 2);
  // Neither the registration made before the server started nor the null one may have left an
  // entry behind.
  EXPECT_EQ(rconGetServerTransportCount(), 0);
}

TEST_F(RConServerTest, TransportServicesStayOffUntilStartedByHand) {
  CService *psvcServer = svcFindService(IDENT("Service.RConServer"));
  ASSERT_NE(psvcServer, nullptr);
  EXPECT_EQ(psvcServer->svc_sstType, SST_AUTOMATIC);
  for (const char *strName : {"Service.RConLocalTransport", "Service.RConFileTransport"}) {
    CService *psvc = svcFindService(IDENT(strName));
    ASSERT_NE(psvc, nullptr) << strName;
    EXPECT_EQ(psvc->svc_sstType, SST_MANUAL) << strName;
    EXPECT_EQ(psvc->svc_iRunLevel, 11) << strName;
  }
}

TEST_F(RConServerTest, ClientWithoutTransportDoesNothing) {
  CRConClient rcc;
  EXPECT_EQ(CString(rconGetClientStatus(&rcc)), CString("Not connected"));
  EXPECT_FALSE(rconIsLocalClient(&rcc));
  EXPECT_FALSE(rconIsClientConnected(&rcc));
  // With no transport to pass them to, these calls must simply return; reaching the end without a
  // crash is the check.
  rconPingServer(&rcc);
  rconSendCommand(&rcc, "x");
  rconUpdateClient(&rcc);
  rconDisconnectClient(&rcc);
  EXPECT_FALSE(rconConnectClient(&rcc, "no-such-transport", ""));
}

// Listener removal moves the last record into the removed one's place.
TEST_F(RConServerTest, ListenersAreCalledInListOrder) {
  rconStartServer();
  rconStartLocalTransport();
  CRConClient rcc;
  ASSERT_TRUE(rconConnectClient(&rcc, "local", ""));
  // Being static, the string can be used by the lambda without a capture, and only a lambda
  // without captures converts to a plain function pointer.
  static std::string s_strOrder;
  s_strOrder.clear();
  // All three listeners share this function and differ only in their data pointer, so removal has
  // to match both function and data to find the right record.
  auto pfA = [](void *pData, ULONG, CStream &) { s_strOrder += static_cast<const char *>(pData); };
  static char achA[] = "A", achB[] = "B", achC[] = "C";
  rconAddClientListener(&rcc, pfA, achA);
  rconAddClientListener(&rcc, pfA, achB);
  rconAddClientListener(&rcc, pfA, achC);
  rconRemoveClientListener(&rcc, pfA, achA); // C takes A's place
  // No server step is needed: a printed console line is broadcast to the local client directly,
  // and the client's update then calls the listeners.
  conInfo("line\n");
  rconUpdateClient(&rcc);
  // Removing A turns the list A, B, C into C, B. Code that relies on listeners running in the
  // order they were added would break here.
  EXPECT_EQ(s_strOrder, "CB");
  rconRemoveClientListener(&rcc, pfA, achB);
  rconRemoveClientListener(&rcc, pfA, achC);
  rconDisconnectClient(&rcc);
  rconStopLocalTransport();
}

} // namespace
