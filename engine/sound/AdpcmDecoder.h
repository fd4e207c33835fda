#pragma once
// The 4-bit ADPCM of 64-sample blocks that wave files may hold: what static buffers decode when they are made
// and what streaming feeders decode block by block, so that both hear the same samples.
//
// A block holds 64 samples of every channel: a 4-byte header a channel (the predictor as a little-endian
// 16-bit value, the step index, a reserved byte), then the 4-bit codes, low nibble first, in runs of four
// bytes (eight samples) that alternate between the channels. The header only seeds the decoder; the 64 codes
// give the 64 samples. A trailing part of a block is not played.

#include "core/base/Types.h"

constexpr INDEX SND_ADPCM_BLOCK_SAMPLES = 64;
constexpr INDEX SND_ADPCM_CHANNEL_BYTES = 36;

// Bytes of one block of ctChannels channels.
constexpr SLONG sndAdpcmBlockSize(INDEX ctChannels) {
  return SND_ADPCM_CHANNEL_BYTES * ctChannels;
}
// Samples per channel that sqBytes of ctChannels-channel blocks decode to (whole blocks only). Counted in 64
// bits: a data chunk near 2 GiB holds more samples than 32 bits count.
SQUAD sndAdpcmSampleCount(SQUAD sqBytes, INDEX ctChannels);
// Decodes one block into 64 interleaved frames (64 × ctChannels samples). A corrupt step index is kept in
// range.
void sndDecodeAdpcmBlock(const UBYTE *pubBlock, INDEX ctChannels, SWORD *pswFrames);
