#pragma once
// Registering a metadata module: the module layer opens the module, the module's registrations run in link
// order, the module is closed, and the start-up commands that became due run.

// Registers a metadata module by name ("Core", "Engine", ...).
void corRegisterMetadataModule(const char *strModule);
// Registers the "Core" metadata module.
void corRegisterMetadata();
