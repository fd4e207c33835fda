// The shader input arrays and the texture-layer shader's texels.

#include "engine/render/Shader.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureLayerShader.h"

#include "engine/gfx/tests/GfxRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills the global table of input slots with shaSetInputArray and checks what is derived from it:
// the vertex count, the lookup by name, the streams that are bound and the draws that are issued.
// The plain tests look at return values only, among them the texel conversion of the texture
// layers. ShaderInputDrawTest replaces the API entries with recorders and compares their
// arguments. The order is fixed: slots and primitives are set first, and shaDrawPrimitives then
// binds the indices, if there are any, and draws. Because the table outlives a test, the tests
// clear it around their work.
TEST(ShaderInputsTest, ThePositionsGiveTheVertexCountAndNamesFindTheirSlot) {
  const FLOAT afData[12] = {};
  shaClearInputArrays();
  EXPECT_EQ(shaGetVertexCount(), 0);
  shaSetInputArray(0, 0, GFX_FLOAT3, afData, 48, 12, IDENT());
  shaSetInputArray(5, 0, GFX_FLOAT3, afData, 48, 12, IDENT("UVMap"));
  shaSetPrimitives(GFX_QUADS, 1);
  // 48 bytes at a stride of 12 make 4 vertices; the count comes from slot 0 and not from the
  // primitives.
  EXPECT_EQ(shaGetVertexCount(), 4);
  EXPECT_EQ(shaFindInputArray(IDENT("UVMap")), 5);
  // A name that no slot carries and the empty name both answer the positions' channel.
  EXPECT_EQ(shaFindInputArray(IDENT("Other")), 0);
  // The gfx lookup gives the same answers as shaFindInputArray, including 0 for unknown names.
  EXPECT_EQ(gfxFindVertexStream(IDENT("UVMap")), 5);
  EXPECT_EQ(gfxFindVertexStream(IDENT("Other")), 0);
  EXPECT_EQ(gfxFindVertexStream(IDENT()), 0);
  EXPECT_EQ(shaGetPrimitiveCount(), 1);
  // A slot outside the table changes nothing; a zero stride means the element's own size.
  shaSetInputArray(SHA_INPUT_SLOTS, 0, GFX_FLOAT3, afData, 48, 12, IDENT("Far"));
  EXPECT_EQ(shaFindInputArray(IDENT("Far")), 0);
  shaSetInputArray(0, 0, GFX_FLOAT2, afData, 48, 0, IDENT());
  // Setting a slot again replaces it. Two floats take 8 bytes, so the same 48 bytes now hold 6
  // vertices.
  EXPECT_EQ(shaGetVertexCount(), 6);
  shaClearInputArrays();
  // 0 is both the positions' channel and the answer for a missing name, so a caller cannot tell
  // the two apart by the result alone.
  EXPECT_EQ(shaFindInputArray(IDENT("UVMap")), 0);
  // Nothing runs without a shader or arguments.
  CTextureLayerShaderArgs tlsa;
  CShader sh;
  EXPECT_EQ(ExecShader(nullptr, &tlsa), 0);
  EXPECT_EQ(ExecShader(&sh, nullptr), 0);
  // With both arguments given, a default-constructed CShader still runs nothing and returns 0.
  EXPECT_EQ(ExecShader(&sh, &tlsa), 0);
}

TEST(ShaderInputsTest, ChannelsBecomeGreyOrOpaque) {
  struct Case {
    SLONG slChannel;
    COLOR colExpected;
  };
  const COLOR col = 0x80112233;
  // TLC_RGB keeps the colour and forces alpha to 0xFF. A single channel is spread over red, green
  // and blue and made opaque: TLC_G takes 0x22 and gives 0xFF222222, and TLC_A turns the alpha
  // 0x80 into the grey 0xFF808080.
  const Case cases[] = {{TLC_RGBA, 0x80112233}, {TLC_RGB, 0xFF112233}, {TLC_R, 0xFF111111},
                        {TLC_G, 0xFF222222},    {TLC_B, 0xFF333333},   {TLC_A, 0xFF808080}};
  for (const Case &c : cases) EXPECT_EQ(shaTextureLayerTexel(col, c.slChannel), c.colExpected) << c.slChannel;
}

} // namespace

// ----------------------------------------------------------------------------------- drawing and binding

