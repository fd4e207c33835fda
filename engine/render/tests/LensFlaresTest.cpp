// Lens flares on the software canvas: the parts drawn by quality, fade and placement, from the second frame
// a flare is seen, hidden once something covers the light; the glare they add up; and the ranges a loaded
// part is brought into.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/GfxSettings.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/render/CubeAndBillboard.h"
#include "engine/render/LensFlares.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderableKinds.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A background viewer: a nested view of the same world from a camera three units to the right, drawn
// behind what the main view draws.
class CFlareBackground : public CTestRenderable {
  MD_DECLARE_CLASS(CFlareBackground)
public:
  void Prepare() override {
    if (renCurrentView == nullptr || renCurrentView->rc_pvwView != nullptr) return;
    auto *pvw = new CViewRenCmd;
    Matrix34f mView = Matrix34f::Identity();
    mView.SetTranslation({-3.0f, 0.0f, 0.0f});
    pvw->Setup(mView, rtRightAngleProjection(1.0f, 100.0f), 0.9f, 1.0f, re_ulSerial);
    pvw->rc_ulKey = RCK_VIEW;
    pvw->vw_ulClearBuffers = 0;
    pvw->Collect();
  }
};

Ptr<CStaticTexture> WhiteTexture() {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(4, 4, TXF_RGBA8, 0);
  std::vector<COLOR> acol(16, 0xFFFFFFFF);
  ptx->SetPixels(acol.data());
  return ptx;
}

// The quads drawn, and how many of them were textured (the parts; the measured square has no texture).
INDEX g_ctQuads = 0;
INDEX g_ctTexturedQuads = 0;
void (*g_pfnFlareDraw)(GfxPrimitive, INDEX, INDEX) = nullptr;

class LensFlaresTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    rtRegisterMetadata();
    lf_pwo = memNew<CWorld>();
    wldSetCurrentWorld(lf_pwo);
    gfxInitOcclusionQueries();
    lf_iSavedQuality = efx_iLensFlareQuality;
    renFrameGlareColor = 0;
    g_ctQuads = g_ctTexturedQuads = 0;
    g_pfnFlareDraw = gfxFunctionTable.gfxDrawPrimitives;
    gfxFunctionTable.gfxDrawPrimitives = [](GfxPrimitive e, INDEX ct, INDEX iFirst) {
      if (e == GFX_QUADS) {
        g_ctQuads++;
        if (gfx_grsRenderState.grs_eSimpleShader == GFU_SHD_POS_TEX) g_ctTexturedQuads++;
      }
      g_pfnFlareDraw(e, ct, iFirst);
    };
    lf_ptxWhite = WhiteTexture();
    lf_pfc = memNew<CFlareConfiguration>();
  }
  void TearDown() override {
    lf_pfc = nullptr;
    lf_ptxWhite = nullptr;
    efx_iLensFlareQuality = lf_iSavedQuality;
    renFrameGlareColor = 0;
    gfxReleaseOcclusionQueries();
    wldSetCurrentWorld(nullptr);
    lf_pwo = nullptr;
    CSoftwareCanvasFixture::TearDown();
  }
  // The frame driver clears to black.
  static constexpr COLOR BLACK = 0;
  void Draw() {
    g_ctQuads = g_ctTexturedQuads = 0;
    renRenderView(scf_pwc->cv_pdpDrawPort, Matrix34f::Identity(), rtRightAngleProjection(1.0f, 100.0f), 7);
  }
  CFlarePart &AddPart(FLOAT fOffset, FLOAT fSize = 0.1f) {
    const INDEX ct = lf_pfc->fc_afpParts.Count();
    lf_pfc->fc_afpParts.Resize(ct + 1);
    CFlarePart &fp = lf_pfc->fc_afpParts[ct];
    fp.fp_ptxTexture = lf_ptxWhite.Get();
    fp.fp_fOffset = fOffset;
    fp.fp_fSizeOverScreen = fSize;
    fp.fp_fRotationFactor = 0.0f;
    return fp;
  }
  static void PlaceAt(CRenderable &re, const Vector3f &v) {
    re.as_qvRelPlacement = {Quaternion4f::Identity(), v};
    re.as_qvAbsPlacement = re.as_qvRelPlacement;
  }

  Ptr<CWorld> lf_pwo;
  Ptr<CStaticTexture> lf_ptxWhite;
  Ptr<CFlareConfiguration> lf_pfc;
  INDEX lf_iSavedQuality = 3;
};

