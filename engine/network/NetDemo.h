#pragma once
// Demo recording: the engine opens the demo file and writes its opening chunks, then the network session
// records the game; stopping writes the end chunk and reports the duration.

#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"

// The folder of automatic demo names, relative to the root.
constexpr const char *NET_DEMO_FOLDER = "Content/TelmoraKel2/Demos/";
// Automatic names run from Demo_0000.dem to Demo_9999.dem.
constexpr INDEX NET_DEMO_NAMES = 10000;

extern INDEX dem_iMaxDemoBPS;

// Starts recording into the file (an automatic name when empty). Refused with an error line while a recording
// runs, and for names that leave the root (absolute, or with ".."). Errors opening the file are thrown.
void netStartDemoRecording(const CString &strFileName);
// The first automatic name with no file on disk. Throws when the folder can't be made or every name is taken.
CString netCreateDemoFile();
BOOL netIsRecordingDemo();

// The script functions.
void macStartDemoRecording(const CString &strDemoFilename);
void macStopDemoRecording();

// The simulation time that a demo starts at: the current simulation's (0 without one) unless a test installs
// another source. Returns the previous one; null makes the start time 0.
using FSimulationTime = Time (*)();
FSimulationTime netSetSimulationTimeHook(FSimulationTime pfTime);
