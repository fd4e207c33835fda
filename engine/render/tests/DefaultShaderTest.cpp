// The default shader on the recording table: its arguments, its service with the engine's module file, its
// program texts, the passes it draws and the state it reports.

#include "engine/render/tests/DefaultShaderTestSupport.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceReplacement.h"
#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/tests/GfxLibraryFixture.h"
#include "engine/render/ObjectLighting.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs the default shader against graphics functions that record what they are told, and compares
// the record with expected values. A typical test starts the shader, which makes its programs,
// sets up a quad and its input arrays, then calls Draw, which clears the old record and executes
// the shader. Programs are recognised by their order of creation: plain, lit, plain skinned, lit
// skinned, pixel. The texts below are compared whole, so a changed space fails too. The lights
// hook and the bone palette are global, so a test that sets them puts them back. The last test
// goes through a real graphics start and shutdown instead.
const char *const PLAIN_TEXT = "KRvs.1.1 \n"
                               "def    c0, 0.0, 0.5, 1.0, 3.0 \n"
                               "col    v2 \n"
                               "mad    r0, v2, c6.x, c6.y \n"
                               "mul    r0, r0, c5 \n"
                               "mov   oD0, r0 \n"
                               "m4x4 oPos, v0, c1 \n"
                               "mov  oFog, c0.x \n"
                               "mad   oT0.xy, v3, c7.xy, c7.zw \n";

// Light is c8 plus the normal's x, y and z times c9 to c11, then xz, yz and xy times c12 to c14,
// 3zz - 1 times c15 and xx - yy times c16. The swizzle zxyw puts xz in r2.x, xy in r2.y and yz in
// r2.z, which is why c13 takes r2.z and c14 takes r2.y. For the normal (0, 0, 1) the sum is c8 +
// c11 + 2 x c15. Alpha comes from the pass colour c5 alone, before the vertex colour factor.
const char *const LIT_TEXT = "KRvs.1.1 \n"
                             "def    c0, 0.0, 0.5, 1.0, 3.0 \n"
                             "col    v2 \n"
                             "mov    r0, c8 \n"
                             "mul    r1, v1, v1 \n"
                             "mul    r2, v1, v1.zxyw \n"
                             "mad    r0, v1.x, c9,  r0 \n"
                             "mad    r0, v1.y, c10,  r0 \n"
                             "mad    r0, v1.z, c11, r0 \n"
                             "mad    r0, r2.x, c12, r0 \n"
                             "mad    r0, r2.z, c13, r0 \n"
                             "mad    r0, r2.y, c14, r0 \n"
                             "mad    r2, r1.z, c0.w, -c0.z \n"
                             "sub    r1, r1.x, r1.y \n"
                             "mad    r0, r2, c15, r0 \n"
                             "mad    r0, r1, c16, r0 \n"
                             "mul    r0.xyz, r0, c5 \n"
                             "mov    r0.w, c5.w \n"
                             "mad    r1, v2, c6.x, c6.y \n"
                             "mul    r0, r0, r1 \n"
                             "mov   oD0, r0 \n"
                             "m4x4 oPos, v0, c1 \n"
                             "mov  oFog, c0.x \n"
                             "mad   oT0.xy, v3, c7.xy, c7.zw \n";

// The colour is twice the product of texel and vertex output, so a texel channel of one half
// leaves the colour unchanged. Alpha takes its own instruction, joined by the plus sign, and is
// not doubled.
const char *const PIXEL_TEXT = "KRps.1.1  \n"
                               "tex    t0 \n"
                               "mul_x2 r0.rgb, t0, v0 \n"
                               "+mul   r0.a,   t0, v0 \n";

// The skinned forms for one bone a vertex: the palette from c17, the indices in v4, the position moved to r5
// and the normal to r6, with 96 constant registers (the last one c95).
const char *const PLAIN_SKINNED_TEXT = "KRvs.1.1 \n"
                                       "def    c0, 0.0, 0.5, 1.0, 3.0 \n"
                                       "def  c95, 1.0, 0.5, 0.0, 765.01 \n"
                                       "D3D: mul  r0.x, v4.z, c95.w \n"
                                       "OGL: mul  r0.x, v4.x, c95.w \n"
                                       "mov  a0.x, r0.x \n"
                                       "mov  r2, c[a0.x +17] \n"
                                       "mov  r3, c[a0.x +18] \n"
                                       "mov  r4, c[a0.x +19] \n"
                                       "dp4  r5.x, v0, r2 \n"
                                       "dp4  r5.y, v0, r3 \n"
                                       "dp4  r5.z, v0, r4 \n"
                                       "mov  r5.w, c95.x \n"
                                       "dp3  r6.x, v1, r2 \n"
                                       "dp3  r6.y, v1, r3 \n"
                                       "dp3  r6.z, v1, r4 \n"
                                       "dp3  r6.w, r6, r6 \n"
                                       "rsq  r6.w, r6.w \n"
                                       "mul  r6.xyz, r6, r6.w \n"
                                       "col    v2 \n"
                                       "mad    r0, v2, c6.x, c6.y \n"
                                       "mul    r0, r0, c5 \n"
                                       "mov   oD0, r0 \n"
                                       "m4x4 oPos, r5, c1 \n"
                                       "mov  oFog, c0.x \n"
                                       "mad   oT0.xy, v3, c7.xy, c7.zw \n";

