// A module built as a shared library of its own and loaded with dlopen by the module tests. It is built twice:
// as "TestShared.so" with both entry points and as "TestSharedBare.so" without the clean-up one
// (RT_NO_CLEANUP). It reaches the engine through the test program, which exports its symbols, and reports
// what happens to it through rtSharedModuleEvent:
//   "<Name> start", "<Name> cleanup", "<Name> resource deleted" (a resource of a class whose code is here),
//   "<Name> unloaded" (the library's statics are destroyed when it is unloaded).
//
// It registers no metadata of its own: registrations are static objects of the library, and the lists they
// join would keep pointing into it after it is unloaded.

#include "core/meta/DataType.h"
#include "core/resources/DynamicModuleFile.h"
#include "core/resources/Module.h"

#include <new>
#include <string>

#define RT_CONCAT2(a, b) a##b
#define RT_CONCAT(a, b) RT_CONCAT2(a, b)
#define RT_TEXT2(a) #a
#define RT_TEXT(a) RT_TEXT2(a)

extern "C" void rtSharedModuleEvent(const char *strEvent);

namespace {

const char *const g_strName = RT_TEXT(RT_MODULE_NAME);

void Report(const char *strWhat) { rtSharedModuleEvent((std::string(g_strName) + " " + strWhat).c_str()); }

// Its destructor is code of this library.
class CSharedResource : public CResource {
public:
  ~CSharedResource() override { Report("resource deleted"); }
};

struct CUnloadWitness {
  ~CUnloadWitness() { Report("unloaded"); }
} g_witness;

} // namespace

extern "C" void RT_CONCAT(RT_MODULE_NAME, _Startup_t)(CDynamicModuleFile *pdmf) {
  Report("start");
  modRegisterModule(g_strName);
  modAddModuleBeacon(pdmf);
  // Charged as memDeleteObject will discharge it: to the statistics of its registered class.
  void *pMemory = memAllocate(sizeof(CSharedResource), mdtGetStats(CResource::md_pdtClassType));
  pdmf->AddResource(new (pMemory) CSharedResource());
}

#ifndef RT_NO_CLEANUP
extern "C" void RT_CONCAT(RT_MODULE_NAME, _Cleanup)(CDynamicModuleFile *) { Report("cleanup"); }
#endif
