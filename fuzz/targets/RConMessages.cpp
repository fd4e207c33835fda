// Remote-console messages as either end receives them: the server's reader of command messages, and the
// client's receive loop through an in-process transport with a listener that reads output messages. Any
// bytes end in a message read, a message refused with the engine's exception, or a dropped message.

#include "core/io/Stream.h"
#include "engine/network/RConTransport.h"
#include "engine/network/RemoteConsole.h"
#include "fuzz/FuzzTarget.h"

namespace {

void ReadOutputListener(void *, ULONG ulType, CStream &strm) {
  if (ulType != RCM_OUTPUT) return;
  ULONG ulLevel = 0;
  CString strText;
  rconReadOutput(strm, ulLevel, strText);
}

} // namespace

TELMORA_FUZZ_TARGET(rcon_messages) {
  fuzRegisterMetadata();
  CString strCommand;
  {
    CStream strm;
    fuzOpenMemoryStream(strm, pubData, slSize);
    try {
      rconReadCommand(strm, strCommand);
    } catch (const CException &) {
    }
  }
  {
    CStream strm;
    fuzOpenMemoryStream(strm, pubData, slSize);
    try {
      ULONG ulLevel = 0;
      CString strText;
      rconReadOutput(strm, ulLevel, strText);
    } catch (const CException &) {
    }
  }
  // The client's loop: what the server end sends arrives at the listener; a malformed message is reported
  // and the loop goes on.
  static const bool s_bRegistered = [] {
    rconRegisterTransportType("local", "CRConLocalTransport");
    return true;
  }();
  (void)s_bRegistered;
  CRConLocalTransport ltServer;
  ltServer.StartServer();
  CRConClient rcc;
  if (!rconConnectClient(&rcc, "local", "")) return;
  rconAddClientListener(&rcc, &ReadOutputListener, nullptr);
  {
    CStream strm;
    fuzOpenMemoryStream(strm, pubData, slSize);
    ltServer.Broadcast(strm);
  }
  rconUpdateClient(&rcc);
  rconRemoveClientListener(&rcc, &ReadOutputListener, nullptr);
  rconDisconnectClient(&rcc);
}
