// RPC messages on the wire, the client queues (latest-call replacement, ring growth) and the batch pool.

#include "core/io/Stream.h"
#include "core/testing/LogWatch.h"
#include "engine/network/NetRPC.h"
#include "engine/network/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds RPC messages, sends them through buffers and streams, then queues them and hands out
// batches from pools. A message made here belongs to the caller, who deletes it with
// memDeleteObject. A queue stores its own copy of what is pushed, so the original can be deleted
// at once, and Pop hands the stored message to the caller. Batches go the other way: they are
// borrowed from a pool and must be released to it. The argument stack is passed as a memory
// stream, which may be empty.
CUnreliableRPCMessage *MakeCall(ULONG ulTarget, INDEX iFunction, std::vector<UBYTE> aubStack) {
  CUnreliableRPCMessage *prpc = netNewMessage<CUnreliableRPCMessage>();
  CStream strm;
  strm.OpenMemory();
  if (!aubStack.empty()) strm.Write(aubStack.data(), SLONG(aubStack.size()));
  prpc->Init(TRUE, ulTarget, iFunction, strm);
  return prpc;
}

TEST(NetRPC, WireLayoutOfEmptyAndSmallStacks) {
  struct Case {
    std::vector<UBYTE> aubStack;
    std::vector<UBYTE> aubWire;
  };
  // The header is 12 bytes: type, script flag, 4 of target, 4 of function and 2 of stack size,
  // numbers low byte first. So 0x12345678 appears as 78 56 34 12, and a stack of three bytes makes
  // 15.
  const Case acases[] = {
      {{}, {15, 1, 0x78, 0x56, 0x34, 0x12, 2, 0, 0, 0, 0, 0}},
      {{0xA, 0xB, 0xC}, {15, 1, 0x78, 0x56, 0x34, 0x12, 2, 0, 0, 0, 3, 0, 0xA, 0xB, 0xC}},
  };
  for (const Case &c : acases) {
    CUnreliableRPCMessage *prpc = MakeCall(0x12345678, 2, c.aubStack);
    EXPECT_EQ(prpc->GetSize(), INDEX(c.aubWire.size()));
    std::vector<UBYTE> aub(c.aubWire.size());
    UBYTE *pub = aub.data();
    ASSERT_TRUE(prpc->WriteToBuffer(pub, INDEX(aub.size())));
    EXPECT_EQ(aub, c.aubWire);
    EXPECT_EQ(pub, aub.data() + aub.size());

    CStream strm;
    strm.OpenMemory();
    prpc->WriteToStream(strm);
    std::vector<UBYTE> aubStream(size_t(strm.GetSize()));
    strm.SetPos(0);
    strm.Read(aubStream.data(), SLONG(aubStream.size()));
    EXPECT_EQ(aubStream, c.aubWire);
    memDeleteObject(prpc);
  }
}

