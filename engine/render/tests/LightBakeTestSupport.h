#pragma once
// What the light-map bake tests share: a stand-in model renderer's notes of what it was asked to draw, the
// lit square it draws the way a model hands its surface over (positions, normals, light-map UVs over the
// whole square), the square a shadow caster draws through the forced depth shader, and the reset of what a
// bake leaves set.

#include "core/base/Matrix.h"
#include "core/base/Quaternion.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderInputs.h"

// What the model renderer was asked to draw, and the state it found.
struct CModelDraw {
  Matrix34f md_mPlacement;
  CShader *md_pshForced;
  IDENT md_idUVMap;
  GfxPolyFace md_eCull;
};

// The draw of a model at a placement, with the forced shader, UV map and culling in effect now.
inline CModelDraw rtModelDrawNow(const Matrix34f &mPlacement) {
  return {mPlacement, shaGetForcedShader(),
          renInverseShaderArgs != nullptr ? renInverseShaderArgs->sp_idUVMap.value : IDENT(),
          gfx_grsRenderState.grs_eCullFace};
}

// A square as two triangles, with normals and its UVs over the whole light map.
struct CBakeQuad {
  Vector3f av[4];
  Vector3f avNormals[4];
  FLOAT afUV[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  UWORD auw[6] = {0, 1, 2, 0, 2, 3};
};

// The ground: x and z from −4 to 4 at y 0, facing up.
inline CBakeQuad rtGroundQuad() {
  return {{{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}};
}

// Draws the square at a placement through the current shader, its UVs read as the "LightMap" map.
inline void rtDrawBakeQuad(const CBakeQuad &q, const Matrix34f &mPlacement) {
  gfxSetModelMatrix(mPlacement);
  shaClearInputArrays();
  shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, q.av, sizeof(q.av), 12, IDENT());
  shaSetInputArray(SHA_NORMAL, 0, GFX_FLOAT3, q.avNormals, sizeof(q.avNormals), 12, IDENT());
  shaSetInputArray(SHA_TEXCOORD0, 0, GFX_FLOAT2, q.afUV, sizeof(q.afUV), 8, idtFromString("LightMap"));
  shaSetInputArray(SHA_INDEX, 0, GFX_UWORD, q.auw, sizeof(q.auw), 2, IDENT());
  shaSetPrimitives(GFX_TRIANGLES, 2);
  ExecShader(nullptr, nullptr);
}

// Draws four corners as two triangles at a placement, positions only, as a caster does in a depth pass.
inline void rtDrawCasterSquare(const Vector3f (&av)[4], const Matrix34f &mPlacement) {
  static const UWORD s_auw[6] = {0, 1, 2, 0, 2, 3};
  gfxSetModelMatrix(mPlacement);
  shaClearInputArrays();
  shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, av, sizeof(av), 12, IDENT());
  shaSetInputArray(SHA_INDEX, 0, GFX_UWORD, s_auw, sizeof(s_auw), 2, IDENT());
  shaSetPrimitives(GFX_TRIANGLES, 2);
  ExecShader(nullptr, nullptr);
}

// The top face of a box of a half size, as seen from above, in the box's own space.
inline void rtBoxTopFace(FLOAT fHalf, Vector3f (&av)[4]) {
  const FLOAT h = fHalf;
  av[0] = {-h, h, -h};
  av[1] = {h, h, -h};
  av[2] = {h, h, h};
  av[3] = {-h, h, h};
}

// Puts back what a bake sets and a test may leave behind: the rasteriser's buffers and shadow texture, the
// input arrays, the depth buffer, the pass and model matrices, and the two off-screen shaders.
inline void rtResetBakeState() {
  rasSetBuffers(nullptr, nullptr, 0, 0);
  rasSetTexture(0, nullptr, 0, 0);
  shaClearInputArrays();
  renFreeDepthBuffer();
  renPassViewMatrix = Matrix34f::Identity();
  renPassProjectionMatrix = Matrix44f::Identity();
  gfxSetModelMatrix(Matrix34f::Identity());
  renStopInverseRendering();
  renStopDepthRendering();
}
