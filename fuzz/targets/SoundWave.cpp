// Bytes as a wave file: the sound layer's header parse from memory, then the whole load of its samples from a
// file, as a static sound does. The two must agree: both refuse, or both take the bytes with the same format
// and the same number of sample bytes, which lie inside the input after the header.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "engine/sound/SoundResources.h"
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct CWaveRead {
  SLONG wr_slHeader = -1;
  SLONG wr_slDataSize = 0;
  INDEX wr_iFrequency = 0;
  INDEX wr_ctChannels = 0;
  SfxFormat wr_eFormat = SFX_NONE;
};

[[noreturn]] void Disagree(const char *strWhat) {
  std::fprintf(stderr, "sound_wave: the header parse and the sample load disagree: %s\n", strWhat);
  std::abort();
}

} // namespace

TELMORA_FUZZ_TARGET(sound_wave) {
  CWaveRead wrParse;
  bool bParsed = false;
  {
    CStream strm;
    fuzOpenMemoryStream(strm, pubData, slSize);
    try {
      wrParse.wr_slHeader = sndParseWave(strm, wrParse.wr_slDataSize, wrParse.wr_iFrequency,
                                         wrParse.wr_ctChannels, wrParse.wr_eFormat);
      bParsed = true;
    } catch (const CException &) {
      // Refused: the load below must refuse it too.
    }
  }
  fuzStartGameRoot();
  fuzWriteFile("Game/Data/Fuzz.wav", pubData, slSize);
  CWaveRead wrLoad;
  void *pvSamples = nullptr;
  try {
    pvSamples = sndLoadWaveSamples("Data/Fuzz.wav", wrLoad.wr_slDataSize, wrLoad.wr_iFrequency,
                                   wrLoad.wr_ctChannels, wrLoad.wr_eFormat);
  } catch (const CException &) {
    if (bParsed) Disagree("only the load refused");
    throw;
  }
  memFree(pvSamples);
  if (!bParsed) Disagree("only the parse refused");
  if (wrLoad.wr_slDataSize != wrParse.wr_slDataSize) Disagree("data sizes");
  if (wrLoad.wr_iFrequency != wrParse.wr_iFrequency || wrLoad.wr_ctChannels != wrParse.wr_ctChannels ||
      wrLoad.wr_eFormat != wrParse.wr_eFormat) {
    Disagree("formats");
  }
  if (wrParse.wr_slHeader <= 0 || wrParse.wr_slDataSize < 0 ||
      SQUAD(wrParse.wr_slHeader) + wrParse.wr_slDataSize > SQUAD(slSize)) {
    Disagree("the samples lie outside the input");
  }
}
