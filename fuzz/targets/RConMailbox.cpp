// The file transport's exchange folder as another process may leave it: the input is a file name, a NUL and
// the file's bytes. The file is put in the exchange folder (only a bare name is used, never a path), a new
// client is announced and the server end takes in clients and messages; then the same bytes arrive at a
// client end as its server's mailbox. Nothing may crash, hang or touch a file outside the folder.

#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "engine/network/RConFileTransport.h"
#include "fuzz/FuzzTarget.h"

#include <string>

namespace {

bool IsBareName(const std::string &str) {
  if (str.empty() || str == "." || str == ".." || str.size() > 64) return false;
  for (char ch : str) {
    if (ch == '/' || ch == '\\' || ch == ':' || ch == 0 || ch == '*' || ch == '?') return false;
  }
  return true;
}

void WriteExchangeFile(const std::string &strName, const UBYTE *pubData, SLONG slSize) {
  CStream strm;
  strm.Open(CString((std::string(RCON_FILE_FOLDER) + strName).c_str()), "w");
  if (slSize > 0) strm.Write(pubData, slSize);
  strm.Close();
}

} // namespace

TELMORA_FUZZ_TARGET(rcon_mailbox) {
  fuzRegisterMetadata();
  fuzStartGameRoot();
  SLONG iSplit = 0;
  while (iSplit < slSize && pubData[iSplit] != 0) iSplit++;
  std::string strName(reinterpret_cast<const char *>(pubData), size_t(iSplit));
  const UBYTE *pubBytes = pubData + (iSplit < slSize ? iSplit + 1 : iSplit);
  const SLONG slBytes = slSize - SLONG(pubBytes - pubData);
  if (!IsBareName(strName)) strName = "00000001_C2S.rcon";

  CRConFileTransport ftServer;
  ftServer.StartServer();
  WriteExchangeFile(strName, pubBytes, slBytes);
  WriteExchangeFile("NewClient.rcon", nullptr, 0);
  ftServer.Update();
  CStream strm;
  INDEX iClient = -1;
  for (INDEX i = 0; i < 8 && ftServer.Receive(strm, iClient); i++) {
  }
  ftServer.DumpConnections();

  // The client end: its ID is the fraction of the current second, so its mailbox name is asked of it.
  CRConFileTransport ftClient;
  ftClient.Connect(filGetRootDirectory());
  if (ftClient.ft_pfcOwn != nullptr) {
    const CString strS2C = ftClient.S2CName(ftClient.ft_pfcOwn->fc_ulID);
    CStream strmFile;
    strmFile.Open(strS2C, "w");
    if (slBytes > 0) strmFile.Write(pubBytes, slBytes);
    strmFile.Close();
    for (INDEX i = 0; i < 4 && ftClient.Receive(strm, iClient); i++) {
    }
  }
}
