// The remote console's file transport: both ends in one process over a temporary root, on a fake clock.

#include "engine/network/tests/RConTestSupport.h"

#include "core/base/Console.h"
#include "core/io/FileSystem.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/network/RConFileTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

class RConFileTransportTest : public testing::Test {
protected:
  void SetUp() override {
    rcontRegisterOnce();
    filSetRootDirectory(CString((ft_td.Path() + "/").c_str()));
    ft_slOldBudget = rcon_slMaxBufferSize;
  }
  void TearDown() override {
    rcon_slMaxBufferSize = ft_slOldBudget;
    filSetRootDirectory("");
  }

  CString Address() const { return CString((ft_td.Path() + "/").c_str()); }
  bool Exists(const std::string &strRelative) const { return std::filesystem::exists(ft_td.File(strRelative)); }

  static std::string ReceiveBytes(CRConTransport &rt, INDEX *piClient = nullptr) {
    CStream strm;
    strm.OpenMemory();
    INDEX iClient = -2;
    if (!rt.Receive(strm, iClient)) return "<none>";
    if (piClient != nullptr) *piClient = iClient;
    return rcontReadBytes(strm);
  }
  static void SendBytes(CRConTransport &rt, INDEX iClient, const std::string &str) {
    CStream strm;
    rcontWriteBytes(strm, str);
    rt.Send(iClient, strm);
  }

  CTempDir ft_td;
  CFakeClock ft_fc;
  SLONG ft_slOldBudget = 0;
};

const std::string HELLO("\0\0\0\0", 4);

// Messages queued while no server runs stay queued; once it runs they follow the hello, one mailbox at a
// time.
TEST_F(RConFileTransportTest, ClientBeforeServerKeepsItsMessagesAndDeliversThemAfterTheHello) {
  CRConFileTransport ftMissing;
  ftMissing.Connect(Address() + "NoSuchFolder/");
  EXPECT_EQ(CString(ftMissing.GetErrorText()), CString("Can't find remote server."));

  ft_fc.Advance(0.25); // the client ID is the fraction of the second: 0x40000000
  CRConFileTransport ftClient;
  ftClient.Connect(Address());
  EXPECT_EQ(ftClient.ft_pfcOwn->fc_ulID, 0x40000000u);
  EXPECT_EQ(CString(ftClient.GetErrorText()), CString("Server isn't running."));
  EXPECT_FALSE(ftClient.IsConnected());
  SendBytes(ftClient, -1, "first");
  EXPECT_FALSE(Exists("Temp/RCon/File/40000000_C2S.rcon"));

  CRConFileTransport ftServer;
  ASSERT_TRUE(ftServer.StartServer());
  EXPECT_TRUE(Exists("Temp/RCon/File/ServerActive.rcon"));
  SendBytes(ftClient, -1, "second");
  EXPECT_TRUE(ftClient.IsConnected());
  EXPECT_EQ(ft_td.Read("Temp/RCon/File/40000000_C2S.rcon"), HELLO);

  // Not yet a known client: nothing is taken before the update.
  EXPECT_EQ(ReceiveBytes(ftServer), "<none>");
  ftServer.Update();
  ASSERT_EQ(rconGetFileClients().Count(), 1);
  INDEX iClient = -1;
  EXPECT_EQ(ReceiveBytes(ftServer, &iClient), HELLO);
  EXPECT_EQ(iClient, INDEX(0x40000000));
  // The mailbox was taken: the client writes its next message only now.
  EXPECT_EQ(ReceiveBytes(ftClient), "<none>");
  EXPECT_EQ(ft_td.Read("Temp/RCon/File/40000000_C2S.rcon"), "first");
  EXPECT_EQ(ReceiveBytes(ftServer), "first");
  EXPECT_EQ(ReceiveBytes(ftClient), "<none>");
  EXPECT_EQ(ReceiveBytes(ftServer), "second");
  EXPECT_EQ(ReceiveBytes(ftServer), "<none>");

  // And back: two answers, one mailbox at a time.
  SendBytes(ftServer, iClient, "answer 1");
  SendBytes(ftServer, iClient, "answer 2");
  EXPECT_EQ(ft_td.Read("Temp/RCon/File/40000000_S2C.rcon"), "answer 1");
  EXPECT_EQ(ReceiveBytes(ftClient), "answer 1");
  EXPECT_EQ(ReceiveBytes(ftClient), "<none>");
  ReceiveBytes(ftServer);
  EXPECT_EQ(ReceiveBytes(ftClient), "answer 2");
}

