// Modules linked into the test program, found through the static symbol table as a program's own modules
// are: "TestLinked" with a class, three services of the group "Group.ResourcesTestModules" and both entry
// points; "TestBare" with a start function only.

#include "ResourceTestSupport.h"

#include "core/base/StaticSymbol.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/DynamicModuleFile.h"
#include "core/resources/Module.h"

#include <string>

// A class of the module, registered with its metadata.
class CRtLinkedThing : public CResource {
  MD_DECLARE_CLASS(CRtLinkedThing)
};

namespace {

void StartEarly() { rtJournal().push_back("+Early"); }
void StopEarly() { rtJournal().push_back("-Early"); }
void StartMiddle() { rtJournal().push_back("+Middle"); }
void StopMiddle() { rtJournal().push_back("-Middle"); }
void StartLate() { rtJournal().push_back("+Late"); }
void StopLate() { rtJournal().push_back("-Late"); }

void TestLinked_Startup_t(CDynamicModuleFile *pdmf) {
  rtJournal().push_back("TestLinked start");
  modRegisterModule("TestLinked");
  modAddModuleBeacon(pdmf);
}

void TestLinked_Cleanup(CDynamicModuleFile *) { rtJournal().push_back("TestLinked cleanup"); }

void TestBare_Startup_t(CDynamicModuleFile *pdmf) {
  rtJournal().push_back("TestBare start");
  modRegisterModule("TestBare");
  modAddModuleBeacon(pdmf);
}

const CStaticSymbol g_ssLinkedStartup("TestLinked_Startup_t", reinterpret_cast<FStaticFunction>(&TestLinked_Startup_t));
const CStaticSymbol g_ssLinkedCleanup("TestLinked_Cleanup", reinterpret_cast<FStaticFunction>(&TestLinked_Cleanup));
const CStaticSymbol g_ssBareStartup("TestBare_Startup_t", reinterpret_cast<FStaticFunction>(&TestBare_Startup_t));

} // namespace

MD_MODULE("TestLinked");

MD_BEGIN_CLASS(CRtLinkedThing, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();

SVC_DECLARE_SERVICE(RtLinkedEarly, ResourcesTestModules, 0, 0, SST_AUTOMATIC, StartEarly, StopEarly);
SVC_DECLARE_SERVICE(RtLinkedMiddle, ResourcesTestModules, 1, 0, SST_AUTOMATIC, StartMiddle, StopMiddle);
SVC_DECLARE_SERVICE(RtLinkedLate, ResourcesTestModules, 3, 0, SST_AUTOMATIC, StartLate, StopLate);
