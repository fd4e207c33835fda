// The console controls' client over the engine's remote-console client.

#include "gui/controls/rcon/RConClientAdapter.h"

#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "engine/network/RemoteConsole.h"

// The adapter registers its own address as the listener's context, and OnMessage casts it back.
// The destructor must pass the same function and context to remove it.
CRConClientAdapter::CRConClientAdapter(CRConClient *prcc) : rca_prcc(prcc) {
  rconAddClientListener(rca_prcc, &CRConClientAdapter::OnMessage, this);
}

// The listener goes first, so a message sent during the disconnect cannot reach an adapter that is
// being destroyed. The client is deleted last because both calls before it still use it.
CRConClientAdapter::~CRConClientAdapter() {
  rconRemoveClientListener(rca_prcc, &CRConClientAdapter::OnMessage, this);
  rconDisconnectClient(rca_prcc);
  memDelete(rca_prcc);
}

void CRConClientAdapter::OnMessage(void *pData, ULONG ulType, CStream &strm) {
  auto *prca = static_cast<CRConClientAdapter *>(pData);
  // With no callback set, the message is dropped and its stream stays unread.
  if (prca->rca_pfCallback == nullptr) return;
  prca->rca_pfCallback(prca->rca_pUser, INDEX(ulType), strm);
}

BOOL CRConClientAdapter::HasTransport() { return rca_prcc->rcc_pimp->ci_prtTransport != nullptr; }
void CRConClientAdapter::Update() { rconUpdateClient(rca_prcc); }
BOOL CRConClientAdapter::IsConnected() { return rconIsClientConnected(rca_prcc); }
CString CRConClientAdapter::GetStatus() { return rconGetClientStatus(rca_prcc); }
void CRConClientAdapter::SendReconnect() { rconPingServer(rca_prcc); }
void CRConClientAdapter::SendLine(const CString &strLine) { rconSendCommand(rca_prcc, strLine); }

void CRConClientAdapter::SetOutputCallback(FOutputCallback pfCallback, void *pUser) {
  rca_pfCallback = pfCallback;
  // Removing the callback also forgets the user pointer, which may die soon after.
  rca_pUser = pfCallback != nullptr ? pUser : nullptr;
}

void CRConClientAdapter::Disconnect() { rconDisconnectClient(rca_prcc); }
// Requires an adapter made with memNew, as rconNewClientAdapter does; the pointer is dead
// afterwards.
void CRConClientAdapter::Destroy() { memDelete(this); }

CRConClientAdapter *rconNewClientAdapter(const CString &strTransport, const CString &strAddress) {
  CRConClient *prcc = memNew<CRConClient>();
  if (!rconConnectClient(prcc, strTransport, strAddress)) {
    // No adapter owns the client yet, so a failed connection must delete it here.
    memDelete(prcc);
    return nullptr;
  }
  return memNew<CRConClientAdapter>(prcc);
}
