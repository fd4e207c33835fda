/*
 * Checks CVariant as a holder of one value of many kinds: what it stores, prints and reports as
 * its type, and how it copies. A table of kinds drives the first test, which puts each of them
 * through the same checks; the later tests build their own values for fallbacks, registration and
 * the lifetime of objects. Handles and raw pointers in a variant do not own their objects, so the
 * tests delete these by hand, often midway to see how the variant reacts. Resources are counted by
 * reference instead.
 */
#include "VariantTestClasses.h"

#include "core/base/Memory.h"
#include "core/base/Rotation.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "core/resources/Variant.h"
#include "core/resources/VariantImp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

namespace {

class VariantTest : public ::testing::Test {
protected:
  void SetUp() override { vtSetUp(); }
};


// Turns a null type into "", so the tables can write "no type" as an empty string and compare it
// like any other name.
const char *NameOf(const CDataType *pdt) { return pdt != nullptr ? pdt->GetNameText() : ""; }

// The address part of a handle's or pair's text, read back.
uintptr_t AddressIn(const std::string &strText, const std::string &strTypePart) {
  // The search is limited to position 0, so this is a prefix test. Text of another form gives the
  // value with all bits set, which will not match the address of a test object.
  if (strText.rfind(strTypePart + "0x", 0) != 0) return ~uintptr_t(0);
  // Skips the type part and the two characters of "0x". For "CVtShape: 0x1A2B40" the digits are
  // read from "1A2B40".
  return uintptr_t(std::strtoull(strText.c_str() + strTypePart.size() + 2, nullptr, 16));
}

// One row for each kind of value, with everything the generic test expects of it.
struct KindCase {
  const char *kc_strName;
  // A function and not a ready variant, so the value is made inside the test, after SetUp, and not
  // while the program's static objects are being initialised.
  std::function<CVariant()> kc_pfMake;
  // Decides more than the class check: the array flag and the expected answer of each kind test
  // are derived from this name too.
  const char *kc_strImpClass;
  bool kc_bValid;
  const char *kc_strText;
  const char *kc_strValueType; // "" for none
};

// Holding a kind and being valid are separate: an empty string is valid, but an empty handle,
// pair, resource or handle array keeps its kind and is not. Such empty values also report no value
// type. NaN and infinity have fixed spellings of their own, and rotations print as three angles
// and not as four components.
const KindCase g_akcKinds[] = {
    {"void", [] { return CVariant(); }, "CVariantImpVoid", false, "", ""},
    {"INDEX", [] { return CVariant::FromINDEX(42); }, "CVariantImpINDEX", true, "42", "INDEX"},
    {"negative INDEX", [] { return CVariant::FromINDEX(-7); }, "CVariantImpINDEX", true, "-7", "INDEX"},
    {"FLOAT", [] { return CVariant::FromFLOAT(3.5f); }, "CVariantImpFLOAT", true, "3.5", "FLOAT"},
    {"negative FLOAT", [] { return CVariant::FromFLOAT(-0.25f); }, "CVariantImpFLOAT", true, "-0.25", "FLOAT"},
    {"NaN FLOAT", [] { return CVariant::FromFLOAT(std::numeric_limits<FLOAT>::quiet_NaN()); }, "CVariantImpFLOAT", true,
     "1.#QNAN", "FLOAT"},
    {"infinite FLOAT", [] { return CVariant::FromFLOAT(std::numeric_limits<FLOAT>::infinity()); }, "CVariantImpFLOAT",
     true, "+1.#INF", "FLOAT"},
    {"string", [] { return CVariant::FromString("Hello"); }, "CVariantImpString", true, "Hello", "CString"},
    {"empty string", [] { return CVariant::FromString(""); }, "CVariantImpString", true, "", "CString"},
    {"vector", [] { return CVariant::FromV3f(Vector3f{1.0f, -2.0f, 0.5f}); }, "CVariantImpV3f", true, "1, -2, 0.5",
     "Vector3f"},
    {"quaternion", [] { return CVariant::FromQ(Quaternion4f::Identity()); }, "CVariantImpQ", true, "0, 0, 0",
     "Quaternion4f"},
    {"placement",
     [] {
       // The rotation comes first in the structure but second in the text, so the expected string
       // starts with the position.
       return CVariant::FromQV(QuatVect{Quaternion4f::Identity(), Vector3f{1.0f, 2.0f, 3.0f}});
     },
     "CVariantImpQV", true, "Pos = 1, 2, 3 Rot = 0, 0, 0", "QuatVect"},
    {"empty handle", [] { return CVariant::FromHandle(CMetaHandle()); }, "CVariantImpHANDLE", false,
     "NULL data type: 0x000000", ""},
    {"empty pair", [] { return CVariant::FromMetaPointer(CMetaPointer()); }, "CVariantImpMetaPointer", false,
     "NULL data type: 0x000000", ""},
    {"null resource", [] { return CVariant::FromResourcePointer(Ptr<CResource>()); }, "CVariantImpResourcePointer",
     false, "NULL resource.", ""},
    {"empty handle array", [] { return CVariant::FromObjects(CStaticStackArray<CObject *>()); },
     "CVariantImpMetaHandleArray", false, "Meta handle array: 0 members, 0 are valid", ""},
};

} // namespace

