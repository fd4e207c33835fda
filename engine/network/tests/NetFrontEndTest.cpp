// The session front end: queries, kick and disconnect, the connection check, handle remapping and slots.

#include "core/base/CodeGuard.h"
#include "core/resources/Handle.h"
#include "core/testing/LogWatch.h"
#include "engine/network/NetScriptSession.h"
#include "engine/network/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls the network's free functions and looks at what reaches a fake session and a fake online
// service. Constructing a CFakeSession is enough to make it the current session, so a test sets
// its flags, makes the call and reads its counters. State outside the fakes, such as the cable
// variable, the message hook and the script session, outlives a test and has to be put back by
// hand.
TEST(NetQueries, AnswerAsForNoSessionWithoutOne) {
  dbgRearmCodeGuards();
  // An assertion, since a session left behind by an earlier test would make the answers below
  // meaningless.
  ASSERT_EQ(netGetSession(), nullptr);
  EXPECT_FALSE(netIsServer());
  EXPECT_FALSE(netIsClientSide());
  CLogWatch lw;
  EXPECT_EQ(netGetStringIndex("abc"), -1);
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
  EXPECT_EQ(netMapRemoteHandle(5), 0u);
  // These three have nothing to return; they must simply come back when no session exists.
  netOnConnectionStateMessage();
  serKickClient(3);
  cliDisconnect();
}

TEST(NetQueries, SidesCombineTheirTwoAnswers) {
  struct Case {
    BOOL bServer, bServerMode, bClient, bClientMode;
    bool bServerSide, bClientSide;
  };
  // Either of the two flags is enough for its side: {0, 1, 0, 0} is the server side through the
  // mode alone. With none set, neither side answers yes.
  const Case acases[] = {{1, 0, 0, 0, true, false}, {0, 1, 0, 0, true, false}, {0, 0, 1, 0, false, true},
                         {0, 0, 0, 1, false, true}, {0, 0, 0, 0, false, false}};
  for (const Case &c : acases) {
    CFakeSession fs;
    fs.fs_bServer = c.bServer;
    fs.fs_bServerSideMode = c.bServerMode;
    fs.fs_bClient = c.bClient;
    fs.fs_bClientSideMode = c.bClientMode;
    EXPECT_EQ(netIsServerSide() != 0, c.bServerSide);
    EXPECT_EQ(netIsClientSide() != 0, c.bClientSide);
    // A deleted entity's handle is passed on only from the server side, so the first two rows
    // record one handle and the other three none.
    netOnEntityDeleted(77);
    EXPECT_EQ(fs.fs_aulDeleted.size(), c.bServerSide ? 1u : 0u);
  }
}

TEST(NetKick, BoundsAndOneDisconnectPerClient) {
  CFakeSession fs;
  fs.fs_bServer = TRUE;
  // The nearest indices outside the range on both sides; 16 below is the last valid one.
  for (INDEX iBad : {-1, 17}) {
    CLogWatch lw;
    serKickClient(iBad);
    EXPECT_TRUE(lw.Has(CMT_INFO, "Invalid client index.\n")) << iBad;
  }
  {
    CLogWatch lw;
    serKickClient(16);
    EXPECT_EQ(lw.CountContaining("Server sent a disconnect message to 16."), 1);
    EXPECT_EQ(lw.CountContaining("  Explanation: \"VODOServer.Kicked=Kicked by the server.\""), 1);
  }
  // A repeated kick finds the client already disconnecting and must not queue a second message, so
  // the count below stays 1.
  serKickClient(16);
  CNetClientRecord &cr = fs.fs_acrClients[16];
  EXPECT_EQ(cr.cr_ulState, NCS_DISCONNECTING);
  ASSERT_EQ(cr.cr_qsQueues.qs_amqMessages[0].Count(), 1);
  EXPECT_EQ(cr.cr_qsQueues.qs_amqMessages[0].Get(0)->nm_iType, NMT_DISCONNECT);

  // A client's kick is not the server's.
  CFakeSession fsClient;
  // The newer fake is now the current session although the first still lives, so the kick and the
  // disconnect below go to this one.
  fsClient.fs_bClient = TRUE;
  serKickClient(2);
  EXPECT_EQ(fsClient.fs_acrClients[2].cr_ulState, 0u);
  cliDisconnect();
  EXPECT_EQ(fsClient.fs_ctDisconnects, 1);
}

