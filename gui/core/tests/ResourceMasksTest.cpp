// File masks of a resource class from the resource-type registry: its own row or its base's, the rows of
// derived types, and the joined entry in front of several.

#include "GuiTestSupport.h"

#include "core/meta/TypeTable.h"
#include "core/resources/ResourceTypes.h"
#include "gui/core/ResourceMasks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Mask = std::vector<std::string>; // caption, file mask, classes, text

// Flattens each mask into four strings in the order the expected rows use, so a whole result
// compares with one == that also checks the order of the entries.
std::vector<Mask> DescribeMasks(const CStaticStackArray<ResourceMask> &arm) {
  std::vector<Mask> am;
  for (const ResourceMask &rm : arm) {
    am.push_back({rm.rm_strCaption.ConstData(), rm.rm_strFileMask.ConstData(), rm.rm_strClasses.ConstData(),
                  rm.rm_strText.ConstData()});
  }
  return am;
}

TEST(ResourceMasks, OwnRowBaseRowDerivedRowsAndTheJoinedEntry) {
  gtRegisterClasses();
  // A registry of this test's own (the running one, if any, is set aside).
  const BOOL bHadRegistry = resGetResourceClassList() != nullptr;
  // The rows are copied out before the registry is deleted; the loop at the end registers them
  // again from this copy.
  CStaticStackArray<CResourceTypeInfo> artiSaved;
  if (bHadRegistry) {
    artiSaved = *resGetResourceClassList();
    resDeleteResourceTypeRegistry();
  }
  CDataType *pdtResource = mdtFindTypeByName("CResource");
  CDataType *pdtDerived = mdtFindTypeByName("CDpResource"); // derives from CResource
  ASSERT_NE(pdtResource, nullptr);
  ASSERT_NE(pdtDerived, nullptr);

  struct Case {
    const char *strWhat;
    BOOL bBaseRow, bDerivedRow;
    CDataType *pdtAsked;
    std::vector<Mask> amExpected;
  };
  const Mask mBase = {"Resources", "*.res", "CResource", ""};
  const Mask mDerived = {"Dp things", "*.dp;*.dpx", "CDpResource", ""};
  // In the last case the base row gives "*.res" and the derived row "*.dp;*.dpx". Joined with
  // semicolons they make "*.res;*.dp;*.dpx", and the classes join the same way. The first case
  // registers both rows too, yet the derived class gets its own row only, with no base row and no
  // joined entry.
  const Case cases[] = {
      {"its own row alone", TRUE, TRUE, pdtDerived, {mDerived}},
      {"the base's row for a class without one", TRUE, FALSE, pdtDerived, {mBase}},
      {"no row at all: the catch-all", FALSE, FALSE, pdtDerived, {{"All resources", "*.*", "*", ""}}},
      {"a base with a derived row: the joined entry first",
       TRUE,
       TRUE,
       pdtResource,
       {{"All known types", "*.res;*.dp;*.dpx", "CResource;CDpResource", "<...>"}, mBase, mDerived}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    // Each case starts with an empty registry, so a row registered by one case cannot satisfy the
    // next.
    resCreateResourceTypeRegistry();
    if (c.bBaseRow) resRegisterResourceType("CResource", "Resources", "*.res", "CResource", "Resource");
    if (c.bDerivedRow) resRegisterResourceType("CDpResource", "Dp things", "*.dp;*.dpx", "CDpResource", "Dp thing");
    EXPECT_EQ(DescribeMasks(guiGetResourceFileMasks(c.pdtAsked)), c.amExpected);
    resDeleteResourceTypeRegistry();
  }

  if (bHadRegistry) {
    resCreateResourceTypeRegistry();
    for (const CResourceTypeInfo &rti : artiSaved) {
      // The fields go back in the parameter order of resRegisterResourceType: class, group, mask,
      // classes, singular.
      resRegisterResourceType(rti.rti_strClass.ConstData(), rti.rti_strGroup.ConstData(),
                              rti.rti_strMask.ConstData(), rti.rti_strClasses.ConstData(),
                              rti.rti_strSingular.ConstData());
    }
  }
}

} // namespace