TEST(NetRPC, LargeStackRoundTripsInBothForms) {
  std::vector<UBYTE> aubStack(40000);
  // Since 7 is odd, the pattern repeats only after 256 bytes, so a stack copied from a slightly
  // wrong offset would not compare equal.
  for (size_t i = 0; i < aubStack.size(); i++) aubStack[i] = UBYTE(i * 7);
  CReliableRPCMessage rpc;
  CStream strmArgs;
  strmArgs.OpenMemory();
  strmArgs.Write(aubStack.data(), SLONG(aubStack.size()));
  ASSERT_TRUE(rpc.Init(FALSE, 0x01000005, 9, strmArgs));

  // 12 header bytes + 40000 of stack. 40000 lies above 32767, so a size word read as signed would
  // come out negative (-25536).
  std::vector<UBYTE> aub(40012);
  UBYTE *pub = aub.data();
  ASSERT_TRUE(rpc.WriteToBuffer(pub, INDEX(aub.size())));
  CReliableRPCMessage rpcBuffer;
  const UBYTE *pubRead = aub.data();
  ASSERT_TRUE(rpcBuffer.ReadFromBuffer(pubRead, INDEX(aub.size())));
  EXPECT_EQ(rpcBuffer.rpc_ctStackSize, 40000);
  EXPECT_EQ(rpcBuffer.rpc_ulTarget, 0x01000005u);
  EXPECT_EQ(rpcBuffer.rpc_iFunction, 9);
  EXPECT_FALSE(rpcBuffer.rpc_bScript);
  EXPECT_EQ(std::vector<UBYTE>(rpcBuffer.rpc_pubStack, rpcBuffer.rpc_pubStack + 40000), aubStack);

  // The same message read again with a small stack, then an empty one: sizes and bytes follow the wire.
  const UBYTE aubSmall[15] = {14, 1, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 7, 8, 9};
  // The object still holds the 40000-byte stack, so reading 3 bytes and then none shows that
  // nothing of an earlier read survives in the size.
  pubRead = aubSmall;
  ASSERT_TRUE(rpcBuffer.ReadFromBuffer(pubRead, 15));
  EXPECT_EQ(rpcBuffer.rpc_ctStackSize, 3);
  EXPECT_EQ(std::vector<UBYTE>(rpcBuffer.rpc_pubStack, rpcBuffer.rpc_pubStack + 3), (std::vector<UBYTE>{7, 8, 9}));
  const UBYTE aubEmpty[12] = {14, 1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0};
  pubRead = aubEmpty;
  ASSERT_TRUE(rpcBuffer.ReadFromBuffer(pubRead, 12));
  EXPECT_EQ(rpcBuffer.rpc_ctStackSize, 0);
  EXPECT_EQ(rpcBuffer.GetSize(), 12);

  CStream strm;
  strm.OpenMemory();
  rpc.WriteToStream(strm);
  strm.SetPos(0);
  CReliableRPCMessage rpcStream;
  rpcStream.ReadFromStream(strm);
  EXPECT_EQ(rpcStream.rpc_ctStackSize, 40000);
  // The last byte is the one a short read would lose.
  EXPECT_EQ(rpcStream.rpc_pubStack[39999], aubStack[39999]);
}

TEST(NetRPC, HostileBuffersAndOversizedStacksAreRefused) {
  // A stack size of 0xFFFF with three bytes behind it, a header alone, and a disconnect where a call belongs.
  const std::vector<std::vector<UBYTE>> aaubBad = {
      {15, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 1, 2, 3},
      {15},
      {15, 1, 1, 0},
      {5, 3, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0},
  };
  // The disconnect row is 12 bytes long, enough for an RPC header, so its type byte 5 is what gets
  // it refused. In the first row 65535 bytes are promised and 3 are there.
  for (const std::vector<UBYTE> &aub : aaubBad) {
    CUnreliableRPCMessage rpc;
    const UBYTE *pub = aub.data();
    CLogWatch lw;
    EXPECT_FALSE(rpc.ReadFromBuffer(pub, INDEX(aub.size())));
    // A refused read moves no pointer and leaves the message with an empty stack.
    EXPECT_EQ(pub, aub.data());
    EXPECT_EQ(rpc.rpc_ctStackSize, 0);
    EXPECT_GE(lw.Count(CMT_ERROR, "Corrupted data buffer"), 1);
  }

  // One byte more than the 16-bit stack size can express; cut to 16 bits it would read as 0.
  std::vector<UBYTE> aubHuge(65536);
  CStream strm;
  strm.OpenMemory();
  strm.Write(aubHuge.data(), SLONG(aubHuge.size()));
  CReliableRPCMessage rpc;
  CLogWatch lw;
  EXPECT_FALSE(rpc.Init(TRUE, 1, 1, strm));
  EXPECT_EQ(rpc.rpc_ctStackSize, 0);
  EXPECT_EQ(lw.CountContaining("too long for a network message"), 1);

  // Room for less than the whole message: nothing written.
  CUnreliableRPCMessage *prpc = MakeCall(1, 1, {1, 2, 3});
  // The message needs 12 + 3 = 15 bytes, one more than there is here.
  std::vector<UBYTE> aubOut(14, 0xEE);
  UBYTE *pub = aubOut.data();
  EXPECT_FALSE(prpc->WriteToBuffer(pub, 14));
  EXPECT_EQ(pub, aubOut.data());
  memDeleteObject(prpc);
}

