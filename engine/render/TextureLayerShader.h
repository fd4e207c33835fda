#pragma once
// The texture-layer preview shader: draws the current input arrays (positions in slot 0, texture
// coordinates in the slot named by the arguments' UV map) with one texture shown by channel, tinted by a
// colour, repeated or clamped, filtered bilinearly or not. Editors show textures with it (the texture
// display control). One argument object is shared by every caller, who sets all of it before each run.
//
// This renderer draws the quad with the graphics front end: the channel is applied to a copy of the texture's
// pixels (R, G, B and A as grey, RGB opaque, RGBA as it is), which is then drawn with the texture unit's
// wrapping and filtering.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/resources/SmartObject.h"
#include "engine/render/ShaderInputs.h"

class CTexture;

// What the shader shows of a texture: the values of the GUI's "TextureChannels".
enum TextureLayerChannel : SLONG {
  TLC_NONE = 0,
  TLC_RGBA = 1,
  TLC_RGB = 2,
  TLC_R = 3,
  TLC_G = 4,
  TLC_B = 5,
  TLC_A = 6,
};

class CTextureLayerShaderArgs : public CShaderArgs {
public:
  SLONG tlsa_slChannel = TLC_RGBA;
  Ptr<CTexture> tlsa_ptxTexture;
  IDENT tlsa_idUVMap;
  COLOR tlsa_colColor = 0xFFFFFFFF;
  BOOL tlsa_bTiling = FALSE;
  BOOL tlsa_bBilinear = TRUE;
};

CShader *shaGetTextureLayerShader();
// The shared argument object.
CTextureLayerShaderArgs *shaGetTextureLayerShaderArgs();
// The texel as the channel shows it.
COLOR shaTextureLayerTexel(COLOR col, SLONG slChannel);
