// The texture oven and the bakers' contract: what a bake sets up and fills, which ovens leave their texture
// alone, bakes in place over pending edits, copies that own their baker trees, the two published inputs, the
// file form, the top-view height field of the current world, and baking every renderable of the world.

#include "engine/gfx/tests/TestPictures.h"
#include "engine/render/TextureBaker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/meta/DataType.h"
#include "core/meta/tests/MetaFileBytes.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/ColorTexture.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/render/tests/LightBakeTestSupport.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

MD_MODULE("RenderOvenTest");

// Fills every texel with its colour, or ORs a mask into each texel; notes the target it was handed.
class CTestColorBaker : public CTextureBaker {
  MD_DECLARE_CLASS(CTestColorBaker)
public:
  COLOR tcb_col = 0xFF336699;
  BOOL tcb_bOrOnly = FALSE; // writes only some bits of every texel
  INDEX tcb_ctBakes = 0;
  CTextureBakeTarget tcb_tbtLast;

  void Copy(const CTextureBaker &tbOther) override {
    const auto &tcb = dynamic_cast<const CTestColorBaker &>(tbOther);
    tcb_col = tcb.tcb_col;
    tcb_bOrOnly = tcb.tcb_bOrOnly;
  }
  CTextureBaker *Clone() const override {
    auto *p = memNew<CTestColorBaker>();
    p->Copy(*this);
    return p;
  }
  void Bake(CTextureBakeTarget *ptbt) override {
    tcb_ctBakes++;
    tcb_tbtLast = *ptbt;
    const size_t ct = size_t(ptbt->tbt_pixWidth) * size_t(ptbt->tbt_pixHeight);
    for (size_t i = 0; i < ct; i++) {
      ptbt->tbt_pulTexels[i] = tcb_bOrOnly ? (ptbt->tbt_pulTexels[i] | tcb_col) : tcb_col;
    }
  }
};

// Bakes the height field of its model's box as grey: white at the top of the box, black where nothing is.
class CTestHeightBaker : public CTextureBaker {
  MD_DECLARE_CLASS(CTestHeightBaker)
public:
  Box3f thb_box;
  void Copy(const CTextureBaker &tbOther) override {
    thb_box = dynamic_cast<const CTestHeightBaker &>(tbOther).thb_box;
  }
  CTextureBaker *Clone() const override {
    auto *p = memNew<CTestHeightBaker>();
    p->Copy(*this);
    return p;
  }
  void Bake(CTextureBakeTarget *ptbt) override {
    const INDEX w = ptbt->tbt_pixWidth, h = ptbt->tbt_pixHeight;
    std::vector<FLOAT> af(size_t(w) * size_t(h));
    terRenderHeightField(ptbt->tbt_mModelPlacement, w, h, thb_box, af.data());
    for (size_t i = 0; i < af.size(); i++) {
      const ULONG ulGrey = ULONG(std::lround(std::clamp(1.0f - af[i], 0.0f, 1.0f) * 255.0f));
      ptbt->tbt_pulTexels[i] = 0xFF000000 | (ulGrey << 16) | (ulGrey << 8) | ulGrey;
    }
  }
};

MD_BEGIN_CLASS(CTestColorBaker, CTextureBaker, 1, MDO_CREATABLE)
  MD_MEMBER(tcb_col, "1").Label("Colour")
  MD_MEMBER(tcb_bOrOnly, "2").Label("Or only")
MD_END_CLASS();

