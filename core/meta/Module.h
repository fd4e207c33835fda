#pragma once
// CModule: a named body of code and metadata ("Core", "Engine", "EngineGui", ...). Every global declared
// while a module is being registered belongs to it (console variables, console functions, services).
//
// This is the part of the module record that the registry of declared globals and the service manager read:
// the module's name. The module layer (opening and closing modules, loading module files) builds on it.

#include "core/base/Ident.h"
#include "core/meta/ClassDeclaration.h"

class CModule {
  MD_DECLARE_STRUCT(CModule)
public:
  IDENT mod_idName;
};