TEST_F(RConFileTransportTest, ClientTimesOutAfterMoreThanFiveSecondsWithItsMailboxUntaken) {
  CRConFileTransport ftServer;
  ftServer.StartServer();
  CRConFileTransport ftClient;
  ftClient.Connect(Address());
  ASSERT_TRUE(ftClient.IsConnected());
  ft_fc.Advance(5.0);
  EXPECT_EQ(ReceiveBytes(ftClient), "<none>");
  EXPECT_TRUE(ftClient.IsConnected());
  ft_fc.Advance(0.01);
  EXPECT_EQ(ReceiveBytes(ftClient), "<none>");
  EXPECT_FALSE(ftClient.IsConnected());
  EXPECT_EQ(CString(ftClient.GetErrorText()), CString("Connection timed out."));
}

TEST_F(RConFileTransportTest, ServerDropsOnlyASilentClientWithOutputPending) {
  CRConFileTransport ftServer;
  ftServer.StartServer();
  ft_td.Write("Temp/RCon/File/0000000A_C2S.rcon", HELLO);
  ft_td.Write("Temp/RCon/File/0000000B_C2S.rcon", HELLO);
  ft_td.Write("Temp/RCon/File/NewClient.rcon", "");
  ftServer.Update();
  ASSERT_EQ(rconGetFileClients().Count(), 2);
  EXPECT_FALSE(Exists("Temp/RCon/File/NewClient.rcon"));
  EXPECT_EQ(ReceiveBytes(ftServer), HELLO);
  EXPECT_EQ(ReceiveBytes(ftServer), HELLO);
  // B's first answer goes out; the second waits, as B never takes the first.
  SendBytes(ftServer, 0xB, "one");
  SendBytes(ftServer, 0xB, "two");
  EXPECT_EQ(ft_td.Read("Temp/RCon/File/0000000B_S2C.rcon"), "one");

  ft_fc.Advance(45.0);
  ftServer.Update();
  EXPECT_EQ(rconGetFileClients().Count(), 2);
  ft_fc.Advance(0.01);
  std::vector<std::string> astrLines;
  {
    CLogWatch lw;
    ftServer.Update();
    astrLines = lw.Texts();
  }
  ASSERT_EQ(rconGetFileClients().Count(), 1);
  EXPECT_EQ(rconGetFileClients()[0]->fc_ulID, 0xAu);
  EXPECT_NE(std::find(astrLines.begin(), astrLines.end(),
                      "Due to its inactivity client 'B' was disconnected from RCon file server.\n"),
            astrLines.end());
  CLogWatch lwDump;
  ftServer.DumpConnections();
  EXPECT_EQ(lwDump.Texts(), (std::vector<std::string>{" File transport [1 clients]:\n", "  client 'A'.\n"}));
}

// Only eight-digit hexadecimal mailbox names are clients; anything else in the folder is deleted unread.
TEST_F(RConFileTransportTest, OnlyEightHexDigitMailboxNamesBecomeClients) {
  CRConFileTransport ftServer;
  ftServer.StartServer();
  const char *astrNames[] = {"0000abcd_C2S.rcon", "XYZ_C2S.rcon", "123456789_C2S.rcon", "1234567G_C2S.rcon",
                             "-0000001_C2S.rcon"};
  for (const char *strName : astrNames) ft_td.Write(std::string("Temp/RCon/File/") + strName, HELLO);
  ft_td.Write("Temp/RCon/File/NewClient.rcon", "");
  CLogWatch lw;
  ftServer.Update();
  ASSERT_EQ(rconGetFileClients().Count(), 1);
  EXPECT_EQ(rconGetFileClients()[0]->fc_ulID, 0xABCDu);
  EXPECT_TRUE(Exists("Temp/RCon/File/0000abcd_C2S.rcon"));
  for (size_t i = 1; i < std::size(astrNames); i++) {
    EXPECT_FALSE(Exists(std::string("Temp/RCon/File/") + astrNames[i])) << astrNames[i];
  }
}

TEST_F(RConFileTransportTest, ServerRefusesClientsBeyondItsLimit) {
  CRConFileTransport ftServer;
  ftServer.StartServer();
  for (INDEX i = 0; i < RCON_MAX_FILE_CLIENTS + 6; i++) {
    ft_td.Write(strPrintF("Temp/RCon/File/%1_C2S.rcon", fmtSpec(ULONG(0x100 + i), "08X")).ConstData(), HELLO);
  }
  ft_td.Write("Temp/RCon/File/NewClient.rcon", "");
  {
    CConsoleMute cm;
    ftServer.Update();
  }
  EXPECT_EQ(rconGetFileClients().Count(), RCON_MAX_FILE_CLIENTS);
  INDEX ctMailboxes = 0;
  for (const auto &de : std::filesystem::directory_iterator(ft_td.File("Temp/RCon/File"))) {
    ctMailboxes += de.path().filename().string().ends_with("_C2S.rcon") ? 1 : 0;
  }
  EXPECT_EQ(ctMailboxes, RCON_MAX_FILE_CLIENTS);
}