MD_BEGIN_CLASS(CTestHeightBaker, CTextureBaker, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// A square facing up at a height: the top face of a box of that half size round its centre.
class COvenSquareCaster : public CTestRenderable {
public:
  COvenSquareCaster(FLOAT fHalfX, FLOAT fHalfZ, const Vector3f &vCentre) {
    tr_box = {-fHalfX, -0.1f, -fHalfZ, fHalfX, 0.1f, fHalfZ};
    PlaceAt(vCentre);
    const Vector3f av[4] = {{-fHalfX, 0, -fHalfZ}, {fHalfX, 0, -fHalfZ}, {fHalfX, 0, fHalfZ}, {-fHalfX, 0, fHalfZ}};
    for (INDEX i = 0; i < 4; i++) sc_av[i] = av[i];
  }
  void RenderShadowCaster() override {
    Matrix34f m;
    mthMatrixFromPlacement(m, as_qvAbsPlacement);
    gfxSetModelMatrix(m);
    shaClearInputArrays();
    shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, sc_av, sizeof(sc_av), 12, IDENT());
    shaSetInputArray(SHA_INDEX, 0, GFX_UWORD, sc_auw, sizeof(sc_auw), 2, IDENT());
    shaSetPrimitives(GFX_TRIANGLES, 2);
    ExecShader(nullptr, nullptr);
  }
  void Bake() override { sc_ctBakes++; }
  Vector3f sc_av[4];
  // Both windings, so that the square is drawn whichever way the pass culls.
  UWORD sc_auw[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  INDEX sc_ctBakes = 0;
};

class TextureOvenTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    mdRunRegistrations("RenderOvenTest");
    to_pwo = memNew<CWorld>();
    wldSetCurrentWorld(to_pwo);
    renStartDepthRendering();
    while (shaGetInputFrameCount() > 0) shaPopInputs();
  }
  void TearDown() override {
    while (shaGetInputFrameCount() > 0) shaPopInputs();
    rtResetBakeState();
    wldSetCurrentWorld(nullptr);
    to_pwo = nullptr;
    CRenderRecorderFixture::TearDown();
  }

  // An oven over a texture, with a colour baker.
  CTestColorBaker *MakeOven(CTextureOvenShaderModifier &tosm, CTexture *ptex) {
    tosm.sm_valTex.value = ptex;
    tosm.sm_valMap.value = IDENT("Detail");
    auto *ptcb = memNew<CTestColorBaker>();
    tosm.sm_ptbBaker = ptcb;
    return ptcb;
  }
  static std::vector<ULONG> Pixels(CBaseTexture &tx) {
    const COLOR *pcol = tx.LockPixels(TRUE);
    return std::vector<ULONG>(pcol, pcol + size_t(tx.GetWidth()) * size_t(tx.GetHeight()));
  }

  // Saves texels, named after the test, for a look.
  static void SavePicture(const std::vector<ULONG> &aul, INDEX w, INDEX h) {
    gfxtSaveTestPicture(gfxtCurrentTestName(), aul.data(), w, h);
  }

  Ptr<CWorld> to_pwo;
};

const FLOAT _afPlacement[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};

TEST_F(TextureOvenTest, ATextureWithoutASizeIsMadeAClampedRGBA8SquareAndFilled) {
  Ptr<CStaticTexture> ptex = memNew<CStaticTexture>();
  CTextureOvenShaderModifier tosm;
  CTestColorBaker *ptcb = MakeOven(tosm, ptex.Get());
  auto *pmi = reinterpret_cast<CModelInstance *>(&tosm); // only handed through to the baker
  tosm.Bake(pmi, _afPlacement);

  EXPECT_EQ(ptex->GetWidth(), 256);
  EXPECT_EQ(ptex->GetHeight(), 256);
  EXPECT_EQ(ptex->GetFormat(), TXF_RGBA8);
  EXPECT_EQ(ptex->GetWrapU(), GFX_CLAMP);
  EXPECT_EQ(ptex->GetWrapV(), GFX_CLAMP);
  EXPECT_EQ(ptex->GetModification(), 1);
  ASSERT_EQ(ptcb->tcb_ctBakes, 1);
  const CTextureBakeTarget &tbt = ptcb->tcb_tbtLast;
  EXPECT_EQ(tbt.tbt_pixWidth, 256);
  EXPECT_EQ(tbt.tbt_pixHeight, 256);
  EXPECT_EQ(tbt.tbt_ctDepth, 1);
  EXPECT_EQ(tbt.tbt_ctLayers, 1);
  EXPECT_EQ(tbt.tbt_ptexTexture, ptex.Get());
  EXPECT_EQ(tbt.tbt_pmiModel, pmi);
  EXPECT_EQ(tbt.tbt_mModelPlacement, (Matrix34f{1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7}));
  EXPECT_EQ(tbt.tbt_idUVMap, IDENT("Detail"));
  const std::vector<ULONG> aul = Pixels(*ptex);
  EXPECT_EQ(aul.front(), 0xFF336699u);
  EXPECT_EQ(aul.back(), 0xFF336699u);
  EXPECT_EQ(std::count(aul.begin(), aul.end(), 0xFF336699u), 256 * 256);
}

