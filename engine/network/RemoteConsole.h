#pragma once
// The remote console's server and client. The server (service "RConServer") runs every command line that
// reaches it through an installed transport in the script command shell and sends every console line to the
// clients of every transport; the services "RConLocalTransport" and "RConFileTransport" install the two
// transports and are started only by hand. A client owns one client-side transport, sends command lines and
// hands what arrives to its listeners.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

class CRConTransport;
class CStream;

// ---- Server ------------------------------------------------------------------------------------------------

void rconStartServer();
void rconStopServer();
BOOL rconIsServerRunning();
// Adding a transport to the running server's list, and removing it. Misuse (no server, a null or unlisted
// transport) is a code guard and changes nothing.
void rconRegisterTransport(CRConTransport *prt);
void rconUnregisterTransport(CRConTransport *prt);
INDEX rconGetServerTransportCount();
// The server step, run once per frame.
void rconUpdateServer(ULONG ulArgument);
// The console listener that sends each stored line to the clients.
void rconOnConsoleOutput(ULONG ulArgument);
void rconDumpConnections();

// The transport services' start and stop functions.
void rconStartLocalTransport();
void rconStopLocalTransport();
void rconStartFileTransport();
void rconStopFileTransport();

// Readers of received messages, from position 0. Each checks every length against what the message holds
// and throws the stream's exception for a message that is cut short or malformed.
// The message type; a message shorter than its type is refused.
ULONG rconReadMessageType(CStream &strm);
// The command line of an RCM_COMMAND message; FALSE for a message of another type.
BOOL rconReadCommand(CStream &strm, CString &strCommand);
// The level and text of an RCM_OUTPUT message; FALSE for a message of another type.
BOOL rconReadOutput(CStream &strm, ULONG &ulLevel, CString &strText);

// ---- Client ------------------------------------------------------------------------------------------------

// Receives (data, message type, the message positioned after the type). The message came from the other
// end: a listener checks every length it reads.
using FRConClientListener = void (*)(void *pData, ULONG ulType, CStream &strmMessage);

class CRConClient {
public:
  CRConClient();
  // The owner removes its listeners and disconnects first; what is left is freed here all the same.
  ~CRConClient();
  CRConClient(const CRConClient &) = delete;
  CRConClient &operator=(const CRConClient &) = delete;

  struct CListener {
    FRConClientListener l_pfCallback;
    void *l_pData;
  };
  struct CImplementation {
    CRConTransport *ci_prtTransport = nullptr;
    CStaticStackArray<CListener> ci_alListeners;
  };
  CImplementation *rcc_pimp;
};

// Gives the client a transport (owned from now on) after disconnecting the one it had.
void rconSetClientTransport(CRConClient *prcc, CRConTransport *prt);
// Creates a client-side transport by its registered name and connects it to the address (for the file
// transport, the server's root folder with its trailing slash). FALSE when the name is unknown.
BOOL rconConnectClient(CRConClient *prcc, const CString &strTransport, const CString &strAddress);
CString rconGetClientStatus(CRConClient *prcc);
BOOL rconIsLocalClient(CRConClient *prcc);
BOOL rconIsClientConnected(CRConClient *prcc);
// Sends the hello message.
void rconPingServer(CRConClient *prcc);
void rconSendCommand(CRConClient *prcc, const CString &strCommand);
// The names other parts of the engine call: a line of text is a command; without a text, the hello.
void rconSendLine(CRConClient *prcc, const CString &strLine);
void rconSendCommand(CRConClient *prcc);
void rconReceiveClientMessages(CRConClient *prcc);
void rconUpdateClient(CRConClient *prcc);
void rconDisconnectClient(CRConClient *prcc);
void rconAddClientListener(CRConClient *prcc, FRConClientListener pfCallback, void *pData);
void rconRemoveClientListener(CRConClient *prcc, FRConClientListener pfCallback, void *pData);
