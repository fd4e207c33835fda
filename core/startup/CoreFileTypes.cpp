/*
 * Calls the installed maker, if there is one, before registering the module file type; a maker set
 * after corRegisterCoreFileTypes has run waits for the next call.
 */
#include "core/startup/CoreFileTypes.h"

#include "core/resources/DynamicModuleFile.h"

namespace {

FFileTypeMaker &ResourceFileTypeMaker() {
  static FFileTypeMaker s_pfMaker = nullptr;
  return s_pfMaker;
}

} // namespace

FFileTypeMaker corSetResourceFileTypeMaker(FFileTypeMaker pfMaker) {
  const FFileTypeMaker pfOld = ResourceFileTypeMaker();
  ResourceFileTypeMaker() = pfMaker;
  return pfOld;
}

void corRegisterCoreFileTypes() {
  if (ResourceFileTypeMaker() != nullptr) ResourceFileTypeMaker()();
  modRegisterDynamicModuleFileType();
}
