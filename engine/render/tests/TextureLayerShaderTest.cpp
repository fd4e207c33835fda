// The texture-layer shader: its arguments, its service, its programs and what it hands the graphics API.

#include "engine/render/Shader.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureLayerShader.h"

#include "core/base/CodeGuard.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/tests/GfxLibraryFixture.h"
#include "engine/gfx/tests/GfxRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The classes are charged to their statistics through their registered types.
void RegisterLayerMetadata() {
  // Both fixtures call this before touching the shader or its service, so the same registrations
  // run again for each test in the process and have to tolerate being repeated.
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
}

// A set of another class than the shader's.
class CLayerForeignArgs : public CShaderArgs {
public:
  // The set holds no values, so there is nothing to take over. For the same reason Clone can hand
  // back a newly made object, which its caller then owns.
  void Copy(const CShaderArgs &) override {}
  CShaderArgs *Clone() const override { return memNew<CLayerForeignArgs>(); }
};

// The float constants each call handed over, by entry.
struct CConstantsCall {
  // Tells the two register files apart. Vertex constant 0 and pixel constant 0 are different
  // registers, so a lookup needs this flag together with the first register.
  BOOL cc_bVertex;
  INDEX cc_iFirst;
  // Counted in registers of four floats, so cc_af holds 4 * cc_ctRows values.
  INDEX cc_ctRows;
  std::vector<FLOAT> cc_af;
};
// A global because the recording lambdas capture nothing and cannot reach the fixture object. It
// outlives each test, so SetUp has to empty it.
std::vector<CConstantsCall> g_accConstants;

