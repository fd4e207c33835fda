// Copies of resources.

#include "LoaderTestSupport.h"

#include "core/resources/ResourceClone.h"

#include <gtest/gtest.h>

namespace {

// Clones a resource that came from a loaded file and checks which pointers the clone follows: an
// owned part is duplicated, while a linked resource that lives in a file stays shared.
class ResourceCloneTest : public CLoaderFixture {};

TEST_F(ResourceCloneTest, AResourceIsCopiedDeepOutsideAnyFileAndOtherObjectsAreNot) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite 30", "res 2 Basalt 70"});
  CResourceFile *prf = resObtainFile("Data/Rocks.ltx");
  CLtResource *prsGranite = static_cast<CLtResource *>(resGetResourceOfTypeByID(nullptr, prf, 1));
  CResource *prsBasalt = resGetResourceOfTypeByID(nullptr, prf, 2);
  prsGranite->lr_ppaPart = memNew<CLtPart>();
  prsGranite->lr_ppaPart->pa_iValue = 5;
  prsGranite->lr_prsLink = prsBasalt;

  CResource *prsCopy = resCloneResource(prsGranite);
  ASSERT_NE(prsCopy, nullptr);
  ASSERT_EQ(prsCopy->mdGetDataType(), CLtResource::md_pdtClassType);
  CLtResource *prsLt = static_cast<CLtResource *>(prsCopy);
  // The clone belongs to no file that would delete it, so the test deletes it below.
  EXPECT_FALSE(prsLt->IsInFile());
  EXPECT_EQ(prsLt->lr_iWeight, 30);
  // The owned part is copied; the resource of the file is shared.
  ASSERT_NE(prsLt->lr_ppaPart, nullptr);
  // Comparing addresses proves a second part; the equal value alone would also hold for a shared
  // one.
  EXPECT_NE(prsLt->lr_ppaPart, prsGranite->lr_ppaPart);
  EXPECT_EQ(prsLt->lr_ppaPart->pa_iValue, 5);
  EXPECT_EQ(prsLt->lr_prsLink.Get(), prsBasalt);
  memDeleteObject(prsCopy);

  CLtPart pa;
  // A part is no resource, so it yields null, as a null argument does.
  EXPECT_EQ(resCloneResource(&pa), nullptr);
  EXPECT_EQ(resCloneResource(nullptr), nullptr);
}

} // namespace
