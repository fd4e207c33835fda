#pragma once
// What the engine keeps around the network session: the globals through which the session and the online
// service are reached, the queries that tell server from client, kicking and disconnecting, the reaction to a
// lost connection, the session descriptors of matchmaking, the handle remap table and the settings.
//
// Nothing in the engine sets the two globals; while they are null every query answers as for no session.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "engine/network/NetRPC.h"
#include "engine/network/NetSession.h"

#include <unordered_map>

extern INetworkSession *net_pnsSession;
extern IOnlineService *onl_posService;

INetworkSession *netGetSession();
BOOL netIsServer();
BOOL netIsClient();
BOOL netIsServerSide();
BOOL netIsClientSide();
// The session's index for a string; -1 (and a code-guard report) without a session.
INDEX netGetStringIndex(const CString &strText);
// Hands a message to the session; without one the code guard reports.
void netSendMessage(CNetworkMessage &nmMessage);
// Called by the world for every entity it deletes, before the entity goes: the server side tells the session.
void netOnEntityDeleted(ULONG ulEntityHandle);

// The console commands: kick a client of this server, leave the session as a client.
void serKickClient(INDEX iClient);
void cliDisconnect();
// Kicks one client of the session with the explanation; a client already being disconnected is left alone.
void serKickSessionClient(INetworkSession &ns, INDEX iClient, const CString &strExplanation);

// The periodic connection check, once per drawn frame.
void netOnConnectionStateMessage();
// Shows a project message ("Message.Network.ConnectionLost"): through the current project (prjShowMessage)
// unless a test installs another. Returns the previous one; null shows nothing.
using FShowProjectMessage = void (*)(const char *strMessage, ULONG ulFlags);
FShowProjectMessage netSetShowMessageHook(FShowProjectMessage pfShow);

// Handle remapping between the server's object handles and this machine's, through the session's table.
ULONG netMapRemoteHandle(ULONG ulRemote);
ULONG netMapLocalHandle(ULONG ulLocal);
ULONG netRemapHandle(ULONG ulRemote);
inline ULONG netRemapHandleForSend(ULONG ulLocal) { return netMapLocalHandle(ulLocal); }

// The online service's access.
void onlUpdate();
BOOL onlIsConnected();
BOOL onlIsConnecting();
void onlOnConnectionLost();
void onlUpdateJoinable(BOOL bPublicFree, BOOL bPrivateFree);
void onlUpdateSlotCounts(INDEX ctPublicTotal, INDEX ctPublicFilled, INDEX ctPrivateTotal, INDEX ctPrivateFilled);

// The table through which a client maps the server's handles to its own. Its size is bounded: a hostile
// server can't make it grow without end.
class CHandleRemapTable {
public:
  struct SRecord {
    ULONG rr_ulRemote;
    ULONG rr_ulLocal;
    ULONG rr_ulFurther;
  };
  static constexpr INDEX MAX_RECORDS = 1 << 20;

  // 0 for an unknown handle.
  ULONG MapRemote(ULONG ulRemote) const;
  ULONG MapLocal(ULONG ulLocal) const;
  // The local handle of a remote one, made (an empty handle) when there is none; 0 when the table is full.
  ULONG Remap(ULONG ulRemote);
  void Clear();
  INDEX Count() const { return rt_arRecords.Count(); }

  INDEX rt_ctMaxRecords = MAX_RECORDS;

private:
  CStaticStackArray<SRecord> rt_arRecords;
  std::unordered_map<ULONG, INDEX> rt_mapRemote;
  std::unordered_map<ULONG, INDEX> rt_mapLocal;
};

// A client slot of a server.
constexpr ULONG NCS_DISCONNECTING = 4;
struct CNetClientRecord {
  ULONG cr_ulState = 0;
  Time cr_tmDisconnectSent{};
  CNetQueueSet cr_qsQueues;
};

struct SNetAddress {
  ULONG na_ulAddress = 0;
  UWORD na_uwPort = 0;
  UWORD na_uwFurther = 0;
};

// A session descriptor of matchmaking.
class CNetworkSession {
public:
  CNetworkSession() = default;
  virtual ~CNetworkSession() = default;
  virtual INDEX GetKind() const { return 1; }
  virtual SNetAddress GetHostAddress() const { return ns_naHost; }
  virtual void OnNotify1() {}
  virtual void OnNotify2() {}
  virtual void OnNotify3() {}
  virtual void SetSlots(INDEX ctPublicTotal, INDEX ctPublicFilled, INDEX ctPrivateTotal, INDEX ctPrivateFilled);
  virtual void TakeSlot();
  virtual BOOL HasFreePublicSlot() const { return ns_ctFreePublic > 0; }
  virtual void TakePublicSlot();
  virtual void ReleasePublicSlot();
  virtual BOOL HasFreePrivateSlot() const { return ns_ctFreePrivate > 0; }
  virtual void TakePrivateSlot();
  virtual void ReleasePrivateSlot();

