/*
 * Draws simple coloured solids centred on the origin, and boxes given by their bounds, as
 * immediate geometry. The round shapes take their points and shades from one sine and cosine
 * table, which has to be filled before any vertex is built, so each public shape function asks for
 * it first. Shapes collect their vertices in a CShapeVertices and hand them over in one draw,
 * while the bounding box functions work with eight corners and index tables. The model matrix is
 * the caller's to set, except in renDrawPlacedBox, which sets its own.
 */
#include "engine/render/DebugDraw.h"

#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"

#include <cmath>

static_assert(sizeof(Vector3f) == 3 * sizeof(FLOAT), "positions are streamed as packed FLOAT3");

namespace {

// Sixteen steps of ANGLE_STEP make a full circle, so the two constants can only change together.
constexpr INDEX SEGMENTS = 16;
// Latitudes 0 to pi/2 use the first five entries of the table; four bands per hemisphere.
constexpr INDEX BANDS = 4;
constexpr FLOAT ANGLE_STEP = 0.3926991f; // pi/8
// Factors for colMultiply: BF keeps about three quarters of a channel, 7F about half, and the FF
// on top leaves alpha as it is.
constexpr COLOR POLE_SHADE = 0xFFBFBFBFUL;
constexpr COLOR SIDE_SHADE = 0xFFBFBFBFUL;
constexpr COLOR TOP_SHADE = 0xFF7F7F7FUL;

// The capsule has the most vertices: a tube of 32 triangles and two caps of 128.
constexpr INDEX MAX_VERTICES = 864;
// Two triangles per band and longitude in each hemisphere: 4 * 16 * 4 = 256, which is 768
// vertices.
constexpr INDEX ELLIPSOID_TRIANGLES = BANDS * SEGMENTS * 4;

// Entry i belongs to the angle i * pi/8. Longitudes use the whole table; latitudes use the entries
// 0 to 4.
FLOAT g_afSin[SEGMENTS];
FLOAT g_afCos[SEGMENTS];
BOOL g_bSinCosFilled = FALSE;

// The fixed-size arrays one shape is built in, with the drawing shared by all shapes.
class CShapeVertices {
public:
  // Does not check the limit, so a new shape must fit in MAX_VERTICES. The capsule fills it
  // exactly: 96 vertices for the tube and 768 for the caps.
  void Add(const Vector3f &v, COLOR col) {
    sv_av[sv_ct] = v;
    sv_acol[sv_ct] = col;
    sv_ct++;
  }
  INDEX Count() const { return sv_ct; }

