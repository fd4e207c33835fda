// RPC messages, message queues and the batch pool.

#include "engine/network/NetRPC.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/DataType.h"
#include "core/meta/Globals.h"
#include "core/resources/Handle.h"
#include "engine/network/NetFrontEnd.h"
#include "engine/script/ScriptRemoteCalls.h"

#include <cstring>

namespace {

// Carries remote function calls from marshalled arguments to the wire and back, queues messages
// for sending and recycles batches. Init, CopyFrom or a read fills a CRPCMessage through SetStack,
// the one place that allocates or frees the argument block. CMessageQueue owns clones, never the
// caller's object, and asks a replaceable flags query whether a new unreliable call may take the
// slot of a queued one. Function lookups resolve the target handle to an object and then search by
// its class, so an unknown handle gives null.
CMetaGlobal *FindFunction(ULONG ulTarget, BOOL bScript, INDEX iFunction) {
  CObject *pObject = hdlGetObject(ulTarget);
  if (pObject == nullptr) return nullptr;
  return scrGetRPCFunction(bScript, pObject->mdGetDataType(), iFunction);
}

// The flags come from the function's type, not from the global itself. A target, function or type
// that can't be resolved gives 0, so Push queues such a call as an ordinary one.
ULONG DefaultFunctionFlags(ULONG ulTarget, BOOL bScript, INDEX iFunction) {
  CMetaGlobal *pmg = FindFunction(ulTarget, bScript, iFunction);
  if (pmg == nullptr) return 0;
  CDataType *pdt = pmg->mg_tpType.GetType();
  return pdt != nullptr ? pdt->dt_ulFlags : 0;
}

// Never null, since the setter puts the default in place of a null query; Push calls it unchecked.
FRPCFunctionFlags _pfFunctionFlags = &DefaultFunctionFlags;

// Little-endian on the wire whatever the host; written through a local cursor, so the compiler can merge the
// four bytes into one store or load.
void PutULONG(UBYTE *&pub, ULONG ul) {
  UBYTE *p = pub;
  p[0] = UBYTE(ul);
  p[1] = UBYTE(ul >> 8);
  p[2] = UBYTE(ul >> 16);
  p[3] = UBYTE(ul >> 24);
  pub = p + 4;
}
ULONG GetULONG(const UBYTE *&pub) {
  const UBYTE *p = pub;
  // Each byte is widened to ULONG before the shift: a plain UBYTE would be promoted to a signed
  // int, and a top byte of 0x80 or more shifted by 24 would reach its sign bit.
  const ULONG ul = ULONG(p[0]) | (ULONG(p[1]) << 8) | (ULONG(p[2]) << 16) | (ULONG(p[3]) << 24);
  pub = p + 4;
  return ul;
}

} // namespace

FRPCFunctionFlags netSetRPCFunctionFlagsQuery(FRPCFunctionFlags pfQuery) {
  FRPCFunctionFlags pfOld = _pfFunctionFlags;
  _pfFunctionFlags = pfQuery != nullptr ? pfQuery : &DefaultFunctionFlags;
  return pfOld;
}

CString netGetRPCFunctionName(ULONG ulTarget, BOOL bScript, INDEX iFunction) {
  CMetaGlobal *pmg = FindFunction(ulTarget, bScript, iFunction);
  if (pmg == nullptr) return "";
  return CString(pmg->mg_idName.ConstData());
}

CRPCMessage::CRPCMessage(INDEX iType, BOOL bScript) : rpc_iOwnType(iType) {
  nm_iType = iType;
  rpc_bScript = bScript;
}

CRPCMessage::~CRPCMessage() { SetStack(nullptr, 0); }

// A null source with a positive size only reserves the block, and the caller must then fill
// rpc_pubStack itself, as Init and ReadFromStream do.
void CRPCMessage::SetStack(const UBYTE *pubBytes, INDEX ctBytes) {
  // An empty stack keeps the block for the next one (a reader decodes many calls into one message); a null
  // source with no bytes, as the destructor and Init give, lets it go.
  if ((ctBytes <= 0 && pubBytes == nullptr) || ctBytes > rpc_ctStackAllocated) {
    if (rpc_pubStack != nullptr) memFree(rpc_pubStack);
    rpc_pubStack = nullptr;
    rpc_ctStackAllocated = 0;
  }
  rpc_ctStackSize = 0;
  if (ctBytes <= 0) return;
  // A block that is still here is large enough. For 257 bytes, (257 + 255) & ~255 gives 512, and
  // later stacks of up to 512 bytes then need no new allocation.
  if (rpc_pubStack == nullptr) {
    // Whole 256-byte steps, so that the usual small stacks of one reader share one block.
    const INDEX ctAllocate = (ctBytes + 255) & ~INDEX(255);
    rpc_pubStack = static_cast<UBYTE *>(memAllocate(size_t(ctAllocate), memStatsOf<CRPCMessage>()));
    rpc_ctStackAllocated = ctAllocate;
  }
  if (pubBytes != nullptr) memcpy(rpc_pubStack, pubBytes, size_t(ctBytes));
  rpc_ctStackSize = ctBytes;
}

