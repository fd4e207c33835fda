// Terrain surfaces: the layer distribution over one texel (weights passed to children, noise, the height and
// slope ramps, the level limit), the main layer kept in step with the visible members, copies and files, and
// the import of hand-made surface-map files with its failures, which leave the surface as it was.

#include "core/base/Console.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/tests/GameRoot.h"
#include "engine/render/BitmapFilters.h"
#include "engine/render/TerrainSurface.h"
#include "engine/render/tests/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- building surface-map files -------------------------------------------------------------------------

std::string Word(ULONG ul) {
  // The bytes go out lowest first, whatever the order of the host: 5 becomes 05 00 00 00. Counts
  // and floats of the built files both pass through here.
  std::string str(4, '\0');
  for (INDEX i = 0; i < 4; i++)
    str[i] = char((ul >> (8 * i)) & 0xFF);
  return str;
}
// Writes the bit pattern of the float, not its converted value, so 1.0f (0x3F800000) becomes the
// bytes 00 00 80 3F.
std::string Float(FLOAT f) {
  ULONG ul;
  std::memcpy(&ul, &f, 4);
  return Word(ul);
}
// The cast to UWORD keeps the shift free of sign extension: −2 is 0xFFFE and becomes the bytes FE
// FF.
std::string Short(SWORD sw) {
  return std::string{char(UWORD(sw) & 0xFF), char(UWORD(sw) >> 8)};
}
// A chunk whose count is the content's size, unless given.
std::string Chunk(const char *strID, const std::string &strContent, long lCount = -1) {
  // The length of 4 takes exactly the four letters, without a terminator. A given count may
  // disagree with the content, which is how the failure cases build their broken files. No padding
  // is added here; callers append Pad where the content is no multiple of 4.
  return std::string(strID, 4) + Word(ULONG(lCount < 0 ? long(strContent.size()) : lCount)) + strContent;
}
std::string Pad(INDEX ct) {
  return std::string(size_t(ct), '\0');
}
std::string Magic() {
  // Sixteen characters, two words of eight; the failure cases replace one word at a time.
  return "TERRAGENSURFMAP2";
}
// A distribution value sub-chunk of one or two floats.
std::string Dens1(const char *strID, FLOAT f) {
  return Chunk(strID, Float(f));
}
std::string Dens2(const char *strID, FLOAT fA, FLOAT fB) {
  return Chunk(strID, Float(fA) + Float(fB));
}
// Three channels make 6 bytes, and the count says 6. The two padding bytes follow the chunk and
// are not counted.
std::string Difc(SWORD swR, SWORD swG, SWORD swB) {
  return Chunk("DIFC", Short(swR) + Short(swG) + Short(swB)) + Pad(2);
}
// A layer nested ct levels deep, the innermost named.
std::string Nested(INDEX ct) {
  // The tree is built from the inside outwards: each turn wraps all that exists so far in one more
  // SRFL, so Nested(2) is SRFL{SRFL{NAME}}. The name is filled up to 8 bytes and needs no padding.
  std::string str = Chunk("NAME", std::string("Deep", 4) + std::string(4, '\0'));
  for (INDEX i = 0; i < ct; i++)
    str = Chunk("SRFL", str);
  return str;
}

// Gives each test registered types, no shared noise texture and a running game root for its files.
// The shared noise is global state, so it is cleared both before and after a test; otherwise the
// texture of one test could shift the results of the next.
class TerrainSurfaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtRegisterMetadata();
    rasSetNoiseTexture(nullptr);
    ts_gr.Start();
  }
  void TearDown() override {
    rasSetNoiseTexture(nullptr);
    ts_gr.Stop();
  }
  // Writes a surface-map file under "Data/"; its path for the file system.
  CString File(const std::string &strName, const std::string &strBytes) {
    ts_gr.Write("Data/" + strName, strBytes);
    return CString(("Data/" + strName).c_str());
  }

  CGameRoot ts_gr;
};

// A layer of coverage 1 and noise 0 in the given colour.
CTerrainLayer FullLayer(COLOR col) {
  // A new layer starts with coverage and noise at 0.5. Both have to be set, or the exact colours
  // the tests expect would not come out.
  CTerrainLayer tl;
  tl.tl_fCoverage = 1.0f;
  tl.tl_fNoise = 0.0f;
  tl.tl_colColor = col;
  return tl;
}

// Makes a texture whose alpha serves as the noise value, 255 reading as 1. The colours run row by
// row, and there must be pixWidth × pixHeight of them, since SetPixels is given only a pointer.
Ptr<CStaticTexture> AlphaTexture(const std::vector<COLOR> &acol, PIX pixWidth, PIX pixHeight) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(pixWidth, pixHeight, TXF_RGBA8, 0);
  ptx->SetPixels(acol.data());
  return ptx;
}

// ---- layers ---------------------------------------------------------------------------------------------