TEST_F(VariantTest, EveryKindIsHeldPrintedAndCopied) {
  for (const KindCase &kc : g_akcKinds) {
    SCOPED_TRACE(kc.kc_strName);
    const CVariant vnt = kc.kc_pfMake();
    EXPECT_STREQ(ImpClassOf(vnt), kc.kc_strImpClass);
    // The cast to bool lets any nonzero answer count as true.
    EXPECT_EQ(bool(vnt.IsValid()), kc.kc_bValid);
    EXPECT_STREQ(vnt.ToString().ConstData(), kc.kc_strText);
    EXPECT_STREQ(NameOf(vnt.GetImplementation()->GetValueType()), kc.kc_strValueType);
    // The handle array is the single kind that calls itself an array, even when it is empty.
    EXPECT_EQ(bool(vnt.GetImplementation()->IsArray()), std::strcmp(kc.kc_strImpClass, "CVariantImpMetaHandleArray") == 0);

    // Exactly the kind test of its own class answers (vectors, quaternions and placements have none).
    const std::string strClass = kc.kc_strImpClass;
    EXPECT_EQ(bool(vnt.IsVoid()), strClass == "CVariantImpVoid");
    EXPECT_EQ(bool(vnt.IsINDEX()), strClass == "CVariantImpINDEX");
    EXPECT_EQ(bool(vnt.IsFLOAT()), strClass == "CVariantImpFLOAT");
    EXPECT_EQ(bool(vnt.IsString()), strClass == "CVariantImpString");
    EXPECT_EQ(bool(vnt.IsHANDLE()), strClass == "CVariantImpHANDLE");
    EXPECT_EQ(bool(vnt.IsMetaPointer()), strClass == "CVariantImpMetaPointer");
    EXPECT_EQ(bool(vnt.IsResourcePointer()), strClass == "CVariantImpResourcePointer");
    EXPECT_EQ(bool(vnt.IsMetaHandleArray()), strClass == "CVariantImpMetaHandleArray");

    // A copy holds a value of its own.
    const CVariant vntCopy(vnt);
    EXPECT_NE(vntCopy.GetImplementation(), vnt.GetImplementation());
    EXPECT_STREQ(ImpClassOf(vntCopy), kc.kc_strImpClass);
    EXPECT_STREQ(vntCopy.ToString().ConstData(), kc.kc_strText);
    // Starts as another kind, so the assignment has to replace the implementation object and not
    // just the value inside it.
    CVariant vntAssigned = CVariant::FromINDEX(1);
    vntAssigned = vnt;
    EXPECT_STREQ(ImpClassOf(vntAssigned), kc.kc_strImpClass);
    EXPECT_STREQ(vntAssigned.ToString().ConstData(), kc.kc_strText);
  }
}

TEST_F(VariantTest, ACopiedStringIsIndependentOfItsSource) {
  const CVariant vntFirst = CVariant::FromString("first");
  CVariant vntCopy = vntFirst;
  // Gives the copy a new value while the source is still in use; if the two shared one
  // implementation, the source could change as well.
  vntCopy = CVariant::FromString("second");
  EXPECT_STREQ(vntFirst.GetString().ConstData(), "first");
  EXPECT_STREQ(vntCopy.GetString().ConstData(), "second");

  // The reference makes both sides of the assignment the same object. An operator that dropped its
  // old value before copying the new one would lose "second" here.
  CVariant &vntSame = vntCopy;
  vntCopy = vntSame;
  EXPECT_STREQ(vntCopy.GetString().ConstData(), "second") << "assigning a variant to itself keeps it";
}