// Records the program, state and stream entries the shader calls. Programs come back as handles 1 to 5 in
// creation order, each with a record of its own.
class TextureLayerShaderTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the entries and input arrays handled
    // here live entirely inside its lifetime.
    GfxRecorderFixture::SetUp();
    RegisterLayerMetadata();
    g_accConstants.clear();
    GfxFunctionTable &t = gfxFunctionTable;
    t.gfxCreateProgram = [](const char *strProgram, BOOL bVertex) -> ULONG {
      // The program text travels in the recorder's object pointer, where the service test reads it
      // back as a C string to check how each program begins.
      CGfxRecorder::Record("CreateProgram", strProgram, {bVertex});
      const INDEX iRecord = gfxAllocateProgramRecord();
      // Gives each record a distinct, nonzero object. The test that prepares twice later expects
      // zero here in every record, which is how it sees that the programs were given back.
      gfx_aprPrograms[iRecord].pr_ulObject = ULONG(100 + iRecord);
      return gfxGetProgramHandle(iRecord);
    };
    t.gfxSetVertexProgram = [](ULONG ul) { CGfxRecorder::Record("SetVertexProgram", nullptr, {SQUAD(ul)}); };
    t.gfxSetPixelProgram = [](ULONG ul) { CGfxRecorder::Record("SetPixelProgram", nullptr, {SQUAD(ul)}); };
    t.gfxSetVertexProgramConstants = [](INDEX iFirst, INDEX ct, const FLOAT *pf) {
      CGfxRecorder::Record("SetVertexProgramConstants", nullptr, {iFirst, ct});
      // Copies the floats, since the list is read long after the call has returned. With four
      // registers from 1, as for the matrix, 16 floats are kept; with one register at 5, as for
      // the tint, 4.
      g_accConstants.push_back({TRUE, iFirst, ct, std::vector<FLOAT>(pf, pf + 4 * ct)});
    };
    t.gfxSetPixelProgramConstants = [](INDEX iFirst, INDEX ct, const FLOAT *pf) {
      CGfxRecorder::Record("SetPixelProgramConstants", nullptr, {iFirst, ct});
      g_accConstants.push_back({FALSE, iFirst, ct, std::vector<FLOAT>(pf, pf + 4 * ct)});
    };
    t.gfxSetTextureWrapping = [](INDEX iUnit, GfxTexWrap eU, GfxTexWrap eV, GfxTexWrap eW) {
      CGfxRecorder::Record("SetTextureWrapping", nullptr, {iUnit, eU, eV, eW});
    };
    // The last two parameters are dropped from the record, so tests compare the unit and the
    // filter alone.
    t.gfxSetTextureFiltering = [](INDEX iUnit, GfxTexFilter e, INDEX, FLOAT) {
      CGfxRecorder::Record("SetTextureFiltering", nullptr, {iUnit, e});
    };
    t.gfxEnableBlend = [] { CGfxRecorder::Record("EnableBlend"); };
    t.gfxBlendFunc = [](GfxBlend eSource, GfxBlend eDestination) {
      CGfxRecorder::Record("BlendFunc", nullptr, {eSource, eDestination});
    };
    t.gfxResetStreams = [] { CGfxRecorder::Record("ResetStreams"); };
    t.gfxDisableStream = [](INDEX iChannel) { CGfxRecorder::Record("DisableStream", nullptr, {iChannel}); };
    // The array's address goes in as the object pointer and the rest in the order channel, type,
    // size, stride. The stream test relies on both to tell which fixture array was bound.
    t.gfxSetStream = [](INDEX iChannel, const void *p, GfxUsageType e, SLONG slSize, SLONG slStride) {
      CGfxRecorder::Record("SetStream", p, {iChannel, e, slSize, slStride});
    };
    t.gfxDrawPrimitives = [](GfxPrimitive e, INDEX ct, INDEX iFirst) {
      CGfxRecorder::Record("DrawPrimitives", nullptr, {e, ct, iFirst});
    };
    // The input arrays are shared state outside the fixture. Starting from none keeps a test from
    // drawing with slots it did not set.
    shaClearInputArrays();
  }

  void TearDown() override {
    // Stops the service for tests that leave it running; those that ended it themselves have a
    // null shader here and skip the call. It comes before the base tear-down because ending the
    // service still releases programs through the graphics entries.
    if (shaTextureLayerShader.Get() != nullptr) shaEndTextureLayerShader();
    // The slots point into this fixture's own member arrays, which are destroyed after the test,
    // so the pointers must not stay behind.
    shaClearInputArrays();
    GfxRecorderFixture::TearDown();
  }

  // The service started, a quad in slot 0 and texture coordinates named "UVMap" in slot 5, the calls so far
  // forgotten.
  void StartWithQuad() {
    // Has to come before any change to shaTextureLayerShaderArgs, which is null until the service
    // has started.
    shaStartTextureLayerShader();
    // Four corners of three 4-byte floats: 12 bytes from one to the next, 48 in total. The texture
    // coordinates below have two floats each, giving 8 and 32.
    shaSetInputArray(0, 0, GFX_FLOAT3, tlst_afPositions, 48, 12, IDENT());
    shaSetInputArray(5, 0, GFX_FLOAT2, tlst_afTexCoords, 32, 8, IDENT("UVMap"));
    shaSetPrimitives(GFX_QUADS, 1);
    // Drops the five CreateProgram calls and whatever else the start recorded, so a test sees just
    // what its own draws cause.
    CGfxRecorder::gr_aCalls.clear();
    g_accConstants.clear();
  }

  // Draws with the current argument set, which tests edit in place between draws. The result is 1
  // when the shader has drawn.
  INDEX Draw() { return ExecShader(shaTextureLayerShader, shaTextureLayerShaderArgs); }

  // Gives an empty list when the entry was never called, so a missing call shows up as a failed
  // comparison instead of an access past the end.
  static std::vector<SQUAD> Last(const char *strName) {
    const std::vector<CGfxCall> aCalls = CGfxRecorder::Calls(strName);
    return aCalls.empty() ? std::vector<SQUAD>{} : aCalls.back().gc_asqArgs;
  }
  // The values of the last constants call of a kind and first register.
  static std::vector<FLOAT> Constants(BOOL bVertex, INDEX iFirst) {
    // Searches from the newest call backwards, so tests may draw repeatedly without clearing the
    // list. The first register must match exactly: a block of four starting at 1 is not found by
    // asking for 2.
    for (auto it = g_accConstants.rbegin(); it != g_accConstants.rend(); ++it) {
      if (it->cc_bVertex == bVertex && it->cc_iFirst == iFirst) return it->cc_af;
    }
    return {};
  }

  // Corners (0,0), (0,8), (8,8), (8,0) at z = 0. The texture coordinates list their corners in the
  // same order, so entry n of one array belongs to entry n of the other.
  FLOAT tlst_afPositions[12] = {0, 0, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0};
  FLOAT tlst_afTexCoords[8] = {0, 0, 0, 1, 1, 1, 1, 0};
};