TEST_F(TerrainSurfaceTest, ALayerLaysItsColourByItsWeightAndPassesTheWeightToItsChildren) {
  // colLerp(white, black, 128) is 0x7F in each channel; the weight passed on is 127.5 truncated.
  struct Case {
    const char *strName;
    FLOAT fCoverage;
    // The alpha on entry is the weight with which the layer acts. For 0x80 the layer takes white
    // to 255 + ((−255 × 128) >> 8) = 0x7F, the child takes that to 0x3F, and the alpha 0x80 is
    // back at the end.
    COLOR colIn;
    COLOR colChild; // the child has coverage 1 and noise 0
    COLOR colExpected;
  } const cases[] = {
      {"full cover, full weight: replaced, child replaces", 1.0f, 0xFFFFFFFF, 0xFF0000FF, 0xFF0000FF},
      {"no cover: unchanged, child gets weight 0", 0.0f, 0xFF123456, 0xFF000000, 0xFF123456},
      {"no weight on entry: nothing", 1.0f, 0x00123456, 0xFF000000, 0x00123456},
      {"the entry alpha comes back", 1.0f, 0x80FFFFFF, 0xFF000000, 0x803F3F3F},
      {"half cover: half the colour, child at 127", 0.5f, 0xFFFFFFFF, 0xFF000000, 0xFF3F3F3F},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    // The parent is black and the children have other colours in the full-cover case, so the
    // result tells whether the child acted after its parent.
    CTerrainLayer tl = FullLayer(0xFF000000);
    tl.tl_fCoverage = c.fCoverage;
    tl.tl_aChildren.Push(FullLayer(c.colChild));
    COLOR col = c.colIn;
    // The arguments are height, slope, u and v, then the colour, which is both input and result.
    // No constraint is switched on and the noise is 0, so the first four have no effect here.
    tl.Apply(0.5f, 0.5f, 0.25f, 0.25f, col);
    EXPECT_EQ(col, c.colExpected);
  }
  // The half case worked by hand: the layer gives 0x7F; the child at weight 127 gives 0x7F + ((0 − 0x7F) ×
  // 127 >> 8) = 0x7F − 64 = 0x3F. Without the child the layer alone gives 0x7F.
  CTerrainLayer tlAlone = FullLayer(0xFF000000);
  tlAlone.tl_fCoverage = 0.5f;
  COLOR col = 0xFFFFFFFF;
  tlAlone.Apply(0.5f, 0.5f, 0.25f, 0.25f, col);
  EXPECT_EQ(col, 0xFF7F7F7Fu);
}

// The layer's own texture is used here; the shared noise stays unset. The factor is noise × n +
// coverage × (1 − noise), so with noise 0.5 and coverage 0.25 it runs from 0.125 to 0.625.
TEST_F(TerrainSurfaceTest, NoiseRaisesAndLowersTheCoverageFromTheLayersTexture) {
  // Alpha 255 in the left column, 0 in the right one. Noise 0.5 and coverage 0.25: f = 0.5 × n + 0.125.
  const Ptr<CStaticTexture> ptx = AlphaTexture({0xFF000000, 0x00000000, 0xFF000000, 0x00000000}, 2, 2);
  CTerrainLayer tl = FullLayer(0xFF000000);
  tl.tl_fCoverage = 0.25f;
  tl.tl_fNoise = 0.5f;
  tl.tl_ptxNoise = ptx.Get();
  // n = 1: f = 0.625, k = 159; 255 + ((−255 × 159) >> 8) = 96.
  COLOR col = 0xFFFFFFFF;
  // u = 0.1 must read the left column alone. A sampler that blended in the right column would give
  // a factor below 0.625 and a colour other than 0x60.
  tl.Apply(0, 0, 0.1f, 0.1f, col);
  EXPECT_EQ(col, 0xFF606060u);
  // n = 0: f = 0.125, k = 32; 255 + ((−255 × 32) >> 8) = 223.
  col = 0xFFFFFFFF;
  tl.Apply(0, 0, 0.6f, 0.1f, col);
  EXPECT_EQ(col, 0xFFDFDFDFu);
  // The stretch repeats the texture: u = 0.3 stretched twice reads the right column.
  tl.tl_fNoiseStretch = 2.0f;
  col = 0xFFFFFFFF;
  // Unstretched, u = 0.3 lies in the left column and would give 0x60, so this fails if the stretch
  // is ignored.
  tl.Apply(0, 0, 0.3f, 0.1f, col);
  EXPECT_EQ(col, 0xFFDFDFDFu);
}

