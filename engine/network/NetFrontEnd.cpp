// The engine's side of the network session: queries, kicking, the connection check, handle remapping,
// session descriptors and settings.

#include "engine/network/NetFrontEnd.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Timer.h"
#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"
#include "core/resources/Handle.h"
#include "engine/gfx/ConnectionCheck.h"
#include "engine/macro/MacroInterpreter.h"
#include "engine/world/Entity.h"
#include "engine/world/Project.h"

// Forwards the engine's calls to the network session and the online service, reached through two
// global pointers that start as null; the wrappers test them, so callers needn't. Static
// initialization hooks the world's and the graphics layer's callbacks up to these functions. The
// periodic check updates the service, then tells the session about an unplugged cable or another
// connection problem. Slot counts are kept in session descriptors and passed on to the service
// while it is connected, and the remap table pairs remote handles with local ones.
MD_MODULE("Engine");

INetworkSession *net_pnsSession = nullptr;
IOnlineService *onl_posService = nullptr;

// An INDEX despite its prefix. Only 0 counts as unplugged in netOnConnectionStateMessage; other
// values are treated alike.
INDEX net_bCablePluggedIn = 1;
FLOAT net_fUpdateTimeLimit = 2.0f;
BOOL net_bDebuggingEnabled = FALSE;
BOOL net_bClientsMayPause = FALSE;
SLONG net_slUDPBlockSize = 1000;
SLONG net_slMaxPacketSize = 1003;
INDEX net_iCompression = 1;
BOOL net_bLookupHostNames = FALSE;
BOOL net_bUseLatencyEmulation = FALSE;
FLOAT net_fDropPackets = 0.0f;
FLOAT net_fBandwidthInterval = 1.0f;
FLOAT net_fEnumerationInterval = 1.0f;
FLOAT net_fMaxEnumerationAge = 3.0f;
INDEX net_iEnumerationSpread = 5;
BOOL net_bReportPackets = FALSE;
BOOL net_bReportICMPErrors = FALSE;
BOOL net_bReportCommErrors = TRUE;
BOOL net_bReportSocketErrors = TRUE;
BOOL net_bReportUnknownErrors = TRUE;
BOOL net_bReportMiscErrors = FALSE;
ULONG net_ulServerAddress = 0;
UWORD net_uwServerPort = 25600;
CString net_strLocalHost;
CString net_strConnectPassword;
CString net_strAdminPassword;
CString net_strVIPPassword;
CString net_strObserverPassword;
INDEX net_iVIPReserve = 0;
INDEX net_iMaxObservers = 16;
INDEX net_iMaxClients = 0;
FLOAT net_fConnectionTimeout = 15.0f;
FLOAT net_fProblemsTimeout = 15.0f;
FLOAT net_fDisconnectPeriod = 2.0f;
FLOAT net_fMessageDelayLimit = 2.0f;
ULONG net_ulMaxUpdateDuration = 3;
INDEX net_ctUpdateTimeCheckStep = 30;
FLOAT net_fRelevantTestsInterval = 2.0f;
FLOAT net_fMaxRelevantDistance = 3.0e38f;
BOOL onl_bAutoLogin = FALSE;
FLOAT onl_fVoiceThroughSpeakersVolume = 0.9f;
BOOL onl_bCheckForUpdates = TRUE;

