#include "core/startup/StartupCommands.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/meta/Globals.h"
#include "core/resources/Module.h"

#include <cstring>
#include <vector>

namespace {

struct CStartupCommand {
  BOOL sc_bBatched;
  CString sc_strModule;
  CString sc_strCommand;
};

struct CDeferredAssignment {
  CString da_strGlobal;
  CString da_strValue;
};

// The queues keep their order when a record leaves them: records that are not due yet run later in the order
// they were queued, and of several assignments to one global the last one queued is the one that stays.
struct CStartupQueues {
  std::vector<CStartupCommand> sq_ascCommands;
  std::vector<CDeferredAssignment> sq_adaAssignments;
  CStartupCommandShell sq_scsShell = {};
  bool sq_bHasShell = false;
};

CStartupQueues &Queues() {
  static CStartupQueues s_sq;
  return s_sq;
}

bool IsDue(const CStartupCommand &sc) {
  // "Global" is matched with case: it is the queues' own word, not a module's name.
  if (std::strcmp(sc.sc_strModule, "Global") == 0) return true;
  return modFindModule(sc.sc_strModule) != nullptr;
}

CString Block(const char *strText) { return CString("{\n") + strText + "\n}\n"; }

void Execute(const CString &strScript) { Queues().sq_scsShell.scs_pfExecute(strScript); }

// Takes the due commands off the queue into the two lists, each in queue order.
void TakeDueCommands(std::vector<CStartupCommand> &ascBatched, std::vector<CStartupCommand> &ascSingle) {
  std::vector<CStartupCommand> &ascQueue = Queues().sq_ascCommands;
  std::vector<CStartupCommand> ascKept;
  for (CStartupCommand &sc : ascQueue) {
    if (!IsDue(sc)) ascKept.push_back(sc);
    else if (sc.sc_bBatched) ascBatched.push_back(sc);
    else ascSingle.push_back(sc);
  }
  ascQueue.swap(ascKept);
}

// When the joined block fails to compile, each line that can be a statement is tried on its own, so that one
// bad command does not cost the others.
void RunLineByLine(CString strRest) {
  while (strFindChar(strRest, ';') >= 0) {
    const CString strLine = strExtractLine(strRest);
    if (strLine.IsEmpty()) continue;
    try {
      Execute(Block(strLine));
    } catch (const CException &ex) {
      conDebug("%1\n", ex.GetMessage());
    }
  }
}

void RunBatched(const std::vector<CStartupCommand> &ascBatched) {
  CString strJoined;
  for (const CStartupCommand &sc : ascBatched) strJoined += sc.sc_strCommand;
  if (strJoined.IsEmpty()) return;
  const CStartupCommandShell &scs = Queues().sq_scsShell;
  scs.scs_pfSetErrorEcho(FALSE);
  try {
    Execute(Block(strJoined));
  } catch (const CException &) {
    RunLineByLine(strJoined);
  }
  scs.scs_pfSetErrorEcho(TRUE);
  scs.scs_pfResetCommandModule();
}

void RunSingle(const std::vector<CStartupCommand> &ascSingle) {
  for (const CStartupCommand &sc : ascSingle) {
    try {
      Execute(Block(sc.sc_strCommand));
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
    Queues().sq_scsShell.scs_pfResetCommandModule();
  }
}

CMetaGlobal *FindGlobal(const char *strName) {
  CMetaGlobal *pmg = mdFindGlobal(strName);
  return pmg != nullptr ? pmg : mdFindGlobalByAliasName(strName);
}

bool IsStringGlobal(const CMetaGlobal *pmg) {
  static const IDENT s_idString("CString");
  return pmg->mg_tpType.GetName() == s_idString;
}

// A string value goes into the script as a string constant: its quotes, backslashes and line breaks escaped,
// so that no value can close the constant and add statements of its own.
CString QuotedValue(const char *strValue) {
  CString strQuoted = "\"";
  for (const char *pch = strValue; *pch != 0; pch++) {
    switch (*pch) {
    case '"': strQuoted += "\\\""; break;
    case '\\': strQuoted += "\\\\"; break;
    case '\n': strQuoted += "\\n"; break;
    case '\r': strQuoted += "\\r"; break;
    default: strQuoted += *pch; break;
    }
  }
  strQuoted += "\"";
  return strQuoted;
}

// The command of an assignment; empty when the value of a global that is not a string is more than one value.
CString AssignmentCommand(const CMetaGlobal *pmg, const CDeferredAssignment &da) {
  if (IsStringGlobal(pmg)) return strPrintF("%1 = %2;\n", pmg->mg_idName.ConstData(), QuotedValue(da.da_strValue));
  if (strFindFirstOf(da.da_strValue, ";{}\"\n\r") >= 0) return "";
  return strPrintF("%1 = %2;\n", pmg->mg_idName.ConstData(), da.da_strValue);
}

void RunAssignment(const CMetaGlobal *pmg, const CDeferredAssignment &da) {
  const CString strCommand = AssignmentCommand(pmg, da);
  if (strCommand.IsEmpty()) {
    conError(strTranslate("VODOCore.BadAssignment=Cannot assign \"%1\" to %2: not a single value.\n"),
             da.da_strValue, da.da_strGlobal);
    return;
  }
  try {
    Execute(strCommand);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void RunDeferredAssignments() {
  std::vector<CDeferredAssignment> &adaQueue = Queues().sq_adaAssignments;
  std::vector<CDeferredAssignment> adaKept;
  // Taken off the queue first: an assignment may queue others while it runs.
  std::vector<CDeferredAssignment> adaAll;
  adaAll.swap(adaQueue);
  for (const CDeferredAssignment &da : adaAll) {
    const CMetaGlobal *pmg = FindGlobal(da.da_strGlobal);
    if (pmg == nullptr) adaKept.push_back(da);
    else RunAssignment(pmg, da);
  }
  adaKept.insert(adaKept.end(), adaQueue.begin(), adaQueue.end());
  adaQueue.swap(adaKept);
}

} // namespace

void modSetStartupCommandShell(const CStartupCommandShell *pscs) {
  CStartupQueues &sq = Queues();
  sq.sq_bHasShell = pscs != nullptr;
  sq.sq_scsShell = pscs != nullptr ? *pscs : CStartupCommandShell{};
}

void modQueueStartupCommand(const char *strModule, const char *strCommand, BOOL bBatched) {
  Queues().sq_ascCommands.push_back(CStartupCommand{bBatched, strModule, strCommand});
}

void modQueueDeferredAssignment(const char *strGlobal, const char *strValue) {
  Queues().sq_adaAssignments.push_back(CDeferredAssignment{strGlobal, strValue});
}

INDEX modGetStartupCommandCount() { return INDEX(Queues().sq_ascCommands.size()); }

INDEX modGetDeferredAssignmentCount() { return INDEX(Queues().sq_adaAssignments.size()); }

void modClearStartupCommands() {
  Queues().sq_ascCommands.clear();
  Queues().sq_adaAssignments.clear();
}

void modRunStartupCommands() {
  // Without the command shell nothing can run; the commands wait for a later registration.
  if (!Queues().sq_bHasShell) return;
  std::vector<CStartupCommand> ascBatched;
  std::vector<CStartupCommand> ascSingle;
  TakeDueCommands(ascBatched, ascSingle);
  RunBatched(ascBatched);
  RunSingle(ascSingle);
  RunDeferredAssignments();
}