TEST_F(TerrainSurfaceTest, ConstraintsRampTheFactorOverTheirFade) {
  struct Case {
    const char *strName;
    // bMinimum chooses the side: a minimum lets the layer act above its value, a maximum below it.
    BOOL bApply, bMinimum;
    // A minimum gives (measure − value) / fade and a maximum (value − measure) / fade, both
    // clamped to 0..1. Mid fade that is (0.4 − 0.3) / 0.2 = 0.5 and (0.3 − 0.2) / 0.2 = 0.5. With
    // a fade of 0 the edge is hard, and the value itself still counts as outside.
    FLOAT fValue, fFade, fMeasure, fExpected;
  } const cases[] = {
      {"min at its value", TRUE, TRUE, 0.3f, 0.2f, 0.3f, 0.0f},
      {"min mid fade", TRUE, TRUE, 0.3f, 0.2f, 0.4f, 0.5f},
      {"min at value + fade", TRUE, TRUE, 0.3f, 0.2f, 0.5f, 1.0f},
      {"min above", TRUE, TRUE, 0.3f, 0.2f, 0.9f, 1.0f},
      {"min below", TRUE, TRUE, 0.3f, 0.2f, 0.0f, 0.0f},
      {"max below value − fade", TRUE, FALSE, 0.3f, 0.2f, 0.1f, 1.0f},
      {"max mid fade", TRUE, FALSE, 0.3f, 0.2f, 0.2f, 0.5f},
      {"max at its value", TRUE, FALSE, 0.3f, 0.2f, 0.3f, 0.0f},
      {"min hard edge below", TRUE, TRUE, 0.5f, 0.0f, 0.5f, 0.0f},
      {"min hard edge above", TRUE, TRUE, 0.5f, 0.0f, 0.51f, 1.0f},
      {"max hard edge above", TRUE, FALSE, 0.5f, 0.0f, 0.5f, 0.0f},
      {"max hard edge below", TRUE, FALSE, 0.5f, 0.0f, 0.49f, 1.0f},
      {"not applied", FALSE, TRUE, 0.3f, 0.2f, 0.0f, 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CTerrainLayerConstraint tlc;
    tlc.tlc_bApply = c.bApply;
    tlc.tlc_fValue = c.fValue;
    tlc.tlc_fFade = c.fFade;
    // A new constraint has a noise of 0.1, which could shift the edge and blur these expectations.
    tlc.tlc_fNoise = 0.0f;
    FLOAT f = 1.0f;
    tlc.Apply(c.bMinimum, 0.5f, 0.5f, c.fMeasure, f);
    // Values such as 0.3 and 0.2 have no exact float form, so the quotient is compared with a
    // tolerance.
    EXPECT_NEAR(f, c.fExpected, 1e-5f);
  }
  // The ramp multiplies what the factor was.
  CTerrainLayerConstraint tlc;
  tlc.tlc_bApply = TRUE;
  tlc.tlc_fValue = 0.3f;
  tlc.tlc_fFade = 0.2f;
  tlc.tlc_fNoise = 0.0f;
  FLOAT f = 0.5f;
  tlc.Apply(TRUE, 0, 0, 0.4f, f);
  EXPECT_NEAR(f, 0.25f, 1e-5f);
}

TEST_F(TerrainSurfaceTest, ConstraintNoiseShiftsTheEdge) {
  // The shared noise reads 1 everywhere: d = (1 − 0.5) × 0.2 = 0.1, added to a minimum's measure and taken
  // from a maximum's.
  const Ptr<CStaticTexture> ptx = AlphaTexture({0xFF000000}, 1, 1);
  // One texel of alpha 255 makes the noise the same at every u and v, so the shift is known. A
  // reading of 0.5 would shift nothing.
  rasSetNoiseTexture(ptx.Get());
  CTerrainLayerConstraint tlc;
  tlc.tlc_bApply = TRUE;
  tlc.tlc_fValue = 0.3f;
  tlc.tlc_fFade = 0.2f;
  tlc.tlc_fNoise = 0.2f;
  FLOAT f = 1.0f;
  // The measure 0.3 becomes 0.4, and (0.4 − 0.3) / 0.2 = 0.5. Without the noise it would lie on
  // the edge and give 0.
  tlc.Apply(TRUE, 0.5f, 0.5f, 0.3f, f);
  EXPECT_NEAR(f, 0.5f, 1e-5f);
  f = 1.0f;
  // Here the measure falls to 0.2, and (0.3 − 0.2) / 0.2 = 0.5. A noise above 0.5 thus widens the
  // range of both kinds of limit.
  tlc.Apply(FALSE, 0.5f, 0.5f, 0.3f, f);
  EXPECT_NEAR(f, 0.5f, 1e-5f);
}

// The parent has no limits and lays its grey everywhere, so grey in the result means that the
// child was kept out.
TEST_F(TerrainSurfaceTest, ALayerLimitsItsChildrenByHeightAndSlope) {
  // Grass below 0.3 on level ground, snow above 0.7: a child layer acts only where its limits allow.
  CTerrainLayer tlMain = FullLayer(0xFF808080);
  CTerrainLayer tlGrass = FullLayer(0xFF00FF00);
  tlGrass.tl_tlcMaxHeight = {};
  tlGrass.tl_tlcMaxHeight.tlc_bApply = TRUE;
  tlGrass.tl_tlcMaxHeight.tlc_fValue = 0.3f;
  tlGrass.tl_tlcMaxHeight.tlc_fFade = 0.0f;
  tlGrass.tl_tlcMaxSlope.tlc_bApply = TRUE;
  tlGrass.tl_tlcMaxSlope.tlc_fValue = 0.5f;
  tlGrass.tl_tlcMaxSlope.tlc_fFade = 0.0f;
  // Both limits have to be free of noise, as the default of 0.1 would blur the hard edges set
  // above.
  tlGrass.tl_tlcMaxHeight.tlc_fNoise = tlGrass.tl_tlcMaxSlope.tlc_fNoise = 0.0f;
  tlMain.tl_aChildren.Push(tlGrass);
  struct Case {
    // The first pair passes both limits, the second fails only the height (0.5 over 0.3) and the
    // third only the slope (0.9 over 0.5). One failed limit is enough to stop the child.
    FLOAT fHeight, fSlope;
    COLOR colExpected;
  } const cases[] = {{0.1f, 0.1f, 0xFF00FF00}, {0.5f, 0.1f, 0xFF808080}, {0.1f, 0.9f, 0xFF808080}};
  for (const Case &c : cases) {
    COLOR col = 0xFFFFFFFF;
    tlMain.Apply(c.fHeight, c.fSlope, 0.5f, 0.5f, col);
    EXPECT_EQ(col, c.colExpected) << c.fHeight << ", " << c.fSlope;
  }
}

// A chain of layers ct deep, each of coverage 1 in the colour of its level.
void BuildChain(CTerrainLayer &tlRoot, INDEX ct) {
  // The assignment replaces the root as a whole, so children it had before are gone. The level
  // number goes into the blue channel, and the final colour then tells how deep Apply went.
  tlRoot = FullLayer(0xFF000001);
  CTerrainLayer *ptl = &tlRoot;
  for (INDEX i = 2; i <= ct; i++) {
    ptl->tl_aChildren.Push(FullLayer(0xFF000000 | COLOR(i)));
    // The pointer is taken after the push, which may move the array. Each array gets a single push
    // before the walk goes on, so the pointer stays valid. Only leaves are pushed, so the level
    // limit on copies does not shorten the chain.
    ptl = &ptl->tl_aChildren[0];
  }
}
// Counts the root as 1 and follows the first child only, which is enough for chains but does not
// give the depth of a branching tree.
INDEX ChainDepth(const CTerrainLayer &tl) {
  INDEX ct = 1;
  for (const CTerrainLayer *ptl = &tl; ptl->tl_aChildren.Count() > 0; ptl = &ptl->tl_aChildren[0])
    ct++;
  return ct;
}

TEST_F(TerrainSurfaceTest, LayerTreesStopAtTheLevelLimit) {
  CTerrainLayer tl;
  BuildChain(tl, 40);
  // Without a chain really deeper than the limit the checks below would prove nothing.
  ASSERT_EQ(ChainDepth(tl), 40);
  // Apply goes down to the 32nd level, whose colour wins.
  COLOR col = 0xFFFFFFFF;
  tl.Apply(0.5f, 0.5f, 0, 0, col);
  EXPECT_EQ(col, 0xFF000020u);
  // A copy keeps 32 levels and says what it left out; a tree within the limit is copied whole and silently.
  {
    // The block ends this collector before the one further down begins, which must see no lines.
    CWarnings w;
    const CTerrainLayer tlCopy(tl);
    EXPECT_EQ(ChainDepth(tlCopy), 32);
    // One line for the whole copy, though eight levels are left out.
    EXPECT_EQ(CWarnings::Lines().size(), 1u);
  }
  CTerrainLayer tlShort;
  BuildChain(tlShort, 32);
  CWarnings w;
  CTerrainLayer tlCopy;
  // Assignment into an existing layer, where the block above goes through the copy constructor;
  // both keep the same limit.
  tlCopy = tlShort;
  EXPECT_EQ(ChainDepth(tlCopy), 32);
  EXPECT_TRUE(CWarnings::Lines().empty());
}

TEST_F(TerrainSurfaceTest, ACopyOwnsItsChildrenAndSharesTheNoiseTexture) {
  const Ptr<CStaticTexture> ptx = AlphaTexture({0xFF000000}, 1, 1);
  CTerrainLayer tl = FullLayer(0xFF112233);
  tl.tl_strName = "Rock";
  tl.tl_ptxNoise = ptx.Get();
  tl.tl_tlcMinSlope.tlc_fValue = 0.25f;
  tl.tl_aChildren.Push(FullLayer(0xFF445566));
  tl.tl_aChildren[0].tl_aChildren.Push(FullLayer(0xFF778899));
  CTerrainLayer tlCopy = tl;
  // The edit is made two levels down and after the copy, so it would show through if only the top
  // array had been duplicated.
  tl.tl_aChildren[0].tl_aChildren[0].tl_colColor = 0;
  EXPECT_EQ(tlCopy.tl_strName, "Rock");
  EXPECT_EQ(tlCopy.tl_colColor, 0xFF112233u);
  EXPECT_EQ(tlCopy.tl_ptxNoise.Get(), ptx.Get());
  EXPECT_EQ(tlCopy.tl_tlcMinSlope.tlc_fValue, 0.25f);
  // The random value is copied, not drawn anew for the copy.
  EXPECT_EQ(tlCopy.tl_fRandom, tl.tl_fRandom);
  ASSERT_EQ(tlCopy.tl_aChildren.Count(), 1);
  ASSERT_EQ(tlCopy.tl_aChildren[0].tl_aChildren.Count(), 1);
  EXPECT_EQ(tlCopy.tl_aChildren[0].tl_aChildren[0].tl_colColor, 0xFF778899u);
  // A layer assigned from its own child.
  tl = tl.tl_aChildren[0];
  // The source lies inside the array that the assignment replaces, so its values must be taken
  // over before that array is released.
  EXPECT_EQ(tl.tl_colColor, 0xFF445566u);
  ASSERT_EQ(tl.tl_aChildren.Count(), 1);
  // The former grandchild comes along as a child, with the colour 0 it was given above.
  EXPECT_EQ(tl.tl_aChildren[0].tl_colColor, 0u);
}

// ---- surfaces -------------------------------------------------------------------------------------------

TEST_F(TerrainSurfaceTest, ANewSurfaceHasItsDefaults) {
  CTerrainSurface ts;
  EXPECT_EQ(ts.ts_colColor, 0xFFFFFFFFu);
  // The main layer of a surface starts with full coverage and no noise, unlike a bare layer, whose
  // defaults of 0.5 are checked below.
  EXPECT_EQ(ts.ts_tlMainTerrainLayer.tl_colColor, 0xFFFFFFFFu);
  EXPECT_EQ(ts.ts_tlMainTerrainLayer.tl_fCoverage, 1.0f);
  EXPECT_EQ(ts.ts_tlMainTerrainLayer.tl_fNoise, 0.0f);
  CTerrainLayer tl;
  EXPECT_EQ(tl.tl_fCoverage, 0.5f);
  EXPECT_EQ(tl.tl_fNoise, 0.5f);
  EXPECT_EQ(tl.tl_fNoiseStretch, 1.0f);
  // The value differs from layer to layer, so only its range can be checked.
  EXPECT_GE(tl.tl_fRandom, 0.0f);
  EXPECT_LE(tl.tl_fRandom, 1.0f);
  EXPECT_FALSE(tl.tl_tlcMinHeight.tlc_bApply);
  EXPECT_EQ(tl.tl_tlcMinHeight.tlc_fFade, 0.1f);
  EXPECT_EQ(tl.tl_tlcMinHeight.tlc_fNoise, 0.1f);
  EXPECT_EQ(tl.tl_tlcMinHeight.tlc_fStretch, 1.0f);
  EXPECT_EQ(CString("G channel"), mdtGetValueDisplayName(IDENT("BakeDestinationChannel"), BDC_G));
}

// OnPostChange is the step that copies name, colour and root layers into the main layer. Apply
// reads the main layer, so edits of the visible members have no effect until it has run.
TEST_F(TerrainSurfaceTest, AChangeRebuildsTheMainLayerFromTheVisibleMembers) {
  CTerrainSurface ts;
  ts.ts_colColor = 0xFF336699;
  ts.ts_strSurfaceName = "Hills";
  ts.OnPostChange();
  // Without root layers the surface gives its base colour everywhere.
  for (FLOAT f : {0.0f, 0.5f, 1.0f}) {
    COLOR col = 0xFFFFFFFF;
    ts.ts_tlMainTerrainLayer.Apply(f, 1.0f - f, f, f, col);
    EXPECT_EQ(col, 0xFF336699u);
  }
  ts.ts_atlRootTerrainLayers.Push(FullLayer(0xFF00FF00));
  ts.ts_atlRootTerrainLayers[0].tl_aChildren.Push(FullLayer(0xFFFF0000));
  ts.OnPostChange();
  // A reference to the member itself, so the checks at the end see the main layer as it is then
  // and not a copy of it.
  const CTerrainLayer &tlMain = ts.ts_tlMainTerrainLayer;
  EXPECT_EQ(tlMain.tl_strName, "Hills");
  ASSERT_EQ(tlMain.tl_aChildren.Count(), 1);
  ASSERT_EQ(tlMain.tl_aChildren[0].tl_aChildren.Count(), 1);
  COLOR col = 0xFFFFFFFF;
  tlMain.Apply(0.5f, 0.5f, 0, 0, col);
  EXPECT_EQ(col, 0xFFFF0000u);
  // The main layer holds copies: a later edit reaches it only at the next change.
  ts.ts_atlRootTerrainLayers[0].tl_aChildren.Clear();
  EXPECT_EQ(tlMain.tl_aChildren[0].tl_aChildren.Count(), 1);
}

// Writes a surface to memory in both formats and reads it back, then checks the main layer as well
// as the visible members.
TEST_F(TerrainSurfaceTest, ASurfaceSurvivesItsFile) {
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    Ptr<CTerrainSurface> pts = memNew<CTerrainSurface>();
    pts->ts_strSurfaceName = "Alps";
    pts->ts_colColor = 0xFF102030;
    CTerrainLayer tl = FullLayer(0xFF405060);
    tl.tl_strName = "Snow";
    tl.tl_tlcMinHeight.tlc_bApply = TRUE;
    tl.tl_tlcMinHeight.tlc_fValue = 0.7f;
    tl.tl_aChildren.Push(FullLayer(0xFF708090));
    pts->ts_atlRootTerrainLayers.Push(tl);
    pts->ps_strImportSrf = "Data/Alps.srf";
    // The two paths differ only in letter case and so count as the same. OnPostChange therefore
    // does not try to import this file, which the test never creates.
    pts->ps_strLastImportSrf = "data/alps.srf";
    pts->OnPostChange();

    // A global switch of the writer. It is set back after the write and again in the handler, so
    // that a failure here does not leave later tests writing text.
    md_bSaveAsText = bText;
    CStream strm;
    strm.OpenMemory();
    CMetaPointer mp;
    try {
      mdWriteMetaFile(strm, pts->mdGetDataType(), pts.Get());
      md_bSaveAsText = FALSE;
      // Writing leaves the position at the end of the stream; reading has to start from the
      // beginning.
      strm.SetPos(0);
      mp = mdReadMetaStream(strm);
    } catch (const CException &ex) {
      md_bSaveAsText = FALSE;
      FAIL() << ex.GetMessage();
    }
    ASSERT_NE(mp.mp_pObject, nullptr);
    // The reader's pointer may be typed as a base class, so the actual type is looked up before
    // the cast.
    const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
    ASSERT_EQ(mpActual.mp_pdtDataType, CTerrainSurface::mdGetStaticType());
    const Ptr<CTerrainSurface> ptsRead = static_cast<CTerrainSurface *>(mpActual.mp_pObject);
    EXPECT_EQ(ptsRead->ts_strSurfaceName, "Alps");
    EXPECT_EQ(ptsRead->ts_colColor, 0xFF102030u);
    EXPECT_EQ(ptsRead->ps_strImportSrf, "Data/Alps.srf");
    EXPECT_EQ(ptsRead->ps_strLastImportSrf, "data/alps.srf");
    ASSERT_EQ(ptsRead->ts_atlRootTerrainLayers.Count(), 1);
    // The test makes no OnPostChange call after reading, so the main layer must be complete as the
    // reader leaves it.
    const CTerrainLayer &tlRead = ptsRead->ts_tlMainTerrainLayer;
    EXPECT_EQ(tlRead.tl_colColor, 0xFF102030u);
    EXPECT_EQ(tlRead.tl_fCoverage, 1.0f);
    ASSERT_EQ(tlRead.tl_aChildren.Count(), 1);
    const CTerrainLayer &tlSnow = tlRead.tl_aChildren[0];
    EXPECT_EQ(tlSnow.tl_strName, "Snow");
    EXPECT_TRUE(tlSnow.tl_tlcMinHeight.tlc_bApply);
    // Compared exactly, in the text format too: the number must be written with enough digits to
    // come back as the same float.
    EXPECT_EQ(tlSnow.tl_tlcMinHeight.tlc_fValue, 0.7f);
    // A new layer draws its own random value; this one has to come from the file.
    EXPECT_EQ(tlSnow.tl_fRandom, tl.tl_fRandom);
    ASSERT_EQ(tlSnow.tl_aChildren.Count(), 1);
    EXPECT_EQ(tlSnow.tl_aChildren[0].tl_colColor, 0xFF708090u);
  }
}

