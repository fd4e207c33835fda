// Mechanism templates and their holder: what a new template holds, a part tree written and read back in both
// file forms, everything a holder owns going with it (children before shapes), the editing state, the depth
// bound on loaded trees and the service that makes "*.mch" a resource type.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Globals.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceTypes.h"
#include "engine/physics/BodyTemplate.h"
#include "engine/physics/HullKinds.h"
#include "engine/physics/MechanismTemplate.h"
#include "engine/physics/WheelJoint.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A hull template that notes its name in a journal when it is destroyed.
class CJournalHullTemplate : public CDummyHullTemplate {
  MD_DECLARE_CLASS(CJournalHullTemplate)
public:
  // The destructor body runs before the members are destroyed, so the name is still readable here.
  ~CJournalHullTemplate() override { s_astrDestroyed.push_back(jht_strName); }
  std::string jht_strName;
  // Shared by all instances and kept between tests, so a test that reads it must clear it first.
  static inline std::vector<std::string> s_astrDestroyed;
};

MD_MODULE("PhysicsTest");

MD_BEGIN_CLASS(CJournalHullTemplate, CDummyHullTemplate, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Writes the object into a memory stream and reads a new one from the same bytes. The caller owns
// the result and still owns the object passed in. A failed read comes out as a CException, which
// callers catch to report or compare its message.
CMetaPointer RoundTrip(CDataType *pdt, void *pObject, BOOL bText) {
  md_bSaveAsText = bText;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, pdt, pObject);
  // The text flag is global, so it goes back to binary before anything else is written. Reading is
  // not told which form was used and has to work it out from the stream.
  md_bSaveAsText = FALSE;
  // Writing leaves the position at the end of the data, so the stream is rewound before reading.
  strm.SetPos(0);
  return mdReadMetaStream(strm);
}

// A template whose part tree is a chain of ctLevels parts below the root.
CMechanismTemplate *NewChain(INDEX ctLevels) {
  CMechanismTemplate *pmt = memNew<CMechanismTemplate>();
  CMechanismPartTemplate *pmpt = &pmt->mt_mptRoot;
  // Each step gives the current part a single child and moves down into it. With ctLevels 2 the
  // result is root, child and grandchild; with 0 it is the root alone.
  for (INDEX i = 0; i < ctLevels; i++) {
    pmpt->mpt_aptChildren.New(1);
    pmpt = &pmpt->mpt_aptChildren[0];
  }
  return pmt;
}