// Messages shown since the last clear. It is a global because the hook is a plain function pointer
// and can carry no state of its own.
std::vector<std::string> _astrShown;
void RecordShown(const char *strMessage, ULONG) { _astrShown.push_back(strMessage); }

TEST(NetConnectionCheck, Table) {
  struct Case {
    BOOL bActive;
    INDEX bCable;
    ULONG ulOnline;
    BOOL bProblem;
    const char *strShown; // "" for none
    int ctUnplugged, ctProblem, ctLost;
  };
  // An active session with the cable out is the special case. If the service is connected or
  // connecting, the loss is shown and the service told; if it is already disconnected, the cable
  // message is shown and the service is not told. The session hears of the unplugged cable only
  // when it has a problem, so row 2 has ctUnplugged 0 but ctLost 1. With the cable in, or the
  // session inactive, nothing is shown and a problem is merely counted.
  const Case acases[] = {
      {1, 0, OCS_CONNECTED, 1, "Message.Network.ConnectionLost", 1, 0, 1},
      {1, 0, OCS_CONNECTING, 0, "Message.Network.ConnectionLost", 0, 0, 1},
      {1, 0, OCS_DISCONNECTED, 1, "Message.Network.CableDisconnected", 1, 0, 0},
      {1, 1, OCS_CONNECTED, 1, "", 0, 1, 0},
      {0, 0, OCS_CONNECTED, 1, "", 0, 1, 0},
      {0, 1, OCS_CONNECTED, 0, "", 0, 0, 0},
  };
  const FShowProjectMessage pfOld = netSetShowMessageHook(&RecordShown);
  const INDEX bOldCable = net_bCablePluggedIn;
  for (const Case &c : acases) {
    // New fakes for each row, so that the counters start at zero; the list of shown messages is
    // global and is cleared separately.
    CFakeSession fs;
    CFakeOnline fo;
    fs.fs_bActive = c.bActive;
    fs.fs_bConnectionProblem = c.bProblem;
    fo.fo_ulState = c.ulOnline;
    net_bCablePluggedIn = c.bCable;
    _astrShown.clear();
    netOnConnectionStateMessage();
    EXPECT_EQ(fo.fo_ctUpdates, 1);
    EXPECT_EQ(_astrShown, c.strShown[0] != 0 ? std::vector<std::string>{c.strShown} : std::vector<std::string>{});
    EXPECT_EQ(fs.fs_ctCableUnplugged, c.ctUnplugged);
    EXPECT_EQ(fs.fs_ctConnectionProblems, c.ctProblem);
    EXPECT_EQ(fo.fo_ctLost, c.ctLost);
  }
  // The cable variable and the hook are process-wide, so later tests must find them as they were.
  net_bCablePluggedIn = bOldCable;
  netSetShowMessageHook(pfOld);
}

TEST(NetRemap, OneRecordPerRemoteHandleAndABound) {
  CFakeSession fs;
  // Zero stays zero and takes no record: the count is still 1 after the first real handle.
  EXPECT_EQ(netRemapHandle(0), 0u);
  // The first sight of a remote handle makes a local one with no object behind it yet; asking
  // again must return the same one.
  const ULONG ulLocal = netRemapHandle(0x2000010);
  EXPECT_NE(ulLocal, 0u);
  EXPECT_EQ(hdlGetObject(ulLocal), nullptr) << "an empty handle";
  EXPECT_EQ(netRemapHandle(0x2000010), ulLocal);
  EXPECT_EQ(fs.fs_rtRemap.Count(), 1);
  EXPECT_EQ(netMapRemoteHandle(0x2000010), ulLocal);
  EXPECT_EQ(netMapLocalHandle(ulLocal), 0x2000010u);
  EXPECT_EQ(netRemapHandleForSend(ulLocal), 0x2000010u);
  EXPECT_EQ(netMapRemoteHandle(0x2000011), 0u);
  EXPECT_EQ(fs.fs_rtRemap.Count(), 1) << "a lookup makes no mapping";

  // One record exists, so a bound of 2 leaves room for 0x2000011 alone. The next new handle gets 0
  // and a warning, and the table keeps its size.
  fs.fs_rtRemap.rt_ctMaxRecords = 2;
  EXPECT_NE(netRemapHandle(0x2000011), 0u);
  CLogWatch lw;
  EXPECT_EQ(netRemapHandle(0x2000012), 0u);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Handle remap table is full"), 1);
  EXPECT_EQ(fs.fs_rtRemap.Count(), 2);
}

