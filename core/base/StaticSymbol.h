#pragma once
// The static symbol table: entry points of modules that are linked into the program, published by name so
// that the module loader finds them before it looks for a shared library. Each entry point is one static
// CStaticSymbol object, registered by its constructor before the program's entry point runs; the table
// needs no lock because lookups come only after static initialisation.

#include "core/base/String.h"

// Published functions have various signatures; callers cast to the one they expect.
using FStaticFunction = void (*)();

class CStaticSymbol {
public:
  CStaticSymbol(const CString &strName, FStaticFunction pFunction);
  CStaticSymbol(const CStaticSymbol &) = delete;
  CStaticSymbol &operator=(const CStaticSymbol &) = delete;

  CString ss_strName;
  FStaticFunction ss_pFunction;
};

// The function of the first symbol registered under the name (compared without case), or null.
FStaticFunction sysFindStaticSymbol(const CString &strName);