// The refusal is no console line (that would go to every listed client): the refused client alone finds it
// in its mailbox from the server.
TEST_F(RConFileTransportTest, ARefusedClientAloneHearsWhy) {
  CRConFileTransport ftServer;
  ftServer.StartServer();
  for (INDEX i = 0; i <= RCON_MAX_FILE_CLIENTS; i++) {
    ft_td.Write(strPrintF("Temp/RCon/File/%1_C2S.rcon", fmtSpec(ULONG(0x100 + i), "08X")).ConstData(), HELLO);
  }
  ft_td.Write("Temp/RCon/File/NewClient.rcon", "");
  std::vector<std::string> astrLines;
  {
    CLogWatch lw;
    ftServer.Update();
    astrLines = lw.Texts();
  }
  ASSERT_EQ(rconGetFileClients().Count(), RCON_MAX_FILE_CLIENTS);
  for (const std::string &str : astrLines) EXPECT_EQ(str.find("refused"), std::string::npos) << str;
  // Which one is refused depends on the folder's listing order: the one that was not taken in.
  ULONG ulRefused = 0;
  INDEX ctRefused = 0;
  for (INDEX i = 0; i <= RCON_MAX_FILE_CLIENTS; i++) {
    const ULONG ulID = ULONG(0x100 + i);
    BOOL bListed = FALSE;
    for (const CRConFileClient *pfc : rconGetFileClients()) bListed = bListed || pfc->fc_ulID == ulID;
    const std::string strS2C = strPrintF("Temp/RCon/File/%1_S2C.rcon", fmtSpec(ulID, "08X")).ConstData();
    EXPECT_EQ(Exists(strS2C), !bListed) << ulID;
    if (bListed) continue;
    ulRefused = ulID;
    ctRefused++;
    CStream strm;
    rcontWriteBytes(strm, ft_td.Read(strS2C));
    const CRConOutput ro = rcontReadOutput(strm);
    EXPECT_EQ(ro.ro_ulLevel, ULONG(CMT_WARNING));
    EXPECT_EQ(ro.ro_strText, strPrintF("RCon: client '%1' refused, the file server already has 64 clients.\n",
                                       fmtSpec(ulID, "08X")).ConstData());
  }
  EXPECT_EQ(ctRefused, 1);
  EXPECT_FALSE(Exists(strPrintF("Temp/RCon/File/%1_C2S.rcon", fmtSpec(ulRefused, "08X")).ConstData()));
}

// Broadcast runs on the thread that prints a console line: it queues and touches no file. The server's next
// Receive writes the queue, one message per client mailbox and once per server step (a step asks until it
// hears FALSE); the clients' mailboxes are read whenever nothing read is left.
TEST_F(RConFileTransportTest, ABroadcastIsWrittenAtTheNextServerStepOncePerClient) {
  CRConFileTransport ftServer;
  ftServer.StartServer();
  ft_td.Write("Temp/RCon/File/0000000A_C2S.rcon", HELLO);
  ft_td.Write("Temp/RCon/File/0000000B_C2S.rcon", HELLO);
  ft_td.Write("Temp/RCon/File/NewClient.rcon", "");
  ftServer.Update();
  EXPECT_EQ(ReceiveBytes(ftServer), HELLO);
  EXPECT_EQ(ReceiveBytes(ftServer), HELLO);
  EXPECT_EQ(ReceiveBytes(ftServer), "<none>");

  for (const char *str : {"line 1", "line 2"}) {
    CStream strm;
    rcontWriteBytes(strm, str);
    ftServer.Broadcast(strm);
  }
  EXPECT_FALSE(Exists("Temp/RCon/File/0000000A_S2C.rcon"));
  EXPECT_FALSE(Exists("Temp/RCon/File/0000000B_S2C.rcon"));

  // The step: A has sent a command meanwhile.
  ft_td.Write("Temp/RCon/File/0000000A_C2S.rcon", "command");
  EXPECT_EQ(ReceiveBytes(ftServer), "command");
  EXPECT_EQ(ft_td.Read("Temp/RCon/File/0000000A_S2C.rcon"), "line 1");
  EXPECT_EQ(ft_td.Read("Temp/RCon/File/0000000B_S2C.rcon"), "line 1");
  // A takes its mailbox while the step still asks: the next line waits for the next step.
  std::filesystem::remove(ft_td.File("Temp/RCon/File/0000000A_S2C.rcon"));
  EXPECT_EQ(ReceiveBytes(ftServer), "<none>");
  EXPECT_FALSE(Exists("Temp/RCon/File/0000000A_S2C.rcon"));
  // The next step: B has not taken its mailbox, so only A gets the second line.
  EXPECT_EQ(ReceiveBytes(ftServer), "<none>");
  EXPECT_EQ(ft_td.Read("Temp/RCon/File/0000000A_S2C.rcon"), "line 2");
  EXPECT_EQ(ft_td.Read("Temp/RCon/File/0000000B_S2C.rcon"), "line 1");
}