TEST_F(TextureOvenTest, ASizedTextureKeepsItsSizeAndEveryBakeRaisesTheStampByOne) {
  Ptr<CStaticTexture> ptex = memNew<CStaticTexture>();
  ptex->Create(8, 4, TXF_RGBA8, 0);
  CTextureOvenShaderModifier tosm;
  CTestColorBaker *ptcb = MakeOven(tosm, ptex.Get());
  tosm.Bake(nullptr, _afPlacement);
  const std::vector<ULONG> aulFirst = Pixels(*ptex);
  tosm.Bake(nullptr, _afPlacement);
  EXPECT_EQ(ptex->GetWidth(), 8);
  EXPECT_EQ(ptex->GetHeight(), 4);
  EXPECT_EQ(ptex->GetWrapU(), GFX_REPEAT);
  EXPECT_EQ(ptex->GetModification(), 2);
  EXPECT_EQ(ptcb->tcb_ctBakes, 2);
  EXPECT_EQ(Pixels(*ptex), aulFirst);
  EXPECT_EQ(aulFirst, std::vector<ULONG>(32, 0xFF336699u));
}

TEST_F(TextureOvenTest, OvensWithoutABakerOrAStaticTextureLeaveTheTextureAlone) {
  struct Case {
    const char *strName;
    BOOL bBaker;
    int iTexture; // 0 none, 1 static, 2 colour texture
  };
  const Case acases[] = {{"no baker", FALSE, 1}, {"no texture", TRUE, 0}, {"colour texture", TRUE, 2}};
  for (const Case &c : acases) {
    Ptr<CStaticTexture> ptexStatic = memNew<CStaticTexture>();
    Ptr<CColorTexture> ptexColour = memNew<CColorTexture>();
    CTexture *ptex = c.iTexture == 1 ? static_cast<CTexture *>(ptexStatic.Get())
                                     : c.iTexture == 2 ? static_cast<CTexture *>(ptexColour.Get()) : nullptr;
    CTextureOvenShaderModifier tosm;
    CTestColorBaker *ptcb = MakeOven(tosm, ptex);
    if (!c.bBaker) {
      renDeleteTextureBaker(tosm.sm_ptbBaker);
      tosm.sm_ptbBaker = nullptr;
      ptcb = nullptr;
    }
    tosm.Bake(nullptr, _afPlacement);
    if (ptcb != nullptr) {
      EXPECT_EQ(ptcb->tcb_ctBakes, 0) << c.strName;
    }
    EXPECT_EQ(ptexStatic->GetWidth(), 0) << c.strName;
    EXPECT_EQ(ptexStatic->GetModification(), 0) << c.strName;
    EXPECT_EQ(ptexColour->GetModification(), 0) << c.strName;
  }
}

