/*
 * Builds and draws the editing grid, a flat set of lines around a centre, and holds the
 * preferences that give its colours and line counts. The step follows from the view size in powers
 * of two, and the lines are snapped to multiples of it, so the grid stays put in the world while
 * the centre moves. Drawing rebuilds the shared line buffers, then sends them to the graphics
 * layer; the accessors at the end read the same buffers. Without preferences nothing is drawn.
 */
#include "editor/EditorGrid.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"
#include "gui/core/EngineGui.h"
#include "gui/core/Preferences.h"

#include <algorithm>
#include <cmath>
#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CGridPreferences, CBasePreferences, 3, MDO_CREATABLE)
  MD_MEMBER(gp_colNormalLines, "7").Label("Normal lines").Type("COLOR")
  MD_MEMBER(gp_colAccentLines, "8").Label("Accent lines").Type("COLOR")
  MD_MEMBER(gp_iVerticalLines, "3")
  MD_MEMBER(gp_iHorizontalLines, "4")
MD_END_CLASS();

namespace {

// One line every this many steps, counted from the world origin, takes the accent colour.
constexpr INDEX ACCENT_PERIOD = 8;

// Returned by reference so that guiSetGridPreferences can replace the pointer; null until the
// first set.
CGridPreferences *&Current() {
  static CGridPreferences *s_pgp = nullptr;
  return s_pgp;
}

// The line buffers live for the whole run and only grow, so that a paint pass allocates nothing.
struct CGridLines {
  std::vector<FLOAT> gl_afPositions;
  std::vector<COLOR> gl_acolColors;
  // The vertices in use. The vectors may be longer after a larger grid, so readers must go by this
  // count.
  INDEX gl_ctVertices = 0;
};

CGridLines &Lines() {
  static CGridLines s_gl;
  return s_gl;
}

void ApplyGridPreferences(CBasePreferences *pbp) { guiSetGridPreferences(static_cast<CGridPreferences *>(pbp)); }

void RegisterAtStart() {
  if (guiGetPreferenceHolder() != nullptr) guiRegisterGridPreferences();
}

[[maybe_unused]] const bool g_bStartRegistration = (guiAddStartRegistration(&RegisterAtStart, TRUE), true);

// The upper limit also bounds the buffer size worked out from the counts.
BOOL UsableCounts(INDEX ctH, INDEX ctV) {
  return ctH > 0 && ctV > 0 && ctH <= GRID_MAX_LINES && ctV <= GRID_MAX_LINES;
}

void PutVertex(CGridLines &gl, INDEX iVertex, FLOAT fX, FLOAT fZ, COLOR col) {
  gl.gl_afPositions[3 * iVertex + 0] = fX;
  gl.gl_afPositions[3 * iVertex + 1] = 0.0f;
  gl.gl_afPositions[3 * iVertex + 2] = fZ;
  gl.gl_acolColors[iVertex] = col;
}

// The integer part of fmod(snapped / step, 8): the snapped coordinate's place in the accent period.
INDEX AccentPhase(FLOAT fSnapped, FLOAT fStep) { return INDEX(std::fmod(fSnapped / fStep, FLOAT(ACCENT_PERIOD))); }

} // namespace

// An odd count gives a middle line with equal numbers on both sides: 81 lines are 40 + 1 + 40.
void CGridPreferences::SetDefaults() {
  gp_colNormalLines = 0xFF707070;
  gp_colAccentLines = 0xFF505050;
  gp_iVerticalLines = 81;
  gp_iHorizontalLines = 81;
}

CBasePreferences *guiCreateGridPreferences() { return memNew<CGridPreferences>(); }

CGridPreferences *guiGetGridPreferences() { return Current(); }

// Takes ownership of the new object and deletes the old one. Setting the same object again must
// return early, or the object in use would be deleted.
void guiSetGridPreferences(CGridPreferences *pgp) {
  CGridPreferences *pgpOld = Current();
  if (pgpOld == pgp) return;
  Current() = pgp;
  memDeleteObject(pgpOld);
}

void guiRegisterGridPreferences() {
  guiRegisterPreferencePage(IDENT("Edit/Grid"), "EditingKit", &guiCreateGridPreferences, &ApplyGridPreferences,
                            nullptr);
}

// The step is an eighth of a power of two: size 10 gives exponent 3 and step 1. Truncation goes
// towards zero, so sizes from 0.5 to 2 share the step 0.125. The answer 0 means that no grid can
// be made; the negated comparison also catches NaN.
FLOAT guiGetGridStep(FLOAT fSize) {
  if (!(fSize > 0.0f) || !std::isfinite(fSize)) return 0.0f;
  // In double: the constant lies just below 1 / log10(2), and only at that precision does a size of exactly
  // 2^k land below k, so that 8 gives 0.5 and 16 gives 1.
  const double dExponent = std::trunc(std::log10(double(fSize)) * 3.321928094887);
  const FLOAT fStep = FLOAT(std::ldexp(0.125, INDEX(dExponent)));
  // For the tiniest sizes an eighth of the power can underflow to zero.
  if (!(fStep > 0.0f) || !std::isfinite(fStep)) return 0.0f;
  return fStep;
}

