#pragma once
// The texture-layer shader: draws the current input arrays (positions in stream 0, texture coordinates in the
// stream named by the arguments' texture-coordinate set) with one texture, of which the channel mode picks
// what shows, times a tint, repeated or clamped to the border, filtered bilinearly or by points. Editors show
// textures with it (the texture display control):
//
//   CTextureLayerShaderArgs *ptlsa = shaTextureLayerShaderArgs; // null while the service is stopped
//   ptlsa->tlsa_valTexture.value = ptx;
//   ...
//   ExecShader(shaTextureLayerShader, ptlsa);
//
// The service "TextureLayerShader" of the graphics group makes the shader and the current arguments when the
// graphics library starts and frees them when it stops. On an API that runs vertex and pixel programs the
// shader draws with five programs of its own; the software renderer, which runs no program text, draws the
// same picture with the simple textured shader from a copy of the texture with the channel mode applied.

#include "core/base/Types.h"
#include "core/resources/SmartObject.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderArgs.h"

// The channel modes: the values of the GUI's "TextureChannels". Any other mode draws without a pixel program.
enum TextureLayerChannel : SLONG {
  TLC_NONE = 0,
  TLC_RGBA = 1, // the texture as it is
  TLC_RGB = 2,  // its colour, with the tint's alpha
  TLC_R = 3,    // one channel as grey
  TLC_G = 4,
  TLC_B = 5,
  TLC_A = 6, // its alpha as grey
};

class CTextureLayerShaderArgs : public CShaderArgs {
  MD_DECLARE_CLASS(CTextureLayerShaderArgs)
public:
  CTextureLayerShaderArgs();

  CShaderArgValSLONG tlsa_valMode;      // TextureLayerChannel; TLC_RGBA
  CShaderArgValTexture tlsa_valTexture; // null
  CShaderArgValUVMap tlsa_valUVMap;     // the empty identifier: the first stream
  CShaderArgValCOLOR tlsa_valTint;      // 0xFFFFFFFF
  CShaderArgValBOOL tlsa_valRepeat;     // FALSE: clamped to the border
  CShaderArgValBOOL tlsa_valBilinear;   // TRUE

  void Copy(const CShaderArgs &sa) override;
  CShaderArgs *Clone() const override;
};

// The shader and the current arguments while the service runs; null otherwise.
extern Ptr<CShader> shaTextureLayerShader;
extern CTextureLayerShaderArgs *shaTextureLayerShaderArgs;

// Start and stop of "Service.TextureLayerShader".
void shaStartTextureLayerShader();
void shaEndTextureLayerShader();

// The texel as a channel mode shows it without programs (RGB and the single channels opaque); a mode
// outside the table leaves it as it is.
COLOR shaTextureLayerTexel(COLOR col, SLONG slMode);
