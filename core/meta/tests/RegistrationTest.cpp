/*
 * Checks what registration leaves behind: class descriptions that match the C++ layout, operation
 * masks, enumeration entries, and the creation and deletion of objects through those descriptions.
 * The fixture registers the shared test types before each test, and the tests then work from type
 * names, mostly through mdtFindTypeByName or Struct. Counters are compared with copies taken at
 * the start of a test, because they are shared by the whole process. Three registrations made here
 * by hand, under two module names, show in which order and how often mdRunRegistrations calls
 * them.
 */
#include "core/meta/Registration.h"

#include "core/base/Exception.h"

#include "core/meta/tests/MetaTestClasses.h"
#include "core/meta/tests/MetaTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

class RegistrationTest : public testing::Test {
protected:
  void SetUp() override { mtSetUpTypes(); }

  // Gives null both for an unknown name and for a type that AsStruct does not take as a structure,
  // so callers assert the result before using it.
  static CDataType_Struct *Struct(const char *strName) {
    CDataType *pdt = mdtFindTypeByName(strName);
    return pdt != nullptr ? pdt->AsStruct() : nullptr;
  }
};


// The order in which registrations of one module run.
std::vector<std::string> g_astrOrder;
void RegisterFirst() { g_astrOrder.push_back("first"); }
void RegisterSecond() { g_astrOrder.push_back("second"); }
void RegisterElsewhere() { g_astrOrder.push_back("elsewhere"); }
// The three objects are constructed in the order they are written. The one for the other module
// stands between the two of MetaTestOrder, so a run that ignored the module name would show up as
// an extra entry in the middle.
CMetaRegistration g_mrFirst("MetaTestOrder", "first", &RegisterFirst);
CMetaRegistration g_mrElsewhere("MetaTestOther", "elsewhere", &RegisterElsewhere);
CMetaRegistration g_mrSecond("MetaTestOrder", "second", &RegisterSecond);

} // namespace

// The offsets below are the compiler's, as the registration takes them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

TEST_F(RegistrationTest, AClassIsDescribedByItsCppLayoutAndDeclaredMembers) {
  CDataType_Struct *pdts = Struct("CMtCircle");
  ASSERT_NE(pdts, nullptr);
  EXPECT_EQ(CMtCircle::md_pdtClassType, pdts);
  EXPECT_EQ(pdts->dt_slSize, SLONG(sizeof(CMtCircle)));
  EXPECT_EQ(pdts->dt_iFormat, 2);
  EXPECT_EQ(NameOf(pdts->dst_tpBase), "CMtShape");
  EXPECT_STREQ(pdts->dst_idDisplayName.ConstData(), "Circle");
  EXPECT_EQ(pdts->dt_pStats, memStatsOf<CMtCircle>());

  struct Case {
    const char *strName;
    size_t offset;
    const char *strType;
    const char *strID;
    const char *strLabel;
    ULONG ulFlags;
  };
  const Case cases[] = {
      {"ci_fRadius", offsetof(CMtCircle, ci_fRadius), "FLOAT", "1", "Radius", 0},
      {"ci_bFilled", offsetof(CMtCircle, ci_bFilled), "BOOL", "2", "", 0},
      {"ci_eColor", offsetof(CMtCircle, ci_eColor), "EMtColor", "3", "", 0},
      {"ci_pNext", offsetof(CMtCircle, ci_pNext), "CMtShape*", "4", "", SMF_DONTCOPY},
      {"ci_afCenter", offsetof(CMtCircle, ci_afCenter), "FLOAT[2]", "5", "", 0},
      {"ci_aiTags", offsetof(CMtCircle, ci_aiTags), "CStaticArray<INDEX>", "6", "", 0},
      {"ci_cNeighbours", offsetof(CMtCircle, ci_cNeighbours), "CDynamicContainer<CMtShape>", "7", "", SMF_TEMPORARY},
  };
  // Seven members are in the table; the eighth is the private ci_idSecret, which offsetof cannot
  // name from here and which is checked separately below.
  ASSERT_EQ(pdts->dst_ctMembers, 8);
  for (INDEX i = 0; i < ARRAYCOUNT(cases); i++) {
    const Case &cs = cases[i];
    SCOPED_TRACE(cs.strName);
    // Taken by position, so the test also fixes that members are kept in the order of the table.
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    EXPECT_STREQ(sm.GetName(), cs.strName);
    EXPECT_EQ(sm.sm_slOffset, SLONG(cs.offset));
    EXPECT_EQ(NameOf(sm.sm_tpType), cs.strType);
    EXPECT_STREQ(sm.sm_idID.ConstData(), cs.strID);
    EXPECT_STREQ(sm.GetLabel(), cs.strLabel);
    EXPECT_EQ(sm.sm_ulFlags, cs.ulFlags);
  }
  // A private member is reached through the declaration's friendship; its offset is where the object keeps it.
  CMtCircle circle;
  const CDataType_StructMember *psm = pdts->FindMember("ci_idSecret");
  ASSERT_NE(psm, nullptr);
  *reinterpret_cast<IDENT *>(reinterpret_cast<UBYTE *>(&circle) + psm->sm_slOffset) = IDENT("hidden");
  // The value was written through the registered offset and is read back through the class's own
  // accessor, so the two agree only if the offset is right.
  EXPECT_STREQ(circle.GetSecret().ConstData(), "hidden");
}

