// Destruction holders: what they say of themselves, the platform filter, everything a holder owns going with
// it (each model configuration released once), the editing query and hand-back, files in both forms and
// files naming classes that cannot be made, and the service that makes "*.dtn" a resource type.

#include "core/base/Exception.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "core/io/Stream.h"
#include "core/meta/Globals.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceTypes.h"
#include "engine/physics/Destruction.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What is destroyed, in order.
static std::vector<std::string> dtnt_astrJournal;

// A concrete effect and custom data, as a game would register them.
class CTestSparksDFX : public CBaseDFX {
  MD_DECLARE_CLASS(CTestSparksDFX)
public:
  // Runs before the base members are destroyed, so the name can still be read here. Tests compare
  // the journal entry by entry, which checks the order of destruction as well as its count.
  ~CTestSparksDFX() override { dtnt_astrJournal.push_back("effect " + std::string(bde_idName.ConstData())); }
  INDEX tsd_ctSparks = 0;
};
// The tag goes into the journal entry, so a test that puts custom data in two configurations can
// tell which of them went first.
class CTestDebrisData : public CDestructionData {
  MD_DECLARE_CLASS(CTestDebrisData)
public:
  ~CTestDebrisData() override { dtnt_astrJournal.push_back("data " + std::string(tdd_strTag.ConstData())); }
  CString tdd_strTag;
};
// Registered abstract, so that no file can make one.
class CTestAbstractDFX : public CBaseDFX {
  MD_DECLARE_CLASS(CTestAbstractDFX)
};
// Adds nothing to its base: the tests need only a registered type whose live objects can be
// counted and whose address can be followed to the editor.
class CTestEditData : public CEdtDestructionHolder {
  MD_DECLARE_CLASS(CTestEditData)
};

MD_MODULE("PhysicsTest");

MD_BEGIN_CLASS(CTestSparksDFX, CBaseDFX, 1, MDO_CREATABLE)
  MD_MEMBER(tsd_ctSparks, "100")
MD_END_CLASS();
MD_BEGIN_CLASS(CTestDebrisData, CDestructionData, 1, MDO_CREATABLE)
  MD_MEMBER(tdd_strTag, "100")