TEST_F(TextureLayerShaderTest, ANewArgumentSetShowsTheTextureUnchanged) {
  CTextureLayerShaderArgs tlsa;
  EXPECT_EQ(tlsa.tlsa_valMode.value, TLC_RGBA);
  EXPECT_EQ(tlsa.tlsa_valTexture.value.Get(), nullptr);
  EXPECT_TRUE(tlsa.tlsa_valUVMap.value.IsEmpty());
  EXPECT_EQ(tlsa.tlsa_valTint.value, 0xFFFFFFFFu);
  EXPECT_EQ(tlsa.tlsa_valRepeat.value, FALSE);
  EXPECT_EQ(tlsa.tlsa_valBilinear.value, TRUE);
}

TEST_F(TextureLayerShaderTest, TheServiceMakesTheShaderItsProgramsAndTheCurrentArguments) {
  shaStartTextureLayerShader();
  CShader *psh = shaTextureLayerShader.Get();
  ASSERT_NE(psh, nullptr);
  ASSERT_NE(shaTextureLayerShaderArgs, nullptr);
  EXPECT_EQ(shaTextureLayerShaderArgs->tlsa_valTint.value, 0xFFFFFFFFu);
  // The default set is magenta at half alpha; the scratch set is a fresh one.
  const auto *ptlsaDefault = dynamic_cast<CTextureLayerShaderArgs *>(psh->sh_psaDefault);
  const auto *ptlsaScratch = dynamic_cast<CTextureLayerShaderArgs *>(psh->sh_psaScratch);
  ASSERT_NE(ptlsaDefault, nullptr);
  ASSERT_NE(ptlsaScratch, nullptr);
  // Two separate objects are required: if they were one, writing to the scratch set would also
  // change the default the shader falls back on.
  EXPECT_NE(static_cast<const void *>(ptlsaDefault), static_cast<const void *>(ptlsaScratch));
  // Alpha is the top byte, followed by red, green and blue: 80, FF, 00, FF.
  EXPECT_EQ(ptlsaDefault->tlsa_valTint.value, 0x80FF00FFu);
  EXPECT_TRUE(ptlsaDefault->tlsa_valUVMap.value.IsEmpty());
  EXPECT_EQ(ptlsaDefault->tlsa_valTexture.value.Get(), nullptr);
  EXPECT_EQ(ptlsaScratch->tlsa_valTint.value, 0xFFFFFFFFu);

  // One vertex program, then four pixel programs.
  const std::vector<CGfxCall> aCreated = CGfxRecorder::Calls("CreateProgram");
  // Stops the test on a wrong count, because the checks below index into the list.
  ASSERT_EQ(aCreated.size(), 5u);
  for (size_t i = 0; i < aCreated.size(); i++) {
    const std::string strText = static_cast<const char *>(aCreated[i].gc_pObject);
    EXPECT_EQ(aCreated[i].gc_asqArgs[0], i == 0 ? TRUE : FALSE) << i;
    EXPECT_EQ(strText.substr(0, 8), i == 0 ? "KRvs.1.1" : "KRps.1.1") << i;
  }
  // Constant 5 is moved to the colour output. It is the register the tint is written to, so this
  // text and the tint's register number have to change together. The two spaces are part of the
  // text searched for.
  EXPECT_NE(std::string(static_cast<const char *>(aCreated[0].gc_pObject)).find("mov  oD0, c5"), std::string::npos);

  // Ended by hand so the releases can be counted here; TearDown then finds no shader and does
  // nothing more for it.
  shaEndTextureLayerShader();
  EXPECT_EQ(shaTextureLayerShader.Get(), nullptr);
  EXPECT_EQ(shaTextureLayerShaderArgs, nullptr);
  // Every program went back to the API: the vertex program as one, the other four as pixel programs.
  const std::vector<CGfxCall> aReleased = CGfxRecorder::Calls("ReleaseProgram");
  ASSERT_EQ(aReleased.size(), 5u);
  INDEX ctVertex = 0;
  // The second recorded argument of a release is nonzero for a vertex program. Among five releases
  // one such entry leaves four pixel programs.
  for (const CGfxCall &gc : aReleased) ctVertex += gc.gc_asqArgs[1] ? 1 : 0;
  EXPECT_EQ(ctVertex, 1);
}

