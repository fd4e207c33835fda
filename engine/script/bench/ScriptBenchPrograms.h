#pragma once
// The benchmark programs as script sources, compiled by the project's compiler the way a game's scripts are:
// a recursive Fibonacci, a numeric loop, an array sum, string building, a sieve of primes over a module-level
// array, an insertion sort of strings, a segmented sieve over a byte array and the Takeuchi function
// (recursion with three arguments). The same programs in Lua lie beside this file (*.lua). Each
// program's "Main" returns its result as an SLONG.

#include "core/base/Memory.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

struct CScriptBenchSource {
  const char *sbs_strName;
  const char *sbs_strSource;
  SLONG sbs_slResult;
};

inline const CScriptBenchSource sbs_aPrograms[] = {
    {"fib",
     "function SLONG fib(SLONG n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }\n"
     "function SLONG Main() { return fib(27); }\n",
     196418},
    {"loop",
     "function SLONG Main() {\n"
     "  var SLONG s = 0;\n"
     "  for (var SLONG i = 0; i < 10000000; i++) { s = s + i * 3 % 7; }\n"
     "  return s;\n"
     "}\n",
     30000000},
    {"array",
     "function SLONG Main() {\n"
     "  var SLONG a[1000];\n"
     "  for (var SLONG i = 0; i < 1000; i++) { a[i] = i; }\n"
     "  var SLONG s = 0;\n"
     "  for (var SLONG r = 0; r < 2000; r++) {\n"
     "    for (var SLONG j = 0; j < 1000; j++) { s = s + a[j]; }\n"
     "  }\n"
     "  return s;\n"
     "}\n",
     999000000},
    {"string",
     "function SLONG Main() {\n"
     "  var CString s = \"\";\n"
     "  for (var SLONG i = 0; i < 10000; i++) { s = s + i; }\n"
     "  return sbsLength(s);\n"
     "}\n",
     38890},
    {"sieve",
     "var UBYTE composite[2000001];\n"
     "function SLONG Main() {\n"
     "  var SLONG n = 2000000;\n"
     "  for (var SLONG k = 0; k <= n; k++) { composite[k] = 0; }\n"
     "  var SLONG count = 0;\n"
     "  for (var SLONG i = 2; i <= n; i++) {\n"
     "    if (composite[i] == 0) {\n"
     "      count++;\n"
     "      if (i < 1415) {\n"
     "        for (var SLONG j = i * i; j <= n; j += i) { composite[j] = 1; }\n"
     "      }\n"
     "    }\n"
     "  }\n"
     "  return count;\n"
     "}\n",
     148933},
    {"sort",
     "function SLONG Main() {\n"
     "  var SLONG bad = 0;\n"
     "  var CString a[400];\n"
     "  for (var SLONG r = 0; r < 50; r++) {\n"
     "    for (var SLONG i = 0; i < 400; i++) { a[i] = \"k\" + (i * 7919 + r * 31) % 1000; }\n"
     "    for (var SLONG m = 1; m < 400; m++) {\n"
     "      var CString key = a[m];\n"
     "      var SLONG j = m - 1;\n"
     "      while (j >= 0 && a[j] > key) { a[j + 1] = a[j]; j--; }\n"
     "      a[j + 1] = key;\n"
     "    }\n"
     "    for (var SLONG t = 1; t < 400; t++) { if (a[t - 1] > a[t]) { bad++; } }\n"
     "  }\n"
     "  return bad + 1000 * sbsLength(a[0]);\n"
     "}\n",
     2000},
    {"segsieve",
     "var SLONG primes[1415];\n"
     "var UBYTE small[1415];\n"
     "var UBYTE mark[32768];\n"
     "function SLONG Main() {\n"
     "  var SLONG n = 2000000;\n"
     "  var SLONG seg = 32768;\n"
     "  var SLONG np = 0;\n"
     "  for (var SLONG i = 0; i <= 1414; i++) { small[i] = 0; }\n"
     "  for (var SLONG i = 2; i <= 1414; i++) {\n"
     "    if (small[i] == 0) {\n"
     "      primes[np] = i;\n"
     "      np++;\n"
     "      for (var SLONG j = i * i; j <= 1414; j += i) { small[j] = 1; }\n"
     "    }\n"
     "  }\n"
     "  var SLONG count = 0;\n"
     "  for (var SLONG lo = 2; lo <= n; lo += seg) {\n"
     "    var SLONG hi = lo + seg - 1;\n"
     "    if (hi > n) { hi = n; }\n"
     "    var SLONG top = hi - lo;\n"
     "    for (var SLONG k = 0; k <= top; k++) { mark[k] = 0; }\n"
     "    for (var SLONG q = 0; q < np && primes[q] * primes[q] <= hi; q++) {\n"
     "      var SLONG p = primes[q];\n"
     "      var SLONG s = (lo + p - 1) / p * p;\n"
     "      if (s < p * p) { s = p * p; }\n"
     "      for (var SLONG j = s - lo; j <= top; j += p) { mark[j] = 1; }\n"
     "    }\n"
     "    for (var SLONG k = 0; k <= top; k++) { if (mark[k] == 0) { count++; } }\n"
     "  }\n"
     "  return count;\n"
     "}\n",
     148933},
    {"tak",
     "function SLONG tak(SLONG x, SLONG y, SLONG z) {\n"
     "  if (y >= x) { return z; }\n"
     "  return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y));\n"
     "}\n"
     "function SLONG Main() { return tak(24, 16, 8); }\n",
     9},
};