// ---- import ---------------------------------------------------------------------------------------------

// One layer with every kind of sub-chunk and two children, after a top-level chunk of another kind (skipped
// without padding) and with an unknown sub-chunk of 5 bytes (skipped with 3 bytes of padding).
std::string RichFile(const std::string &strMagic) {
  const std::string strDens = Dens1("COVR", 0.75f) + Dens1("VARI", 0.16f) + Dens2("ALTE", 1.0f, 0.25f) +
                              Dens2("ALTL", -4.0f, 32.0f) + Dens2("ALTF", 5.0f, -4.0f) +
                              Dens2("SLPE", 0.5f, 2.0f) + Dens2("SLPL", 1.0f, -1.0f) +
                              Dens2("SLPF", 100.0f, 0.0f);
  // The lengths are given because a plain literal would end at its first zero, and the terminators
  // belong to the content. These 8 bytes need no padding, while the 5 of "Sand" below need 3.
  const std::string strChild1 = Chunk("NAME", std::string("Grass12\0", 8)) + Chunk("TERM", Difc(0, 255, 0));
  const std::string strChild2 = Chunk("NAME", std::string("Sand\0", 5)) + Pad(3) +
                                Chunk("SRFL", Chunk("NAME", std::string("Dune\0\0\0\0", 8)));
  const std::string strLayer = Chunk("NAME", std::string("Rock\0", 5)) + Pad(3) + Chunk("XTRA", "abcde") +
                               Pad(3) + Chunk("TERM", Difc(300, -2, 128)) + Chunk("DENS", strDens) +
                               Chunk("SRFL", strChild1) + Chunk("SRFL", strChild2);
  return strMagic + Chunk("INFO", "xyz") + Chunk("SRFL", strLayer);
}

