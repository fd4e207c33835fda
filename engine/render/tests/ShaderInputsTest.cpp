// The shader input arrays and the texture-layer shader's texels.

#include "engine/render/Shader.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureLayerShader.h"

#include <gtest/gtest.h>

namespace {

TEST(ShaderInputsTest, ThePositionsGiveTheVertexCountAndNamesFindTheirSlot) {
  const FLOAT afData[12] = {};
  shaClearInputArrays();
  EXPECT_EQ(shaGetVertexCount(), 0);
  shaSetInputArray(0, 0, GFX_FLOAT3, afData, 48, 12, IDENT());
  shaSetInputArray(5, 0, GFX_FLOAT3, afData, 48, 12, IDENT("UVMap"));
  shaSetPrimitives(GFX_QUADS, 1);
  EXPECT_EQ(shaGetVertexCount(), 4);
  EXPECT_EQ(shaFindInputArray(IDENT("UVMap")), 5);
  // A name that no slot carries and the empty name both answer the positions' channel.
  EXPECT_EQ(shaFindInputArray(IDENT("Other")), 0);
  EXPECT_EQ(gfxFindVertexStream(IDENT("UVMap")), 5);
  EXPECT_EQ(gfxFindVertexStream(IDENT("Other")), 0);
  EXPECT_EQ(gfxFindVertexStream(IDENT()), 0);
  EXPECT_EQ(shaGetPrimitiveCount(), 1);
  // A slot outside the table changes nothing; a zero stride means the element's own size.
  shaSetInputArray(SHA_INPUT_SLOTS, 0, GFX_FLOAT3, afData, 48, 12, IDENT("Far"));
  EXPECT_EQ(shaFindInputArray(IDENT("Far")), 0);
  shaSetInputArray(0, 0, GFX_FLOAT2, afData, 48, 0, IDENT());
  EXPECT_EQ(shaGetVertexCount(), 6);
  shaClearInputArrays();
  EXPECT_EQ(shaFindInputArray(IDENT("UVMap")), 0);
  // Nothing runs without a shader or arguments.
  CTextureLayerShaderArgs tlsa;
  CShader sh;
  EXPECT_EQ(ExecShader(nullptr, &tlsa), 0);
  EXPECT_EQ(ExecShader(&sh, nullptr), 0);
  EXPECT_EQ(ExecShader(&sh, &tlsa), 0);
}

TEST(ShaderInputsTest, ChannelsBecomeGreyOrOpaque) {
  struct Case {
    SLONG slChannel;
    COLOR colExpected;
  };
  const COLOR col = 0x80112233;
  const Case cases[] = {{TLC_RGBA, 0x80112233}, {TLC_RGB, 0xFF112233}, {TLC_R, 0xFF111111},
                        {TLC_G, 0xFF222222},    {TLC_B, 0xFF333333},   {TLC_A, 0xFF808080}};
  for (const Case &c : cases) EXPECT_EQ(shaTextureLayerTexel(col, c.slChannel), c.colExpected) << c.slChannel;
}

} // namespace
