#include "ResourceTestSupport.h"
#include "SmartObjectTestClasses.h"

#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"

#include <gtest/gtest.h>

namespace {

CDataType *MemberType(const char *strMember) {
  return CSoHolder::md_pdtClassType->AsStruct()->FindMember(strMember)->sm_tpType.GetType();
}

} // namespace

// What the metadata stores into a Ptr<> or a Handle<> (a file read, a clone) behaves as the C++ types do.
TEST(MetaObjectHooksTest, MetadataStoresCountedReferencesAndHandles) {
  rtRegisterTestClasses();
  std::atomic<INDEX> ctDestroyed{0};
  CSoHolder *pho = memNew<CSoHolder>(&ctDestroyed);
  CSoCounted *pcoFirst = memNew<CSoCounted>(&ctDestroyed);
  CSoCounted *pcoSecond = memNew<CSoCounted>(&ctDestroyed);

  CDataType *pdtPtr = MemberType("ho_pcoCounted");
  mdtSetPointerTarget(pdtPtr, &pho->ho_pcoCounted, CSoCounted::md_pdtClassType, pcoFirst);
  EXPECT_EQ(pho->ho_pcoCounted.Get(), pcoFirst);
  EXPECT_EQ(pcoFirst->so_slReferences, 1);
  // The reference moves to the new object; the old one, now without owners, is deleted.
  mdtSetPointerTarget(pdtPtr, &pho->ho_pcoCounted, CSoCounted::md_pdtClassType, pcoSecond);
  EXPECT_EQ(pcoSecond->so_slReferences, 1);
  EXPECT_EQ(ctDestroyed, 1);

  CDataType *pdtHandle = MemberType("ho_hcoCounted");
  mdtSetPointerTarget(pdtHandle, &pho->ho_hcoCounted, CSoCounted::md_pdtClassType, pcoSecond);
  EXPECT_EQ(pho->ho_hcoCounted.Get(), pcoSecond);
  EXPECT_EQ(mdtGetPointerTarget(pdtHandle, &pho->ho_hcoCounted).mp_pObject, pcoSecond);

  CSmartObject::AddRef(pho);
  CSmartObject::Release(pho);
  // The holder took the second object with it.
  EXPECT_EQ(ctDestroyed, 3);
}