#pragma GCC diagnostic pop

TEST_F(RegistrationTest, CompositeMemberTypesReferToTheirElementsAndAreNotInTheTable) {
  CDataType_Struct *pdts = Struct("CMtCircle");
  ASSERT_NE(pdts, nullptr);
  struct Case {
    const char *strMember;
    DataTypeKind eKind;
    const char *strElement;
    SLONG slSize;
  };
  const Case cases[] = {
      {"ci_pNext", DTT_POINTER, "CMtShape", SLONG(sizeof(CMtShape *))},
      {"ci_afCenter", DTT_ARRAY, "FLOAT", SLONG(sizeof(FLOAT[2]))},
      {"ci_aiTags", DTT_STATICARRAY, "INDEX", SLONG(sizeof(CStaticArray<INDEX>))},
      {"ci_cNeighbours", DTT_DYNAMICCONTAINER, "CMtShape", SLONG(sizeof(CDynamicContainer<CMtShape>))},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strMember);
    CDataType *pdt = pdts->FindMember(cs.strMember)->sm_tpType.tp_pdtType;
    ASSERT_NE(pdt, nullptr) << "a composite is referred to by pointer";
    EXPECT_EQ(pdt->dt_eKind, cs.eKind);
    // The size is that of the member inside the object, not of what it refers to: FLOAT[2] counts
    // both its elements, while a container counts only itself, however many objects it holds.
    EXPECT_EQ(pdt->dt_slSize, cs.slSize);
    EXPECT_EQ(NameOf(*mdtGetTargetRef(pdt)), cs.strElement);
    // Looking the composite up by its own name finds nothing, so the member's type reference is
    // the way to reach it.
    EXPECT_EQ(mdtFindType(pdt->dt_idName), nullptr);
  }
  const CDataType_Array *pdta =
      static_cast<const CDataType_Array *>(pdts->FindMember("ci_afCenter")->sm_tpType.tp_pdtType);
  // FLOAT[2] is one dimension of two elements. The count is asserted first because the next line
  // reads the first dimension.
  ASSERT_EQ(pdta->da_ctDimensions, 1);
  EXPECT_EQ(pdta->da_piDimensions[0], 2);
}