TEST_F(TextureOvenTest, AFreshBufferStartsAtZeroForBakersThatWriteSomeBits) {
  Ptr<CStaticTexture> ptex = memNew<CStaticTexture>();
  ptex->Create(4, 4, TXF_RGBA8, 0);
  std::vector<ULONG> aulOld(16, 0xFFFFFFFF);
  ptex->SetPixels(reinterpret_cast<const COLOR *>(aulOld.data()));
  CTextureOvenShaderModifier tosm;
  CTestColorBaker *ptcb = MakeOven(tosm, ptex.Get());
  ptcb->tcb_bOrOnly = TRUE;
  ptcb->tcb_col = 0x000000F0;
  tosm.Bake(nullptr, _afPlacement);
  // Without pending edits the old pixels are not the buffer: the bits the baker leaves are 0.
  EXPECT_EQ(Pixels(*ptex), std::vector<ULONG>(16, 0x000000F0u));
  EXPECT_EQ(ptex->GetFlags() & TXF_MODIFIED, 0u);
}

TEST_F(TextureOvenTest, PendingEditsOfThePixelCopyAreBakedOverInPlace) {
  Ptr<CStaticTexture> ptex = memNew<CStaticTexture>();
  ptex->Create(4, 2, TXF_RGBA8, 0);
  COLOR *pcol = ptex->LockPixels(FALSE); // opened for writing: the copy is the newer data
  ASSERT_NE(pcol, nullptr);
  for (INDEX i = 0; i < 8; i++) pcol[i] = COLOR(i);
  CTextureOvenShaderModifier tosm;
  CTestColorBaker *ptcb = MakeOven(tosm, ptex.Get());
  ptcb->tcb_bOrOnly = TRUE;
  ptcb->tcb_col = 0x0A000000;
  tosm.Bake(nullptr, _afPlacement);
  EXPECT_EQ(ptcb->tcb_tbtLast.tbt_pulTexels, reinterpret_cast<ULONG *>(pcol));
  EXPECT_NE(ptex->GetFlags() & TXF_MODIFIED, 0u);
  EXPECT_EQ(ptex->GetModification(), 1);
  const std::vector<ULONG> aul = Pixels(*ptex);
  for (INDEX i = 0; i < 8; i++) EXPECT_EQ(aul[size_t(i)], 0x0A000000u | ULONG(i)) << i;
}

TEST_F(TextureOvenTest, CubeMapsAreNotBaked) {
  Ptr<CStaticTexture> ptex = memNew<CStaticTexture>();
  ptex->Create(4, 4, TXF_RGBA8, TXF_CUBEMAP);
  CTextureOvenShaderModifier tosm;
  CTestColorBaker *ptcb = MakeOven(tosm, ptex.Get());
  tosm.Bake(nullptr, _afPlacement);
  EXPECT_EQ(ptcb->tcb_ctBakes, 0);
  EXPECT_EQ(ptex->GetModification(), 0);
}

TEST_F(TextureOvenTest, ACopyOwnsItsOwnCloneOfTheBakerTree) {
  Ptr<CStaticTexture> ptex = memNew<CStaticTexture>();
  auto *ptosmA = memNew<CTextureOvenShaderModifier>();
  CTestColorBaker *ptcbA = MakeOven(*ptosmA, ptex.Get());
  ptcbA->tcb_col = 0x12345678;
  ptosmA->sm_idDstTex = IDENT("BakedTex");
  ptosmA->sm_idDstMap = IDENT("BakedMap");
  ptosmA->sm_ulPlatforms = 0x2;
  const SLONG slRefs = ptex->so_slReferences;

  CShaderModifier *psmB = ptosmA->Clone();
  auto *ptosmB = dynamic_cast<CTextureOvenShaderModifier *>(psmB);
  ASSERT_NE(ptosmB, nullptr);
  EXPECT_EQ(ptosmB->sm_idDstTex, IDENT("BakedTex"));
  EXPECT_EQ(ptosmB->sm_idDstMap, IDENT("BakedMap"));
  EXPECT_EQ(ptosmB->sm_valMap.value, IDENT("Detail"));
  EXPECT_EQ(ptosmB->sm_valTex.value.Get(), ptex.Get());
  EXPECT_EQ(ptex->so_slReferences, slRefs + 1);
  EXPECT_EQ(ptosmB->sm_ulPlatforms, 0xFFFFFFFFu);
  auto *ptcbB = dynamic_cast<CTestColorBaker *>(ptosmB->sm_ptbBaker);
  ASSERT_NE(ptcbB, nullptr);
  EXPECT_NE(ptcbB, ptcbA);
  EXPECT_EQ(ptcbB->tcb_col, 0x12345678u);

  // Deleting the original leaves the copy's tree whole: it still bakes.
  memDeleteObject(ptosmA);
  EXPECT_EQ(ptex->so_slReferences, slRefs);
  ptosmB->Bake(nullptr, _afPlacement);
  EXPECT_EQ(ptcbB->tcb_ctBakes, 1);
  EXPECT_EQ(Pixels(*ptex).front(), 0x12345678u);

  // A copy from an oven without a baker drops the own tree; a copy onto itself changes nothing.
  CTextureOvenShaderModifier tosmEmpty;
  ptosmB->Copy(*ptosmB);
  EXPECT_EQ(ptosmB->sm_ptbBaker, ptcbB);
  ptosmB->Copy(tosmEmpty);
  EXPECT_EQ(ptosmB->sm_ptbBaker, nullptr);
  EXPECT_EQ(ptosmB->sm_valTex.value.Get(), nullptr);
  memDeleteObject(ptosmB);
}

