// The sky cube and the billboard: their geometry, their faces, what they draw through the frame driver on
// the software canvas, and their answers to ray queries.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/render/CubeAndBillboard.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

#include <cmath>
#include <vector>

namespace {

// A texture of one colour.
Ptr<CStaticTexture> SolidTexture(PIX pixWidth, PIX pixHeight, COLOR col) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(pixWidth, pixHeight, TXF_RGBA8, 0);
  std::vector<COLOR> acol(size_t(pixWidth * pixHeight), col);
  ptx->SetPixels(acol.data());
  return ptx;
}

// The first vertex of every quad drawn, and the handles bound to stage 0, through the software renderer.
std::vector<INDEX> g_aiFirstVertices;
std::vector<ULONG> g_aulBound;
// SetUp keeps the table's own entries here. The hooks that replace them are lambdas without
// captures, as a plain function pointer requires, so they can reach the saved entries and the
// lists only through globals.
void (*g_pfnDraw)(GfxPrimitive, INDEX, INDEX) = nullptr;
void (*g_pfnBind)(INDEX, ULONG) = nullptr;

// The one query the call-out hands to the code under test. A test fills it before TestRay and
// reads the best distance back from it afterwards.
CRenderRayQuery g_rqs;
CRenderRayQuery *TheQuery() { return &g_rqs; }

// Runs each test with a current world of its own and with two entries of the graphics table
// wrapped. The wrappers note quads and stage 0 bindings and then pass the call on, so the pixels
// still reach the canvas and a test can check both the calls and the picture.
class CubeAndBillboardTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    rtRegisterMetadata();
    cb_pwo = memNew<CWorld>();
    wldSetCurrentWorld(cb_pwo);
    gfxInitOcclusionQueries();
    g_aiFirstVertices.clear();
    g_aulBound.clear();
    // Must be read before the hooks go in: a hook that found itself saved here would call itself
    // without end.
    g_pfnDraw = gfxFunctionTable.gfxDrawPrimitives;
    g_pfnBind = gfxFunctionTable.gfxBindTexture;
    gfxFunctionTable.gfxDrawPrimitives = [](GfxPrimitive e, INDEX ct, INDEX iFirst) {
      if (e == GFX_QUADS) g_aiFirstVertices.push_back(iFirst);
      g_pfnDraw(e, ct, iFirst);
    };
    gfxFunctionTable.gfxBindTexture = [](INDEX iUnit, ULONG ul) {
      if (iUnit == 0) g_aulBound.push_back(ul);
      g_pfnBind(iUnit, ul);
    };
    renGetCallOuts().rco_pfRayQueryState = &TheQuery;
  }
  // The call-out goes first and the base last. The world stops being the current one before the
  // fixture lets go of its pointer to it.
  void TearDown() override {
    renGetCallOuts().rco_pfRayQueryState = nullptr;
    gfxReleaseOcclusionQueries();
    wldSetCurrentWorld(nullptr);
    cb_pwo = nullptr;
    CSoftwareCanvasFixture::TearDown();
  }
  // One frame seen from the origin down -Z. With the right-angle projection the view is as wide to
  // each side as it is deep: at distance 5 it reaches from x = -5 to 5. It takes no renderable, so
  // whatever is to be seen must have had Initialize called before.
  void Draw() {
    renRenderView(scf_pwc->cv_pdpDrawPort, Matrix34f::Identity(), rtRightAngleProjection(1.0f, 100.0f), 7);
  }
  // Sets the relative and the absolute placement alike, as for an object without a parent, so a
  // test can call TestRay at once without anything having to work out one from the other.
  static void PlaceAt(CRenderable &re, const Vector3f &v, const Quaternion4f &q = Quaternion4f::Identity()) {
    re.as_qvRelPlacement = {q, v};
    re.as_qvAbsPlacement = re.as_qvRelPlacement;
  }

  Ptr<CWorld> cb_pwo;
};

