/*
 * Exercises the table of registered types: references that resolve by name, lookups by name and
 * alias, walks along base classes, and the type operations found through those walks. Tests add
 * throwaway structs to the table beside the shared test classes and then query both. Many of these
 * structs are never removed, so a test looks at its own names or compares counts taken within
 * itself. Types that a test unregisters are either deleted by it or put back.
 */
#include "core/meta/TypeTable.h"

#include "core/base/Exception.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "core/meta/tests/MetaTestClasses.h"
#include "core/meta/tests/MetaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// There is no cleanup after a test, and what it leaves registered may still be there for the next
// one. New tests should therefore use type names of their own.
class TypeTableTest : public testing::Test {
protected:
  void SetUp() override { mtSetUpTypes(); }
};

std::vector<std::string> NamesOf(const CStaticStackArray<CDataType *> &apdt) {
  std::vector<std::string> astr;
  for (CDataType *pdt : apdt) astr.push_back(pdt->GetNameText());
  return astr;
}

// Keeps only the names that a test is about.
std::vector<std::string> Only(const std::vector<std::string> &astr, const std::string &strPrefix) {
  std::vector<std::string> astrKept;
  for (const std::string &str : astr) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and not for text anywhere in the name.
    if (str.rfind(strPrefix, 0) == 0) astrKept.push_back(str);
  }
  return astrKept;
}

// Adds 100 to the member, so a result shows both that the hook ran and that it was given the right
// member.
INDEX PreChange(CDataType *, void *, CDataType *, void *pMember) { return *static_cast<INDEX *>(pMember) + 100; }

} // namespace

TEST_F(TypeTableTest, AReferenceByNameResolvesOnceTheTypeIsRegistered) {
  const CTypePtr tp("TtLate");
  EXPECT_EQ(tp.GetType(), nullptr);
  EXPECT_STREQ(tp.GetName().ConstData(), "TtLate");
  // The reference was made before this type existed and asked for it once in vain. That failed
  // lookup must not be remembered.
  CDataType_Struct *pdts = mtRegisterStruct("TtLate", nullptr, 4, {});
  EXPECT_EQ(tp.GetType(), pdts);
  EXPECT_EQ(tp.tp_pdtType, pdts) << "the pointer is cached";
  // Once resolved it is never looked up again, even when the name goes away.
  mdtUnregisterType(pdts);
  // The reference holds a bare pointer, so the description may be deleted only after its last use
  // here.
  EXPECT_EQ(tp.GetType(), pdts);
  EXPECT_EQ(tp.Resolve(), pdts);
  mdtDeleteType(pdts);
}

TEST_F(TypeTableTest, ReferencesOfEachForm) {
  CDataType *pdtFloat = mdtFindTypeByName("FLOAT");
  struct Case {
    const char *strForm;
    CTypePtr tp;
    const char *strName;
    bool bEmpty;
  };
  // The cast on the null text picks the constructor that takes a name, since a bare nullptr would
  // fit the one taking a description as well.
  const Case cases[] = {
      {"empty", CTypePtr(), "", true},
      {"null text", CTypePtr(static_cast<const char *>(nullptr)), "", true},
      {"empty text", CTypePtr(""), "", true},
      {"name", CTypePtr("FLOAT"), "FLOAT", false},
      {"description", CTypePtr(pdtFloat), "FLOAT", false},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strForm);
    EXPECT_STREQ(cs.tp.GetName().ConstData(), cs.strName);
    EXPECT_EQ(cs.tp.IsEmpty(), cs.bEmpty);
    EXPECT_EQ(cs.tp.GetType(), cs.bEmpty ? nullptr : pdtFloat);
  }
}

TEST_F(TypeTableTest, ResolvingWhatIsNotThereThrows) {
  struct Case {
    CTypePtr tp;
    const char *strMessage;
  };
  const Case cases[] = {
      {CTypePtr("TtNowhere"), "Cannot resolve type 'TtNowhere'"},
      {CTypePtr(), "Cannot resolve type ''"},
  };
  for (const Case &cs : cases) {
    try {
      cs.tp.Resolve();
      // Reached only when Resolve returns, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no exception for " << cs.strMessage;
    } catch (const CException &ex) {
      EXPECT_STREQ(ex.GetMessage(), cs.strMessage);
    }
  }
}

