/*
 * Draws two textured renderables: a box seen from inside, with a texture per face, and a flat
 * rectangle. For both, Prepare queues a command with the opaque key, and Render later takes the
 * placement from that command, sets the depth and blend state it needs and draws in model space.
 * The cube's corners are rebuilt at every draw from its size and horizon fields, so edits to them
 * need no invalidation. Ray tests use the same bounding boxes that the classes report.
 */
#include "engine/render/CubeAndBillboard.h"

#include <cmath>

#include "core/meta/Registration.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/TextureUpload.h"
#include "engine/render/Culling.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CCubeRenderable, CRenderable, 3, MDO_CREATABLE)
  MD_MEMBER(re_fSize, "1").Label("Size")
  MD_MEMBER(re_fBelowHorizon, "2").Label("Below horizon")
  MD_MEMBER(re_colModulate, "3").Label("Modulate").Type("COLOR")
  MD_MEMBER(re_ptxN, "10").Label("North")
  MD_MEMBER(re_ptxW, "11").Label("West")
  MD_MEMBER(re_ptxS, "12").Label("South")
  MD_MEMBER(re_ptxE, "13").Label("East")
  MD_MEMBER(re_ptxF, "14").Label("Floor")
  MD_MEMBER(re_ptxC, "15").Label("Ceiling")
MD_END_CLASS();

MD_BEGIN_CLASS(CBillboardRenderable, CRenderable, 1, MDO_CREATABLE)
  MD_MEMBER(re_ptxTexture, "1").Label("Texture")
  MD_MEMBER(re_colColor, "2").Label("Color").Type("COLOR")
  MD_MEMBER(re_fSizeX, "3").Label("Size X")
  MD_MEMBER(re_fSizeY, "4").Label("Size Y")
MD_END_CLASS();

namespace {

// Both are drawn whatever their distance, sorted by the distance to their box, with the opaque ones.
void QueueOpaque(CRenderable &re) {
  CRenderableRenCmd *pcmd = re.QueueRenderCommand(3e38f, TRUE);
  if (pcmd != nullptr) pcmd->rc_ulKey = RCK_OPAQUE;
}

void ApplyPlacement(const CRenderableRenCmd *pcmd) {
  Matrix34f m;
  mthMatrixFromPlacement(m, pcmd->rrc_qvPlacement);
  gfxSetModelMatrix(m);
}

} // namespace

// ------------------------------------------------------------------------------------------------- cube

void renMakeCubeGeometry(FLOAT fSize, FLOAT fBelowHorizon, BOOL bWideNorth, CCubeGeometry &cg) {
  const FLOAT h = fSize * 0.5f;
  // The sides reach from h down to y0, and vb is the share of the full height they cover, which
  // keeps the image unstretched. With size 2 and fBelowHorizon 0.5, h is 1, y0 is -0.5 and vb is
  // 0.75: a wall 1.5 high shows the top three quarters of its texture.
  const FLOAT y0 = -h * fBelowHorizon;
  FLOAT vb = (fBelowHorizon + 1.0f) * 0.5f;
  // A wide image fills just the upper half of a full-height wall: with fBelowHorizon 0, vb goes
  // from 0.5 to 1 and the whole image ends at the horizon. The doubling applies to all four sides,
  // though the caller measures the north texture alone.
  if (bWideNorth) vb *= 2.0f;
  // Corners run top left, bottom left, bottom right, top right as seen from inside the box,
  // matching the texture coordinates below. Changing the order would mirror an image or turn its
  // face outwards.
  const Vector3f av[24] = {
      {-h, h, -h}, {-h, y0, -h}, {h, y0, -h}, {h, h, -h}, // north
      {h, h, h},   {h, y0, h},   {-h, y0, h}, {-h, h, h}, // south
      {-h, h, h},  {-h, y0, h},  {-h, y0, -h}, {-h, h, -h}, // west
      {h, h, -h},  {h, y0, -h},  {h, y0, h},  {h, h, h},  // east
      {-h, h, h},  {-h, h, -h},  {h, h, -h},  {h, h, h},  // ceiling
      {-h, y0, -h}, {-h, y0, h}, {h, y0, h},  {h, y0, -h}, // floor
  };
  for (INDEX i = 0; i < 24; i++) cg.cg_avPositions[i] = av[i];
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    const FLOAT fV = iFace < 4 ? vb : 1.0f;
    Vector2f *avTex = cg.cg_avTexCoords + iFace * 4;
    avTex[0] = {0.0f, 0.0f};
    avTex[1] = {0.0f, fV};
    avTex[2] = {1.0f, fV};
    avTex[3] = {1.0f, 0.0f};
  }
}

