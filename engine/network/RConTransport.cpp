// The remote console's message queue, the in-process transport and the transport registry.

#include "engine/network/RConTransport.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"

// Queues remote console messages, carries them between a server and clients in one process, and
// creates transports by registered name. A CRConBuffer keeps reference-counted messages in order,
// so one message can wait in several queues without a copy. Each in-process client end holds the
// queues of both directions, and the server end reaches them through one list of connected clients
// under one lock. Send and Broadcast push into these queues and Receive pops from them. The
// registry maps a transport name to a class name, which is looked up among the known types only
// when a transport is created.
SLONG rcon_slMaxBufferSize = 131072;

MD_MODULE("Engine");
MD_VARIABLE_AS(rcon_slMaxBufferSize, "SLONG", 2);
MD_BEGIN_CLASS(CRConTransport, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CRConLocalTransport, CRConTransport, 1, MDO_CREATABLE)
MD_END_CLASS();

// ---- The message queue -------------------------------------------------------------------------------------

CRConMessage *rconReadMessage(CStream &strmMessage, CString &strError) {
  // A new message starts with one reference, which belongs to the caller and goes back through
  // rconReleaseMessage.
  CRConMessage *prm = memNew<CRConMessage>();
  try {
    strmMessage.ReadAll(prm->rm_aubBytes);
  } catch (const CException &ex) {
    // A part of a message would be read as a different message: drop all of it.
    strError = strPrintF("RCon: message dropped, it could not be read whole (%1).\n", ex.GetMessage());
    memDelete(prm);
    return nullptr;
  }
  return prm;
}

void rconReleaseMessage(CRConMessage *prm) {
  // Null is accepted because queues hold null entries as overflow markers.
  if (prm == nullptr || --prm->rm_ctReferences > 0) return;
  memDelete(prm);
}

CRConBuffer::~CRConBuffer() { Clear(); }

void CRConBuffer::Clear() {
  // Slots before rb_iFirst were emptied by Pop and hold no reference any more.
  for (INDEX i = rb_iFirst; i < rb_apEntries.Count(); i++) rconReleaseMessage(rb_apEntries[i]);
  rb_apEntries.Clear();
  rb_iFirst = 0;
  rb_slTotal = 0;
}

BOOL CRConBuffer::Push(CStream &strmMessage, CString *pstrError) {
  // Over the limit the stream is left unread and the answer is still TRUE, as a marker stands in
  // for the message; FALSE means that reading failed.
  if (rb_slTotal > rcon_slMaxBufferSize) {
    PushMessage(nullptr);
    return TRUE;
  }
  CString strError;
  CRConMessage *prm = rconReadMessage(strmMessage, strError);
  if (prm == nullptr) {
    if (pstrError != nullptr) {
      *pstrError = strError;
    } else {
      conWarning("%1", strError);
    }
    return FALSE;
  }
  PushMessage(prm);
  // PushMessage has taken the queue's own reference, so giving up the reader's leaves the queue as
  // the one holder.
  rconReleaseMessage(prm);
  return TRUE;
}

// The limit is tested before the message is added, so the total can pass it by one message: at
// 131000 bytes a message of 500 still goes in and makes 131500, and the next becomes a marker. A
// null prm asks for a marker directly. Markers add nothing to rb_slTotal, and once Pop brings it
// down to the limit, messages are queued again behind the marker.
void CRConBuffer::PushMessage(CRConMessage *prm) {
  const INDEX ct = rb_apEntries.Count();
  const BOOL bOverflow = prm == nullptr || rb_slTotal > rcon_slMaxBufferSize;
  // A run of dropped messages shares one marker, so a full queue stops growing. The test against
  // rb_iFirst keeps an empty queue from reading index -1.
  if (bOverflow && ct > rb_iFirst && rb_apEntries[ct - 1] == nullptr) return;
  if (ct == rb_apEntries.ssa_ctAllocated) rb_apEntries.Resize(ct < 8 ? 16 : ct * 2);
  if (bOverflow) {
    rb_apEntries.Push(nullptr);
    return;
  }
  prm->rm_ctReferences++;
  rb_apEntries.Push(prm);
  rb_slTotal += prm->rm_aubBytes.sa_ctCount;
}

void CRConBuffer::Pop(CStream &strmOut) {
  if (IsEmpty()) return;
  CRConMessage *prm = rb_apEntries[rb_iFirst];
  rb_apEntries[rb_iFirst++] = nullptr;
  const INDEX ct = rb_apEntries.Count();
  if (rb_iFirst == ct) {
    rb_apEntries.ssa_ctUsed = 0;
    rb_iFirst = 0;
  } else if (rb_iFirst >= ct / 2) {
    // Moving the live entries to the front keeps a queue that never runs empty from growing
    // without end. With 5 entries, the second Pop makes rb_iFirst 2, which reaches 5 / 2 = 2:
    // entries 2 to 4 move to 0 to 2 and the count becomes 3.
    for (INDEX i = rb_iFirst; i < ct; i++) rb_apEntries[i - rb_iFirst] = rb_apEntries[i];
    rb_apEntries.ssa_ctUsed = ct - rb_iFirst;
    rb_iFirst = 0;
  }
  if (prm == nullptr) {
    // The marker comes out as an ordinary output message, so the reader learns of the loss at the
    // place where it happened.
    strmOut.WriteULONG(RCM_OUTPUT);
    strmOut.WriteULONG(CMT_ERROR);
    CString(RCON_OVERFLOW_TEXT).Write(strmOut);
    strmOut.SetPos(0);
    return;
  }
  // Subtracted before the write, so a failed write loses the message but leaves the total right.
  rb_slTotal -= prm->rm_aubBytes.sa_ctCount;
  try {
    strmOut.WriteBytes(prm->rm_aubBytes);
    strmOut.SetPos(0);
  } catch (const CException &ex) {
    conWarning("RCon: a message could not be written out (%1).\n", ex.GetMessage());
  }
  rconReleaseMessage(prm);
}

// ---- The transport base ------------------------------------------------------------------------------------

CRConTransport::~CRConTransport() = default;
CString CRConTransport::GetErrorText() { return "Unknown"; }
BOOL CRConTransport::IsLocal() { return FALSE; }

// ---- The in-process transport ------------------------------------------------------------------------------

namespace {

CMutex &LocalLock() {
  static CMutex s_mx;
  return s_mx;
}

// The list doesn't own its entries. A client's number is its index here, so a removal can change
// the numbers of others.
CStaticStackArray<CRConLocalTransport *> &LocalClients() {
  static CStaticStackArray<CRConLocalTransport *> s_aplt;
  return s_aplt;
}

// The caller holds LocalLock. An end that isn't listed is no error, so the destructor can follow
// Disconnect.
void RemoveLocalClient(CRConLocalTransport *plt) {
  CStaticStackArray<CRConLocalTransport *> &aplt = LocalClients();
  for (INDEX i = 0; i < aplt.Count(); i++) {
    if (aplt[i] == plt) {
      aplt.Delete(i);
      return;
    }
  }
}

} // namespace

INDEX rconGetLocalClientCount() {
  CScopedLock sl(LocalLock());
  return LocalClients().Count();
}

CRConLocalTransport::~CRConLocalTransport() {
  // A client end destroyed without Disconnect would leave a dangling entry for the server to write into.
  CScopedLock sl(LocalLock());
  RemoveLocalClient(this);
}

BOOL CRConLocalTransport::StartServer() {
  CScopedLock sl(LocalLock());
  if (lt_bClient) RemoveLocalClient(this);
  lt_bClient = FALSE;
  return TRUE;
}

BOOL CRConLocalTransport::Connect(const CString &) {
  CScopedLock sl(LocalLock());
  if (!lt_bClient) {
    lt_bClient = TRUE;
    LocalClients().Push(this);
  } else {
    // A second Connect keeps the one entry.
    RemoveLocalClient(this);
    LocalClients().Push(this);
  }
  return TRUE;
}

BOOL CRConLocalTransport::Disconnect() {
  CScopedLock sl(LocalLock());
  // lt_bClient stays TRUE, so this end can still receive what was queued for it, and a later
  // Connect lists it again.
  if (lt_bClient) RemoveLocalClient(this);
  return TRUE;
}

void CRConLocalTransport::DumpConnections() {
  CScopedLock sl(LocalLock());
  const CStaticStackArray<CRConLocalTransport *> &aplt = LocalClients();
  conInfo(" Local transport [%1 clients]:\n", aplt.Count());
  for (INDEX i = 0; i < aplt.Count(); i++) conInfo("  client '%1'.\n", i);
}