// A holder with one template: a root with a dynamic body and a primitive shape, a wheel child with its
// joint and parameters, and a kinematic grandchild.
CMechanismTemplateHolder *NewThreeLevelHolder() {
  // The caller owns the holder, and through it everything attached below. Nearly every value set
  // here differs from its default, so a member lost in a round trip shows up as a failed check
  // instead of passing by luck.
  CMechanismTemplateHolder *pmth = memNew<CMechanismTemplateHolder>();
  CMechanismTemplate *pmt = memNew<CMechanismTemplate>();
  pmth->mts_cmtMechanisms.Add(pmt);
  pmt->mt_idTemplateName = IDENT("Buggy");
  pmt->mt_fTotalMass = 750.0f;
  pmt->mt_bQuickSleep = TRUE;
  pmt->mt_bForceSphereInertia = FALSE;
  // The pattern 1, 0, 1 is not uniform, so a table filled with one value would not pass for it.
  pmt->mt_aubIntercollisionTable.Push(1);
  pmt->mt_aubIntercollisionTable.Push(0);
  pmt->mt_aubIntercollisionTable.Push(1);

  CMechanismPartTemplate &mptRoot = pmt->mt_mptRoot;
  mptRoot.mpt_idPartName = IDENT("Chassis");
  // The part owns its body template through a base pointer, so saving has to record the concrete
  // class as well as the members.
  CDynamicBodyTemplate *pbtRoot = memNew<CDynamicBodyTemplate>();
  pbtRoot->bot_fBounceMultiplier = 2.5f;
  mptRoot.mpt_pbtBody = pbtRoot;
  mptRoot.mpt_astShapes.New(1);
  CPrimitiveHullTemplate *pphtShape = memNew<CPrimitiveHullTemplate>();
  pphtShape->pht_bUseRollingFriction = TRUE;
  mptRoot.mpt_astShapes[0].mst_phtHull = pphtShape;
  mptRoot.mpt_astShapes[0].mst_bVirtual = TRUE;
  mptRoot.mpt_astShapes[0].mst_fRelativeDesity = 0.5f;

  // The children live inside the array itself. It is sized once, before the reference is taken,
  // and must not be resized while mptWheel is in use.
  mptRoot.mpt_aptChildren.New(1);
  CMechanismPartTemplate &mptWheel = mptRoot.mpt_aptChildren[0];
  mptWheel.mpt_idPartName = IDENT("Wheel");
  mptWheel.mpt_qvRelPlacement.v = {1.0f, 2.0f, 3.0f};
  CWheelJointTemplate *pjtWheel = memNew<CWheelJointTemplate>();
  pjtWheel->jt_fc = 3.0f;
  // The wheel part gets a joint and parameters but no body, so the tree also covers a part whose
  // body pointer stays null.
  mptWheel.mpt_pjtJoint = pjtWheel;
  CMechanismPartParametersWheel *pmppw = memNew<CMechanismPartParametersWheel>();
  // Driving and inverted steering are set but plain steering is not, which would expose flags
  // swapped with one another.
  pmppw->mppw_bDriving = TRUE;
  pmppw->mppw_bInvertSteering = TRUE;
  mptWheel.mpt_pmppParameters = pmppw;

  mptWheel.mpt_aptChildren.New(1);
  CMechanismPartTemplate &mptHub = mptWheel.mpt_aptChildren[0];
  mptHub.mpt_idPartName = IDENT("Hub");
  // A kinematic body here and a dynamic one on the root check that each part gets back its own
  // kind of body.
  mptHub.mpt_pbtBody = memNew<CKinematicBodyTemplate>();
  mptHub.mpt_bCenterOfMassInPartPosition = TRUE;
  mptHub.mpt_vMassCenterOffset = {0.0f, 0.5f, 0.0f};
  mptHub.mpt_fRelativeMass = 0.25f;
  mptHub.mpt_bDisableMotionHandler = TRUE;
  return pmth;
}

} // namespace

// Makes the template by class name through the type table, the way a file reader has to, so this
// covers its registration as well as its defaults.
TEST(MechanismTemplateTest, NewTemplatesHoldTheirDefaults) {
  phytRegisterMetadata();
  const CMetaPointer mp = mdtNewObject("CMechanismTemplate");
  ASSERT_NE(mp.mp_pObject, nullptr);
  const CMechanismTemplate &mt = *static_cast<const CMechanismTemplate *>(mp.mp_pObject);
  EXPECT_STREQ(mt.mt_idTemplateName.ConstData(), "Unnamed");
  EXPECT_EQ(mt.mt_fTotalMass, 100.0f);
  // Sphere inertia is the one flag of the template that starts switched on.
  EXPECT_TRUE(mt.mt_bForceSphereInertia);
  EXPECT_FALSE(mt.mt_bQuickSleep);
  EXPECT_FALSE(mt.mt_bDamping);
  EXPECT_EQ(mt.mt_pmaMaterial.Get(), nullptr);
  EXPECT_EQ(mt.mt_aubIntercollisionTable.Count(), 0);
  EXPECT_EQ(mt.mt_aubIntercollisionTable.ssa_ctGrowStep, 16);
  const CMechanismPartTemplate &mpt = mt.mt_mptRoot;
  EXPECT_TRUE(mpt.mpt_idPartName.IsEmpty());
  EXPECT_EQ(mpt.mpt_qvRelPlacement.q, Quaternion4f::Identity());
  EXPECT_EQ(mpt.mpt_qvRelPlacement.v, Vector3f(0, 0, 0));
  EXPECT_EQ(mpt.mpt_pbtBody, nullptr);
  EXPECT_EQ(mpt.mpt_pjtJoint, nullptr);
  EXPECT_EQ(mpt.mpt_pmppParameters, nullptr);
  EXPECT_EQ(mpt.mpt_astShapes.Count(), 0);
  EXPECT_EQ(mpt.mpt_aptChildren.Count(), 0);
  EXPECT_FALSE(mpt.mpt_bCenterOfMassInPartPosition);
  EXPECT_EQ(mpt.mpt_fRelativeMass, 1.0f);
  EXPECT_FALSE(mpt.mpt_bDisableMotionHandler);
  // The object came from the type table, so it is destroyed through the type that was returned
  // with it.
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);

  // Shapes and wheel parameters are built directly, since a new template has neither to look at.
  const CMechanismShapeTemplate mst;
  EXPECT_TRUE(mst.mst_bCollision);
  EXPECT_FALSE(mst.mst_bVirtual);
  EXPECT_EQ(mst.mst_fRelativeDesity, 1.0f);
  EXPECT_EQ(mst.mst_phtHull, nullptr);
  const CMechanismPartParametersWheel mppw;
  EXPECT_FALSE(mppw.mppw_bDriving || mppw.mppw_bSteering || mppw.mppw_bInvertSteering);
  // The base of the parameter sets cannot be made from a file.
  EXPECT_EQ(mdtNewObject("CMechanismPartParameters").mp_pObject, nullptr);
}

