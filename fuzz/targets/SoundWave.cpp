// Bytes as a wave file: the sound layer's header parse from memory, then the whole load of its samples from a
// file, as a static sound does.

#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "engine/sound/SoundResources.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(sound_wave) {
  {
    CStream strm;
    fuzOpenMemoryStream(strm, pubData, slSize);
    SLONG slDataSize = 0;
    INDEX iFrequency = 0, ctChannels = 0;
    SfxFormat eFormat = SFX_NONE;
    try {
      sndParseWave(strm, slDataSize, iFrequency, ctChannels, eFormat);
    } catch (const CException &) {
      // Refused: the load below must refuse it too.
    }
  }
  fuzStartGameRoot();
  fuzWriteFile("Game/Data/Fuzz.wav", pubData, slSize);
  SLONG slDataSize = 0;
  INDEX iFrequency = 0, ctChannels = 0;
  SfxFormat eFormat = SFX_NONE;
  void *pvSamples = sndLoadWaveSamples("Data/Fuzz.wav", slDataSize, iFrequency, ctChannels, eFormat);
  memFree(pvSamples);
}