TEST_F(TextureLayerShaderTest, PreparingAgainReplacesTheProgramsMadeBefore) {
  shaStartTextureLayerShader();
  CShader *psh = shaTextureLayerShader.Get();
  ASSERT_NE(psh, nullptr);
  // Calls the init function directly on a shader that is already prepared. The calls are never
  // cleared in this test, so the counts add up: 5 created by the start and 5 here, with the first
  // 5 released.
  psh->sh_pfnInit(psh);
  EXPECT_EQ(CGfxRecorder::Count("CreateProgram"), 10);
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), 5);
  // A start over a running shader keeps the shader and replaces the current arguments.
  shaStartTextureLayerShader();
  EXPECT_EQ(shaTextureLayerShader.Get(), psh);
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), 10);
  shaEndTextureLayerShader();
  // Three generations of five programs: one from each start and one from the direct init call
  // between them. Each has been released once.
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), 15);
  for (INDEX i = 0; i < gfx_aprPrograms.Count(); i++) EXPECT_EQ(gfx_aprPrograms[i].pr_ulObject, 0u) << i;
}

TEST_F(TextureLayerShaderTest, TheStateRecordSaysTranslucentAndUnlit) {
  shaStartTextureLayerShader();
  CShaderState ss;
  // Seeds two fields with values the shader would not report. Finding 0 and 1.0 afterwards proves
  // that the query overwrites them and does not rely on a fresh record.
  ss.ss_ctMaxBoneMatrices = 7;
  ss.ss_fAlphaScaleU = 3.0f;
  GetShaderState(shaTextureLayerShader, shaTextureLayerShaderArgs, ss);
  EXPECT_EQ(ss.ss_bOpaque, FALSE);
  EXPECT_EQ(ss.ss_bSingleSided, FALSE);
  EXPECT_EQ(ss.ss_bUnlit, TRUE);
  EXPECT_EQ(ss.ss_fAlphaReference, 0.0f);
  EXPECT_EQ(ss.ss_btBlendType, GFU_BT_TRANSLUCENT);
  EXPECT_EQ(ss.ss_dcDepthCompare, GFX_LESS_EQUAL);
  EXPECT_EQ(ss.ss_ptexAlpha, nullptr);
  EXPECT_TRUE(ss.ss_idAlphaUVMap.IsEmpty());
  EXPECT_EQ(ss.ss_fAlphaScaleU, 1.0f);
  EXPECT_EQ(ss.ss_fAlphaScaleV, 1.0f);
  EXPECT_EQ(ss.ss_fAlphaOffsetU, 0.0f);
  EXPECT_EQ(ss.ss_fAlphaOffsetV, 0.0f);
  EXPECT_EQ(ss.ss_ctMaxBoneMatrices, 0);
}

