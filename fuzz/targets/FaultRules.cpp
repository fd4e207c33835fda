// The fault hook's rules: a test sets them through the environment of a child process, and the rules are
// read by every program, so any text must give rules or reports of unreadable ones.

#include "core/platform/FaultHook.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(fault_rules) {
  const std::string strRules = fuzText(pubData, slSize);
  sysSetFaultRules(strRules.c_str());
  const FaultOperation aeOperations[] = {FOP_WRITE, FOP_RENAME, FOP_DELETE, FOP_MKDIR, FOP_LIST};
  for (const char *strPath : {"/a", "/game/Data/x.dat", ""}) {
    for (FaultOperation eOperation : aeOperations) {
      for (int i = 0; i < 3; i++) sysCheckFault(eOperation, strPath);
    }
    SQUAD sqFree = 0;
    sysCheckFreeSpaceFault(strPath, sqFree);
  }
  sysSetFaultRules(nullptr);
}