TEST_F(CubeAndBillboardTest, TheCubeCornersAndTextureRangeFollowSizeHorizonAndNorthTexture) {
  // The sides end at y = -2 · fBelowHorizon, and v there is (1 + fBelowHorizon) / 2, doubled for a
  // wide north texture. Half way down with a wide north: y = -1 and v = 0.75 · 2 = 1.5.
  struct Case {
    const char *strName;
    FLOAT fBelowHorizon;
    BOOL bWideNorth;
    FLOAT fBottom; // y of the lower side corners and of the floor
    FLOAT fSideV;  // v at the lower side corners
  };
  // Size 4: half edge 2.
  const Case acase[] = {
      {"to the bottom, square north", 1.0f, FALSE, -2.0f, 1.0f},
      {"to the bottom, wide north repeats twice", 1.0f, TRUE, -2.0f, 2.0f},
      {"to the centre", 0.0f, FALSE, 0.0f, 0.5f},
      {"half way down, wide north", 0.5f, TRUE, -1.0f, 1.5f},
  };
  for (const Case &c : acase) {
    CCubeGeometry cg;
    renMakeCubeGeometry(4.0f, c.fBelowHorizon, c.bWideNorth, cg);
    // North face: top-left, bottom-left, bottom-right, top-right at z = -2.
    EXPECT_EQ(cg.cg_avPositions[0], (Vector3f{-2, 2, -2})) << c.strName;
    // Positions are indexed by face · 4 + corner, with the sides as faces 0 to 3, the ceiling as 4
    // and the floor as 5. So 13 is face 3, corner 1, and 22 is face 5, corner 2.
    EXPECT_EQ(cg.cg_avPositions[1], (Vector3f{-2, c.fBottom, -2})) << c.strName;
    EXPECT_EQ(cg.cg_avPositions[2], (Vector3f{2, c.fBottom, -2})) << c.strName;
    // East face's second corner, the floor's third, the ceiling's first.
    EXPECT_EQ(cg.cg_avPositions[13], (Vector3f{2, c.fBottom, -2})) << c.strName;
    EXPECT_EQ(cg.cg_avPositions[22], (Vector3f{2, c.fBottom, 2})) << c.strName;
    EXPECT_EQ(cg.cg_avPositions[16], (Vector3f{-2, 2, 2})) << c.strName;
    for (INDEX iFace = 0; iFace < 6; iFace++) {
      // Only the four sides are cut at the horizon or repeated; ceiling and floor keep the range 0
      // to 1 in every case.
      const FLOAT fV = iFace < 4 ? c.fSideV : 1.0f;
      EXPECT_EQ(cg.cg_avTexCoords[iFace * 4 + 0], (Vector2f{0, 0})) << c.strName << " face " << iFace;
      EXPECT_EQ(cg.cg_avTexCoords[iFace * 4 + 1], (Vector2f{0, fV})) << c.strName << " face " << iFace;
      EXPECT_EQ(cg.cg_avTexCoords[iFace * 4 + 2], (Vector2f{1, fV})) << c.strName << " face " << iFace;
      EXPECT_EQ(cg.cg_avTexCoords[iFace * 4 + 3], (Vector2f{1, 0})) << c.strName << " face " << iFace;
    }
  }
}

TEST_F(CubeAndBillboardTest, NewRenderablesHaveTheirDefaultsAndBoxes) {
  CCubeRenderable cr;
  EXPECT_EQ(cr.re_fSize, 1.0f);
  EXPECT_EQ(cr.re_fBelowHorizon, 1.0f);
  EXPECT_EQ(cr.re_colModulate, 0xFFFFFFu);
  EXPECT_EQ(cr.re_ptxN.Get(), nullptr);
  EXPECT_EQ(cr.re_ptxC.Get(), nullptr);
  cr.re_fSize = 6.0f;
  cr.re_fBelowHorizon = 0.0f; // the sides stop higher, the box does not
  Box3f box;
  cr.GetBoundingBox(box);
  EXPECT_EQ(box, (Box3f{-3, -3, -3, 3, 3, 3}));

  CBillboardRenderable br;
  EXPECT_EQ(br.re_colColor, 0xC87878u);
  EXPECT_EQ(br.re_ptxTexture.Get(), nullptr);
  // Both sizes are full extents, so the box reaches half of each from the origin. It has no
  // thickness along Z.
  br.re_fSizeX = 4.0f;
  br.re_fSizeY = 2.0f;
  br.GetBoundingBox(box);
  EXPECT_EQ(box, (Box3f{-2, -1, 0, 2, 1, 0}));
}

// Written and read back through the metadata, in both forms; the copy read is deleted by its owner.
template <class T> struct CReadBack {
  // Holds the object under its most derived type, which is the one it is deleted by. rb_p is only
  // a typed view of the same object and stays null when nothing was read or the type is not T.
  CMetaPointer rb_mp;
  T *rb_p = nullptr;
  ~CReadBack() {
    if (rb_mp.mp_pObject != nullptr) mdtDeleteValue(rb_mp.mp_pdtDataType, rb_mp.mp_pObject);
  }
};
template <class T> void RoundTrip(T &obj, BOOL bText, CReadBack<T> &rb) {
  // The form is a global switch, so it is set back to binary right after the write. The reader is
  // not told which form was used and has to find out from the stream.
  md_bSaveAsText = bText;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, obj.mdGetDataType(), &obj);
  md_bSaveAsText = FALSE;
  // Writing leaves the position behind the data; the read has to start at the beginning.
  strm.SetPos(0);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  // Ownership passes to rb before the type is checked, so an object of an unexpected type is still
  // deleted. The check must precede the cast, because static_cast tests nothing at run time.
  rb.rb_mp = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mdtIsDerivedFrom(rb.rb_mp.mp_pdtDataType, T::mdGetStaticType())) rb.rb_p = static_cast<T *>(rb.rb_mp.mp_pObject);
}