TEST(NetSlots, TakeAndReleaseRestoreCountsAndTellTheService) {
  CFakeOnline fo;
  fo.fo_ulState = OCS_CONNECTED;
  CNetworkSession ns;
  // The arguments are total and filled, public before private: 4 - 1 = 3 free public and 2 - 0 = 2
  // free private slots.
  ns.SetSlots(4, 1, 2, 0);
  EXPECT_EQ(ns.ns_ctFreePublic, 3);
  EXPECT_EQ(ns.ns_ctFreePrivate, 2);
  ns.TakePublicSlot();
  // The list holds just the two calls from TakePublicSlot, so SetSlots tells the service nothing.
  // The filled public count has gone from 1 to 2.
  EXPECT_EQ(fo.fo_astrCalls, (std::vector<std::string>{"slots 4 2 2 0", "joinable 1 1"}));
  ns.ReleasePublicSlot();
  EXPECT_EQ(ns.ns_ctFreePublic, 3);
  EXPECT_EQ(ns.ns_ctFilledPublic, 1);

  // Taking adds one filled slot, public first, then private; nothing when all are taken.
  ns.SetSlots(1, 0, 1, 0);
  // Three takes for two slots: the first fills the public one, the second the private one, and the
  // third changes nothing.
  ns.TakeSlot();
  ns.TakeSlot();
  ns.TakeSlot();
  EXPECT_EQ(ns.ns_ctFilledPublic, 1);
  EXPECT_EQ(ns.ns_ctFilledPrivate, 1);
  EXPECT_EQ(ns.ns_ctFreePublic + ns.ns_ctFreePrivate, 0);

  // Counts never go below zero.
  ns.SetSlots(0, 0, 0, 0);
  CLogWatch lw;
  ns.ReleasePrivateSlot();
  ns.TakePublicSlot();
  EXPECT_EQ(ns.ns_ctFilledPrivate, 0);
  EXPECT_EQ(ns.ns_ctFreePublic, 0);
  // One warning for releasing a private slot that was not filled and one for taking a public slot
  // that was not free.
  EXPECT_EQ(lw.Count(CMT_WARNING, "slot"), 2);

  COnlineSession os;
  EXPECT_EQ(os.GetKind(), 0);
  EXPECT_EQ(os.os_iFirst, -1);
  EXPECT_EQ(os.GetInfo1(), 9999);
  os.SetInfo("name", 5, "map", 7);
  EXPECT_EQ(os.os_iFirst, 5);
  EXPECT_EQ(os.os_iSecond, 7);
  EXPECT_EQ(os.os_iInfo1, 3);
}

TEST(NetScriptCalls, SentAsTheirKindOfMessage) {
  CFakeSession fs;
  fs.fs_bClientSideMode = TRUE;
  netAttachScriptSession(TRUE);
  CScriptNetSession *psns = scrGetNetSession();
  ASSERT_NE(psns, nullptr);
  EXPECT_TRUE(psns->IsClientSide());
  EXPECT_TRUE(psns->IsSecondClientMode());
  EXPECT_EQ(psns->GetStringIndex("four"), 4);
  CStaticStackArray<UBYTE> aub;
  aub.Push(1);
  // The first argument selects the message type: TRUE sends a reliable call, FALSE an unreliable
  // one, in the order checked below.
  psns->SendRPC(TRUE, TRUE, 5, 2, aub);
  psns->SendRPC(FALSE, TRUE, 5, 2, aub);
  EXPECT_EQ(fs.fs_aiSentTypes, (std::vector<INDEX>{NMT_RELIABLE_RPC, NMT_UNRELIABLE_RPC}));
  // Detaching clears the script side's session pointer, which would otherwise stay set for later
  // tests.
  netAttachScriptSession(FALSE);
  EXPECT_EQ(scrGetNetSession(), nullptr);
}

} // namespace