// The skinned preamble followed by the lighting, which reads r6 for v1 and r5 for v0. An index
// byte arrives as a fraction of 255, so times 765.01 it becomes three registers a bone: bone 2
// gives just over 6, hence c23 to c25. The small excess keeps rounding from landing one register
// low. The bone's rows in r2 to r4 must be used up before the lighting, which writes over r2. The
// normal is brought back to length 1, as a bone matrix may scale it.
const char *const LIT_SKINNED_TEXT = "KRvs.1.1 \n"
                                     "def    c0, 0.0, 0.5, 1.0, 3.0 \n"
                                     "def  c95, 1.0, 0.5, 0.0, 765.01 \n"
                                     "D3D: mul  r0.x, v4.z, c95.w \n"
                                     "OGL: mul  r0.x, v4.x, c95.w \n"
                                     "mov  a0.x, r0.x \n"
                                     "mov  r2, c[a0.x +17] \n"
                                     "mov  r3, c[a0.x +18] \n"
                                     "mov  r4, c[a0.x +19] \n"
                                     "dp4  r5.x, v0, r2 \n"
                                     "dp4  r5.y, v0, r3 \n"
                                     "dp4  r5.z, v0, r4 \n"
                                     "mov  r5.w, c95.x \n"
                                     "dp3  r6.x, v1, r2 \n"
                                     "dp3  r6.y, v1, r3 \n"
                                     "dp3  r6.z, v1, r4 \n"
                                     "dp3  r6.w, r6, r6 \n"
                                     "rsq  r6.w, r6.w \n"
                                     "mul  r6.xyz, r6, r6.w \n"
                                     "col    v2 \n"
                                     "mov    r0, c8 \n"
                                     "mul    r1, r6, r6 \n"
                                     "mul    r2, r6, r6.zxyw \n"
                                     "mad    r0, r6.x, c9,  r0 \n"
                                     "mad    r0, r6.y, c10,  r0 \n"
                                     "mad    r0, r6.z, c11, r0 \n"
                                     "mad    r0, r2.x, c12, r0 \n"
                                     "mad    r0, r2.z, c13, r0 \n"
                                     "mad    r0, r2.y, c14, r0 \n"
                                     "mad    r2, r1.z, c0.w, -c0.z \n"
                                     "sub    r1, r1.x, r1.y \n"
                                     "mad    r0, r2, c15, r0 \n"
                                     "mad    r0, r1, c16, r0 \n"
                                     "mul    r0.xyz, r0, c5 \n"
                                     "mov    r0.w, c5.w \n"
                                     "mad    r1, v2, c6.x, c6.y \n"
                                     "mul    r0, r0, r1 \n"
                                     "mov   oD0, r0 \n"
                                     "m4x4 oPos, r5, c1 \n"
                                     "mov  oFog, c0.x \n"
                                     "mad   oT0.xy, v3, c7.xy, c7.zw \n";

// A set of another class than the shader's.
class CForeignArgs : public CShaderArgs {
public:
  // There are no values to take over; the tests use this set just for its type, which a cast to
  // CDefaultShaderArgs must refuse.
  void Copy(const CShaderArgs &) override {}
  CShaderArgs *Clone() const override { return memNew<CForeignArgs>(); }
};

class DefaultShaderTest : public CDefaultShaderFixture {
protected:
  // Draws the quad with a set and answers the render result; the snapshots are those of this draw.
  INDEX Draw(CDefaultShaderArgs &dsa) {
    // Clearing comes first because the tests compare exact numbers of draws, bias calls and loaded
    // constants, and many call Draw in a loop. The recorded programs have to survive it, since the
    // tests look up their handles after the draw.
    ForgetCalls();
    return ExecShader(shaDefaultShader, &dsa);
  }
};

// Both back colours have alpha 0, so an untouched set draws two passes, the front fill and the
// front wire. Other tests rely on this when they expect a result of 2. The scale of 1 and offset
// of 0 leave texture coordinates as they are.
TEST_F(DefaultShaderTest, ANewSetHasTheDefaultValues) {
  CDefaultShaderArgs dsa;
  EXPECT_EQ(dsa.dsa_colFrontWire.value, 0xFFEEEEEEu);
  EXPECT_EQ(dsa.dsa_colFrontFill.value, 0xFFAAAAAAu);
  EXPECT_EQ(dsa.dsa_colBackWire.value, 0u);
  EXPECT_EQ(dsa.dsa_colBackFill.value, 0u);
  EXPECT_EQ(dsa.dsa_bUnlit.value, TRUE);
  EXPECT_TRUE(dsa.dsa_idColorMap.value.IsEmpty());
  EXPECT_EQ(dsa.dsa_ptexTexture.value.Get(), nullptr);
  EXPECT_TRUE(dsa.dsa_idUVMap.value.IsEmpty());
  EXPECT_EQ(dsa.dsa_fScaleU.value, 1.0f);
  EXPECT_EQ(dsa.dsa_fScaleV.value, 1.0f);
  EXPECT_EQ(dsa.dsa_fOffsetU.value, 0.0f);
  EXPECT_EQ(dsa.dsa_fOffsetV.value, 0.0f);
}