TEST_F(CubeAndBillboardTest, CubesAndBillboardsKeepTheirValuesThroughTheirFiles) {
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CCubeRenderable cr;
    // None of the cube's three values equals its default, so a field lost on the way would show up
    // as 1 or 0xFFFFFF.
    cr.re_fSize = 250.0f;
    cr.re_fBelowHorizon = 0.25f;
    cr.re_colModulate = 0x80402010;
    CReadBack<CCubeRenderable> rbCube;
    RoundTrip(cr, bText, rbCube);
    ASSERT_NE(rbCube.rb_p, nullptr);
    EXPECT_EQ(rbCube.rb_p->re_fSize, 250.0f);
    EXPECT_EQ(rbCube.rb_p->re_fBelowHorizon, 0.25f);
    EXPECT_EQ(rbCube.rb_p->re_colModulate, 0x80402010u);
    EXPECT_EQ(rbCube.rb_p->re_ptxN.Get(), nullptr);

    CBillboardRenderable br;
    br.re_colColor = 0xFF00FF00;
    br.re_fSizeX = 3.0f;
    br.re_fSizeY = 0.5f;
    CReadBack<CBillboardRenderable> rbBoard;
    RoundTrip(br, bText, rbBoard);
    ASSERT_NE(rbBoard.rb_p, nullptr);
    EXPECT_EQ(rbBoard.rb_p->re_colColor, 0xFF00FF00u);
    EXPECT_EQ(rbBoard.rb_p->re_fSizeX, 3.0f);
    EXPECT_EQ(rbBoard.rb_p->re_fSizeY, 0.5f);
  }
}

TEST_F(CubeAndBillboardTest, AFloorWithoutTextureIsLeftOutUnderATexturedCeiling) {
  struct Case {
    const char *strName;
    BOOL bCeiling;
    BOOL bFloor;
    // First vertices are face number · 4: 16 is the ceiling and 20 the floor. Only a textured
    // ceiling over an untextured floor drops the 20.
    std::vector<INDEX> aiFirst;
  };
  const Case acase[] = {
      {"no textures", FALSE, FALSE, {0, 4, 8, 12, 16, 20}},
      {"a ceiling only", TRUE, FALSE, {0, 4, 8, 12, 16}},
      {"ceiling and floor", TRUE, TRUE, {0, 4, 8, 12, 16, 20}},
      {"a floor only", FALSE, TRUE, {0, 4, 8, 12, 16, 20}},
  };
  for (const Case &c : acase) {
    // Declared outside the inner block so that it outlives the cube using it. The cube itself must
    // be gone before the next case, or the quads of two cubes would land in one list.
    Ptr<CStaticTexture> ptx = SolidTexture(4, 4, 0xFFFFFFFF);
    {
      CCubeRenderable cr;
      cr.re_fSize = 10.0f;
      if (c.bCeiling) cr.re_ptxC = ptx.Get();
      if (c.bFloor) cr.re_ptxF = ptx.Get();
      cr.Initialize();
      // Cleared after Initialize, so the lists hold only what this one frame does.
      g_aiFirstVertices.clear();
      g_aulBound.clear();
      Draw();
      EXPECT_EQ(g_aiFirstVertices, c.aiFirst) << c.strName;
      if (!c.bCeiling && !c.bFloor) {
        // Every face without a texture binds none.
        EXPECT_EQ(g_aulBound, std::vector<ULONG>(6, 0)) << c.strName;
      }
    }
  }
}

