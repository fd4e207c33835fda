/*
 * Holds the process-wide pointer to the data stack that call stubs fetch when they run, and builds
 * and declares the function types under which native functions are registered.
 */
#include "core/meta/CallStub.h"

#include "core/base/ElementBlock.h"

#include <atomic>

namespace {
std::atomic<CCallStack *> g_pcsCallStack{nullptr};
} // namespace

// Handing back the previous stack lets a caller restore it afterwards.
CCallStack *mdSetCallStack(CCallStack *pcs) { return g_pcsCallStack.exchange(pcs); }

CCallStack *mdGetCallStack() { return g_pcsCallStack.load(); }

CDataType_Function *mdtNewFunctionType(const char *strName, const CTypePtr &tpReturn,
                                       std::initializer_list<CTypePtr> atpParameters) {
  const INDEX ctArguments = INDEX(atpParameters.size());
  CDataType_FunctionArgument *pArguments = nullptr;
  if (ctArguments > 0) {
    pArguments = ctrAllocateBlock<CDataType_FunctionArgument>(ctArguments);
    INDEX i = 0;
    // Records keep the order of the list; CMetaCallStub has already reversed it, last parameter
    // first. Without parameters the array stays null.
    for (const CTypePtr &tp : atpParameters) pArguments[i++] = CDataType_FunctionArgument(tp, "", 0);
  }
  // A global function has no owner class.
  return memNew<CDataType_Function>(CTypePtr(), strName, tpReturn, ctArguments, pArguments, 0UL);
}

CMetaGlobal *mdDeclareFunction(const char *strName, FMetaCallStub pfStub, CDataType_Function *pdtf,
                               ULONG ulFlags, const char *strAlias) {
  return mdDeclareGlobal(strName, reinterpret_cast<void *>(pfStub), CTypePtr(pdtf), ulFlags, strAlias);
}

CDataType_Function *mdtRenameIntegers(CDataType_Function *pdtf, const char *strIntegerType) {
  if (pdtf == nullptr) return nullptr;
  const IDENT idIndex("INDEX");
  auto Rename = [&](CTypePtr &tp) {
    // Only a reference still held by name is renamed; one that already points to a type is left
    // alone.
    if (tp.tp_pdtType == nullptr && tp.tp_idName == idIndex) tp = CTypePtr(strIntegerType);
  };
  Rename(pdtf->df_tpReturn);
  for (INDEX i = 0; i < pdtf->df_ctArguments; i++) Rename(pdtf->df_pArguments[i].fa_tpType);
  return pdtf;
}