TEST_F(VariantTest, GettersOfAnotherKindGiveTheirFallbacks) {
  const CVariant vntFloat = CVariant::FromFLOAT(2.5f);
  // 2.5 is not turned into 2. Conversion belongs to the function call code, and a getter of
  // another kind gives its fixed fallback.
  EXPECT_EQ(vntFloat.GetINDEX(), 0) << "no conversion in the getters";
  EXPECT_STREQ(vntFloat.GetString().ConstData(), "");
  EXPECT_TRUE(vntFloat.GetHandle().IsEmpty());
  EXPECT_FALSE(vntFloat.GetMetaPointer().IsValid());
  EXPECT_EQ(vntFloat.GetMetaPointer().mp_pdtDataType, nullptr);
  EXPECT_EQ(vntFloat.GetResourcePointer().Get(), nullptr);
  EXPECT_EQ(vntFloat.GetV3f(), Vector3f());
  // The fallback for rotations is the identity and not four zeros, so a caller gets a usable
  // rotation. The placement below does the same.
  EXPECT_EQ(vntFloat.GetQ(), Quaternion4f::Identity());
  EXPECT_EQ(vntFloat.GetQV(), QuatVect::Identity());
  EXPECT_EQ(CVariant::GetMetaHandleCount(vntFloat), 0);
  EXPECT_EQ(CVariant::GetObjects(vntFloat).Count(), 0);
  const CStaticStackArray<CMetaHandle> amh = CVariant::GetMetaHandleArray(vntFloat);
  EXPECT_EQ(amh.Count(), 0);
  // The fallback array is empty, but its grow step is set, which is part of what a caller
  // receives.
  EXPECT_EQ(amh.ssa_ctGrowStep, 16);

  EXPECT_EQ(CVariant::FromINDEX(7).GetFLOAT(), 0.0f);
  EXPECT_EQ(CVariant::FromINDEX(7).GetINDEX(), 7);
  EXPECT_EQ(CVariant::FromFLOAT(2.5f).GetFLOAT(), 2.5f);
}

TEST_F(VariantTest, KindsMadeByTheMetadataHoldTheirDefaults) {
  // Made by type name, the object has just its default value, which the From functions replace
  // straight away. The caller owns it and deletes it below.
  CVariantImpINDEX *pviIndex = static_cast<CVariantImpINDEX *>(mdtNewObject(CTypePtr("CVariantImpINDEX")).mp_pObject);
  ASSERT_NE(pviIndex, nullptr);
  // The default is -1 and not 0, so an INDEX made this way differs from FromINDEX(0), which the
  // line after the deletion checks.
  EXPECT_EQ(pviIndex->vi_iValue, -1);
  memDeleteObject(pviIndex);
  EXPECT_EQ(CVariant::FromINDEX(0).GetINDEX(), 0);

  CVariantImpQ *pviQ = static_cast<CVariantImpQ *>(mdtNewObject(CTypePtr("CVariantImpQ")).mp_pObject);
  ASSERT_NE(pviQ, nullptr);
  EXPECT_EQ(pviQ->vi_qValue, Quaternion4f::Identity());
  memDeleteObject(pviQ);

  CVariantImpQV *pviQV = static_cast<CVariantImpQV *>(mdtNewObject(CTypePtr("CVariantImpQV")).mp_pObject);
  ASSERT_NE(pviQV, nullptr);
  EXPECT_EQ(pviQV->vi_qvValue, QuatVect::Identity());
  memDeleteObject(pviQV);

  const CMetaPointer mpVariant = mdtNewObject(CTypePtr("CVariant"));
  ASSERT_NE(mpVariant.mp_pObject, nullptr);
  EXPECT_TRUE(static_cast<CVariant *>(mpVariant.mp_pObject)->IsVoid());
  // The variant is deleted through the function table of the type that came back with it, so
  // creation and deletion both go through the metadata.
  mpVariant.mp_pdtDataType->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(mpVariant.mp_pdtDataType,
                                                                            mpVariant.mp_pObject, -1);
}

