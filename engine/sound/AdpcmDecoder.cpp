// The ADPCM block decoder shared by static buffers and streaming feeders.

#include "engine/sound/AdpcmDecoder.h"

#include "core/base/ByteOrder.h"

#include <algorithm>

namespace {

// Turns blocks of 4-bit codes into interleaved 16-bit samples. Each channel's header seeds a
// CAdpcmChannel, whose predictor and step index carry over from code to code, so a channel's codes
// must be decoded in order. No state outlives a block.
constexpr INDEX ADPCM_MAX_STEP_INDEX = 88;

constexpr SWORD _aswAdpcmSteps[ADPCM_MAX_STEP_INDEX + 1] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr INDEX _aiAdpcmIndexSteps[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct CAdpcmChannel {
  INDEX ac_iPredictor;
  INDEX ac_iStep;

  // With predictor 0 and step index 0 (step 7), code 7 adds 0 + 7 + 3 + 1 = 11 and moves the index
  // to 8 (step 16); code 15 gives -11 instead.
  SWORD Decode(UBYTE ubCode) {
    const INDEX iStep = _aswAdpcmSteps[ac_iStep];
    INDEX iDiff = iStep >> 3;
    if (ubCode & 4) iDiff += iStep;
    if (ubCode & 2) iDiff += iStep >> 1;
    if (ubCode & 1) iDiff += iStep >> 2;
    ac_iPredictor += (ubCode & 8) ? -iDiff : iDiff;
    ac_iPredictor = std::clamp(ac_iPredictor, -32768, 32767);
    ac_iStep = std::clamp(ac_iStep + _aiAdpcmIndexSteps[ubCode & 7], 0, ADPCM_MAX_STEP_INDEX);
    return SWORD(ac_iPredictor);
  }
};

} // namespace

SQUAD sndAdpcmSampleCount(SQUAD sqBytes, INDEX ctChannels) {
  if (sqBytes <= 0 || ctChannels < 1) return 0;
  // Dividing first drops a partial block: 100 mono bytes hold two blocks of 36, so 128 samples.
  return sqBytes / sndAdpcmBlockSize(ctChannels) * SND_ADPCM_BLOCK_SAMPLES;
}

void sndDecodeAdpcmBlock(const UBYTE *pubBlock, INDEX ctChannels, SWORD *pswFrames) {
  const UBYTE *pubCodes = pubBlock + 4 * ctChannels;
  for (INDEX iChannel = 0; iChannel < ctChannels; iChannel++) {
    const UBYTE *pubHeader = pubBlock + 4 * iChannel;
    // The SWORD cast restores the sign: 0xFFFF seeds -1, not 65535.
    CAdpcmChannel ac = {SWORD(bytReadUWORD(pubHeader)), std::min<INDEX>(pubHeader[2], ADPCM_MAX_STEP_INDEX)};
    for (INDEX iSample = 0; iSample < SND_ADPCM_BLOCK_SAMPLES; iSample++) {
      const INDEX iRun = iSample / 8;
      const INDEX iInRun = iSample % 8;
      // In stereo, sample 9 of channel 1 has iRun 1 and iInRun 1: byte (1 * 2 + 1) * 4 + 0 = 12,
      // high nibble.
      const UBYTE ub = pubCodes[(iRun * ctChannels + iChannel) * 4 + iInRun / 2];
      const UBYTE ubCode = (iInRun & 1) ? (ub >> 4) : (ub & 0x0F);
      pswFrames[iSample * ctChannels + iChannel] = ac.Decode(ubCode);
    }
  }
}
