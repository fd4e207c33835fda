// The evaluation of animation queues against the plain work it does, in one run: 1,000 queues, each with two
// lists of a looping 120-frame animation at 30 frames per second (an older list in full and a newer one
// half faded in over it), evaluated for a 50-bone query of positions and rotations while the clock advances
// by a sixtieth of a second per pass. The animation keys every bone's position and rotation every 4 frames.
// One pass of the loop does, for the same queues and times, the same frame arithmetic, key search,
// interpolations and blends over the same key arrays, without queues, samples, lookup rows or queries; both
// must give the same results.
//
// Counters: eval_ms and loop_ms, the median milliseconds of one pass of each over all queues, and ratio,
// eval over loop.

#include "core/base/Memory.h"
#include "engine/model/AnimClock.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/AnimQueue.h"
#include "engine/model/AnimSet.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr INDEX CT_QUEUES = 1000;
constexpr INDEX CT_BONES = 50;
constexpr INDEX CT_FRAMES = 120;
constexpr INDEX KEY_STEP = 4;
constexpr FLOAT FRAMES_PER_SECOND = 30.0f;
constexpr DOUBLE START_SECONDS = 1000.0;   // the clock of the first pass
constexpr DOUBLE NEWER_START = 500.0;      // the newer lists start here and fade in over 1000 s
constexpr FLOAT NEWER_FADE = 1000.0f;
using Clock = std::chrono::steady_clock;

Time TimeOf(DOUBLE dSeconds) { return Time{SQUAD(dSeconds * 4294967296.0)}; }

class CBenchQueue : public CAnimQueue {
public:
  CAnimHost *GetAnimHost() override { return bq_pah; }
  CAnimHost *GetSamplingHost() override { return bq_pah; }
  CAnimHost *bq_pah = nullptr;
};

// What the plain loop knows of a queue: per list its start, offset and fade.
struct CPlainList {
  Time pl_tmStart;
  FLOAT pl_fOffset;
  FLOAT pl_fOoFade; // 0 for a list in full
};

