// The remote console's file transport.

#include "engine/network/RConFileTransport.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Timer.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"

MD_MODULE("Engine");
MD_BEGIN_CLASS(CRConFileTransport, CRConTransport, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

constexpr DOUBLE BUSY_SECONDS = 10.0;    // after activity, every call polls; later, once a second
constexpr DOUBLE TIMEOUT_SECONDS = 5.0;  // a client's mailbox left untaken this long means a lost server
constexpr DOUBLE DROP_SECONDS = 45.0;    // a client that takes nothing this long is dropped

DOUBLE SecondsBetween(const Time &tmFrom, const Time &tmTo) { return (tmTo - tmFrom).GetSeconds(); }

void Pace(CRConFileClient &fc, const Time &tmNow) {
  if (SecondsBetween(fc.fc_tmLastActivity, tmNow) <= BUSY_SECONDS) {
    fc.fc_tmNextPoll = tmNow;
  } else {
    fc.fc_tmNextPoll = tmNow + Time::FromWholeSeconds(1);
  }
}

// Takes a mailbox whole into the buffer and deletes it. A mailbox larger than any message the buffer would
// take is deleted unread.
void ReadMailbox(const CString &strName, CRConBuffer &rb) {
  {
    CStream strm;
    strm.Open(strName, "r");
    const SQUAD sqSize = strm.GetSize();
    if (sqSize > SQUAD(rcon_slMaxBufferSize)) {
      strm.Close();
      conWarning("RCon: mailbox '%1' of %2 bytes is over the limit of %3 bytes; deleted unread.\n", strName, sqSize,
                 rcon_slMaxBufferSize);
    } else {
      rb.Push(strm);
      strm.Close();
    }
  }
  filDeleteFile(strName);
}

// Writes the first queued message into a new mailbox. The peer takes a mailbox as soon as it exists, so the
// bytes go to a side file first and the mailbox appears whole, in one rename.
void WriteMailbox(const CString &strName, CRConBuffer &rb) {
  CStream strmMessage;
  strmMessage.OpenMemory();
  rb.Pop(strmMessage);
  strmMessage.SetPos(0);
  const CString strPart = strName + ".part";
  {
    CStream strm;
    strm.Open(strPart, "w");
    if (strmMessage.GetSize() > 0) strm.WriteStream(strmMessage);
    strm.Close();
  }
  filRenameFile(strPart, strName);
}

void WriteEmptyFile(const CString &strName) {
  CStream strm;
  strm.Open(strName, "w");
  strm.Close();
}

// The name after the last folder separator.
CString BareName(const CString &strPath) {
  const char *str = strPath;
  const char *strLast = str;
  for (const char *pch = str; *pch != 0; pch++) {
    if (*pch == '/' || *pch == '\\') strLast = pch + 1;
  }
  return CString(strLast);
}

BOOL IsHexDigit(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

} // namespace

CStaticStackArray<CRConFileClient *> &rconGetFileClients() {
  static CStaticStackArray<CRConFileClient *> s_apfc;
  return s_apfc;
}

BOOL rconParseC2SName(const CString &strName, ULONG *pulID) {
  static const char strSuffix[] = "_C2S.rcon";
  if (strName.Length() != 8 + INDEX(sizeof(strSuffix) - 1)) return FALSE;
  const char *str = strName;
  ULONG ulID = 0;
  for (INDEX i = 0; i < 8; i++) {
    if (!IsHexDigit(str[i])) return FALSE;
    const char ch = str[i];
    const ULONG ulDigit = ch <= '9' ? ULONG(ch - '0') : ch <= 'F' ? ULONG(ch - 'A' + 10) : ULONG(ch - 'a' + 10);
    ulID = (ulID << 4) | ulDigit;
  }
  if (!CString(str + 8).EqualsNoCase(strSuffix)) return FALSE;
  if (pulID != nullptr) *pulID = ulID;
  return TRUE;
}

BOOL rconIsSafeRemoteName(const CString &strName) {
  const char *str = strName;
  if (str[0] == 0 || str[0] == '$' || str[0] == '/' || str[0] == '\\') return FALSE;
  // Each part between separators: ".." climbs out, and a drive letter ("C:") names another root.
  const char *pchPart = str;
  for (const char *pch = str;; pch++) {
    if (*pch == ':') return FALSE;
    if (*pch == '/' || *pch == '\\' || *pch == 0) {
      if (pch - pchPart == 2 && pchPart[0] == '.' && pchPart[1] == '.') return FALSE;
      if (*pch == 0) break;
      pchPart = pch + 1;
    }
  }
  return TRUE;
}

CRConFileTransport::~CRConFileTransport() {
  DropBroadcasts();
  if (!ft_bClient) {
    // The client records belong to the server end that accepted them.
    CStaticStackArray<CRConFileClient *> &apfc = rconGetFileClients();
    for (CRConFileClient *pfc : apfc) memDelete(pfc);
    apfc.Clear();
    try {
      if (filFileExists(MarkerName("ServerActive.rcon"))) filDeleteFile(MarkerName("ServerActive.rcon"));
    } catch (const CException &ex) {
      conWarning("%1\n", ex.GetMessage());
    }
  }
  ft_bConnected = FALSE;
  if (ft_pfcOwn != nullptr) memDelete(ft_pfcOwn);
  ft_pfcOwn = nullptr;
}

CString CRConFileTransport::C2SName(ULONG ulID) const {
  return strPrintF("%1%2%3_C2S.rcon", ft_strBase, RCON_FILE_FOLDER, fmtSpec(ulID, "08X"));
}

CString CRConFileTransport::S2CName(ULONG ulID) const {
  return strPrintF("%1%2%3_S2C.rcon", ft_strBase, RCON_FILE_FOLDER, fmtSpec(ulID, "08X"));
}

CString CRConFileTransport::MarkerName(const char *strMarker) const {
  return strPrintF("%1%2%3", ft_strBase, RCON_FILE_FOLDER, strMarker);
}

BOOL CRConFileTransport::StartServer() {
  ft_bClient = FALSE;
  if (ft_pfcOwn != nullptr) memDelete(ft_pfcOwn);
  ft_pfcOwn = nullptr;
  ft_strBase = "";
  ft_strError = "";
  DropBroadcasts();
  // The clients of an earlier server are gone with its mailboxes.
  CStaticStackArray<CRConFileClient *> &apfc = rconGetFileClients();
  for (CRConFileClient *pfc : apfc) memDelete(pfc);
  apfc.Clear();
  try {
    const CStaticStackArray<CString> astrFiles = filFindFiles(RCON_FILE_FOLDER, "*");
    for (const CString &strFound : astrFiles) {
      const CString strBare = BareName(strFound);
      // Folders end with a separator and have no bare name; they are left alone.
      if (strBare.Length() == 0 || strBare == "." || strBare == "..") continue;
      try {
        filDeleteFile(CString(RCON_FILE_FOLDER) + strBare);
      } catch (const CException &ex) {
        conError("%1\n", ex.GetMessage());
      }
    }
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  try {
    WriteEmptyFile(MarkerName("ServerActive.rcon"));
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  return TRUE;
}

BOOL CRConFileTransport::Connect(const CString &strAddress) {
  ft_bClient = TRUE;
  if (ft_pfcOwn != nullptr) memDelete(ft_pfcOwn);
  ft_pfcOwn = memNew<CRConFileClient>();
  ft_pfcOwn->fc_ulID = ULONG(timGetTime().value & 0xFFFFFFFF);
  ft_strBase = CString("$") + strAddress;
  conInfo("Connecting to '%1' rcon server with ID '%2'.\n", strAddress, fmtSpec(ft_pfcOwn->fc_ulID, "X"));
  TryConnect();
  return TRUE;
}

void CRConFileTransport::TryConnect() {
  if (ft_pfcOwn == nullptr) return;
  if (!filFileExists(ft_strBase) && !filIsDirectory(ft_strBase)) {
    ft_strError = "Can't find remote server.";
    return;
  }
  if (!filFileExists(MarkerName("ServerActive.rcon"))) {
    ft_bConnected = FALSE;
    ft_strError = "Server isn't running.";
    return;
  }
  try {
    // Any earlier mailbox of this ID is replaced; the hello appears whole.
    const CString strC2S = C2SName(ft_pfcOwn->fc_ulID);
    {
      CStream strm;
      strm.Open(strC2S + ".part", "w");
      strm.WriteULONG(RCM_HELLO);
      strm.Close();
    }
    filReplaceFile(strC2S + ".part", strC2S);
    WriteEmptyFile(MarkerName("NewClient.rcon"));
  } catch (const CException &ex) {
    ft_bConnected = FALSE;
    ft_strError = ex.GetMessage();
    return;
  }
  const Time tmNow = timGetTime();
  ft_pfcOwn->fc_tmNextPoll = tmNow;
  ft_pfcOwn->fc_tmLastActivity = tmNow;
  ft_strError = "";
  ft_bConnected = TRUE;
}

BOOL CRConFileTransport::IsConnected() {
  if (!ft_bClient) return TRUE;
  if (!ft_bConnected) return FALSE;
  if (filFileExists(MarkerName("ServerActive.rcon"))) return TRUE;
  ft_bConnected = FALSE;
  ft_strError = "Can't connect to server.";
  return FALSE;
}

CString CRConFileTransport::GetErrorText() {
  return ft_strError.IsEmpty() ? CString("Server not available") : ft_strError;
}

void CRConFileTransport::ExchangeFiles() {
  const Time tmNow = timGetTime();
  if (!ft_bClient) {
    DistributeBroadcasts();
    for (CRConFileClient *pfc : rconGetFileClients()) {
      if (pfc->fc_tmNextPoll > tmNow) continue;
      WriteToClient(*pfc, tmNow);
      ReadFromClient(*pfc, tmNow);
    }
    return;
  }
  if (!IsConnected() || ft_pfcOwn == nullptr) return;
  CRConFileClient &fc = *ft_pfcOwn;
  if (fc.fc_tmNextPoll > tmNow) return;
  const BOOL bPending = filFileExists(C2SName(fc.fc_ulID));
  try {
    if (!fc.fc_rbOutgoing.IsEmpty() && !bPending) {
      WriteMailbox(C2SName(fc.fc_ulID), fc.fc_rbOutgoing);
      fc.fc_tmLastActivity = tmNow;
    }
    if (filFileExists(S2CName(fc.fc_ulID))) {
      ReadMailbox(S2CName(fc.fc_ulID), fc.fc_rbIncoming);
      fc.fc_tmLastActivity = tmNow;
    }
  } catch (const CException &ex) {
    ft_bConnected = FALSE;
    ft_strError = ex.GetMessage();
    return;
  }
  if (bPending && SecondsBetween(fc.fc_tmLastActivity, tmNow) > TIMEOUT_SECONDS) {
    ft_bConnected = FALSE;
    ft_strError = "Connection timed out.";
    return;
  }
  Pace(fc, tmNow);
}

void CRConFileTransport::WriteToClient(CRConFileClient &fc, const Time &tmNow) {
  try {
    if (!fc.fc_rbOutgoing.IsEmpty() && !filFileExists(S2CName(fc.fc_ulID))) {
      WriteMailbox(S2CName(fc.fc_ulID), fc.fc_rbOutgoing);
      fc.fc_tmLastActivity = tmNow;
    }
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void CRConFileTransport::ReadFromClient(CRConFileClient &fc, const Time &tmNow) {
  try {
    if (filFileExists(C2SName(fc.fc_ulID))) {
      ReadMailbox(C2SName(fc.fc_ulID), fc.fc_rbIncoming);
      fc.fc_tmLastActivity = tmNow;
    }
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  Pace(fc, tmNow);
}

void CRConFileTransport::TellRefusal(ULONG ulID, const CString &strText) {
  const CString strS2C = S2CName(ulID);
  try {
    CStream strmMessage;
    strmMessage.OpenMemory();
    strmMessage.WriteULONG(RCM_OUTPUT);
    strmMessage.WriteULONG(CMT_WARNING);
    strText.Write(strmMessage);
    strmMessage.SetPos(0);
    // Appears whole, in place of an earlier refusal that the client has not taken.
    {
      CStream strm;
      strm.Open(strS2C + ".part", "w");
      strm.WriteStream(strmMessage);
      strm.Close();
    }
    filReplaceFile(strS2C + ".part", strS2C);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void CRConFileTransport::AcceptNewClients() {
  const CString strNewClient = MarkerName("NewClient.rcon");
  if (!filFileExists(strNewClient)) return;
  try {
    filDeleteFile(strNewClient);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  CStaticStackArray<CRConFileClient *> &apfc = rconGetFileClients();
  const CStaticStackArray<CString> astrFiles = filFindFiles(RCON_FILE_FOLDER, "*_C2S.rcon");
  for (const CString &strFound : astrFiles) {
    const CString strBare = BareName(strFound);
    ULONG ulID = 0;
    BOOL bRefused = FALSE;
    if (!rconParseC2SName(strBare, &ulID)) {
      conWarning("RCon: '%1' is not a client mailbox name; deleted.\n", strBare);
      bRefused = TRUE;
    } else {
      BOOL bKnown = FALSE;
      for (CRConFileClient *pfc : apfc) bKnown = bKnown || pfc->fc_ulID == ulID;
      if (bKnown) continue;
      if (apfc.Count() >= RCON_MAX_FILE_CLIENTS) {
        // Told to that client alone: as a console line it would go to every listed client, once per refusal.
        TellRefusal(ulID, strPrintF("RCon: client '%1' refused, the file server already has %2 clients.\n",
                                    CString(strBare, 8), RCON_MAX_FILE_CLIENTS));
        bRefused = TRUE;
      } else {
        // What was printed before it came is not for it.
        DistributeBroadcasts();
        CRConFileClient *pfc = memNew<CRConFileClient>();
        pfc->fc_ulID = ulID;
        apfc.Push(pfc);
        conInfo("Client '%1' connected to RCon file server.\n", CString(strBare, 8));
      }
    }
    if (bRefused) {
      try {
        filDeleteFile(CString(RCON_FILE_FOLDER) + strBare);
      } catch (const CException &ex) {
        conError("%1\n", ex.GetMessage());
      }
    }
  }
}

void CRConFileTransport::Update() {
  if (ft_bClient) return;
  try {
    AcceptNewClients();
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  DistributeBroadcasts();
  const Time tmNow = timGetTime();
  CStaticStackArray<CRConFileClient *> &apfc = rconGetFileClients();
  for (INDEX i = apfc.Count() - 1; i >= 0; i--) {
    CRConFileClient *pfc = apfc[i];
    if (SecondsBetween(pfc->fc_tmLastActivity, tmNow) <= DROP_SECONDS || pfc->fc_rbOutgoing.IsEmpty()) continue;
    conInfo("Due to its inactivity client '%1' was disconnected from RCon file server.\n",
            fmtSpec(pfc->fc_ulID, "X"));
    apfc.Delete(i);
    memDelete(pfc);
  }
}

void CRConFileTransport::Send(INDEX iClient, CStream &strmMessage) {
  if (ft_bClient) {
    if (!ft_bConnected) TryConnect();
    if (ft_pfcOwn == nullptr) return;
    ft_pfcOwn->fc_rbOutgoing.Push(strmMessage);
    ExchangeFiles();
    return;
  }
  // The lines broadcast before it go out before it.
  DistributeBroadcasts();
  for (CRConFileClient *pfc : rconGetFileClients()) {
    if (pfc->fc_ulID != ULONG(iClient)) continue;
    const Time tmNow = timGetTime();
    if (pfc->fc_rbOutgoing.IsEmpty()) pfc->fc_tmLastActivity = tmNow;
    pfc->fc_rbOutgoing.Push(strmMessage);
    // A message to one client is written to that client's mailbox alone.
    if (pfc->fc_tmNextPoll <= tmNow) WriteToClient(*pfc, tmNow);
    return;
  }
  DBG_CODEGUARD_ONCE();
}

void CRConFileTransport::Broadcast(CStream &strmMessage) {
  if (ft_bClient) {
    if (ft_pfcOwn != nullptr) ft_pfcOwn->fc_rbOutgoing.Push(strmMessage);
    ExchangeFiles();
    return;
  }
  // Every console line comes here, on the thread that prints it: it is read once and kept for all clients,
  // and the server's next Receive queues it for each and writes it, so printing costs the same whatever the
  // number of clients and never waits for the file system.
  CString strError;
  CRConMessage *prm = rconReadMessage(strmMessage, strError);
  if (prm == nullptr) {
    conWarning("%1", strError);
    return;
  }
  if (ft_aprmBroadcasts.Count() == 0) ft_tmFirstBroadcast = timGetTime();
  if (ft_aprmBroadcasts.Count() == ft_aprmBroadcasts.ssa_ctAllocated) {
    ft_aprmBroadcasts.Resize(ft_aprmBroadcasts.Count() < 8 ? 16 : ft_aprmBroadcasts.Count() * 2);
  }
  ft_aprmBroadcasts.Push(prm);
  ft_slBroadcastBytes += prm->rm_aubBytes.sa_ctCount;
  // Without server steps the lines would pile up here: past one queue's budget they go to the queues, which
  // keep to their budgets.
  if (ft_slBroadcastBytes > rcon_slMaxBufferSize) DistributeBroadcasts();
}

void CRConFileTransport::DistributeBroadcasts() {
  if (ft_aprmBroadcasts.Count() == 0) return;
  for (CRConFileClient *pfc : rconGetFileClients()) {
    if (pfc->fc_rbOutgoing.IsEmpty()) pfc->fc_tmLastActivity = ft_tmFirstBroadcast;
    for (CRConMessage *prm : ft_aprmBroadcasts) pfc->fc_rbOutgoing.PushMessage(prm);
  }
  DropBroadcasts();
}

void CRConFileTransport::DropBroadcasts() {
  for (CRConMessage *prm : ft_aprmBroadcasts) rconReleaseMessage(prm);
  // The storage stays for the next lines.
  ft_aprmBroadcasts.ssa_ctUsed = 0;
  ft_slBroadcastBytes = 0;
}

BOOL CRConFileTransport::Receive(CStream &strmMessage, INDEX &iClient) {
  if (ft_bClient) {
    ExchangeFiles();
    if (ft_pfcOwn == nullptr || ft_pfcOwn->fc_rbIncoming.IsEmpty()) return FALSE;
    strmMessage.OpenMemory();
    ft_pfcOwn->fc_rbIncoming.Pop(strmMessage);
    return TRUE;
  }
  // The server step asks until the answer is FALSE: the queued output is written at the first question of a
  // step, once per client, and the mailboxes from the clients are read whenever nothing read is left.
  const Time tmNow = timGetTime();
  CStaticStackArray<CRConFileClient *> &apfc = rconGetFileClients();
  if (ft_bWriteDue) {
    ft_bWriteDue = FALSE;
    DistributeBroadcasts();
    for (CRConFileClient *pfc : apfc) {
      if (pfc->fc_tmNextPoll <= tmNow) WriteToClient(*pfc, tmNow);
    }
  }
  CRConFileClient *pfcWithMessage = FirstWithMessage();
  if (pfcWithMessage == nullptr) {
    for (CRConFileClient *pfc : apfc) {
      if (pfc->fc_tmNextPoll <= tmNow) ReadFromClient(*pfc, tmNow);
    }
    pfcWithMessage = FirstWithMessage();
  }
  if (pfcWithMessage == nullptr) {
    ft_bWriteDue = TRUE;
    return FALSE;
  }
  iClient = INDEX(pfcWithMessage->fc_ulID);
  strmMessage.OpenMemory();
  pfcWithMessage->fc_rbIncoming.Pop(strmMessage);
  return TRUE;
}

CRConFileClient *CRConFileTransport::FirstWithMessage() const {
  for (CRConFileClient *pfc : rconGetFileClients()) {
    if (!pfc->fc_rbIncoming.IsEmpty()) return pfc;
  }
  return nullptr;
}

void CRConFileTransport::UploadFile(const CString &strLocalPath, const CString &strRemoteName) {
  if (!ft_bClient) return;
  if (!rconIsSafeRemoteName(strRemoteName)) {
    conError("RCon: remote name '%1' refused, it leaves the server's folder.\n", strRemoteName);
    return;
  }
  try {
    CStream strmIn;
    strmIn.OpenToMemory(strLocalPath);
    CStream strmOut;
    strmOut.Open(ft_strBase + strRemoteName, "w");
    if (strmIn.GetSize() > 0) strmOut.WriteStream(strmIn);
    strmOut.Close();
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void CRConFileTransport::DownloadFile(const CString &strRemoteName, const CString &strLocalPath) {
  if (!ft_bClient) return;
  if (!rconIsSafeRemoteName(strRemoteName)) {
    conError("RCon: remote name '%1' refused, it leaves the server's folder.\n", strRemoteName);
    return;
  }
  try {
    CStream strmIn;
    strmIn.OpenToMemory(ft_strBase + strRemoteName);
    CStream strmOut;
    strmOut.Open(strLocalPath, "w");
    if (strmIn.GetSize() > 0) strmOut.WriteStream(strmIn);
    strmOut.Close();
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void CRConFileTransport::DeleteFile(const CString &strRemoteName) {
  if (!rconIsSafeRemoteName(strRemoteName)) {
    conError("RCon: remote name '%1' refused, it leaves the server's folder.\n", strRemoteName);
    return;
  }
  try {
    filDeleteFile(ft_strBase + strRemoteName);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

BOOL CRConFileTransport::FileExists(const CString &strRemoteName) {
  if (!rconIsSafeRemoteName(strRemoteName)) return FALSE;
  return filFileExists(ft_strBase + strRemoteName);
}

void CRConFileTransport::DumpConnections() {
  const CStaticStackArray<CRConFileClient *> &apfc = rconGetFileClients();
  conInfo(" File transport [%1 clients]:\n", apfc.Count());
  for (const CRConFileClient *pfc : apfc) conInfo("  client '%1'.\n", fmtSpec(pfc->fc_ulID, "X"));
}