// Without preferences or a usable step this is the centre itself, put on y = 0. With 81 lines each
// way, step 1 and both signs -1, the corner lies 40 below the centre in x and z.
Vector3f guiGetGridCorner(const Vector3f &vCentre, FLOAT fSize, INDEX iSignX, INDEX iSignZ) {
  Vector3f v{vCentre.x, 0.0f, vCentre.z};
  const CGridPreferences *pgp = Current();
  const FLOAT fStep = guiGetGridStep(fSize);
  if (pgp == nullptr || fStep == 0.0f) return v;
  // Halved and multiplied in integers first; the products of the largest counts allowed stay far from overflow.
  const INDEX iH = std::clamp<INDEX>(pgp->gp_iHorizontalLines, -GRID_MAX_LINES, GRID_MAX_LINES);
  const INDEX iV = std::clamp<INDEX>(pgp->gp_iVerticalLines, -GRID_MAX_LINES, GRID_MAX_LINES);
  const INDEX iSx = std::clamp<INDEX>(iSignX, -GRID_MAX_LINES, GRID_MAX_LINES);
  const INDEX iSz = std::clamp<INDEX>(iSignZ, -GRID_MAX_LINES, GRID_MAX_LINES);
  v.x = vCentre.x + FLOAT(iH / 2 * iSx) * fStep;
  v.z = vCentre.z + FLOAT(iV / 2 * iSz) * fStep;
  return v;
}

void guiBuildGridLines(const Vector3f &vCentre, COLOR colNormal, COLOR colAccent, FLOAT fSize) {
  CGridLines &gl = Lines();
  // Emptied before any check, so that each early return leaves no lines rather than those of the
  // last build.
  gl.gl_ctVertices = 0;
  const CGridPreferences *pgp = Current();
  if (pgp == nullptr) return;
  const INDEX ctH = pgp->gp_iHorizontalLines;
  const INDEX ctV = pgp->gp_iVerticalLines;
  const FLOAT fStep = guiGetGridStep(fSize);
  if (!UsableCounts(ctH, ctV) || fStep == 0.0f) return;
  if (!std::isfinite(vCentre.x) || !std::isfinite(vCentre.z)) return;

  // Snaps towards zero, as fmod keeps the sign: at step 0.5, 3.7 becomes 3.5 and -3.7 becomes
  // -3.5.
  const FLOAT fXs = vCentre.x - std::fmod(vCentre.x, fStep);
  const FLOAT fZs = vCentre.z - std::fmod(vCentre.z, fStep);
  const INDEX iPhaseX = AccentPhase(fXs, fStep);
  const INDEX iPhaseZ = AccentPhase(fZs, fStep);

  // Two ends per line: 81 and 81 lines make 324 vertices.
  const INDEX ctVertices = 2 * (ctH + ctV);
  if (INDEX(gl.gl_acolColors.size()) < ctVertices) {
    gl.gl_afPositions.resize(size_t(3 * ctVertices));
    gl.gl_acolColors.resize(size_t(ctVertices));
  }
  gl.gl_ctVertices = ctVertices;

  const INDEX iHalfH = ctH / 2;
  const INDEX iHalfV = ctV / 2;
  INDEX iVertex = 0;
  // Lines along x, one at each z.
  const FLOAT fX0 = fXs - FLOAT(iHalfV) * fStep;
  // Ends exactly at the last crossing line, also for even counts: 4 lines run from -2 to +1 steps.
  const FLOAT fX1 = fXs + FLOAT(ctV - 1 - iHalfV) * fStep;
  for (INDEX i = 0; i < ctH; i++) {
    const FLOAT fZ = fZs + FLOAT(i - iHalfH) * fStep;
    const COLOR col = (i + iPhaseZ) % ACCENT_PERIOD == 0 ? colAccent : colNormal;
    PutVertex(gl, iVertex++, fX0, fZ, col);
    PutVertex(gl, iVertex++, fX1, fZ, col);
  }
  // Lines along z, one at each x.
  const FLOAT fZ0 = fZs - FLOAT(iHalfH) * fStep;
  const FLOAT fZ1 = fZs + FLOAT(ctH - 1 - iHalfH) * fStep;
  for (INDEX j = 0; j < ctV; j++) {
    const FLOAT fX = fXs + FLOAT(j - iHalfV) * fStep;
    const COLOR col = (j + iPhaseX) % ACCENT_PERIOD == 0 ? colAccent : colNormal;
    PutVertex(gl, iVertex++, fX, fZ0, col);
    PutVertex(gl, iVertex++, fX, fZ1, col);
  }
}

void guiDrawGrid(const Matrix34f &mPlacement, const Vector3f &vCentre, FLOAT fSize) {
  const CGridPreferences *pgp = Current();
  if (pgp == nullptr) return;
  guiBuildGridLines(vCentre, pgp->gp_colNormalLines, pgp->gp_colAccentLines, fSize);
  CGridLines &gl = Lines();
  if (gl.gl_ctVertices == 0) return;

  gfxSetModelMatrix(mPlacement);
  gfxEnableDepthWrite();
  gfxEnableDepthTest();
  gfxResetStreams();
  gfxDisableBlend();
  gfuSetSimpleShader(GFU_SHD_POS_COL);
  // Sizes come from the vertex count, not from the vectors, which may hold leftovers of a larger
  // grid.
  gfxSetStream(GFU_SSI_POS, gl.gl_afPositions.data(), GFX_FLOAT3, SLONG(gl.gl_ctVertices * 3 * sizeof(FLOAT)),
               SLONG(3 * sizeof(FLOAT)));
  gfxSetStream(GFU_SSI_COL, gl.gl_acolColors.data(), GFX_UBYTE4N, SLONG(gl.gl_ctVertices * sizeof(COLOR)),
               SLONG(sizeof(COLOR)));
  gfxDrawPrimitives(GFX_LINES, gl.gl_ctVertices / 2, 0);
}

INDEX guiGetGridVertexCount() { return Lines().gl_ctVertices; }
// Three floats per vertex. The pointer is good only until a later build or draw grows the buffer.
const FLOAT *guiGetGridPositions() { return Lines().gl_afPositions.data(); }
const COLOR *guiGetGridColors() { return Lines().gl_acolColors.data(); }
