#pragma once
// The benchmark: measures frame times over a chosen period and reports frames per second, their spread and
// where the time went. It is driven from the console or scripts:
//
//   bmkStartBenchmarking(2.0f, 30.0f);   // begins 2 seconds from now and runs for 30 seconds
//   ...                                  // the painted frames tick it (bmkBenchmarkFrame)
//   bmkResults();                        // the report, also printed when the run ends by itself
//
// The window painting ticks it once per painted frame, marks the time it spends painting as the graphics
// section (bmkSetSection) and, while a run is going, draws the live figures over each window. Main thread
// only.

#include "core/base/String.h"
#include "core/base/Types.h"

class CDrawPort;

// Where the time of a frame goes.
enum BenchmarkSection : INDEX {
  BMS_MISC = 0,
  BMS_AI = 1,
  BMS_PHYSICS = 2,
  BMS_SOUND = 3,
  BMS_GRAPHICS = 4,
  BMS_COUNT = 5,
};

// Show the live figures while a run is going.
extern BOOL bmk_bOnScreenReport;
// Read by the demo player.
extern BOOL bmk_bBenchmarkDemos;

// Console functions. A run begins at the first tick at or after the start and ends at the first tick at or
// after the stop; starting while a run is going only warns.
void bmkStartBenchmarking(FLOAT fSecondsUntilStart, FLOAT fSecondsOfDuration);
// Ends the run at this tick.
void bmkStopBenchmarking();
// Prints the report of the last run.
void bmkResults();

// The per-frame tick.
void bmkBenchmarkFrame();
// Switches the section that the time goes to (a BenchmarkSection); only while a run is going.
void bmkSetSection(INDEX iSection);
// The live figures while a run is going (empty unless bmk_bOnScreenReport), the full report of the last run
// otherwise, and an empty text when no frame was measured.
CString bmkReportResults();
// Draws the live figures over a draw port while a run is going.
void bmkDrawOnScreenReport(CDrawPort *pdp);

// The text output (UTF-8 text, the top-left corner of its first line in draw-port pixels, colour) through
// which the live figures are written: gfuPutText in the current font unless another one is installed.
using FBenchmarkTextOutput = void (*)(const char *strText, FLOAT fX, FLOAT fY, COLOR colText);
// Installs one (null writes nothing); returns the previous one.
FBenchmarkTextOutput bmkSetTextOutput(FBenchmarkTextOutput pfOutput);