TEST(NetRPC, CloneResetAndDump) {
  CReliableRPCMessage rpc;
  // A new message is a script call with no function chosen, which -1 stands for.
  EXPECT_TRUE(rpc.rpc_bScript);
  EXPECT_EQ(rpc.rpc_iFunction, -1);
  CStream strm;
  strm.OpenMemory();
  strm.Write("xy", 2);
  rpc.Init(TRUE, 0xAB, 4, strm);
  rpc.nm_iBatchGeneralSequence = 8;
  CNetworkMessage *pnm = rpc.Clone();
  const CRPCMessage *pclone = static_cast<CRPCMessage *>(pnm);
  EXPECT_EQ(pclone->nm_iType, NMT_RELIABLE_RPC);
  EXPECT_EQ(pclone->nm_iBatchGeneralSequence, -1) << "a clone gets fresh sequence numbers";
  EXPECT_EQ(pclone->rpc_ctStackSize, 2);
  // The clone has its own copy of the stack, so deleting it below leaves the original usable for
  // the dump.
  EXPECT_NE(pclone->rpc_pubStack, rpc.rpc_pubStack);
  EXPECT_EQ(pclone->GetTargetHandle(), 0xABu);
  memDeleteObject(pnm);

  CLogWatch lw;
  rpc.Dump();
  EXPECT_EQ(lw.TextsWithoutLineEnds(),
            (std::vector<std::string>{"Network message type: NMT_RELIABLE_RPC",
                                      "  Batch general sequence: 8     Batch reliable sequence: -1", "  Script RPC",
                                      "  Handle: 0xAB,  Instance index: 4", "  Function:   \"Unknown\"",
                                      "  Stack size: 2"}));
}

TEST(NetRPC, DumpOnAClientMakesNoMapping) {
  CFakeSession fs;
  fs.fs_bClient = TRUE;
  CReliableRPCMessage rpc;
  CStream strm;
  strm.OpenMemory();
  // The target has no entry in the client's remap table. Dumping may look it up, but must not add
  // a record, or printing a message would change the session.
  rpc.Init(TRUE, 0x3000001, 0, strm);
  CLogWatch lw;
  rpc.Dump();
  EXPECT_EQ(lw.CountContaining("  Function:   \"Unknown\""), 1);
  EXPECT_EQ(fs.fs_rtRemap.Count(), 0);
}

// Function 1 of every target is latest-call-only.
ULONG LatestOnlyFunctionOne(ULONG, BOOL, INDEX iFunction) { return iFunction == 1 ? NET_RPC_LATEST_CALL_ONLY : 0; }

// Installs the query that marks function 1 as latest-call-only. The query is process-wide, so the
// old one is put back after each test.
class NetQueue : public ::testing::Test {
protected:
  void SetUp() override { m_pfOld = netSetRPCFunctionFlagsQuery(&LatestOnlyFunctionOne); }
  void TearDown() override { netSetRPCFunctionFlagsQuery(m_pfOld); }
  // Queues a call whose whole stack is the one byte ubTag, by which the tests recognise it later.
  // The queue has made its copy by the time the original is deleted.
  void Push(CMessageQueue &mq, ULONG ulTarget, INDEX iFunction, UBYTE ubTag) {
    CUnreliableRPCMessage *prpc = MakeCall(ulTarget, iFunction, {ubTag});
    mq.Push(*prpc);
    memDeleteObject(prpc);
  }
  // Lists the tags from the head of the queue to its tail without removing anything. A message
  // with an empty stack has no tag and gives -1.
  static std::vector<int> Tags(const CMessageQueue &mq) {
    std::vector<int> ai;
    for (INDEX i = 0; i < mq.Count(); i++) {
      const CRPCMessage *prpc = static_cast<CRPCMessage *>(mq.Get(i));
      ai.push_back(prpc->rpc_ctStackSize > 0 ? prpc->rpc_pubStack[0] : -1);
    }
    return ai;
  }
  FRPCFunctionFlags m_pfOld = nullptr;
};

