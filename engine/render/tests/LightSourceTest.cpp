// Light sources in a world: a new point light's values, the grid rectangles of plain and turned lights,
// finding lights by box, entering, moving and leaving the domain (also with no world or a world gone first),
// grid entries reused, and the colours handed to the object lighting.

#include "engine/render/LightSource.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/io/Stream.h"
#include "core/io/tests/StreamBytes.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "engine/render/LightGrid.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

namespace {

// Places lights by hand, enters them into the rendering domain of a fresh world and reads back the
// domain's list, the grid's entries and the object lighting. A light needs its placement before
// Initialize, because its grid cells follow from its position and reach; later moves go through
// Move, which hands over the old placement too. Lights are mostly locals of a test body, so they
// are destroyed before TearDown drops the world. The lighting tests skip Initialize: ApplyLighting
// works on the light and the current lit object alone. Angles are radians about Y.
QuatVect At(const Vector3f &v, FLOAT fYawRadians = 0.0f) {
  const Quaternion4f q = {0.0f, std::sin(fYawRadians / 2), 0.0f, std::cos(fYawRadians / 2)};
  return {q, v};
}

// Writes relative and absolute placement alike and tells nobody. That is enough before Initialize;
// an entered light placed this way would keep its old grid cells.
void Place(CLightSource &ls, const QuatVect &qv) {
  ls.as_qvRelPlacement = qv;
  ls.as_qvAbsPlacement = qv;
}

// Moves an entered light the way the aspect tree does.
void Move(CLightSource &ls, const QuatVect &qv) {
  // Copied before Place overwrites the absolute placement; otherwise OnPlacementChanged would get
  // the same placement as old and new.
  const QuatVect qvOld = ls.as_qvAbsPlacement;
  Place(ls, qv);
  ls.OnPlacementChanged(&qvOld, &ls.as_qvAbsPlacement);
}

// Sets reach and placement but does not enter the domain, so a test can still change fields, such
// as the stored entry, before it calls Initialize.
class CPointAt : public CPointLightSource {
public:
  explicit CPointAt(const Vector3f &v, FLOAT fFallOff = 10.0f, FLOAT fYaw = 0.0f) {
    ls_fFallOff = fFallOff;
    Place(*this, At(v, fYaw));
  }
};

class LightSourceTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    // The world must be current before a test enters a light, since Initialize takes no world and
    // enters nothing when there is none.
    lt_pwo = memNew<CWorld>();
    wldSetCurrentWorld(lt_pwo);
  }
  void TearDown() override {
    // The current world is cleared before the fixture lets go of its reference, and the base
    // fixture is torn down last.
    wldSetCurrentWorld(nullptr);
    lt_pwo = nullptr;
    CRenderRecorderFixture::TearDown();
  }
  CRenderingDomain &Domain() { return *lt_pwo->wo_prdRendering; }
  CLightGrid &Grid() { return *Domain().rd_plgLightGrid; }
  // Looks for the light itself by address in a new container, so other lights in the box do not
  // disturb the answer.
  BOOL Finds(CLightSource &ls, const Box3f &box) {
    CDynamicContainer<CLightSource> cli;
    Domain().GetLightsInBox(cli, box);
    return cli.GetIndex(&ls) >= 0;
  }
  Ptr<CWorld> lt_pwo;
};

TEST_F(LightSourceTest, ANewPointLightHasItsDefaults) {
  CPointLightSource pl;
  EXPECT_EQ(pl.ls_colDiffuse, 0x7F7F7Fu);
  EXPECT_EQ(pl.ls_colAmbient, 0u);
  EXPECT_EQ(pl.ls_fFallOff, 10.0f);
  EXPECT_EQ(pl.ls_fHotSpot, 0.0f);
  // Both angles start at a full turn, 2π, so a new light is not narrowed to a cone.
  EXPECT_EQ(pl.ls_fConeAngle, 6.2831855f);
  EXPECT_EQ(pl.ls_fSoftAngle, 6.2831855f);
  EXPECT_TRUE(pl.ls_bLightMap);
  EXPECT_FALSE(pl.ls_bDarkLight);
  EXPECT_FALSE(pl.ls_bDontCastShadows);
  EXPECT_EQ(pl.ls_fDynamic, 1.0f);
  // Entry -1 and a null domain together mean "not entered"; leaving the domain brings a light back
  // to these values.
  EXPECT_EQ(pl.ls_iEntry, -1);
  EXPECT_EQ(pl.ls_prdDomain, nullptr);
}