TEST_F(RegistrationTest, OptionsGiveTheOperationMaskAndFlags) {
  struct Case {
    const char *strClass;
    ULONG ulMask;
    ULONG ulAbstract;
  };
  // The rows explain each other's bits. 0x30000B is 0x1, 0x2, 0x8, 0x100000 and 0x200000. CMtShape
  // keeps only delete and most-derived class, 0x2 and 0x8; CMtRawPair lacks just 0x8, the
  // most-derived class. The hook of CMtPart adds 0x80 and that of CMtRing adds 0x80000.
  const Case cases[] = {
      // A creatable class: new, delete, most-derived class, construct, destruct.
      {"CMtCircle", 0x30000B, 0},
      // An abstract class: delete and most-derived class, and the flag.
      {"CMtShape", 0xA, DTF_ABSTRACT},
      // A class declared with neither option keeps the pair that every object needs.
      {"CMtTag", 0xA, 0},
      // A plain record: no most-derived class.
      {"CMtRawPair", 0x300003, 0},
      // A hook adds its flag.
      {"CMtPart", 0x300083, 0},
      {"CMtRing", 0x38000B, 0},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strClass);
    CDataType_Struct *pdts = Struct(cs.strClass);
    ASSERT_NE(pdts, nullptr);
    EXPECT_EQ(pdts->dst_ulOperationMask, cs.ulMask);
    // Only the abstract flag is compared; whatever other flags a type carries are left out of the
    // test.
    EXPECT_EQ(pdts->dt_ulFlags & DTF_ABSTRACT, cs.ulAbstract);
    // Bits 0 to 21 reach up to 0x200000, the highest one in the table. Mask and functions must
    // agree both ways: for CMtShape, with 0xA, only bits 1 and 3 may give a function and the other
    // twenty must give null.
    for (INDEX iBit = 0; iBit < 22; iBit++) {
      const ULONG ulFlag = 1UL << iBit;
      EXPECT_EQ(pdts->GetOperation(ulFlag) != nullptr, (cs.ulMask & ulFlag) != 0) << "flag " << ulFlag;
    }
  }
}