TEST_F(TerrainSurfaceTest, ImportReadsEveryChunkOfAHandMadeFile) {
  CTerrainSurface ts;
  // Set away from 1 so that the check of the main layer's coverage can tell whether the import set
  // it.
  ts.ts_tlMainTerrainLayer.tl_fCoverage = 0.2f;
  CWarnings w;
  // The magic in lower case is accepted.
  terImportSurfMap(ts, File("rich.srf", RichFile("terragensurfmap2")));
  EXPECT_TRUE(CWarnings::Lines().empty());
  EXPECT_EQ(ts.ts_strSurfaceName, "Rock");
  // The channels 300, −2 and 128 are clamped to 0..255, giving 0xFF, 0x00 and 0x80, and the alpha
  // is opaque.
  EXPECT_EQ(ts.ts_colColor, 0xFFFF0080u);
  const CTerrainLayer &tl = ts.ts_tlMainTerrainLayer;
  EXPECT_EQ(tl.tl_colColor, 0xFFFF0080u);
  // The main layer always covers fully, whatever the file said.
  EXPECT_EQ(tl.tl_fCoverage, 1.0f);
  // The file's VARI would give a noise of 0.2, as the next test shows for a child; the main layer
  // stays at 0.
  EXPECT_EQ(tl.tl_fNoise, 0.0f);
  // The switches are stored as floats and count as on above 0.5: 1.0 switches the minimum on, 0.25
  // leaves the maximum off.
  EXPECT_TRUE(tl.tl_tlcMinHeight.tlc_bApply);
  EXPECT_FALSE(tl.tl_tlcMaxHeight.tlc_bApply);
  EXPECT_NEAR(tl.tl_tlcMinHeight.tlc_fValue, 0.0f, 1e-6f);
  EXPECT_NEAR(tl.tl_tlcMaxHeight.tlc_fValue, 1.0f, 1e-6f);
  EXPECT_NEAR(tl.tl_tlcMinHeight.tlc_fFade, 0.25f, 1e-6f);
  EXPECT_NEAR(tl.tl_tlcMaxHeight.tlc_fFade, 0.0f, 1e-6f);
  // 0.5 is not above 0.5.
  EXPECT_FALSE(tl.tl_tlcMinSlope.tlc_bApply);
  EXPECT_TRUE(tl.tl_tlcMaxSlope.tlc_bApply);
  // 45 degrees over 80; a falling gradient clamps to 0, a steep one to 1.
  EXPECT_NEAR(tl.tl_tlcMinSlope.tlc_fValue, 0.5625f, 1e-5f);
  EXPECT_EQ(tl.tl_tlcMaxSlope.tlc_fValue, 0.0f);
  EXPECT_EQ(tl.tl_tlcMinSlope.tlc_fFade, 1.0f);
  EXPECT_EQ(tl.tl_tlcMaxSlope.tlc_fFade, 0.0f);

  ASSERT_EQ(tl.tl_aChildren.Count(), 2);
  EXPECT_EQ(tl.tl_aChildren[0].tl_strName, "Grass12");
  EXPECT_EQ(tl.tl_aChildren[0].tl_colColor, 0xFF00FF00u);
  EXPECT_EQ(tl.tl_aChildren[1].tl_strName, "Sand");
  ASSERT_EQ(tl.tl_aChildren[1].tl_aChildren.Count(), 1);
  EXPECT_EQ(tl.tl_aChildren[1].tl_aChildren[0].tl_strName, "Dune");
  // The import fills the visible root layers as well as the main layer. Otherwise the next
  // OnPostChange would rebuild the main layer without the imported children.
  ASSERT_EQ(ts.ts_atlRootTerrainLayers.Count(), 2);
  EXPECT_EQ(ts.ts_atlRootTerrainLayers[1].tl_aChildren[0].tl_strName, "Dune");
}

