#pragma once
// RPC messages (a call of a function of an object on the other end, its arguments marshalled into a byte
// block), the message queues of a client, and the pools that recycle message batches and packets.

#include "core/base/StaticStackArray.h"
#include "core/base/Time.h"
#include "engine/network/NetMessage.h"

// A function flag: only the latest call of it matters, so a newer unreliable call replaces a queued one.
constexpr ULONG NET_RPC_LATEST_CALL_ONLY = 0x40000;

// Shared layout of the reliable and unreliable kinds. The argument stack is at most NET_MAX_STRING_LENGTH
// bytes, since the wire carries its size in 16 bits.
class CRPCMessage : public CNetworkMessage {
public:
  CRPCMessage(const CRPCMessage &) = delete;
  CRPCMessage &operator=(const CRPCMessage &) = delete;
  ~CRPCMessage() override;
  // Fills the message from the arguments and the whole argument stream; FALSE (an error line, the message
  // left without a stack) when the stream is longer than the wire can carry.
  BOOL Init(BOOL bScript, ULONG ulTarget, INDEX iFunction, CStream &strmArguments);
  void CopyFrom(const CNetworkMessage &nmOther) override;
  void Reset() override;
  INDEX GetSize() const override { return rpc_ctStackSize + 12; }
  ULONG GetTargetHandle() const override { return rpc_ulTarget; }
  void Dump() const override;
  BOOL WriteToBuffer(UBYTE *&pubBuffer, INDEX ctAvailable) const override;
  BOOL ReadFromBuffer(const UBYTE *&pubBuffer, INDEX ctAvailable) override;
  void WriteToStream(CStream &strm) const override;
  void ReadFromStream(CStream &strm) override;

  ULONG rpc_ulTarget = 0;
  INDEX rpc_iFunction = -1;
  INDEX rpc_ctStackSize = 0;
  UBYTE *rpc_pubStack = nullptr;
  BOOL rpc_bScript = FALSE;

protected:
  // The stack's allocated size: a message that is read again and again keeps its block.
  INDEX rpc_ctStackAllocated = 0;
  explicit CRPCMessage(INDEX iType, BOOL bScript);
  void SetStack(const UBYTE *pubBytes, INDEX ctBytes);
  // The name that the dump prints for the called function.
  virtual CString GetFunctionName() const;

private:
  INDEX rpc_iOwnType;
};

class CReliableRPCMessage : public CRPCMessage {
public:
  CReliableRPCMessage() : CRPCMessage(NMT_RELIABLE_RPC, TRUE) {}
  CNetworkMessage *Clone() const override;
  BOOL IsReliable() const override { return TRUE; }

protected:
  CString GetFunctionName() const override;
};

class CUnreliableRPCMessage : public CRPCMessage {
public:
  CUnreliableRPCMessage() : CRPCMessage(NMT_UNRELIABLE_RPC, FALSE) {}
  CNetworkMessage *Clone() const override;
  BOOL IsReliable() const override { return FALSE; }
};

// The flags of the RPC function that a call names (the target resolved to its object, the function looked
// up by the object's class), or 0 when it can't be resolved. Replaceable for the network component's own
// object model and for tests; null restores the default. Returns the previous one.
using FRPCFunctionFlags = ULONG (*)(ULONG ulTarget, BOOL bScript, INDEX iFunction);
FRPCFunctionFlags netSetRPCFunctionFlagsQuery(FRPCFunctionFlags pfQuery);
// The name of the RPC function, or empty when it can't be resolved.
CString netGetRPCFunctionName(ULONG ulTarget, BOOL bScript, INDEX iFunction);

// A ring of owned message pointers.
class CMessageQueue {
public:
  explicit CMessageQueue(INDEX ctGrowth = 16);
  CMessageQueue(const CMessageQueue &) = delete;
  CMessageQueue &operator=(const CMessageQueue &) = delete;
  ~CMessageQueue();
  // Queues a clone of the message; an unreliable call of a latest-call-only function replaces a queued
  // call of the same function on the same target, in its place.
  void Push(const CNetworkMessage &nmMessage);
  // Deletes every queued message.
  void Clear();
  INDEX Count() const { return mq_ctMessages; }
  // The queued message at a position from the head (0 is the oldest); null out of range.
  CNetworkMessage *Get(INDEX iPosition) const;
  // Takes the oldest message out (the caller deletes it); null when empty.
  CNetworkMessage *Pop();

