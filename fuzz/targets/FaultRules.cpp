// The fault hook's rules: a test sets them through the environment of a child process, and the rules are
// read by every program, so any text must give rules or reports of unreadable ones. The rules run on trial
// here: a "kill" would end the search's own process and a "swap" would rename the host's folders, and a
// report for every unreadable rule of every input would fill the disk with the search's log.

#include "core/platform/FaultHook.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(fault_rules) {
  const std::string strRules = fuzText(pubData, slSize);
  sysSetFaultRulesTrial(TRUE);
  sysSetFaultRules(strRules.c_str());
  const FaultOperation aeOperations[] = {FOP_WRITE, FOP_RENAME, FOP_DELETE, FOP_MKDIR, FOP_LIST,
                                         FOP_LINK,  FOP_SYNC,   FOP_CREATE};
  for (const char *strPath : {"/a", "/game/Data/x.dat", ""}) {
    for (FaultOperation eOperation : aeOperations) {
      for (int i = 0; i < 3; i++) sysCheckFault(eOperation, strPath);
    }
    sysCheckFaultDone(FOP_MKDIR, strPath);
    SQUAD sqFree = 0;
    sysCheckFreeSpaceFault(strPath, sqFree);
    sysReachStep(strPath);
  }
  sysSetFaultRules(nullptr);
}
