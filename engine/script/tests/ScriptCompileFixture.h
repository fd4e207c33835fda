#pragma once
// A fixture for tests that compile script sources: the core types registered once, the compiler started,
// a fresh module of the fixture's own (the current module is put back afterwards), and a compile that
// returns the errors it logged.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