  INDEX mq_ctCapacity = 0;
  CNetworkMessage **mq_apnmRing = nullptr;
  INDEX mq_ctMessages = 0;
  INDEX mq_iHead = 0;
  INDEX mq_iTail = 0;
  INDEX mq_ctGrowth;

private:
  void Grow();
};

// A batch of messages: a header like a message's, a time and two lists of owned messages.
class CMessageBatch {
public:
  CMessageBatch() = default;
  CMessageBatch(const CMessageBatch &) = delete;
  CMessageBatch &operator=(const CMessageBatch &) = delete;
  ~CMessageBatch() { Reset(); }
  void Reset();

  INDEX mb_iType = 0;
  INDEX mb_iGeneralSequence = -1;
  INDEX mb_iReliableSequence = -1;
  ULONG mb_ulFurther = 0;
  Time mb_tmTime{};
  CStaticStackArray<CNetworkMessage *> mb_apnmFirst;
  CStaticStackArray<CNetworkMessage *> mb_apnmSecond;
};

// A pool of objects: some preallocated and kept for reuse, others made on demand and deleted when released.
template <class T> class CObjectPool {
public:
  explicit CObjectPool(INDEX ctPreallocated) : op_ctPreallocated(ctPreallocated) {
    for (INDEX i = 0; i < ctPreallocated; i++) {
      op_apObjects.Push(new T());
      op_aiFree.Push(ctPreallocated - 1 - i);
    }
  }
  CObjectPool(const CObjectPool &) = delete;
  CObjectPool &operator=(const CObjectPool &) = delete;
  ~CObjectPool() {
    op_bInUse = TRUE;
    for (INDEX i = op_apObjects.Count() - 1; i >= 0; i--) delete op_apObjects[i];
    op_apObjects.Clear();
    op_aiFree.Clear();
  }
  // A free preallocated object, or a new one beyond them.
  T *Take() {
    if (op_aiFree.Count() > 0) {
      const INDEX i = op_aiFree[op_aiFree.Count() - 1];
      op_aiFree.Delete(op_aiFree.Count() - 1);
      return op_apObjects[i];
    }
    T *p = new T();
    op_apObjects.Push(p);
    op_ctLive++;
    return p;
  }
  // Resets the object; a preallocated one goes back to the free stack, another is deleted. An object that
  // is not the pool's is left alone (FALSE).
  BOOL Release(T *pObject) {
    const BOOL bWasInUse = op_bInUse;
    op_bInUse = TRUE;
    op_ctReleases++;
    BOOL bFound = FALSE;
    for (INDEX i = 0; i < op_apObjects.Count(); i++) {
      if (op_apObjects[i] != pObject) continue;
      bFound = TRUE;
      pObject->Reset();
      if (i >= op_ctPreallocated) {
        op_apObjects[i] = op_apObjects[op_apObjects.Count() - 1];
        op_apObjects.Delete(op_apObjects.Count() - 1);
        delete pObject;
        op_ctLive--;
      } else {
        op_aiFree.Push(i);
      }
      break;
    }
    op_bInUse = bWasInUse;
    return bFound;
  }
  INDEX CountObjects() const { return op_apObjects.Count(); }
  INDEX CountFree() const { return op_aiFree.Count(); }

  CStaticStackArray<T *> op_apObjects;
  CStaticStackArray<INDEX> op_aiFree;
  INDEX op_ctReleases = 0;
  INDEX op_ctLive = 0;
  BOOL op_bInUse = FALSE;
  INDEX op_ctPreallocated;
};

// The global pool of message batches, 32 preallocated.
CObjectPool<CMessageBatch> &netGetBatchPool();

// A client's queues: three of messages (the first the general outgoing queue) and two of batches.
struct CNetQueueSet {
  CMessageQueue qs_amqMessages[3];
  CStaticStackArray<CMessageBatch *> qs_apmbBatches[2];
  // Deletes the queued messages and returns the queued batches to the global pool.
  void Clear();
};
