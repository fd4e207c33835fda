// The SDL sound module mixing 64 voices (static and streamed, mono and stereo, varied gains) into 10 s of
// 44.1 kHz stereo, in device-sized blocks, against a plain loop adding the same samples with fixed gains in
// the same run. The module's time is its mix calls only; feeding the streams is the library's main-thread
// work and is left out.

#include "core/testing/BenchSupport.h"
#include "engine/sound/SdlSoundModule.h"
#include "engine/sound/SoundLibrary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr INDEX BENCH_VOICES = 64;
constexpr INDEX BENCH_RATE = 44100;
constexpr INDEX BENCH_SECONDS = 10;
constexpr INDEX BENCH_BLOCK = 1024; // frames per mix call, as a device asks for them
// A source's length: a whole number of stream packets (2 KB) in mono and in stereo, so that the streams loop
// exactly where the static sounds and the plain loop do (44032 = 43 x 1024 = 86 x 512 frames).
constexpr INDEX BENCH_SOURCE_FRAMES = 44032;

// One source: about a second of a tone, looped; mono or stereo; its gains.
struct BenchSource {
  std::vector<SWORD> bs_asw;
  INDEX bs_ctChannels = 1;
  bool bs_bStream = false;
  FLOAT bs_afGain[2] = {1.0f, 1.0f};
  INDEX bs_iVoice = -1;
  size_t bs_iNextSample = 0; // where the next stream packet starts
};

std::vector<BenchSource> MakeSources() {
  std::vector<BenchSource> abs(BENCH_VOICES);
  for (INDEX i = 0; i < BENCH_VOICES; i++) {
    BenchSource &bs = abs[size_t(i)];
    bs.bs_ctChannels = (i % 4 < 2) ? 1 : 2;
    bs.bs_bStream = i % 2 == 1;
    bs.bs_afGain[0] = 0.1f + 0.8f * FLOAT(i % 7) / 6.0f;
    bs.bs_afGain[1] = 0.9f - 0.7f * FLOAT(i % 5) / 4.0f;
    const DOUBLE dPitch = 110.0 + 17.0 * i;
    for (INDEX iFrame = 0; iFrame < BENCH_SOURCE_FRAMES; iFrame++) {
      const SWORD sw = SWORD(std::lround(300.0 * std::sin(2 * 3.14159265358979 * dPitch * iFrame / BENCH_RATE)));
      for (INDEX c = 0; c < bs.bs_ctChannels; c++) bs.bs_asw.push_back(sw);
    }
  }
  return abs;
}

void FeedStreams(std::vector<BenchSource> &abs) {
  for (BenchSource &bs : abs) {
    if (!bs.bs_bStream) continue;
    const size_t ctPacket = size_t(sfxGetStreamPacketSize(bs.bs_iVoice)) / sizeof(SWORD);
    while (sfxPollStreamVoice(bs.bs_iVoice)) {
      if (bs.bs_iNextSample + ctPacket > bs.bs_asw.size()) bs.bs_iNextSample = 0;
      sfxSubmitPacket(bs.bs_iVoice, bs.bs_asw.data() + bs.bs_iNextSample);
      bs.bs_iNextSample += ctPacket;
    }
  }
}

void StartVoices(std::vector<BenchSource> &abs) {
  for (BenchSource &bs : abs) {
    if (bs.bs_bStream) {
      bs.bs_iVoice = sfxAttachStreamVoice(BENCH_RATE, bs.bs_ctChannels, SFXVF_STARTED, -1);
    } else {
      const SFXHANDLE h = sfxCreateStaticBuffer(bs.bs_asw.data(), SLONG(bs.bs_asw.size() * sizeof(SWORD)), BENCH_RATE,
                                                bs.bs_ctChannels, SFX_PCM);
      bs.bs_iVoice = sfxAttachStaticVoice(h, SFXVF_STARTED | SFXVF_LOOPING, -1);
    }
    SfxVoice *psv = sfxGetVoice(bs.bs_iVoice);
    psv->sv_afGain[0] = bs.bs_afGain[0];
    psv->sv_afGain[1] = bs.bs_afGain[1];
  }
  FeedStreams(abs);
  swmUpdateVoices();
}