  // The streams point into this object's arrays, so it has to live until the draw call is made.
  // ctPrimitives must match the vertices added, four for a quad and three for a triangle.
  void Draw(GfxPrimitive ePrimitive, INDEX ctPrimitives, BOOL bDoubleSided) const {
    gfxResetStreams();
    if (bDoubleSided) gfxCullFace(GFX_NONE);
    gfuSetSimpleShader(GFU_SHD_POS_COL);
    gfxSetStream(GFU_SSI_POS, sv_av, GFX_FLOAT3, SLONG(sv_ct * sizeof(Vector3f)), SLONG(sizeof(Vector3f)));
    gfxSetStream(GFU_SSI_COL, sv_acol, GFX_UBYTE4N, SLONG(sv_ct * sizeof(COLOR)), SLONG(sizeof(COLOR)));
    gfxDrawPrimitives(ePrimitive, ctPrimitives, 0);
    // Back faces are culled after every shape, whatever the mode was before.
    gfxCullFace(GFX_BACK);
  }

private:
  Vector3f sv_av[MAX_VERTICES];
  COLOR sv_acol[MAX_VERTICES];
  INDEX sv_ct = 0;
};

// The shade of a vertex on longitude k: the grey 185 + 64 sin b, truncated (121 to 249).
COLOR LongitudeShade(COLOR col, INDEX iLongitude) {
  // Longitude 4 gives 249 and longitude 12 gives 121. The multiplication below copies the grey
  // into the three lower bytes, 249 becoming F9F9F9; as it never exceeds 255, nothing carries over
  // into the next byte.
  const ULONG ulGrey = ULONG(SLONG(185.0f + 64.0f * g_afSin[iLongitude]));
  return colMultiply(col, 0xFF000000UL + ulGrey * 0x010101UL);
}

INDEX PreviousLongitude(INDEX iLongitude) {
  // Wraps from 0 to 15, which closes the ring without a repeated first point.
  return iLongitude == 0 ? SEGMENTS - 1 : iLongitude - 1;
}

// The point at longitude k of a circle of the radii on X and Z at height y.
Vector3f Ring(FLOAT fRadiusX, FLOAT fRadiusZ, FLOAT fY, INDEX iLongitude) {
  // Z is negated, so longitude 4 lies at -Z. The vertex order of all the round shapes relies on
  // this direction to face outwards.
  return {fRadiusX * g_afCos[iLongitude], fY, -fRadiusZ * g_afSin[iLongitude]};
}

// Adds the four latitude bands of both hemispheres, the northern raised by +fLift and the southern by -fLift.
void AddEllipsoidBands(CShapeVertices &sv, FLOAT fRadiusX, FLOAT fRadiusY, FLOAT fRadiusZ, FLOAT fLift,
                       COLOR col) {
  const COLOR colPole = colMultiply(col, POLE_SHADE);
  for (INDEX iBand = 0; iBand < BANDS; iBand++) {
    // L is the band's equator-side ring, U its pole-side ring.
    const FLOAT fCosL = g_afCos[iBand], fSinL = g_afSin[iBand];
    // The last band reads entry 4, a quarter turn, where the cosine is practically 0 and the ring
    // shrinks to the pole.
    const FLOAT fCosU = g_afCos[iBand + 1], fSinU = g_afSin[iBand + 1];
    // All pole points coincide and therefore share one colour; shades by longitude would meet
    // there as a star. One triangle of each pair has no area in this band but is still added,
    // which keeps the count fixed.
    const BOOL bTouchesPole = iBand == BANDS - 1;
    for (INDEX iC = 0; iC < SEGMENTS; iC++) {
      const INDEX iP = PreviousLongitude(iC);
      const Vector3f vUp = Ring(fRadiusX * fCosU, fRadiusZ * fCosU, fRadiusY * fSinU, iP);
      const Vector3f vUc = Ring(fRadiusX * fCosU, fRadiusZ * fCosU, fRadiusY * fSinU, iC);
      const Vector3f vLp = Ring(fRadiusX * fCosL, fRadiusZ * fCosL, fRadiusY * fSinL, iP);
      const Vector3f vLc = Ring(fRadiusX * fCosL, fRadiusZ * fCosL, fRadiusY * fSinL, iC);
      const COLOR colUp = bTouchesPole ? colPole : LongitudeShade(col, iP);
      const COLOR colUc = bTouchesPole ? colPole : LongitudeShade(col, iC);
      const COLOR colLp = LongitudeShade(col, iP);
      const COLOR colLc = LongitudeShade(col, iC);
      const Vector3f vNorth{0.0f, fLift, 0.0f};
      // Mirrors in the equator and moves down by the lift: with a lift of 2, a point at y = 1 goes
      // to -3 here and to 3 in the north.
      const auto South = [fLift](const Vector3f &v) { return Vector3f{v.x, -v.y - fLift, v.z}; };
      sv.Add(vUp + vNorth, colUp);
      sv.Add(vLp + vNorth, colLp);
      sv.Add(vUc + vNorth, colUc);
      sv.Add(vUc + vNorth, colUc);
      sv.Add(vLp + vNorth, colLp);
      sv.Add(vLc + vNorth, colLc);
      // The mirror images wind the other way, so that both halves face outwards.
      sv.Add(South(vUp), colUp);
      sv.Add(South(vUc), colUc);
      sv.Add(South(vLp), colLp);
      sv.Add(South(vUc), colUc);
      sv.Add(South(vLc), colLc);
      sv.Add(South(vLp), colLp);
    }
  }
}

// Adds the shaded side of a tube of the radius between y = +fHalf and y = -fHalf.
void AddTube(CShapeVertices &sv, FLOAT fRadius, FLOAT fHalf, COLOR col) {
  // Each longitude adds one rectangle as two triangles, 96 vertices in all. The ends stay open for
  // the caller to close.
  for (INDEX iC = 0; iC < SEGMENTS; iC++) {
    const INDEX iP = PreviousLongitude(iC);
    const COLOR colP = LongitudeShade(col, iP);
    const COLOR colC = LongitudeShade(col, iC);
    const Vector3f vTopP = Ring(fRadius, fRadius, fHalf, iP);
    const Vector3f vTopC = Ring(fRadius, fRadius, fHalf, iC);
    const Vector3f vBottomP = Ring(fRadius, fRadius, -fHalf, iP);
    const Vector3f vBottomC = Ring(fRadius, fRadius, -fHalf, iC);
    sv.Add(vTopP, colP);
    sv.Add(vBottomP, colP);
    sv.Add(vTopC, colC);
    sv.Add(vBottomP, colP);
    sv.Add(vBottomC, colC);
    sv.Add(vTopC, colC);
  }
}

} // namespace