TEST_F(TextureLayerShaderTest, TheChannelModeSelectsThePixelProgramAndItsVector) {
  StartWithQuad();
  // Programs are handles 1 (vertex) to 5 in creation order: A the texture, B the colour, C the alpha as
  // grey, D a channel as grey.
  struct Case {
    // The mode is a plain number here so that values without a program of their own can be tried
    // as well.
    SLONG slMode;
    SQUAD sqPixelProgram;
    FLOAT afChannel[4];
  };
  // Modes 3, 4 and 5 share program 5 and differ just in the vector that picks the channel: mode 4
  // gives (0, 1, 0, 0). Modes 7 and 0 end with pixel program 0, a handle none of the five programs
  // has, and the quad is still drawn.
  const Case cases[] = {
      {1, 2, {0, 0, 0, 0}}, {2, 3, {0, 0, 0, 0}}, {3, 5, {1, 0, 0, 0}}, {4, 5, {0, 1, 0, 0}},
      {5, 5, {0, 0, 1, 0}}, {6, 4, {0, 0, 0, 0}}, {7, 0, {0, 0, 0, 0}}, {0, 0, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.slMode);
    shaTextureLayerShaderArgs->tlsa_valMode.value = c.slMode;
    // Without this, a call missing in one case would go unnoticed, because Last would return the
    // one from the case before.
    CGfxRecorder::gr_aCalls.clear();
    EXPECT_EQ(Draw(), 1);
    EXPECT_EQ(Last("SetVertexProgram"), std::vector<SQUAD>{1});
    EXPECT_EQ(Last("SetPixelProgram"), std::vector<SQUAD>{c.sqPixelProgram});
    // One register at 0 is written in every case, including those whose vector is all zeros, so no
    // channel choice is left over from an earlier draw.
    EXPECT_EQ(Last("SetPixelProgramConstants"), (std::vector<SQUAD>{0, 1}));
    EXPECT_EQ(Constants(FALSE, 0), std::vector<FLOAT>(c.afChannel, c.afChannel + 4));
    EXPECT_EQ(Last("DrawPrimitives"), (std::vector<SQUAD>{GFX_QUADS, 1, 0}));
  }
}

TEST_F(TextureLayerShaderTest, TheTintReachesVertexConstantFiveAsFractions) {
  StartWithQuad();
  struct Case {
    COLOR col;
    FLOAT afExpected[4];
  };
  // The colour is packed with alpha on top, while the register holds red, green, blue, alpha. So
  // 0x80FF00FF puts its 0x80 last, as 128 / 255 = 0.50196, and 0x00336699 starts with 0x33 = 51.
  const Case cases[] = {
      {0x80FF00FF, {1.0f, 0.0f, 1.0f, 0.50196f}},
      {0xFFFFFFFF, {1.0f, 1.0f, 1.0f, 1.0f}},
      {0x00336699, {51.0f / 255.0f, 102.0f / 255.0f, 153.0f / 255.0f, 0.0f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.col);
    shaTextureLayerShaderArgs->tlsa_valTint.value = c.col;
    Draw();
    const std::vector<FLOAT> af = Constants(TRUE, 5);
    ASSERT_EQ(af.size(), 4u);
    // The tolerance is needed because 0.50196 above is a rounded value.
    for (INDEX i = 0; i < 4; i++) EXPECT_NEAR(af[i], c.afExpected[i], 1e-5f) << i;
  }
  // The model-view-projection matrix fills registers 1 to 4: the identity of a fresh state.
  const std::vector<FLOAT> afMatrix = Constants(TRUE, 1);
  const std::vector<FLOAT> afIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(afMatrix, afIdentity);
}

TEST_F(TextureLayerShaderTest, AddressingAndFilteringFollowTheTwoFlags) {
  StartWithQuad();
  struct Case {
    BOOL bRepeat;
    BOOL bBilinear;
    SQUAD sqWrap;
    SQUAD sqFilter;
  };
  // The four rows pair each flag with both values of the other, showing that they are independent:
  // repeat decides the wrapping alone, and bilinear decides the filter alone.
  const Case cases[] = {
      {FALSE, TRUE, GFX_BORDER, 207},
      {TRUE, TRUE, GFX_REPEAT, 207},
      {FALSE, FALSE, GFX_BORDER, 204},
      {TRUE, FALSE, GFX_REPEAT, 204},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bRepeat << c.bBilinear);
    shaTextureLayerShaderArgs->tlsa_valRepeat.value = c.bRepeat;
    shaTextureLayerShaderArgs->tlsa_valBilinear.value = c.bBilinear;
    CGfxRecorder::gr_aCalls.clear();
    Draw();
    // Unit 0 gets the same wrapping in all three directions.
    EXPECT_EQ(Last("SetTextureWrapping"), (std::vector<SQUAD>{0, c.sqWrap, c.sqWrap, c.sqWrap}));
    EXPECT_EQ(Last("SetTextureFiltering"), (std::vector<SQUAD>{0, c.sqFilter}));
  }
  // Blending is translucent.
  EXPECT_EQ(Last("BlendFunc"), (std::vector<SQUAD>{GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA}));
}

