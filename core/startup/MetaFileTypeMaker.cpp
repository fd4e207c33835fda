// The handler of resource files stored as metadata files is made at start-up through the maker that the core
// file types call (CoreFileTypes.h); installed before the entry point.

#include "core/resources/MetaFileType.h"
#include "core/startup/CoreFileTypes.h"

namespace {

const bool g_bMakerInstalled = (corSetResourceFileTypeMaker(&resRegisterResourceFileType), true);

} // namespace