namespace {

// Records the stream, index, draw and constant entries the input arrays call.
class ShaderInputDrawTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    // The limit is a global that one of the tests changes for each case, so TearDown needs the old
    // value.
    sidt_ctSavedMax = sha_ctMaxPrimitives;
    shaClearInputArrays();
    // A null palette means that no bones are set, whatever weight count comes with it.
    shaSetBoneMatrices(nullptr, 0, 2);
    GfxFunctionTable &t = gfxFunctionTable;
    // In each of these entries a pointer is recorded as the call's object and the numbers follow
    // in parameter order. The expected vectors in the tests depend on that order.
    t.gfxSetStream = [](INDEX iStream, const void *p, GfxUsageType e, SLONG slSize, SLONG slStride) {
      CGfxRecorder::Record("SetStream", p, {iStream, e, slSize, slStride});
    };
    t.gfxSetStreamBuffer = [](INDEX iStream, ULONG ul, GfxUsageType e, SLONG slOffset, SLONG slSize,
                              SLONG slStride) {
      CGfxRecorder::Record("SetStreamBuffer", nullptr, {iStream, ul, e, slOffset, slSize, slStride});
    };
    t.gfxSetIndexBuffer = [](ULONG ul, INDEX iFirst, INDEX ct) {
      CGfxRecorder::Record("SetIndexBuffer", nullptr, {ul, iFirst, ct});
    };
    t.gfxSetIndices = [](const void *p, INDEX ct, GfxUsageType e) {
      CGfxRecorder::Record("SetIndices", p, {ct, e});
    };
    t.gfxDrawPrimitives = [](GfxPrimitive e, INDEX ct, INDEX iFirst) {
      CGfxRecorder::Record("DrawPrimitives", nullptr, {e, ct, iFirst});
    };
    t.gfxDrawIndexedPrimitives = [](GfxPrimitive e, INDEX ct, INDEX ctVertices, INDEX iFirst) {
      CGfxRecorder::Record("DrawIndexedPrimitives", nullptr, {e, ct, ctVertices, iFirst});
    };
    t.gfxSetVertexProgramConstants = [](INDEX iFirst, INDEX ct, const FLOAT *pf) {
      CGfxRecorder::Record("SetVertexProgramConstants", pf, {iFirst, ct});
    };
  }
  void TearDown() override {
    sha_ctMaxPrimitives = sidt_ctSavedMax;
    shaClearInputArrays();
    shaSetBoneMatrices(nullptr, 0, 2);
    GfxRecorderFixture::TearDown();
  }

  // Gives the numbers of the i-th recorded call of that name. If there was no such call the result
  // is empty, so a comparison fails instead of reading past the end.
  static std::vector<SQUAD> Args(const char *strName, INDEX i = 0) {
    const std::vector<CGfxCall> agc = CGfxRecorder::Calls(strName);
    return size_t(i) < agc.size() ? agc[size_t(i)].gc_asqArgs : std::vector<SQUAD>{};
  }

private:
  INDEX sidt_ctSavedMax = -1;
};

TEST_F(ShaderInputDrawTest, ThePrimitiveLimitCutsEveryDraw) {
  struct Case {
    INDEX ctMax;
    INDEX ctSet;
    INDEX ctDrawn; // -1: no draw at all
  };
  // A limit of 0 suppresses the draw and a negative one means no limit. Otherwise the smaller
  // number wins: 10 against 25 draws 10, and 30 against 25 draws 25.
  const Case cases[] = {{0, 25, -1}, {10, 25, 10}, {-1, 25, 25}, {30, 25, 25}, {25, 25, 25}};
  const FLOAT afPositions[9] = {};
  for (const Case &c : cases) {
    CGfxRecorder::gr_aCalls.clear();
    shaClearInputArrays();
    shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, afPositions, 36, 12, IDENT());
    shaSetPrimitives(GFX_TRIANGLES, c.ctSet);
    sha_ctMaxPrimitives = c.ctMax;
    shaDrawPrimitives();
    if (c.ctDrawn < 0) {
      EXPECT_EQ(CGfxRecorder::Count("DrawPrimitives"), 0) << c.ctMax;
      continue;
    }
    EXPECT_EQ(Args("DrawPrimitives"), (std::vector<SQUAD>{GFX_TRIANGLES, c.ctDrawn, 0})) << c.ctMax;
  }
}

