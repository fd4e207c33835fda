#include "core/base/StaticSymbol.h"

#include "core/base/Memory.h"

namespace {

// Zero-initialised before any static constructor runs, so that registrations from any file, in any
// order, find it ready; it grows on the engine heap, uncounted, by a fixed step.
struct CSymbolTable {
  CStaticSymbol **st_apSymbols;
  INDEX st_ctSymbols;
  INDEX st_ctAllocated;
};

constexpr INDEX SYMBOL_GROW_STEP = 16;

CSymbolTable &SymbolTable() {
  static CSymbolTable s_table;
  return s_table;
}

void AppendSymbol(CStaticSymbol *pSymbol) {
  CSymbolTable &table = SymbolTable();
  if (table.st_ctSymbols == table.st_ctAllocated) {
    table.st_ctAllocated += SYMBOL_GROW_STEP;
    table.st_apSymbols = static_cast<CStaticSymbol **>(
        memReallocate(table.st_apSymbols, sizeof(CStaticSymbol *) * size_t(table.st_ctAllocated)));
  }
  table.st_apSymbols[table.st_ctSymbols++] = pSymbol;
}

} // namespace

CStaticSymbol::CStaticSymbol(const CString &strName, FStaticFunction pFunction)
    : ss_strName(strName), ss_pFunction(pFunction) {
  AppendSymbol(this);
}

FStaticFunction sysFindStaticSymbol(const CString &strName) {
  const CSymbolTable &table = SymbolTable();
  for (INDEX iSymbol = 0; iSymbol < table.st_ctSymbols; iSymbol++) {
    const CStaticSymbol *pSymbol = table.st_apSymbols[iSymbol];
    if (pSymbol->ss_strName == strName) return pSymbol->ss_pFunction;
  }
  return nullptr;
}