// The plain loop: every source added with its gains into float sums, in runs that split only where a source
// wraps, then converted to 16 bits with clamping.
template <INDEX ctChannels>
void PlainAdd(const BenchSource &bs, size_t iFrame, INDEX ctFrames, FLOAT *pfSum) {
  const size_t ctSourceFrames = bs.bs_asw.size() / size_t(ctChannels);
  const FLOAT fGainL = bs.bs_afGain[0], fGainR = bs.bs_afGain[1];
  size_t iSource = iFrame % ctSourceFrames;
  for (INDEX i = 0; i < ctFrames;) {
    const INDEX ctRun = INDEX(std::min<size_t>(size_t(ctFrames - i), ctSourceFrames - iSource));
    const SWORD *psw = bs.bs_asw.data() + iSource * size_t(ctChannels);
    FLOAT *pf = pfSum + 2 * size_t(i);
    for (INDEX j = 0; j < ctRun; j++) {
      pf[2 * j] += FLOAT(psw[ctChannels * j]) * fGainL;
      pf[2 * j + 1] += FLOAT(psw[ctChannels * j + ctChannels - 1]) * fGainR;
    }
    i += ctRun;
    iSource = 0;
  }
}

void PlainMix(const std::vector<BenchSource> &abs, size_t iFrame, INDEX ctFrames, std::vector<FLOAT> &afSum,
              SWORD *pswOut) {
  std::fill(afSum.begin(), afSum.end(), 0.0f);
  for (const BenchSource &bs : abs) {
    if (bs.bs_ctChannels == 2) PlainAdd<2>(bs, iFrame, ctFrames, afSum.data());
    else PlainAdd<1>(bs, iFrame, ctFrames, afSum.data());
  }
  for (INDEX i = 0; i < 2 * ctFrames; i++) {
    pswOut[i] = SWORD(std::clamp(std::lrint(afSum[size_t(i)]), -32768L, 32767L));
  }
}

void BM_Mix64VersusPlainLoop(benchmark::State &state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  sfxClearTables();
  // Rings of 8 packets of 2 KB, refilled after every block.
  sfx_ctStreamingPackets = 8;
  sfx_iStreamingPacketSize = 2;
  swmStartupAPI();
  swmPauseOutput(TRUE);
  std::vector<BenchSource> abs = MakeSources();
  StartVoices(abs);

  const INDEX ctBlocks = BENCH_RATE * BENCH_SECONDS / BENCH_BLOCK;
  std::vector<SWORD> aswOut(2 * size_t(BENCH_BLOCK));
  std::vector<FLOAT> afSum(2 * size_t(BENCH_BLOCK));
  std::vector<double> adMix, adPlain;
  // The loudness of both mixes, as a check that the module hears every voice the loop adds.
  double dModuleLevel = 0, dPlainLevel = 0;
  for (auto _ : state) {
    double dMix = 0;
    for (INDEX iBlock = 0; iBlock < ctBlocks; iBlock++) {
      const auto tp0 = std::chrono::steady_clock::now();
      swmMix(aswOut.data(), BENCH_BLOCK);
      dMix += std::chrono::duration<double>(std::chrono::steady_clock::now() - tp0).count();
      benchmark::DoNotOptimize(aswOut.data());
      for (SWORD sw : aswOut) dModuleLevel += std::abs(sw);
      FeedStreams(abs);
      swmUpdateVoices();
    }
    const auto tp1 = std::chrono::steady_clock::now();
    for (INDEX iBlock = 0; iBlock < ctBlocks; iBlock++) {
      PlainMix(abs, size_t(iBlock) * BENCH_BLOCK, BENCH_BLOCK, afSum, aswOut.data());
      benchmark::DoNotOptimize(aswOut.data());
    }
    for (INDEX iBlock = 0; iBlock < ctBlocks; iBlock++) {
      PlainMix(abs, size_t(iBlock) * BENCH_BLOCK, BENCH_BLOCK, afSum, aswOut.data());
      for (SWORD sw : aswOut) dPlainLevel += std::abs(sw);
    }
    const double dPlain = std::chrono::duration<double>(std::chrono::steady_clock::now() - tp1).count();
    adMix.push_back(dMix);
    adPlain.push_back(dPlain);
  }
  const double dSeconds = double(ctBlocks) * BENCH_BLOCK / BENCH_RATE;
  state.counters["realtime_factor"] = dSeconds / benchMedian(adMix);
  state.counters["plain_realtime_factor"] = dSeconds / benchMedian(adPlain);
  state.counters["ratio"] = benchMedian(adPlain) / benchMedian(adMix);
  state.counters["level_ratio"] = dPlainLevel > 0 ? dModuleLevel / dPlainLevel : 0.0;
  swmCleanupModule(nullptr);
}
BENCHMARK(BM_Mix64VersusPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