TEST_F(LightSourceTest, GridRectanglesAreTheWorldBoxesOfTheReach) {
  // Turned by 45 degrees the cube's corners reach 10 × √2 along X and Z; the height is unchanged.
  const FLOAT fDiagonal = 10.0f * std::numbers::sqrt2_v<FLOAT>;
  struct Case {
    FLOAT fYaw;
    Box3f boxExpected;
  };
  // Unturned, a reach of 10 around (100, 5, -50) gives X 90 to 110, Y -5 to 15 and Z -60 to -40.
  // Turned, 14.14 replaces 10 on two axes: X 85.86 to 114.14, Z -64.14 to -35.86.
  const Case acases[] = {
      {0.0f, {90.0f, -5.0f, -60.0f, 110.0f, 15.0f, -40.0f}},
      {std::numbers::pi_v<FLOAT> / 4, {100 - fDiagonal, -5.0f, -50 - fDiagonal, 100 + fDiagonal, 15.0f,
                                       -50 + fDiagonal}},
  };
  for (const Case &c : acases) {
    CPointAt pl({100.0f, 5.0f, -50.0f}, 10.0f, c.fYaw);
    pl.Initialize();
    const Box3f box = renGetLightWorldBox(&pl);
    EXPECT_NEAR(box.x0, c.boxExpected.x0, 1e-3f);
    EXPECT_NEAR(box.y0, c.boxExpected.y0, 1e-3f);
    EXPECT_NEAR(box.z0, c.boxExpected.z0, 1e-3f);
    EXPECT_NEAR(box.x1, c.boxExpected.x1, 1e-3f);
    EXPECT_NEAR(box.y1, c.boxExpected.y1, 1e-3f);
    EXPECT_NEAR(box.z1, c.boxExpected.z1, 1e-3f);
    // The entry holds the cells of the X and Z extent.
    ASSERT_GE(pl.ls_iEntry, 0);
    // The grid is flat: its second axis, named y in the entry, is the world's Z. The grid computes
    // the expected range itself, so the check does not depend on cell sizes.
    const CGridEntry2D geExpected = Grid().GetCellRange(
        Box2f{c.boxExpected.x0, c.boxExpected.z0, c.boxExpected.x1, c.boxExpected.z1});
    const CGridEntry2D &ge = Grid().gg_aglEntries[pl.ls_iEntry];
    EXPECT_EQ(ge.ge_ix0, geExpected.ge_ix0);
    EXPECT_EQ(ge.ge_ix1, geExpected.ge_ix1);
    EXPECT_EQ(ge.ge_iy0, geExpected.ge_iy0);
    EXPECT_EQ(ge.ge_iy1, geExpected.ge_iy1);
    EXPECT_EQ(ge.ge_iSubLevel, geExpected.ge_iSubLevel);
  }
}