TEST_F(RConFileTransportTest, OversizedMailboxIsDeletedUnread) {
  rcon_slMaxBufferSize = 16;
  CRConFileTransport ftServer;
  ftServer.StartServer();
  ft_td.Write("Temp/RCon/File/00000001_C2S.rcon", std::string(17, 'x'));
  ft_td.Write("Temp/RCon/File/NewClient.rcon", "");
  ftServer.Update();
  CLogWatch lw;
  EXPECT_EQ(ReceiveBytes(ftServer), "<none>");
  EXPECT_FALSE(Exists("Temp/RCon/File/00000001_C2S.rcon"));
  EXPECT_FALSE(lw.Texts().empty());
  // A mailbox of exactly the budget is a message.
  ft_td.Write("Temp/RCon/File/00000001_C2S.rcon", std::string(16, 'y'));
  EXPECT_EQ(ReceiveBytes(ftServer), std::string(16, 'y'));
}

TEST_F(RConFileTransportTest, StartingDeletesOnlyTheExchangeFolderAndStoppingRemovesTheMarker) {
  ft_td.Write("Keep.txt", "root");
  ft_td.Write("Temp/RCon/Keep.txt", "parent");
  ft_td.Write("Temp/RCon/File/Sub/Keep.txt", "subfolder");
  ft_td.Write("Temp/RCon/File/00000001_S2C.rcon", "stale");
  ft_td.Write("Temp/RCon/File/NewClient.rcon", "");
  {
    CRConFileTransport ftServer;
    ftServer.StartServer();
    EXPECT_FALSE(Exists("Temp/RCon/File/00000001_S2C.rcon"));
    EXPECT_FALSE(Exists("Temp/RCon/File/NewClient.rcon"));
    EXPECT_EQ(ft_td.Read("Keep.txt"), "root");
    EXPECT_EQ(ft_td.Read("Temp/RCon/Keep.txt"), "parent");
    EXPECT_EQ(ft_td.Read("Temp/RCon/File/Sub/Keep.txt"), "subfolder");
    EXPECT_TRUE(Exists("Temp/RCon/File/ServerActive.rcon"));
  }
  EXPECT_FALSE(Exists("Temp/RCon/File/ServerActive.rcon"));
}

TEST_F(RConFileTransportTest, RemoteNamesMustStayInsideTheFolder) {
  struct CCase {
    const char *c_strName;
    BOOL c_bSafe;
  };
  const CCase ac[] = {
      {"Data/file.txt", TRUE}, {"a..b.txt", TRUE},    {"..", FALSE},          {"../Keep.txt", FALSE},
      {"Data/../../x", FALSE}, {"Data\\..\\x", FALSE}, {"$/etc/passwd", FALSE}, {"/etc/passwd", FALSE},
      {"C:/x.txt", FALSE},     {"", FALSE},
  };
  for (const CCase &c : ac) EXPECT_EQ(rconIsSafeRemoteName(c.c_strName), c.c_bSafe) << c.c_strName;

  ft_td.Write("Keep.txt", "outside");
  ft_td.Write("Game/Inside.txt", "inside");
  CRConFileTransport ftClient;
  ftClient.Connect(Address() + "Game/");
  ftClient.DeleteFile("../Keep.txt");
  EXPECT_EQ(ft_td.Read("Keep.txt"), "outside");
  EXPECT_FALSE(ftClient.FileExists("../Keep.txt"));
  EXPECT_TRUE(ftClient.FileExists("Inside.txt"));
  ftClient.DownloadFile("Inside.txt", CString(("$" + ft_td.File("Copy.txt")).c_str()));
  EXPECT_EQ(ft_td.Read("Copy.txt"), "inside");
  ftClient.UploadFile(CString(("$" + ft_td.File("Copy.txt")).c_str()), "../Escaped.txt");
  EXPECT_FALSE(Exists("Escaped.txt"));
  ftClient.DeleteFile("Inside.txt");
  EXPECT_FALSE(Exists("Game/Inside.txt"));
}

} // namespace