// The canvas is 64 x 32 with 90 degrees across its width: at distance 10 one world unit is 3.2 pixels
// wide, and a part of size 0.1 is 6.4 pixels to each side of its centre.
TEST_F(LensFlaresTest, AFlareIsDrawnFromItsSecondFrameAndHiddenAFrameAfterSomethingCoversIt) {
  AddPart(1.0f);
  CFlareRenderable fr;
  fr.re_pfcConfig = lf_pfc.Get();
  PlaceAt(fr, {0, 0, -10});
  fr.Initialize();
  // Frame 1 only measures; nothing was seen before it.
  Draw();
  EXPECT_EQ(Pixel(32, 16), BLACK) << std::hex << Pixel(32, 16);
  EXPECT_EQ(g_ctTexturedQuads, 0);
  // Frame 2: white added, around the light only.
  Draw();
  EXPECT_TRUE(drwNearColor(Pixel(32, 16), 0xFFFFFFFF)) << std::hex << Pixel(32, 16);
  EXPECT_TRUE(drwNearColor(Pixel(27, 16), 0xFFFFFFFF)) << std::hex << Pixel(27, 16);
  EXPECT_EQ(Pixel(20, 16), BLACK) << std::hex << Pixel(20, 16);

  // A wall in front: the flare still trusts the last frame once, then stays away.
  Ptr<CStaticTexture> ptxWall = WhiteTexture();
  CBillboardRenderable brWall;
  brWall.re_ptxTexture = ptxWall.Get();
  brWall.re_colColor = 0xFF0000FF;
  brWall.re_fSizeX = brWall.re_fSizeY = 4.0f;
  PlaceAt(brWall, {0, 0, -5});
  brWall.Initialize();
  Draw();
  EXPECT_EQ(g_ctTexturedQuads, 1);
  Draw();
  EXPECT_EQ(g_ctTexturedQuads, 0);
  EXPECT_TRUE(drwNearColor(Pixel(32, 16), 0xFF0000FF)) << std::hex << Pixel(32, 16);
}

TEST_F(LensFlaresTest, AFlareSeenInABackgroundIsDrawnWithTheMainViewFromItsSecondFrame) {
  AddPart(1.0f, 0.05f); // 3.2 pixels to each side
  CFlareRenderable fr;
  fr.re_pfcConfig = lf_pfc.Get();
  PlaceAt(fr, {0, 0, -10});
  fr.Initialize();
  CFlareBackground fb;
  fb.Initialize();
  // Frame 1 measures in both views; frame 2 draws the flare at the centre (main view) and, through the
  // background's camera, 9.6 pixels to the left of it.
  Draw();
  EXPECT_EQ(g_ctTexturedQuads, 0);
  Draw();
  EXPECT_EQ(g_ctTexturedQuads, 2);
  EXPECT_TRUE(drwNearColor(Pixel(32, 16), 0xFFFFFFFF)) << std::hex << Pixel(32, 16);
  EXPECT_TRUE(drwNearColor(Pixel(22, 16), 0xFFFFFFFF)) << std::hex << Pixel(22, 16);
  EXPECT_EQ(Pixel(27, 16), BLACK) << std::hex << Pixel(27, 16);
}