TEST_F(LightSourceTest, InitialisedLightsAreListedAndFoundByBox) {
  CPointAt near({0, 0, 0}, 5.0f);
  CPointAt far({1500, 0, 1500}, 5.0f);
  near.Initialize();
  far.Initialize();
  EXPECT_EQ(Domain().rd_cliLights.Count(), 2);
  EXPECT_NE(near.as_ulFlags & ASF_ADDEDTODOMAIN, 0u);
  EXPECT_EQ(Grid().lg_clsLights[near.ls_iEntry], &near);

  // Appended after what the list holds, and counted.
  CDynamicContainer<CLightSource> cli;
  cli.Add(&far);
  // The result is the number of lights added by this call, 1, and not the container's size, which
  // is 2 with the light put there before.
  EXPECT_EQ(Domain().GetLightsInBox(cli, Box3f{1, 1, 1, 2, 2, 2}), 1);
  ASSERT_EQ(cli.Count(), 2);
  EXPECT_EQ(cli[0], &far);
  EXPECT_EQ(cli[1], &near);
  EXPECT_TRUE(Finds(far, Box3f{1499, 0, 1499, 1501, 1, 1501}));
  EXPECT_FALSE(Finds(far, Box3f{1, 1, 1, 2, 2, 2}));

  // Entering twice lists once.
  near.Initialize();
  EXPECT_EQ(Domain().rd_cliLights.Count(), 2);
}

TEST_F(LightSourceTest, AMovedLightIsFoundWhereItIsNow) {
  CPointAt pl({0, 0, 0}, 5.0f);
  pl.Initialize();
  // With a reach of 5 the light now covers X 795 to 805 and Z -805 to -795, so the origin must no
  // longer find it.
  Move(pl, At({800, 0, -800}));
  EXPECT_TRUE(Finds(pl, Box3f{799, 0, -801, 801, 1, -799}));
  EXPECT_FALSE(Finds(pl, Box3f{-1, -1, -1, 1, 1, 1}));

  // A light the grid dropped is entered again by a move.
  Grid().RemoveLight(&pl);
  Move(pl, At({0, 0, 0}));
  EXPECT_GE(pl.ls_iEntry, 0);
  EXPECT_TRUE(Finds(pl, Box3f{-1, -1, -1, 1, 1, 1}));
}

TEST_F(LightSourceTest, RemovingWithoutEntryChangesNothingAndFreedEntriesAreReused) {
  CPointAt a({0, 0, 0});
  CPointAt b({50, 0, 50});
  a.Initialize();
  b.Initialize();
  // Kept aside because RemoveLight sets the light's own index to -1.
  const INDEX iEntryA = a.ls_iEntry;
  Grid().RemoveLight(&a);
  EXPECT_EQ(a.ls_iEntry, -1);
  // The slot is emptied, not erased from the array. Erasing it would shift later slots and make
  // the indices stored in other lights wrong.
  EXPECT_EQ(Grid().lg_clsLights[iEntryA], nullptr);
  EXPECT_FALSE(Finds(a, Box3f{-1, -1, -1, 1, 1, 1}));

  // Once more without an entry: b keeps its own.
  const INDEX iEntryB = b.ls_iEntry;
  Grid().RemoveLight(&a);
  EXPECT_EQ(b.ls_iEntry, iEntryB);
  EXPECT_EQ(Grid().lg_clsLights[iEntryB], &b);
  EXPECT_TRUE(Finds(b, Box3f{49, 0, 49, 51, 1, 51}));

  // Added again, a takes the entry it freed.
  Grid().AddLight(&a);
  EXPECT_EQ(a.ls_iEntry, iEntryA);
  EXPECT_TRUE(Finds(a, Box3f{-1, -1, -1, 1, 1, 1}));
}

TEST_F(LightSourceTest, AnEntryReadFromAFileIsReplacedAndAStaleOneFreesNothing) {
  CPointAt a({0, 0, 0});
  a.Initialize();
  CPointAt read({20, 0, 0});
  read.ls_iEntry = a.ls_iEntry; // as a file may carry it
  // The carried index names a slot that belongs to a. Initialize must ignore it and take a new
  // one, or two lights would share a slot.
  read.Initialize();
  EXPECT_NE(read.ls_iEntry, a.ls_iEntry);
  EXPECT_EQ(Grid().lg_clsLights[read.ls_iEntry], &read);

  // A stale index naming another light's entry leaves that entry alone.
  CPointAt stale({0, 0, 0});
  stale.ls_iEntry = a.ls_iEntry;
  // An index alone does not prove ownership: the slot must hold this very light before it may be
  // freed. The light still loses its stale index.
  Grid().RemoveLight(&stale);
  EXPECT_EQ(stale.ls_iEntry, -1);
  EXPECT_EQ(Grid().lg_clsLights[a.ls_iEntry], &a);
  EXPECT_TRUE(Finds(a, Box3f{-1, -1, -1, 1, 1, 1}));
}

