// The remote console's server, its transport services and the client.

#include "engine/network/RemoteConsole.h"

#include "engine/network/RConTransport.h"
#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/base/Profiler.h"
#include "core/base/Time.h"
#include "core/base/Timer.h"
#include "core/io/FrameCallbacks.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/meta/CallStub.h"
#include "core/meta/Service.h"
#include "engine/script/VirtualMachine.h"

// Runs a console over message transports. Once per frame the server step drains each listed
// transport and runs the commands it finds, while a console listener broadcasts printed lines back
// through the same list. That list lives in one server object, guarded by one lock that the step,
// the listener and the service functions share. The server has to be running before a transport
// service starts, because only then can the transport be listed. The client half takes no lock: it
// owns one transport, writes messages to it and hands what arrives to its listeners.
MD_MODULE("Engine");
MD_FUNCTION(rconDumpConnections, 2);
SVC_DECLARE_SERVICE(RConServer, Application, 10, 100, SST_AUTOMATIC, rconStartServer, rconStopServer);
// Both transports open the engine to commands from outside: they run only when started by hand.
SVC_DECLARE_SERVICE(RConLocalTransport, Application, 11, 100, SST_MANUAL, rconStartLocalTransport,
                    rconStopLocalTransport);
SVC_DECLARE_SERVICE(RConFileTransport, Application, 11, 100, SST_MANUAL, rconStartFileTransport,
                    rconStopFileTransport);