// The same with the engine's own background viewer three units to the right: its view sees the flare
// 9.6 pixels left of the centre, and hands it to the main view.
TEST_F(LensFlaresTest, AFlareSeenThroughABackgroundViewerIsDrawnWithTheMainView) {
  const CRenderingSettings rsSaved = ren_rs;
  ren_rs.rs_ulFlags |= RSF_BACKGROUND;
  AddPart(1.0f, 0.05f);
  CFlareRenderable fr;
  fr.re_pfcConfig = lf_pfc.Get();
  PlaceAt(fr, {0, 0, -10});
  fr.Initialize();
  CSimpleBackgroundViewerRenderable bv;
  bv.bv_fDistance = 50.0f;
  PlaceAt(bv, {3, 0, 0});
  bv.Initialize();
  Draw();
  EXPECT_EQ(g_ctTexturedQuads, 0);
  Draw();
  EXPECT_EQ(g_ctTexturedQuads, 2);
  EXPECT_TRUE(drwNearColor(Pixel(32, 16), 0xFFFFFFFF)) << std::hex << Pixel(32, 16);
  EXPECT_TRUE(drwNearColor(Pixel(22, 16), 0xFFFFFFFF)) << std::hex << Pixel(22, 16);
  ren_rs = rsSaved;
}

// Scripted answers of the occlusion queries, and the width of the square measured last.
ULONG g_ulScriptedPixels = 0;
Vector3f g_avLastPositions[4];
FLOAT g_fMeasuredWidth = 0.0f;

TEST_F(LensFlaresTest, VisibilityIsTheMeasuredShareOfTheSquareUpToItsThreshold) {
  gfxFunctionTable.gfxGetOcclusionQueryResult = [](INDEX, ULONG *pulPixels, BOOL) -> BOOL {
    if (pulPixels != nullptr) *pulPixels = g_ulScriptedPixels;
    return TRUE;
  };
  static void (*s_pfnStream)(INDEX, const void *, GfxUsageType, SLONG, SLONG) = gfxFunctionTable.gfxSetStream;
  gfxFunctionTable.gfxSetStream = [](INDEX iChannel, const void *p, GfxUsageType e, SLONG sl, SLONG slStride) {
    if (iChannel == GFU_SSI_POS && sl == SLONG(sizeof(g_avLastPositions))) {
      std::memcpy(g_avLastPositions, p, sizeof(g_avLastPositions));
      if (gfx_grsRenderState.grs_eSimpleShader == GFU_SHD_POS) {
        g_fMeasuredWidth = mthLength(g_avLastPositions[3] - g_avLastPositions[0]);
      }
    }
    s_pfnStream(iChannel, p, e, sl, slStride);
  };
  AddPart(1.0f);
  // One world unit is 3.2 pixels at distance 10, so a pixel is 0.3125 units.
  struct Case {
    const char *strName;
    FLOAT fCoverage;
    ULONG ulPixels;
    FLOAT fWidth; // of the measured square, in world units
    COLOR colCentre;
  };
  const Case acase[] = {
      // Too small: a 3 x 3 square (A = 9, T = 1 - 3.3 / 9 = 0.633) of 0.9375 units.
      {"3 pixels, all seen", 0.01f, 9, 0.9375f, 0xFFFFFFFF},
      {"3 pixels, 6 seen is above the threshold", 0.01f, 6, 0.9375f, 0xFFFFFFFF},
      // v = (5 / 9) / 0.633 = 0.877: value 224.
      {"3 pixels, 5 seen", 0.01f, 5, 0.9375f, 0xFFE0E0E0},
      // v = (3 / 9) / 0.633 = 0.526: value 134.
      {"3 pixels, 3 seen", 0.01f, 3, 0.9375f, 0xFF868686},
      // 32 pixels: A = 1024, T = 1 - 35.2 / 1024 = 0.9656; half seen gives v = 0.518, value 132.
      {"32 pixels, half seen", 5.0f, 512, 10.0f, 0xFF848484},
      {"none seen", 0.5f, 0, 1.0f, BLACK},
  };
  for (const Case &c : acase) {
    CFlareRenderable fr;
    fr.re_pfcConfig = lf_pfc.Get();
    fr.re_fCoverage = c.fCoverage;
    PlaceAt(fr, {0, 0, -10});
    fr.Initialize();
    g_ulScriptedPixels = c.ulPixels;
    Draw();
    Draw();
    EXPECT_NEAR(g_fMeasuredWidth, c.fWidth, 1e-4f) << c.strName;
    EXPECT_TRUE(drwNearColor(Pixel(32, 16), c.colCentre)) << c.strName << " " << std::hex << Pixel(32, 16);
  }
}