TEST_F(LightSourceTest, LightsLeaveTheDomainTheyEnteredWhateverWorldIsCurrent) {
  auto *ppl = new CPointAt({0, 0, 0});
  ppl->Initialize();
  CPointAt other({5, 0, 5});
  other.Initialize();
  Ptr<CWorld> pwoOther = memNew<CWorld>();
  wldSetCurrentWorld(pwoOther);
  // The light was entered in the first world while the second is now current. It has to leave
  // through its stored domain, or a dangling pointer would stay in the first world's list.
  delete ppl;
  ASSERT_EQ(Domain().rd_cliLights.Count(), 1);
  EXPECT_EQ(Domain().rd_cliLights[0], &other);
  EXPECT_FALSE(Finds(other, Box3f{100, 0, 100, 101, 1, 101}));
  CDynamicContainer<CLightSource> cli;
  // The light left over reaches from -5 to 15 in X and Z and so covers this box. A count of 1
  // shows that the deleted light left no grid entry behind.
  Domain().GetLightsInBox(cli, Box3f{-1, -1, -1, 1, 1, 1});
  EXPECT_EQ(cli.Count(), 1);

  // Without a current world nothing is entered and a move changes nothing.
  wldSetCurrentWorld(nullptr);
  CPointAt loose({0, 0, 0});
  loose.Initialize();
  Move(loose, At({1, 0, 0}));
  EXPECT_EQ(loose.ls_prdDomain, nullptr);
  EXPECT_EQ(loose.ls_iEntry, -1);
  EXPECT_EQ(loose.as_ulFlags & ASF_ADDEDTODOMAIN, 0u);
  wldSetCurrentWorld(lt_pwo);
}

TEST_F(LightSourceTest, AWorldDestroyedFirstLeavesItsLightsUnlinked) {
  CPointAt pl({0, 0, 0});
  pl.Initialize();
  wldSetCurrentWorld(nullptr);
  // Drops the fixture's reference while the light still lives. The dying domain must reset the
  // light's pointer, index and flag, since the light's destructor runs later and would otherwise
  // follow a dead pointer.
  lt_pwo = nullptr;
  EXPECT_EQ(pl.ls_prdDomain, nullptr);
  EXPECT_EQ(pl.ls_iEntry, -1);
  EXPECT_EQ(pl.as_ulFlags & ASF_ADDEDTODOMAIN, 0u);
  // Moved and destroyed after its domain: nothing that is gone is touched.
  Move(pl, At({3, 0, 0}));
  lt_pwo = memNew<CWorld>();
  wldSetCurrentWorld(lt_pwo);
}

TEST_F(LightSourceTest, NewGridSettingsKeepEveryLightFindable) {
  CPointAt pl({300, 0, 300}, 4.0f);
  pl.Initialize();
  lt_pwo->wo_iGridSubdivision = 6;
  lt_pwo->wo_fGridWorldSize = 1024.0f;
  // Cell ranges depend on the number of levels and the world size, so entries made under the old
  // settings are useless and the lights have to be entered anew.
  lt_pwo->ApplyGridParameters();
  EXPECT_EQ(Grid().gg_iGridLevels, 6);
  EXPECT_TRUE(Finds(pl, Box3f{299, 0, 299, 301, 1, 301}));
}