MD_END_CLASS();
// Unlike a name that was never registered, this one is found in the type table but cannot be
// created. The file test uses it to tell the two failures apart.
MD_BEGIN_CLASS(CTestAbstractDFX, CBaseDFX, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CTestEditData, CEdtDestructionHolder, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// An editor that has every holder open or none, and notes what it is handed back.
class CTestEditor : public IDestructionEditor {
public:
  // Only notes the pointer. Whoever installs this editor owns the data from here on and has to
  // delete them, as the hand-back test does.
  void ReleaseEditData(CEdtDestructionHolder *pedh) override { te_apedhReleased.push_back(pedh); }
  // Notes what it was asked about before answering, so a test can check both that the question
  // arrived and that it named the editing data.
  BOOL IsEditDataActive(CEdtDestructionHolder *pedh) override {
    te_apedhAsked.push_back(pedh);
    return te_bActive;
  }
  BOOL te_bActive = TRUE;
  std::vector<CEdtDestructionHolder *> te_apedhReleased;
  std::vector<CEdtDestructionHolder *> te_apedhAsked;
};

// Installs an editor for the scope.
class CInstalledEditor {
public:
  // The engine's global keeps a plain pointer, so the editor has to outlive this object. Declaring
  // it after the editor is enough, since locals are destroyed in reverse order.
  explicit CInstalledEditor(IDestructionEditor *pde) { dtn_pdeEditor = pde; }
  // Goes back to no editor rather than to the one before, so these scopes must not be nested.
  ~CInstalledEditor() { dtn_pdeEditor = nullptr; }
  CInstalledEditor(const CInstalledEditor &) = delete;
  CInstalledEditor &operator=(const CInstalledEditor &) = delete;
};

// The holder owns the configuration once it is added; the returned pointer is for filling it in
// and is good only while the holder keeps it. The platform is a set of bits, so EPlatform(-1)
// stands for every one.
CDestructionConfig *AddConfig(CDestructionHolder &dh, const char *strName, EPlatform ePlatform) {
  CDestructionConfig *pdc = memNew<CDestructionConfig>();
  pdc->dc_idName = IDENT(strName);
  pdc->dc_plaPlatform = ePlatform;
  dh.dh_cdcConfigs.Add(pdc);
  return pdc;
}

// The effect takes over the distribution and the configuration takes over the effect, so deleting
// the holder frees all three. Each call therefore needs a distribution of its own.
CTestSparksDFX *AddEffect(CDestructionConfig &dc, const char *strName, CDFXDistribution *pdd) {
  CTestSparksDFX *pe = memNew<CTestSparksDFX>();
  pe->bde_idName = IDENT(strName);
  pe->bde_pdepDistribution = pdd;
  dc.dc_cdeEffects.Add(pe);
  return pe;
}

// Gives the names in array order, so one comparison checks which configurations are left and that
// their order is unchanged.
std::vector<std::string> ConfigNames(const CDestructionHolder &dh) {
  std::vector<std::string> astr;
  for (INDEX i = 0; i < dh.dh_cdcConfigs.Count(); i++) astr.push_back(dh.dh_cdcConfigs[i]->dc_idName.ConstData());
  return astr;
}

// The live objects of every class a holder's file makes.
std::vector<ULONG> LiveHolderObjects() {
  // Tests take this list before and after and compare the two whole, so objects alive from
  // elsewhere do not matter and a leak in one class cannot be hidden by another.
  return {LiveObjects<CDestructionHolder>(), LiveObjects<CDestructionConfig>(), LiveObjects<CTestSparksDFX>(),
          LiveObjects<CTestDebrisData>(),    LiveObjects<CDFXDistributionSphere>(),
          LiveObjects<CDFXDistributionLine>(), LiveObjects<CDFXDistributionBox>(), LiveObjects<CDFXDistribution>()};
}

// Returns the file's bytes in a string so that a test can edit them before reading. The form is
// chosen by a global flag, which is set back to binary after writing so that later writers do not
// inherit text.
std::string WriteHolder(CDestructionHolder *pdh, BOOL bText) {
  md_bSaveAsText = bText;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, CDestructionHolder::mdGetStaticType(), pdh);
  md_bSaveAsText = FALSE;
  // The size is taken from the stream, not from a terminator: the binary form may hold zero bytes
  // anywhere.
  std::string str(size_t(strm.GetSize()), '\0');
  // Writing left the position at the end, so it has to go back to the start before the bytes can
  // be read.
  strm.SetPos(0);
  strm.Read(str.data(), SLONG(str.size()));
  return str;
}

// Loading errors come out as CException, which the callers expect or catch. On success the caller
// has to take the object into a Ptr, or nothing will free it.
CMetaPointer ReadHolder(const std::string &strFile) {
  CStream strm;
  strm.OpenMemory();
  strm.Write(strFile.data(), SLONG(strFile.size()));
  strm.SetPos(0);
  return mdReadMetaStream(strm);
}