// The outer SRFL becomes the main layer, whose coverage and noise are fixed, so these values can
// be checked only on a layer nested inside it.
TEST_F(TerrainSurfaceTest, ImportReadsTheDensityValuesThatSetCoverageAndNoise) {
  CTerrainSurface ts;
  const std::string strChild = Chunk("DENS", Dens1("COVR", 0.75f) + Dens1("VARI", 0.16f));
  terImportSurfMap(ts, File("child.srf", Magic() + Chunk("SRFL", Chunk("SRFL", strChild))));
  ASSERT_EQ(ts.ts_atlRootTerrainLayers.Count(), 1);
  EXPECT_EQ(ts.ts_atlRootTerrainLayers[0].tl_fCoverage, 0.75f);
  // 0.16 becomes 0.2, and 1.0 becomes 0.5 in a later test: both fit half the square root of the
  // value.
  EXPECT_NEAR(ts.ts_atlRootTerrainLayers[0].tl_fNoise, 0.2f, 1e-6f);
}

TEST_F(TerrainSurfaceTest, SeveralTopLevelLayersGoIntoTheMainLayer) {
  CTerrainSurface ts;
  const std::string strFirst = Chunk("NAME", std::string("One\0", 4)) + Chunk("TERM", Difc(1, 2, 3)) +
                               Chunk("SRFL", Chunk("NAME", std::string("A\0\0\0", 4)));
  // This layer has no TERM, so the colour of the first one stays. Its name replaces the first
  // name, and its child is added behind the first child.
  const std::string strSecond =
      Chunk("NAME", std::string("Two\0", 4)) + Chunk("SRFL", Chunk("NAME", std::string("B\0\0\0", 4)));
  terImportSurfMap(ts, File("two.srf", Magic() + Chunk("SRFL", strFirst) + Chunk("SRFL", strSecond)));
  EXPECT_EQ(ts.ts_strSurfaceName, "Two");
  EXPECT_EQ(ts.ts_colColor, 0xFF010203u);
  ASSERT_EQ(ts.ts_atlRootTerrainLayers.Count(), 2);
  EXPECT_EQ(ts.ts_atlRootTerrainLayers[0].tl_strName, "A");
  EXPECT_EQ(ts.ts_atlRootTerrainLayers[1].tl_strName, "B");
}