TEST_F(VariantTest, TheKindsAreRegisteredAsDescribed) {
  // One registered class for each row. An empty strMember means that no members are expected, and
  // the columns after it are then not looked at.
  struct Case {
    const char *strClass;
    INDEX iFormat;
    const char *strDisplayName;
    ULONG ulMask;
    const char *strMember; // "" for none
    const char *strMemberType;
    const char *strLabel;
    ULONG ulMemberFlags;
  };
  // The classes that hold a value list a single member, with two exceptions: CVariantImpVoid has
  // nothing to hold, and CVariantImpMetaPointer registers none. A change to a registration has to
  // be repeated in its row here.
  const Case cases[] = {
      {"CVariant", 1, "", 0x30000B, "vnt_pviVariantImp", "CVariantImp*", "Implementation",
       SMF_NEW | SMF_DELETE | SMF_AUTOEXPAND | SMF_OWNED},
      {"CVariantImp", 1, "", 0xA, "", "", "", 0},
      {"CVariantImpVoid", 1, "", 0x30000B, "", "", "", 0},
      {"CVariantImpINDEX", 1, "INDEX", 0x30000B, "vi_iValue", "INDEX", "Index value", 0},
      {"CVariantImpFLOAT", 1, "FLOAT", 0x30000B, "vi_fValue", "FLOAT", "Float value", 0},
      {"CVariantImpString", 1, "String", 0x30000B, "vi_strString", "CString", "String", 0},
      {"CVariantImpHANDLE", 2, "Handle", 0x30000B, "vi_mh", "CMetaHandle", "Meta handle", 0},
      {"CVariantImpMetaPointer", 2, "Meta pointer", 0x30000B, "", "", "", 0},
      {"CVariantImpResourcePointer", 1, "Resource", 0x30000B, "vi_prs", "Ptr<CResource>", "Resource",
       SMF_NEW | SMF_NONE | SMF_BROWSE},
      {"CVariantImpMetaHandleArray", 2, "Handle array", 0x30000B, "vi_amh", "CStaticStackArray<CMetaHandle>",
       "Container", SMF_NEW | SMF_DELETE | SMF_RESIZE | SMF_REARRANGE},
      {"CVariantImpV3f", 1, "Vector3f", 0x30000B, "vi_vValue", "Vector3f", "Vector value", 0},
      {"CVariantImpQ", 1, "Quaternion", 0x30000B, "vi_qValue", "Quaternion4f", "Quaternion value", 0},
      {"CVariantImpQV", 1, "QuatVect", 0x30000B, "vi_qvValue", "QuatVect", "Quat vect value", 0},
      {"CVariantList", 1, "", 0x30000B, "vl_avnt", "CStaticStackArray<CVariant>", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strClass);
    CDataType *pdt = mdtFindTypeByName(c.strClass);
    // The assertions stop the whole test at the first missing type, because the lines after them
    // read through the pointer. Rows further down are then not checked.
    ASSERT_NE(pdt, nullptr);
    const CDataType_Struct *pdts = pdt->AsStruct();
    ASSERT_NE(pdts, nullptr);
    EXPECT_EQ(pdts->dt_iFormat, c.iFormat);
    EXPECT_STREQ(pdts->dst_idDisplayName.ConstData(), c.strDisplayName);
    EXPECT_EQ(pdts->dst_ulOperationMask, c.ulMask);
    // Just the base class CVariantImp has the mask 0xA in the table, so the comparison expects it
    // to be abstract and the others not to be.
    EXPECT_EQ(mdtIsAbstract(pdt), c.ulMask == 0xA);
    if (c.strMember[0] == 0) {
      EXPECT_EQ(pdts->dst_ctMembers, 0);
      // Leaves before the first member is read, since there is none.
      continue;
    }
    ASSERT_EQ(pdts->dst_ctMembers, 1);
    const CDataType_StructMember &sm = pdts->dst_pMembers[0];
    EXPECT_STREQ(sm.GetName(), c.strMember);
    EXPECT_STREQ(sm.sm_tpType.GetName().ConstData(), c.strMemberType);
    EXPECT_STREQ(sm.GetLabel(), c.strLabel);
    EXPECT_STREQ(sm.sm_idID.ConstData(), "1");
    EXPECT_EQ(sm.sm_ulFlags, c.ulMemberFlags);
  }
  // The container and pointer types that members are declared with must be found by their full
  // template names as well.
  EXPECT_NE(mdtFindTypeByName("Ptr<CResource>"), nullptr);
  EXPECT_NE(mdtFindTypeByName("CStaticStackArray<CMetaHandle>"), nullptr);
  EXPECT_NE(mdtFindTypeByName("CMetaHandle"), nullptr);
}