TEST(MechanismTemplateTest, AThreeLevelTreeComesBackInBothFileForms) {
  phytRegisterMetadata();
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    // The pointer holds the source tree for one pass of the loop and frees it at the end, so the
    // two file forms do not share objects.
    Ptr<CMechanismTemplateHolder> pmthSaved = NewThreeLevelHolder();
    CMetaPointer mp;
    // The exception is caught here so that a failed read reports the reader's own message.
    try {
      mp = RoundTrip(CMechanismTemplateHolder::mdGetStaticType(), pmthSaved.Get(), bText);
    } catch (const CException &ex) {
      FAIL() << ex.GetMessage();
    }
    // The type must be checked before the cast below, which does no checking of its own.
    ASSERT_EQ(mp.mp_pdtDataType, CMechanismTemplateHolder::mdGetStaticType());
    Ptr<CMechanismTemplateHolder> pmth = static_cast<CMechanismTemplateHolder *>(mp.mp_pObject);
    ASSERT_EQ(pmth->mts_cmtMechanisms.Count(), 1);
    const CMechanismTemplate &mt = *pmth->mts_cmtMechanisms[0];
    EXPECT_STREQ(mt.mt_idTemplateName.ConstData(), "Buggy");
    EXPECT_EQ(mt.mt_fTotalMass, 750.0f);
    EXPECT_TRUE(mt.mt_bQuickSleep);
    EXPECT_FALSE(mt.mt_bDamping);
    EXPECT_FALSE(mt.mt_bForceSphereInertia);
    ASSERT_EQ(mt.mt_aubIntercollisionTable.Count(), 3);
    EXPECT_EQ(mt.mt_aubIntercollisionTable[0], 1);
    EXPECT_EQ(mt.mt_aubIntercollisionTable[1], 0);
    EXPECT_EQ(mt.mt_aubIntercollisionTable[2], 1);

    const CMechanismPartTemplate &mptRoot = mt.mt_mptRoot;
    EXPECT_STREQ(mptRoot.mpt_idPartName.ConstData(), "Chassis");
    // The cast succeeds only if the concrete class came back, not just some body template; the
    // joint, hull and parameter pointers are checked in the same way.
    const auto *pbtRoot = dynamic_cast<const CDynamicBodyTemplate *>(mptRoot.mpt_pbtBody);
    ASSERT_NE(pbtRoot, nullptr);
    EXPECT_EQ(pbtRoot->bot_fBounceMultiplier, 2.5f);
    EXPECT_EQ(mptRoot.mpt_pjtJoint, nullptr);
    ASSERT_EQ(mptRoot.mpt_astShapes.Count(), 1);
    const CMechanismShapeTemplate &mst = mptRoot.mpt_astShapes[0];
    const auto *pphtShape = dynamic_cast<const CPrimitiveHullTemplate *>(mst.mst_phtHull);
    ASSERT_NE(pphtShape, nullptr);
    EXPECT_TRUE(pphtShape->pht_bUseRollingFriction);
    EXPECT_TRUE(mst.mst_bVirtual);
    // The builder left this at its default of TRUE, so it checks that an untouched member survives
    // next to changed ones.
    EXPECT_TRUE(mst.mst_bCollision);
    EXPECT_EQ(mst.mst_fRelativeDesity, 0.5f);

    ASSERT_EQ(mptRoot.mpt_aptChildren.Count(), 1);
    const CMechanismPartTemplate &mptWheel = mptRoot.mpt_aptChildren[0];
    EXPECT_STREQ(mptWheel.mpt_idPartName.ConstData(), "Wheel");
    EXPECT_EQ(mptWheel.mpt_qvRelPlacement.v, Vector3f(1.0f, 2.0f, 3.0f));
    // A null pointer must come back as null, not as a default body.
    EXPECT_EQ(mptWheel.mpt_pbtBody, nullptr);
    const auto *pjtWheel = dynamic_cast<const CWheelJointTemplate *>(mptWheel.mpt_pjtJoint);
    ASSERT_NE(pjtWheel, nullptr);
    EXPECT_EQ(pjtWheel->jt_fc, 3.0f);
    const auto *pmppw = dynamic_cast<const CMechanismPartParametersWheel *>(mptWheel.mpt_pmppParameters);
    ASSERT_NE(pmppw, nullptr);
    EXPECT_TRUE(pmppw->mppw_bDriving);
    EXPECT_FALSE(pmppw->mppw_bSteering);
    EXPECT_TRUE(pmppw->mppw_bInvertSteering);

    ASSERT_EQ(mptWheel.mpt_aptChildren.Count(), 1);
    const CMechanismPartTemplate &mptHub = mptWheel.mpt_aptChildren[0];
    EXPECT_STREQ(mptHub.mpt_idPartName.ConstData(), "Hub");
    EXPECT_NE(dynamic_cast<const CKinematicBodyTemplate *>(mptHub.mpt_pbtBody), nullptr);
    EXPECT_TRUE(mptHub.mpt_bCenterOfMassInPartPosition);
    EXPECT_EQ(mptHub.mpt_vMassCenterOffset, Vector3f(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(mptHub.mpt_fRelativeMass, 0.25f);
    EXPECT_TRUE(mptHub.mpt_bDisableMotionHandler);
    EXPECT_EQ(mptHub.mpt_aptChildren.Count(), 0);
  }
}

// Takes live-object counts per class before building anything and expects the same counts once the
// holder is gone. A leak is reported under the name of its class.
TEST(MechanismTemplateTest, DeletingAHolderFreesEverythingItOwns) {
  phytRegisterMetadata();
  struct Count {
    const char *strType;
    ULONG (*pfLive)();
  };
  // The order matters: the checks further down pick their baselines by position, 0 for
  // CMechanismTemplate and 3 for CWheelJointTemplate.
  const Count aCounts[] = {
      {"CMechanismTemplate", &LiveObjects<CMechanismTemplate>},
      {"CDynamicBodyTemplate", &LiveObjects<CDynamicBodyTemplate>},
      {"CKinematicBodyTemplate", &LiveObjects<CKinematicBodyTemplate>},
      {"CWheelJointTemplate", &LiveObjects<CWheelJointTemplate>},
      {"CPrimitiveHullTemplate", &LiveObjects<CPrimitiveHullTemplate>},
      {"CMechanismPartParametersWheel", &LiveObjects<CMechanismPartParametersWheel>},
      {"CEditMechanismTemplateHolder", &LiveObjects<CEditMechanismTemplateHolder>},
      {"CMechanismTemplateHolder", &LiveObjects<CMechanismTemplateHolder>},
  };
  // Baselines rather than zeros, so objects that were alive before this test do not disturb the
  // result.
  std::vector<ULONG> actBefore;
  for (const Count &c : aCounts) actBefore.push_back(c.pfLive());

  Ptr<CMechanismTemplateHolder> pmth = NewThreeLevelHolder();
  pmth->mts_cmtMechanisms.Add(NewChain(3));
  // Without an editor's hook the editing state is still the holder's to free.
  pmth->mts_pemthEdit = memNew<CEditMechanismTemplateHolder>();
  // Two templates are alive now, the buggy and the chain, but only the buggy brings a wheel joint.
  // These checks prove that the counters move; without them the final comparison could pass with
  // counters that never change.
  EXPECT_EQ(LiveObjects<CMechanismTemplate>(), actBefore[0] + 2);
  EXPECT_EQ(LiveObjects<CWheelJointTemplate>(), actBefore[3] + 1);
  // Dropping the only pointer deletes the holder and, with it, the whole tree.
  pmth = nullptr;
  for (size_t i = 0; i < std::size(aCounts); i++) {
    EXPECT_EQ(aCounts[i].pfLive(), actBefore[i]) << aCounts[i].strType;
  }
}

// Hangs one journalling hull on each level of a three-part chain and reads the order of
// destruction from the journal.
TEST(MechanismTemplateTest, APartsChildrenGoBeforeItsShapes) {
  phytRegisterMetadata();
  // The journal is static and may hold names from an earlier run of this test.
  CJournalHullTemplate::s_astrDestroyed.clear();
  CMechanismTemplate *pmt = NewChain(2);
  auto AddShape = [](CMechanismPartTemplate &mpt, const char *strName) {
    mpt.mpt_astShapes.New(1);
    CJournalHullTemplate *pjht = memNew<CJournalHullTemplate>();
    pjht->jht_strName = strName;
    mpt.mpt_astShapes[0].mst_phtHull = pjht;
  };
  AddShape(pmt->mt_mptRoot, "root");
  AddShape(pmt->mt_mptRoot.mpt_aptChildren[0], "child");
  AddShape(pmt->mt_mptRoot.mpt_aptChildren[0].mpt_aptChildren[0], "grandchild");
  memDelete(pmt);
  // Each part finishes with its children before it frees its own shape, so the deepest hull goes
  // first and the root's last.
  EXPECT_EQ(CJournalHullTemplate::s_astrDestroyed, (std::vector<std::string>{"grandchild", "child", "root"}));
}

TEST(MechanismTemplateTest, TheEditReleaseHookTakesTheEditingState) {
  phytRegisterMetadata();
  // Static so that the lambda can use it without a capture; only a lambda without captures
  // converts to a plain function pointer.
  static CEditMechanismTemplateHolder *s_pemthReleased = nullptr;
  phy_pfReleaseMechanismEditData = [](CEditMechanismTemplateHolder *pemth) { s_pemthReleased = pemth; };
  CEditMechanismTemplateHolder *pemth = memNew<CEditMechanismTemplateHolder>();
  Ptr<CMechanismTemplateHolder> pmth = memNew<CMechanismTemplateHolder>();
  pmth->mts_pemthEdit = pemth;
  // The holder hands its editing state to the hook here instead of deleting it.
  pmth = nullptr;
  // The hook is global, so it is removed before another test deletes a holder.
  phy_pfReleaseMechanismEditData = nullptr;
  EXPECT_EQ(s_pemthReleased, pemth);
  // The hook only noted the pointer, so the object is still alive and this test has to free it.
  memDeleteObject(pemth);
}

TEST(MechanismTemplateTest, PartTreesDeeperThanTheBoundAreRefusedOnLoad) {
  phytRegisterMetadata();
  struct Case {
    INDEX ctLevels;
    BOOL bLoads;
  };
  // The levels are counted below the root, so a chain of exactly PHY_MAX_PART_DEPTH still loads
  // and one more level is refused. The case of 200 shows that the refusal also holds far beyond
  // the bound.
  const Case aCases[] = {{PHY_MAX_PART_DEPTH, TRUE}, {PHY_MAX_PART_DEPTH + 1, FALSE}, {200, FALSE}};
  const ULONG ctTemplatesBefore = LiveObjects<CMechanismTemplate>();
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.ctLevels);
    Ptr<CMechanismTemplateHolder> pmthSaved = memNew<CMechanismTemplateHolder>();
    pmthSaved->mts_cmtMechanisms.Add(NewChain(c.ctLevels));
    // The name is expected inside the error text, which lets the user tell which template of a
    // file was refused.
    pmthSaved->mts_cmtMechanisms[0]->mt_idTemplateName = IDENT("Snake");
    CString strError;
    try {
      const CMetaPointer mp = RoundTrip(CMechanismTemplateHolder::mdGetStaticType(), pmthSaved.Get(), FALSE);
      // Takes ownership of the loaded holder, so a successful load is also freed before the final
      // count.
      Ptr<CMechanismTemplateHolder> pmth = static_cast<CMechanismTemplateHolder *>(mp.mp_pObject);
      EXPECT_EQ(pmth->mts_cmtMechanisms.Count(), 1);
    } catch (const CException &ex) {
      strError = ex.GetMessage();
    }
    // An empty message stands for a successful load, because strError is filled only in the catch
    // block.
    if (c.bLoads) {
      EXPECT_STREQ(strError.ConstData(), "");
    } else {
      EXPECT_NE(std::string(strError.ConstData()).find("Mechanism template 'Snake' has parts nested deeper than 64 levels."),
                std::string::npos)
          << strError.ConstData();
    }
  }
  // The refused reads left nothing behind.
  EXPECT_EQ(LiveObjects<CMechanismTemplate>(), ctTemplatesBefore);
}

