/*
 * Collects the lights that reach one object into global lists, in that object's space, then
 * reduces them to a dominant directional light and a coefficient set. renSetLitObject has to run
 * first, because the add functions transform and cull against its placement and box. The compute
 * step empties the state, lets the hook or the default light fill it, and feeds the evaluated
 * lights to the accumulator of ShLighting. That accumulator ends up with the full set and
 * s_avSaved with the set lacking the dominant light, so both must be read before the next object
 * is computed.
 */
#include "engine/render/ObjectLighting.h"

#include "core/base/MathFunctions.h"
#include "core/base/Rotation.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Vector.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/render/ShLighting.h"

#include <cmath>
#include <cstring>

namespace {

constexpr FLOAT FULL_CIRCLE = 2.0f * MTH_PI;
// White leaves a colour unchanged when multiplied in, so it is to dark lights what 0 is to lights
// that add.
constexpr COLOR DARK_NEUTRAL = 0x00FFFFFF;

// Positions and directions are in object space. lr_vDirection points towards the light, except in
// a spot record, where it holds the cone axis.
struct LightRecord {
  Vector3f lr_vPosition;
  Vector3f lr_vDirection;
  COLOR lr_col = 0;
  FLOAT lr_fHotSpot = 0.0f;
  FLOAT lr_fFallOff = 0.0f;
  FLOAT lr_fInnerAngle = FULL_CIRCLE;
  FLOAT lr_fOuterAngle = FULL_CIRCLE;
  UBYTE lr_ubKind = 0;
  UBYTE lr_ubDark = 0;
  // Marks a record made by the default construction, so that a record never filled in stands out in a
  // memory dump.
  UWORD lr_uwMarker = 0xDEAD;
};

struct DirectionRecord {
  Vector3f dr_vDirection;
  COLOR dr_col = 0;
};

// A list whose storage is kept when it is emptied: the used count lives beside the array.
template <class T> struct ReusedList {
  CStaticStackArray<T> rl_aStorage;
  INDEX rl_ctUsed = 0;

  // A reused slot still holds its earlier record, so the caller must set every field read later
  // for that kind of light. A directional record may leave ranges and angles stale, since
  // renGetObjectLight returns before using them.
  T &Append() {
    if (rl_ctUsed == rl_aStorage.Count()) rl_aStorage.Push(T());
    return rl_aStorage[rl_ctUsed++];
  }
};

struct LitObject {
  Matrix34f lo_mPlacement = Matrix34f::Identity();
  Matrix34f lo_mInverse = Matrix34f::Identity();
  Box3f lo_box = Box3f::Empty();
  Vector3f lo_vCenter;
  Vector3f lo_vReference;
  Vector3f lo_vSize{MTH_INFINITY, MTH_INFINITY, MTH_INFINITY};
  // Infinite until renSetLitObject runs, so that a box light at a finite distance is not culled
  // before then.
  FLOAT lo_fRadius2 = MTH_INFINITY;
};

LitObject s_lo;
ReusedList<LightRecord> s_lights;
ReusedList<DirectionRecord> s_ordinary;
ReusedList<DirectionRecord> s_dark;
COLOR s_colAmbient = 0;
Vector4f s_avPrecomputed[9];
Vector3f s_vMainDirection;
COLOR s_colMain = 0;
// Holds the full set during the reduction and the set without the main light after it.
Vector4f s_avSaved[9];
FObjectLightsHook s_pfHook = nullptr;

// A zero vector stays zero, because the approximate root below gives a large but finite number for
// 0.
Vector3f FastNormalize(const Vector3f &v) { return v * renFastInverseSqrt(mthDot(v, v)); }

Vector3f RotateIntoObject(const Vector3f &v) { return s_lo.lo_mInverse.GetRotation() * v; }

FLOAT SquaredDistance(const Vector3f &a, const Vector3f &b) {
  const Vector3f d = a - b;
  return mthDot(d, d);
}

// Nearest integer, ties to even (the current rounding mode), as a colour factor.
INDEX RoundFactor(FLOAT f) { return INDEX(std::nearbyint(f)); }

// A NaN angle counts as no cone; others are clamped to the full circle.
void ClampAngles(FLOAT fInner, FLOAT fOuter, FLOAT &fInnerOut, FLOAT &fOuterOut) {
  fInnerOut = std::isnan(fInner) ? FULL_CIRCLE : fInner < 0.0f ? 0.0f : fInner > FULL_CIRCLE ? FULL_CIRCLE : fInner;
  fOuterOut = std::isnan(fOuter) || fOuter > FULL_CIRCLE ? FULL_CIRCLE : fOuter;
  // With the outer angle never below the inner one, the blend between the two cones cannot run
  // backwards.
  if (fOuterOut < fInnerOut) fOuterOut = fInnerOut;
}

BOOL IsZero(const Vector3f &v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

FLOAT Channel(COLOR col, INDEX iShift) { return FLOAT((col >> iShift) & 0xFF); }

void SetCurrentSet(const Vector4f av[9]) {
  shcClear();
  shcAddSet(av);
}

} // namespace

FLOAT renFastInverseSqrt(FLOAT fX) {
  ULONG ulBits;
  std::memcpy(&ulBits, &fX, sizeof(ulBits));
  // Shifting halves the exponent and the subtraction negates it, which gives a first guess for the
  // Newton step to refine. For 4 the guess is about 0.4831 and the result about 0.4992, so vectors
  // normalised with it are only nearly unit length.
  ulBits = 0x5F3759DFu - (ulBits >> 1);
  FLOAT fY;
  std::memcpy(&fY, &ulBits, sizeof(fY));
  return fY * (1.5f - 0.5f * fX * fY * fY);
}

FObjectLightsHook renSetObjectLightsHook(FObjectLightsHook pfHook) {
  const FObjectLightsHook pfOld = s_pfHook;
  s_pfHook = pfHook;
  return pfOld;
}

void renSetLitObject(const Matrix34f &mPlacement, const Box3f &boxObject) {
  s_lo.lo_mPlacement = mPlacement;
  mthMatrix34Inverse(s_lo.lo_mInverse, mPlacement);
  s_lo.lo_box = boxObject;
  s_lo.lo_vCenter = boxObject.GetCenter();
  s_lo.lo_vReference = s_lo.lo_vCenter + mPlacement.GetTranslation();
  s_lo.lo_vSize = boxObject.GetSize();
  // A quarter of the squared diagonal is the squared radius of the sphere round the box: a size of
  // 2, 2, 1 gives 9 × 0.25 = 2.25.
  s_lo.lo_fRadius2 = mthDot(s_lo.lo_vSize, s_lo.lo_vSize) * 0.25f;
}

void renGetLitObject(Matrix34f &mPlacement, Box3f &boxObject) {
  mPlacement = s_lo.lo_mPlacement;
  boxObject = s_lo.lo_box;
}

// The lit object is kept, since the lights gathered next are placed against it.
void renResetObjectLights() {
  s_colAmbient = 0;
  s_lights.rl_ctUsed = 0;
  s_colMain = 0;
  s_vMainDirection = Vector3f{};
  for (Vector4f &v : s_avPrecomputed) v = Vector4f{};
}

// The order of calls matters: a dark light scales only what has been gathered before it. Black
// dark ambient followed by an ordinary 0x202020 leaves 0x202020, the reverse order leaves 0.
void renCombineAmbient(COLOR col, BOOL bDark) {
  s_colAmbient = bDark ? colMultiply(s_colAmbient, col) : colAddSaturate(s_colAmbient, col);
}

INDEX renCountObjectLights() { return s_lights.rl_ctUsed; }
COLOR renGetObjectAmbient() { return s_colAmbient; }

BOOL renAddDirectionalLight(COLOR colDiffuse, COLOR colAmbient, const Vector3f &vDirection, BOOL bDarkLight) {
  LightRecord &lr = s_lights.Append();
  lr.lr_vDirection = FastNormalize(RotateIntoObject(-vDirection));
  lr.lr_col = colDiffuse;
  lr.lr_ubKind = OLK_DIRECTIONAL;
  lr.lr_ubDark = bDarkLight ? 1 : 0;
  renCombineAmbient(colAmbient, bDarkLight);
  return TRUE;
}

BOOL renAddBoxLight(COLOR colDiffuse, COLOR colAmbient, const Vector3f &vDirection, const Vector3f &vPosition,
                    const Box3f &boxInfluence) {
  Matrix33f mFrame;
  mthMatrixFromDirection(mFrame, -vDirection);
  const Vector3f vA{mFrame.m00, mFrame.m10, mFrame.m20};
  const Vector3f vB{mFrame.m01, mFrame.m11, mFrame.m21};
  const Vector3f vOffset = s_lo.lo_vReference - vPosition;
  // The third axis is the reversed direction as passed in, so vDirection must be of unit length
  // for that coordinate to be a true distance.
  const FLOAT afCoord[3] = {mthDot(vOffset, vA), mthDot(vOffset, vB), mthDot(vOffset, -vDirection)};
  const FLOAT afMin[3] = {boxInfluence.x0, boxInfluence.y0, boxInfluence.z0};
  const FLOAT afMax[3] = {boxInfluence.x1, boxInfluence.y1, boxInfluence.z1};
  FLOAT fDistance2 = 0.0f;
  for (INDEX i = 0; i < 3; i++) {
    if (afCoord[i] < afMin[i]) fDistance2 += (afCoord[i] - afMin[i]) * (afCoord[i] - afMin[i]);
    if (afCoord[i] > afMax[i]) fDistance2 += (afCoord[i] - afMax[i]) * (afCoord[i] - afMax[i]);
  }
  // Written so that a distance that is not a number does not reach the object either.
  if (!(fDistance2 <= s_lo.lo_fRadius2)) return FALSE;
  // Outside the box the light fades with the distance over the object's radius. A squared ratio of
  // 0.25 gives (1 − 0.5) × 255 = 127.5, rounded to 128, so both colours are multiplied by
  // 0x808080.
  if (fDistance2 > 0.0f) {
    const INDEX iGrey = RoundFactor((1.0f - std::sqrt(fDistance2 / s_lo.lo_fRadius2)) * 255.0f);
    const COLOR colGrey = COLOR(iGrey) * 0x010101u;
    colDiffuse = colMultiply(colDiffuse, colGrey);
    colAmbient = colMultiply(colAmbient, colGrey);
  }
  return renAddDirectionalLight(colDiffuse, colAmbient, vDirection, FALSE);
}

BOOL renAddPointLight(COLOR colDiffuse, COLOR colAmbient, const Vector3f &vPosition, FLOAT fHotSpot,
                      FLOAT fFallOff, BOOL bDarkLight) {
  const FLOAT fHot = fHotSpot > 0.0f ? fHotSpot : 0.0f;
  // The gap of at least 0.01 keeps the divisor of the falloff above zero; a fall-off that is not a
  // number also ends up here.
  const FLOAT fFall = fFallOff > fHot + 0.01f ? fFallOff : fHot + 0.01f;
  const Vector3f vLight = s_lo.lo_mInverse * vPosition;
  const FLOAT fDistance2 = SquaredDistance(s_lo.lo_vCenter, vLight);
  if (!(fDistance2 <= fFall * fFall)) return FALSE;

  LightRecord &lr = s_lights.Append();
  lr.lr_vPosition = vLight;
  lr.lr_vDirection = FastNormalize(vLight);
  lr.lr_col = colDiffuse;
  lr.lr_fHotSpot = fHot;
  lr.lr_fFallOff = fFall;
  lr.lr_fInnerAngle = FULL_CIRCLE;
  lr.lr_fOuterAngle = FULL_CIRCLE;
  lr.lr_ubKind = OLK_POINT;
  lr.lr_ubDark = bDarkLight ? 1 : 0;

  // The mask drops the bit that each channel's shift pushes into its neighbour: 0x1F1F1F becomes
  // 0x0F0F0F.
  COLOR colShare = (colAmbient >> 1) & 0x007F7F7Fu;
  if (fHot * fHot < fDistance2) {
    // Runs from 1 at the hot spot to 0 at the fall-off: with 2 and 10, a distance of 4 gives 6 / 8
    // = 0.75.
    const FLOAT fT = (fFall - std::sqrt(fDistance2)) / (fFall - fHot);
    colShare = colLerp(bDarkLight ? DARK_NEUTRAL : 0, colShare, RoundFactor(fT * 255.0f));
  }
  renCombineAmbient(colShare, bDarkLight);
  return TRUE;
}

BOOL renAddSpotLight(COLOR colDiffuse, COLOR colAmbient, const Vector3f &vPosition, const Vector3f &vAxis,
                     FLOAT fHotSpot, FLOAT fFallOff, FLOAT fInnerAngle, FLOAT fOuterAngle, BOOL bDarkLight) {
  // Range culling and ambient are those of a point light. The cone is tested only when the record
  // is evaluated, so an object outside it still gets the ambient share.
  const BOOL bAdded = renAddPointLight(colDiffuse, colAmbient, vPosition, fHotSpot, fFallOff, bDarkLight);
  FLOAT fInner, fOuter;
  ClampAngles(fInnerAngle, fOuterAngle, fInner, fOuter);
  // Without this return a rejected light would let the lines below overwrite the record of an
  // earlier one.
  if (fInner >= FULL_CIRCLE || !bAdded) return bAdded;
  LightRecord &lr = s_lights.rl_aStorage[s_lights.rl_ctUsed - 1];
  lr.lr_vDirection = FastNormalize(RotateIntoObject(vAxis));
  lr.lr_fInnerAngle = fInner;
  lr.lr_fOuterAngle = fOuter;
  lr.lr_ubDark = bDarkLight ? 1 : 0;
  lr.lr_ubKind = OLK_SPOT;
  return TRUE;
}

void renAddObjectSH(const Vector4f avSHC[9]) {
  for (INDEX i = 0; i < 9; i++) {
    s_avPrecomputed[i].x += avSHC[i].x;
    s_avPrecomputed[i].y += avSHC[i].y;
    s_avPrecomputed[i].z += avSHC[i].z;
    s_avPrecomputed[i].w += avSHC[i].w;
  }
}

FLOAT renEvaluateLocalLight(COLOR &col, Vector3f &vDir, const Vector3f &vPosition, const Box3f &box, FLOAT fHot,
                            FLOAT fFall, FLOAT fInner, FLOAT fOuter, BOOL bDark) {
  const COLOR colNeutral = bDark ? DARK_NEUTRAL : 0;
  FLOAT fAttenuation = 1.0f;
  const FLOAT fDistance2 = SquaredDistance(box.GetCenter(), vPosition);
  const FLOAT fHotClamped = fHot > 0.0f ? fHot : 0.0f;
  const FLOAT fFallClamped = fFall > fHotClamped + 0.01f ? fFall : fHotClamped + 0.01f;
  // Both early returns leave vDir as it came in and give the neutral colour, which the compute
  // step skips.
  if (!(fDistance2 < fFallClamped * fFallClamped)) {
    col = colNeutral;
    return 0.0f;
  }
  if (fHotClamped * fHotClamped < fDistance2) {
    fAttenuation = (fFallClamped - std::sqrt(fDistance2)) / (fFallClamped - fHotClamped);
  }
  const Vector3f vL = mthSafeNormalize(vPosition);

  FLOAT fInnerClamped, fOuterClamped;
  ClampAngles(fInner, fOuter, fInnerClamped, fOuterClamped);
  if (fInnerClamped < FULL_CIRCLE) {
    const FLOAT fCosA = mthDot(vL, vDir);
    const FLOAT fCosO = std::cos(fOuterClamped * 0.5f);
    if (fCosA < fCosO) {
      col = colNeutral;
      return 0.0f;
    }
    const FLOAT fCosI = std::cos(fInnerClamped * 0.5f);
    // Blends from 0 at the outer cone to 1 at the inner. Full angles of 120° and 60° give cosines
    // 0.5 and 0.866, so 0.683 yields about 0.5. Equal angles never get here, so the divisor is not
    // zero.
    if (fCosA < fCosI) fAttenuation *= (fCosO - fCosA) / (fCosO - fCosI);
  }
  vDir = vL;
  // A light small against the object reaches it less. A box without a usable diagonal counts as small.
  const FLOAT fDiagonal = mthLength(box.GetSize());
  FLOAT fK = 1.0f;
  if (fDiagonal > 0.0f && std::isfinite(fDiagonal)) {
    // With hot spot 1, fall-off 3 and a diagonal of 10 the factor is 2 × 4 / 10 = 0.8.
    const FLOAT fRatio = 2.0f * (fHotClamped + fFallClamped) / fDiagonal;
    if (fRatio < 1.0f) fK = fRatio;
  }
  const FLOAT fFactor = fK * fAttenuation;
  col = colLerp(colNeutral, col, RoundFactor(fFactor * 255.0f));
  return fFactor;
}

COLOR renGetObjectLight(INDEX iLight, Vector3f &vDir, BOOL &bDark) {
  if (iLight < 0 || iLight >= s_lights.rl_ctUsed) {
    vDir = {0.0f, 0.0f, -1.0f};
    bDark = FALSE;
    return 0;
  }
  const LightRecord &lr = s_lights.rl_aStorage[iLight];
  bDark = lr.lr_ubDark != 0;
  if (lr.lr_ubKind == OLK_DIRECTIONAL) {
    vDir = lr.lr_vDirection;
    return lr.lr_col;
  }
  // Works on copies, so the record keeps its colour and axis and can be evaluated again with the
  // same result.
  COLOR col = lr.lr_col;
  vDir = lr.lr_vDirection;
  renEvaluateLocalLight(col, vDir, lr.lr_vPosition, s_lo.lo_box, lr.lr_fHotSpot, lr.lr_fFallOff,
                        lr.lr_fInnerAngle, lr.lr_fOuterAngle, bDark);
  return col;
}

// Only the default path resets here; a hook relies on renComputeObjectLighting having done so.
void renGatherObjectLights() {
  if (s_pfHook != nullptr) {
    s_pfHook();
    return;
  }
  renResetObjectLights();
  renAddDirectionalLight(0x9F9F9F, 0x1F1F1F, {-1.0f, -1.0f, -1.0f}, FALSE);
}

void renComputeObjectLighting() {
  // The state is emptied first, so a hook never builds on the previous object's lights.
  renResetObjectLights();
  renGatherObjectLights();
  // The reset zeroed this direction and only the reduction below sets it, so a value here means
  // the hook has already had the lighting computed.
  if (!IsZero(s_vMainDirection)) return;

  shcClear();
  shcAddAmbient(s_colAmbient, FALSE);
  shcAddSet(s_avPrecomputed);

  s_ordinary.rl_ctUsed = 0;
  s_dark.rl_ctUsed = 0;
  for (INDEX i = 0; i < s_lights.rl_ctUsed; i++) {
    Vector3f vDir;
    BOOL bDark;
    const COLOR col = renGetObjectLight(i, vDir, bDark);
    if (bDark ? col == DARK_NEUTRAL : col == 0) continue;
    shcAddDirectional(col, vDir, bDark);
    // The weights sum to 257 and 257 × 255 = 65535, so white comes out as exactly 1.
    const FLOAT fLuminance =
        (72.0f * Channel(col, 16) + 152.0f * Channel(col, 8) + 33.0f * Channel(col, 0)) / 65535.0f;
    DirectionRecord &dr = (bDark ? s_dark : s_ordinary).Append();
    dr.dr_vDirection = vDir;
    dr.dr_col = col;
    // Bright ordinary lights and deep dark ones pull hardest on the dominant direction.
    s_vMainDirection = s_vMainDirection + vDir * (bDark ? 1.0f - fLuminance : fLuminance);
  }
  shcGet(s_avSaved);

  // With no lights, or lights that cancel out, the main colour is 0 and s_avSaved already equals
  // the full set, so nothing has to be subtracted.
  if (IsZero(s_vMainDirection)) {
    s_vMainDirection = {0.0f, 0.0f, -1.0f};
    s_colMain = 0;
    return;
  }
  s_vMainDirection = FastNormalize(s_vMainDirection);
  FLOAT afChannels[3] = {0.0f, 0.0f, 0.0f};
  const INDEX aiShifts[3] = {16, 8, 0};
  for (INDEX i = 0; i < s_ordinary.rl_ctUsed; i++) {
    const DirectionRecord &dr = s_ordinary.rl_aStorage[i];
    const FLOAT fK = std::fmax(0.0f, mthDot(s_vMainDirection, dr.dr_vDirection));
    for (INDEX c = 0; c < 3; c++) afChannels[c] += Channel(dr.dr_col, aiShifts[c]) * fK;
  }
  // Clamped before the dark lights apply, so they darken the displayable brightness: a sum of 400
  // scaled by 0.6 gives 153, not 240.
  for (FLOAT &f : afChannels) f = f > 255.0f ? 255.0f : f;
  for (INDEX i = 0; i < s_dark.rl_ctUsed; i++) {
    const DirectionRecord &dr = s_dark.rl_aStorage[i];
    const FLOAT fK = std::fmax(0.0f, mthDot(s_vMainDirection, dr.dr_vDirection));
    for (INDEX c = 0; c < 3; c++) {
      // The dark colour acts in proportion to its alignment: channel 51 at a cosine of 0.5 scales
      // by (−204 × 0.5 + 255) / 255 = 0.6.
      afChannels[c] *= ((Channel(dr.dr_col, aiShifts[c]) - 255.0f) * fK + 255.0f) / 255.0f;
    }
  }
  s_colMain = 0;
  for (INDEX c = 0; c < 3; c++) s_colMain |= COLOR(RoundFactor(afChannels[c]) & 0xFF) << aiShifts[c];

  // The subtraction alters the accumulator itself, so the reduced set is copied out before the
  // full one is put back.
  shcSubtractDirectional(s_colMain, s_vMainDirection);
  Vector4f avWithout[9];
  shcGet(avWithout);
  SetCurrentSet(s_avSaved);
  for (INDEX i = 0; i < 9; i++) s_avSaved[i] = avWithout[i];
}

COLOR renGetMainLight(Vector3f &vDirection) {
  vDirection = s_vMainDirection;
  return s_colMain;
}

// The full set is read from the shared accumulator, so anything that changes it after the compute
// step changes this answer too.
void renGetObjectSH(Vector4f avSHC[9], BOOL bWithoutMainLight) {
  if (bWithoutMainLight) {
    for (INDEX i = 0; i < 9; i++) avSHC[i] = s_avSaved[i];
  } else {
    shcGet(avSHC);
  }
}
