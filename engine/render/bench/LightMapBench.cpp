// A light-map bake against the plain per-texel work it does, in one run: the test box's 256 × 256 light map
// (six faces in a 3 × 2 atlas, drawn by a stand-in for the model renderer) under four point lights and a
// directional light, with shadows, without super-sampling and without the occlusion mask. The plain loop
// lights precomputed texel positions and normals of the same atlas with the same lights: distance fall-off
// and cosine for the point lights, cosine for the directional one, each with a 2 × 2 shadow lookup in a depth
// map of the size the bake uses, and saturating colour sums.
//
// Counters: bake_ms and loop_ms, the median milliseconds of one pass of each; ratio, bake over loop; and
// texels_per_s of the bake.

#include "core/base/Quaternion.h"
#include "core/base/Rotation.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/LightMapBaker.h"
#include "engine/render/LightSource.h"
#include "engine/render/TextureBakeTarget.h"
#include "fuzz/targets/BakeScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr INDEX MAP_SIDE = 256;
constexpr INDEX SHADOW_SIDE = 128;
using Clock = std::chrono::steady_clock;

struct CPlainLight {
  Vector3f pl_vPosition;   // for a point light
  Vector3f pl_vDirection;  // towards a directional light
  BOOL pl_bDirectional;
  FLOAT pl_fHotSpot, pl_fFallOff;
  COLOR pl_colDiffuse;
  std::vector<FLOAT> pl_afDepth; // SHADOW_SIDE²
};

// The atlas texel's point on the test box and its normal, or FALSE for a texel between the faces.
BOOL TexelOnBox(INDEX x, INDEX y, Vector3f &vPoint, Vector3f &vNormal) {
  const Vector3f avAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const FLOAT fU = (FLOAT(x) + 0.5f) / MAP_SIDE * 3.0f, fV = (FLOAT(y) + 0.5f) / MAP_SIDE * 2.0f;
  const INDEX iFace = INDEX(fV) * 3 + INDEX(fU);
  const FLOAT fA = ((fU - std::floor(fU)) - 0.05f) / 0.45f - 1.0f, fB = ((fV - std::floor(fV)) - 0.05f) / 0.45f - 1.0f;
  if (iFace > 5 || std::fabs(fA) > 1.0f || std::fabs(fB) > 1.0f) return FALSE;
  const Vector3f n = avAxes[iFace];
  const Vector3f u = iFace < 2 ? Vector3f{0, 1, 0} : Vector3f{1, 0, 0};
  const Vector3f v = iFace < 4 && iFace >= 2 ? Vector3f{0, 0, 1} : (iFace < 2 ? Vector3f{0, 0, 1} : Vector3f{0, 1, 0});
  vPoint = n + u * fA + v * fB;
  vNormal = n;
  return TRUE;
}

FLOAT Lookup2x2(const std::vector<FLOAT> &afDepth, FLOAT fU, FLOAT fV, FLOAT fD) {
  const FLOAT fx = std::clamp(fU, 0.0f, 1.0f) * (SHADOW_SIDE - 1), fy = std::clamp(fV, 0.0f, 1.0f) * (SHADOW_SIDE - 1);
  const INDEX i0 = INDEX(fx), j0 = INDEX(fy);
  const INDEX i1 = std::min(i0 + 1, SHADOW_SIDE - 1), j1 = std::min(j0 + 1, SHADOW_SIDE - 1);
  const FLOAT a = fx - FLOAT(i0), b = fy - FLOAT(j0);
  FLOAT f = 0.0f;
  if (fD <= afDepth[j0 * SHADOW_SIDE + i0]) f += (1 - a) * (1 - b);
  if (fD <= afDepth[j0 * SHADOW_SIDE + i1]) f += a * (1 - b);
  if (fD <= afDepth[j1 * SHADOW_SIDE + i0]) f += (1 - a) * b;
  if (fD <= afDepth[j1 * SHADOW_SIDE + i1]) f += a * b;
  return f;
}

// The texels lit by the plain loop.
void PlainLoop(const std::vector<Vector3f> &avPoints, const std::vector<Vector3f> &avNormals,
               const std::vector<CPlainLight> &apl, std::vector<ULONG> &aulOut) {
  for (size_t i = 0; i < avPoints.size(); i++) {
    const Vector3f &p = avPoints[i], &n = avNormals[i];
    SLONG aslSum[3] = {0, 0, 0};
    for (const CPlainLight &pl : apl) {
      FLOAT fK;
      Vector3f vL;
      if (pl.pl_bDirectional) {
        vL = pl.pl_vDirection;
        fK = mthDot(n, vL);
      } else {
        const Vector3f vD = pl.pl_vPosition - p;
        const FLOAT fDist = std::sqrt(mthDot(vD, vD));
        if (fDist >= pl.pl_fFallOff) continue;
        vL = vD * (1.0f / std::max(fDist, 1e-6f));
        const FLOAT fFall = fDist <= pl.pl_fHotSpot ? 1.0f : (pl.pl_fFallOff - fDist) / (pl.pl_fFallOff - pl.pl_fHotSpot);
        fK = mthDot(n, vL) * fFall;
      }
      if (fK < 0.001f) continue;
      // A projection along the light onto its depth map.
      const FLOAT fU = 0.5f + 0.25f * mthDot(p, Vector3f{vL.y, vL.z, vL.x});
      const FLOAT fV = 0.5f + 0.25f * mthDot(p, Vector3f{vL.z, vL.x, vL.y});
      const FLOAT fD = 0.5f - 0.1f * mthDot(p, vL);
      const FLOAT fVis = Lookup2x2(pl.pl_afDepth, fU, fV, fD);
      if (fVis < 0.001f) continue;
      const SLONG slI = SLONG(std::nearbyint(std::min(fVis * fK * 255.0f, 255.0f)));
      for (INDEX c = 0; c < 3; c++) aslSum[c] += SLONG((pl.pl_colDiffuse >> (8 * c)) & 0xFF) * (slI + 1) >> 8;
    }
    aulOut[i] = 0xFF000000u | ULONG(std::min(aslSum[0], SLONG(255))) | ULONG(std::min(aslSum[1], SLONG(255))) << 8 |
                ULONG(std::min(aslSum[2], SLONG(255))) << 16;
  }
}