// Three configurations: for the PC with a sphere and a line, for the Xbox with a box and custom data, and
// for every platform with a plain distribution.
CDestructionHolder *NewHolder() {
  // Returned without a reference of its own: the caller's Ptr takes the first one. The values set
  // here are repeated in ExpectHolderAsMade, so the two functions have to be changed together.
  CDestructionHolder *pdh = memNew<CDestructionHolder>();
  CDestructionConfig *pdcPC = AddConfig(*pdh, "Shatter", PLA_PC);
  pdcPC->dc_bKeepOriginalModel = TRUE;
  pdcPC->dc_idShakeAnimation = IDENT("Shake");
  CDFXDistributionSphere *pdds = memNew<CDFXDistributionSphere>();
  // Differs from the default of 5, so a reader that dropped this member would be noticed. Members
  // left alone, such as the sphere's outer radius, check instead that defaults survive the trip.
  pdds->dfxds_ctPlacements = 7;
  pdds->dfxds_fRMin = 1.5f;
  pdds->dfxds_bResetOrientation = FALSE;
  pdds->dfxd_idBoneName = IDENT("Head");
  pdds->dfxd_doDisturbOrientation.do_fBMax = 45.0f;
  CTestSparksDFX *pe = AddEffect(*pdcPC, "Sparks", pdds);
  pe->tsd_ctSparks = 12;
  pe->bde_bTransferVelocity = TRUE;
  CDFXDistributionLine *pddl = memNew<CDFXDistributionLine>();
  pddl->dfxdl_fLength = 3.0f;
  pddl->dfxdl_fRndOffsetRatio = 0.25f;
  pddl->dfxd_qvRelPlacement.v = Vector3f{1.0f, 2.0f, 3.0f};
  AddEffect(*pdcPC, "Trail", pddl);

  CDestructionConfig *pdcXbox = AddConfig(*pdh, "Crumble", PLA_XBOX);
  pdcXbox->dc_bIgnoreCollisionWithOwner = TRUE;
  pdcXbox->dc_idLifeAnimation = IDENT("Fade");
  CDFXDistributionBox *pddb = memNew<CDFXDistributionBox>();
  pddb->dfxdb_vSize = Vector3f{1.0f, 2.0f, 4.0f};
  pddb->dfxdl_bResetOrientation = FALSE;
  AddEffect(*pdcXbox, "Dust", pddb);
  CTestDebrisData *pdd = memNew<CTestDebrisData>();
  pdd->tdd_strTag = "heavy";
  pdcXbox->dc_pdcCustomData = pdd;

  CDestructionConfig *pdcAll = AddConfig(*pdh, "Default", EPlatform(-1));
  // The plain base kind, not one of its derived kinds, so that files and clones are also tested
  // with an object of exactly that class.
  AddEffect(*pdcAll, "Flash", memNew<CDFXDistribution>());
  return pdh;
}

