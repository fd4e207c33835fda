#pragma once
// The file types that the core registers at start-up: resource files, and module files.

// Creates the resource-file type handler and registers the module file type with its handler.
void corRegisterCoreFileTypes();

// The handler of resource files stored as metadata files belongs to the metadata file layer, which installs
// its maker here; until it does, the core starts without that handler. Returns the previous maker.
using FFileTypeMaker = void (*)();
FFileTypeMaker corSetResourceFileTypeMaker(FFileTypeMaker pfMaker);
