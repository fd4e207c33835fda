#pragma once
// A fixture for tests that compile script sources: the core types registered once, the compiler started,
// a fresh module of the fixture's own (the current module is put back afterwards), and a compile that
// returns the errors it logged.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Globals.h"
#include "core/meta/Registration.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/Disassembler.h"
#include "engine/script/ScriptVerifier.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Runs a compiled global or member record from its start, as its caller would: the arguments' slots in order
// (each a pointer), the result slot, the object (or none) and a return to the OP_END at 0. The run starts in
// the given module, or in the record's own when none is given; answers the SLONG left in the result slot, -999
// (a failed check) for a record that isn't there.
inline SLONG sctRunRecord(const char *strRecord, std::initializer_list<void *> apArguments, void *pObject = nullptr,
                          CScriptModule *pscm = nullptr) {
  CMetaGlobal *pmg = mdFindGlobal(strRecord);
  EXPECT_NE(pmg, nullptr) << strRecord;
  if (pmg == nullptr) return -999;
  vm_pscmCurrent = pscm != nullptr ? pscm : static_cast<CScriptModule *>(pmg->mg_pmodModule);
  vmResetStack();
  vm_slFP = 0;
  vm_slSP = 0;
  for (void *pArgument : apArguments) std::memcpy(vmPushBytes(VM_SLOT), &pArgument, sizeof(void *));
  const size_t iResult = apArguments.size() * size_t(VM_SLOT);
  std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
  std::memcpy(vmPushBytes(VM_SLOT), &pObject, sizeof(void *));
  std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT)); // returns to the OP_END at 0
  vm_ulIP = ULONG(pmg->mg_iCodePosition);
  EXPECT_TRUE(vmExecute()) << strRecord;
  SLONG sl;
  std::memcpy(&sl, vm_pubStack + iResult, sizeof(sl));
  return sl;
}

class CScriptCompileTest : public testing::Test {
protected:
  void SetUp() override {
    static const bool s_bDone = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      return true;
    }();
    (void)s_bDone;
    RegisterOnce();
    vmGetVM();
    scrStartCompiler();
    sct_pscmSaved = vm_pscmCurrent;
    sct_pscm = memNew<CScriptModule>();
  }
  void TearDown() override {
    vm_pscmCurrent = sct_pscmSaved;
    memDelete(sct_pscm);
    sct_pscm = nullptr;
    scrStopCompiler();
  }

  // Where a fixture runs the registrations of its own test types (once per process, after the core's).
  virtual void RegisterOnce() {}

  // Compiles the sources (path in the temporary directory, text) as the module's only files; the compile
  // errors without "file(line) : error : ".
  // Another module than the fixture's is compiled when given.
  std::vector<std::string> CompileFiles(const std::vector<std::pair<std::string, std::string>> &aFiles,
                                        CScriptModule *pscm = nullptr) {
    if (pscm == nullptr) pscm = sct_pscm;
    pscm->scm_astrSources.Clear();
    for (const auto &[strName, strSource] : aFiles) {
      const std::string strPath = sct_td.Write(strName, strSource);
      pscm->AddSourceFile(CString(strPath.c_str()));
    }
    CLogWatch lw;
    try {
      scrCompileModule(pscm);
    } catch (const CException &) {
    }
    // What the compiler makes must pass the check that code read from a file gets.
    if (pscm->scm_bCompiled) {
      try {
        scrVerifyModuleCode(*pscm);
      } catch (const CException &ex) {
        ADD_FAILURE() << "the compiled module fails the code check: " << ex.GetMessage() << "\n"
                      << vmDisassemble(*pscm, 0).ConstData();
      }
    }
    std::vector<std::string> astrErrors;
    for (std::string str : lw.Texts()) {
      const size_t i = str.find(" : error : ");
      if (i == std::string::npos) continue;
      str = str.substr(i + 11);
      while (!str.empty() && str.back() == '\n')
        str.pop_back();
      astrErrors.push_back(str);
    }
    return astrErrors;
  }

  CTempDir sct_td;
  CScriptModule *sct_pscm = nullptr;
  CScriptModule *sct_pscmSaved = nullptr;
};
