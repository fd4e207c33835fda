#pragma once
// The host's audio output: one device that plays interleaved 16-bit stereo frames, which it asks a mixer
// callback for on its own thread. The device's lock is the lock that callback runs under, so whoever shares
// state with the mixer changes it between a lock and an unlock.
//
// A device opens paused; the driver is the host's default unless the environment names another (the test
// programs pick the driver that plays into nothing).

#include "core/base/String.h"
#include "core/base/Types.h"

// Fills ctFrames stereo frames (2 × ctFrames samples) at pswFrames. Runs on the device's thread with the
// device locked.
using FAudioMixer = void (*)(void *pvUser, SWORD *pswFrames, INDEX ctFrames);

using HAUDIOOUTPUT = void *;

// What a device was opened with.
struct AudioOutputInfo {
  INDEX aoi_iFrequency = 0;    // Hz
  INDEX aoi_ctFrames = 0;      // frames the mixer is asked for at once
  CString aoi_strDriver;       // the host's name of the driver
  CString aoi_strDevice;       // the device's name, empty for the driver's default
};

// Opens the default output device at a frequency with a callback size; null on failure, with the host's
// reason in strError.
HAUDIOOUTPUT sysOpenAudioOutput(INDEX iFrequency, INDEX ctFrames, FAudioMixer pfMixer, void *pvUser,
                                AudioOutputInfo &aoi, CString &strError);
// Stops the callback and closes the device; after it returns the mixer is not called again. Null does
// nothing.
void sysCloseAudioOutput(HAUDIOOUTPUT hOutput);
// A paused device plays silence and does not call the mixer; once this returns with TRUE the mixer is not
// running and will not run until the device is resumed.
void sysPauseAudioOutput(HAUDIOOUTPUT hOutput, BOOL bPause);
void sysLockAudioOutput(HAUDIOOUTPUT hOutput);
void sysUnlockAudioOutput(HAUDIOOUTPUT hOutput);
// The names of the driver's output devices, at most ctMax of them; the count written.
INDEX sysGetAudioOutputNames(CString *astrNames, INDEX ctMax);