// A failed ASSERT in here leaves only this function, and the calling test goes on. The counts and
// casts are asserted first because the lines after them index or dereference the results.
void ExpectHolderAsMade(const CDestructionHolder &dh) {
  ASSERT_EQ(ConfigNames(dh), (std::vector<std::string>{"Shatter", "Crumble", "Default"}));
  const CDestructionConfig &dcPC = *dh.dh_cdcConfigs[0];
  EXPECT_EQ(dcPC.dc_plaPlatform, PLA_PC);
  EXPECT_TRUE(dcPC.dc_bKeepOriginalModel);
  EXPECT_FALSE(dcPC.dc_bIgnoreCollisionWithOwner);
  EXPECT_STREQ(dcPC.dc_idShakeAnimation.ConstData(), "Shake");
  ASSERT_EQ(dcPC.dc_cdeEffects.Count(), 2);
  // The cast gives null if the effect came back as another class, so the check after it tests the
  // stored class as well as the pointer.
  const CTestSparksDFX *pe = dynamic_cast<const CTestSparksDFX *>(dcPC.dc_cdeEffects[0]);
  ASSERT_NE(pe, nullptr);
  EXPECT_STREQ(pe->bde_idName.ConstData(), "Sparks");
  EXPECT_EQ(pe->tsd_ctSparks, 12);
  const CDFXDistributionSphere *pdds = dynamic_cast<const CDFXDistributionSphere *>(pe->bde_pdepDistribution);
  ASSERT_NE(pdds, nullptr);
  EXPECT_EQ(pdds->dfxds_ctPlacements, 7);
  // Exact comparison is fair here: 1.5, like 0.25 and 45 below, has an exact binary form and a
  // short decimal one.
  EXPECT_EQ(pdds->dfxds_fRMin, 1.5f);
  // NewHolder never sets this, so 5 is the class default. The line's five placements below are
  // checked for the same reason.
  EXPECT_EQ(pdds->dfxds_fRMax, 5.0f);
  EXPECT_FALSE(pdds->dfxds_bResetOrientation);
  EXPECT_STREQ(pdds->dfxd_idBoneName.ConstData(), "Head");
  EXPECT_EQ(pdds->dfxd_doDisturbOrientation.do_fBMax, 45.0f);
  const CDFXDistributionLine *pddl =
      dynamic_cast<const CDFXDistributionLine *>(dcPC.dc_cdeEffects[1]->bde_pdepDistribution);
  ASSERT_NE(pddl, nullptr);
  EXPECT_EQ(pddl->dfxdl_fLength, 3.0f);
  EXPECT_EQ(pddl->dfxdl_fRndOffsetRatio, 0.25f);
  EXPECT_EQ(pddl->dfxdl_ctPlacements, 5);
  EXPECT_EQ(pddl->dfxd_qvRelPlacement.v, Vector3f(1.0f, 2.0f, 3.0f));

  const CDestructionConfig &dcXbox = *dh.dh_cdcConfigs[1];
  EXPECT_EQ(dcXbox.dc_plaPlatform, PLA_XBOX);
  EXPECT_TRUE(dcXbox.dc_bIgnoreCollisionWithOwner);
  EXPECT_STREQ(dcXbox.dc_idLifeAnimation.ConstData(), "Fade");
  const CTestDebrisData *pdd = dynamic_cast<const CTestDebrisData *>(dcXbox.dc_pdcCustomData);
  ASSERT_NE(pdd, nullptr);
  EXPECT_STREQ(pdd->tdd_strTag.ConstData(), "heavy");
  ASSERT_EQ(dcXbox.dc_cdeEffects.Count(), 1);
  const CDFXDistributionBox *pddb =
      dynamic_cast<const CDFXDistributionBox *>(dcXbox.dc_cdeEffects[0]->bde_pdepDistribution);
  ASSERT_NE(pddb, nullptr);
  EXPECT_EQ(pddb->dfxdb_vSize, Vector3f(1.0f, 2.0f, 4.0f));
  EXPECT_FALSE(pddb->dfxdl_bResetOrientation);

  const CDestructionConfig &dcAll = *dh.dh_cdcConfigs[2];
  EXPECT_EQ(INDEX(dcAll.dc_plaPlatform), -1);
  ASSERT_EQ(dcAll.dc_cdeEffects.Count(), 1);
  ASSERT_NE(dcAll.dc_cdeEffects[0]->bde_pdepDistribution, nullptr);
  // Compares the exact type, since a dynamic_cast to the base would also accept a sphere, a line
  // or a box.
  EXPECT_EQ(dcAll.dc_cdeEffects[0]->bde_pdepDistribution->mdGetDataType(), CDFXDistribution::mdGetStaticType());
}

} // namespace

TEST(DestructionTest, NewConfigurationsAndHoldersHoldTheirDefaults) {
  phytRegisterMetadata();
  // Created through the type table by name, the way a file's objects are made, so registration has
  // to come first.
  const CMetaPointer mp = mdtNewObject("CDestructionConfig");
  ASSERT_NE(mp.mp_pObject, nullptr);
  const CDestructionConfig &dc = *static_cast<const CDestructionConfig *>(mp.mp_pObject);
  EXPECT_STREQ(dc.dc_idName.ConstData(), "Default");
  EXPECT_EQ(INDEX(dc.dc_plaPlatform), -1);
  EXPECT_FALSE(dc.dc_bKeepOriginalModel);
  EXPECT_FALSE(dc.dc_bIgnoreCollisionWithOwner);
  EXPECT_EQ(dc.dc_pmcModel.Get(), nullptr);
  EXPECT_EQ(dc.dc_pdcCustomData, nullptr);
  EXPECT_EQ(dc.dc_cdeEffects.Count(), 0);
  EXPECT_EQ(dc.dc_cdeEffects.ssa_ctGrowStep, 16);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);

  Ptr<CDestructionHolder> pdh = memNew<CDestructionHolder>();
  EXPECT_EQ(pdh->dh_pedhEditData, nullptr);
  EXPECT_EQ(pdh->dh_cdcConfigs.ssa_ctGrowStep, 16);
  struct Case {
    const char *strClass;
    BOOL bAbstract;
  } const cases[] = {{"CDestructionHolder", FALSE}, {"CDestructionConfig", FALSE}, {"CBaseDFX", TRUE},
                     {"CDestructionData", TRUE}};
  for (const Case &c : cases) {
    CDataType *pdt = mdtFindTypeByName(c.strClass);
    ASSERT_NE(pdt, nullptr) << c.strClass;
    EXPECT_EQ(mdtIsAbstract(pdt), c.bAbstract) << c.strClass;
  }
}