TEST_F(DefaultShaderTest, ACloneHoldsEveryValueAndSharesTheTexture) {
  CStaticTexture *pstx = memNew<CStaticTexture>();
  Ptr<CTexture> ptx(pstx);
  CDefaultShaderArgs dsa;
  // Each colour differs in every byte and no two number fields share a value, so a field that is
  // skipped or copied into its neighbour shows up below.
  dsa.dsa_colFrontWire.value = 0x01020304;
  dsa.dsa_colFrontFill.value = 0x05060708;
  dsa.dsa_colBackWire.value = 0x090A0B0C;
  dsa.dsa_colBackFill.value = 0x0D0E0F10;
  dsa.dsa_bUnlit.value = FALSE;
  dsa.dsa_idColorMap.value = IDENT("Paint");
  dsa.dsa_ptexTexture.value = ptx;
  dsa.dsa_idUVMap.value = IDENT("Second");
  dsa.dsa_fScaleU.value = 2.0f;
  dsa.dsa_fScaleV.value = 3.0f;
  dsa.dsa_fOffsetU.value = 0.25f;
  dsa.dsa_fOffsetV.value = 0.5f;

  CShaderArgs *psaClone = dsa.Clone();
  // The clone comes back as the base class; the cast proves that it has the full type and not just
  // the base part.
  auto *pdsa = dynamic_cast<CDefaultShaderArgs *>(psaClone);
  ASSERT_NE(pdsa, nullptr);
  EXPECT_EQ(pdsa->dsa_colFrontWire.value, 0x01020304u);
  EXPECT_EQ(pdsa->dsa_colFrontFill.value, 0x05060708u);
  EXPECT_EQ(pdsa->dsa_colBackWire.value, 0x090A0B0Cu);
  EXPECT_EQ(pdsa->dsa_colBackFill.value, 0x0D0E0F10u);
  EXPECT_EQ(pdsa->dsa_bUnlit.value, FALSE);
  EXPECT_EQ(pdsa->dsa_idColorMap.value, IDENT("Paint"));
  EXPECT_EQ(pdsa->dsa_ptexTexture.value.Get(), pstx);
  EXPECT_EQ(pdsa->dsa_idUVMap.value, IDENT("Second"));
  EXPECT_EQ(pdsa->dsa_fScaleU.value, 2.0f);
  EXPECT_EQ(pdsa->dsa_fScaleV.value, 3.0f);
  EXPECT_EQ(pdsa->dsa_fOffsetU.value, 0.25f);
  EXPECT_EQ(pdsa->dsa_fOffsetV.value, 0.5f);
  // Three holders: ptx, the original set and the clone. The texture itself is not duplicated, and
  // deleting the clone gives its reference back, which leaves two.
  EXPECT_EQ(pstx->so_slReferences, 3);
  memDeleteObject(psaClone);
  EXPECT_EQ(pstx->so_slReferences, 2);

  // A set of another class copies nothing (a broken expectation, reported).
  dbgRearmCodeGuards();
  CForeignArgs fa;
  dsa.Copy(fa);
  // The colour set near the top of the test is still there, so the refused copy did not reset it
  // to its default of 0xFFAAAAAA either.
  EXPECT_EQ(dsa.dsa_colFrontFill.value, 0x05060708u);
  dsa.dsa_ptexTexture.value = nullptr;
}