BOOL CRPCMessage::Init(BOOL bScript, ULONG ulTarget, INDEX iFunction, CStream &strmArguments) {
  rpc_ulTarget = ulTarget;
  rpc_iFunction = iFunction;
  rpc_bScript = bScript;
  SetStack(nullptr, 0);
  // The length is tested before the casts to INDEX and SLONG below, so an oversized stream can't
  // be narrowed into an acceptable size.
  const SQUAD sqSize = strmArguments.GetSize();
  if (sqSize > NET_MAX_STRING_LENGTH) {
    conError("Remote call arguments of %1 bytes are too long for a network message.\n", sqSize);
    return FALSE;
  }
  if (sqSize > 0) {
    SetStack(nullptr, INDEX(sqSize));
    // A stream that has just been written stands at its end, as the one from SendRPC does, so it
    // is rewound before the arguments are read.
    strmArguments.SetPos(0);
    strmArguments.Read(rpc_pubStack, SLONG(sqSize));
  }
  return TRUE;
}

void CRPCMessage::CopyFrom(const CNetworkMessage &nmOther) {
  const CRPCMessage *prpc = dynamic_cast<const CRPCMessage *>(&nmOther);
  if (prpc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  rpc_ulTarget = prpc->rpc_ulTarget;
  rpc_iFunction = prpc->rpc_iFunction;
  rpc_bScript = prpc->rpc_bScript;
  SetStack(prpc->rpc_pubStack, prpc->rpc_ctStackSize);
}

void CRPCMessage::Reset() {
  CNetworkMessage::Reset();
  // Put back after the base class reset, whatever that leaves in the field, because Push
  // recognises unreliable calls by nm_iType.
  nm_iType = rpc_iOwnType;
  rpc_iFunction = -1;
  // The stack stays allocated: a reset message is refilled by Init or a read, which replace it.
  if (rpc_iOwnType == NMT_RELIABLE_RPC) rpc_bScript = TRUE;
}

CString CRPCMessage::GetFunctionName() const { return "Unknown"; }

CString CReliableRPCMessage::GetFunctionName() const {
  ULONG ulTarget = rpc_ulTarget;
  // On the client side the target is mapped to a local handle first, since the lookup needs an
  // object of this end.
  if (netIsClientSide()) ulTarget = netMapRemoteHandle(ulTarget);
  CString strName = netGetRPCFunctionName(ulTarget, rpc_bScript, rpc_iFunction);
  return strName.Length() > 0 ? strName : CString("Unknown");
}

void CRPCMessage::Dump() const {
  CNetworkMessage::Dump();
  conLog(rpc_bScript ? "  Script RPC\n" : "  Native RPC\n");
  conLog("  Handle: %1,  Instance index: %2\n", fmtSpec(rpc_ulTarget, "#X"), rpc_iFunction);
  conLog("  Function:   %1\n", fmtSpec(GetFunctionName(), "q"));
  conLog("  Stack size: %1\n", rpc_ctStackSize);
}

BOOL CRPCMessage::WriteToBuffer(UBYTE *&pubBuffer, INDEX ctAvailable) const {
  if (rpc_ctStackSize > NET_MAX_STRING_LENGTH) {
    conError("Remote call arguments of %1 bytes are too long for a network message.\n", rpc_ctStackSize);
    return FALSE;
  }
  // Tested against the whole size before the header goes out, because GetSize counts the header
  // and WriteHeaderToBuffer lowers ctAvailable. A refused message leaves the buffer and the
  // pointer as they were.
  if (ctAvailable < GetSize()) {
    conError("Not enough space in the buffer to store the message.\n");
    return FALSE;
  }
  WriteHeaderToBuffer(pubBuffer, ctAvailable);
  UBYTE *pub = pubBuffer;
  *pub++ = UBYTE(rpc_bScript != 0 ? 1 : 0);
  PutULONG(pub, rpc_ulTarget);
  PutULONG(pub, ULONG(rpc_iFunction));
  *pub++ = UBYTE(rpc_ctStackSize & 0xFF);
  *pub++ = UBYTE(rpc_ctStackSize >> 8);
  if (rpc_ctStackSize > 0) memcpy(pub, rpc_pubStack, size_t(rpc_ctStackSize));
  pubBuffer = pub + rpc_ctStackSize;
  return TRUE;
}

// Decodes into locals and stores the call only after every check, so a rejected buffer leaves the
// old target, function and stack in place, though nm_iType may already hold the type from the
// header. After a wrong type or a truncated body the pointer returns to the start of the message.
BOOL CRPCMessage::ReadFromBuffer(const UBYTE *&pubBuffer, INDEX ctAvailable) {
  const UBYTE *pubStart = pubBuffer;
  if (!ReadHeaderFromBuffer(pubBuffer, ctAvailable)) return FALSE;
  if (nm_iType != rpc_iOwnType) {
    conError("Corrupted data buffer - network message of type %1 where a remote call was expected.\n", nm_iType);
    pubBuffer = pubStart;
    return FALSE;
  }
  if (ctAvailable < 11) {
    conError("Corrupted data buffer - truncated remote call.\n");
    pubBuffer = pubStart;
    return FALSE;
  }
  const UBYTE *pub = pubBuffer;
  const BOOL bScript = *pub++;
  const ULONG ulTarget = GetULONG(pub);
  const INDEX iFunction = INDEX(GetULONG(pub));
  const INDEX ctStack = INDEX(pub[0]) | (INDEX(pub[1]) << 8);
  pub += 2;
  // With 20 bytes left after the header, 9 remain for arguments, so a length of 10 is refused. The
  // test for 11 bytes above keeps the subtraction from going negative.
  if (ctAvailable - 11 < ctStack) {
    conError("Corrupted data buffer - remote call arguments run past the end.\n");
    pubBuffer = pubStart;
    return FALSE;
  }
  rpc_bScript = bScript;
  rpc_ulTarget = ulTarget;
  rpc_iFunction = iFunction;
  SetStack(pub, ctStack);
  pubBuffer = pub + ctStack;
  return TRUE;
}

void CRPCMessage::WriteToStream(CStream &strm) const {
  if (rpc_ctStackSize > NET_MAX_STRING_LENGTH) {
    errThrowF("Remote call arguments of %1 bytes are too long for a network message.", rpc_ctStackSize);
  }
  WriteHeaderToStream(strm);
  const UBYTE ubScript = rpc_bScript != 0 ? 1 : 0;
  strm.Write(&ubScript, 1);
  strm.WriteULONG(rpc_ulTarget);
  strm.WriteULONG(ULONG(rpc_iFunction));
  strm.WriteUWORD(UWORD(rpc_ctStackSize));
  if (rpc_ctStackSize > 0) strm.Write(rpc_pubStack, rpc_ctStackSize);
}

// The layout is that of the buffer form, but the fields are filled while reading, so an exception
// on a short stream leaves the message partly filled.
void CRPCMessage::ReadFromStream(CStream &strm) {
  ReadHeaderFromStream(strm);
  if (nm_iType != rpc_iOwnType) {
    errThrowF("Network message of type %1 where a remote call was expected.", nm_iType);
  }
  UBYTE ubScript = 0;
  strm.Read(&ubScript, 1);
  rpc_bScript = ubScript;
  rpc_ulTarget = strm.ReadULONG();
  rpc_iFunction = INDEX(strm.ReadULONG());
  const INDEX ctStack = strm.ReadUWORD();
  SetStack(nullptr, ctStack);
  if (ctStack > 0) strm.Read(rpc_pubStack, ctStack);
}

CNetworkMessage *CReliableRPCMessage::Clone() const {
  CReliableRPCMessage *p = netNewMessage<CReliableRPCMessage>();
  p->CopyFrom(*this);
  return p;
}

CNetworkMessage *CUnreliableRPCMessage::Clone() const {
  CUnreliableRPCMessage *p = netNewMessage<CUnreliableRPCMessage>();
  p->CopyFrom(*this);
  return p;
}

CMessageQueue::CMessageQueue(INDEX ctGrowth) : mq_ctGrowth(ctGrowth > 0 ? ctGrowth : 16) {}

CMessageQueue::~CMessageQueue() {
  Clear();
  if (mq_apnmRing != nullptr) memFree(mq_apnmRing);
}

CNetworkMessage *CMessageQueue::Get(INDEX iPosition) const {
  if (iPosition < 0 || iPosition >= mq_ctMessages) return nullptr;
  // The range check also keeps an empty ring of capacity 0 away from the modulo. With capacity 16
  // and head 14, position 3 is slot 17 % 16 = 1.
  return mq_apnmRing[(mq_iHead + iPosition) % mq_ctCapacity];
}

CNetworkMessage *CMessageQueue::Pop() {
  if (mq_ctMessages == 0) return nullptr;
  CNetworkMessage *pnm = mq_apnmRing[mq_iHead];
  mq_apnmRing[mq_iHead] = nullptr;
  mq_iHead = (mq_iHead + 1) % mq_ctCapacity;
  mq_ctMessages--;
  return pnm;
}

void CMessageQueue::Clear() {
  while (mq_ctMessages > 0) memDeleteObject(Pop());
  mq_iHead = 0;
  mq_iTail = 0;
}

void CMessageQueue::Grow() {
  const INDEX ctNew = mq_ctCapacity + mq_ctGrowth;
  CNetworkMessage **apnmNew =
      static_cast<CNetworkMessage **>(memAllocate(sizeof(CNetworkMessage *) * size_t(ctNew), nullptr));
  for (INDEX i = 0; i < ctNew; i++) apnmNew[i] = nullptr;
  if (mq_ctCapacity > 0) {
    if (mq_iHead == 0) {
      for (INDEX i = 0; i < mq_ctCapacity; i++) apnmNew[i] = mq_apnmRing[i];
    } else {
      // The entries before the tail stay in place; those from the head to the old end move to the new end.
      for (INDEX i = 0; i < mq_iTail; i++) apnmNew[i] = mq_apnmRing[i];
      // With capacity 16, head 5 and tail 4, growing by 16 leaves slots 0 to 3 alone, moves 5 to
      // 15 to 21 to 31 and sets the head to 21, so the order still wraps from the last slot to
      // slot 0.
      for (INDEX i = mq_iHead; i < mq_ctCapacity; i++) apnmNew[i + mq_ctGrowth] = mq_apnmRing[i];
      mq_iHead += mq_ctGrowth;
    }
  }
  if (mq_apnmRing != nullptr) memFree(mq_apnmRing);
  mq_apnmRing = apnmNew;
  mq_ctCapacity = ctNew;
}

void CMessageQueue::Push(const CNetworkMessage &nmMessage) {
  CNetworkMessage *pnmClone = nmMessage.Clone();
  if (pnmClone->nm_iType == NMT_UNRELIABLE_RPC) {
    const CRPCMessage *prpc = static_cast<const CRPCMessage *>(pnmClone);
    ULONG ulTarget = prpc->rpc_ulTarget;
    // The mapped handle serves only the flags lookup. The comparison below uses the handles as the
    // messages carry them, since the queued ones were not mapped either.
    if (netIsClientSide()) ulTarget = netMapRemoteHandle(ulTarget);
    if ((_pfFunctionFlags(ulTarget, prpc->rpc_bScript, prpc->rpc_iFunction) & NET_RPC_LATEST_CALL_ONLY) != 0) {
      for (INDEX i = 0; i < mq_ctMessages; i++) {
        const INDEX iSlot = (mq_iHead + i) % mq_ctCapacity;
        CNetworkMessage *pnmQueued = mq_apnmRing[iSlot];
        if (pnmQueued->nm_iType != NMT_UNRELIABLE_RPC) continue;
        const CRPCMessage *prpcQueued = static_cast<const CRPCMessage *>(pnmQueued);
        if (prpcQueued->rpc_ulTarget != prpc->rpc_ulTarget || prpcQueued->rpc_iFunction != prpc->rpc_iFunction) {
          continue;
        }
        // The new call takes over the old one's place in the order, so count, head and tail stay
        // untouched.
        memDeleteObject(pnmQueued);
        mq_apnmRing[iSlot] = pnmClone;
        return;
      }
    }
  }
  // Grow while there is still a free entry, so that the tail never runs into the head; an empty ring grows
  // before its first store.
  if (mq_ctMessages + 1 >= mq_ctCapacity) Grow();
  mq_ctMessages++;
  mq_apnmRing[mq_iTail] = pnmClone;
  mq_iTail = (mq_iTail + 1) % mq_ctCapacity;
}

void CMessageBatch::Reset() {
  for (INDEX i = 0; i < mb_apnmFirst.Count(); i++) memDeleteObject(mb_apnmFirst[i]);
  for (INDEX i = 0; i < mb_apnmSecond.Count(); i++) memDeleteObject(mb_apnmSecond[i]);
  mb_apnmFirst.Clear();
  mb_apnmSecond.Clear();
  mb_iType = 0;
  mb_iGeneralSequence = -1;
  mb_iReliableSequence = -1;
  mb_ulFurther = 0;
  mb_tmTime = Time{};
}

CObjectPool<CMessageBatch> &netGetBatchPool() {
  static CObjectPool<CMessageBatch> _opBatches(32);
  return _opBatches;
}

void CNetQueueSet::Clear() {
  for (CMessageQueue &mq : qs_amqMessages) mq.Clear();
  for (CStaticStackArray<CMessageBatch *> &apmb : qs_apmbBatches) {
    // Release resets the batch, which deletes its messages, and then recycles or deletes the batch
    // itself. The pointers must not be used afterwards, hence the Clear that follows.
    for (INDEX i = 0; i < apmb.Count(); i++) netGetBatchPool().Release(apmb[i]);
    apmb.Clear();
  }
}