TEST_F(VariantTest, AHandleFollowsItsObjectAndReadsAsNullOnceItIsFreed) {
  CVtSquare *pSquare = memNew<CVtSquare>();
  const CVariant vnt = CVariant::FromHandle(CMetaHandle(pSquare, pSquare->mdGetDataType()));
  EXPECT_TRUE(vnt.IsValid());
  EXPECT_EQ(vnt.GetImplementation()->GetValueType(), CVtSquare::md_pdtClassType);
  // Copied to a std::string because the text belongs to a temporary that is gone at the end of the
  // line.
  const std::string strText = vnt.ToString().ConstData();
  EXPECT_EQ(AddressIn(strText, "CVtSquare: "), reinterpret_cast<uintptr_t>(pSquare)) << strText;
  // A single handle answers like an array of one, so callers can treat both handle kinds alike.
  CStaticStackArray<CObject *> apObjects = CVariant::GetObjects(vnt);
  ASSERT_EQ(apObjects.Count(), 1);
  EXPECT_EQ(apObjects[0], pSquare);

  // The variant does not keep the object alive; from here on its handle is stale, and the same
  // variant has to read as null.
  memDeleteObject(pSquare);
  EXPECT_FALSE(vnt.IsValid());
  EXPECT_STREQ(vnt.ToString().ConstData(), "CVtSquare: 0x000000");
  EXPECT_EQ(vnt.GetImplementation()->GetValueType(), CVtSquare::md_pdtClassType) << "the recorded type stays";
  apObjects = CVariant::GetObjects(vnt);
  // A freed object still takes up its entry. The count stays 1 and the entry is null, so callers
  // must check each pointer.
  ASSERT_EQ(apObjects.Count(), 1);
  EXPECT_EQ(apObjects[0], nullptr);
}

TEST_F(VariantTest, AHandleWhoseTypeIsNoClassGivesNoObject) {
  CVtSquare *pSquare = memNew<CVtSquare>();
  // The object is alive and the handle finds it, but the recorded type is a plain number, so
  // GetObjects gives null and does not treat it as a class object.
  const CVariant vnt = CVariant::FromHandle(CMetaHandle(pSquare, mdtFindTypeByName("INDEX")));
  const CStaticStackArray<CObject *> apObjects = CVariant::GetObjects(vnt);
  ASSERT_EQ(apObjects.Count(), 1);
  EXPECT_EQ(apObjects[0], nullptr);
  memDeleteObject(pSquare);
}

TEST_F(VariantTest, AMetaPointerIsValidOnlyWithTypeAndObject) {
  CVtShape *pShape = memNew<CVtShape>();
  // A pair holds the bare address, so it would not notice the deletion of the object; the test
  // deletes the shape after its last use.
  const CVariant vnt = CVariant::FromMetaPointer(CMetaPointer(CVtShape::md_pdtClassType, pShape));
  EXPECT_TRUE(vnt.IsValid());
  EXPECT_EQ(vnt.GetImplementation()->GetValueType(), CVtShape::md_pdtClassType);
  EXPECT_EQ(AddressIn(vnt.ToString().ConstData(), "CVtShape: "), reinterpret_cast<uintptr_t>(pShape));
  EXPECT_EQ(vnt.GetMetaPointer().mp_pObject, pShape);
  EXPECT_FALSE(CVariant::FromMetaPointer(CMetaPointer(CVtShape::md_pdtClassType, nullptr)).IsValid());
  // The cast gives the null a type, so that it is passed as a CDataType pointer. An object without
  // a type is as invalid as a type without an object.
  EXPECT_FALSE(CVariant::FromMetaPointer(CMetaPointer(static_cast<CDataType *>(nullptr), pShape)).IsValid());
  EXPECT_EQ(CVariant::GetObjects(vnt).Count(), 0) << "a pair is not one of the handle kinds";
  memDeleteObject(pShape);
}