CCubeRenderable::~CCubeRenderable() {
  re_ptxC = nullptr;
  re_ptxF = nullptr;
  re_ptxE = nullptr;
  re_ptxS = nullptr;
  re_ptxW = nullptr;
  re_ptxN = nullptr;
}

// The full cube, whatever re_fBelowHorizon is; the drawn faces stay inside it while that value
// lies between -1 and 1.
Box3f &CCubeRenderable::GetBoundingBox(Box3f &boxOut) {
  const FLOAT h = re_fSize * 0.5f;
  boxOut = {-h, -h, -h, h, h, h};
  return boxOut;
}

void CCubeRenderable::Prepare() { QueueOpaque(*this); }

void CCubeRenderable::Render(CRenderableRenCmd *pcmd) {
  ApplyPlacement(pcmd);
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfxDisableBlend();
  gfxDisableAlphaTest();

  CTexture *ptxNorth = re_ptxN.Get();
  const BOOL bWideNorth = ptxNorth != nullptr && ptxNorth->GetWidth() > ptxNorth->GetHeight();
  CCubeGeometry cg;
  renMakeCubeGeometry(re_fSize, re_fBelowHorizon, bWideNorth, cg);
  gfxResetStreams();
  gfxSetStream(GFU_SSI_POS, cg.cg_avPositions, GFX_FLOAT3, SLONG(sizeof(cg.cg_avPositions)), 12);
  gfxSetStream(GFU_SSI_TEX, cg.cg_avTexCoords, GFX_FLOAT2, SLONG(sizeof(cg.cg_avTexCoords)), 8);

  // Same face order as in renMakeCubeGeometry, since iFace * 4 picks the corners; the north,
  // south, west, east sequence differs from that of the members.
  CTexture *aptx[6] = {re_ptxN.Get(), re_ptxS.Get(), re_ptxW.Get(),
                       re_ptxE.Get(), re_ptxC.Get(), re_ptxF.Get()};
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    if (aptx[iFace] != nullptr) {
      gfuSetTexture(0, aptx[iFace], 0);
    } else {
      // A ceiling texture on its own closes the sky from above: no grey floor under it.
      if (iFace == 5 && aptx[4] != nullptr) continue;
      gfxBindTexture(0, 0);
    }
    // V can exceed 1: a wide north texture with re_fBelowHorizon 0.5 gives 1.5. Clamping then
    // repeats the bottom row of the image instead of starting it again below the horizon.
    gfxSetTextureWrapping(0, GFX_CLAMP, GFX_CLAMP, GFX_CLAMP);
    gfuSetSimpleShader(GFU_SHD_POS_TEX);
    gfuSetSimpleShaderColor(re_colModulate | 0xFF000000UL);
    gfxDrawPrimitives(GFX_QUADS, 1, iFace * 4);
  }
}

BOOL CCubeRenderable::TestRay() {
  // The box primitive of edge re_fSize is the bounding box.
  Box3f box;
  return renTestRayAgainstBox(this, GetBoundingBox(box));
}

// -------------------------------------------------------------------------------------------- billboard

CBillboardRenderable::~CBillboardRenderable() { re_ptxTexture = nullptr; }

// The box has no depth, and Render uses it directly as the rectangle to draw, so changing it also
// changes the picture.
Box3f &CBillboardRenderable::GetBoundingBox(Box3f &boxOut) {
  const FLOAT hx = re_fSizeX * 0.5f, hy = re_fSizeY * 0.5f;
  boxOut = {-hx, -hy, 0.0f, hx, hy, 0.0f};
  return boxOut;
}

void CBillboardRenderable::Prepare() { QueueOpaque(*this); }

void CBillboardRenderable::Render(CRenderableRenCmd *pcmd) {
  ApplyPlacement(pcmd);
  // Drawn with the opaque commands, so as they are: whatever the draw before it left (the additive
  // blending of a flare, say) must not reach it.
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfxDisableBlend();
  gfxDisableAlphaTest();
  // Makes the rectangle visible from behind too. Culling is set back to GFX_BACK after the draw
  // because the state outlives this call, and the cube's Render does not set it.
  gfxCullFace(GFX_NONE);
  Box3f boxPosition;
  GetBoundingBox(boxPosition);
  const Box3f boxTex = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
  const COLOR acol[4] = {re_colColor, re_colColor, re_colColor, re_colColor};
  gfuPutTexture(re_ptxTexture.Get(), boxPosition, boxTex, acol);
  gfxCullFace(GFX_BACK);
}

BOOL CBillboardRenderable::TestRay() {
  Box3f box;
  return renTestRayAgainstBox(this, GetBoundingBox(box));
}