// One program compiled into a module of its own; Run() calls its Main from the stack base.
class CScriptBenchProgram {
public:
  explicit CScriptBenchProgram(const CScriptBenchSource &sbs) {
    vmGetVM();
    scrStartCompiler();
    const std::filesystem::path pathDir = std::filesystem::temp_directory_path() / "telmora-script-bench";
    std::filesystem::create_directories(pathDir);
    const std::filesystem::path pathSource = pathDir / (std::string(sbs.sbs_strName) + ".ssc");
    std::ofstream(pathSource, std::ios::binary) << sbs.sbs_strSource;
    sbp_pscm = memNew<CScriptModule>();
    sbp_pscm->AddSourceFile(CString(pathSource.string().c_str()));
    sbp_bCompiled = scrCompileModule(sbp_pscm);
    std::filesystem::remove(pathSource);
    CMetaGlobal *pmg = scrFindGlobalByString("Main");
    sbp_ulMain = pmg != nullptr ? ULONG(pmg->mg_iCodePosition) : 0;
  }
  ~CScriptBenchProgram() {
    if (vm_pscmCurrent == sbp_pscm) vm_pscmCurrent = nullptr;
    memDelete(sbp_pscm);
  }
  CScriptBenchProgram(const CScriptBenchProgram &) = delete;
  CScriptBenchProgram &operator=(const CScriptBenchProgram &) = delete;

  // Runs Main; its result, or -999 when the program did not compile or the run failed.
  SLONG Run() {
    if (!sbp_bCompiled || sbp_ulMain == 0) return -999;
    vm_pscmCurrent = sbp_pscm;
    vmResetStack();
    vm_slSP = 0;
    vm_slFP = 0;
    // The result slot, the object and a return to the OP_END at 0.
    std::memset(vmPushBytes(3 * VM_SLOT), 0, size_t(3 * VM_SLOT));
    vm_ulIP = sbp_ulMain;
    if (!vmExecute()) return -999;
    SLONG sl;
    std::memcpy(&sl, vm_pubStack, sizeof(sl));
    return sl;
  }

  CScriptModule *sbp_pscm = nullptr;
  BOOL sbp_bCompiled = FALSE;
  ULONG sbp_ulMain = 0;
};