TEST(DestructionTest, AHolderDescribesItselfByItsConfigurationCount) {
  phytRegisterMetadata();
  struct Case {
    INDEX ctConfigs;
    const char *strExpected;
  } const cases[] = {{0, "0 configs"}, {3, "3 configs"}};
  CDataType *pdt = CDestructionHolder::mdGetStaticType();
  // Operations are stored as untyped function pointers. The cast has to name the signature that
  // belongs to DTFN_DESCRIBE, or the call below is undefined.
  const FTypeDescribe pfDescribe = reinterpret_cast<FTypeDescribe>(pdt->GetOperation(DTFN_DESCRIBE));
  ASSERT_NE(pfDescribe, nullptr);
  for (const Case &c : cases) {
    Ptr<CDestructionHolder> pdh = memNew<CDestructionHolder>();
    for (INDEX i = 0; i < c.ctConfigs; i++) AddConfig(*pdh, "Default", EPlatform(-1));
    EXPECT_STREQ(pfDescribe(pdt, pdh.Get()).ConstData(), c.strExpected);
  }
}

// A configuration stays if its platform bits share at least one with the mask. For the PC, "all"
// (every bit set) and "both" match as well as "pc", while the two Xbox ones go: five become three.
TEST(DestructionTest, FinalizingKeepsOnlyTheConfigurationsOfThePlatformsInOrder) {
  phytRegisterMetadata();
  struct Case {
    const char *strName;
    ULONG ulMask;
    std::vector<std::string> astrKept;
  } const cases[] = {
      {"PC", PLA_PC, {"all", "pc", "both"}},
      {"Xbox", PLA_XBOX, {"all", "xbox", "xbox2", "both"}},
      {"every platform", 0xFFFFFFFFu, {"all", "xbox", "pc", "xbox2", "both"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const ULONG ctConfigsBefore = LiveObjects<CDestructionConfig>();
    {
      Ptr<CDestructionHolder> pdh = memNew<CDestructionHolder>();
      // The Xbox entries stand on both sides of "pc", so removing them leaves gaps in the middle
      // of the array, where a slip in the filter would skip or reorder a neighbour.
      AddConfig(*pdh, "all", EPlatform(-1));
      AddConfig(*pdh, "xbox", PLA_XBOX);
      AddConfig(*pdh, "pc", PLA_PC);
      AddConfig(*pdh, "xbox2", PLA_XBOX);
      AddConfig(*pdh, "both", EPlatform(PLA_PC | PLA_XBOX));
      pdh->Finalize(EPlatform(c.ulMask), FALSE);
      EXPECT_EQ(ConfigNames(*pdh), c.astrKept);
      // What was dropped is freed at once.
      EXPECT_EQ(LiveObjects<CDestructionConfig>(), ctConfigsBefore + ULONG(c.astrKept.size()));
    }
    // Those that passed the filter go with the holder, so the count is back where it began.
    EXPECT_EQ(LiveObjects<CDestructionConfig>(), ctConfigsBefore);
  }
}

TEST(DestructionTest, DeletingAHolderFreesWhatItOwnsAndReleasesEachModelOnce) {
  phytRegisterMetadata();
  // The journal is shared by all tests in this file and still holds what earlier ones destroyed.
  dtnt_astrJournal.clear();
  const std::vector<ULONG> actBefore = LiveHolderObjects();
  Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
  {
    Ptr<CDestructionHolder> pdh = NewHolder();
    // The first and last configurations share one model. With the test's own Ptr that makes three
    // references, and after the holder is gone exactly one has to be left: a missed release would
    // leave more, a double one fewer.
    pdh->dh_cdcConfigs[0]->dc_pmcModel = pmc;
    pdh->dh_cdcConfigs[2]->dc_pmcModel = pmc;
    CTestDebrisData *pdd = memNew<CTestDebrisData>();
    pdd->tdd_strTag = "light";
    // Gives the first configuration both effects and custom data, so the journal shows which of
    // the two goes first within one configuration.
    pdh->dh_cdcConfigs[0]->dc_pdcCustomData = pdd;
    EXPECT_EQ(pmc->so_slReferences, 3);
  }
  EXPECT_EQ(pmc->so_slReferences, 1);
  // Configurations in order; in each the effects, then the custom data.
  EXPECT_EQ(dtnt_astrJournal, (std::vector<std::string>{"effect Sparks", "effect Trail", "data light", "effect Dust",
                                                          "data heavy", "effect Flash"}));
  EXPECT_EQ(LiveHolderObjects(), actBefore);
}

TEST(DestructionTest, TheEditQueryGuardsANullHolderOnceAndAsksOnlyAnInstalledEditor) {
  phytRegisterMetadata();
  {
    CCodeGuardCounter cgc;
    // Four null queries through two functions raise the guard once in all, so repeated calls do
    // not flood the log and both functions share the one report.
    for (INDEX i = 0; i < 3; i++) EXPECT_FALSE(dtnQueryEditData(nullptr));
    EXPECT_FALSE(destIsHolderEdited(nullptr));
    EXPECT_EQ(cgc.Count(), 1);
  }
  CCodeGuardCounter cgc;
  Ptr<CDestructionHolder> pdh = memNew<CDestructionHolder>();
  EXPECT_FALSE(dtnQueryEditData(pdh.Get()));
  CTestEditData *pedh = memNew<CTestEditData>();
  pdh->dh_pedhEditData = pedh;
  // Nothing in the engine installs an editor: no editing, whatever the holder holds.
  EXPECT_FALSE(dtnQueryEditData(pdh.Get()));

  CTestEditor te;
  CInstalledEditor ie(&te);
  struct Case {
    BOOL bActive;
    BOOL bExpected;
  } const cases[] = {{TRUE, TRUE}, {FALSE, FALSE}};
  for (const Case &c : cases) {
    te.te_bActive = c.bActive;
    EXPECT_EQ(dtnQueryEditData(pdh.Get()), c.bExpected);
  }
  // Two entries for the two queries made with the editor installed, each naming the editing data
  // and not the holder.
  EXPECT_EQ(te.te_apedhAsked, (std::vector<CEdtDestructionHolder *>{pedh, pedh}));
  EXPECT_EQ(cgc.Count(), 0);
  // Taken off the holder before being deleted. The editor is uninstalled before the holder goes at
  // the end of the test, so the holder would otherwise free the same data a second time.
  pdh->dh_pedhEditData = nullptr;
  memDeleteObject(pedh);
}

TEST(DestructionTest, AGoingHolderHandsItsEditingDataToTheEditorOrFreesThem) {
  phytRegisterMetadata();
  const ULONG ctBefore = LiveObjects<CTestEditData>();
  CTestEditData *pedh = memNew<CTestEditData>();
  {
    CTestEditor te;
    CInstalledEditor ie(&te);
    Ptr<CDestructionHolder> pdh = memNew<CDestructionHolder>();
    pdh->dh_pedhEditData = pedh;
    // Drops the only reference, so the holder is destroyed on this line, while the editor is still
    // installed.
    pdh = nullptr;
    EXPECT_EQ(te.te_apedhReleased, std::vector<CEdtDestructionHolder *>{pedh});
    // The editor has them now; the holder did not delete them.
    EXPECT_EQ(LiveObjects<CTestEditData>(), ctBefore + 1);
    memDeleteObject(pedh);
  }
  // With no editor to take them, the owner frees them rather than lose them.
  Ptr<CDestructionHolder> pdh = memNew<CDestructionHolder>();
  // The scope above has ended and cleared the editor, so this holder finds nobody to hand its data
  // to.
  pdh->dh_pedhEditData = memNew<CTestEditData>();
  pdh = nullptr;
  EXPECT_EQ(LiveObjects<CTestEditData>(), ctBefore);
}

TEST(DestructionTest, AHolderReadsBackFromBothFileForms) {
  phytRegisterMetadata();
  const std::vector<ULONG> actBefore = LiveHolderObjects();
  // The same holder goes through both forms and must give the same result, so a member handled by
  // only one of them shows up here.
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    Ptr<CDestructionHolder> pdhSaved = NewHolder();
    CMetaPointer mp;
    // Caught so that the loader's own message appears in the failure; FAIL then leaves the test.
    try {
      mp = ReadHolder(WriteHolder(pdhSaved.Get(), bText));
    } catch (const CException &ex) {
      FAIL() << ex.GetMessage();
    }
    ASSERT_EQ(mp.mp_pdtDataType, CDestructionHolder::mdGetStaticType());
    Ptr<CDestructionHolder> pdh = static_cast<CDestructionHolder *>(mp.mp_pObject);
    ExpectHolderAsMade(*pdh);
    // Finalised for the PC as an export does: the Xbox configuration goes.
    pdh->Finalize(PLA_PC, FALSE);
    EXPECT_EQ(ConfigNames(*pdh), (std::vector<std::string>{"Shatter", "Default"}));
  }
  // Checked after the loop: the saved and the loaded holder of each pass have gone by then.
  EXPECT_EQ(LiveHolderObjects(), actBefore);
}

TEST(DestructionTest, AClonedHolderOwnsCopiesOfEverything) {
  phytRegisterMetadata();
  dtnt_astrJournal.clear();
  const std::vector<ULONG> actBefore = LiveHolderObjects();
  {
    Ptr<CDestructionHolder> pdhSource = NewHolder();
    // Left empty: the test names no object to copy into and takes the clone from the return value.
    CMetaPointer mpTarget;
    const CMetaPointer mp = objCloneObject(mpTarget, CDestructionHolder::mdGetStaticType(), pdhSource.Get());
    ASSERT_NE(mp.mp_pObject, nullptr);
    Ptr<CDestructionHolder> pdh = static_cast<CDestructionHolder *>(static_cast<CObject *>(mp.mp_pObject));
    ExpectHolderAsMade(*pdh);
    // The contents were found equal just before, so different addresses mean real copies. A shared
    // object would be deleted by both holders.
    EXPECT_NE(pdh->dh_cdcConfigs[0], pdhSource->dh_cdcConfigs[0]);
    EXPECT_NE(pdh->dh_cdcConfigs[0]->dc_cdeEffects[0], pdhSource->dh_cdcConfigs[0]->dc_cdeEffects[0]);
    EXPECT_NE(pdh->dh_cdcConfigs[1]->dc_pdcCustomData, pdhSource->dh_cdcConfigs[1]->dc_pdcCustomData);
  }
  // Four effects and one custom data in each of the two, each gone once.
  EXPECT_EQ(dtnt_astrJournal.size(), 10u);
  EXPECT_EQ(LiveHolderObjects(), actBefore);
}

TEST(DestructionTest, AFileNamingAClassThatCannotBeMadeLoadsNothing) {
  phytRegisterMetadata();
  struct Case {
    const char *strName;
    const char *strClass; // in place of the effect's class in the text file
  } const cases[] = {
      {"unknown", "CTestSmokesDFX"},
      {"abstract", "CTestAbstractDFX"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    Ptr<CDestructionHolder> pdhSaved = NewHolder();
    // Text, because there the class name can be swapped for one of another length:
    // "CTestAbstractDFX" has 16 letters against 14.
    std::string strFile = WriteHolder(pdhSaved.Get(), TRUE);
    // Let go before counting, so that the count below covers only what the failed load might leave
    // behind.
    pdhSaved = nullptr;
    const std::vector<ULONG> actBefore = LiveHolderObjects();
    // Replaces every occurrence. 14 is the length of "CTestSparksDFX", and neither replacement
    // contains that name, so searching again from the same place cannot find it twice.
    for (size_t i = strFile.find("CTestSparksDFX"); i != std::string::npos; i = strFile.find("CTestSparksDFX", i)) {
      strFile.replace(i, 14, c.strClass);
    }
    EXPECT_THROW(ReadHolder(strFile), CException);
    // Objects already made when the loader reached the bad class have to be freed before the
    // exception gets here.
    EXPECT_EQ(LiveHolderObjects(), actBefore);
  }
}

TEST(DestructionTest, TheServiceMakesDestructionFilesAResourceType) {
  phytRegisterMetadata();
  const CService *psvc = svcFindService(IDENT("Service.Destruction"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
  EXPECT_EQ(psvc->svc_iRunLevel, 11);
  EXPECT_EQ(psvc->svc_iPriority, 100);
  // The running flag is masked out because it depends on whether the service has been started, not
  // on how it was declared.
  EXPECT_EQ(psvc->svc_ulFlags & ~SVCF_RUNNING, 0u);
  EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
  EXPECT_EQ(psvc->svc_pmodModule, nullptr);
  EXPECT_EQ(psvc->svc_pfStart, &dtnRegisterDestructionType);
  EXPECT_EQ(psvc->svc_pfStop, &dtnUnregisterDestructionType);
  const CMetaGlobal *pmg = mdFindGlobal("_svc_Destruction");
  ASSERT_NE(pmg, nullptr);
  EXPECT_EQ(pmg->mg_pAddress, psvc);

  // The start function registers into this registry, so it has to exist first. The lookup before
  // the start shows that the type comes from the service and was not there already.
  resCreateResourceTypeRegistry();
  CResourceTypeInfo rti;
  EXPECT_FALSE(resGetResourceTypeInfo("CDestructionHolder", rti, FALSE));
  // Called directly through the pointer, so the test does not depend on run levels or on other
  // services.
  psvc->svc_pfStart();
  ASSERT_TRUE(resGetResourceTypeInfo("CDestructionHolder", rti, FALSE));
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "Destruction");
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "*.dtn");
  EXPECT_STREQ(rti.rti_strClasses.ConstData(), "CDestructionHolder");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "Destruction");
  psvc->svc_pfStop();
  EXPECT_FALSE(resGetResourceTypeInfo("CDestructionHolder", rti, FALSE));
  resDeleteResourceTypeRegistry();
}

// The model area lies below physics: a configuration refers to its holder as to a resource, so programs
// without physics still describe configurations completely.
TEST(DestructionTest, AModelConfigurationHoldsItsHolderAsAResource) {
  phytRegisterMetadata();
  const CDataType_Struct *pdtModel = static_cast<CDataType_Struct *>(CModelConfiguration::mdGetStaticType());
  ASSERT_NE(pdtModel, nullptr);
  const CDataType_StructMember *psm = pdtModel->FindMember("mc_pdhDestructions");
  ASSERT_NE(psm, nullptr);
  const CDataType_SmartPointer *pdtPtr = static_cast<const CDataType_SmartPointer *>(psm->sm_tpType.GetType());
  ASSERT_NE(pdtPtr, nullptr);
  // The static_cast above checks nothing, so the kind has to be confirmed before the pointed-to
  // type is read.
  ASSERT_EQ(pdtPtr->dt_eKind, DTT_SMARTPOINTER);
  CDataType *pdtElement = pdtPtr->dsp_tpPointed.GetType();
  EXPECT_EQ(pdtElement, CResource::mdGetStaticType());

  // A configuration holds one reference to its holder, walks it as metadata and lets it go when deleted.
  Ptr<CDestructionHolder> pdh = NewHolder();
  {
    Ptr<CModelConfiguration> pmc = memNew<CModelConfiguration>();
    pmc->mc_pdhDestructions = pdh;
    // One reference is the test's and one the configuration's.
    EXPECT_EQ(pdh->so_slReferences, 2);
    // The size itself does not matter: the walk has to get through the holder member without
    // throwing, although its declared type is only CResource.
    EXPECT_NO_THROW(objGetMemorySize(pmc.Get()));
  }
  EXPECT_EQ(pdh->so_slReferences, 1);
}
