#pragma once
// The ground grid of the editor's 3D views: lines in the plane y = 0 around a point of interest, spaced by a
// power of two picked from the view's scale, every eighth line (counted from the world origin) in an accent
// colour. The colours and line counts are the page "Edit/Grid" of the module "EditingKit".
//
//   guiDrawGrid(mPlacement, vPointOfInterest, fViewSize);   // inside a view's paint pass
//
// A size that is not a positive finite number, a centre that is not finite and line counts at or below 0 (or
// beyond GRID_MAX_LINES) draw nothing. Main thread.

#include "core/base/Matrix.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/core/BasePreferences.h"

class CGridPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CGridPreferences)
public:
  COLOR gp_colNormalLines = 0;
  COLOR gp_colAccentLines = 0;
  INDEX gp_iVerticalLines = 0;   // lines along z, each at its own x
  INDEX gp_iHorizontalLines = 0; // lines along x, each at its own z
  // Grey lines, darker accents, 81 x 81 lines; the registry calls it on every new instance.
  void SetDefaults() override;
};

// More lines than this along one axis are taken for a damaged preference and draw nothing.
inline constexpr INDEX GRID_MAX_LINES = 65536;

// The page's object: a new one, the current one (null before the page registered), and the setter that makes
// one current and deletes the one current before.
CBasePreferences *guiCreateGridPreferences();
CGridPreferences *guiGetGridPreferences();
void guiSetGridPreferences(CGridPreferences *pgp);
// Registers "Edit/Grid" of "EditingKit" (a start registration of the GUI).
void guiRegisterGridPreferences();

// The spacing of the lines for a view size: 0.125 x 2^e, e the integer part of log10(size) x 3.321928094887;
// 0 for a size that is not a positive finite number or whose spacing does not fit a FLOAT.
FLOAT guiGetGridStep(FLOAT fSize);
// (centre.x + (H/2 x sx) x step, 0, centre.z + (V/2 x sz) x step) with H and V the current horizontal and
// vertical line counts halved in integers; the views use sx and sz of +-1 for the corners. The centre itself
// (y = 0) without current preferences or a usable size.
Vector3f guiGetGridCorner(const Vector3f &vCentre, FLOAT fSize, INDEX iSignX, INDEX iSignZ);
// Fills the line buffers: two end points (x, y, z) and two colours a line, the lines along x first. Leaves
// them empty when nothing is to be drawn.
void guiBuildGridLines(const Vector3f &vCentre, COLOR colNormal, COLOR colAccent, FLOAT fSize);
// Builds the lines with the current preferences' colours and draws them with the placement as model matrix.
void guiDrawGrid(const Matrix34f &mPlacement, const Vector3f &vCentre, FLOAT fSize);

// The line buffers as the last build left them: 2 x lines entries each.
INDEX guiGetGridVertexCount();
const FLOAT *guiGetGridPositions(); // three FLOATs a vertex
const COLOR *guiGetGridColors();

// The names the views call.
inline void gridPaint(const Matrix34f &mPlacement, const Vector3f &vCentre, FLOAT fSize) {
  guiDrawGrid(mPlacement, vCentre, fSize);
}
inline void gridEdgePoint(Vector3f &vResult, const Vector3f &vCentre, FLOAT fSize, INDEX iSignX, INDEX iSignZ) {
  vResult = guiGetGridCorner(vCentre, fSize, iSignX, iSignZ);
}