TEST_F(TextureLayerShaderTest, TheTextureCoordinateSetNamesTheSecondStream) {
  StartWithQuad();
  struct Case {
    const char *strUVMap;
    const void *pExpected;
    SQUAD sqType;
  };
  // A name that matches no stream does not stop the draw: "NoSuchStream" binds the positions a
  // second time, with their own type of three floats.
  const Case cases[] = {
      {"UVMap", tlst_afTexCoords, GFX_FLOAT2},
      {"", tlst_afPositions, GFX_FLOAT3},
      {"NoSuchStream", tlst_afPositions, GFX_FLOAT3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strUVMap);
    shaTextureLayerShaderArgs->tlsa_valUVMap.value = IDENT(c.strUVMap);
    CGfxRecorder::gr_aCalls.clear();
    Draw();
    const std::vector<CGfxCall> aStreams = CGfxRecorder::Calls("SetStream");
    // The channel count stays at two in each case, so the vertex program finds its second input
    // even when no coordinates were found.
    ASSERT_EQ(aStreams.size(), 2u);
    EXPECT_EQ(aStreams[0].gc_pObject, tlst_afPositions);
    EXPECT_EQ(aStreams[0].gc_asqArgs, (std::vector<SQUAD>{0, GFX_FLOAT3, 48, 12}));
    EXPECT_EQ(aStreams[1].gc_pObject, c.pExpected);
    EXPECT_EQ(aStreams[1].gc_asqArgs[0], 1);
    EXPECT_EQ(aStreams[1].gc_asqArgs[1], c.sqType);
  }
  // The draw comes after the streams, and no stream stays bound to the caller's arrays.
  ASSERT_FALSE(CGfxRecorder::gr_aCalls.empty());
  EXPECT_EQ(CGfxRecorder::gr_aCalls.back().gc_strName, "ResetStreams");
  // The index is in range because the last pass of the loop has already asserted two SetStream
  // calls since the last clear.
  EXPECT_EQ(CGfxRecorder::gr_aCalls[CGfxRecorder::gr_aCalls.size() - 2].gc_strName, "DrawPrimitives");
}