TEST_F(TypeTableTest, TheLaterOfTwoNamesakesIsFoundUntilItIsUnregistered) {
  CDataType_Struct *pdtsFirst = mtRegisterStruct("TtTwice", nullptr, 4, {});
  CDataType_Struct *pdtsSecond = mtRegisterStruct("TtTwice", nullptr, 8, {});
  EXPECT_EQ(mdtFindTypeByName("TtTwice"), pdtsSecond);
  EXPECT_EQ(Only(NamesOf(mdtGetTypeTable()), "TtTwice").size(), 2u) << "both stay in the list";
  mdtUnregisterType(pdtsSecond);
  // Registering a namesake hides the earlier type without replacing it, so removing the later one
  // brings the first back.
  EXPECT_EQ(mdtFindTypeByName("TtTwice"), pdtsFirst);
  // Unregistering again, or a type never registered, changes nothing.
  const INDEX ctTypes = mdtGetTypeTable().Count();
  mdtUnregisterType(pdtsSecond);
  CDataType_Struct dtsStranger;
  mdtUnregisterType(&dtsStranger);
  EXPECT_EQ(mdtGetTypeTable().Count(), ctTypes);
  EXPECT_EQ(mdtFindTypeByName("TtTwice"), pdtsFirst);
  // An unregistered description belongs to the test, while the first one stays in the table.
  mdtDeleteType(pdtsSecond);
}

TEST_F(TypeTableTest, LookupsOfNothingFindNothing) {
  EXPECT_EQ(mdtFindTypeByName(nullptr), nullptr);
  EXPECT_EQ(mdtFindTypeByName(""), nullptr);
  EXPECT_EQ(mdtFindTypeByName("TtNeverRegistered"), nullptr);
  EXPECT_EQ(mdtFindTypeByAliasName(nullptr), nullptr);
  // An empty text must not match a type that merely has no alias.
  EXPECT_EQ(mdtFindTypeByAliasName(""), nullptr);
}

TEST_F(TypeTableTest, AStructIsFoundByItsPersistentAlias) {
  CDataType *pdtRing = mdtFindTypeByName("CMtRing");
  EXPECT_EQ(mdtFindTypeByAliasName("MTRING"), pdtRing);
  EXPECT_EQ(mdtFindTypeByAlias(IDENT("MTRING")), pdtRing);
  EXPECT_EQ(mdtFindTypeByName("MTRING"), nullptr) << "the alias is not a name";
  EXPECT_EQ(mdtFindTypeByAliasName("CMtRing"), nullptr) << "the name is not an alias";
  mdtUnregisterType(pdtRing);
  EXPECT_EQ(mdtFindTypeByAliasName("MTRING"), nullptr);
  // Other tests share this class, so it has to go back. Registered last, it still comes after
  // CMtCircle, the order that DerivedTypesInRegistrationOrder expects.
  mdtRegisterType(pdtRing);
}

TEST_F(TypeTableTest, DerivationFollowsTheBaseChain) {
  CDataType *pdtObject = mdtFindTypeByName("CObject");
  CDataType *pdtShape = mdtFindTypeByName("CMtShape");
  CDataType *pdtCircle = mdtFindTypeByName("CMtCircle");
  CDataType *pdtRing = mdtFindTypeByName("CMtRing");
  CDataType *pdtTag = mdtFindTypeByName("CMtTag");
  CDataType *pdtColor = mdtFindTypeByName("EMtColor");
  struct Case {
    CDataType *pdtA;
    CDataType *pdtB;
    BOOL bDerived;
  };
  // A struct counts as derived from itself, but an enumeration does not, because only structs have
  // a base chain. Null on either side gives FALSE.
  const Case cases[] = {
      {pdtRing, pdtShape, TRUE},   {pdtRing, pdtObject, TRUE}, {pdtCircle, pdtCircle, TRUE},
      {pdtShape, pdtCircle, FALSE}, {pdtTag, pdtShape, FALSE}, {pdtColor, pdtColor, FALSE},
      {pdtColor, pdtObject, FALSE}, {nullptr, pdtShape, FALSE}, {pdtRing, nullptr, FALSE},
  };
  for (const Case &cs : cases) {
    EXPECT_EQ(mdtIsDerivedFrom(cs.pdtA, cs.pdtB), cs.bDerived)
        << (cs.pdtA ? cs.pdtA->GetNameText() : "null") << " from " << (cs.pdtB ? cs.pdtB->GetNameText() : "null");
  }
  // The common base may be one of the two types: CMtRing derives from CMtCircle, so the answer is
  // CMtCircle itself.
  EXPECT_EQ(mdtGetCommonBase(pdtRing, pdtCircle), pdtCircle);
  EXPECT_EQ(mdtGetCommonBase(pdtRing, pdtTag), pdtObject);
  EXPECT_EQ(mdtGetCommonBase(pdtColor, pdtTag), nullptr);
}