void BM_LightMap(benchmark::State &state) {
  static const bool s_bRegistered = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bRegistered;
  const CBakeScene bs;

  const Vector3f avAt[4] = {{3, 2, 0}, {-3, 2, 1}, {0, 3, 3}, {1, -3, -2}};
  std::vector<std::unique_ptr<CPointLightSource>> apls;
  std::vector<CPlainLight> apl;
  for (const Vector3f &v : avAt) {
    auto ppl = std::make_unique<CPointLightSource>();
    ppl->ls_fHotSpot = 1.0f;
    ppl->ls_fFallOff = 10.0f;
    ppl->as_qvRelPlacement = ppl->as_qvAbsPlacement = {Quaternion4f::Identity(), v};
    ppl->Initialize();
    apl.push_back({v, {0, 0, 0}, FALSE, 1.0f, 10.0f, ppl->ls_colDiffuse,
                   std::vector<FLOAT>(SHADOW_SIDE * SHADOW_SIDE, 1.0f)});
    apls.push_back(std::move(ppl));
  }
  // The directional light shines down its −z axis, here turned to shine downwards and a little aside.
  auto pdl = std::make_unique<CDirectionalLightSource>();
  pdl->ls_boxInfluence = {-10, -10, -10, 10, 10, 10};
  Quaternion4f q;
  mthQuaternionFromEuler(q, Vector3f{0.3f, -1.2f, 0.0f});
  pdl->as_qvRelPlacement = pdl->as_qvAbsPlacement = {q, Vector3f{0, 0, 0}};
  pdl->Initialize();
  apl.push_back({{0, 0, 0}, Vector3f{0.3f, 0.9f, 0.3f} * (1.0f / std::sqrt(0.99f)), TRUE, 0.0f, 0.0f,
                 pdl->ls_colDiffuse, std::vector<FLOAT>(SHADOW_SIDE * SHADOW_SIDE, 1.0f)});

  CTextureBakerLightMap tb;
  tb.tb_bAntiAliasing = FALSE;
  tb.tb_bAmbientOcclusion = FALSE;
  std::vector<ULONG> aulTexels(MAP_SIDE * MAP_SIDE, 0);
  CTextureBakeTarget tbt;
  tbt.tbt_pixWidth = MAP_SIDE;
  tbt.tbt_pixHeight = MAP_SIDE;
  tbt.tbt_pulTexels = aulTexels.data();
  tbt.tbt_pmiModel = reinterpret_cast<CModelInstance *>(aulTexels.data()); // read by the stand-ins only
  tbt.tbt_idUVMap = idtFromString("LightMap");

  std::vector<Vector3f> avPoints, avNormals;
  for (INDEX y = 0; y < MAP_SIDE; y++) {
    for (INDEX x = 0; x < MAP_SIDE; x++) {
      Vector3f p, n;
      if (!TexelOnBox(x, y, p, n)) continue;
      avPoints.push_back(p);
      avNormals.push_back(n);
    }
  }
  std::vector<ULONG> aulLoop(avPoints.size());

  std::vector<double> adBake, adLoop;
  for (auto _ : state) {
    const auto tBake = Clock::now();
    tb.Bake(&tbt);
    const auto tLoop = Clock::now();
    PlainLoop(avPoints, avNormals, apl, aulLoop);
    const auto tEnd = Clock::now();
    benchmark::DoNotOptimize(aulTexels.data());
    benchmark::DoNotOptimize(aulLoop.data());
    adBake.push_back(std::chrono::duration<double, std::milli>(tLoop - tBake).count());
    adLoop.push_back(std::chrono::duration<double, std::milli>(tEnd - tLoop).count());
  }
  // The bake must have lit the box: its covered texels keep their alpha.
  const size_t ctLit = size_t(std::count_if(aulTexels.begin(), aulTexels.end(), [](ULONG ul) { return (ul >> 24) != 0; }));
  if (ctLit < avPoints.size() / 2) state.SkipWithError("the bake covered too few texels");
  std::sort(adBake.begin(), adBake.end());
  std::sort(adLoop.begin(), adLoop.end());
  const double dBake = adBake[adBake.size() / 2], dLoop = adLoop[adLoop.size() / 2];
  state.counters["bake_ms"] = dBake;
  state.counters["loop_ms"] = dLoop;
  state.counters["ratio"] = dLoop > 0.0 ? dBake / dLoop : 0.0;
  state.counters["texels_per_s"] = dBake > 0.0 ? double(MAP_SIDE) * MAP_SIDE / (dBake / 1000.0) : 0.0;
  pdl.reset();
  apls.clear();
}
BENCHMARK(BM_LightMap)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace
