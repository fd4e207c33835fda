#include "core/startup/CoreEntry.h"

#include "core/base/Console.h"
#include "core/base/Date.h"
#include "core/base/Exception.h"
#include "core/base/Random.h"
#include "core/base/Timer.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Service.h"
#include "core/platform/CrashReport.h"
#include "core/platform/ProgramInfo.h"
#include "core/resources/Handle.h"
#include "core/startup/CommandLine.h"
#include "core/startup/CoreFileTypes.h"
#include "core/startup/Options.h"
#include "core/startup/Version.h"

#include <exception>

namespace {

void LogCommandLine() {
  conLog(strTranslate("VODOCore.Command=Command: "));
  for (INDEX i = 0; i < corGetArgumentCount(); i++) conLog(" %1", corGetArgument(i));
  conLog("\n");
}

// The random generator starts from the low word of the time-stamp counter.
void SeedRandom() { mthRandomSeed(ULONG(timReadTimeStamp())); }

void StartCore(BOOL bNoTimer) {
  sysSetCoreVersion(verToString(corGetCoreVersion()));
  sysInstallCrashFilter();
  hdlStartup();
  conLog(strTranslate("VODOCore.Version=Core version: %1\n"), verToString(corGetCoreVersion()));
  LogCommandLine();
  timEnableHardwareTimer(bNoTimer ? FALSE : TRUE);
  timInitialize();
  SeedRandom();
  filStartup(corGetProgramPath(), corGetOptions());
  mdtRegisterCoreTypes();
  corRegisterCoreFileTypes();
  mthFillRandomTable();
}

// Every service of the application that still runs is stopped.
void StopCore() {
  svcSetGroupRunLevel(IDENT("Group.Application"), -1);
  sysRestoreCrashFilter();
}

[[noreturn]] void FailUnhandled(const char *strMessage) {
  sysFatalError(strTranslate("VODOCore.UnhandledException=Unhandled exception: %1\n"), strMessage);
}

} // namespace

INDEX corEntry(FApplicationMain pfApplicationMain, const char *strCommandLine, INDEX iShowFlag,
               const char *strOptions) {
  corSetCommandLine(strCommandLine, iShowFlag);
  corSplitCommandLine(strCommandLine);
  corFetchProgramPath();
  return corMain(pfApplicationMain, strOptions);
}

INDEX corMain(FApplicationMain pfApplicationMain, const char *strOptions) {
  corSetOptions(strOptions);
  const BOOL bNoTimer = corHasOption("notimer");
  // Whatever escapes is a fatal error: its message is logged (the log files are written through line by
  // line) and the process ends with exit code 1, never by the C++ runtime's abort, which would lose both.
  try {
    StartCore(bNoTimer);
    pfApplicationMain();
    StopCore();
  } catch (const CException &ex) {
    FailUnhandled(ex.GetMessage());
  } catch (const std::exception &ex) {
    FailUnhandled(ex.what());
  } catch (...) {
    FailUnhandled(strTranslate("VODOCore.UnknownException=unknown exception"));
  }
  if (!bNoTimer) {
    conLog(strTranslate("VODOCore.Timestamp=Timestamp: %1\n"), timTimeToString(timUTCToLocal(timGetSystemTime())));
  }
  conLog(strTranslate("VODOCore.Shutdown=Core is shutting down\n"));
  return 0;
}
