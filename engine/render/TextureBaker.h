#pragma once
// Bakers make a texture's pixels instead of loading them. A baker fills the texels of a bake target
// (TextureBakeTarget.h): every texel of the buffer unless its own rule says otherwise. Owners hold bakers
// through CTextureBaker* and own what they hold; a baker may own sub-bakers that it hands copies of the
// target to.
//
// The texture oven is the shader modifier that runs a baker tree when its model is baked and publishes the
// baked texture and its UV map as shader inputs:
//
//   CTextureOvenShaderModifier *ptosm = memNew<CTextureOvenShaderModifier>();
//   ptosm->sm_valTex.value = ptex;     // a CStaticTexture; size 0 gets 256 x 256 RGBA8, clamped
//   ptosm->sm_valMap.value = idUVs;    // the UV map the model addresses the texture through
//   ptosm->sm_ptbBaker = ptbRoot;      // owned from now on
//
// Main thread only: baking draws with the software rasteriser's and the depth renderer's global state and
// into the current world.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "engine/render/ShaderArgs.h"
#include "engine/render/ShaderModifiers.h"

class CModelInstance;
struct CTextureBakeTarget;

// The base every baker derives from; it has no state of its own.
class CTextureBaker : public CObject {
  MD_DECLARE_CLASS(CTextureBaker)
public:
  // Copies the members of another baker of the same class (sub-bakers are cloned, not shared).
  virtual void Copy(const CTextureBaker &tbOther) = 0;
  // A new baker of the same class, default-made and then copied from this one; the caller owns it.
  virtual CTextureBaker *Clone() const = 0;
  // Fills the target's texels.
  virtual void Bake(CTextureBakeTarget *ptbt) = 0;
};

// Deletes a baker through its actual class; nothing for null.
void renDeleteTextureBaker(CTextureBaker *ptb);
// A clone of the baker, or null for null.
CTextureBaker *renCloneTextureBaker(const CTextureBaker *ptb);

// Bakes a texture from its baker tree when the model is baked, and publishes the texture and the UV map.
class CTextureOvenShaderModifier : public CShaderModifier {
  MD_DECLARE_CLASS(CTextureOvenShaderModifier)
public:
  CShaderArgValTexture sm_valTex;        // "4"; the texture baked into
  IDENT sm_idDstTex;                     // "1"; the input name the texture is published under
  CShaderArgValUVMap sm_valMap;          // "3"; the UV map the model addresses the texture through
  IDENT sm_idDstMap;                     // "2"; the input name the UV map is published under
  CTextureBaker *sm_ptbBaker = nullptr;  // "6"; the root baker, owned

  CTextureOvenShaderModifier() = default;
  CTextureOvenShaderModifier(const CTextureOvenShaderModifier &) = delete;
  CTextureOvenShaderModifier &operator=(const CTextureOvenShaderModifier &) = delete;
  ~CTextureOvenShaderModifier() override;
  // "Texture Oven".
  CString Describe() const;

  // Names, UV map and texture reference copied; the baker tree cloned (the platforms are not copied).
  void Copy(const CShaderModifier &smOther) override;
  CShaderModifier *Clone() const override;
  // Appends the UV map, then the texture, to the top input frame under the destination names.
  void Apply() override;
  // Bakes the whole texture again: nothing without a baker or without a static texture.
  void Bake(CModelInstance *pmi, const FLOAT afPlacement[12]) override;
};

// The top view of everything the current world draws inside a model box: W × H depths in afOut, 0 where a
// surface touches the box's top, 1 at its bottom and 1.0 where nothing is drawn (bakers take 1 − depth as
// the height). The box is in the coordinates of the model placed at mPlacement. A size that is not positive
// or too big for the depth buffer, or a box that is not finite, leaves afOut at 1.0 with an error in the log.
void terRenderHeightField(const Matrix34f &mPlacement, INDEX pixWidth, INDEX pixHeight, const Box3f &boxModel,
                          FLOAT *afOut);

// Bakes the current world: CRenderable::Bake of every renderable of its rendering domain. Nothing without a
// current world.
void renBakeWorld();