void renInitSinCosTable() {
  // Makes repeated calls cheap, so every shape can call this without knowing whether another did.
  if (g_bSinCosFilled) return;
  for (INDEX i = 0; i < SEGMENTS; i++) {
    const FLOAT fAngle = FLOAT(i) * ANGLE_STEP;
    g_afSin[i] = std::sin(fAngle);
    g_afCos[i] = std::cos(fAngle);
  }
  g_bSinCosFilled = TRUE;
}

void renDrawBox(FLOAT fSizeX, FLOAT fSizeY, FLOAT fSizeZ, COLOR col, BOOL bDoubleSided) {
  renInitSinCosTable();
  // The sizes are full edge lengths, and the box reaches half of each to either side of the
  // origin.
  const FLOAT x = fSizeX * 0.5f, y = fSizeY * 0.5f, z = fSizeZ * 0.5f;
  const COLOR colSide = colMultiply(col, SIDE_SHADE);
  const COLOR colTop = colMultiply(col, TOP_SHADE);
  struct Face {
    Vector3f f_av[4];
    COLOR f_col;
  };
  // Every face lists its corners counterclockwise as seen from outside, so back face culling keeps
  // the outer sides. The faces across Z take the plain colour, those across X and Y the darker
  // shades, which keeps the edges visible without lighting.
  const Face afFaces[6] = {
      {{{+x, -y, -z}, {-x, -y, -z}, {-x, +y, -z}, {+x, +y, -z}}, col},
      {{{-x, -y, +z}, {+x, -y, +z}, {+x, +y, +z}, {-x, +y, +z}}, col},
      {{{+x, -y, +z}, {+x, -y, -z}, {+x, +y, -z}, {+x, +y, +z}}, colSide},
      {{{-x, -y, -z}, {-x, -y, +z}, {-x, +y, +z}, {-x, +y, -z}}, colSide},
      {{{-x, +y, -z}, {-x, +y, +z}, {+x, +y, +z}, {+x, +y, -z}}, colTop},
      {{{-x, -y, +z}, {-x, -y, -z}, {+x, -y, -z}, {+x, -y, +z}}, colTop},
  };
  CShapeVertices sv;
  for (const Face &f : afFaces) {
    for (const Vector3f &v : f.f_av)
      sv.Add(v, f.f_col);
  }
  sv.Draw(GFX_QUADS, 6, bDoubleSided);
}

void renDrawEllipsoid(FLOAT fRadiusX, FLOAT fRadiusY, FLOAT fRadiusZ, COLOR col, BOOL bDoubleSided) {
  renInitSinCosTable();
  CShapeVertices sv;
  // Without a lift the two halves meet at the equator.
  AddEllipsoidBands(sv, fRadiusX, fRadiusY, fRadiusZ, 0.0f, col);
  sv.Draw(GFX_TRIANGLES, ELLIPSOID_TRIANGLES, bDoubleSided);
}

void renDrawCylinder(FLOAT fRadius, FLOAT fHeight, COLOR col, BOOL bDoubleSided) {
  renInitSinCosTable();
  const FLOAT fHalf = fHeight * 0.5f;
  CShapeVertices sv;
  AddTube(sv, fRadius, fHalf, col);
  const Vector3f vTopCentre{0.0f, fHalf, 0.0f};
  const Vector3f vBottomCentre{0.0f, -fHalf, 0.0f};
  for (INDEX iC = 0; iC < SEGMENTS; iC++) {
    const INDEX iP = PreviousLongitude(iC);
    // The top fan runs from the previous longitude to the current one and the bottom fan the other
    // way, so both caps face outwards. They use the unshaded colour, which sets them off from the
    // side.
    sv.Add(Ring(fRadius, fRadius, fHalf, iP), col);
    sv.Add(Ring(fRadius, fRadius, fHalf, iC), col);
    sv.Add(vTopCentre, col);
    sv.Add(Ring(fRadius, fRadius, -fHalf, iC), col);
    sv.Add(Ring(fRadius, fRadius, -fHalf, iP), col);
    sv.Add(vBottomCentre, col);
  }
  sv.Draw(GFX_TRIANGLES, sv.Count() / 3, bDoubleSided);
}