TEST_F(TypeTableTest, ABaseRegisteredLaterAndACounterpartCountForDerivation) {
  // The base is given by name before it is registered, so the derivation can be followed only once
  // the next line has run.
  CDataType_Struct *pdtsDerived = mtRegisterStruct("TtLateDerived", "TtLateBase", 8, {});
  CDataType_Struct *pdtsBase = mtRegisterStruct("TtLateBase", nullptr, 4, {});
  EXPECT_TRUE(mdtIsDerivedFrom(pdtsDerived, pdtsBase));

  // A description read from a file, linked to the registered one, counts as it.
  CDataType_Struct *pdtsFile = memNew<CDataType_Struct>("TtLateBase", 1, nullptr, CTypePtr(), 0, nullptr, 0, nullptr,
                                                        0UL, DTF_FROMFILE, 4, 0, nullptr);
  // Both directions are set by hand, because this description does not pass through the linking
  // done for files.
  pdtsFile->dt_pdtCounterpart = pdtsBase;
  pdtsBase->dt_pdtCounterpart = pdtsFile;
  EXPECT_TRUE(mdtIsDerivedFrom(pdtsDerived, pdtsFile));
  EXPECT_TRUE(mdtIsDerivedFrom(pdtsFile, pdtsBase));
  mdtDeleteType(pdtsFile);
  // Deleting the file's description makes the registered type its own counterpart again, so no
  // pointer to freed memory stays behind.
  EXPECT_EQ(pdtsBase->dt_pdtCounterpart, pdtsBase);
}

TEST_F(TypeTableTest, ABaseChainThatLoopsEndsWithAReport) {
  // A names B and B names A. The loop closes when the second is registered, and both walks below
  // must still come to an end.
  CDataType_Struct *pdtsA = mtRegisterStruct("TtLoopA", "TtLoopB", 4, {});
  mtRegisterStruct("TtLoopB", "TtLoopA", 4, {});
  CDataType_Struct *pdtsOther = mtRegisterStruct("TtLoopOther", nullptr, 4, {});
  CCodeGuardCounter cgc;
  // This type lies outside the loop, so the search can't stop early by finding it.
  EXPECT_FALSE(mdtIsDerivedFrom(pdtsA, pdtsOther));
  EXPECT_EQ(mdtFindOperation(pdtsA, 0), nullptr);
  // Two walks meet the loop, but one report is enough; the test does not ask for one from each.
  EXPECT_GE(cgc.Count(), 1);
}

TEST_F(TypeTableTest, DerivedTypesInRegistrationOrder) {
  CDataType *pdtShape = mdtFindTypeByName("CMtShape");
  // The caller owns the returned list and frees it with memDelete. The list holds pointers only,
  // so the types themselves stay.
  CStaticStackArray<CDataType *> *papdtAll = mdtGetDerivedTypes(pdtShape);
  CStaticStackArray<CDataType *> *papdtCreatable = mdtGetCreatableDerivedTypes(pdtShape);
  // The type asked about is in its own list. The creatable list leaves CMtShape out.
  EXPECT_EQ(Only(NamesOf(*papdtAll), "CMt"), (std::vector<std::string>{"CMtShape", "CMtCircle", "CMtRing"}));
  EXPECT_EQ(Only(NamesOf(*papdtCreatable), "CMt"), (std::vector<std::string>{"CMtCircle", "CMtRing"}));
  memDelete(papdtAll);
  memDelete(papdtCreatable);
  CStaticStackArray<CDataType *> *papdtOfEnum = mdtGetDerivedTypes(mdtFindTypeByName("EMtColor"));
  // A type that is not a struct still gets a list, an empty one that must be freed like the
  // others.
  EXPECT_EQ(papdtOfEnum->Count(), 0);
  memDelete(papdtOfEnum);
}