TEST_F(TextureOvenTest, ApplyAppendsTheUVMapAndThenTheTexture) {
  Ptr<CStaticTexture> ptex = memNew<CStaticTexture>();
  CTextureOvenShaderModifier tosm;
  MakeOven(tosm, ptex.Get());
  struct Case {
    const char *strDstTex;
    const char *strDstMap;
  };
  const Case acases[] = {{"", ""}, {"Diffuse", "DiffuseUV"}};
  for (const Case &c : acases) {
    tosm.sm_idDstTex = IDENT(c.strDstTex);
    tosm.sm_idDstMap = IDENT(c.strDstMap);
    shaPushInputs(nullptr);
    // An input already named like a destination is not renamed: the source name is empty.
    CShaderArgValFLOAT savf;
    shaSetInput(IDENT(), IDENT(c.strDstTex), &savf);
    tosm.Apply();
    tosm.Apply();
    ASSERT_EQ(shaGetInputCount(), 5) << c.strDstTex;
    EXPECT_EQ(shaGetInput(0).si_psavValue, &savf);
    for (INDEX i = 1; i < 5; i += 2) {
      EXPECT_EQ(shaGetInput(i).si_idName, IDENT(c.strDstMap));
      EXPECT_EQ(shaGetInput(i).si_psavValue, &tosm.sm_valMap);
      EXPECT_EQ(shaGetInput(i + 1).si_idName, IDENT(c.strDstTex));
      EXPECT_EQ(shaGetInput(i + 1).si_psavValue, &tosm.sm_valTex);
    }
    shaPopInputs();
  }
}

TEST_F(TextureOvenTest, AnOvenComesBackFromItsFileWithItsBaker) {
  EXPECT_EQ(CTextureOvenShaderModifier().Describe(), CString("Texture Oven"));
  const BOOL bEditorData = md_bEditorData;
  md_bEditorData = TRUE;
  CTextureOvenShaderModifier tosm;
  CTestColorBaker *ptcb = MakeOven(tosm, nullptr);
  ptcb->tcb_col = 0x01020304;
  tosm.sm_idDstTex = IDENT("BakedTex");
  tosm.sm_idDstMap = IDENT("BakedMap");
  for (BOOL bText : {FALSE, TRUE}) {
    std::string strError;
    const CMetaPointer mp = mdtestReadBack(tosm.mdGetDataType(), &tosm, strError, bText);
    ASSERT_NE(mp.mp_pObject, nullptr) << strError;
    auto *ptosm = dynamic_cast<CTextureOvenShaderModifier *>(static_cast<CObject *>(mp.mp_pObject));
    ASSERT_NE(ptosm, nullptr);
    EXPECT_EQ(ptosm->sm_idDstTex, IDENT("BakedTex"));
    EXPECT_EQ(ptosm->sm_idDstMap, IDENT("BakedMap"));
    EXPECT_EQ(ptosm->sm_valMap.value, IDENT("Detail"));
    auto *ptcbRead = dynamic_cast<CTestColorBaker *>(ptosm->sm_ptbBaker);
    ASSERT_NE(ptcbRead, nullptr) << bText;
    EXPECT_EQ(ptcbRead->tcb_col, 0x01020304u);
    memDeleteObject(ptosm);
  }
  md_bEditorData = bEditorData;
}

