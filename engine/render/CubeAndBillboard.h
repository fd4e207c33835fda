#pragma once
// Two renderables that draw textured geometry with the graphics library directly, without shaders: a sky
// cube of six faces around its origin whose sides can stop at a horizon, and a billboard, one coloured,
// textured rectangle in its own XY plane. Both are opaque, never culled by distance, and answer ray queries
// against their own shape.

#include "core/resources/SmartObject.h"
#include "engine/gfx/Texture.h"
#include "engine/render/Renderable.h"

class CCubeRenderable : public CRenderable {
  MD_DECLARE_CLASS(CCubeRenderable)
public:
  CCubeRenderable() = default;
  // Lets go of the ceiling, floor, east, south, west and north textures, in that order.
  ~CCubeRenderable() override;

  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void Prepare() override;
  void Render(CRenderableRenCmd *pcmd) override;
  BOOL TestRay() override;

  FLOAT re_fSize = 1.0f;
  // How far the side faces reach below the centre, as a share of half the edge (1: to the bottom).
  FLOAT re_fBelowHorizon = 1.0f;
  COLOR re_colModulate = 0xFFFFFF; // drawn with alpha 255 whatever its own
  Ptr<CTexture> re_ptxN; // -Z
  Ptr<CTexture> re_ptxW; // -X
  Ptr<CTexture> re_ptxS; // +Z
  Ptr<CTexture> re_ptxE; // +X
  Ptr<CTexture> re_ptxF; // floor
  Ptr<CTexture> re_ptxC; // ceiling
};

class CBillboardRenderable : public CRenderable {
  MD_DECLARE_CLASS(CBillboardRenderable)
public:
  CBillboardRenderable() = default;
  ~CBillboardRenderable() override;

  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void Prepare() override;
  void Render(CRenderableRenCmd *pcmd) override;
  BOOL TestRay() override;

  Ptr<CTexture> re_ptxTexture;
  COLOR re_colColor = 0xC87878;
  FLOAT re_fSizeX = 1.0f;
  FLOAT re_fSizeY = 1.0f;
};

// The cube's geometry for a draw: four corners per face (north, south, west, east, ceiling, floor), their
// texture coordinates, and whether the north texture is wider than high (the sides then repeat it twice
// down to the bottom).
struct CCubeGeometry {
  Vector3f cg_avPositions[24];
  Vector2f cg_avTexCoords[24];
};
void renMakeCubeGeometry(FLOAT fSize, FLOAT fBelowHorizon, BOOL bWideNorth, CCubeGeometry &cg);
