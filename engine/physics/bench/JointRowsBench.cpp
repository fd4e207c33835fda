// Building the constraint rows of many joints, as a solver does once a step: 1,000 hinges between 1,001
// seeded bodies in a chain, each hinge with stops and a motor (eight rows at most), into one preset equation
// system; and the same number of ball joints (three rows each).
//
// Counters: time_per_joint, the CPU time of one joint's build; rows, the rows one pass writes.

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/HingeJoint.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr INDEX CT_JOINTS = 1000;

class CChain {
public:
  template <class T> explicit CChain(T *) {
    static const bool s_bRegistered = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("Engine");
      return true;
    }();
    (void)s_bRegistered;
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<FLOAT> dist(-1.0f, 1.0f);
    const INDEX ctBodies = CT_JOINTS + 1;
    const INDEX ctRows = CT_JOINTS * 8;
    ch_eqs.eqs_mJacobianSrc.Resize(ctRows, 6);
    ch_eqs.eqs_mJacobianDst.Resize(ctRows, 6);
    for (VectorXf *pv : {&ch_eqs.eqs_vRhs, &ch_eqs.eqs_vLow, &ch_eqs.eqs_vHigh, &ch_eqs.eqs_vCsp, &ch_eqs.eqs_vCfm})
      pv->Resize(ctRows);
    ch_eqs.eqs_mBodyPlacements.Resize(ctBodies, 7);
    ch_eqs.eqs_vBodyVelocities.Resize(ctBodies * 6);
    ch_eqs.eqs_fStep = 0.01f;
    for (INDEX i = 0; i < ctBodies; i++) {
      std::unique_ptr<CDynamicBody> pbo = std::make_unique<CDynamicBody>();
      pbo->bo_iSolverIndex = i;
      Quaternion4f q{dist(rng), dist(rng), dist(rng), dist(rng)};
      const FLOAT fLength = std::sqrt(mthDot(q, q));
      q = {q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength};
      const FLOAT afRow[7] = {dist(rng), dist(rng), dist(rng), q.x, q.y, q.z, q.w};
      for (INDEX c = 0; c < 7; c++) ch_eqs.eqs_mBodyPlacements.At(i, c) = afRow[c];
      ch_apbo.push_back(std::move(pbo));
    }
    for (INDEX i = 0; i < CT_JOINTS; i++) {
      std::unique_ptr<T> pjo = std::make_unique<T>();
      pjo->jo_pboSrc = ch_apbo[i].get();
      pjo->jo_pboDst = ch_apbo[i + 1].get();
      pjo->SetPlacements({Quaternion4f::Identity(), {0, 0.5f, 0}}, {Quaternion4f::Identity(), {0, -0.5f, 0}});
      if constexpr (std::is_same_v<T, CHingeJoint>) {
        pjo->jo_jolAxisLimit.jol_fLoStop = -0.5f;
        pjo->jo_jolAxisLimit.jol_fHiStop = 0.5f;
        pjo->jo_jolAxisLimit.jol_fFmax = 10.0f;
        pjo->jo_jolAxisLimit.jol_fVelocity = 1.0f;
      }
      ch_apjo.push_back(std::move(pjo));
    }
  }
  ~CChain() {
    // The joints name the bodies but are in no list: forget them before either goes.
    for (auto &pjo : ch_apjo) pjo->jo_pboSrc = pjo->jo_pboDst = nullptr;
  }
  INDEX BuildAll() {
    ch_eqs.eqs_iEquation = 0;
    for (auto &pjo : ch_apjo) ch_eqs.eqs_iEquation += pjo->BuildEquations(ch_eqs);
    return ch_eqs.eqs_iEquation;
  }

  CEquationSystem ch_eqs;
  std::vector<std::unique_ptr<CBody>> ch_apbo;
  std::vector<std::unique_ptr<CJoint>> ch_apjo;
};

template <class T> void BuildRows(benchmark::State &state) {
  CChain ch(static_cast<T *>(nullptr));
  INDEX ctRows = 0;
  for (auto _ : state) {
    ctRows = ch.BuildAll();
    benchmark::DoNotOptimize(ctRows);
  }
  state.counters["rows"] = double(ctRows);
  state.counters["time_per_joint"] =
      benchmark::Counter(double(CT_JOINTS) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HingeRows(benchmark::State &state) { BuildRows<CHingeJoint>(state); }
void BM_BallRows(benchmark::State &state) { BuildRows<CBallJoint>(state); }

BENCHMARK(BM_HingeRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BallRows)->Unit(benchmark::kMicrosecond);

} // namespace