TEST(MechanismTemplateTest, TheServiceMakesMechanismFilesAResourceType) {
  phytRegisterMetadata();
  // The service is looked up by its ID and its settings are compared as data; nothing is started
  // until its start function is called by hand below.
  const CService *psvc = svcFindService(IDENT("Service.MechanismTemplate"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
  EXPECT_EQ(psvc->svc_iRunLevel, 11);
  EXPECT_EQ(psvc->svc_iPriority, 100);
  EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
  EXPECT_EQ(psvc->svc_pmodModule, nullptr);
  EXPECT_EQ(psvc->svc_pfStart, &phyRegisterMechanismTemplateType);
  EXPECT_EQ(psvc->svc_pfStop, &phyUnregisterMechanismTemplateType);
  const CMetaGlobal *pmg = mdFindGlobal("_svc_MechanismTemplate");
  ASSERT_NE(pmg, nullptr);
  // The metadata global must refer to the very same service object, not to a copy with equal
  // settings.
  EXPECT_EQ(pmg->mg_pAddress, psvc);

  // The test makes its own registry, since the start function needs one to register into, and
  // deletes it at the end.
  resCreateResourceTypeRegistry();
  CResourceTypeInfo rti;
  // The type must be unknown before the start, or finding it afterwards would prove nothing.
  EXPECT_FALSE(resGetResourceTypeInfo("CMechanismTemplateHolder", rti, FALSE));
  psvc->svc_pfStart();
  ASSERT_TRUE(resGetResourceTypeInfo("CMechanismTemplateHolder", rti, FALSE));
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "MechanismHolders");
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "*.mch");
  EXPECT_STREQ(rti.rti_strClasses.ConstData(), "CMechanismTemplateHolder");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "MechanismHolder");
  // Stopping must undo the start, so the same lookup fails again while the registry still exists.
  psvc->svc_pfStop();
  EXPECT_FALSE(resGetResourceTypeInfo("CMechanismTemplateHolder", rti, FALSE));
  resDeleteResourceTypeRegistry();
}
