#pragma once
// The remote console between two processes on one machine, through small mailbox files in
// "Temp/RCon/File/" under the server's root. Each mailbox holds exactly one message; its writer creates it only
// when it is absent and its reader reads it whole and deletes it, so the ends need no lock. Marker files
// announce a running server ("ServerActive.rcon") and new clients ("NewClient.rcon").
//
// The folder is shared with whatever else runs on the machine: names, sizes and counts read from it are
// checked before use, and nothing outside it is ever deleted.

#include "engine/network/RConTransport.h"

#include "core/base/Time.h"

inline constexpr const char *RCON_FILE_FOLDER = "Temp/RCon/File/";
// Clients a server end keeps at once; later ones are refused until a listed one is dropped.
inline constexpr INDEX RCON_MAX_FILE_CLIENTS = 64;

// One client as either end sees it.
class CRConFileClient {
public:
  ULONG fc_ulID = ULONG(-1);
  CRConBuffer fc_rbOutgoing; // still to be written to the peer
  CRConBuffer fc_rbIncoming; // read from the peer, not yet taken by Receive
  Time fc_tmNextPoll;        // the exchange for this client waits until then
  Time fc_tmLastActivity;
};

class CRConFileTransport : public CRConTransport {
  MD_DECLARE_CLASS(CRConFileTransport)
public:
  CRConFileTransport() = default;
  ~CRConFileTransport() override;

  BOOL StartServer() override;
  BOOL Connect(const CString &strAddress) override;
  void Update() override;
  BOOL Disconnect() override { return TRUE; }
  void DumpConnections() override;
  BOOL IsConnected() override;
  CString GetErrorText() override;
  BOOL IsLocal() override { return FALSE; }
  void UploadFile(const CString &strLocalPath, const CString &strRemoteName) override;
  void DownloadFile(const CString &strRemoteName, const CString &strLocalPath) override;
  void DeleteFile(const CString &strRemoteName) override;
  BOOL FileExists(const CString &strRemoteName) override;
  void Send(INDEX iClient, CStream &strmMessage) override;
  void Broadcast(CStream &strmMessage) override;
  BOOL Receive(CStream &strmMessage, INDEX &iClient) override;

  void TryConnect();
  // Both directions for every client due for a poll (the client end: its own mailboxes).
  void ExchangeFiles();
  void AcceptNewClients();
  // The server end's halves of the exchange for one client: the next queued message into its empty mailbox,
  // and its mailbox to the server into the incoming queue (then the next poll is paced).
  void WriteToClient(CRConFileClient &fc, const Time &tmNow);
  void ReadFromClient(CRConFileClient &fc, const Time &tmNow);
  // A refused client hears why in its own mailbox from the server, when that is free.
  void TellRefusal(ULONG ulID, const CString &strText);
  CRConFileClient *FirstWithMessage() const;
  // The lines broadcast since the last call go into every client's outgoing queue (server end).
  void DistributeBroadcasts();
  void DropBroadcasts();

  // The mailbox names of a client ("%base%folder%ID_C2S.rcon" and "..._S2C.rcon").
  CString C2SName(ULONG ulID) const;
  CString S2CName(ULONG ulID) const;
  CString MarkerName(const char *strMarker) const;

  BOOL ft_bClient = FALSE;
  BOOL ft_bConnected = FALSE;
  CString ft_strBase;
  CString ft_strError;
  CRConFileClient *ft_pfcOwn = nullptr;
  // Server end: the queued output is written at the next Receive (set again when a Receive answers FALSE,
  // which ends a server step).
  BOOL ft_bWriteDue = TRUE;
  // Server end: the messages broadcast and not yet queued for the clients (one reference each), and when the
  // first of them came.
  CStaticStackArray<CRConMessage *> ft_aprmBroadcasts;
  SLONG ft_slBroadcastBytes = 0;
  Time ft_tmFirstBroadcast;
};

// The server end's client records (owned by the list).
CStaticStackArray<CRConFileClient *> &rconGetFileClients();
// Whether a bare file name is a client's mailbox to the server: eight hexadecimal digits, then "_C2S.rcon".
// The ID goes to *pulID.
BOOL rconParseC2SName(const CString &strName, ULONG *pulID);
// Whether a name given by the other end stays inside its folder: not empty, not absolute, no "..".
BOOL rconIsSafeRemoteName(const CString &strName);