// Settings of the network component, for the console and the configuration files.
MD_VARIABLE(net_bCablePluggedIn, 6);
MD_VARIABLE(net_fUpdateTimeLimit, 6);
// BOOL settings are registered with their type spelled out; a new BOOL setting should follow the
// same form.
MD_VARIABLE_AS(net_bDebuggingEnabled, "BOOL", 6);
MD_VARIABLE_AS(net_bClientsMayPause, "BOOL", 6);
MD_VARIABLE(net_slUDPBlockSize, 6);
MD_VARIABLE(net_slMaxPacketSize, 6);
MD_VARIABLE(net_iCompression, 6);
MD_VARIABLE_AS(net_bLookupHostNames, "BOOL", 6);
MD_VARIABLE_AS(net_bUseLatencyEmulation, "BOOL", 6);
MD_VARIABLE(net_fDropPackets, 6);
MD_VARIABLE(net_fBandwidthInterval, 6);
MD_VARIABLE(net_fEnumerationInterval, 6);
MD_VARIABLE(net_fMaxEnumerationAge, 6);
MD_VARIABLE(net_iEnumerationSpread, 6);
MD_VARIABLE_AS(net_bReportPackets, "BOOL", 6);
MD_VARIABLE_AS(net_bReportICMPErrors, "BOOL", 6);
MD_VARIABLE_AS(net_bReportCommErrors, "BOOL", 6);
MD_VARIABLE_AS(net_bReportSocketErrors, "BOOL", 6);
MD_VARIABLE_AS(net_bReportUnknownErrors, "BOOL", 6);
MD_VARIABLE_AS(net_bReportMiscErrors, "BOOL", 6);
MD_VARIABLE(net_ulServerAddress, 6);
MD_VARIABLE(net_uwServerPort, 6);
MD_VARIABLE(net_strLocalHost, 6);
MD_VARIABLE(net_strConnectPassword, 6);
MD_VARIABLE(net_strAdminPassword, 6);
MD_VARIABLE(net_strVIPPassword, 6);
MD_VARIABLE(net_strObserverPassword, 6);
MD_VARIABLE(net_iVIPReserve, 6);
MD_VARIABLE(net_iMaxObservers, 6);
MD_VARIABLE(net_iMaxClients, 6);
MD_VARIABLE(net_fConnectionTimeout, 6);
MD_VARIABLE(net_fProblemsTimeout, 6);
MD_VARIABLE(net_fDisconnectPeriod, 6);
MD_VARIABLE(net_fMessageDelayLimit, 6);
MD_VARIABLE(net_ulMaxUpdateDuration, 6);
MD_VARIABLE(net_ctUpdateTimeCheckStep, 6);
MD_VARIABLE(net_fRelevantTestsInterval, 6);
MD_VARIABLE(net_fMaxRelevantDistance, 6);
MD_VARIABLE_AS(onl_bAutoLogin, "BOOL", 6);
MD_VARIABLE(onl_fVoiceThroughSpeakersVolume, 6);
MD_VARIABLE_AS(onl_bCheckForUpdates, "BOOL", 6);
MD_FUNCTION(serKickClient, 2, "kick");
MD_FUNCTION(cliDisconnect, 2, "disconnect");

namespace {
void ShowThroughProject(const char *strMessage, ULONG ulFlags) { prjShowMessage(CString(strMessage), ulFlags); }

// Shown through the current project unless a test installs something else.
FShowProjectMessage _pfShowMessage = &ShowThroughProject;

void ShowMessage(const char *strMessage) {
  // The hook may be null, which drops the message. Flags are always 0 from here.
  if (_pfShowMessage != nullptr) _pfShowMessage(strMessage, 0);
}

// Turns the entity into its handle, since the session is told of deletions by handle. The entity
// must still exist at this point.
void EntityDeleted(CEntity *pen) { netOnEntityDeleted(hdlGetHandle(pen)); }

// The layers below reach the session through entries they leave empty for it. This file is linked with
// anything that uses the network (every areas' objects are linked whole), so a program that has the
// network gets them filled without calling anything.
const bool g_bLowerLayersHooked = [] {
  // Runs during static initialization; the bool exists only to give the lambda a place to run. The
  // hooks take plain function pointers, so a change to the signature of one of these functions has
  // to be matched in the hook's type.
  CEntityNetworkHooks &enh = entGetNetworkHooks();
  enh.enh_pfIsClientSide = &netIsClientSide;
  enh.enh_pfIsServerSide = &netIsServerSide;
  enh.enh_pfEntityDeleted = &EntityDeleted;
  gfxSetConnectionCheckHook(&netOnConnectionStateMessage);
  return true;
}();
} // namespace

INetworkSession *netGetSession() { return net_pnsSession; }