// Reads just the registration: group, run level and priority. Nothing is started here; the last
// test in the file covers the start and stop themselves.
TEST_F(DefaultShaderTest, TheServiceStartsAndStopsWithTheGraphicsGroup) {
  CService *psvc = svcFindService(IDENT("Service.DefaultShader"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.GFX"));
  EXPECT_EQ(psvc->svc_iRunLevel, 2);
  EXPECT_EQ(psvc->svc_iPriority, 100);
}

TEST_F(DefaultShaderTest, StartPutsTheShaderInTheEngineModuleWithItsPrograms) {
  // The module file has to exist before the start, which puts the shader into it as resource 1001.
  CResourceFile *prf = dstEngineModule();
  ASSERT_NE(prf, nullptr);
  shaStartDefaultShader();
  CShader *psh = shaDefaultShader.Get();
  ASSERT_NE(psh, nullptr);
  EXPECT_EQ(prf->GetResourceByID(1001).Get(), psh);
  EXPECT_EQ(psh->GetName(), CString("Default"));
  EXPECT_EQ(psh->rs_prf, prf);
  // ExecShader runs it for a null shader, with the current set.
  ASSERT_NE(shaDefaultShaderArgs, nullptr);
  EXPECT_EQ(shaGetDefaultShader(), psh);
  EXPECT_EQ(shaGetDefaultShaderArgs(), shaDefaultShaderArgs);
  // The shader holds two sets of its own class. The default one stands in when a caller passes a
  // set of another class, as the pass test shows further down.
  EXPECT_NE(dynamic_cast<CDefaultShaderArgs *>(psh->sh_psaDefault), nullptr);
  EXPECT_NE(dynamic_cast<CDefaultShaderArgs *>(psh->sh_psaScratch), nullptr);
  // An unresolvable shader reference becomes the default shader.
  {
    const Ptr<CResource> prsReplacement(resCreateReplacement(IDENT("CShader")));
    EXPECT_EQ(prsReplacement.Get(), psh);
  }

  // Four vertex programs (plain, lit, and their skinned forms) and the pixel program.
  const CRecordedState &rs = dstState();
  // The order of creation matters beyond this test: the others find a program by its index here, 0
  // to 3 for the vertex programs and 4 for the pixel program.
  ASSERT_EQ(rs.rs_astrPrograms.size(), 5u);
  EXPECT_EQ(rs.rs_astrPrograms[0], PLAIN_TEXT);
  EXPECT_EQ(rs.rs_astrPrograms[1], LIT_TEXT);
  EXPECT_EQ(rs.rs_astrPrograms[2], PLAIN_SKINNED_TEXT);
  EXPECT_EQ(rs.rs_astrPrograms[3], LIT_SKINNED_TEXT);
  EXPECT_EQ(rs.rs_astrPrograms[4], PIXEL_TEXT);
  const std::vector<BOOL> abKinds = {TRUE, TRUE, TRUE, TRUE, FALSE};
  EXPECT_EQ(rs.rs_abVertexPrograms, abKinds);

  shaEndDefaultShader();
  EXPECT_EQ(shaDefaultShader.Get(), nullptr);
  EXPECT_EQ(shaDefaultShaderArgs, nullptr);
  EXPECT_EQ(shaGetDefaultShader(), nullptr);
  const std::vector<CGfxCall> aReleased = CGfxRecorder::Calls("ReleaseProgram");
  ASSERT_EQ(aReleased.size(), 5u);
  INDEX ctVertex = 0;
  // The second recorded argument of a release tells a vertex program from a pixel program. Four of
  // the five must carry it, matching the kinds they were created with.
  for (const CGfxCall &gc : aReleased) ctVertex += gc.gc_asqArgs[1] ? 1 : 0;
  EXPECT_EQ(ctVertex, 4);
  {
    const Ptr<CResource> prsReplacement(resCreateReplacement(IDENT("CShader")));
    // Once the shader has ended, it must no longer be handed out as the replacement. The old
    // pointer is still good for comparing, because the module file keeps the object.
    EXPECT_NE(prsReplacement.Get(), psh);
  }
  // The file keeps the shader: the next start takes it from there, and makes its programs again.
  EXPECT_EQ(prf->GetResourceByID(1001).Get(), psh);
  shaStartDefaultShader();
  EXPECT_EQ(shaDefaultShader.Get(), psh);
  // The record of created programs only grows: five from the first start and five from the second.
  // Releasing programs takes none away, so the new ones sit at 5 to 9.
  EXPECT_EQ(dstState().rs_astrPrograms.size(), 10u);
}

// Back faces come before front faces, and within each side the fill comes before the wire, so
// blended front surfaces are laid over the back ones. A colour with alpha 0 drops its pass
// altogether.
TEST_F(DefaultShaderTest, PassesDrawInOrderWithTheirFacesModesBiasAndBlending) {
  shaStartDefaultShader();
  SetQuad();
  // What one draw must find set. iCull names the side that is thrown away, so GFX_BACK belongs to
  // the front passes. fBias is 1 for a fill that has a wire to follow, which pushes the fill
  // behind the lines, and 0 otherwise.
  struct Pass {
    INDEX iCull;
    INDEX iMode;
    FLOAT fBias;
    BOOL bOpaque;
    COLOR col;
  };
  // Four colours, the passes they lead to and the result of the draw, which is the number of
  // passes, or -1 when every alpha is 0. ctBiasCalls follows a simple count: one call for each
  // wire, which sets 0, and one more for each fill with a wire, which sets 1. All four passes thus
  // make 4 calls, a lone back wire 1 and a lone fill none.
  struct Case {
    const char *strName;
    COLOR colFrontWire, colFrontFill, colBackWire, colBackFill;
    std::vector<Pass> apa;
    INDEX iResult;
    INDEX ctBiasCalls;
  };
  const Case cases[] = {
      {"defaults: filled front behind its wire",
       0xFFEEEEEE, 0xFFAAAAAA, 0, 0,
       {{GFX_BACK, GFX_FILL, 1.0f, TRUE, 0xFFAAAAAA}, {GFX_BACK, GFX_LINE, 0.0f, TRUE, 0xFFEEEEEE}}, 2, 2},
      {"all four, the back fill half transparent",
       0xFF010203, 0xFF040506, 0xFF070809, 0x800A0B0C,
       {{GFX_FRONT, GFX_FILL, 1.0f, FALSE, 0x800A0B0C}, {GFX_FRONT, GFX_LINE, 0.0f, TRUE, 0xFF070809},
        {GFX_BACK, GFX_FILL, 1.0f, TRUE, 0xFF040506}, {GFX_BACK, GFX_LINE, 0.0f, TRUE, 0xFF010203}}, 4, 4},
      {"a fill without its wire leaves the bias alone",
       0, 0x40FFFFFF, 0, 0, {{GFX_BACK, GFX_FILL, 0.0f, FALSE, 0x40FFFFFF}}, 1, 0},
      {"back wire alone", 0, 0, 0xFF123456, 0, {{GFX_FRONT, GFX_LINE, 0.0f, TRUE, 0xFF123456}}, 1, 1},
      {"every alpha 0", 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, {}, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CDefaultShaderArgs dsa;
    dsa.dsa_colFrontWire.value = c.colFrontWire;
    dsa.dsa_colFrontFill.value = c.colFrontFill;
    dsa.dsa_colBackWire.value = c.colBackWire;
    dsa.dsa_colBackFill.value = c.colBackFill;
    // Culling and mode start at values that the shader never ends with, so the checks after the
    // draw can't pass merely because nothing was touched.
    dstState().rs_iCull = GFX_NONE;
    dstState().rs_iMode = GFX_POINT;
    EXPECT_EQ(Draw(dsa), c.iResult);
    const CRecordedState &rs = dstState();
    ASSERT_EQ(rs.rs_adsDraws.size(), c.apa.size());
    for (size_t i = 0; i < c.apa.size(); i++) {
      SCOPED_TRACE(i);
      const CDrawSnapshot &ds = rs.rs_adsDraws[i];
      const Pass &pa = c.apa[i];
      EXPECT_EQ(ds.ds_iCull, pa.iCull);
      EXPECT_EQ(ds.ds_iMode, pa.iMode);
      EXPECT_EQ(ds.ds_fBias, pa.fBias);
      // Only alpha 255 counts as opaque. The back fill 0x800A0B0C is blended and leaves depth
      // alone, while its opaque wire in the next pass writes depth again.
      EXPECT_EQ(ds.ds_bDepthWrite, pa.bOpaque);
      EXPECT_EQ(ds.ds_bBlend, !pa.bOpaque);
      EXPECT_EQ(ds.ds_afPassColor, dstColorRow(pa.col));
      EXPECT_EQ(ds.ds_colSimple, pa.col);
      EXPECT_EQ(ds.ds_ulVertexProgram, rs.rs_aulPrograms[0]);
      EXPECT_EQ(ds.ds_ulPixelProgram, rs.rs_aulPrograms[4]);
    }
    EXPECT_EQ(rs.rs_ctBiasCalls, c.ctBiasCalls);
    // With no pass drawn the shader sets no final state, so the case with every alpha 0 is left
    // out of these checks.
    if (c.iResult > 0) {
      // Filled, back faces culled, the bias off again.
      EXPECT_EQ(rs.rs_iMode, GFX_FILL);
      EXPECT_EQ(rs.rs_iCull, GFX_BACK);
      EXPECT_EQ(rs.rs_fBias, 0.0f);
      EXPECT_TRUE(rs.rs_bDepthTest);
      EXPECT_FALSE(rs.rs_bAlphaTest);
    }
  }
  // No set: nothing drawn; a set of another class is a broken expectation and fails.
  dbgRearmCodeGuards();
  // Calling the render function directly bypasses the choice of a set that ExecShader makes. A
  // missing set answers -1, like a set with nothing to draw, whereas a set of the wrong class
  // answers 0.
  EXPECT_EQ(shaDefaultShaderRender(nullptr), -1);
  CForeignArgs fa;
  EXPECT_EQ(shaDefaultShaderRender(&fa), 0);
  // ExecShader gives a set of another class the shader's own default set instead.
  ForgetCalls();
  EXPECT_EQ(ExecShader(shaDefaultShader, &fa), 2);
}

TEST_F(DefaultShaderTest, LightingAndVertexColoursChooseTheProgramAndTheirInputs) {
  shaStartDefaultShader();
  // Light from a known coefficient set: the hook replaces the gathering.
  static const Vector4f s_avSH[9] = {{0.5f, 0.25f, 0.125f, 0}, {0.1f, 0, 0, 0}, {0, 0.2f, 0, 0},
                                     {0, 0, 0.3f, 0},         {0, 0, 0, 0},    {0, 0, 0, 0},
                                     {0, 0, 0, 0},            {0, 0, 0, 0},    {0.05f, 0.05f, 0.05f, 0}};
  // The hook is a plain function pointer, so the lambda can capture nothing and the coefficients
  // must be static. The previous hook goes back at the end of the test, or later tests would be
  // lit by this set.
  const FObjectLightsHook pfPrevious = renSetObjectLightsHook([] { renAddObjectSH(s_avSH); });
  struct Case {
    const char *strName;
    BOOL bUnlit;
    BOOL bNormals;
    INDEX iColorSlot; // -1: no colour array
    const char *strColorMap;
    INDEX iProgram;
    BOOL bVertexColors;
  };
  // Lighting needs both a set that asks for it and a normal array; without normals the plain
  // program is used. The colour map is looked up by name among the colour channels, so slot 13
  // counts, but slot 5 with the same name does not.
  const Case cases[] = {
      {"unlit with normals", TRUE, TRUE, -1, "", 0, FALSE},
      {"lit without normals draws plain", FALSE, FALSE, -1, "", 0, FALSE},
      {"lit with normals", FALSE, TRUE, -1, "", 1, FALSE},
      {"vertex colours from a colour channel", TRUE, FALSE, 13, "Paint", 0, TRUE},
      {"a texture-coordinate channel is no colour", TRUE, FALSE, 5, "Paint", 0, FALSE},
      {"a colour map that names nothing", FALSE, TRUE, -1, "Paint", 1, FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    // Arrays stay set from one case to the next, so without this the normals of one case would
    // light a later one that is meant to have none.
    shaClearInputArrays();
    SetQuad();
    if (c.bNormals) shaSetInputArray(1, 0, GFX_FLOAT3, dsf_afNormals, 48, 12, IDENT());
    if (c.iColorSlot >= 0) shaSetInputArray(c.iColorSlot, 0, GFX_UBYTE4N, dsf_acolVertex, 16, 4, IDENT("Paint"));
    CDefaultShaderArgs dsa;
    dsa.dsa_bUnlit.value = c.bUnlit;
    dsa.dsa_idColorMap.value = IDENT(c.strColorMap);
    EXPECT_EQ(Draw(dsa), 2);
    const CRecordedState &rs = dstState();
    ASSERT_EQ(rs.rs_adsDraws.size(), 2u);
    const CDrawSnapshot &ds = rs.rs_adsDraws[0];
    EXPECT_EQ(ds.ds_ulVertexProgram, rs.rs_aulPrograms[size_t(c.iProgram)]);
    EXPECT_EQ(ds.ds_mapStreams.at(0), static_cast<const void *>(dsf_afPositions));
    const BOOL bLit = c.iProgram == 1;
    // The unlit case does have a normal array, yet stream 1 must stay unbound because the plain
    // program never reads it.
    EXPECT_EQ(ds.ds_mapStreams.count(1), bLit ? 1u : 0u);
    if (bLit) {
      EXPECT_EQ(ds.ds_mapStreams.at(1), static_cast<const void *>(dsf_afNormals));
      for (INDEX i = 0; i < 9; i++) {
        const std::vector<FLOAT> af = {s_avSH[i].x, s_avSH[i].y, s_avSH[i].z, s_avSH[i].w};
        // Coefficient i belongs in register c8 + i, so the last one, i = 8, lands in c16. A
        // register that was never loaded yields an empty row here and fails the comparison.
        EXPECT_EQ(dstState().rs_mapConstants[8 + i], af) << i;
      }
    }
    EXPECT_EQ(ds.ds_mapStreams.count(2), c.bVertexColors ? 1u : 0u);
    // The programs compute colour times c6.x plus c6.y. The pair 1, 0 passes the vertex colour
    // through; the pair 0, 1 turns it into plain white, so one program serves both cases without a
    // colour array.
    const std::vector<FLOAT> afFactors =
        c.bVertexColors ? std::vector<FLOAT>{1, 0, 0, 0} : std::vector<FLOAT>{0, 1, 0, 0};
    EXPECT_EQ(dstState().rs_mapConstants[6], afFactors);
    EXPECT_EQ(ds.ds_eSimpleShader, c.bVertexColors ? GFU_SHD_POS_COL : GFU_SHD_POS);
    // The programs are the shader's own, not the simple shader's.
    EXPECT_EQ(ds.ds_ulPixelProgram, rs.rs_aulPrograms[4]);
  }
  renSetObjectLightsHook(pfPrevious);
}

TEST_F(DefaultShaderTest, ASkinnedBatchUploadsThePaletteThatFitsTheRegisters) {
  shaStartDefaultShader();
  SetQuad();
  shaSetInputArray(1, 0, GFX_FLOAT3, dsf_afNormals, 48, 12, IDENT());
  const UBYTE aubIndices[16] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  shaSetInputArray(4, 0, GFX_UBYTE4N, aubIndices, 16, 4, IDENT());
  Matrix34f amBones[3];
  for (INDEX i = 0; i < 3; i++) {
    amBones[i] = Matrix34f::Identity();
    // Each bone moves by a different amount along x, bone i by i + 1, so a row loaded from the
    // wrong bone can be told apart.
    amBones[i].m03 = FLOAT(i + 1);
  }
  shaSetBoneMatrices(amBones, 3, 1);
  struct Case {
    const char *strName;
    BOOL bUnlit;
    INDEX ctRegisters;
    INDEX iProgram;
    INDEX ctUploaded;
  };
  // Eighteen registers are taken: c0 to c16 and the last one. With 24 registers six remain, enough
  // for two bones of three rows; with 18 nothing remains. The skinned program is still chosen when
  // no bone fits.
  const Case cases[] = {
      {"plain, every bone fits", TRUE, 96, 2, 3},
      {"lit, every bone fits", FALSE, 96, 3, 3},
      {"two bones fit", TRUE, 24, 2, 2},
      {"none fits", TRUE, 18, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    gfx_ctVertexProgramConstants = c.ctRegisters;
    CDefaultShaderArgs dsa;
    dsa.dsa_bUnlit.value = c.bUnlit;
    EXPECT_EQ(Draw(dsa), 2);
    const CRecordedState &rs = dstState();
    ASSERT_EQ(rs.rs_adsDraws.size(), 2u);
    EXPECT_EQ(rs.rs_adsDraws[0].ds_ulVertexProgram, rs.rs_aulPrograms[size_t(c.iProgram)]);
    EXPECT_EQ(rs.rs_adsDraws[0].ds_mapStreams.at(4), static_cast<const void *>(aubIndices));
    // Three registers a bone from c17, never past the last register.
    for (INDEX iRegister = 17; iRegister < 17 + 9; iRegister++) {
      // For two bones c17 to c22 must be loaded and c23 to c25 must not. Writing further could run
      // over the constants that the program keeps in the last register.
      const BOOL bLoaded = iRegister < 17 + 3 * c.ctUploaded;
      EXPECT_EQ(rs.rs_mapConstants.count(iRegister), bLoaded ? 1u : 0u) << iRegister;
    }
    if (c.ctUploaded > 1) {
      // Register c20 is the first row of bone 1: the identity's 1, 0, 0 and the shift of 2.
      EXPECT_EQ(dstState().rs_mapConstants[17 + 3], (std::vector<FLOAT>{1, 0, 0, 2}));
    }
    // The batch keeps its whole palette.
    INDEX ctBones = 0;
    // The same pointer comes back, so the batch refers to the local array and does not copy it.
    // That is why the palette is taken out again before the test returns.
    EXPECT_EQ(shaGetBoneMatrices(ctBones), amBones);
    EXPECT_EQ(ctBones, 3);
  }
  shaSetBoneMatrices(nullptr, 0, 2);
}

TEST_F(DefaultShaderTest, ATextureWithItsCoordinatesIsBoundElseTheBuiltInTexel) {
  // Stands in for the driver: it takes a texture record, notes size and format and returns a
  // handle. Every texture shares the one static buffer, so only handles are worth comparing here,
  // not texels.
  gfxFunctionTable.gfxCreateTexture = [](PIX w, PIX h, PIX d, BOOL, GfxColorFormat e) -> ULONG {
    const INDEX iRecord = gfxAllocateTextureRecord();
    static UBYTE s_aubPixels[64];
    GfxTextureObject &to = gfx_atoTextures[iRecord];
    to.to_pPixels = s_aubPixels;
    to.to_uwWidth = UWORD(w);
    to.to_uwHeight = UWORD(h);
    to.to_uwDepth = UWORD(d);
    to.to_ubFormat = UBYTE(e);
    return gfxGetTextureHandle(iRecord);
  };
  gfxFunctionTable.gfxDeleteTexture = [](ULONG ul) { gfxReleaseTextureRecord(gfxGetTextureRecord(ul)); };
  // Textures are made only while an API with a size limit runs.
  CSavedValue<INDEX> svMaxSize(gfx_iMaxTextureSize);
  CSavedValue<ULONG> svGrey(gfx_ulGreyTexture);
  gfx_iMaxTextureSize = 4096;
  gfx_iCurrentAPI = GFX_API_D3D;
  // A handle that is easy to recognise, so a bind of the built-in texel can be told from a bind of
  // the real texture.
  gfx_ulGreyTexture = 0x4242;
  shaStartDefaultShader();
  SetQuad();
  shaSetInputArray(6, 0, GFX_FLOAT2, dsf_afTexCoords, 32, 8, IDENT("UVMap"));
  CStaticTexture *pstx = memNew<CStaticTexture>();
  Ptr<CTexture> ptx(pstx);
  const COLOR acol[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  pstx->Create(2, 2, TXF_RGBA8, 0);
  pstx->SetPixels(acol);

  struct Case {
    const char *strName;
    BOOL bTexture;
    const char *strUVMap;
    BOOL bBound;
  };
  // Texture and coordinates are needed together. If either is missing, the built-in texel is bound
  // and stream 3 stays off.
  const Case cases[] = {
      {"texture and coordinates", TRUE, "UVMap", TRUE},
      {"texture without coordinates", TRUE, "", FALSE},
      {"coordinates without a texture", FALSE, "UVMap", FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CDefaultShaderArgs dsa;
    if (c.bTexture) dsa.dsa_ptexTexture.value = ptx;
    dsa.dsa_idUVMap.value = IDENT(c.strUVMap);
    dsa.dsa_fScaleU.value = 2.0f;
    dsa.dsa_fScaleV.value = 3.0f;
    dsa.dsa_fOffsetU.value = 0.25f;
    dsa.dsa_fOffsetV.value = 0.5f;
    EXPECT_EQ(Draw(dsa), 2);
    const CRecordedState &rs = dstState();
    ASSERT_FALSE(rs.rs_aBinds.empty());
    EXPECT_EQ(rs.rs_aBinds.back().first, 0);
    ASSERT_EQ(rs.rs_adsDraws.size(), 2u);
    if (c.bBound) {
      EXPECT_EQ(rs.rs_aBinds.back().second, pstx->GetAPIObject());
      EXPECT_EQ(rs.rs_adsDraws[0].ds_mapStreams.at(3), static_cast<const void *>(dsf_afTexCoords));
      // Scale comes first, then offset, as the program reads c7.xy and c7.zw. The coordinate (1,
      // 1) becomes (2.25, 3.5).
      EXPECT_EQ(dstState().rs_mapConstants[7], (std::vector<FLOAT>{2.0f, 3.0f, 0.25f, 0.5f}));
    } else {
      EXPECT_EQ(rs.rs_aBinds.back().second, 0x4242u);
      EXPECT_EQ(rs.rs_aiWrap, (std::vector<INDEX>{GFX_REPEAT, GFX_REPEAT, GFX_REPEAT}));
      EXPECT_EQ(rs.rs_adsDraws[0].ds_mapStreams.count(3), 0u);
    }
  }
  ptx = nullptr;
}

TEST_F(DefaultShaderTest, TheStateFollowsTheAlphasAndTheConstantRegisters) {
  struct Case {
    const char *strName;
    COLOR colFrontWire, colFrontFill, colBackWire, colBackFill;
    BOOL bUnlit;
    BOOL bOpaque;
    BOOL bSingleSided;
  };
  // A set is opaque when no colour has an alpha strictly between 0 and 255; an alpha of 0 draws
  // nothing and does not count against it. It is single-sided when both back alphas are 0,
  // whatever the other bytes hold, as 0x00FFFFFF shows.
  const Case cases[] = {
      {"front only", 0xFF000000, 0xFFFFFFFF, 0x00FFFFFF, 0, TRUE, TRUE, TRUE},
      {"half a fill", 0xFF000000, 0x80FFFFFF, 0, 0, FALSE, FALSE, TRUE},
      {"half a back wire", 0, 0, 0x80000000, 0, TRUE, FALSE, FALSE},
      {"an opaque back fill", 0, 0, 0, 0xFF000000, TRUE, TRUE, FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CDefaultShaderArgs dsa;
    dsa.dsa_colFrontWire.value = c.colFrontWire;
    dsa.dsa_colFrontFill.value = c.colFrontFill;
    dsa.dsa_colBackWire.value = c.colBackWire;
    dsa.dsa_colBackFill.value = c.colBackFill;
    dsa.dsa_bUnlit.value = c.bUnlit;
    // Whatever the caller left in the record, the fields the shader does not decide get their defaults.
    CShaderState ss;
    ss.ss_fAlphaReference = 0.5f;
    ss.ss_dcDepthCompare = GFX_EQUAL;
    ss.ss_fAlphaScaleU = 4.0f;
    // The state is worked out from the set and the register count alone: the shader has not been
    // started in this test.
    shaDefaultShaderGetState(&dsa, ss);
    EXPECT_EQ(ss.ss_bOpaque, c.bOpaque);
    EXPECT_EQ(ss.ss_bSingleSided, c.bSingleSided);
    EXPECT_EQ(ss.ss_bUnlit, c.bUnlit);
    EXPECT_EQ(ss.ss_btBlendType, c.bOpaque ? GFU_BT_OPAQUE : GFU_BT_TRANSLUCENT);
    EXPECT_EQ(ss.ss_fAlphaReference, 0.0f);
    EXPECT_EQ(ss.ss_dcDepthCompare, GFX_LESS_EQUAL);
    EXPECT_EQ(ss.ss_fAlphaScaleU, 1.0f);
    EXPECT_EQ(ss.ss_ptexAlpha, nullptr);
  }
  // Three registers a bone after the eighteen the programs use otherwise; none without registers.
  const INDEX aaiBones[][2] = {{96, 26}, {256, 79}, {20, 0}, {18, 0}, {0, 0}};
  for (const auto &ai : aaiBones) {
    gfx_ctVertexProgramConstants = ai[0];
    CDefaultShaderArgs dsa;
    CShaderState ss;
    shaDefaultShaderGetState(&dsa, ss);
    EXPECT_EQ(ss.ss_ctMaxBoneMatrices, ai[1]) << ai[0];
  }
}

TEST_F(DefaultShaderTest, ReleasingAndMakingTheShadersGraphicsObjectsKeepsTheShader) {
  shaStartDefaultShader();
  CShader *psh = shaDefaultShader.Get();
  ASSERT_NE(psh, nullptr);
  // Between the graphics shutdown and the next start the shader exists without programs.
  shaEndShaders();
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), 5);
  EXPECT_EQ(shaDefaultShader.Get(), psh);
  shaInitShaders();
  EXPECT_EQ(dstState().rs_astrPrograms.size(), 10u);
  SetQuad();
  CDefaultShaderArgs dsa;
  EXPECT_EQ(Draw(dsa), 2);
  // Index 5 is the plain program of the second round. A shader that still held its old handle
  // would draw with the one at index 0.
  EXPECT_EQ(dstState().rs_adsDraws[0].ds_ulVertexProgram, dstState().rs_aulPrograms[5]);
}

TEST_F(DefaultShaderTest, ADrawThatThrowsLeavesFillModeBackCullingAndNoBias) {
  shaStartDefaultShader();
  SetQuad();
  // The default set begins with a fill that has a wire, so the bias is already 1 when this throws
  // in the first pass. The state checked below can therefore only come from cleanup that also runs
  // while the exception passes through.
  gfxFunctionTable.gfxDrawPrimitives = [](GfxPrimitive, INDEX, INDEX) { throw std::runtime_error("lost device"); };
  CDefaultShaderArgs dsa;
  dstState().rs_iMode = GFX_POINT;
  dstState().rs_iCull = GFX_NONE;
  EXPECT_THROW(Draw(dsa), std::runtime_error);
  EXPECT_EQ(dstState().rs_iMode, GFX_FILL);
  EXPECT_EQ(dstState().rs_iCull, GFX_BACK);
  EXPECT_EQ(dstState().rs_fBias, 0.0f);
}

} // namespace

// Uses the library fixture instead of the recording one, so the shader starts and stops through
// its service and no test calls the start function itself.
class DefaultShaderServiceTest : public GfxLibraryFixture {};

TEST_F(DefaultShaderServiceTest, TheGraphicsStartRunsTheServiceAndTheShutdownStopsIt) {
  // Has to come before the graphics start, because the service puts the shader into this module
  // file as it starts.
  dstEngineModule();
  gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
  CShader *psh = shaDefaultShader.Get();
  ASSERT_NE(psh, nullptr);
  EXPECT_EQ(shaGetDefaultShader(), psh);
  gfxShutdown();
  EXPECT_EQ(shaDefaultShader.Get(), nullptr);
  EXPECT_EQ(shaGetDefaultShader(), nullptr);
}
