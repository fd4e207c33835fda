#include "engine/entry/EngineResources.h"

#include "core/base/Memory.h"
#include "core/resources/Module.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/SmartObject.h"

#include <new>

namespace {

// The engine's own beacon. Never destroyed: the heap and the stock that its release would reach may be gone
// by the time static destructors run.
Ptr<CModuleBeacon> &EngineBeacon() {
  alignas(Ptr<CModuleBeacon>) static unsigned char s_aubStorage[sizeof(Ptr<CModuleBeacon>)];
  static Ptr<CModuleBeacon> *s_pptr = new (s_aubStorage) Ptr<CModuleBeacon>();
  return *s_pptr;
}

} // namespace

void engCreateBuiltInResources() {
  // The engine is part of the program: its module file is made here rather than loaded.
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName("Bin/Engine.module");
  EngineBeacon() = memNew<CModuleBeacon>();
  modAddModuleBeacon(prf);
}