TEST_F(ShaderInputDrawTest, BufferIndicesAreBoundOnceABatchAndKeepTheirType) {
  const FLOAT afPositions[12] = {};
  shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, afPositions, 48, 12, IDENT());
  // 60 bytes of 16-bit indices 8 bytes into buffer 7: 30 indices from the fifth.
  shaSetInputArray(SHA_INDEX, 7, GFX_UWORD, 8, 60, 2, IDENT());
  shaSetPrimitives(GFX_TRIANGLES, 10);
  shaDrawPrimitives();
  EXPECT_EQ(Args("SetIndexBuffer"), (std::vector<SQUAD>{7, 4, 30}));
  // The 4 here is the vertex count, 48 / 12. The offset into the buffer already went into
  // SetIndexBuffer, so the draw itself starts at index 0.
  EXPECT_EQ(Args("DrawIndexedPrimitives"), (std::vector<SQUAD>{GFX_TRIANGLES, 10, 4, 0}));
  // A further pass of the batch draws with the indices already bound; readers still see the slot's type.
  shaDrawPrimitives();
  EXPECT_EQ(CGfxRecorder::Count("SetIndexBuffer"), 1);
  EXPECT_EQ(CGfxRecorder::Count("DrawIndexedPrimitives"), 2);
  // Remembering that the indices are bound must not alter the slot, because other readers ask it
  // for the format.
  EXPECT_EQ(shaGetInputArray(SHA_INDEX).sia_eFormat, GFX_UWORD);
  EXPECT_TRUE(shaIsInputArrayPresent(SHA_INDEX));
  // A new batch binds its own.
  shaClearInputArrays();
  // Clearing emptied every slot, so the positions have to be set again along with the new indices.
  shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, afPositions, 48, 12, IDENT());
  shaSetInputArray(SHA_INDEX, 9, GFX_ULONG, 16, 24, 4, IDENT());
  shaSetPrimitives(GFX_TRIANGLES, 2);
  shaDrawPrimitives();
  // 16 / 4 is the first index and 24 / 4 the count. It is the second recorded call because the
  // recorder was not cleared between the batches.
  EXPECT_EQ(Args("SetIndexBuffer", 1), (std::vector<SQUAD>{9, 4, 6}));
  // Holds for the whole test: as long as the index slot is filled, each draw takes the indexed
  // entry.
  EXPECT_EQ(CGfxRecorder::Count("DrawPrimitives"), 0);
}

TEST_F(ShaderInputDrawTest, IndicesInMemoryAreBoundAsPointerAndCount) {
  const FLOAT afPositions[12] = {};
  const UWORD auwIndices[6] = {0, 1, 2, 0, 2, 3};
  const ULONG aulIndices[3] = {0, 1, 2};
  struct Case {
    GfxUsageType eType;
    const void *pData;
    SLONG slSize;
    SQUAD sqCount;
    SQUAD sqBoundType;
  };
  // With a stride of 0 the index count follows from the element size: 12 bytes hold 6 of the
  // 16-bit indices or 3 of the 32-bit ones.
  const Case cases[] = {{GFX_UWORD, auwIndices, 12, 6, GFX_UWORD}, {GFX_ULONG, aulIndices, 12, 3, GFX_ULONG}};
  for (const Case &c : cases) {
    CGfxRecorder::gr_aCalls.clear();
    shaClearInputArrays();
    shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, afPositions, 48, 0, IDENT());
    shaSetInputArray(SHA_INDEX, 0, c.eType, c.pData, c.slSize, 0, IDENT());
    // The number of triangles drawn comes from here, not from the number of indices: the first
    // case binds 6 indices but draws one triangle.
    shaSetPrimitives(GFX_TRIANGLES, 1);
    shaDrawPrimitives();
    ASSERT_EQ(CGfxRecorder::Count("SetIndices"), 1);
    EXPECT_EQ(CGfxRecorder::Calls("SetIndices")[0].gc_pObject, c.pData);
    EXPECT_EQ(Args("SetIndices"), (std::vector<SQUAD>{c.sqCount, c.sqBoundType}));
    // A stride of 0 counts the positions by their element size.
    EXPECT_EQ(Args("DrawIndexedPrimitives"), (std::vector<SQUAD>{GFX_TRIANGLES, 1, 4, 0}));
  }
}