namespace {

struct CRConServer {
  // Means nothing until rs_bUpdated is TRUE, which is why the first step calls Update without
  // comparing times.
  Time rs_tmLastUpdate;
  BOOL rs_bUpdated = FALSE;
  // Borrowed pointers: the transport services own the objects and delete them, so stopping the
  // server leaves them alive.
  CStaticStackArray<CRConTransport *> rs_aprtTransports;
};

// Null while the server is stopped, so it doubles as the running flag.
CRConServer *_prsServer = nullptr;
// Set while a line is being sent to the transports, so that lines printed by the sending itself
// are not sent in turn.
BOOL _bBroadcasting = FALSE;

// Must be re-entrant: a command run inside the step can stop a transport service, which takes this
// lock again on the same thread. The order is this lock first, then the console's, since code
// holding it prints. The console listener comes from the other side and so may only try it.
CMutex &ServerLock() {
  static CMutex s_mx;
  return s_mx;
}

CRConTransport *_prtLocal = nullptr;
CRConTransport *_prtFile = nullptr;

// Runs one received message. Anything malformed is reported by the caller and dropped.
void HandleServerMessage(CStream &strm) {
  CString strCommand;
  // Other message types, the hello among them, end here without running anything.
  if (!rconReadCommand(strm, strCommand)) return;
  strm.Close();
  conInfo("> %1\n", strCommand);
  try {
    vmGetVM()->vmExecuteCommand(strCommand, TRUE);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

// The type is registered first because creation looks the class up by name. If creation or
// StartServer fails, prtGlobal becomes null, nothing is listed, and the name stays registered
// until the service stops.
void StartTransportService(CRConTransport *&prtGlobal, const char *strName, const char *strClass) {
  rconRegisterTransportType(strName, strClass);
  prtGlobal = rconCreateServerTransport(strName);
  rconRegisterTransport(prtGlobal);
}

void StopTransportService(CRConTransport *&prtGlobal, const char *strName, const char *strClass) {
  // Out of the server's list before it goes, so no step or broadcast reaches a deleted transport.
  if (prtGlobal != nullptr) {
    // When the server stopped first, its list is already gone and unregistering would only trip
    // the code guard.
    if (_prsServer != nullptr) rconUnregisterTransport(prtGlobal);
    memDeleteObject(prtGlobal);
    prtGlobal = nullptr;
  }
  rconUnregisterTransportType(strName, strClass);
}

} // namespace

// ---- Reading messages ----

ULONG rconReadMessageType(CStream &strm) {
  strm.SetPos(0);
  // Three bytes throw here; four are enough, as for a hello, and leave the position at 4, where
  // the other readers go on.
  if (strm.GetSize() < 4) strm.Throw("Remote console message of %1 bytes is too short for its type.", strm.GetSize());
  return strm.ReadULONG();
}

BOOL rconReadCommand(CStream &strm, CString &strCommand) {
  if (rconReadMessageType(strm) != RCM_COMMAND) return FALSE;
  strCommand.Read(strm);
  return TRUE;
}

BOOL rconReadOutput(CStream &strm, ULONG &ulLevel, CString &strText) {
  if (rconReadMessageType(strm) != RCM_OUTPUT) return FALSE;
  // The type took 4 bytes, so a 7-byte message has 3 left and throws, while an 8-byte one yields
  // its level and leaves the missing text to CString's reader.
  if (strm.GetSize() - strm.GetPos() < 4) strm.Throw("Remote console output message is cut short.");
  ulLevel = strm.ReadULONG();
  strText.Read(strm);
  return TRUE;
}

// ---- Server ------------------------------------------------------------------------------------------------

void rconStartServer() {
  CScopedLock sl(ServerLock());
  // A second start changes nothing; without this test the listener and the frame callback would be
  // added twice.
  if (_prsServer != nullptr) return;
  // Created before the two hooks are added, since both treat a missing server as a code guard.
  _prsServer = memNew<CRConServer>();
  conAddListener(&rconOnConsoleOutput, 0);
  sysAddPerFrameCallback(&rconUpdateServer, 0);
}

void rconStopServer() {
  CScopedLock sl(ServerLock());
  if (_prsServer == nullptr) return;
  // Both hooks go before the object they use is deleted.
  sysRemovePerFrameCallback(&rconUpdateServer, 0);
  conRemoveListener(&rconOnConsoleOutput, 0);
  memDelete(_prsServer);
  _prsServer = nullptr;
}

BOOL rconIsServerRunning() {
  CScopedLock sl(ServerLock());
  return _prsServer != nullptr;
}

void rconRegisterTransport(CRConTransport *prt) {
  CScopedLock sl(ServerLock());
  if (_prsServer == nullptr || prt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Duplicates are not checked: a transport pushed twice would get each broadcast twice, and one
  // unregister call removes one entry.
  _prsServer->rs_aprtTransports.Push(prt);
}

void rconUnregisterTransport(CRConTransport *prt) {
  CScopedLock sl(ServerLock());
  if (_prsServer == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CRConTransport *> &aprt = _prsServer->rs_aprtTransports;
  for (INDEX i = 0; i < aprt.Count(); i++) {
    if (aprt[i] == prt) {
      aprt.Delete(i);
      return;
    }
  }
  DBG_CODEGUARD_ONCE();
}

INDEX rconGetServerTransportCount() {
  CScopedLock sl(ServerLock());
  return _prsServer == nullptr ? 0 : _prsServer->rs_aprtTransports.Count();
}

void rconUpdateServer(ULONG) {
  CScopedLock sl(ServerLock());
  // Read once, so that begin and end stay paired even if a command changes the setting during the
  // step.
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection("RConServer", 0);
  if (_prsServer == nullptr) {
    DBG_CODEGUARD_ONCE();
  } else {
    const Time tmNow = timGetTime();
    // Housekeeping runs on the first step and then when more than a second has passed: a gap of
    // 0.5 s skips it, 1.2 s runs it. Messages are still received at every step.
    if (!_prsServer->rs_bUpdated || (tmNow - _prsServer->rs_tmLastUpdate).GetSeconds() > 1.0) {
      for (INDEX i = 0; i < _prsServer->rs_aprtTransports.Count(); i++) _prsServer->rs_aprtTransports[i]->Update();
      _prsServer->rs_tmLastUpdate = tmNow;
      _prsServer->rs_bUpdated = TRUE;
    }
    // A command may stop a transport service: the list is indexed afresh each time.
    for (INDEX i = 0; i < _prsServer->rs_aprtTransports.Count(); i++) {
      CRConTransport *prt = _prsServer->rs_aprtTransports[i];
      for (;;) {
        CStream strm;
        strm.OpenMemory();
        INDEX iClient = -1;
        // Decides what an exception does. If Receive throws, this is still FALSE and the transport
        // is left until the next frame; if handling a taken message throws, it is TRUE and the
        // next message is tried.
        BOOL bTaken = FALSE;
        try {
          bTaken = prt->Receive(strm, iClient);
          if (bTaken) HandleServerMessage(strm);
        } catch (const CException &ex) {
          conError("%1\n", ex.GetMessage());
        }
        // The command just run may have deleted prt, so it is used again only if its slot still
        // holds it. With A and B listed, a command from A that stops A leaves B in slot 0: the
        // loop breaks, i becomes 1, and B is drained in the next frame.
        if (!bTaken || _prsServer == nullptr || i >= _prsServer->rs_aprtTransports.Count() ||
            _prsServer->rs_aprtTransports[i] != prt) {
          break;
        }
      }
      if (_prsServer == nullptr) break;
    }
  }
  if (bProfile) prfEndSection();
}

void rconOnConsoleOutput(ULONG) {
  // The step's own thread already holds this lock and gets it again, so clients see the echo and
  // output of their commands. A line printed by another thread during the step is not sent.
  CMutex &mx = ServerLock();
  // The console lock is held here: never wait for the server, whose step may be printing on another thread.
  if (mx.TryLock() == 0) return;
  if (_prsServer == nullptr) {
    DBG_CODEGUARD_ONCE();
  } else if (!_bBroadcasting) {
    _bBroadcasting = TRUE;
    for (INDEX i = 0; i < _prsServer->rs_aprtTransports.Count(); i++) {
      ULONG ulLevel = CMT_NONE;
      CString strText;
      conGetLine(0, &ulLevel, &strText);
      // Caught per transport, so one failing broadcast does not keep the line from the rest. The
      // error printed here re-enters this listener and stops at the flag.
      try {
        CStream strm;
        strm.OpenMemory();
        strm.WriteULONG(RCM_OUTPUT);
        strm.WriteULONG(ulLevel);
        strText.Write(strm);
        _prsServer->rs_aprtTransports[i]->Broadcast(strm);
      } catch (const CException &ex) {
        conError("%1\n", ex.GetMessage());
      }
    }
    _bBroadcasting = FALSE;
  }
  mx.Unlock();
}

void rconDumpConnections() {
  CScopedLock sl(ServerLock());
  if (_prsServer == nullptr) {
    conInfo("No active server.\n");
    return;
  }
  conInfo("Rcon server has '%1' transports installed:\n", _prsServer->rs_aprtTransports.Count());
  for (INDEX i = 0; i < _prsServer->rs_aprtTransports.Count(); i++) _prsServer->rs_aprtTransports[i]->DumpConnections();
}

// Start and stop must pass the same name and class, because unregistering takes both.
void rconStartLocalTransport() { StartTransportService(_prtLocal, "local", "CRConLocalTransport"); }
void rconStopLocalTransport() { StopTransportService(_prtLocal, "local", "CRConLocalTransport"); }
void rconStartFileTransport() { StartTransportService(_prtFile, "file", "CRConFileTransport"); }
void rconStopFileTransport() { StopTransportService(_prtFile, "file", "CRConFileTransport"); }

// ---- Client ------------------------------------------------------------------------------------------------

CRConClient::CRConClient() : rcc_pimp(memNew<CImplementation>()) {}

// The transport goes first, as disconnecting reaches it through rcc_pimp.
CRConClient::~CRConClient() {
  if (rcc_pimp->ci_prtTransport != nullptr) rconDisconnectClient(this);
  memDelete(rcc_pimp);
}

void rconSetClientTransport(CRConClient *prcc, CRConTransport *prt) {
  // Deletes the transport held so far, so prt must not be that same object.
  rconDisconnectClient(prcc);
  prcc->rcc_pimp->ci_prtTransport = prt;
}

BOOL rconConnectClient(CRConClient *prcc, const CString &strTransport, const CString &strAddress) {
  CRConTransport *prt = rconCreateTransport(strTransport);
  // An unknown name leaves the client's present transport in place.
  if (prt == nullptr) {
    conError("RCon: no transport named '%1'.\n", strTransport);
    return FALSE;
  }
  // Handed over before connecting, so after a failed Connect the client still owns the transport
  // and rconGetClientStatus can return its error text.
  rconSetClientTransport(prcc, prt);
  return prt->Connect(strAddress);
}

CString rconGetClientStatus(CRConClient *prcc) {
  CRConTransport *prt = prcc->rcc_pimp->ci_prtTransport;
  return prt == nullptr ? CString("Not connected") : prt->GetErrorText();
}

BOOL rconIsLocalClient(CRConClient *prcc) {
  CRConTransport *prt = prcc->rcc_pimp->ci_prtTransport;
  return prt != nullptr && prt->IsLocal();
}

BOOL rconIsClientConnected(CRConClient *prcc) {
  CRConTransport *prt = prcc->rcc_pimp->ci_prtTransport;
  return prt != nullptr && prt->IsConnected();
}

void rconPingServer(CRConClient *prcc) {
  CRConTransport *prt = prcc->rcc_pimp->ci_prtTransport;
  if (prt == nullptr) return;
  try {
    CStream strm;
    strm.OpenMemory();
    strm.WriteULONG(RCM_HELLO);
    prt->Send(-1, strm);
  } catch (const CException &ex) {
    conWarning("%1\n", ex.GetMessage());
  }
}

void rconSendCommand(CRConClient *prcc, const CString &strCommand) {
  CRConTransport *prt = prcc->rcc_pimp->ci_prtTransport;
  if (prt == nullptr) return;
  try {
    CStream strm;
    strm.OpenMemory();
    // The type fills bytes 0 to 3 and the string starts at 4, where rconReadCommand picks it up. A
    // failure to send becomes a warning; the caller gets no result.
    strm.WriteULONG(RCM_COMMAND);
    strCommand.Write(strm);
    prt->Send(-1, strm);
  } catch (const CException &ex) {
    conWarning("%1\n", ex.GetMessage());
  }
}

void rconSendLine(CRConClient *prcc, const CString &strLine) { rconSendCommand(prcc, strLine); }
void rconSendCommand(CRConClient *prcc) { rconPingServer(prcc); }

void rconReceiveClientMessages(CRConClient *prcc) {
  for (;;) {
    // Fetched again for every message, because a listener may disconnect the client, which deletes
    // the transport. The client itself must outlive the callbacks.
    CRConTransport *prt = prcc->rcc_pimp->ci_prtTransport;
    if (prt == nullptr) return;
    CStream strm;
    strm.OpenMemory();
    INDEX iClient = -1;
    if (!prt->Receive(strm, iClient)) return;
    try {
      const ULONG ulType = rconReadMessageType(strm);
      // A listener may remove itself (or others) while it runs: walk a copy, calling those still listed.
      const CStaticStackArray<CRConClient::CListener> alCopy = prcc->rcc_pimp->ci_alListeners;
      // A listener added during this round is not in the copy and first hears the next message.
      // One that throws ends the round for this message, and the loop goes on to the next.
      for (const CRConClient::CListener &l : alCopy) {
        BOOL bListed = FALSE;
        for (const CRConClient::CListener &lLive : prcc->rcc_pimp->ci_alListeners) {
          if (lLive.l_pfCallback == l.l_pfCallback && lLive.l_pData == l.l_pData) bListed = TRUE;
        }
        if (!bListed) continue;
        // Each listener starts just after the type, however far the one before it read.
        strm.SetPos(4);
        l.l_pfCallback(l.l_pData, ulType, strm);
      }
    } catch (const CException &ex) {
      conWarning("%1\n", ex.GetMessage());
    }
  }
}

void rconUpdateClient(CRConClient *prcc) {
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection("RConClient", 0);
  rconReceiveClientMessages(prcc);
  if (bProfile) prfEndSection();
}

void rconDisconnectClient(CRConClient *prcc) {
  CRConTransport *prt = prcc->rcc_pimp->ci_prtTransport;
  if (prt == nullptr) return;
  // Cleared before the transport is closed and deleted, so the client never points at a dying
  // object.
  prcc->rcc_pimp->ci_prtTransport = nullptr;
  prt->Disconnect();
  memDeleteObject(prt);
}

void rconAddClientListener(CRConClient *prcc, FRConClientListener pfCallback, void *pData) {
  // The same pair added twice is called twice per message and needs two removals.
  prcc->rcc_pimp->ci_alListeners.Push({pfCallback, pData});
}

void rconRemoveClientListener(CRConClient *prcc, FRConClientListener pfCallback, void *pData) {
  CStaticStackArray<CRConClient::CListener> &al = prcc->rcc_pimp->ci_alListeners;
  for (INDEX i = 0; i < al.Count(); i++) {
    if (al[i].l_pfCallback != pfCallback || al[i].l_pData != pData) continue;
    // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
    al[i] = al[al.Count() - 1];
    al.Delete(al.Count() - 1);
    return;
  }
}
