#include "engine/world/tests/WorldTestSupport.h"

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"

MD_MODULE(WLDT_MODULE);

MD_BEGIN_CLASS(CTestAspect, CAspect, 1, MDO_CREATABLE)
  MD_MEMBER(ta_strName, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CTestMover, CTestAspect, 1, MDO_CREATABLE)
  MD_MEMBER(tm_vVelocity, "1")
  MD_MEMBER(tm_vAngularVelocity, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CTestSweeper, CTestAspect, 1, MDO_CREATABLE)
MD_END_CLASS();

void wldtRegisterMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations(WLDT_MODULE);
    // An aspect's owner is an entity; where the entity class is not built into this test program, an opaque
    // stand-in lets the metadata walks resolve the owner link.
    if (mdtFindTypeByName("CEntity") == nullptr) mdRegisterSimpleType("CEntity", 1, nullptr, 1, 0, nullptr);
    return true;
  }();
  (void)s_bDone;
}