TEST_F(TextureOvenTest, WhereNothingIsDrawnTheHeightFieldReadsOne) {
  std::vector<FLOAT> af(6 * 4, -5.0f);
  terRenderHeightField(Matrix34f::Identity(), 6, 4, {-3, 0, -2, 3, 2, 2}, af.data());
  EXPECT_EQ(af, std::vector<FLOAT>(24, 1.0f));
}

// The box spans x and z from −4 to 4 and y from 0 to 2; an 8 × 8 field has one texel a unit square.
TEST_F(TextureOvenTest, TheHeightFieldReadsTheDepthBelowTheTopOfTheBox) {
  COvenSquareCaster scHigh(1.0f, 1.0f, {-2, 1.5f, 0}); // x −3..−1, z −1..1, 0.5 below the top
  COvenSquareCaster scLow(1.0f, 2.0f, {2, 0.5f, 2});   // x 1..3, z 0..4, 1.5 below the top
  scHigh.Initialize();
  scLow.Initialize();
  std::vector<FLOAT> af(64, -5.0f);
  terRenderHeightField(Matrix34f::Identity(), 8, 8, {-4, 0, -4, 4, 2, 4}, af.data());
  // Column c covers x from c − 4 to c − 3. The camera looks down with its up along −z, so row r covers
  // z from 4 − r down to 3 − r.
  auto At = [&](INDEX iCol, INDEX iRow) { return af[size_t(iRow * 8 + iCol)]; };
  for (INDEX iRow = 0; iRow < 8; iRow++) {
    for (INDEX iCol = 0; iCol < 8; iCol++) {
      FLOAT fExpected = 1.0f;
      if (iCol >= 1 && iCol <= 2 && iRow >= 3 && iRow <= 4) fExpected = 0.25f;
      if (iCol >= 5 && iCol <= 6 && iRow >= 0 && iRow <= 3) fExpected = 0.75f;
      EXPECT_NEAR(At(iCol, iRow), fExpected, 1e-3f) << iCol << "," << iRow;
    }
  }
  // The depth buffer is freed after the copy.
  EXPECT_EQ(ren_pfDepthBuffer, nullptr);
}

TEST_F(TextureOvenTest, APlacedModelsHeightFieldFollowsThePlacement) {
  // The model stands at x = 10, y = −1: its box top lies at world y 1.
  COvenSquareCaster sc(4.0f, 4.0f, {10, 0.5f, 0});
  sc.Initialize();
  std::vector<FLOAT> af(4, -5.0f);
  const Matrix34f mPlacement = {1, 0, 0, 10, 0, 1, 0, -1, 0, 0, 1, 0};
  terRenderHeightField(mPlacement, 2, 2, {-1, 0, -1, 1, 2, 1}, af.data());
  // World y 0.5 is 0.5 below the top, over a depth of 2.
  for (FLOAT f : af) EXPECT_NEAR(f, 0.25f, 1e-3f);
}

