/*
 * Registers the module before running the queue, since a command is due once modFindModule finds
 * its module.
 */
#include "core/startup/MetadataModules.h"

#include "core/resources/Module.h"
#include "core/startup/StartupCommands.h"

void corRegisterMetadataModule(const char *strModule) {
  modRegisterModule(strModule);
  modRunStartupCommands();
}

void corRegisterMetadata() { corRegisterMetadataModule("Core"); }