BOOL netIsServer() { return net_pnsSession != nullptr && net_pnsSession->IsServer(); }
BOOL netIsClient() { return net_pnsSession != nullptr && net_pnsSession->IsClient(); }

// Wider than netIsServer: a session that isn't a server but runs in server-side mode also counts.
// The null test comes first and guards both calls after it.
BOOL netIsServerSide() {
  return net_pnsSession != nullptr && (net_pnsSession->IsServer() || net_pnsSession->IsServerSideMode());
}

BOOL netIsClientSide() {
  return net_pnsSession != nullptr && (net_pnsSession->IsClient() || net_pnsSession->IsClientSideMode());
}

INDEX netGetStringIndex(const CString &strText) {
  if (net_pnsSession == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return net_pnsSession->GetStringIndex(strText);
}

void netSendMessage(CNetworkMessage &nmMessage) {
  if (net_pnsSession == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  net_pnsSession->SendMessage(nmMessage);
}

void netOnEntityDeleted(ULONG ulEntityHandle) {
  // netIsServerSide is false without a session, so the pointer can be used here without a test of
  // its own.
  if (netIsServerSide()) net_pnsSession->OnEntityDeleted(ulEntityHandle);
}

void serKickSessionClient(INetworkSession &ns, INDEX iClient, const CString &strExplanation) {
  CNetClientRecord *pcr = ns.GetClientRecord(iClient);
  if (pcr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A repeated kick must stop here: going on would renew the time stamp and replace the message
  // already queued.
  if (pcr->cr_ulState == NCS_DISCONNECTING) return;
  pcr->cr_tmDisconnectSent = timGetTime();
  // Clearing has to come before the push below. It drops what was still waiting for this client,
  // so the disconnect message is the only one left in its queues.
  pcr->cr_qsQueues.Clear();
  pcr->cr_ulState = NCS_DISCONNECTING;
  CDisconnectMessage dm;
  dm.dm_strExplanation = strExplanation;
  pcr->cr_qsQueues.qs_amqMessages[0].Push(dm);
  conLog("Server sent a disconnect message to %1.\n", iClient);
  dm.Dump();
}

void serKickClient(INDEX iClient) {
  // Also proves that net_pnsSession isn't null, which the dereference at the end relies on. On a
  // machine that isn't a server the command does nothing, without a message.
  if (!netIsServer()) return;
  // The index comes from the console, so it is checked before it reaches the session: valid ones
  // run from 0 to NET_MAX_CLIENTS - 1.
  if (iClient < 0 || iClient >= NET_MAX_CLIENTS) {
    conInfo("Invalid client index.\n");
    return;
  }
  serKickSessionClient(*net_pnsSession, iClient, "VODOServer.Kicked=Kicked by the server.");
}

void cliDisconnect() {
  if (netIsClient()) net_pnsSession->Disconnect();
}

// Hands back the previous function so that the caller can put it back afterwards.
FShowProjectMessage netSetShowMessageHook(FShowProjectMessage pfShow) {
  FShowProjectMessage pfOld = _pfShowMessage;
  _pfShowMessage = pfShow;
  return pfOld;
}

void netOnConnectionStateMessage() {
  // Comes before the session test, so the online service is updated even when there is no session.
  onlUpdate();
  INetworkSession *pns = net_pnsSession;
  if (pns == nullptr) return;
  const BOOL bActive = pns->IsServer() || pns->IsClient() || pns->IsActive();
  // An unplugged cable matters only to a session that is a server, a client or active; otherwise
  // the check falls through to the ordinary problem test at the end.
  if (bActive && net_bCablePluggedIn == 0) {
    // The state is read before onlOnConnectionLost is called, and an attempt still under way
    // counts as a connection too. Without either there is nothing for the service to lose, so only
    // the cable message is shown.
    if (onlIsConnected() || onlIsConnecting()) {
      ShowMessage("Message.Network.ConnectionLost");
      onlOnConnectionLost();
    } else {
      ShowMessage("Message.Network.CableDisconnected");
    }
    // With the cable out, the session gets OnCableUnplugged in place of OnConnectionProblem; the
    // return keeps it from getting both in one check.
    if (pns->HasConnectionProblem()) pns->OnCableUnplugged();
    return;
  }
  if (pns->HasConnectionProblem()) pns->OnConnectionProblem();
}

// A lookup only: without a session the handle counts as unknown and the result is 0, with no
// report. netRemapHandle is the one that adds a missing pair, and it does report a missing
// session.
ULONG netMapRemoteHandle(ULONG ulRemote) {
  if (net_pnsSession == nullptr) return 0;
  return net_pnsSession->GetRemapTable().MapRemote(ulRemote);
}

ULONG netMapLocalHandle(ULONG ulLocal) {
  if (net_pnsSession == nullptr) return 0;
  return net_pnsSession->GetRemapTable().MapLocal(ulLocal);
}

ULONG netRemapHandle(ULONG ulRemote) {
  if (net_pnsSession == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return net_pnsSession->GetRemapTable().Remap(ulRemote);
}

// Handle 0 means "none" and maps to 0. The map holds an index into rt_arRecords, not the handle
// itself, so the answer is read from the record.
ULONG CHandleRemapTable::MapRemote(ULONG ulRemote) const {
  if (ulRemote == 0) return 0;
  auto it = rt_mapRemote.find(ulRemote);
  return it != rt_mapRemote.end() ? rt_arRecords[it->second].rr_ulLocal : 0;
}

ULONG CHandleRemapTable::MapLocal(ULONG ulLocal) const {
  if (ulLocal == 0) return 0;
  auto it = rt_mapLocal.find(ulLocal);
  return it != rt_mapLocal.end() ? rt_arRecords[it->second].rr_ulRemote : 0;
}

// Repeated calls with the same remote handle give the same local one, because a known pair is
// returned before anything is made.
ULONG CHandleRemapTable::Remap(ULONG ulRemote) {
  if (ulRemote == 0) return 0;
  const ULONG ulKnown = MapRemote(ulRemote);
  if (ulKnown != 0) return ulKnown;
  // Tested after the lookup, so pairs already known still resolve in a full table, and before the
  // reservation, so a refused handle uses up no local one.
  if (rt_arRecords.Count() >= rt_ctMaxRecords) {
    conWarning("Handle remap table is full (%1 records); handle %2 is not mapped.\n", rt_arRecords.Count(),
               fmtSpec(ulRemote, "#X"));
    return 0;
  }
  const ULONG ulLocal = hdlReserveHandle();
  // Must be read before the push: with two records in the table the new one lands at index 2, and
  // both maps have to store that 2. As the maps hold positions, taking a single record out of the
  // array would make later entries point to the wrong pair.
  const INDEX iRecord = rt_arRecords.Count();
  rt_arRecords.Push({ulRemote, ulLocal, 0});
  rt_mapRemote[ulRemote] = iRecord;
  rt_mapLocal[ulLocal] = iRecord;
  return ulLocal;
}

// All three containers go together: an index left in a map would point past the emptied array.
void CHandleRemapTable::Clear() {
  rt_arRecords.Clear();
  rt_mapRemote.clear();
  rt_mapLocal.clear();
}

// Takes totals and filled counts but stores free and filled ones: 8 public slots with 3 filled
// become 5 free and 3 filled. Nothing is sent to the online service from here.
void CNetworkSession::SetSlots(INDEX ctPublicTotal, INDEX ctPublicFilled, INDEX ctPrivateTotal,
                               INDEX ctPrivateFilled) {
  ns_ctFreePublic = ctPublicTotal - ctPublicFilled;
  ns_ctFilledPublic = ctPublicFilled;
  ns_ctFreePrivate = ctPrivateTotal - ctPrivateFilled;
  ns_ctFilledPrivate = ctPrivateFilled;
}

// Public slots go first, private ones only when no public one is free; with neither free the
// counts stay as they are. Unlike the four methods below, it doesn't call UpdateSlots.
void CNetworkSession::TakeSlot() {
  // One slot more is taken: the filled count grows with it (setting it to 1 would lose the others).
  if (ns_ctFreePublic > 0) {
    ns_ctFreePublic--;
    ns_ctFilledPublic++;
  } else if (ns_ctFreePrivate > 0) {
    ns_ctFreePrivate--;
    ns_ctFilledPrivate++;
  }
}

// Moves one slot from free to filled, so their sum, the total that UpdateSlots reports, stays the
// same. The test keeps the free count from going below 0.
void CNetworkSession::TakePublicSlot() {
  if (ns_ctFreePublic <= 0) {
    conWarning("No free public slot to take.\n");
    return;
  }
  ns_ctFreePublic--;
  ns_ctFilledPublic++;
  UpdateSlots();
}

// The reverse of TakePublicSlot. The test on the filled count keeps an extra release from adding a
// free slot that the session never had.
void CNetworkSession::ReleasePublicSlot() {
  if (ns_ctFilledPublic <= 0) {
    conWarning("No filled public slot to release.\n");
    return;
  }
  ns_ctFreePublic++;
  ns_ctFilledPublic--;
  UpdateSlots();
}

// Works as TakePublicSlot does, on the private counts; it never falls back to a public slot.
void CNetworkSession::TakePrivateSlot() {
  if (ns_ctFreePrivate <= 0) {
    conWarning("No free private slot to take.\n");
    return;
  }
  ns_ctFreePrivate--;
  ns_ctFilledPrivate++;
  UpdateSlots();
}

void CNetworkSession::ReleasePrivateSlot() {
  if (ns_ctFilledPrivate <= 0) {
    conWarning("No filled private slot to release.\n");
    return;
  }
  ns_ctFreePrivate++;
  ns_ctFilledPrivate--;
  UpdateSlots();
}

void CNetworkSession::UpdateSlots() {
  if (!onlIsConnected()) return;
  // The service wants totals, which aren't stored, so they are added up again: 5 free and 3 filled
  // are sent as 8 and 3.
  onlUpdateSlotCounts(ns_ctFreePublic + ns_ctFilledPublic, ns_ctFilledPublic, ns_ctFreePrivate + ns_ctFilledPrivate,
                      ns_ctFilledPrivate);
  // Asked again because the call above goes into the service, and the connection state may differ
  // afterwards.
  if (onlIsConnected()) onlUpdateJoinable(HasFreePublicSlot(), HasFreePrivateSlot());
}

void COnlineSession::SetInfo(const CString &strFirst, INDEX iFirst, const CString &strSecond, INDEX iSecond) {
  os_strFirst = strFirst;
  os_iFirst = iFirst;
  os_strSecond = strSecond;
  os_iSecond = iSecond;
}

void onlUpdate() {
  if (onl_posService != nullptr) onl_posService->Update();
}

// Without a service this is false, which also keeps UpdateSlots from sending anything.
BOOL onlIsConnected() { return onl_posService != nullptr && onl_posService->GetConnectionState() == OCS_CONNECTED; }

BOOL onlIsConnecting() {
  if (onl_posService == nullptr) return FALSE;
  const ULONG ulState = onl_posService->GetConnectionState();
  // Two states of the service count as connecting; a test for just one would miss half of the
  // attempt.
  return ulState == OCS_CONNECTING || ulState == OCS_CONNECTING_2;
}

void onlOnConnectionLost() {
  if (onl_posService != nullptr) onl_posService->OnConnectionLost();
}

void onlUpdateJoinable(BOOL bPublicFree, BOOL bPrivateFree) {
  if (onl_posService != nullptr) onl_posService->UpdateJoinable(bPublicFree, bPrivateFree);
}

void onlUpdateSlotCounts(INDEX ctPublicTotal, INDEX ctPublicFilled, INDEX ctPrivateTotal, INDEX ctPrivateFilled) {
  if (onl_posService != nullptr) {
    onl_posService->UpdateSlotCounts(ctPublicTotal, ctPublicFilled, ctPrivateTotal, ctPrivateFilled);
  }
}
