#pragma once
// The engine's clock. Clock time comes from the performance counter (on Linux the monotonic clock in
// nanoseconds) or, when that is missing or the hardware timer is switched off, from the processor's
// time-stamp counter at the processor frequency. The processor frequency is measured at start-up against the
// performance counter and kept true by a recalibration step that runs once a frame.
//
// The core start-up calls timEnableHardwareTimer and timInitialize once, before anything else reads the
// clock. Until then timGetTime counts the time-stamp counter at an assumed 1 GHz.

#include "core/base/Time.h"

// Sets the hardware timer flag (the core start-up clears it for the "notimer" option). With the flag clear
// nothing is measured and the time-stamp counter is taken to run at 1 GHz.
void timEnableHardwareTimer(BOOL bEnable);
// Measures the processor frequency, draws the clock offset, logs the start-up time stamp and registers the
// recalibration step as a per-frame callback.
void timInitialize();
// Time-stamp counter ticks per second: measured against the performance counter (5 tries at 1/16 s each at
// most), or 10^9 at once when the hardware timer is off.
SQUAD timMeasureCPUFrequency();

// The clock time: the random start offset plus the counter's reading. Any thread.
Time timGetTime();
void timGetTime(Time &tmNow);
// The seconds that a number of time-stamp counter ticks lasted.
DOUBLE timTicksToSeconds(const SQUAD &sqTicks);
// Sleeps for a number of seconds, rounded to whole milliseconds; a negative time sleeps 0.
void timSleep(FLOAT fSeconds);
// The time-stamp counter now.
SQUAD timReadTimeStamp();
// The current processor frequency (time-stamp ticks per second) and performance-counter frequency (0 when
// there is no performance counter).
SQUAD timGetCPUFrequency();
SQUAD timGetPerformanceFrequency();
// The wall-clock time of timInitialize.
Time timGetStartupTime();

// The tick rule: a count of ticks at a frequency as Time. The frequency is scaled below 2^31 first so that
// every division stays within 64 bits. Negative counts give the exact negative time.
Time timTicksToTime(SQUAD sqTicks, SQUAD sqFrequency);

// The per-frame recalibration step (its argument is unused). It compares the time-stamp counter with the
// performance counter since its last call and, when they disagree by more than 1% on average over ten calls,
// derives the processor frequency again from the last interval.
void timRecalibrate(ULONG ulArgument);

// The per-frame callback list is kept above the base library (with the file system); it installs this hook
// so that timInitialize can register the recalibration step. When the hook comes after timInitialize, the
// step is registered as the hook is installed. Returns the previous hook.
using FFrameCallback = void (*)(ULONG ulArgument);
using FAddFrameCallback = void (*)(FFrameCallback pfCallback, ULONG ulArgument);
FAddFrameCallback timSetFrameCallbackHook(FAddFrameCallback pfHook);

// Where the timer reads its counters. The defaults read the host's clocks; the platform layer installs the
// registry read of the processor's nominal MHz (the value "~MHz" of the key
// "HKEY_LOCAL_MACHINE\HARDWARE\DESCRIPTION\System\CentralProcessor\0"), and tests install counters of
// their own.
struct CTimerSources {
  SQUAD (*ts_pfReadTimeStamp)();                         // the time-stamp counter
  BOOL (*ts_pfPerformanceFrequency)(SQUAD &sqFrequency); // FALSE when there is no performance counter
  SQUAD (*ts_pfReadPerformanceCounter)();
  UQUAD (*ts_pfReadSystemFileTime)();          // UTC now, 100-ns ticks since 1601 (a Win32 file time)
  BOOL (*ts_pfReadProcessorMHz)(ULONG &ulMHz); // null or FALSE when the value can't be read
};
CTimerSources timGetSources();
// Installs the sources; returns the previous ones. Null members take the defaults.
CTimerSources timSetSources(const CTimerSources &ts);