TEST_F(RegistrationTest, ClassesAreCreatedByNameAsTheirOwnClass) {
  const char *astrClasses[] = {"CMtCircle", "CMtRing", "CMtRawPair"};
  for (const char *strClass : astrClasses) {
    SCOPED_TRACE(strClass);
    const CMetaPointer mp = mdtNewObject(strClass);
    ASSERT_TRUE(mp.IsValid());
    EXPECT_EQ(mp.mp_pdtDataType, mdtFindTypeByName(strClass));
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
  const CMetaPointer mpRing = mdtNewObject("CMtRing");
  CMtRing *pRing = static_cast<CMtRing *>(mpRing.mp_pObject);
  EXPECT_FLOAT_EQ(pRing->ri_fInner, 0.5f) << "the constructor ran";
  // The call goes through the root class, so it also shows that the object was constructed as a
  // CMtRing and not merely given the right amount of memory.
  EXPECT_EQ(static_cast<CObject *>(pRing)->mdGetDataType(), mpRing.mp_pdtDataType);
  mdtDeleteValue(mpRing.mp_pdtDataType, mpRing.mp_pObject);
}

TEST_F(RegistrationTest, ClassesWithoutCreationAreNotCreatedByName) {
  // A refusal by name comes back as a pair of nulls and does not throw, unlike mdtNewArray, which
  // throws for CMtShape in ArraysByTypeCarryTheirCount.
  const char *astrClasses[] = {"CMtShape", "CMtTag", "NoSuchClass", ""};
  for (const char *strClass : astrClasses) {
    SCOPED_TRACE(strClass);
    const CMetaPointer mp = mdtNewObject(strClass);
    EXPECT_EQ(mp.mp_pdtDataType, nullptr);
    EXPECT_EQ(mp.mp_pObject, nullptr);
  }
  EXPECT_TRUE(mdtIsAbstract(mdtFindTypeByName("CMtShape")));
  // CMtTag could not be created above and still is not abstract: being abstract and lacking the
  // creation option are two separate states.
  EXPECT_FALSE(mdtIsAbstract(mdtFindTypeByName("CMtTag")));
}

TEST_F(RegistrationTest, CountersOfAClassRiseAndFallWithCreationAndDeletionByName) {
  // A reference to the live counters, while the next line copies them; every later comparison is
  // the difference between the two.
  CAllocationStats &as = *memStatsOf<CMtRing>();
  const CAllocationStats asBefore = as;
  const INDEX ctLiveBefore = CMtCircle::s_ctLive;

  const CMetaPointer mp1 = mdtNewObject("CMtRing");
  const CMetaPointer mp2 = mdtNewObject("CMtRing");
  EXPECT_EQ(as.as_ctObjects, asBefore.as_ctObjects + 2);
  EXPECT_EQ(as.as_slBytes, asBefore.as_slBytes + 2 * ULONG(sizeof(CMtRing)));
  // The live count of CMtCircle rises for rings as well, so it shows that constructors ran, apart
  // from what the allocation counters say.
  EXPECT_EQ(CMtCircle::s_ctLive, ctLiveBefore + 2);

  // Deleted through the base class's description: the object's own class is what is discharged.
  mdtDeleteValue(mdtFindTypeByName("CMtShape"), static_cast<CMtShape *>(static_cast<CMtRing *>(mp1.mp_pObject)));
  EXPECT_EQ(as.as_ctObjects, asBefore.as_ctObjects + 1);
  mdtDeleteValue(mp2.mp_pdtDataType, mp2.mp_pObject);
  EXPECT_EQ(as.as_ctObjects, asBefore.as_ctObjects);
  EXPECT_EQ(as.as_slBytes, asBefore.as_slBytes);
  // This counter rises on deletion too: two creations and two deletions make four, although the
  // object count is back where it began.
  EXPECT_EQ(as.as_ctOperations, asBefore.as_ctOperations + 4);
  EXPECT_EQ(CMtCircle::s_ctLive, ctLiveBefore);
}

TEST_F(RegistrationTest, ArraysByTypeCarryTheirCount) {
  CDataType *pdt = mdtFindTypeByName("CMtCircle");
  CAllocationStats &as = *memStatsOf<CMtCircle>();
  const CAllocationStats asBefore = as;
  const INDEX ctLiveBefore = CMtCircle::s_ctLive;

  const CMetaPointer mp = mdtNewArray(pdt, 3);
  EXPECT_EQ(mp.mp_pdtDataType, pdt);
  // The count is found from the address alone, which is why mdtDeleteArray below is not told how
  // many elements there are.
  EXPECT_EQ(mdArrayCount(mp.mp_pObject), 3);
  EXPECT_EQ(as.as_ctObjects, asBefore.as_ctObjects + 3);
  // Three objects in one block: the object counter rises by three and the array counter by one.
  EXPECT_EQ(as.as_ctArrays, asBefore.as_ctArrays + 1);
  EXPECT_EQ(CMtCircle::s_ctLive, ctLiveBefore + 3);
  mdtDeleteArray(pdt, mp.mp_pObject);
  EXPECT_EQ(as.as_ctObjects, asBefore.as_ctObjects);
  EXPECT_EQ(as.as_ctArrays, asBefore.as_ctArrays);
  EXPECT_EQ(CMtCircle::s_ctLive, ctLiveBefore);

  // A typedef makes arrays of what it names, paired with itself.
  CDataType *pdtIndex = mdtFindTypeByName("INDEX");
  const CMetaPointer mpIndices = mdtNewArray(pdtIndex, 4);
  EXPECT_EQ(mpIndices.mp_pdtDataType, pdtIndex);
  EXPECT_EQ(mdArrayCount(mpIndices.mp_pObject), 4);
  // Made as INDEX and deleted as SLONG, the type it names: either description must lead to the
  // same elements.
  mdtDeleteArray(mdtFindTypeByName("SLONG"), mpIndices.mp_pObject);

  try {
    mdtNewArray(mdtFindTypeByName("CMtShape"), 2);
    FAIL() << "an abstract class has no arrays";
  } catch (const CException &ex) {
    // The text is compared as well, so that a CException thrown for another reason does not pass.
    EXPECT_STREQ(ex.GetMessage(), "Cannot create objects of type CMtShape.");
  }
}

TEST_F(RegistrationTest, AnEnumerationHasItsValuesInDeclarationOrder) {
  CDataType *pdt = mdtFindTypeByName("EMtColor");
  ASSERT_NE(pdt, nullptr);
  ASSERT_EQ(pdt->dt_eKind, DTT_VALUEFIELD);
  // Valid only because the kind was asserted just above.
  const CDataType_ValueField *pdtvf = static_cast<CDataType_ValueField *>(pdt);
  EXPECT_EQ(pdt->dt_iFormat, 0);
  EXPECT_EQ(pdt->dt_slSize, 4);
  EXPECT_EQ(pdtvf->dvf_bFlagSet, FALSE);
  struct Case {
    INDEX iValue;
    const char *strName;
    const char *strDisplayName;
  };
  const Case cases[] = {{1, "MTC_RED", "Red"}, {2, "MTC_GREEN", ""}, {4, "MTC_BLUE", "Blue"}};
  ASSERT_EQ(pdtvf->dvf_ctEntries, ARRAYCOUNT(cases));
  for (INDEX i = 0; i < ARRAYCOUNT(cases); i++) {
    EXPECT_EQ(pdtvf->dvf_pEntries[i].vfe_iValue, cases[i].iValue);
    EXPECT_STREQ(pdtvf->dvf_pEntries[i].vfe_strName.ConstData(), cases[i].strName);
    EXPECT_STREQ(pdtvf->dvf_pEntries[i].vfe_strDisplayName.ConstData(), cases[i].strDisplayName);
  }

  struct Lookup {
    INDEX iValue;
    const char *strExpected;
  };
  // Three cases share the empty answer: 2 has an entry without a display name, while 3 and 0 have
  // no entry at all. The value 3 is not put together from 1 and 2, since this enumeration is not a
  // flag set. A caller therefore cannot tell an unnamed value from an unknown one.
  const Lookup lookups[] = {{4, "Blue"}, {1, "Red"}, {2, ""}, {3, ""}, {0, ""}};
  for (const Lookup &lk : lookups) {
    EXPECT_STREQ(mdtGetValueDisplayName(IDENT("EMtColor"), lk.iValue).ConstData(), lk.strExpected) << lk.iValue;
  }
  EXPECT_STREQ(mdtGetValueDisplayName(IDENT("CMtCircle"), 1).ConstData(), "") << "not an enumeration";
}

TEST_F(RegistrationTest, RegistrationsOfAModuleRunOnceInLinkOrder) {
  g_astrOrder.clear();
  // Both registrations must still be waiting here. As each runs once in the life of the process,
  // no other test may run the module MetaTestOrder.
  EXPECT_EQ(mdCountRegistrations("MetaTestOrder"), 2);
  EXPECT_EQ(mdRunRegistrations("MetaTestOrder"), 2);
  EXPECT_EQ(g_astrOrder, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(mdRunRegistrations("MetaTestOrder"), 0) << "a registration never runs twice";
  EXPECT_EQ(mdRunRegistrations("NoSuchModule"), 0);
  // Still two entries: neither the repeated run nor the unknown module called anything, and the
  // registration of MetaTestOther was left alone.
  EXPECT_EQ(g_astrOrder.size(), 2u);
}

TEST_F(RegistrationTest, TheTestModuleRegisteredEveryDeclaration) {
  // Every declared class left its static type variable set to its registered description.
  CDataType *apdtStatic[] = {CMtShape::md_pdtClassType,  CMtCircle::md_pdtClassType,  CMtRing::md_pdtClassType,
                             CMtTag::md_pdtClassType,    CMtRawPair::md_pdtClassType, CMtPadded::md_pdtClassType,
                             CMtNamed::md_pdtClassType,  CMtPart::md_pdtClassType,    CMtHolder::md_pdtClassType,
                             CMtTemporary::md_pdtClassType, CMtHolderBase::md_pdtClassType};
  for (CDataType *pdt : apdtStatic) {
    ASSERT_NE(pdt, nullptr);
    // The way back by name has to end at the same description, so the static variable and the type
    // table never hold two different ones.
    EXPECT_EQ(mdtFindType(pdt->dt_idName), pdt);
  }
}