  SNetAddress ns_naHost;
  INDEX ns_ctFreePublic = 0;
  INDEX ns_ctFilledPublic = 0;
  INDEX ns_ctFreePrivate = 0;
  INDEX ns_ctFilledPrivate = 0;

protected:
  void UpdateSlots();
};

class COnlineSession : public CNetworkSession {
public:
  INDEX GetKind() const override { return 0; }
  SNetAddress GetHostAddress() const override { return SNetAddress(); }
  virtual void SetInfo(const CString &strFirst, INDEX iFirst, const CString &strSecond, INDEX iSecond);
  virtual INDEX GetInfo1() const { return os_iInfo5; }
  virtual INDEX GetInfo2() const { return os_iInfo6; }
  virtual INDEX GetInfo3() const { return os_iInfo7; }
  virtual INDEX GetInfo4() const { return os_iInfo8; }

  ULONG os_ulFlags = 0;
  CString os_strFirst; // kept as UTF-8; the wide form is made where it is shown
  INDEX os_iFirst = -1;
  CString os_strSecond;
  INDEX os_iInfo1 = 3;
  INDEX os_iSecond = 0;
  INDEX os_iInfo3 = 0;
  INDEX os_iInfo4 = 1;
  INDEX os_iInfo5 = 9999;
  INDEX os_iInfo6 = 0;
  INDEX os_iInfo7 = 1;
  INDEX os_iInfo8 = 0;
};

// Friend status bits of the online service.
enum EOnlineFriendStatus : ULONG {
  OFS_OFFLINE = 0,
  OFS_ONLINE = 1,
  OFS_PLAYING = 2,
  OFS_JOINABLE = 4,
  OFS_RECEIVED_FRIEND_REQUEST = 8,
  OFS_SENT_FRIEND_REQUEST = 0x10,
  OFS_RECEIVED_INVITE = 0x20,
  OFS_SENT_INVITE = 0x40,
  OFS_INVITE_ACCEPTED = 0x80,
  OFS_INVITE_REJECTED = 0x100,
  OFS_HAS_VOICE = 0x200,
  OFS_MUTED = 0x400,
};

struct COnlineFriendData {
  ULONG ofd_ofsStatus = OFS_OFFLINE;
  CString ofd_strName;
  CString ofd_strCurrentTitle;
};

enum EComInterfaceType : INDEX {
  CIT_NOT_INITIALIZED = 0,
  CIT_CLIENT = 1,
  CIT_SERVER = 2,
};

// Settings of the network component; the connection check reads net_bCablePluggedIn.
extern INDEX net_bCablePluggedIn;
extern FLOAT net_fUpdateTimeLimit;
extern BOOL net_bDebuggingEnabled;
extern BOOL net_bClientsMayPause;
extern SLONG net_slUDPBlockSize;
extern SLONG net_slMaxPacketSize;
extern INDEX net_iCompression;
extern BOOL net_bLookupHostNames;
extern BOOL net_bUseLatencyEmulation;
extern FLOAT net_fDropPackets;
extern FLOAT net_fBandwidthInterval;
extern FLOAT net_fEnumerationInterval;
extern FLOAT net_fMaxEnumerationAge;
extern INDEX net_iEnumerationSpread;
extern BOOL net_bReportPackets;
extern BOOL net_bReportICMPErrors;
extern BOOL net_bReportCommErrors;
extern BOOL net_bReportSocketErrors;
extern BOOL net_bReportUnknownErrors;
extern BOOL net_bReportMiscErrors;
extern ULONG net_ulServerAddress;
extern UWORD net_uwServerPort;
extern CString net_strLocalHost;
extern CString net_strConnectPassword;
extern CString net_strAdminPassword;
extern CString net_strVIPPassword;
extern CString net_strObserverPassword;
extern INDEX net_iVIPReserve;
extern INDEX net_iMaxObservers;
extern INDEX net_iMaxClients;
extern FLOAT net_fConnectionTimeout;
extern FLOAT net_fProblemsTimeout;
extern FLOAT net_fDisconnectPeriod;
extern FLOAT net_fMessageDelayLimit;
extern ULONG net_ulMaxUpdateDuration;
extern INDEX net_ctUpdateTimeCheckStep;
extern FLOAT net_fRelevantTestsInterval;
extern FLOAT net_fMaxRelevantDistance;
extern BOOL onl_bAutoLogin;
extern FLOAT onl_fVoiceThroughSpeakersVolume;
extern BOOL onl_bCheckForUpdates;