void renDrawCone(FLOAT fRadius, FLOAT fHeight, COLOR col, BOOL bDoubleSided) {
  renInitSinCosTable();
  const FLOAT fHalf = fHeight * 0.5f;
  const Vector3f vApex{0.0f, fHalf, 0.0f};
  const Vector3f vBaseCentre{0.0f, -fHalf, 0.0f};
  CShapeVertices sv;
  for (INDEX iC = 0; iC < SEGMENTS; iC++) {
    const INDEX iP = PreviousLongitude(iC);
    const Vector3f vBaseP = Ring(fRadius, fRadius, -fHalf, iP);
    const Vector3f vBaseC = Ring(fRadius, fRadius, -fHalf, iC);
    // The apex is added again for each longitude in that longitude's shade, so the shading runs up
    // the side without blending at the tip.
    const COLOR colP = LongitudeShade(col, iP);
    sv.Add(vApex, colP);
    sv.Add(vBaseP, colP);
    sv.Add(vBaseC, LongitudeShade(col, iC));
    // The base triangle takes the two rim points in reverse order because it is seen from below.
    sv.Add(vBaseC, col);
    sv.Add(vBaseP, col);
    sv.Add(vBaseCentre, col);
  }
  sv.Draw(GFX_TRIANGLES, sv.Count() / 3, bDoubleSided);
}

void renDrawCapsule(FLOAT fRadius, FLOAT fHeight, COLOR col, BOOL bDoubleSided) {
  renInitSinCosTable();
  // fHeight includes both caps: height 4 and radius 1 leave a tube from -1 to 1, with the caps
  // reaching to 2. At twice the radius the tube vanishes and a sphere remains; a smaller height
  // would make this negative, so callers keep it at or above that.
  const FLOAT fHalfTube = fHeight * 0.5f - fRadius;
  CShapeVertices sv;
  AddTube(sv, fRadius, fHalfTube, col);
  AddEllipsoidBands(sv, fRadius, fRadius, fRadius, fHalfTube, col);
  sv.Draw(GFX_TRIANGLES, sv.Count() / 3, bDoubleSided);
}

void renDrawPrimitive(const CPrimitiveDesc &pd, COLOR col, BOOL bDoubleSided) {
  // The sizes are full extents, halved below wherever a function expects a radius; renDrawBox
  // halves its own.
  const FLOAT fX = pd.pd_fSizeX, fY = pd.pd_fSizeY, fZ = pd.pd_fSizeZ;
  switch (pd.pd_prtType) {
  case PRT_SPHERE:
    // A sphere reads only the X size, as its diameter. The capsule, cylinder and cone take the
    // diameter from X and the height from Y, and ignore Z.
    renDrawEllipsoid(fX * 0.5f, fX * 0.5f, fX * 0.5f, col, bDoubleSided);
    return;
  case PRT_BOX:
    renDrawBox(fX, fY, fZ, col, bDoubleSided);
    return;
  case PRT_CAPSULE:
    renDrawCapsule(fX * 0.5f, fY, col, bDoubleSided);
    return;
  case PRT_CYLINDER:
    renDrawCylinder(fX * 0.5f, fY, col, bDoubleSided);
    return;
  case PRT_CONE:
    renDrawCone(fX * 0.5f, fY, col, bDoubleSided);
    return;
  case PRT_ELIPSOID:
    renDrawEllipsoid(fX * 0.5f, fY * 0.5f, fZ * 0.5f, col, bDoubleSided);
    return;
  }
  // A type read from a newer or damaged file: a unit ellipsoid in a colour that stands out.
  renDrawEllipsoid(1.0f, 1.0f, 1.0f, REN_UNKNOWN_PRIMITIVE_COLOR, bDoubleSided);
}