TEST_F(TextureLayerShaderTest, ASetOfAnotherClassIsDrawnWithTheDefaultSet) {
  StartWithQuad();
  CLayerForeignArgs fa;
  EXPECT_EQ(ExecShader(shaTextureLayerShader, &fa), 1);
  const std::vector<FLOAT> af = Constants(TRUE, 5);
  ASSERT_EQ(af.size(), 4u);
  // Red 1, green 0 and alpha 128 / 255 belong to the default set's 0x80FF00FF. The current set is
  // white, so it cannot be the source of these values.
  EXPECT_EQ(af[0], 1.0f);
  EXPECT_EQ(af[1], 0.0f);
  EXPECT_FLOAT_EQ(af[3], 128.0f / 255.0f);
  // Without arguments the render function draws nothing; nothing runs without a shader (no default shader
  // is set here), and a null set draws with the shader's default set.
  CGfxRecorder::gr_aCalls.clear();
  // The three results differ: -1 from the render function without arguments, 0 from ExecShader
  // without a shader, and 1 once something is drawn.
  EXPECT_EQ(shaTextureLayerShader->sh_pfnRender(nullptr), -1);
  EXPECT_EQ(ExecShader(nullptr, shaTextureLayerShaderArgs), 0);
  EXPECT_EQ(CGfxRecorder::Count("DrawPrimitives"), 0);
  EXPECT_EQ(ExecShader(shaTextureLayerShader, nullptr), 1);
  EXPECT_EQ(CGfxRecorder::Count("DrawPrimitives"), 1);
}

TEST_F(TextureLayerShaderTest, CopiesTakeEveryValueAndShareTheTexture) {
  // The raw pointer serves for comparing addresses and reading the reference count. It stays valid
  // because ptx holds a reference to the end of the test.
  CStaticTexture *pstx = memNew<CStaticTexture>();
  Ptr<CTexture> ptx(pstx);
  CTextureLayerShaderArgs tlsa;
  tlsa.tlsa_valMode.value = TLC_G;
  tlsa.tlsa_valTexture.value = ptx;
  tlsa.tlsa_valUVMap.value = IDENT("Second");
  tlsa.tlsa_valTint.value = 0x12345678;
  tlsa.tlsa_valRepeat.value = TRUE;
  tlsa.tlsa_valBilinear.value = FALSE;
  // One reference from ptx and one from the argument set. The clone below adds a third, and
  // deleting the clone gives it back.
  EXPECT_EQ(pstx->so_slReferences, 2);

  // The clone belongs to the caller and comes back as the base type, so the cast also checks that
  // its real class was kept.
  CShaderArgs *psaClone = tlsa.Clone();
  auto *ptlsaClone = dynamic_cast<CTextureLayerShaderArgs *>(psaClone);
  ASSERT_NE(ptlsaClone, nullptr);
  EXPECT_EQ(ptlsaClone->tlsa_valMode.value, TLC_G);
  EXPECT_EQ(ptlsaClone->tlsa_valTexture.value.Get(), pstx);
  EXPECT_EQ(ptlsaClone->tlsa_valUVMap.value, IDENT("Second"));
  EXPECT_EQ(ptlsaClone->tlsa_valTint.value, 0x12345678u);
  EXPECT_EQ(ptlsaClone->tlsa_valRepeat.value, TRUE);
  EXPECT_EQ(ptlsaClone->tlsa_valBilinear.value, FALSE);
  EXPECT_EQ(pstx->so_slReferences, 3);
  memDeleteObject(psaClone);
  EXPECT_EQ(pstx->so_slReferences, 2);

  // A set of another class copies nothing (a broken expectation, reported).
  dbgRearmCodeGuards();
  CLayerForeignArgs fa;
  // tlsa is the destination. Its tint keeps 0x12345678, so the class is checked before any value
  // is overwritten.
  tlsa.Copy(fa);
  EXPECT_EQ(tlsa.tlsa_valTint.value, 0x12345678u);
  // Values copy within their class only.
  CShaderArgValCOLOR savColor;
  savColor.Copy(tlsa.tlsa_valMode);
  EXPECT_EQ(savColor.value, 0xFFFFFFFFu); // its own default, untouched
  CShaderArgumentValue *psavClone = tlsa.tlsa_valTint.Clone();
  // Must hold before the static_cast below, which does no check of its own.
  ASSERT_NE(dynamic_cast<CShaderArgValCOLOR *>(psavClone), nullptr);
  EXPECT_EQ(static_cast<CShaderArgValCOLOR *>(psavClone)->value, 0x12345678u);
  memDeleteObject(psavClone);
}

