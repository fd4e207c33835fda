/*
 * Gives the test hull its metadata and registers the core, engine and test modules once, in that
 * order.
 */
#include "engine/physics/tests/PhysicsTestSupport.h"

MD_MODULE("PhysicsTest");

MD_BEGIN_CLASS(CTestHull, CHull, 1, MDO_CREATABLE)
MD_END_CLASS();

void phytRegisterMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations("PhysicsTest");
    return true;
  }();
  (void)s_bDone;
}
