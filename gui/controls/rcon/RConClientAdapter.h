#pragma once
// The console controls' client (CRemoteConsoleClient) over a remote-console client of the engine: it owns
// the client and forwards each received message to the controls' one output callback.

#include "gui/controls/RemoteConsoleClient.h"

class CRConClient;

class CRConClientAdapter : public CRemoteConsoleClient {
public:
  // Takes ownership of the client.
  explicit CRConClientAdapter(CRConClient *prcc);
  ~CRConClientAdapter() override;
  CRConClientAdapter(const CRConClientAdapter &) = delete;
  CRConClientAdapter &operator=(const CRConClientAdapter &) = delete;

  BOOL HasTransport() override;
  void Update() override;
  BOOL IsConnected() override;
  CString GetStatus() override;
  void SendReconnect() override;
  void SendLine(const CString &strLine) override;
  void SetOutputCallback(FOutputCallback pfCallback, void *pUser) override;
  void Disconnect() override;
  void Destroy() override;

  CRConClient *GetClient() { return rca_prcc; }

private:
  static void OnMessage(void *pData, ULONG ulType, CStream &strm);

  CRConClient *rca_prcc;
  FOutputCallback rca_pfCallback = nullptr;
  void *rca_pUser = nullptr;
};

// A new adapter whose client is connected through the named transport ("local", or "file" with the server's
// root folder as the address); null when the transport is unknown.
CRConClientAdapter *rconNewClientAdapter(const CString &strTransport, const CString &strAddress);