TEST_F(CubeAndBillboardTest, ASkyCubeIsSeenAroundTheViewerAndABillboardInFrontHidesIt) {
  Ptr<CStaticTexture> ptxYellow = SolidTexture(4, 4, 0xFFFFFF00);
  Ptr<CStaticTexture> ptxWhite = SolidTexture(4, 4, 0xFFFFFFFF);
  {
    CCubeRenderable cr;
    // The viewer stands in the middle, 5 units from the north face, which at that distance exactly
    // fills the right-angle view. That is why only the north texture is needed.
    cr.re_fSize = 10.0f;
    cr.re_ptxN = ptxYellow.Get();
    cr.re_colModulate = 0x00FF00FF; // its alpha is ignored: the cube stays opaque
    cr.Initialize();
    Draw();
    // Yellow times magenta: red, over the whole view ahead.
    EXPECT_TRUE(drwNearColor(Pixel(32, 16), 0xFFFF0000)) << std::hex << Pixel(32, 16);
    EXPECT_TRUE(drwNearColor(Pixel(20, 10), 0xFFFF0000)) << std::hex << Pixel(20, 10);

    CBillboardRenderable br;
    br.re_ptxTexture = ptxWhite.Get();
    br.re_fSizeX = 2.0f;
    br.re_fSizeY = 2.0f;
    PlaceAt(br, {0, 0, -3});
    br.Initialize();
    // The cube is still alive and is drawn again in this frame, so the pixels beside the billboard
    // must keep its red.
    Draw();
    // Half width 1 at distance 3 covers a third of the half width: about 10 pixels round the centre. The
    // default colour has alpha 0, which the billboard, drawn without blending, writes as it is.
    EXPECT_TRUE(drwNearColor(Pixel(32, 16), 0x00C87878)) << std::hex << Pixel(32, 16);
    // 6 pixels from the centre is inside the billboard's 10 or so; the check at 48 is 16 away and
    // so outside.
    EXPECT_TRUE(drwNearColor(Pixel(38, 16), 0x00C87878)) << std::hex << Pixel(38, 16);
    EXPECT_TRUE(drwNearColor(Pixel(48, 16), 0xFFFF0000)) << std::hex << Pixel(48, 16);
  }
}

TEST_F(CubeAndBillboardTest, ARayHitBecomesTheBestOnlyWhenNearerAndBeyondTheMinimum) {
  // Sine and cosine of 45 degrees: as the y and w of a quaternion they make a quarter turn round
  // Y, which turns the billboard's plane across the X axis.
  const FLOAT s = std::sqrt(0.5f);
  struct Case {
    const char *strName;
    BOOL bCube;
    Vector3f vAt;
    Quaternion4f q;
    Vector3f vDirection;
    FLOAT fBest;
    FLOAT fMin;
    BOOL bHit;
    FLOAT fBestAfter;
  };
  const Case acase[] = {
      {"billboard ahead", FALSE, {0, 0, -5}, Quaternion4f::Identity(), {0, 0, -1}, 100.0f, 0.0f, TRUE, 5.0f},
      {"billboard beyond the best", FALSE, {0, 0, -5}, Quaternion4f::Identity(), {0, 0, -1}, 4.0f, 0.0f, FALSE,
       4.0f},
      {"billboard before the minimum", FALSE, {0, 0, -5}, Quaternion4f::Identity(), {0, 0, -1}, 100.0f, 6.0f,
       FALSE, 100.0f},
      {"billboard turned to face +X", FALSE, {5, 0, 0}, {0, s, 0, s}, {1, 0, 0}, 100.0f, 0.0f, TRUE, 5.0f},
      {"billboard missed to the side", FALSE, {3, 0, -5}, Quaternion4f::Identity(), {0, 0, -1}, 100.0f, 0.0f,
       FALSE, 100.0f},
      // Size 2: the near face is one unit before the centre.
      {"cube ahead", TRUE, {0, 0, -5}, Quaternion4f::Identity(), {0, 0, -1}, 100.0f, 0.0f, TRUE, 4.0f},
      {"cube behind", TRUE, {0, 0, 5}, Quaternion4f::Identity(), {0, 0, -1}, 100.0f, 0.0f, FALSE, 100.0f},
  };
  for (const Case &c : acase) {
    CCubeRenderable cr;
    cr.re_fSize = 2.0f;
    CBillboardRenderable br;
    br.re_fSizeX = 2.0f;
    br.re_fSizeY = 2.0f;
    // Both objects exist in each round, but only the chosen one is placed and asked. The reference
    // keeps the call virtual on the real object instead of copying out its base part.
    CRenderable &re = c.bCube ? static_cast<CRenderable &>(cr) : br;
    PlaceAt(re, c.vAt, c.q);
    // Resets what the previous case left, the shortened best distance above all. The ray's start
    // is not set afterwards; the expected distances 5 and 4 count from the world origin.
    g_rqs = {};
    g_rqs.rrq_vDirection = c.vDirection;
    g_rqs.rrq_fBestDistance = c.fBest;
    g_rqs.rrq_fMinDistance = c.fMin;
    EXPECT_EQ(re.TestRay(), c.bHit) << c.strName;
    // Checked on a miss as well: a rejected hit must leave the best distance as it was.
    EXPECT_NEAR(g_rqs.rrq_fBestDistance, c.fBestAfter, 1e-4f) << c.strName;
  }
  // No query running: nothing is hit.
  renGetCallOuts().rco_pfRayQueryState = nullptr;
  // Stands where the first case was hit, and the last case left a ray down -Z with a best distance
  // of 100, so the missing query is what has to turn the answer to FALSE.
  CBillboardRenderable br;
  PlaceAt(br, {0, 0, -5});
  EXPECT_FALSE(br.TestRay());
}

} // namespace
