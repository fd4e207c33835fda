// Demo files: their opening and closing chunks around the session's recording, and their automatic names.

#include "engine/network/NetDemo.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Timer.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"
#include "engine/network/NetFrontEnd.h"
#include "engine/world/Simulation.h"

// Puts a demo file's opening and end chunks around what the network session records. The start
// checks the name, opens the stream, writes the client number and the simulation time, and only
// then starts the session; the stop ends the session first, then writes the end chunk and closes.
// Both share one stream and _bRecording, which refuses a second start and makes a stop without a
// recording do nothing.
MD_MODULE("Engine");

INDEX dem_iMaxDemoBPS = 50000;
MD_VARIABLE(dem_iMaxDemoBPS, 6);
MD_FUNCTION(macStartDemoRecording, 2);
MD_FUNCTION(macStopDemoRecording, 2);

namespace {

// Built at the first call, so it doesn't depend on the order in which static objects of other
// files are initialized. Start and stop must both use it: the stop closes what the start opened.
CStream &DemoStream() {
  static CStream _strmDemo;
  return _strmDemo;
}
BOOL _bRecording = FALSE;
Time _tmSimulationStart{};
Time _tmRealStart{};
// A demo may be started with no simulation running (in a menu): its start time is 0 then.
Time CurrentSimulationTime() { return simGetCurrentSimulation() != nullptr ? simGetSimulationTime() : Time{}; }
FSimulationTime _pfSimulationTime = &CurrentSimulationTime;

// A demo name stays inside the root: relative, without a parent step.
BOOL IsSafeName(const CString &strName) {
  const char *str = strName.ConstData();
  if (str[0] == '/' || str[0] == '\\' || (str[0] != 0 && str[1] == ':')) return FALSE;
  const INDEX ct = strName.Length();
  for (INDEX i = 0; i + 1 < ct; i++) {
    if (str[i] != '.' || str[i + 1] != '.') continue;
    // Two dots count as a parent step only when they fill a whole path part: "a/../b" is refused,
    // while "a..b" and "demo.." pass.
    const BOOL bStart = i == 0 || str[i - 1] == '/' || str[i - 1] == '\\';
    const BOOL bEnd = i + 2 == ct || str[i + 2] == '/' || str[i + 2] == '\\';
    if (bStart && bEnd) return FALSE;
  }
  return TRUE;
}

} // namespace

FSimulationTime netSetSimulationTimeHook(FSimulationTime pfTime) {
  FSimulationTime pfOld = _pfSimulationTime;
  _pfSimulationTime = pfTime;
  return pfOld;
}

BOOL netIsRecordingDemo() { return _bRecording; }

CString netCreateDemoFile() {
  if (!filCreateDirectory(NET_DEMO_FOLDER)) {
    errThrowF("%1", strTranslate("VODODemoPlayback.CannotCreateFolder=Cannot create folder for demos.\n"));
  }
  CString strBase;
  strBase.PrintF("%1Demo", NET_DEMO_FOLDER);
  // Takes the first gap, not the number after the highest: with 0000 and 0002 on disk the result
  // is Demo_0001.dem. The name is only returned; the file appears when the stream is opened.
  for (INDEX i = 0; i < NET_DEMO_NAMES; i++) {
    CString strName;
    strName.PrintF("%1_%2.dem", strBase, fmtSpec(i, "04"));
    if (!filFileExistsOnDisk(strName)) return strName;
  }
  // Taking the last name anyway would overwrite a recording.
  errThrowF("Every automatic demo name in %1 is taken.", NET_DEMO_FOLDER);
}

void netStartDemoRecording(const CString &strFileName) {
  if (_bRecording) {
    conError("%1\n", strTranslate("VODODemoPlayback.CannotStartDemo=Can't start demo recording - already in progress."));
    return;
  }
  if (!IsSafeName(strFileName)) {
    conError("Demo file name %1 leaves the game's folder.\n", fmtSpec(strFileName, "q"));
    return;
  }
  const CString strName = strFileName.Length() > 0 ? strFileName : netCreateDemoFile();
  CStream &strm = DemoStream();
  strm.Open(strName, "w");
  const INDEX iClient = netIsClientSide() ? netGetSession()->GetLocalClientIndex() : 16;
  // A null hook is allowed and means a start time of 0.
  const Time tmSimulation = _pfSimulationTime != nullptr ? _pfSimulationTime() : Time{};
  strm.WriteID("DMST");
  strm.WriteID("AVTR");
  strm.WriteSLONG(iClient);
  strm.WriteID("TIME");
  // The 64-bit time goes out as two halves, low one first: 0x180000000 is written as 0x80000000,
  // then 1. A reader must join them in that order.
  strm.WriteULONG(ULONG(UQUAD(tmSimulation.value) & 0xFFFFFFFFu));
  strm.WriteULONG(ULONG(UQUAD(tmSimulation.value) >> 32));
  _tmSimulationStart = tmSimulation;
  // Set only after the file is open and its header written: an error thrown earlier leaves no
  // recording marked as running.
  _bRecording = TRUE;
  conLog(strTranslate("VODODemoPlayback.StartedRecording=Started recording demo to file: %1.\n"),
         fmtSpec(strName, "q"));
  _tmRealStart = timGetTime();
  INetworkSession *pns = netGetSession();
  if (pns != nullptr && pns->CanRecordDemo()) {
    pns->StartDemoRecording();
  } else {
    DBG_CODEGUARD_ONCE();
  }
}

void macStartDemoRecording(const CString &strDemoFilename) { netStartDemoRecording(strDemoFilename); }

void macStopDemoRecording() {
  // Without a recording there is no open demo to end.
  if (!_bRecording) return;
  INetworkSession *pns = netGetSession();
  if (pns != nullptr) {
    pns->StopDemoRecording();
  } else {
    DBG_CODEGUARD_ONCE();
  }
  _bRecording = FALSE;
  CStream &strm = DemoStream();
  strm.WriteID("DMEN");
  strm.Close();
  // The time value counts 1/2^32 seconds, so 6442450944 gives 1.5. This is real time since the
  // start, not simulation time.
  const DOUBLE dSeconds = DOUBLE((timGetTime() - _tmRealStart).value) / 4294967296.0;
  conLog(strTranslate("VODODemoPlayback.DemoRecordingStopped=Demo recording stopped. Demo duration: %1s.\n"),
         dSeconds);
}