TEST_F(TypeTableTest, TheMostDerivedClassComesFromTheObject) {
  CMtRing ring;
  CMtShape *pShape = &ring;
  CDataType *pdtShape = mdtFindTypeByName("CMtShape");
  const CMetaPointer mp = mdtGetMostDerived(pdtShape, pShape);
  EXPECT_EQ(mp.mp_pdtDataType, mdtFindTypeByName("CMtRing"));
  // The object's address is checked along with its type, since the two are only of use as a
  // matching pair.
  EXPECT_EQ(mp.mp_pObject, static_cast<void *>(&ring));
  // Unchanged: a null object, a type without the operation.
  EXPECT_EQ(mdtGetMostDerived(pdtShape, nullptr).mp_pdtDataType, pdtShape);
  CDataType *pdtPair = mdtFindTypeByName("CMtRawPair");
  CMtRawPair pair;
  EXPECT_EQ(mdtGetMostDerived(pdtPair, &pair).mp_pdtDataType, pdtPair);
}

TEST_F(TypeTableTest, AnOperationIsFoundOnTheTypeOrUpItsBases) {
  CDataTypeFunctions *pdtfRoot = mdNewOperations({{DTFN_PRECHANGE, &PreChange}});
  CDataType_Struct *pdtsRoot = mtRegisterStruct("TtOpRoot", nullptr, 4, {});
  pdtsRoot->dt_pdtfFunctions = pdtfRoot;
  CDataType_Struct *pdtsMiddle = mtRegisterStruct("TtOpMiddle", "TtOpRoot", 4, {});
  pdtsMiddle->dt_pdtfFunctions = mdNewOperations({}); // a table with the slot empty
  CDataType_Struct *pdtsLeaf = mtRegisterStruct("TtOpLeaf", "TtOpMiddle", 4, {});

  const INDEX iSlot = dtfSlotOf(DTFN_PRECHANGE);
  // The search starts at the leaf, passes the empty slot of the middle type and ends at the root.
  // A table without the operation must not stop it.
  EXPECT_EQ(mdtFindOperation(pdtsLeaf, iSlot), reinterpret_cast<FTypeFunction>(&PreChange));
  EXPECT_EQ(mdtFindOperation(pdtsLeaf, dtfSlotOf(DTFN_POSTLOAD)), nullptr);
  EXPECT_EQ(mdtFindOperation(nullptr, iSlot), nullptr);
  // A type that is not a struct has no bases to search.
  EXPECT_EQ(mdtFindOperation(mdtFindTypeByName("INDEX"), dtfSlotOf(DTFN_NEW)), nullptr);

  INDEX iMember = 5;
  // The hook reads only the member, so the object and the other type may be null: 5 + 100 gives
  // 105.
  EXPECT_EQ(mdtCallPreChange(pdtsLeaf, nullptr, nullptr, &iMember), 105);
  EXPECT_EQ(mdtCallPostChange(pdtsLeaf, nullptr, nullptr, &iMember), 0) << "no hook gives 0";
}

TEST_F(TypeTableTest, AnObjectDescribesItselfOrItsClass) {
  CMtRing ring;
  CMtCircle circle;
  CMtTag tag;
  struct Case {
    const char *strCase;
    const char *strType;
    void *pObject;
    const char *strExpected;
  };
  // The object is held as a bare pointer, so it must be an address of the type named beside it;
  // that is why the ring is first cast to CMtShape in the second row. A describe operation wins
  // over the display name, and without either the text is empty.
  const Case cases[] = {
      {"own describe operation", "CMtRing", &ring, "ring"},
      {"found through the most derived class", "CMtShape", static_cast<CMtShape *>(&ring), "ring"},
      {"the display name", "CMtCircle", &circle, "Circle"},
      {"neither", "CMtTag", &tag, ""},
      {"no object: the class's display name", "CMtCircle", nullptr, "Circle"},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strCase);
    EXPECT_STREQ(mdtGetObjectDescription(mdtFindTypeByName(cs.strType), cs.pObject).ConstData(), cs.strExpected);
  }
}

TEST_F(TypeTableTest, APairIsMadeFromATypeName) {
  CMtTag tag;
  const CMetaPointer mp("CMtTag", &tag);
  EXPECT_EQ(mp.mp_pdtDataType, mdtFindTypeByName("CMtTag"));
  EXPECT_TRUE(mp.IsValid());
  // A real object does not make the pair valid when its type name is unknown.
  EXPECT_FALSE(CMetaPointer("TtNoSuchType", &tag).IsValid());
  EXPECT_FALSE(CMetaPointer().IsValid());
}