TEST_F(TextureLayerShaderTest, TheTextureIsBoundToStageZero) {
  gfxFunctionTable.gfxCreateTexture = [](PIX w, PIX h, PIX d, BOOL, GfxColorFormat e) -> ULONG {
    const INDEX iRecord = gfxAllocateTextureRecord();
    // Static because the record keeps the pointer after the call returns. The 2 by 2 texture needs
    // 16 of the 64 bytes at four bytes a pixel.
    static UBYTE s_aubPixels[64];
    GfxTextureObject &to = gfx_atoTextures[iRecord];
    to.to_pPixels = s_aubPixels;
    to.to_uwWidth = UWORD(w);
    to.to_uwHeight = UWORD(h);
    to.to_uwDepth = UWORD(d);
    to.to_ubFormat = UBYTE(e);
    return gfxGetTextureHandle(iRecord);
  };
  // Takes the handle back to its record, the reverse of what the create entry did.
  gfxFunctionTable.gfxDeleteTexture = [](ULONG ul) {
    gfxReleaseTextureRecord(gfxGetTextureRecord(ul));
  };
  gfxFunctionTable.gfxBindTexture = [](INDEX iUnit, ULONG ul) {
    CGfxRecorder::Record("BindTexture", nullptr, {iUnit, SQUAD(ul)});
  };
  // Textures are made only while an API with a size limit runs.
  CSavedValue<INDEX> svMaxSize(gfx_iMaxTextureSize);
  gfx_iMaxTextureSize = 4096;
  gfx_iCurrentAPI = GFX_API_D3D;
  StartWithQuad();
  CStaticTexture *pstx = memNew<CStaticTexture>();
  Ptr<CTexture> ptx(pstx);
  const COLOR acol[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  // The size and format are set before the pixels, since SetPixels gets no dimensions and reads
  // acol as the four pixels of a 2 by 2 image.
  pstx->Create(2, 2, TXF_RGBA8, 0);
  pstx->SetPixels(acol);
  shaTextureLayerShaderArgs->tlsa_valTexture.value = ptx;
  Draw();
  const std::vector<SQUAD> asqBind = Last("BindTexture");
  // Last returns an empty list if nothing was bound, so this guards the indexing below.
  ASSERT_EQ(asqBind.size(), 2u);
  EXPECT_EQ(asqBind[0], 0);
  EXPECT_NE(asqBind[1], 0);
  EXPECT_EQ(ULONG(asqBind[1]), pstx->GetAPIObject());
  // Gives up both references this test holds while its own delete entry is still in the table.
  // pstx must not be used after this.
  shaTextureLayerShaderArgs->tlsa_valTexture.value = nullptr;
  ptx = nullptr;
}

// The graphics library starts the service in its group and stops it with the library.
class TextureLayerShaderServiceTest : public GfxLibraryFixture {};

TEST_F(TextureLayerShaderServiceTest, TheGraphicsStartRunsTheServiceAndTheShutdownStopsIt) {
  // Has to precede the lookup, which finds the service by its registered name.
  RegisterLayerMetadata();
  ASSERT_NE(svcFindService(IDENT("Service.TextureLayerShader")), nullptr);
  // Nothing here calls the service's own start or end function, so the shader and its arguments
  // can come and go only through the library's startup and shutdown.
  gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
  EXPECT_NE(shaTextureLayerShader.Get(), nullptr);
  EXPECT_NE(shaTextureLayerShaderArgs, nullptr);
  gfxShutdown();
  EXPECT_EQ(shaTextureLayerShader.Get(), nullptr);
  EXPECT_EQ(shaTextureLayerShaderArgs, nullptr);
}

} // namespace