TEST_F(ShaderInputDrawTest, SlotsBindFromMemoryOrBufferAndEmptyOrUntypedOnesBindNothing) {
  const FLOAT afTexCoords[8] = {};
  shaSetInputArray(SHA_TEXCOORD0, 0, GFX_FLOAT2, afTexCoords, 32, 8, IDENT("UVMap"));
  // With a buffer given (5), the fourth argument is a byte offset into it; with buffer 0, as in
  // the line above, it is a pointer to memory.
  shaSetInputArray(SHA_NORMAL, 5, GFX_FLOAT3, 96, 48, 12, IDENT());
  shaBindInputArray(1, SHA_TEXCOORD0);
  shaBindInputArray(2, SHA_NORMAL);
  // Three bindings below must stay silent: the tangents have data but type 0, SHA_COLOR0 has been
  // empty since SetUp, and SHA_INPUT_SLOTS lies one past the last slot.
  shaSetInputArray(SHA_TANGENT, 0, GfxUsageType(0), afTexCoords, 32, 8, IDENT());
  shaBindInputArray(3, SHA_COLOR0);
  shaBindInputArray(4, SHA_INPUT_SLOTS);
  shaBindInputArray(5, SHA_TANGENT);
  ASSERT_EQ(CGfxRecorder::Count("SetStream"), 1);
  EXPECT_EQ(CGfxRecorder::Calls("SetStream")[0].gc_pObject, afTexCoords);
  // The leading 1 is the stream passed to shaBindInputArray, not the slot that was read.
  EXPECT_EQ(Args("SetStream"), (std::vector<SQUAD>{1, GFX_FLOAT2, 32, 8}));
  EXPECT_EQ(Args("SetStreamBuffer"), (std::vector<SQUAD>{2, 5, GFX_FLOAT3, 96, 48, 12}));
  EXPECT_EQ(CGfxRecorder::Count("SetStreamBuffer"), 1);
}

TEST_F(ShaderInputDrawTest, NamesAreFoundOnlyInSlotsThatHoldData) {
  const FLOAT afData[8] = {};
  // A pointer, a type and a name are not enough: a size of 0 leaves the slot absent, and the 0
  // found below is the fallback answer.
  shaSetInputArray(SHA_TEXCOORD1, 0, GFX_FLOAT2, afData, 0, 8, IDENT("Detail"));
  EXPECT_EQ(shaFindInputArray(IDENT("Detail")), 0);
  EXPECT_FALSE(shaIsInputArrayPresent(SHA_TEXCOORD1));
  // The same name now sits in two slots, and the lookup has to pass over the empty one.
  shaSetInputArray(SHA_TEXCOORD4, 0, GFX_FLOAT2, afData, 32, 8, IDENT("Detail"));
  EXPECT_EQ(shaFindInputArray(IDENT("Detail")), SHA_TEXCOORD4);
  EXPECT_TRUE(shaIsInputArrayPresent(SHA_TEXCOORD4));
  // The last channels belong to the table as well.
  shaSetInputArray(SHA_OFFSET, 0, GFX_FLOAT3, afData, 24, 12, IDENT("Shift"));
  EXPECT_EQ(shaFindInputArray(IDENT("Shift")), SHA_OFFSET);
}

TEST_F(ShaderInputDrawTest, TheBonePaletteUploadsThreeRowsABoneWhileSet) {
  const Matrix34f amBones[2] = {Matrix34f::Identity(), Matrix34f::Identity()};
  // SetUp passed a weight count of 2 with the null palette, yet the count reads 0: weights apply
  // only while there are matrices.
  EXPECT_EQ(shaGetBoneWeightCount(), 0);
  shaSetBoneMatrices(amBones, 2, 3);
  EXPECT_EQ(shaGetBoneWeightCount(), 3);
  shaUploadBoneMatrices(17);
  ASSERT_EQ(CGfxRecorder::Count("SetVertexProgramConstants"), 1);
  // 2 bones of 3 rows make 6 constants from register 17 on. The weight count of 3 plays no part in
  // this.
  EXPECT_EQ(Args("SetVertexProgramConstants"), (std::vector<SQUAD>{17, 6}));
  // The upload reads straight from the caller's array, so the matrices must stay alive for as long
  // as the palette is set.
  EXPECT_EQ(CGfxRecorder::Calls("SetVertexProgramConstants")[0].gc_pObject, &amBones[0].m00);
  shaSetBoneMatrices(nullptr, 0, 2);
  EXPECT_EQ(shaGetBoneWeightCount(), 0);
  shaUploadBoneMatrices(17);
  // Still the one call from before: without a palette nothing is uploaded.
  EXPECT_EQ(CGfxRecorder::Count("SetVertexProgramConstants"), 1);
}

} // namespace