TEST_F(TerrainSurfaceTest, FixedContentsHonourTheirCounts) {
  // A colour of 8 bytes and a coverage of 8: the extra bytes are skipped and the next sub-chunk is read.
  const std::string strTerm = Chunk("DIFC", Short(10) + Short(20) + Short(30) + "zz") + Difc(40, 50, 60);
  // The count is 8 although one float needs only 4. A reader that moved on by 4 would take "wxyz"
  // for the next header and miss VARI.
  const std::string strDens = Chunk("COVR", Float(0.25f) + "wxyz") + Dens1("VARI", 1.0f);
  CTerrainSurface ts;
  terImportSurfMap(ts, File("long.srf", Magic() + Chunk("SRFL", Chunk("SRFL", Chunk("TERM", strTerm) +
                                                                                  Chunk("DENS", strDens)))));
  ASSERT_EQ(ts.ts_atlRootTerrainLayers.Count(), 1);
  // The second DIFC wins, 40, 50, 60 being 0x28, 0x32, 0x3C. It is found only if the two extra
  // bytes of the first are skipped.
  EXPECT_EQ(ts.ts_atlRootTerrainLayers[0].tl_colColor, 0xFF28323Cu);
  EXPECT_EQ(ts.ts_atlRootTerrainLayers[0].tl_fCoverage, 0.25f);
  EXPECT_EQ(ts.ts_atlRootTerrainLayers[0].tl_fNoise, 0.5f);
}

