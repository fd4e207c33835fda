// Controller vibration: the effect's defaults and its round trip through a "*.vfx" file with both motor
// graphs, the channel's defaults, and a vibration source whose channel follows its parent.

#include "engine/sound/Vibration.h"

#include "core/base/Memory.h"
#include "core/io/tests/FileSystemFixture.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "engine/model/Graph.h"
#include "engine/model/LinearGraph.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The initialiser of a local static runs once per process, so the registrations aren't repeated
// for each test. The core types go in before the registrations that follow.
void RegisterVibrationMetadataOnce() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bDone;
}

class VibrationTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterVibrationMetadataOnce();
    resRegisterResourceFileType();
  }
  // Frees resource files under "Data/" that are still loaded, for example when a fatal check ended
  // a test before its own clean-up. The first letter is enough to tell them, and an empty name has
  // the terminator there and doesn't match.
  void TearDown() override {
    for (CResourceFile *prf : resGetFiles()) {
      if (prf->GetFileName().ConstData()[0] == 'D') memDeleteObject(prf);
    }
  }
};

TEST_F(VibrationTest, ANewEffectHasNoGraphsAndLastsOneSecond) {
  auto *pvfx = memNew<CXboxVibroFX>();
  EXPECT_EQ(pvfx->xvfx_pgMotorLow, nullptr);
  EXPECT_EQ(pvfx->xvfx_pgMotorHigh, nullptr);
  EXPECT_FLOAT_EQ(pvfx->xvfx_fDuration, 1.0f);
  memDeleteObject(pvfx);

  // The channel lives on the stack, unlike the effect above, and its checks need no world: a new
  // channel names no list.
  CVibroChannel vc;
  EXPECT_TRUE(vc.vc_hvslList.IsNull());
  EXPECT_FLOAT_EQ(vc.vc_fVolume, 1.0f);
  EXPECT_FLOAT_EQ(vc.vc_fHotSpot, 1.0f);
  EXPECT_FLOAT_EQ(vc.vc_fFallOff, 1.0f);
  EXPECT_EQ(vc.vc_vPlacement, (Vector3f{0.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(vc.vc_idEffect.IsEmpty());
  EXPECT_FALSE(vc.vc_bLooping);
  EXPECT_FALSE(vc.vc_bDeployed);
}

// Reads the labels and flags from the metadata and not from an object. The owning flags matter
// because the graphs are raw pointers in the effect, and the metadata tells that they belong to
// it.
TEST_F(VibrationTest, TheEffectsMembersCarryTheirEditorLabelsAndOwnTheirGraphs) {
  const auto *pdt = dynamic_cast<const CDataType_Struct *>(mdtFindTypeByName("CXboxVibroFX"));
  ASSERT_NE(pdt, nullptr);
  EXPECT_STREQ(pdt->dst_idDisplayName.ConstData(), "Xbox vibration effect");
  struct Case {
    const char *strMember, *strLabel;
    ULONG ulFlags;
  } aCases[] = {
      {"xvfx_pgMotorLow", "Low Freq Motor", SMF_NEW | SMF_DELETE | SMF_OWNED},
      {"xvfx_pgMotorHigh", "High Freq Motor", SMF_NEW | SMF_DELETE | SMF_OWNED},
      {"xvfx_fDuration", "Duration [s]", 0},
  };
  for (const Case &c : aCases) {
    const CDataType_StructMember *psm = pdt->FindMember(c.strMember);
    ASSERT_NE(psm, nullptr) << c.strMember;
    EXPECT_STREQ(psm->GetLabel(), c.strLabel);
    // Masks out other flags, so the 0 for the duration means "none of these three" and not "no
    // flags at all".
    EXPECT_EQ(psm->sm_ulFlags & (SMF_NEW | SMF_DELETE | SMF_OWNED), c.ulFlags) << c.strMember;
  }
}

TEST_F(VibrationTest, AnEffectReadBackFromItsFileKeepsBothGraphs) {
  CTestFileSystem tfs;
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    const BOOL bOldText = md_bSaveAsText;
    // The setting is global and is restored right after saving, before the file is loaded. The
    // reader therefore has to recognise text or binary from the file itself.
    md_bSaveAsText = bText;
    CResourceFile *prf = memNew<CResourceFile>();
    prf->SetFileName("Data/Rumble.vfx");
    auto *pvfx = memNew<CXboxVibroFX>();
    prf->AddResource(pvfx);
    auto *plgLow = memNew<CLinearGraph>();
    // A new linear graph has one point, at the origin.
    plgLow->MoveControlPoint(0, 0.0f, 0.25f, TRUE);
    // The points are now (0, 0.25) and (2, 0.75). At time 1 a straight line gives 0.25 + 0.5 x 0.5
    // = 0.5, the value checked after loading.
    plgLow->AddControlPoint(2.0f, 0.75f, -1);
    pvfx->xvfx_pgMotorLow = plgLow;
    pvfx->xvfx_pgMotorHigh = memNew<CValueGraph>(0.5f);
    pvfx->xvfx_fDuration = 2.5f;
    prf->Save();
    // Drops the saved objects from memory, so that the load below has to build the effect from
    // what was written.
    memDeleteObject(prf);
    md_bSaveAsText = bOldText;

    CResourceFile *prfLoaded = resObtainFile("Data/Rumble.vfx");
    ASSERT_NE(prfLoaded, nullptr);
    auto *pvfxLoaded = dynamic_cast<CXboxVibroFX *>(prfLoaded->GetDefaultResource().Get());
    ASSERT_NE(pvfxLoaded, nullptr);
    EXPECT_FLOAT_EQ(pvfxLoaded->xvfx_fDuration, 2.5f);
    // The member is a pointer to a general graph, so the cast checks that the concrete class came
    // back too, and not just some graph.
    auto *plgLoaded = dynamic_cast<CLinearGraph *>(pvfxLoaded->xvfx_pgMotorLow);
    ASSERT_NE(plgLoaded, nullptr);
    ASSERT_EQ(plgLoaded->GetControlPointCount(), 2);
    // Halfway between the points.
    EXPECT_FLOAT_EQ(plgLoaded->GetValue(1.0f), 0.5f);
    auto *pvgLoaded = dynamic_cast<CValueGraph *>(pvfxLoaded->xvfx_pgMotorHigh);
    ASSERT_NE(pvgLoaded, nullptr);
    // A value graph gives the same result at any time, even at 7 seconds, well past the effect's
    // duration of 2.5.
    EXPECT_FLOAT_EQ(pvgLoaded->GetValue(7.0f), 0.5f);
    // Freeing the file deletes the effect and with it both graphs (the sanitizer sees any that stays).
    memDeleteObject(prfLoaded);
  }
}

// The registry has to exist before the type is registered, and is deleted at the end so that no
// other test finds it. The lookup fills rti when it succeeds, and must fail once the type has been
// unregistered.
TEST_F(VibrationTest, TheVibroFXServiceRegistersTheResourceType) {
  resCreateResourceTypeRegistry();
  vfxRegisterVibroFXType();
  CResourceTypeInfo rti;
  ASSERT_TRUE(resGetResourceTypeInfo("CXboxVibroFX", rti, FALSE));
  EXPECT_EQ(rti.rti_strGroup, CString("Xbox vibration FX"));
  EXPECT_EQ(rti.rti_strMask, CString("*.vfx"));
  EXPECT_EQ(rti.rti_strClasses, CString("CXboxVibroFX"));
  EXPECT_EQ(rti.rti_strSingular, CString("CXboxVibroFX"));
  vfxUnregisterVibroFXType();
  EXPECT_FALSE(resGetResourceTypeInfo("CXboxVibroFX", rti, FALSE));
  resDeleteResourceTypeRegistry();
}

// 90 degrees about Z: X goes to Y.
QuatVect Turned(FLOAT fX, FLOAT fY, FLOAT fZ) {
  // A quaternion holds half the angle: sine and cosine of 45 degrees are both the root of 0.5,
  // about 0.7071, and go into z and w.
  const FLOAT fHalf = std::sqrt(0.5f);
  return {{0.0f, 0.0f, fHalf, fHalf}, Vector3f(fX, fY, fZ)};
}

// Compares with a small tolerance, since turning a vector by a quaternion leaves rounding errors
// that an exact comparison would reject.
void ExpectNear(const Vector3f &v, FLOAT fX, FLOAT fY, FLOAT fZ) {
  EXPECT_NEAR(v.x, fX, 1e-5f);
  EXPECT_NEAR(v.y, fY, 1e-5f);
  EXPECT_NEAR(v.z, fZ, 1e-5f);
}

TEST_F(VibrationTest, ASourcesChannelNamesTheWorldsListAndFollowsItsParent) {
  auto *pwo = memNew<CWorld>();
  wldSetCurrentWorld(pwo);
  ASSERT_NE(pwo->wo_pvslVibroList, nullptr);
  // The movie list comes with the world too.
  EXPECT_NE(pwo->wo_pmslMovieList, nullptr);

  auto *pvsParent = memNew<CVibroSource>();
  pvsParent->as_qvRelPlacement = {Quaternion4f::Identity(), Vector3f(1.0f, 2.0f, 3.0f)};
  // The parent is initialised before the child, whose absolute placement is worked out from the
  // parent's.
  pvsParent->Initialize();
  auto *pvsChild = memNew<CVibroSource>();
  pvsChild->SetParent(pvsParent);
  pvsChild->as_qvRelPlacement = {Quaternion4f::Identity(), Vector3f(1.0f, 0.0f, 0.0f)};
  pvsChild->Initialize();
  CVibroChannel &vc = *pvsChild->vs_pvcChannel;
  EXPECT_EQ(vc.vc_hvslList.Get(), pwo->wo_pvslVibroList);
  // The list is named, not joined.
  EXPECT_EQ(pwo->wo_pvslVibroList->vsl_cvcChannels.Count(), 0);
  // Neither source is turned yet, so the offsets simply add up: (1, 2, 3) + (1, 0, 0) = (2, 2, 3).
  ExpectNear(vc.vc_vPlacement, 2.0f, 2.0f, 3.0f);

  // The parent turns about Z and moves: the child's (1, 0, 0) turns into (0, 1, 0) from (5, 0, 0).
  const QuatVect qvOld = pvsParent->as_qvAbsPlacement;
  pvsParent->as_qvAbsPlacement = Turned(5.0f, 0.0f, 0.0f);
  // Just the parent is notified; the child's channel has to follow through the parent link,
  // without a call of its own.
  pvsParent->OnPlacementChanged(&qvOld, &pvsParent->as_qvAbsPlacement);
  ExpectNear(pvsParent->vs_pvcChannel->vc_vPlacement, 5.0f, 0.0f, 0.0f);
  ExpectNear(vc.vc_vPlacement, 5.0f, 1.0f, 0.0f);

  // The child goes first, while its parent still exists, and both go before the world whose list
  // their channels name.
  memDeleteObject(pvsChild);
  memDeleteObject(pvsParent);
  // The current world holds the only reference: leaving it frees the world.
  wldSetCurrentWorld(nullptr);
}

} // namespace