TEST_F(LightSourceTest, ColoursAreScaledByTheDynamicFactor) {
  struct Case {
    COLOR col;
    FLOAT fFactor;
    COLOR colExpected;
  };
  // Each channel is multiplied by k = factor × 256, shifted down by 8 and capped at 255: for 0.25,
  // 255 × 64 >> 8 = 63, or 3F. Any factor other than exactly 1 clears alpha. Negative and NaN
  // factors give black.
  const Case acases[] = {
      {0xFF808080, 1.0f, 0xFF808080},  // exactly 1: unchanged, alpha kept
      {0xFF808080, 0.5f, 0x00404040},  // k = 128: 128 × 128 >> 8
      {0x00FF4010, 0.25f, 0x003F1004}, // k = 64
      {0x80C0C0C0, 2.0f, 0x00FFFFFF},  // saturated at 255
      {0x00102030, -1.0f, 0x00000000},
      {0x00102030, std::numeric_limits<FLOAT>::quiet_NaN(), 0x00000000},
      {0x00010203, std::numeric_limits<FLOAT>::infinity(), 0x00FFFFFF},
  };
  for (const Case &c : acases) {
    EXPECT_EQ(renScaleLightColor(c.col, c.fFactor), c.colExpected) << std::hex << c.col << " " << c.fFactor;
  }
}

TEST_F(LightSourceTest, ApplyingAddsTheLightOnlyToObjectsWithinReach) {
  CPointAt pl({0, 0, 0}, 10.0f);
  pl.ls_colDiffuse = 0xFF808080;
  struct Case {
    Vector3f vObject;
    INDEX ctExpected;
  };
  // The object's box adds 1 to each side: at Z 5 it spans 4 to 6, inside the reach of 10; at Z 30
  // it starts at 29, well outside.
  const Case acases[] = {{{0, 0, 5}, 1}, {{0, 0, 30}, 0}};
  for (const Case &c : acases) {
    renSetLitObject(Matrix34f::FromRotation(Matrix33f::Identity(), c.vObject), Box3f{-1, -1, -1, 1, 1, 1});
    // Empties the list left by the previous case, so the count covers this light alone.
    renResetObjectLights();
    pl.ApplyLighting();
    EXPECT_EQ(renCountObjectLights(), c.ctExpected) << c.vObject.z;
  }
}

TEST_F(LightSourceTest, TheRendererGetsTheColourScaledByTheDynamicFactor) {
  // Inside the hot spot the light reaches the object at full strength, so its colour is what was handed on.
  struct Case {
    FLOAT fDynamic;
    COLOR colExpected;
  };
  const Case acases[] = {{1.0f, 0xFF808080}, {0.5f, 0x00404040}};
  for (const Case &c : acases) {
    CPointAt pl({0, 0, 0}, 40.0f);
    pl.ls_fHotSpot = 20.0f;
    pl.ls_colDiffuse = 0xFF808080;
    pl.ls_fDynamic = c.fDynamic;
    renSetLitObject(Matrix34f::FromRotation(Matrix33f::Identity(), {0, 0, 5}), Box3f{-1, -1, -1, 1, 1, 1});
    renResetObjectLights();
    pl.ApplyLighting();
    Vector3f vDir;
    // Starts at the opposite of the expected value, so the check below fails if the call does not
    // write it.
    BOOL bDark = TRUE;
    EXPECT_EQ(renGetObjectLight(0, vDir, bDark), c.colExpected) << c.fDynamic;
    EXPECT_FALSE(bDark);
  }
}

TEST_F(LightSourceTest, ASpotLightShinesAlongItsNegativeZAxis) {
  // A narrow spot at the origin: unturned it shines down −Z, turned half round about Y it shines down +Z.
  struct Case {
    FLOAT fYaw;
    FLOAT fObjectZ;
    BOOL bLit;
  };
  const Case acases[] = {{0.0f, -5.0f, TRUE},
                         {0.0f, 5.0f, FALSE},
                         {std::numbers::pi_v<FLOAT>, 5.0f, TRUE},
                         {std::numbers::pi_v<FLOAT>, -5.0f, FALSE}};
  for (const Case &c : acases) {
    CPointAt pl({0, 0, 0}, 10.0f, c.fYaw);
    pl.ls_colDiffuse = 0x00FFFFFF;
    // Both cones are narrow, and the object sits straight ahead of the light or straight behind
    // it, so each case is clearly lit or unlit.
    pl.ls_fConeAngle = 0.5f;
    pl.ls_fSoftAngle = 0.6f;
    renSetLitObject(Matrix34f::FromRotation(Matrix33f::Identity(), {0, 0, c.fObjectZ}), Box3f{-1, -1, -1, 1, 1, 1});
    renResetObjectLights();
    pl.ApplyLighting();
    Vector3f vDir;
    BOOL bDark = FALSE;
    // Index 0 is read in the unlit cases too; there the colour must come back as 0.
    const COLOR col = renGetObjectLight(0, vDir, bDark);
    EXPECT_EQ(col != 0, bool(c.bLit)) << c.fYaw << " " << c.fObjectZ << " " << std::hex << col;
  }
}

