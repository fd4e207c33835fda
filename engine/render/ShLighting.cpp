/*
 * Sums coloured light into one nine-coefficient set and evaluates such sets for a normal.
 * Directional light and cube texels both go through AddColorFromDirection, which weights a colour
 * by the basis of its direction, while ambient colour touches coefficient 0 alone. The set is
 * file-wide state, so callers clear it, add contributions, then copy it out. Dark lights multiply
 * what is already there, so their place in that order changes the result.
 */
#include "engine/render/ShLighting.h"

#include "core/base/CodeGuard.h"
#include "engine/gfx/MipMaps.h"
#include "engine/gfx/Texture.h"

#include <cmath>
#include <cstring>

namespace {

Vector4f s_avCurrent[9];
// Filled on the first projection and kept.
Vector3f s_avFaceTable[6][3];
BOOL s_bFaceTableReady = FALSE;

constexpr FLOAT COLOR_SCALE = 0.0039215689f;
// 17/(16π): undoes the 16/17 of the weights and turns the summed radiance into irradiance.
constexpr FLOAT CUBE_SCALE = 0.33820423f;

Vector3f ColorToVector(COLOR col) {
  return {FLOAT((col >> 16) & 0xFF) * COLOR_SCALE, FLOAT((col >> 8) & 0xFF) * COLOR_SCALE,
          FLOAT(col & 0xFF) * COLOR_SCALE};
}

// Leaves w alone, as MultiplyBy does; only clearing and adding a whole set change it.
void AddScaled(Vector4f &v, const Vector3f &vColor, FLOAT f) {
  v.x += vColor.x * f;
  v.y += vColor.y * f;
  v.z += vColor.z * f;
}

void MultiplyBy(Vector4f &v, const Vector3f &vColor) {
  v.x *= vColor.x;
  v.y *= vColor.y;
  v.z *= vColor.z;
}

// The band weights enter here and not in shcEvaluate, so both must keep the same order of terms.
// White light from (0, 0, 1) seen by the normal (0, 0, 1) gives 0.2353 + 0.4706 + 0.1471 · 2 = 1.
void Basis(const Vector3f &d, FLOAT afY[9]) {
  afY[0] = SHC_K0;
  afY[1] = SHC_K1 * d.x;
  afY[2] = SHC_K1 * d.y;
  afY[3] = SHC_K1 * d.z;
  afY[4] = SHC_K2 * d.z * d.x;
  afY[5] = SHC_K2 * d.z * d.y;
  afY[6] = SHC_K2 * d.y * d.x;
  afY[7] = SHC_K3 * (3.0f * d.z * d.z - 1.0f);
  afY[8] = SHC_K4 * (d.x * d.x - d.y * d.y);
}

// Expects a unit direction: the constant terms do not scale with its length, so another length
// would distort the balance between bands.
void AddColorFromDirection(const Vector3f &vColor, const Vector3f &vDir) {
  FLOAT afY[9];
  Basis(vDir, afY);
  for (INDEX i = 0; i < 9; i++) AddScaled(s_avCurrent[i], vColor, afY[i]);
}

BOOL IsZero(const Vector3f &v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Each face's direction is base + s·vS + t·vT, which gives the table (1, −t, s), (−1, −t, −s), (s, 1, −t),
// (s, −1, t), (s, −t, −1), (−s, −t, 1).
void EnsureFaceTable() {
  if (s_bFaceTableReady) return;
  static const FLOAT afTable[6][9] = {
      {1, 0, 0, 0, 0, 1, 0, -1, 0},  {-1, 0, 0, 0, 0, -1, 0, -1, 0}, {0, 1, 0, 1, 0, 0, 0, 0, -1},
      {0, -1, 0, 1, 0, 0, 0, 0, 1},  {0, 0, -1, 1, 0, 0, 0, -1, 0},  {0, 0, 1, -1, 0, 0, 0, -1, 0},
  };
  for (INDEX f = 0; f < 6; f++) {
    for (INDEX j = 0; j < 3; j++) {
      s_avFaceTable[f][j] = {afTable[f][j * 3 + 0], afTable[f][j * 3 + 1], afTable[f][j * 3 + 2]};
    }
  }
  s_bFaceTableReady = TRUE;
}

// One report per run for every kind of refused cube content.
void ReportRefusedCube() { DBG_CODEGUARD_ONCE(); }

} // namespace

void shcClear() {
  for (Vector4f &v : s_avCurrent) v = Vector4f{};
}

void shcGet(Vector4f avSHC[9]) {
  for (INDEX i = 0; i < 9; i++) avSHC[i] = s_avCurrent[i];
}

// The colour goes in without SHC_K0, because shcEvaluate multiplies coefficient 0 by 1 and so
// returns it unchanged for every normal.
void shcAddAmbient(COLOR col, BOOL bDarkLight) {
  const Vector3f vColor = ColorToVector(col);
  if (bDarkLight) {
    MultiplyBy(s_avCurrent[0], vColor);
  } else {
    AddScaled(s_avCurrent[0], vColor, 1.0f);
  }
}

void shcAddSet(const Vector4f avSHC[9]) {
  for (INDEX i = 0; i < 9; i++) {
    s_avCurrent[i].x += avSHC[i].x;
    s_avCurrent[i].y += avSHC[i].y;
    s_avCurrent[i].z += avSHC[i].z;
    s_avCurrent[i].w += avSHC[i].w;
  }
}

void shcAddDirectional(COLOR col, const Vector3f &vDir, BOOL bDarkLight) {
  // Without this test a zero direction would still add the constant terms of the basis. It also
  // stops a dark light.
  if (IsZero(vDir)) return;
  const Vector3f vColor = ColorToVector(col);
  if (bDarkLight) {
    for (Vector4f &v : s_avCurrent) MultiplyBy(v, vColor);
    return;
  }
  AddColorFromDirection(vColor, vDir);
}

// Undoes an earlier add up to rounding, provided no dark light has scaled the set in between.
void shcSubtractDirectional(COLOR col, const Vector3f &vDir) {
  if (IsZero(vDir)) return;
  AddColorFromDirection(-ColorToVector(col), vDir);
}

void shcAddCubePixels(const COLOR *pcolPixels, SQUAD ctPixels, PIX pixWidth, PIX pixHeight, BOOL bMipChains,
                      FLOAT fScale) {
  if (pcolPixels == nullptr || pixWidth < 1 || pixHeight < 1) {
    ReportRefusedCube();
    return;
  }
  const SQUAD ctFace = SQUAD(pixWidth) * SQUAD(pixHeight);
  const SQUAD ctStride = bMipChains ? texCountChainPixels(pixWidth, pixHeight) : ctFace;
  // The last face needs only its first level, but content is always whole faces: ask for six strides.
  if (ctStride < ctFace || ctPixels < ctStride * 6) {
    ReportRefusedCube();
    return;
  }
  EnsureFaceTable();
  // A texel covers 4 / ctFace of the face's 2 x 2 square. Over a uniform white cube at scale 1 the
  // weights sum to about 4π · 17/(16π) = 4.25, which SHC_K0 turns into 1.
  const FLOAT fWeight = 4.0f / FLOAT(ctFace) * fScale * CUBE_SCALE;
  for (INDEX f = 0; f < 6; f++) {
    const COLOR *pcolFace = pcolPixels + ctStride * f;
    const Vector3f &vBase = s_avFaceTable[f][0];
    const Vector3f &vS = s_avFaceTable[f][1];
    const Vector3f &vT = s_avFaceTable[f][2];
    for (PIX x = 0; x < pixWidth; x++) {
      // Samples texel centres: a width of 4 gives s = -0.75, -0.25, 0.25, 0.75. Below, t runs the
      // other way, from positive in the first row to negative in the last.
      const FLOAT s = 2.0f * (FLOAT(x) + 0.5f) / FLOAT(pixWidth) - 1.0f;
      for (PIX y = 0; y < pixHeight; y++) {
        const FLOAT t = 1.0f - 2.0f * (FLOAT(y) + 0.5f) / FLOAT(pixHeight);
        const Vector3f d = vBase + vS * s + vT * t;
        // The inverse length of d; its cube is the solid angle per unit of face area, 1 at the
        // centre and about 0.19 at a corner.
        const FLOAT r = 1.0f / std::sqrt(1.0f + s * s + t * t);
        const FLOAT fTexelWeight = r * r * r * fWeight;
        const COLOR col = pcolFace[SQUAD(y) * pixWidth + x];
        AddColorFromDirection(ColorToVector(col) * fTexelWeight, d * r);
      }
    }
  }
}

void shcAddCubeMap(CTexture *ptex, FLOAT fScale) {
  if (ptex == nullptr || !ptex->IsCubeMap()) {
    ReportRefusedCube();
    return;
  }
  const PIX pixWidth = ptex->GetWidth();
  const PIX pixHeight = ptex->GetHeight();
  const COLOR *pcol = ptex->LockPixels(TRUE);
  if (pcol == nullptr || pixWidth < 1 || pixHeight < 1) {
    ReportRefusedCube();
    return;
  }
  // The resident copy always holds every face's complete chain, whatever the stored content has.
  const SQUAD ctPixels = texCountChainPixels(pixWidth, pixHeight) * 6;
  shcAddCubePixels(pcol, ctPixels, pixWidth, pixHeight, TRUE, fScale);
}

// The sum is not clamped: a normal 120 degrees away from a single white light gives about -0.04.
Vector3f shcEvaluate(const Vector4f avSHC[9], const Vector3f &vNormal) {
  const Vector3f &n = vNormal;
  const FLOAT afY[9] = {1.0f, n.x, n.y, n.z, n.z * n.x, n.z * n.y, n.y * n.x, 3.0f * n.z * n.z - 1.0f,
                        n.x * n.x - n.y * n.y};
  Vector3f v{};
  for (INDEX i = 0; i < 9; i++) v = v + Vector3f{avSHC[i].x, avSHC[i].y, avSHC[i].z} * afY[i];
  return v;
}
