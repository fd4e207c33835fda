// Remote script calls through the network session.

#include "engine/network/NetScriptSession.h"

#include "core/io/Stream.h"
#include "engine/network/NetFrontEnd.h"

// Answers the script machine's questions about the session by forwarding them to the front end's
// functions, and turns a script call into an RPC message. SendRPC wraps the argument bytes in a
// memory stream, lets Init copy them into a message and hands that to netSendMessage.
BOOL CNetScriptSession::IsClientSide() { return netIsClientSide(); }
BOOL CNetScriptSession::IsServerSide() { return netIsServerSide(); }
BOOL CNetScriptSession::IsClient() { return netIsClient(); }

BOOL CNetScriptSession::IsSecondClientMode() {
  INetworkSession *pns = netGetSession();
  // True for a session that runs in client-side mode without being a client; without a session it
  // is FALSE.
  return pns != nullptr && !pns->IsClient() && pns->IsClientSideMode();
}

ULONG CNetScriptSession::RemapHandleForSend(ULONG ulHandle) { return netRemapHandleForSend(ulHandle); }
ULONG CNetScriptSession::RemapReceivedHandle(ULONG ulHandle) { return netMapRemoteHandle(ulHandle); }
INDEX CNetScriptSession::GetStringIndex(const CString &strText) { return netGetStringIndex(strText); }

// The session offers no way back from an index to its text.
BOOL CNetScriptSession::GetStringOfIndex(INDEX, CString &) { return FALSE; }

BOOL CNetScriptSession::IsNetworkObject(void *pObject, CDataType *) { return pObject != nullptr; }

void CNetScriptSession::SendRPC(BOOL bReliable, BOOL bScript, ULONG ulHandle, INDEX iRemote,
                                const CStaticStackArray<UBYTE> &aubArguments) {
  CStream strm;
  strm.OpenMemory();
  if (aubArguments.Count() > 0) strm.Write(&aubArguments[0], aubArguments.Count());
  CReliableRPCMessage rpcReliable;
  CUnreliableRPCMessage rpcUnreliable;
  CRPCMessage &rpc = bReliable ? static_cast<CRPCMessage &>(rpcReliable) : rpcUnreliable;
  // Init has already printed the error when the arguments exceed 65535 bytes, and the call is
  // dropped.
  if (!rpc.Init(bScript, ulHandle, iRemote, strm)) return;
  netSendMessage(rpc);
}

void netAttachScriptSession(BOOL bAttach) {
  // One static object serves every attach, so the pointer given to the script machine stays valid
  // after this function returns.
  static CNetScriptSession _nssSession;
  scrSetNetSession(bAttach ? &_nssSession : nullptr);
}
