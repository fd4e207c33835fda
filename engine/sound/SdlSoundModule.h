#pragma once
// The sound API module that plays through the host's audio output ("Bin/SfxSWM.module", linked into the
// program and published in the static symbol table).
//
// The library's tables belong to the main thread. The device's thread mixes only the module's own buffer and
// voice objects; every change to those happens under the device lock. Streams reach the module through the
// library's packet calls; everything else that the library only writes into its tables (a static voice being
// attached, a voice's gains) reaches it when the main thread calls swmUpdateVoices, once a frame.
//
// Module words of a voice entry: flag bit 20 (set by every attachment) is cleared once the module has taken
// the attachment over; the context words are the mixer frequency and the output channel count.

#include "engine/sound/SoundAPI.h"

class CDynamicModuleFile;

// The frequency the module mixes at, in Hz; output is 16-bit stereo.
constexpr INDEX SWM_MIXER_FREQUENCY = 44100;

// Fills sfxFunctionTable and sfxAPIInfo and opens the output device (published as "sfxStartupAPI"). When the
// host has no usable output the module still serves, and a warning says that nothing is heard. The voice
// update joins the engine's per-frame list (once) until the module's clean-up takes it out.
void swmStartupAPI();
// The module file's start and clean-up functions. Clean-up releases every buffer and voice that the library
// holds, closes the device and gives the table back to the dummy.
void swmStartModule(CDynamicModuleFile *pdmf);
void swmCleanupModule(CDynamicModuleFile *pdmf);

// Main thread: takes over new attachments and copies the gains and flags of attached voices into the module's
// voices; marks the buffers that are being played.
void swmUpdateVoices();
// Mixes ctFrames stereo frames of every playing voice into pswFrames (2 × ctFrames samples), under the device
// lock: what the device's thread calls, and what a caller without a device may call itself.
void swmMix(SWORD *pswFrames, INDEX ctFrames);
// A paused output plays silence and leaves the voices where they are; when pausing returns the device's thread
// is not mixing. No effect without a device.
void swmPauseOutput(BOOL bPause);
// Whether an output device is open.
BOOL swmHasOutput();