void CRConLocalTransport::Send(INDEX iClient, CStream &strmMessage) {
  CString strError;
  BOOL bUnknown = FALSE;
  {
    CScopedLock sl(LocalLock());
    CStaticStackArray<CRConLocalTransport *> &aplt = LocalClients();
    if (lt_bClient) {
      // Push hands its error back through strError, because printing it here would happen under
      // the lock.
      lt_rbClientToServer.Push(strmMessage, &strError);
    } else if (iClient == -1) {
      lt_rbServerToClient.Push(strmMessage, &strError);
    } else if (iClient < 0 || iClient >= aplt.Count()) {
      bUnknown = TRUE;
    } else {
      aplt[iClient]->lt_rbServerToClient.Push(strmMessage, &strError);
    }
  }
  // Reported outside the lock: the console's listeners broadcast through it.
  if (bUnknown) DBG_CODEGUARD_ONCE();
  if (!strError.IsEmpty()) conWarning("%1", strError);
}

void CRConLocalTransport::Broadcast(CStream &strmMessage) {
  CString strError;
  {
    CScopedLock sl(LocalLock());
    for (CRConLocalTransport *plt : LocalClients()) plt->lt_rbServerToClient.Push(strmMessage, &strError);
  }
  if (!strError.IsEmpty()) conWarning("%1", strError);
}

BOOL CRConLocalTransport::Receive(CStream &strmMessage, INDEX &iClient) {
  CScopedLock sl(LocalLock());
  if (lt_bClient) {
    if (lt_rbServerToClient.IsEmpty()) return FALSE;
    strmMessage.OpenMemory();
    lt_rbServerToClient.Pop(strmMessage);
    return TRUE;
  }
  CStaticStackArray<CRConLocalTransport *> &aplt = LocalClients();
  // The scan starts at the first client on each call, so lower numbers are emptied first. The
  // index returned is the one Send takes for a reply.
  for (INDEX i = 0; i < aplt.Count(); i++) {
    if (aplt[i]->lt_rbClientToServer.IsEmpty()) continue;
    iClient = i;
    strmMessage.OpenMemory();
    aplt[i]->lt_rbClientToServer.Pop(strmMessage);
    return TRUE;
  }
  return FALSE;
}

// ---- The registry ------------------------------------------------------------------------------------------

namespace {

// Parallel arrays: a name and its class share an index, so both must change together.
struct CTransportTypes {
  CStaticStackArray<CString> tt_astrNames;
  CStaticStackArray<CString> tt_astrClasses;
};

CTransportTypes &TransportTypes() {
  static CTransportTypes s_tt;
  return s_tt;
}

} // namespace

void rconRegisterTransportType(const CString &strName, const CString &strClassName) {
  CTransportTypes &tt = TransportTypes();
  tt.tt_astrNames.Push(strName);
  tt.tt_astrClasses.Push(strClassName);
}

void rconUnregisterTransportType(const CString &strName, const CString &strClassName) {
  CTransportTypes &tt = TransportTypes();
  // Removes one pair per call; a pair registered twice has to be unregistered twice.
  for (INDEX i = 0; i < tt.tt_astrNames.Count(); i++) {
    if (tt.tt_astrNames[i].EqualsNoCase(strName) && tt.tt_astrClasses[i].EqualsNoCase(strClassName)) {
      tt.tt_astrNames.Delete(i);
      tt.tt_astrClasses.Delete(i);
      return;
    }
  }
}

CRConTransport *rconCreateTransport(const CString &strName) {
  CTransportTypes &tt = TransportTypes();
  for (INDEX i = 0; i < tt.tt_astrNames.Count(); i++) {
    if (!tt.tt_astrNames[i].EqualsNoCase(strName)) continue;
    CDataType *pdt = mdtFindTypeByName(tt.tt_astrClasses[i]);
    CDataType *pdtBase = mdtFindTypeByName("CRConTransport");
    // The cast below relies on this check. The first entry with the name decides: if its class is
    // unknown or no transport, later entries aren't tried.
    if (pdt == nullptr || pdtBase == nullptr || !mdtIsDerivedFrom(pdt, pdtBase)) return nullptr;
    const CMetaPointer mp = mdtNewObject(CTypePtr(pdt));
    if (mp.mp_pObject == nullptr) return nullptr;
    return static_cast<CRConTransport *>(static_cast<CObject *>(mp.mp_pObject));
  }
  return nullptr;
}

CRConTransport *rconCreateServerTransport(const CString &strName) {
  CRConTransport *prt = rconCreateTransport(strName);
  if (prt == nullptr) return nullptr;
  // A transport that fails to start is destroyed here, so the caller gets a started one or null.
  if (!prt->StartServer()) {
    memDeleteObject(prt);
    return nullptr;
  }
  return prt;
}