TEST_F(LightSourceTest, ALightReadFromAFileKeepsItsValuesAndGetsAFreshEntry) {
  CPointAt pl({3, 4, 5}, 7.0f);
  pl.ls_colDiffuse = 0x00C08040;
  pl.ls_bDontCastShadows = TRUE;
  pl.ls_fHotSpot = 2.0f;
  pl.ls_fConeAngle = 1.5f;
  // An arbitrary index on a light that is never entered; it only has to survive writing and
  // reading.
  pl.ls_iEntry = 9;
  const BOOL bOldText = md_bSaveAsText;
  md_bSaveAsText = TRUE;
  CStream strmOut;
  strmOut.OpenMemory();
  mdWriteMetaFile(strmOut, CPointLightSource::md_pdtClassType, &pl);
  // The text switch is global, so it is put back as soon as the light is written.
  md_bSaveAsText = bOldText;
  CStream strmIn;
  tstFillMemory(strmIn, tstMemoryBytes(strmOut));
  const CMetaPointer mp = mdReadMetaStream(strmIn);
  ASSERT_EQ(mp.mp_pdtDataType, CPointLightSource::md_pdtClassType);
  auto *pplRead = static_cast<CPointLightSource *>(mp.mp_pObject);
  EXPECT_EQ(pplRead->ls_colDiffuse, 0x00C08040u);
  EXPECT_TRUE(pplRead->ls_bDontCastShadows);
  EXPECT_EQ(pplRead->ls_fHotSpot, 2.0f);
  EXPECT_EQ(pplRead->ls_fFallOff, 7.0f);
  EXPECT_EQ(pplRead->ls_fConeAngle, 1.5f);
  EXPECT_EQ(pplRead->ls_iEntry, 9);
  // Entering replaces the stored entry with the grid's own; deleting takes it out of the domain.
  pplRead->Initialize();
  // The grid has held no light yet, so its first slot is taken instead of the stored 9.
  EXPECT_EQ(pplRead->ls_iEntry, 0);
  EXPECT_EQ(Grid().lg_clsLights[0], pplRead);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  EXPECT_EQ(Domain().rd_cliLights.Count(), 0);
  EXPECT_FALSE(Finds(pl, Box3f{-100, -100, -100, 100, 100, 100}));
}

TEST_F(LightSourceTest, TheDomainNeverDeletesOrCopiesItsLightsThroughTheMetadata) {
  const CDataType_Struct *pds = CRenderingDomain::mdGetStaticType()->AsStruct();
  ASSERT_NE(pds, nullptr);
  const CDataType_StructMember *psmList = pds->FindMember("rd_cliLights");
  ASSERT_NE(psmList, nullptr);
  // Lights belong to whoever made them. An owning list would delete them along with the domain,
  // and a copied list would name lights whose stored domain is another one.
  EXPECT_EQ(psmList->sm_ulFlags & SMF_OWNED, 0u);
  EXPECT_NE(psmList->sm_ulFlags & SMF_DONTCOPY, 0u);
  // The grid is the domain's own.
  const CDataType_StructMember *psmGrid = pds->FindMember("rd_plgLightGrid");
  ASSERT_NE(psmGrid, nullptr);
  EXPECT_NE(psmGrid->sm_ulFlags & SMF_OWNED, 0u);
}

} // namespace
