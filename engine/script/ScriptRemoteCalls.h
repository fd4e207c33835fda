#pragma once
// Remote calls of script functions: whether the body of a remotely callable function runs on this side of
// the network session, the message that carries the call to the other side, with its arguments written in
// a form the other side understands, and the checked receipt of such a message.
//
// The session is reached through CScriptNetSession, which the world's network session implements (and the
// tests with a small double). Without a session every call runs here and nothing is sent.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

class CDataType;
class CDataType_Function;
class CMetaGlobal;

class CScriptNetSession {
public:
  virtual ~CScriptNetSession() = default;
  virtual BOOL IsClientSide() = 0;       // a client, or the second client-side mode
  virtual BOOL IsServerSide() = 0;
  virtual BOOL IsClient() = 0;           // a client proper
  virtual BOOL IsSecondClientMode() = 0; // client-side without being a client: nothing is sent
  // The handle as the server knows the object; 0 when the session can't remap it.
  virtual ULONG RemapHandleForSend(ULONG ulHandle) = 0;
  // The handle of the local object that a handle of the sender names; 0 when none.
  virtual ULONG RemapReceivedHandle(ULONG ulHandle) = 0;
  // The session's string table: the index of a text, and the text of an index (FALSE when unknown).
  virtual INDEX GetStringIndex(const CString &strText) = 0;
  virtual BOOL GetStringOfIndex(INDEX iIndex, CString &strText) = 0;
  // The object's own test whether it takes part in the network game.
  virtual BOOL IsNetworkObject(void *pObject, CDataType *pdtClass) = 0;
  // Sends a remote call: the function (a script function or an engine one), the object's handle, the
  // function's remote index and the argument bytes.
  virtual void SendRPC(BOOL bReliable, BOOL bScript, ULONG ulHandle, INDEX iRemote,
                       const CStaticStackArray<UBYTE> &aubArguments) = 0;
};

// The session that remote calls use; null for none. Setting one also makes the machine ask scrCallRPC at
// the entry of every remotely callable function.
void scrSetNetSession(CScriptNetSession *psns);
CScriptNetSession *scrGetNetSession();

// Set by whatever runs a remote call received from the server, immediately before the call; every decision
// that reads it clears it.
extern BOOL vm_bReceivedRemoteCall;

// Whether the body of the function being entered runs here; sends the call when it must. The call is on the
// machine's stack as the entry instruction finds it.
BOOL scrCallRPC(BOOL bScriptFunction, INDEX iRemote);
void scrSendRPC(BOOL bScriptFunction, INDEX iRemote);
CMetaGlobal *scrGetRPCFunction(BOOL bScriptFunction, CDataType *pdtClass, INDEX iRemote);
// The function type at a position of the class's virtual function order (the root class's own first); null
// beyond it. ctCounted is the number of positions counted so far.
CDataType_Function *scrGetVirtualFunctionType(CDataType *pdtClass, INDEX iIndex, INDEX &ctCounted);
// Writes the arguments of the call on the stack; pubArguments is the lowest argument slot.
void scrWriteRPCArguments(CDataType_Function *pdtf, const UBYTE *pubArguments, CMetaGlobal *pmg,
                          CStaticStackArray<UBYTE> &aubOut);

// Runs a received remote script call after checking it: the object must exist and take part in the game,
// the function must be one the sender may call (a client only functions sent to the server, the server
// only functions sent to clients), and the argument bytes must match the function's arguments exactly
// (string lengths included). A refused call is logged as a warning and nothing runs; TRUE when it ran.
BOOL scrReceiveRPC(ULONG ulHandle, INDEX iRemote, const UBYTE *pubArguments, INDEX ctBytes, BOOL bFromServer);