TEST_F(NetQueue, LatestCallReplacesTheQueuedOneInPlace) {
  CMessageQueue mq;
  Push(mq, 10, 1, 1);
  Push(mq, 10, 2, 2);
  Push(mq, 11, 1, 3);
  Push(mq, 10, 1, 4); // replaces tag 1 where it stood
  Push(mq, 10, 2, 5); // function 2 keeps every call
  // Tag 4 stands in the first place, where tag 1 was. The call to target 11 is untouched, as a
  // replacement needs the same target and function, and both calls of function 2 remain.
  EXPECT_EQ(Tags(mq), (std::vector<int>{4, 2, 3, 5}));

  // A reliable call of the same function is never replaced nor replaces.
  CReliableRPCMessage rpc;
  CStream strm;
  strm.OpenMemory();
  rpc.Init(TRUE, 10, 1, strm);
  mq.Push(rpc);
  Push(mq, 10, 1, 6);
  // Four calls and the reliable one make 5. Tag 6 has replaced tag 4 at the head and not the
  // reliable call at the tail, though target and function agree.
  EXPECT_EQ(mq.Count(), 5);
  EXPECT_EQ(Tags(mq)[0], 6);
}

TEST_F(NetQueue, RingWithMovedHeadGrowsInOrder) {
  CMessageQueue mq(4);
  for (UBYTE ub = 0; ub < 3; ub++) Push(mq, 1, 2, ub);
  // Take two from the head, then fill past the capacity so that the ring wraps and grows.
  memDeleteObject(mq.Pop());
  memDeleteObject(mq.Pop());
  // Makes sure the head really has moved; otherwise the pushes below would not wrap around the end
  // of the ring.
  EXPECT_NE(mq.mq_iHead, 0);
  // Tag 2 is still queued and nine more follow, ten in a ring made for four. Growing must carry
  // the messages over in order from the head: copied as they lie in memory, the wrapped ones would
  // come before tag 2.
  for (UBYTE ub = 3; ub < 12; ub++) Push(mq, 1, 2, ub);
  EXPECT_EQ(Tags(mq), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  mq.Clear();
  EXPECT_EQ(mq.Count(), 0);
}

TEST(NetPool, PreallocatedObjectsStayOthersGo) {
  CObjectPool<CMessageBatch> op(2);
  CMessageBatch *pmb1 = op.Take();
  CMessageBatch *pmb2 = op.Take();
  CMessageBatch *pmb3 = op.Take(); // beyond the preallocated two
  EXPECT_EQ(op.CountObjects(), 3);
  // The batch is released with a message still in it; Release must empty it and set its sequence
  // back to -1 before the next user gets it.
  pmb1->mb_apnmFirst.Push(netNewMessage<CDisconnectMessage>());
  pmb1->mb_iGeneralSequence = 5;
  EXPECT_TRUE(op.Release(pmb1));
  EXPECT_EQ(pmb1->mb_apnmFirst.Count(), 0);
  EXPECT_EQ(pmb1->mb_iGeneralSequence, -1);
  // The third batch was made beyond the two preallocated, so releasing it removes it from the pool
  // and the count falls from 3 to 2. Its pointer must not be used after this.
  EXPECT_TRUE(op.Release(pmb3));
  EXPECT_EQ(op.CountObjects(), 2);
  EXPECT_EQ(op.op_ctReleases, 2);
  // The second batch is still taken, which leaves the first as the only free one.
  EXPECT_EQ(op.Take(), pmb1) << "a released preallocated batch is reused";
  CMessageBatch mbStranger;
  // A batch that did not come from this pool is refused.
  EXPECT_FALSE(op.Release(&mbStranger));
  (void)pmb2;
}

TEST(NetQueueSet, ClearEmptiesQueuesAndReturnsBatches) {
  CNetQueueSet qs;
  CDisconnectMessage dm;
  // The same object can go into two queues because each stores a copy.
  qs.qs_amqMessages[0].Push(dm);
  qs.qs_amqMessages[2].Push(dm);
  // The pool is shared by the whole process, so the test compares with the count found here and
  // not with a fixed number.
  const INDEX ctFree = netGetBatchPool().CountFree();
  qs.qs_apmbBatches[1].Push(netGetBatchPool().Take());
  EXPECT_EQ(netGetBatchPool().CountFree(), ctFree - 1);
  // Clearing has to release the batch to the pool as well as empty the list; if it did not, the
  // free count would stay one lower.
  qs.Clear();
  EXPECT_EQ(qs.qs_amqMessages[0].Count() + qs.qs_amqMessages[2].Count(), 0);
  EXPECT_EQ(qs.qs_apmbBatches[1].Count(), 0);
  EXPECT_EQ(netGetBatchPool().CountFree(), ctFree);
}

} // namespace