TEST_F(TextureOvenTest, HeightFieldsOfBadSizesOrBoxesDrawNothing) {
  COvenSquareCaster sc(4.0f, 4.0f, {0, 1, 0});
  sc.Initialize();
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const Matrix34f mIdentity = Matrix34f::Identity();
  struct Case {
    const char *strName;
    Box3f box;
    Matrix34f mPlacement;
  };
  const Case acases[] = {{"flat", {-2, 1, -2, 2, 1, 2}, mIdentity},
                         {"empty", {2, 0, -2, -2, 2, 2}, mIdentity},
                         {"no number", {-2, 0, -2, fNaN, 2, 2}, mIdentity},
                         {"infinite", {-2, 0, -2, 2, fInf, 2}, mIdentity},
                         {"placement no number", {-2, 0, -2, 2, 2, 2}, {1, 0, 0, fNaN, 0, 1, 0, 0, 0, 0, 1, 0}}};
  for (const Case &c : acases) {
    std::vector<FLOAT> af(16, -5.0f);
    terRenderHeightField(c.mPlacement, 4, 4, c.box, af.data());
    EXPECT_EQ(af, std::vector<FLOAT>(16, 1.0f)) << c.strName;
  }
  std::vector<FLOAT> af(1, -5.0f);
  terRenderHeightField(Matrix34f::Identity(), 0, 4, {-2, 0, -2, 2, 2, 2}, af.data());
  terRenderHeightField(Matrix34f::Identity(), 4, 4, {-2, 0, -2, 2, 2, 2}, nullptr);
  EXPECT_EQ(af[0], -5.0f);
}

TEST_F(TextureOvenTest, BakingTheWorldBakesEveryRenderableOnceAndNothingWithoutAWorld) {
  COvenSquareCaster scA(1.0f, 1.0f, {0, 0, 0});
  COvenSquareCaster scB(1.0f, 1.0f, {30, 0, 0});
  COvenSquareCaster scOutside(1.0f, 1.0f, {0, 0, 0}); // never entered
  scA.Initialize();
  scB.Initialize();
  renBakeWorld();
  EXPECT_EQ(scA.sc_ctBakes, 1);
  EXPECT_EQ(scB.sc_ctBakes, 1);
  EXPECT_EQ(scOutside.sc_ctBakes, 0);
  wldSetCurrentWorld(nullptr);
  renBakeWorld();
  EXPECT_EQ(scA.sc_ctBakes, 1);
  wldSetCurrentWorld(to_pwo);
}

// A picture: an oven bakes the top view of three squares at three heights into its texture.
TEST_F(TextureOvenTest, AnOvenBakesTheWorldsHeightsIntoItsTexture) {
  COvenSquareCaster scHigh(1.5f, 1.5f, {-2, 1.75f, -2});
  COvenSquareCaster scMiddle(1.0f, 2.5f, {2, 1.2f, 0});
  COvenSquareCaster scLow(3.0f, 0.75f, {-1, 0.25f, 3});
  scHigh.Initialize();
  scMiddle.Initialize();
  scLow.Initialize();
  Ptr<CStaticTexture> ptex = memNew<CStaticTexture>();
  ptex->Create(32, 32, TXF_RGBA8, 0);
  CTextureOvenShaderModifier tosm;
  tosm.sm_valTex.value = ptex.Get();
  auto *pthb = memNew<CTestHeightBaker>();
  pthb->thb_box = {-4, 0, -4, 4, 2, 4};
  tosm.sm_ptbBaker = pthb;
  const FLOAT afIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  tosm.Bake(nullptr, afIdentity);
  const std::vector<ULONG> aul = Pixels(*ptex);
  SavePicture(aul, 32, 32);
  // Four texels a unit; row r covers z from 4 − r/4 down. Heights: 1.75 of 2 → 223, 1.2 → 153, 0.25 → 32.
  auto At = [&](FLOAT x, FLOAT z) { return aul[size_t(INDEX((4 - z) * 4) * 32 + INDEX((x + 4) * 4))]; };
  EXPECT_EQ(At(-2.0f, -2.0f), 0xFFDFDFDFu);
  EXPECT_EQ(At(2.0f, 0.0f), 0xFF999999u);
  EXPECT_EQ(At(-1.0f, 3.0f), 0xFF202020u);
  EXPECT_EQ(At(3.5f, -3.5f), 0xFF000000u);
}

} // namespace
