/*
 * Each fake puts itself into a global pointer when constructed and takes itself out when
 * destroyed, so a test only has to declare one for engine code to reach it through net_pnsSession
 * or onl_posService. The test sets the public fields that the queries answer from, runs the code
 * and then reads the counters and lists that the notifications filled. Nothing is sent or recorded
 * for real.
 */
#pragma once
// A scripted stand-in for the network session and the online service: answers set by the test, calls counted.

#include "engine/network/NetFrontEnd.h"

#include <string>
#include <vector>

class CFakeSession : public INetworkSession {
public:
  CFakeSession() { net_pnsSession = this; }
  ~CFakeSession() override {
    // The pointer is cleared only while it still names this object: if a second fake has replaced
    // the first, destroying the first leaves the second installed.
    if (net_pnsSession == this) net_pnsSession = nullptr;
  }
  void OnEntityDeleted(ULONG ulEntity) override { fs_aulDeleted.push_back(ulEntity); }
  // The index is just the length, so "abc" gives 3, and so does any other text of three
  // characters.
  INDEX GetStringIndex(const CString &strText) override { return strText.Length(); }
  void OnCableUnplugged() override { fs_ctCableUnplugged++; }
  void Disconnect() override { fs_ctDisconnects++; }
  BOOL IsServerSideMode() override { return fs_bServerSideMode; }
  BOOL IsServer() override { return fs_bServer; }
  BOOL IsClient() override { return fs_bClient; }
  BOOL IsActive() override { return fs_bActive; }
  BOOL IsClientSideMode() override { return fs_bClientSideMode; }
  BOOL CanRecordDemo() override { return fs_bCanRecordDemo; }
  BOOL HasConnectionProblem() override { return fs_bConnectionProblem; }
  // Only the type is kept, in sending order; the message's contents can't be checked afterwards.
  void SendMessage(CNetworkMessage &nm) override { fs_aiSentTypes.push_back(nm.nm_iType); }
  void StartDemoRecording() override { fs_ctDemoStarts++; }
  void StopDemoRecording() override { fs_ctDemoStops++; }
  void OnConnectionProblem() override { fs_ctConnectionProblems++; }
  INDEX GetLocalClientIndex() override { return fs_iLocalClient; }
  // The pointer leads into the fake's own array, so it lasts as long as the fake, and changes made
  // through it are seen by the test.
  CNetClientRecord *GetClientRecord(INDEX iClient) override {
    return iClient >= 0 && iClient < NET_MAX_CLIENTS ? &fs_acrClients[iClient] : nullptr;
  }
  CHandleRemapTable &GetRemapTable() override { return fs_rtRemap; }

  BOOL fs_bServer = FALSE, fs_bClient = FALSE, fs_bServerSideMode = FALSE, fs_bClientSideMode = FALSE;
  BOOL fs_bActive = FALSE, fs_bCanRecordDemo = TRUE, fs_bConnectionProblem = FALSE;
  INDEX fs_iLocalClient = 0;
  int fs_ctCableUnplugged = 0, fs_ctDisconnects = 0, fs_ctDemoStarts = 0, fs_ctDemoStops = 0;
  int fs_ctConnectionProblems = 0;
  std::vector<ULONG> fs_aulDeleted;
  std::vector<INDEX> fs_aiSentTypes;
  CNetClientRecord fs_acrClients[NET_MAX_CLIENTS];
  CHandleRemapTable fs_rtRemap;
};

class CFakeOnline : public IOnlineService {
public:
  CFakeOnline() { onl_posService = this; }
  ~CFakeOnline() override {
    if (onl_posService == this) onl_posService = nullptr;
  }
  ULONG GetConnectionState() override { return fo_ulState; }
  BOOL OnConnectionLost() override {
    fo_ctLost++;
    return TRUE;
  }
  void UpdateJoinable(BOOL bPublic, BOOL bPrivate) override {
    // Both update calls write to one list, so a test can check their order as well as their
    // arguments: (1, 0) is recorded as "joinable 1 0".
    fo_astrCalls.push_back("joinable " + std::to_string(bPublic) + " " + std::to_string(bPrivate));
  }
  void UpdateSlotCounts(INDEX a, INDEX b, INDEX c, INDEX d) override {
    fo_astrCalls.push_back("slots " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                           std::to_string(d));
  }
  void Update() override { fo_ctUpdates++; }

  ULONG fo_ulState = OCS_DISCONNECTED;
  int fo_ctLost = 0, fo_ctUpdates = 0;
  std::vector<std::string> fo_astrCalls;
};
