// A program on the engine entry with the remote console's server, for the end-to-end test of the file
// transport. Arguments: the host path of its log file and the root folder (a host path with a trailing slash)
// to serve. The user main starts "RConFileTransport" by hand and runs frames until a client calls
// rcontQuitServerApp or a minute has passed.

#include "core/base/Console.h"
#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Timer.h"
#include "core/io/FileSystem.h"
#include "core/io/FrameCallbacks.h"
#include "core/meta/CallStub.h"
#include "core/meta/Service.h"
#include "engine/entry/EngineEntry.h"
#include "engine/network/RemoteConsole.h"

#include <string>

namespace {

BOOL _bQuit = FALSE;
std::string _strRoot;

void UserMain() {
  filSetRootDirectory(CString(_strRoot.c_str()));
  conLog("RCon app: server running %1\n", rconIsServerRunning());
  svcStart(svcFindService(IDENT("Service.RConFileTransport")));
  conLog("RCon app: transports %1\n", rconGetServerTransportCount());
  const Time tmStart = timGetTime();
  while (!_bQuit && (timGetTime() - tmStart).GetSeconds() < 60.0) {
    sysRunPerFrameCallbacks();
    timSleep(0.005f);
  }
  // Stopping the transport deletes "ServerActive.rcon": the client sees the server go.
  svcStop(svcFindService(IDENT("Service.RConFileTransport")));
  conLog("RCon app: done, quit requested %1\n", _bQuit);
}

} // namespace

void rcontQuitServerApp() { _bQuit = TRUE; }

MD_MODULE("Engine");
MD_FUNCTION(rcontQuitServerApp, 2);

int main(int ctArgs, char **astrArgs) {
  if (ctArgs < 3) return 2;
  conOpenChannelFile(3, CString(astrArgs[1]), 'w');
  _strRoot = astrArgs[2];
  return int(engEntry(&UserMain, "", 1, "nozips norootdir"));
}
