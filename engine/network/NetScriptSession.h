#pragma once
// The script machine's view of the network session: remote script calls ask it which side runs a function,
// remap handles and send the calls as RPC messages through the session.

#include "engine/script/ScriptRemoteCalls.h"

class CNetScriptSession : public CScriptNetSession {
public:
  BOOL IsClientSide() override;
  BOOL IsServerSide() override;
  BOOL IsClient() override;
  BOOL IsSecondClientMode() override;
  ULONG RemapHandleForSend(ULONG ulHandle) override;
  ULONG RemapReceivedHandle(ULONG ulHandle) override;
  INDEX GetStringIndex(const CString &strText) override;
  BOOL GetStringOfIndex(INDEX iIndex, CString &strText) override;
  BOOL IsNetworkObject(void *pObject, CDataType *pdtClass) override;
  void SendRPC(BOOL bReliable, BOOL bScript, ULONG ulHandle, INDEX iRemote,
               const CStaticStackArray<UBYTE> &aubArguments) override;
};

// Hands the script machine the front end's view of the session, once the network component has set the
// session; null (bAttach FALSE) takes it away again.
void netAttachScriptSession(BOOL bAttach);