TEST_F(TerrainSurfaceTest, AFailedImportWarnsAndLeavesTheSurfaceAsItWas) {
  // A valid layer that could be imported. Behind a wrong magic it shows that the magic alone
  // causes the failure; before a broken chunk it shows that what was already read is not applied.
  const std::string strGood = Chunk("SRFL", Chunk("NAME", std::string("New\0", 4)) +
                                                Chunk("SRFL", Chunk("NAME", std::string("K\0\0\0", 4))));
  struct Case {
    const char *strName;
    // The truncated case keeps 30 bytes: 16 of magic, 8 of the SRFL header and 6 of the 8 that the
    // NAME header needs.
    std::string strBytes; // empty: no file
    // The text only has to occur in the warning. An empty one is found in any string, so those
    // cases check just that a single warning came.
    const char *strWarningStart;
  } const cases[] = {
      {"first magic", "TERRAFORSURFMAP2" + strGood, "Can import only terragen surface type.\n"},
      {"second magic", "TERRAGENSURFMAP1" + strGood,
       "Can't import surfaces that are not of SURFMAP2 type.\n"},
      {"short magic", "TERRAGEN", ""},
      {"missing file", "", ""},
      {"colour too short", Magic() + Chunk("SRFL", Chunk("TERM", Chunk("DIFC", Short(1) + Short(2)))),
       "Chunk \"DIFC\" of the surface-map file is too short."},
      {"pair too short", Magic() + Chunk("SRFL", Chunk("DENS", Dens1("ALTL", 3.0f))),
       "Chunk \"ALTL\" of the surface-map file is too short."},
      {"count past the end", Magic() + Chunk("SRFL", Chunk("NAME", "ab", 1000)),
       "Chunk \"NAME\" runs past the end of the surface-map file."},
      {"top-level count past the end", Magic() + strGood + Chunk("INFO", "abc", 0x7FFFFFFF),
       "Chunk \"INFO\" runs past the end of the surface-map file."},
      {"huge count", Magic() + Chunk("SRFL", "", 0xFFFFFFFF), "Chunk \"SRFL\" runs past"},
      {"truncated", (Magic() + strGood).substr(0, 30), ""},
      {"too deep", Magic() + Nested(33), "Surface layers are nested deeper than 32 levels."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CTerrainSurface ts;
    ts.ts_strSurfaceName = "Old";
    ts.ts_colColor = 0xFF010101;
    ts.ts_atlRootTerrainLayers.Push(FullLayer(0xFF020202));
    ts.OnPostChange();
    // Changed after the last OnPostChange, which would set it back to 1. A failed import that
    // rebuilt the main layer would thus be noticed, even if the visible members had stayed the
    // same.
    ts.ts_tlMainTerrainLayer.tl_fCoverage = 0.5f;
    const CString strPath = c.strBytes.empty() ? CString("Data/missing.srf") : File("bad.srf", c.strBytes);
    CWarnings w;
    terImportSurfMap(ts, strPath);
    ASSERT_EQ(CWarnings::Lines().size(), 1u);
    // The last newline must be the last character, so each warning ends its own line.
    EXPECT_EQ(CWarnings::Lines()[0].rfind("\n"), CWarnings::Lines()[0].size() - 1);
    EXPECT_NE(CWarnings::Lines()[0].find(c.strWarningStart), std::string::npos) << CWarnings::Lines()[0];
    EXPECT_EQ(ts.ts_strSurfaceName, "Old");
    EXPECT_EQ(ts.ts_colColor, 0xFF010101u);
    ASSERT_EQ(ts.ts_atlRootTerrainLayers.Count(), 1);
    const CTerrainLayer &tlMain = ts.ts_tlMainTerrainLayer;
    EXPECT_EQ(tlMain.tl_strName, "Old");
    EXPECT_EQ(tlMain.tl_fCoverage, 0.5f);
    ASSERT_EQ(tlMain.tl_aChildren.Count(), 1);
    EXPECT_EQ(tlMain.tl_aChildren[0].tl_colColor, 0xFF020202u);
  }
}

TEST_F(TerrainSurfaceTest, ThirtyTwoLevelsImport) {
  // The top-level chunk fills the main layer, the first level; 31 nested ones below it are allowed.
  CTerrainSurface ts;
  CWarnings w;
  terImportSurfMap(ts, File("deep.srf", Magic() + Nested(32)));
  EXPECT_TRUE(CWarnings::Lines().empty());
  EXPECT_EQ(ChainDepth(ts.ts_tlMainTerrainLayer), 32);
  // The root layers are 31 levels deep and the main layer above them makes 32, so the rebuild
  // copies everything and warns of nothing.
  ts.OnPostChange();
  EXPECT_EQ(ChainDepth(ts.ts_tlMainTerrainLayer), 32);
  EXPECT_TRUE(CWarnings::Lines().empty());
}

TEST_F(TerrainSurfaceTest, AChosenPathImportsOnceUntilAnotherIsChosen) {
  // The name fills its 8 bytes without a terminator, so the count alone ends it.
  const CString strPath = File("a.srf", Magic() + Chunk("SRFL", Chunk("NAME", std::string("FromFile", 8))));
  CTerrainSurface ts;
  CWarnings w;
  ts.ps_strImportSrf = strPath;
  ts.OnPostChange();
  EXPECT_EQ(ts.ts_strSurfaceName, "FromFile");
  EXPECT_EQ(ts.ps_strLastImportSrf, strPath);
  // The same path again (in other letter case too) does not import.
  ts.ts_strSurfaceName = "Edited";
  // The path equals the last one imported, so this call only rebuilds the main layer from the
  // edited name and does not read the file over it.
  ts.OnPostChange();
  ts.ps_strImportSrf = "DATA/A.SRF";
  ts.OnPostChange();
  EXPECT_EQ(ts.ts_strSurfaceName, "Edited");
  EXPECT_EQ(ts.ts_tlMainTerrainLayer.tl_strName, "Edited");
  EXPECT_TRUE(CWarnings::Lines().empty());
  // Clearing the path imports the empty path, which fails with a warning.
  ts.ps_strImportSrf = "";
  ts.OnPostChange();
  // One warning for the whole test up to here, so the repeated paths above were not tried again.
  EXPECT_EQ(CWarnings::Lines().size(), 1u);
  EXPECT_EQ(ts.ts_strSurfaceName, "Edited");
  // The path is recorded although its import failed, so a failing path is not tried again at every
  // later change.
  EXPECT_EQ(ts.ps_strLastImportSrf, "");
  // The first path again imports again.
  ts.ps_strImportSrf = strPath;
  // The last path is now the empty one, so the first path counts as a new choice and its file
  // replaces the edited name.
  ts.OnPostChange();
  EXPECT_EQ(ts.ts_strSurfaceName, "FromFile");
  EXPECT_EQ(ts.ts_tlMainTerrainLayer.tl_strName, "FromFile");
}

} // namespace