TEST_F(VariantTest, AResourceVariantHoldsOneReferenceOfItsOwn) {
  CDummyResource *prs = memNew<CDummyResource>();
  // The first reference. The resource is not deleted by hand, unlike the other objects here,
  // because its life depends on the count.
  const Ptr<CResource> prsHeld(prs);
  ASSERT_EQ(prs->so_slReferences, 1);
  {
    const CVariant vnt = CVariant::FromResourcePointer(prsHeld);
    // One for prsHeld and one for the variant. The copy adds a third, and the end of the block
    // takes both variants' references away, leaving 1.
    EXPECT_EQ(prs->so_slReferences, 2);
    const CVariant vntCopy(vnt);
    EXPECT_EQ(prs->so_slReferences, 3);
    EXPECT_TRUE(vnt.IsValid());
    EXPECT_STREQ(vnt.ToString().ConstData(), "") << "a resource in no file has no file name";
    // The class of the object itself is reported, not the CResource that the pointer is declared
    // with.
    EXPECT_EQ(vnt.GetImplementation()->GetValueType(), CDummyResource::md_pdtClassType);
    EXPECT_EQ(vnt.GetResourcePointer().Get(), prs);
  }
  EXPECT_EQ(prs->so_slReferences, 1);
}

TEST_F(VariantTest, AHandleArrayListsItsObjectsInOrder) {
  CVtSquare *pSquare = memNew<CVtSquare>();
  CVtShape *pShape = memNew<CVtShape>();
  CVtColour *pColour = memNew<CVtColour>();
  CStaticStackArray<CObject *> apObjects;
  apObjects.Push(pSquare);
  // A null in the middle shows that entries keep their places: the colour stays at index 2.
  apObjects.Push(nullptr);
  apObjects.Push(pColour);
  const CVariant vnt = CVariant::FromObjects(apObjects);

  ASSERT_EQ(CVariant::GetMetaHandleCount(vnt), 3) << "one element per entry, the null one included";
  EXPECT_EQ(CVariant::GetMetaHandleAt(vnt, 0).GetObject(), pSquare);
  EXPECT_EQ(CVariant::GetMetaHandleAt(vnt, 0).GetDataType(), CVtSquare::md_pdtClassType);
  EXPECT_TRUE(CVariant::GetMetaHandleAt(vnt, 1).IsEmpty());
  EXPECT_EQ(CVariant::GetMetaHandleAt(vnt, 2).GetDataType(), CVtColour::md_pdtClassType);
  EXPECT_STREQ(vnt.ToString().ConstData(), "Meta handle array: 3 members, 2 are valid");
  // The null entry is passed over. CVtSquare leads up through CVtShape to CObject, and CVtColour
  // meets it there.
  EXPECT_EQ(vnt.GetImplementation()->GetValueType(), CObject::md_pdtClassType) << "the nearest common class";
  const CStaticStackArray<CObject *> apBack = CVariant::GetObjects(vnt);
  ASSERT_EQ(apBack.Count(), 3);
  EXPECT_EQ(apBack[0], pSquare);
  EXPECT_EQ(apBack[1], nullptr);
  EXPECT_EQ(apBack[2], pColour);
  const CStaticStackArray<CMetaHandle> amh = CVariant::GetMetaHandleArray(vnt);
  ASSERT_EQ(amh.Count(), 3);
  // Reading the whole array and reading one element must give the same handle.
  EXPECT_EQ(amh[2], CVariant::GetMetaHandleAt(vnt, 2));

  memDeleteObject(pColour);
  // The count of members stays at 3 while the valid ones drop from 2 to 1, because the array keeps
  // the stale handle.
  EXPECT_STREQ(vnt.ToString().ConstData(), "Meta handle array: 3 members, 1 are valid");

  CStaticStackArray<CObject *> apShapes;
  apShapes.Push(pSquare);
  apShapes.Push(pShape);
  // A square and a plain shape meet at CVtShape itself, so a class in the list can be its own
  // common base.
  EXPECT_EQ(CVariant::FromObjects(apShapes).GetImplementation()->GetValueType(), CVtShape::md_pdtClassType);
  CStaticStackArray<CObject *> apNulls;
  apNulls.Push(nullptr);
  // Without a single object there is no class to start from, so the type is null and not CObject.
  EXPECT_EQ(CVariant::FromObjects(apNulls).GetImplementation()->GetValueType(), nullptr);
  memDeleteObject(pShape);
  memDeleteObject(pSquare);
}

