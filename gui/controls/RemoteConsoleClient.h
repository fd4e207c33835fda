#pragma once
// The remote-console client as the console controls drive it. The remote console (its transport, protocol
// and server) lives in the networking layer above nothing here; it hands the controls an object of this
// interface. All of it runs on the GUI thread: the controls poll the client from their timer and idle step.

#include "core/base/String.h"
#include "core/base/Types.h"

class CStream;

// Record kinds that a client delivers to its output callback.
inline constexpr INDEX RCON_RECORD_OUTPUT = 2;

class CRemoteConsoleClient {
public:
  // A record of the server's stream; a record of kind RCON_RECORD_OUTPUT holds a 32-bit message type and a
  // string (a 32-bit length and its bytes). The bytes come from the network: readers check them.
  using FOutputCallback = void (*)(void *pUser, INDEX iRecordKind, CStream &strmRecord);

  virtual ~CRemoteConsoleClient() = default;
  // Whether the client has a transport at all.
  virtual BOOL HasTransport() = 0;
  // One step: polls the transport and delivers the server's records to the output callback.
  virtual void Update() = 0;
  // Whether the transport reports a connection (FALSE without a transport).
  virtual BOOL IsConnected() = 0;
  // "Not connected" without a transport.
  virtual CString GetStatus() = 0;
  // Sends the reconnection request (a packet holding only the 32-bit value 0).
  virtual void SendReconnect() = 0;
  // Sends a command line (the 32-bit value 1, then the line), which the server echoes and runs.
  virtual void SendLine(const CString &strLine) = 0;
  // One callback at a time; null withdraws it.
  virtual void SetOutputCallback(FOutputCallback pfCallback, void *pUser) = 0;
  virtual void Disconnect() = 0;
  // Deletes the client the way it was made; the console control calls it for the client it owns.
  virtual void Destroy() = 0;
};
