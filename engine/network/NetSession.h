#pragma once
// The network session and the online service are components outside the engine: the engine reaches them
// only through these interfaces and the two globals of NetFrontEnd.h, which nothing in the engine sets.

#include "core/base/String.h"
#include "core/base/Types.h"

class CNetworkMessage;
class CHandleRemapTable;
struct CNetClientRecord;

// Client slots of a server: indices 0 to NET_MAX_CLIENTS - 1.
constexpr INDEX NET_MAX_CLIENTS = 17;

class INetworkSession {
public:
  virtual ~INetworkSession() = default;
  // On the server side, for every entity deleted, before it goes.
  virtual void OnEntityDeleted(ULONG ulEntityHandle) = 0;
  // An index that both ends map to the same string.
  virtual INDEX GetStringIndex(const CString &strText) = 0;
  // The connection check: the cable was unplugged during an active session with a connection problem.
  virtual void OnCableUnplugged() = 0;
  // A client leaves the session.
  virtual void Disconnect() = 0;
  virtual BOOL IsServerSideMode() = 0; // with IsServer, decides netIsServerSide
  virtual BOOL IsServer() = 0;
  virtual BOOL IsClient() = 0;
  virtual BOOL IsActive() = 0;         // the third condition under which the session counts as active
  virtual BOOL IsClientSideMode() = 0; // with IsClient, decides netIsClientSide
  virtual BOOL CanRecordDemo() = 0;
  virtual BOOL HasConnectionProblem() = 0;
  // Takes the message for sending; the caller keeps its own.
  virtual void SendMessage(CNetworkMessage &nmMessage) = 0;
  virtual void StartDemoRecording() = 0;
  virtual void StopDemoRecording() = 0;
  // The connection check: a connection problem outside the unplugged case.
  virtual void OnConnectionProblem() = 0;

  // Data of the session that the engine's own code uses.
  virtual INDEX GetLocalClientIndex() = 0;
  // A client record of a server (iClient in 0 to NET_MAX_CLIENTS - 1), or null when the session keeps none.
  virtual CNetClientRecord *GetClientRecord(INDEX iClient) = 0;
  virtual CHandleRemapTable &GetRemapTable() = 0;
};

// The online service's connection states.
enum EOnlineConnectionState : ULONG {
  OCS_DISCONNECTED = 0,
  OCS_CONNECTING = 1,
  OCS_CONNECTING_2 = 2,
  OCS_CONNECTED = 3,
};

class IOnlineService {
public:
  virtual ~IOnlineService() = default;
  virtual ULONG GetConnectionState() = 0;
  virtual BOOL OnConnectionLost() = 0;
  virtual void UpdateJoinable(BOOL bPublicFree, BOOL bPrivateFree) = 0;
  virtual void UpdateSlotCounts(INDEX ctPublicTotal, INDEX ctPublicFilled, INDEX ctPrivateTotal,
                                INDEX ctPrivateFilled) = 0;
  virtual void Update() = 0;
};
