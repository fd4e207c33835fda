// A meta container owns its objects: they go with it, each through its own data type, the last added first.

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

MD_MODULE("GuiCoreTest");

namespace {
// The list outlives the container in the test, so the order of destruction can still be read once
// the container is gone.
std::vector<INDEX> &Destroyed() {
  static std::vector<INDEX> s_ai;
  return s_ai;
}
} // namespace

class CMcItem : public CObject {
  MD_DECLARE_CLASS(CMcItem)
public:
  INDEX mci_iNumber = 0;
  // The destructor is the probe: it records the number the item holds at its end, so the test
  // tells the items apart by value after they are freed.
  ~CMcItem() override { Destroyed().push_back(mci_iNumber); }
};

MD_BEGIN_CLASS(CMcItem, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(mci_iNumber, "1")
MD_END_CLASS();

namespace {

TEST(MetaContainer, DestroysItsObjectsThroughTheirTypesLastFirst) {
  gtRegisterClasses();
  Destroyed().clear();
  {
    CMetaContainer mc;
    for (INDEX i = 1; i <= 3; i++) {
      // The numbers follow the order of adding, 1 to 3, and the test never frees an item itself,
      // because the container takes them over.
      CMcItem *pmci = memNew<CMcItem>();
      pmci->mci_iNumber = i;
      mc.Add(CMetaPointer(CMcItem::mdGetStaticType(), pmci));
    }
    CCodeGuardWatch cgw;
    dbgRearmCodeGuards();
    // A null object is refused with one report and takes no slot: the count stays at 3.
    mc.Add(CMetaPointer(CMcItem::mdGetStaticType(), nullptr));
    EXPECT_EQ(cgw.Count(), 1);
    ASSERT_EQ(mc.Count(), 3);
    EXPECT_EQ(static_cast<CMcItem *>(mc.Get(1).mp_pObject)->mci_iNumber, 2);
    EXPECT_TRUE(Destroyed().empty());
  }
  EXPECT_EQ(Destroyed(), (std::vector<INDEX>{3, 2, 1}));
}

} // namespace