TEST_F(VariantTest, AnIndexOutOfAHandleArrayIsReportedOnce) {
  CVtSquare *pSquare = memNew<CVtSquare>();
  CStaticStackArray<CObject *> apObjects;
  apObjects.Push(pSquare);
  const CVariant vnt = CVariant::FromObjects(apObjects);
  // The report is made once per process; a repeated run of this test sees none.
  static bool s_bFirstRun = true;
  const INDEX ctExpected = s_bFirstRun ? 1 : 0;
  s_bFirstRun = false;
  // Has to exist before the lookups, since it can just count console text written while it is
  // there.
  const CVtConsoleRecord cr;
  // With one element, -1 and 1 lie just outside either end. Both give an empty handle, yet
  // together they make a single report.
  EXPECT_TRUE(CVariant::GetMetaHandleAt(vnt, -1).IsEmpty());
  EXPECT_TRUE(CVariant::GetMetaHandleAt(vnt, 1).IsEmpty());
  EXPECT_TRUE(CVariant::GetMetaHandleAt(CVariant::FromINDEX(3), 0).IsEmpty()) << "another kind: no report";
  EXPECT_EQ(cr.CountContaining("Code guard was activated"), ctExpected);
  memDeleteObject(pSquare);
}

TEST_F(VariantTest, AQuaternionPrintsItsAnglesInDegrees) {
  Quaternion4f q;
  // A quarter turn, pi / 2 radians, in the first angle must come out as 90 in the text.
  mthQuaternionFromEuler(q, std::numbers::pi_v<FLOAT> / 2, 0.0f, 0.0f);
  const std::string strText = CVariant::FromQ(q).ToString().ConstData();
  // Each start value differs from the expected one (90, 0, 0), so a number that was not read
  // cannot pass by chance.
  FLOAT fHeading = 0, fPitch = 1, fBanking = 1;
  ASSERT_EQ(std::sscanf(strText.c_str(), "%f, %f, %f", &fHeading, &fPitch, &fBanking), 3) << strText;
  // The angles pass through single-precision trigonometry and through text, so they are compared
  // with a tolerance.
  EXPECT_NEAR(fHeading, 90.0f, 1e-3f);
  EXPECT_NEAR(fPitch, 0.0f, 1e-3f);
  EXPECT_NEAR(fBanking, 0.0f, 1e-3f);
}

TEST_F(VariantTest, DegenerateRotationsStillPrint) {
  // Four zeros have no length to normalise by and describe no rotation. What matters here is that
  // printing comes back with some text; its content is left open, as for the NaN values below.
  const Quaternion4f qZero = {0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_FALSE(CVariant::FromQ(qZero).ToString().IsEmpty());
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  EXPECT_FALSE(CVariant::FromQV(QuatVect{Quaternion4f{fNaN, fNaN, fNaN, fNaN}, Vector3f{}}).ToString().IsEmpty());
}

TEST_F(VariantTest, AMetaHandleTakesItsTypeFromItsObjectAfterALoad) {
  CVtSquare *pSquare = memNew<CVtSquare>();
  // A handle that knows its object but not its type, the state the load notification has to
  // complete.
  CMetaHandle mh = CMetaHandle::FromHandle(hdlGetHandle(pSquare), nullptr);
  mdtNotifyPostLoad(CMetaHandle::md_pdtClassType, &mh);
  EXPECT_EQ(mh.GetDataType(), CVtSquare::md_pdtClassType);
  memDeleteObject(pSquare);
  // With the object gone there is nothing to read a type from, and the notification must not
  // overwrite the known type with null.
  mdtNotifyPostLoad(CMetaHandle::md_pdtClassType, &mh);
  EXPECT_EQ(mh.GetDataType(), CVtSquare::md_pdtClassType) << "a stale handle keeps the recorded type";
}

TEST_F(VariantTest, AListOwnsCopiesOfItsVariants) {
  CVariantList vl;
  CVariant vnt = CVariant::FromString("kept");
  vl.Add(vnt);
  // Changes the original after it was added; the list must still hold "kept", which shows that Add
  // made a copy.
  vnt = CVariant::FromINDEX(1);
  ASSERT_EQ(vl.Count(), 1);
  EXPECT_STREQ(vl.vl_avnt[0].GetString().ConstData(), "kept");
  vl.Clear();
  EXPECT_EQ(vl.Count(), 0);
  // Clear gives the storage back as well as the elements, so no element pointer may be kept across
  // it.
  EXPECT_EQ(vl.vl_avnt.ssa_pElements, nullptr);
}