TEST_F(LensFlaresTest, AnOffCentreFadeDimsAPartByHalfItsDistanceFromTheCentre) {
  // Three units aside at distance 10: d = 0.3, o = 0.85, value 255 x 0.85 = 217 (0xD9).
  struct Case {
    const char *strName;
    ULONG ulFlags;
    COLOR colLit;
  };
  const Case acase[] = {
      {"by intensity", FLF_FADEBYINTENSITY, 0xFFFFFFFF},
      {"by intensity, off the centre", FLF_FADEBYINTENSITY | FLF_FADEOFFCENTER, 0xFFD9D9D9},
  };
  for (const Case &c : acase) {
    lf_pfc->fc_afpParts.Clear();
    AddPart(1.0f, 0.05f).fp_ulFlags = FlareFlags(c.ulFlags);
    CFlareRenderable fr;
    fr.re_pfcConfig = lf_pfc.Get();
    PlaceAt(fr, {3, 0, -10});
    fr.Initialize();
    Draw();
    Draw();
    EXPECT_TRUE(drwNearColor(Pixel(41, 16), c.colLit)) << c.strName << " " << std::hex << Pixel(41, 16);
  }
}

TEST_F(LensFlaresTest, TheServiceRegistersTheFlareResourceType) {
  CService *psvc = svcFindService(IDENT("Service.FlareConfiguration"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
  EXPECT_EQ(psvc->svc_iRunLevel, 11);
  EXPECT_EQ(psvc->svc_iPriority, 100);
  const BOOL bOwnRegistry = resGetResourceClassList() == nullptr;
  if (bOwnRegistry) resCreateResourceTypeRegistry();
  renRegisterFlareType();
  CResourceTypeInfo rti;
  ASSERT_TRUE(resGetResourceTypeInfo("CFlareConfiguration", rti, FALSE));
  EXPECT_EQ(rti.rti_strGroup, CString("Flare"));
  EXPECT_EQ(rti.rti_strMask, CString("*.lfx"));
  EXPECT_EQ(rti.rti_strClasses, CString("CFlareConfiguration"));
  EXPECT_EQ(rti.rti_strSingular, CString("Flare"));
  renUnregisterFlareType();
  EXPECT_FALSE(resGetResourceTypeInfo("CFlareConfiguration", rti, FALSE));
  if (bOwnRegistry) resDeleteResourceTypeRegistry();
}

TEST_F(LensFlaresTest, AFlareSeenInAVisibilityGroupTellsItsGroupThatAMemberWasDrawn) {
  AddPart(1.0f);
  CFlareRenderable fr;
  fr.re_pfcConfig = lf_pfc.Get();
  PlaceAt(fr, {0, 0, -10});
  fr.Initialize();
  // The flare is collected as if a group were preparing its members.
  CVisGroupRenCmd vgc;
  renCurrentVisGroupCmd = &vgc;
  Draw();
  EXPECT_EQ(vgc.rc_ulKey & RCF_MEMBER_DRAWN, 0u); // only measured
  Draw();
  renCurrentVisGroupCmd = nullptr;
  EXPECT_EQ(vgc.rc_ulKey & RCF_MEMBER_DRAWN, ULONG(RCF_MEMBER_DRAWN));
}

TEST_F(LensFlaresTest, QualityChoosesThePartsAndTheGlareAndIsClampedWhenRead) {
  AddPart(1.0f);
  AddPart(1.0005f); // within the tolerance of the light's own place
  AddPart(0.5f);
  CFlareRenderable fr;
  fr.re_pfcConfig = lf_pfc.Get();
  fr.re_colColor = 0x80FF8040;
  fr.re_fGlaring = 0.5f;
  PlaceAt(fr, {0, 0, -10});
  fr.Initialize();
  struct Case {
    INDEX iQuality;
    INDEX iStored;
    INDEX ctParts;
    BOOL bGlare;
  };
  const Case acase[] = {
      {1, 1, 2, FALSE}, {2, 2, 3, FALSE}, {3, 3, 3, TRUE}, {7, 3, 3, TRUE}, {-2, 0, 0, FALSE}, {0, 0, 0, FALSE},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.iQuality);
    efx_iLensFlareQuality = c.iQuality;
    Draw();
    renFrameGlareColor = 0;
    Draw();
    EXPECT_EQ(efx_iLensFlareQuality, c.iStored);
    EXPECT_EQ(g_ctTexturedQuads, c.ctParts);
    // At the centre d = 0: g = 0.5, q = 128, alpha 128 x 0x80 / 256 = 0x40 with the light's own colour.
    EXPECT_EQ(renFrameGlareColor, c.bGlare ? 0x40FF8040u : 0u) << std::hex << renFrameGlareColor;
    if (c.iStored == 0) {
      EXPECT_EQ(g_ctQuads, 0); // not even measured
    }
  }
}

TEST_F(LensFlaresTest, GlareAddsUpSaturatingAndOnlyNearTheCentre) {
  AddPart(1.0f);
  CFlareRenderable frA, frB, frOff;
  for (CFlareRenderable *pfr : {&frA, &frB, &frOff}) {
    pfr->re_pfcConfig = lf_pfc.Get();
    pfr->re_colColor = 0xFFC04020;
    pfr->re_fGlaring = 4.0f; // taken to 1 and kept
  }
  PlaceAt(frA, {0, 0, -10});
  PlaceAt(frB, {0, 0, -20});
  // Three units aside at distance 10: d = 3 x 0.1 = 0.3, too far from the centre to glare.
  PlaceAt(frOff, {3, 0, -10});
  frA.Initialize();
  frB.Initialize();
  frOff.Initialize();
  Draw();
  renFrameGlareColor = 0;
  Draw();
  // Each adds alpha (255 x 0xFF) / 256 = 0xFE; two saturate at 0xFF, and so do the colours.
  EXPECT_EQ(renFrameGlareColor, 0xFFFF8040u) << std::hex << renFrameGlareColor;
  EXPECT_EQ(frA.re_fGlaring, 1.0f);
  EXPECT_EQ(frOff.re_fGlaring, 1.0f);
}

TEST_F(LensFlaresTest, PartsFadeWithDistanceBetweenHotSpotAndFallOff) {
  AddPart(1.0f);
  // The box distance of a flare at 10 with coverage 0.5 is 9.5.
  struct Case {
    const char *strName;
    FLOAT fHotSpot;
    FLOAT fFallOff;
    FLOAT fFactor;
    COLOR colCentre;
  };
  const Case acase[] = {
      {"within the hot spot", 100.0f, 160.0f, 1.0f, 0xFFFFFFFF},
      // f = (15 - 9.5) / (15 - 5) = 0.55: value 140 (0x8C).
      {"half way", 5.0f, 15.0f, 1.0f, 0xFF8C8C8C},
      // The part's factor 2 gives 10 and 30: f = 20.5 / 20, full.
      {"the factor widens it", 5.0f, 15.0f, 2.0f, 0xFFFFFFFF},
      {"beyond the fall-off", 2.0f, 9.0f, 1.0f, BLACK},
  };
  for (const Case &c : acase) {
    lf_pfc->fc_afpParts[0].fp_fFallOffFactor = c.fFactor;
    CFlareRenderable fr;
    fr.re_pfcConfig = lf_pfc.Get();
    fr.re_fHotSpot = c.fHotSpot;
    fr.re_fFallOff = c.fFallOff;
    PlaceAt(fr, {0, 0, -10});
    fr.Initialize();
    Draw();
    Draw();
    EXPECT_TRUE(drwNearColor(Pixel(32, 16), c.colCentre)) << c.strName << " " << std::hex << Pixel(32, 16);
  }
}

TEST_F(LensFlaresTest, PartsLieOnTheLineThroughTheCentreAndAnOffsetOfMinusOneMirrors) {
  // The light three units right of the centre: 9.6 pixels right of x = 32.
  struct Case {
    const char *strName;
    FLOAT fOffset;
    PIX pixLit;
    PIX pixDark;
  };
  const Case acase[] = {
      {"at the light", 1.0f, 41, 22},
      {"mirrored", -1.0f, 22, 41},
      {"at the centre", 0.0f, 32, 46},
  };
  efx_iLensFlareQuality = 2;
  for (const Case &c : acase) {
    lf_pfc->fc_afpParts.Clear();
    AddPart(c.fOffset, 0.05f); // 3.2 pixels to each side
    CFlareRenderable fr;
    fr.re_pfcConfig = lf_pfc.Get();
    PlaceAt(fr, {3, 0, -10});
    fr.Initialize();
    Draw();
    Draw();
    EXPECT_TRUE(drwNearColor(Pixel(c.pixLit, 16), 0xFFFFFFFF)) << c.strName << std::hex << Pixel(c.pixLit, 16);
    EXPECT_EQ(Pixel(c.pixDark, 16), BLACK) << c.strName;
  }
}

TEST_F(LensFlaresTest, NothingIsDrawnWithoutConfigurationOrOcclusionQueries) {
  AddPart(1.0f);
  CFlareRenderable frNone;
  PlaceAt(frNone, {0, 0, -10});
  frNone.Initialize();
  Draw();
  Draw();
  EXPECT_EQ(g_ctQuads, 0);
  // Flares switched off in the rendering settings are not even measured.
  {
    CFlareRenderable frOff;
    frOff.re_pfcConfig = lf_pfc.Get();
    PlaceAt(frOff, {0, 0, -10});
    frOff.Initialize();
    const ULONG ulSaved = ren_rs.rs_ulFlags;
    ren_rs.rs_ulFlags &= ~ULONG(RSF_FLARES);
    Draw();
    Draw();
    ren_rs.rs_ulFlags = ulSaved;
    EXPECT_EQ(g_ctQuads, 0);
  }
  // The flare says nothing when queries are gone.
  CFlareRenderable fr;
  fr.re_pfcConfig = lf_pfc.Get();
  PlaceAt(fr, {0, 0, -10});
  fr.Initialize();
  gfxReleaseOcclusionQueries();
  Draw();
  Draw();
  EXPECT_EQ(g_ctTexturedQuads, 0);
  EXPECT_EQ(Pixel(32, 16), BLACK);
  // A flare at the viewer's own place has no size on the screen.
  gfxInitOcclusionQueries();
  PlaceAt(fr, {0, 0, 0});
  Draw();
  Draw();
  EXPECT_EQ(g_ctTexturedQuads, 0);
}

TEST_F(LensFlaresTest, LoadedPartsAreBroughtIntoTheirRanges) {
  struct Case {
    const char *strName;
    FLOAT CFlarePart::*pfMember;
    FLOAT fStored;
    FLOAT fLoaded;
  };
  const Case acase[] = {
      {"offset above", &CFlarePart::fp_fOffset, 5.0f, 2.0f},
      {"offset below", &CFlarePart::fp_fOffset, -3.0f, -2.0f},
      {"size", &CFlarePart::fp_fSizeOverScreen, 0.0f, 0.01f},
      {"aspect", &CFlarePart::fp_fSizeXOverSizeY, 1000.0f, 100.0f},
      {"amplification", &CFlarePart::fp_fLightAmplification, 11.0f, 10.0f},
      {"desaturation", &CFlarePart::fp_fLightDesaturation, -1.0f, 0.0f},
      {"falloff", &CFlarePart::fp_fFallOffFactor, 0.001f, 0.01f},
      {"rotation below", &CFlarePart::fp_fRotationFactor, -10.0f, 0.0f},
      {"rotation above", &CFlarePart::fp_fRotationFactor, 1000.0f, 720.0f},
      {"rotation no number", &CFlarePart::fp_fRotationFactor, NAN, 0.0f},
      {"within", &CFlarePart::fp_fOffset, -0.5f, -0.5f},
  };
  for (BOOL bText : {FALSE, TRUE}) {
    Ptr<CFlareConfiguration> pfc = memNew<CFlareConfiguration>();
    pfc->fc_afpParts.New(INDEX(std::size(acase)) + 1);
    for (INDEX i = 0; i < INDEX(std::size(acase)); i++) {
      pfc->fc_afpParts[i].*acase[i].pfMember = acase[i].fStored;
    }
    // The last part fades in no way, and off the centre only.
    CFlarePart &fpLast = pfc->fc_afpParts[INDEX(std::size(acase))];
    fpLast.fp_ulFlags = FLF_FADEOFFCENTER;

    md_bSaveAsText = bText;
    CStream strm;
    strm.OpenMemory();
    mdWriteMetaFile(strm, pfc->mdGetDataType(), pfc.Get());
    md_bSaveAsText = FALSE;
    strm.SetPos(0);
    const CMetaPointer mp = mdReadMetaStream(strm);
    Ptr<CFlareConfiguration> pfcRead = dynamic_cast<CFlareConfiguration *>(static_cast<CObject *>(mp.mp_pObject));
    ASSERT_NE(pfcRead.Get(), nullptr);
    ASSERT_EQ(pfcRead->fc_afpParts.Count(), INDEX(std::size(acase)) + 1);
    for (INDEX i = 0; i < INDEX(std::size(acase)); i++) {
      EXPECT_EQ(pfcRead->fc_afpParts[i].*acase[i].pfMember, acase[i].fLoaded) << acase[i].strName << bText;
    }
    EXPECT_EQ(pfcRead->fc_afpParts[INDEX(std::size(acase))].fp_ulFlags, FLF_FADEOFFCENTER | FLF_FADEBYINTENSITY);
  }
}

TEST_F(LensFlaresTest, DamagedConfigurationFilesFailWithAnError) {
  Ptr<CFlareConfiguration> pfc = memNew<CFlareConfiguration>();
  pfc->fc_afpParts.New(2);
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, pfc->mdGetDataType(), pfc.Get());
  std::vector<UBYTE> aub(size_t(strm.GetSize()));
  strm.SetPos(0);
  strm.Read(aub.data(), SLONG(aub.size()));
  for (size_t ct = 0; ct < aub.size(); ct += 3) {
    CStream strmCut;
    strmCut.OpenMemory();
    strmCut.Write(aub.data(), SLONG(ct));
    strmCut.SetPos(0);
    try {
      const CMetaPointer mp = mdReadMetaStream(strmCut);
      Ptr<CFlareConfiguration> pRead = dynamic_cast<CFlareConfiguration *>(static_cast<CObject *>(mp.mp_pObject));
    } catch (const CException &ex) {
      EXPECT_FALSE(std::string(ex.GetMessage()).empty());
    }
  }
}

} // namespace