class CScene {
public:
  CScene() {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    CAnimation *pan = memNew<CAnimation>();
    pan->an_idAnimationName = IDENT("BenchRun");
    pan->an_iFirstFrame = 0;
    pan->an_iLastFrame = CT_FRAMES - 1;
    pan->an_fFramesPerSec = FRAMES_PER_SECOND;
    pan->an_fSecPerFrame = 1.0f / FRAMES_PER_SECOND;
    for (INDEX iBone = 0; iBone < CT_BONES; iBone++) {
      const std::string strBone = "BenchBone" + std::to_string(iBone);
      CVec3AnimEnvelope *pvae = memNew<CVec3AnimEnvelope>();
      CQuatAnimEnvelope *pqae = memNew<CQuatAnimEnvelope>();
      pvae->ae_idTargetName = pqae->ae_idTargetName = IDENT(strBone.c_str());
      const INDEX ctKeys = CT_FRAMES / KEY_STEP;
      pvae->ae_aafKeyFrames.New(ctKeys);
      pqae->ae_aafKeyFrames.New(ctKeys);
      for (INDEX iKey = 0; iKey < ctKeys; iKey++) {
        const FLOAT fPhase = FLOAT(iKey) * 0.7f + FLOAT(iBone) * 0.3f;
        pvae->ae_aafKeyFrames[iKey].af_iFrameNumber = iKey * KEY_STEP;
        pvae->ae_aafKeyFrames[iKey].af_Value = {std::sin(fPhase), std::cos(fPhase), FLOAT(iBone) * 0.1f};
        pqae->ae_aafKeyFrames[iKey].af_iFrameNumber = iKey * KEY_STEP;
        const FLOAT fHalf = fPhase * 0.5f;
        pqae->ae_aafKeyFrames[iKey].af_Value = {0.0f, std::sin(fHalf), 0.0f, std::cos(fHalf)};
      }
      pan->an_caeAnimEnvelopes.Add(pvae);
      pan->an_caeAnimEnvelopes.Add(pqae);
      sc_apvae.push_back(pvae);
      sc_apqae.push_back(pqae);
    }
    sc_pas = memNew<CAnimSet>();
    sc_pas->as_canAnimations.Add(pan);
    BuildLookupTables(sc_pas);
    sc_pan = pan;
    sc_ah.ah_aasiAnimSets.New(1);
    sc_ah.ah_aasiAnimSets[0].asi_pasAnimSet = sc_pas.Get();

    // The query's names sorted as the lookup rows, with the bone index of each.
    for (const EnvelopeLookup &el : pan->an_aelEnvelopeLookupTable) {
      sc_eq.eq_aidEnvelopes.Push(el.el_idEnvelopeName);
      sc_eq.eq_apePositions.Push(CPositionEval());
      sc_eq.eq_areRotations.Push(CRotationEval());
      sc_aiBoneOfName.push_back(el.el_aiEnvIndices[AET_POSITION] / 2);
    }

    sc_aq.resize(CT_QUEUES);
    for (INDEX iQueue = 0; iQueue < CT_QUEUES; iQueue++) {
      CBenchQueue &bq = sc_aq[size_t(iQueue)];
      bq.bq_pah = &sc_ah;
      const FLOAT fOffsetOld = FLOAT(iQueue % 97) * 0.031f;
      const FLOAT fOffsetNew = FLOAT(iQueue % 89) * 0.047f;
      aniSetAnimationTime(Time{});
      bq.PlayAnimation(bq.NewPlayedList(0.0f), pan->an_idAnimationName, 1.0f, 1.0f, fOffsetOld, PAF_LOOPING, 0);
      aniSetAnimationTime(TimeOf(NEWER_START));
      bq.PlayAnimation(bq.NewPlayedList(NEWER_FADE), pan->an_idAnimationName, 1.0f, 1.0f, fOffsetNew, PAF_LOOPING, 0);
      sc_aapl.push_back({{Time{}, fOffsetOld, 0.0f}, {TimeOf(NEWER_START), fOffsetNew, 1.0f / NEWER_FADE}});
    }
  }

  Ptr<CAnimSet> sc_pas;
  CAnimation *sc_pan = nullptr;
  CAnimHost sc_ah;
  std::vector<CBenchQueue> sc_aq;
  std::vector<std::vector<CPlainList>> sc_aapl;
  std::vector<CVec3AnimEnvelope *> sc_apvae;
  std::vector<CQuatAnimEnvelope *> sc_apqae;
  CEvaluationQuery sc_eq;
  std::vector<INDEX> sc_aiBoneOfName;
};

CScene &Scene() {
  static CScene s_scene;
  return s_scene;
}

// The plain key search: the proportional guess, then the scan.
template <class Frame> INDEX PlainSearch(const Frame *paf, INDEX ctKeys, FLOAT fOoSpan, INDEX iFirst, INDEX iFrame) {
  const DOUBLE dGuess = DOUBLE(FLOAT(FLOAT(iFrame - iFirst) * fOoSpan) * FLOAT(ctKeys));
  INDEX i = dGuess >= DOUBLE(ctKeys - 1) ? ctKeys - 1 : (dGuess > 0.0 ? INDEX(dGuess) : 0);
  if (paf[i].af_iFrameNumber == iFrame) return i;
  if (paf[i].af_iFrameNumber > iFrame) {
    while (i > 0 && paf[i].af_iFrameNumber > iFrame) i--;
    return i;
  }
  while (i + 1 < ctKeys && paf[i + 1].af_iFrameNumber <= iFrame) i++;
  return i;
}