namespace {

// Four edges around the low X side, four around the high X side, then four that join them. The two
// corners of each edge differ in a single bit of their number.
constexpr UWORD ALIGNED_BOX_LINES[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7,
                                         7, 6, 6, 4, 0, 4, 2, 6, 1, 5, 3, 7};
// Two triangles per side, wound to face outwards under the corner numbering of renDrawAlignedBox.
constexpr UWORD ALIGNED_BOX_TRIANGLES[36] = {
    1, 3, 0, 0, 3, 2, 6, 7, 4, 4, 7, 5, 2, 6, 0, 0, 6, 4,
    7, 3, 5, 5, 3, 1, 0, 4, 1, 1, 4, 5, 3, 7, 2, 2, 7, 6,
};
constexpr INDEX BOX_CORNERS = 8;
constexpr INDEX BOX_TRIANGLES = 12;
constexpr INDEX BOX_EDGES = 12;
constexpr SLONG UNIT_CUBE_BYTES = BOX_CORNERS * 3 * SLONG(sizeof(FLOAT));

} // namespace

void renDrawAlignedBox(const Box3f &box, COLOR colFill, COLOR colWire) {
  // Colour 0 means "leave this part out", so a black box has to be asked for with a nonzero alpha.
  if (colFill == 0 && colWire == 0) return;
  // The corners in the unit cube's order, so that both index tables fit either.
  Vector3f avCorners[BOX_CORNERS];
  for (INDEX i = 0; i < BOX_CORNERS; i++) {
    // Bit 2 picks the high X, bit 1 the low Y and bit 0 the low Z: corner 5 is x1, y1, z0.
    // Changing this order would break both index tables.
    avCorners[i] = {(i & 4) ? box.x1 : box.x0, (i & 2) ? box.y0 : box.y1, (i & 1) ? box.z0 : box.z1};
  }
  gfxResetStreams();
  gfuSetSimpleShader(GFU_SHD_POS);
  gfxSetStream(GFU_SSI_POS, avCorners, GFX_FLOAT3, SLONG(sizeof(avCorners)), SLONG(sizeof(Vector3f)));
  if (colFill != 0) {
    gfuSetSimpleShaderColor(colFill);
    gfxSetIndices(ALIGNED_BOX_TRIANGLES, 36, GFX_UWORD);
    gfxDrawIndexedPrimitives(GFX_TRIANGLES, BOX_TRIANGLES, BOX_CORNERS, 0);
  }
  // Drawn after the fill from the same corner stream; only the colour and the indices change.
  if (colWire != 0) {
    gfuSetSimpleShaderColor(colWire);
    gfxSetIndices(ALIGNED_BOX_LINES, 24, GFX_UWORD);
    gfxDrawIndexedPrimitives(GFX_LINES, BOX_EDGES, BOX_CORNERS, 0);
  }
}

void renDrawPlacedBox(const Matrix34f &mPlacement, const Box3f &box, COLOR col) {
  const Vector3f vSize = box.GetSize();
  // Scaling the columns applies the box's size before the placement, which stretches a unit cube
  // centred on the origin to the box. A box from 0 to 2 on X scales that column by 2 and is
  // centred at 1, so the cube's -0.5 and 0.5 land at 0 and 2.
  Matrix34f m = mPlacement;
  m.m00 *= vSize.x;
  m.m10 *= vSize.x;
  m.m20 *= vSize.x;
  m.m01 *= vSize.y;
  m.m11 *= vSize.y;
  m.m21 *= vSize.y;
  m.m02 *= vSize.z;
  m.m12 *= vSize.z;
  m.m22 *= vSize.z;
  // Uses the unscaled placement, since the box's centre is already in full units and would
  // otherwise be scaled as well.
  m.SetTranslation(mPlacement * box.GetCenter());
  // The matrix stays set on return, so whatever is drawn next in another place must set its own.
  gfxSetModelMatrix(m);
  gfuSetSimpleShader(GFU_SHD_POS);
  // With 0 the shader keeps the colour it had; the occlusion test passes 0 because its colour
  // writes are off.
  if (col != 0) gfuSetSimpleShaderColor(col);
  gfxResetStreams();
  // The corners come from a shared buffer with a stride of 12 bytes, three FLOATs, so no vertices
  // are sent per box.
  gfxSetStreamBuffer(GFU_SSI_POS, gfx_ulUnitCubeVertices, GFX_FLOAT3, 0, UNIT_CUBE_BYTES, 12);
  gfxSetIndexBuffer(gfx_ulUnitCubeIndices, 0, 36);
  gfxDrawIndexedPrimitives(GFX_TRIANGLES, BOX_TRIANGLES, BOX_CORNERS, 0);
}