// The key pair around a looping sample and the blend factor, as the evaluation forms it.
template <class Frame>
void PlainPair(const CAnimEnvelope &ae, const CStaticArray<Frame> &aaf, FLOAT fFrame, INDEX iFrame, INDEX &i,
               INDEX &j, FLOAT &fT) {
  const INDEX ctKeys = aaf.Count();
  const Frame *paf = aaf.begin();
  i = PlainSearch(paf, ctKeys, ae.ae_fOoFrameNum, ae.ae_iFirstFrame, iFrame);
  j = i + 1 < ctKeys ? i + 1 : 0;
  const FLOAT fI = FLOAT(paf[i].af_iFrameNumber), fJ = FLOAT(paf[j].af_iFrameNumber);
  const FLOAT fSpan = fJ > fI ? fJ - fI : FLOAT(CT_FRAMES) - fI + fJ;
  fT = std::clamp((fFrame - fI) / fSpan, 0.0f, 1.0f);
}

Vector3f PlainLerp(const Vector3f &a, const Vector3f &b, FLOAT f) {
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

Quaternion4f PlainSlerp(const Quaternion4f &qA, const Quaternion4f &qB, FLOAT fT) {
  Quaternion4f q = qB;
  FLOAT fDot = qA.x * qB.x + qA.y * qB.y + qA.z * qB.z + qA.w * qB.w;
  if (fDot < 0.0f) {
    q = {-qB.x, -qB.y, -qB.z, -qB.w};
    fDot = -fDot;
  }
  FLOAT fA = 1.0f - fT, fB = fT;
  if (fDot < 0.99f) {
    const FLOAT fTheta = std::acos(fDot);
    const FLOAT fOoSin = 1.0f / std::sin(fTheta);
    fA = std::sin((1.0f - fT) * fTheta) * fOoSin;
    fB = std::sin(fT * fTheta) * fOoSin;
  }
  return {qA.x * fA + q.x * fB, qA.y * fA + q.y * fB, qA.z * fA + q.z * fB, qA.w * fA + q.w * fB};
}

// One queue's results through the plain loop, in the query's order.
void PlainQueue(CScene &sc, const std::vector<CPlainList> &apl, std::vector<Vector3f> &av, std::vector<Quaternion4f> &aq) {
  const INDEX ctNames = INDEX(sc.sc_aiBoneOfName.size());
  std::vector<Vector3f> avTemp(size_t(ctNames), Vector3f{0, 0, 0});
  std::vector<Quaternion4f> aqTemp(size_t(ctNames), Quaternion4f::Identity());
  av.assign(size_t(ctNames), Vector3f{0, 0, 0});
  aq.assign(size_t(ctNames), Quaternion4f::Identity());
  for (const CPlainList &pl : apl) {
    const DOUBLE dAge = DOUBLE(aniCurrentTime.value - pl.pl_tmStart.value) / 4294967296.0;
    const FLOAT fListWeight = pl.pl_fOoFade == 0.0f ? 1.0f : FLOAT(dAge * DOUBLE(pl.pl_fOoFade));
    const DOUBLE t = dAge + DOUBLE(pl.pl_fOffset);
    DOUBLE r = std::fmod(DOUBLE(FRAMES_PER_SECOND) * t, DOUBLE(CT_FRAMES));
    if (r < 0.0) r += CT_FRAMES;
    const FLOAT fFrame = FLOAT(r);
    const INDEX iFrame = INDEX(std::clamp(std::floor(r), 0.0, DOUBLE(CT_FRAMES - 1)));
    for (INDEX iName = 0; iName < ctNames; iName++) {
      const INDEX iBone = sc.sc_aiBoneOfName[size_t(iName)];
      const CVec3AnimEnvelope &vae = *sc.sc_apvae[size_t(iBone)];
      const CQuatAnimEnvelope &qae = *sc.sc_apqae[size_t(iBone)];
      INDEX i, j;
      FLOAT fT;
      PlainPair(vae, vae.ae_aafKeyFrames, fFrame, iFrame, i, j, fT);
      const Vector3f v = PlainLerp(vae.ae_aafKeyFrames.begin()[i].af_Value, vae.ae_aafKeyFrames.begin()[j].af_Value, fT);
      avTemp[size_t(iName)] = PlainLerp(avTemp[size_t(iName)], v, 1.0f);
      PlainPair(qae, qae.ae_aafKeyFrames, fFrame, iFrame, i, j, fT);
      const Quaternion4f q = PlainSlerp(qae.ae_aafKeyFrames.begin()[i].af_Value, qae.ae_aafKeyFrames.begin()[j].af_Value, fT);
      aqTemp[size_t(iName)] = PlainSlerp(aqTemp[size_t(iName)], q, 1.0f);
    }
    for (INDEX iName = 0; iName < ctNames; iName++) {
      if (fListWeight >= 1.0f) {
        av[size_t(iName)] = avTemp[size_t(iName)];
        aq[size_t(iName)] = aqTemp[size_t(iName)];
      } else {
        av[size_t(iName)] = PlainLerp(av[size_t(iName)], avTemp[size_t(iName)], fListWeight);
        aq[size_t(iName)] = PlainSlerp(aq[size_t(iName)], aqTemp[size_t(iName)], fListWeight);
      }
    }
  }
}

void BM_AnimationEvaluation(benchmark::State &state) {
  CScene &sc = Scene();
  std::vector<double> adEvalMs, adLoopMs;
  std::vector<Vector3f> avEval(size_t(CT_QUEUES) * CT_BONES), avLoop(avEval.size());
  std::vector<Quaternion4f> aqEval(avEval.size()), aqLoop(avEval.size());
  std::vector<Vector3f> av;
  std::vector<Quaternion4f> aq;
  DOUBLE dClock = START_SECONDS;
  for (auto _ : state) {
    dClock += 1.0 / 60.0;
    aniSetAnimationTime(TimeOf(dClock));
    auto t0 = Clock::now();
    CEvaluationQuery &eq = sc.sc_eq;
    for (INDEX iQueue = 0; iQueue < CT_QUEUES; iQueue++) {
      for (CPositionEval &pe : eq.eq_apePositions) pe.er_vTemporary = pe.er_vResult = pe.er_vDefault;
      for (CRotationEval &re : eq.eq_areRotations) re.er_vTemporary = re.er_vResult = re.er_vDefault;
      aniBeginEvaluation(&sc.sc_aq[size_t(iQueue)]);
      aniEvaluate(eq);
      aniEndEvaluation();
      for (INDEX i = 0; i < CT_BONES; i++) {
        avEval[size_t(iQueue * CT_BONES + i)] = eq.eq_apePositions[i].er_vResult;
        aqEval[size_t(iQueue * CT_BONES + i)] = eq.eq_areRotations[i].er_vResult;
      }
    }
    adEvalMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

    t0 = Clock::now();
    for (INDEX iQueue = 0; iQueue < CT_QUEUES; iQueue++) {
      PlainQueue(sc, sc.sc_aapl[size_t(iQueue)], av, aq);
      std::copy(av.begin(), av.end(), avLoop.begin() + iQueue * CT_BONES);
      std::copy(aq.begin(), aq.end(), aqLoop.begin() + iQueue * CT_BONES);
    }
    adLoopMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(avEval.data());
    benchmark::DoNotOptimize(avLoop.data());
    if (avEval != avLoop || aqEval != aqLoop) state.SkipWithError("the evaluation and the plain loop differ");
  }
  std::sort(adEvalMs.begin(), adEvalMs.end());
  std::sort(adLoopMs.begin(), adLoopMs.end());
  const double dEval = adEvalMs.empty() ? 0.0 : adEvalMs[adEvalMs.size() / 2];
  const double dLoop = adLoopMs.empty() ? 0.0 : adLoopMs[adLoopMs.size() / 2];
  state.counters["eval_ms"] = dEval;
  state.counters["loop_ms"] = dLoop;
  state.counters["ratio"] = dLoop > 0.0 ? dEval / dLoop : 0.0;
}
BENCHMARK(BM_AnimationEvaluation)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace
