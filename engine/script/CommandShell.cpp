// The command shell: one typed line of script code compiled into the machine's private command module and
// run at once; the command history; identifier completion over the engine's globals for the console's
// script edit control; and the shell's entry points for the start-up command queues.

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/Globals.h"
#include "core/meta/TypeTable.h"
#include "core/startup/CommandLine.h"
#include "core/startup/StartupCommands.h"
#include "engine/script/ConsoleShellConnection.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <cstring>
#include <string>

// Turns a line of script text into a compiled module, builds an outermost stack frame for it and
// runs it, while scope objects put the interpreter's registers, flags and instruction limit back
// however the run ends. Completion works on text alone: it cuts the dotted word before the cursor,
// looks its first name up among the globals, walks the rest through struct types and returns the
// rewritten line. Its position lives in the vm_ match fields between calls, so a caller must reset
// those fields to begin a new member search. Start-up commands reach the same execution path
// through a table of function pointers, which has to be installed before the queue is run.
CVirtualMachine::CVirtualMachine()
    : vm_pscmCommand(nullptr), vm_iHistoryPos(-1), vm_iGlobalMatch(-1), vm_iMemberMatch(-1),
      vm_iFunctionMatch(-1), vm_iMemberCycle(-1), vm_bCycleAll(FALSE) {
  vmInitOpcodeTable();
  vm_pscmCommand = memNew<CScriptModule>();
  vm_astrHistory.Resize(VM_HISTORY_SIZE);
}

CVirtualMachine::~CVirtualMachine() { memDelete(vm_pscmCommand); }

// ---- commands -----------------------------------------------------------------------------------------------

namespace {

// Everything a command borrows from a run that may be going on around it.
class CCommandGuard {
public:
  CCommandGuard()
      : cg_pscm(vm_pscmCurrent), cg_ulIP(vm_ulIP), cg_ulModeWord(vm_ulModeWord), cg_ubOperand(vm_ubOperand),
        cg_slSP(vm_slSP), cg_slFP(vm_slFP), cg_bStop(vm_bStop), cg_bSuspend(vm_bSuspend),
        cg_bCommandMode(scr_bCommandMode), cg_bPrintResults(scr_bPrintResults) {
    // Compilation and execution both happen in command mode; the destructor puts back the caller's
    // value, which is already TRUE when commands nest.
    scr_bCommandMode = TRUE;
  }
  ~CCommandGuard() {
    if (cg_pscm != nullptr) vm_pscmCurrent = cg_pscm;
    vm_ulIP = cg_ulIP;
    vm_ulModeWord = cg_ulModeWord;
    vm_ubOperand = cg_ubOperand;
    // Putting the stack pointer back also drops the two frame slots pushed for the command and
    // whatever a run that ended early left above them.
    vm_slSP = cg_slSP;
    vm_slFP = cg_slFP;
    // A command's run ends by raising the stop flag; a run that was going on when the command started
    // (an engine function called from script code ran it) must go on.
    vm_bStop = cg_bStop;
    vm_bSuspend = cg_bSuspend;
    scr_bCommandMode = cg_bCommandMode;
    scr_bPrintResults = cg_bPrintResults;
  }
  CCommandGuard(const CCommandGuard &) = delete;
  CCommandGuard &operator=(const CCommandGuard &) = delete;

private:
  CScriptModule *cg_pscm;
  ULONG cg_ulIP;
  ULONG cg_ulModeWord;
  UBYTE cg_ubOperand;
  SLONG cg_slSP;
  SLONG cg_slFP;
  BOOL cg_bStop;
  BOOL cg_bSuspend;
  BOOL cg_bCommandMode;
  BOOL cg_bPrintResults;
};

// Commands being run; a command started while another one runs (from an engine function that the running
// one called) is compiled into a module of its own, so that the code being run is not written over.
INDEX g_ctRunningCommands = 0;

// Owns the module of a nested command, so it is freed even when compilation throws. For an
// outermost command the pointer stays null and the shared module is used.
class CNestedModule {
public:
  ~CNestedModule() { memDelete(nm_pscm); }
  CScriptModule *nm_pscm = nullptr;
};

// Runs a command under the shell's instruction budget, or under the budget already set when that is smaller:
// a typed loop that never ends stops instead of taking the program with it.
class CCommandBudget {
public:
  CCommandBudget() {
    const SQUAD ctCommand = vm_ctCommandInstructions;
    // A saved limit of 0 does not count as a smaller one. With a command budget of 1000, a saved 0
    // becomes 1000, a saved 5000 becomes 1000 and a saved 300 stays 300; a command budget of 0
    // changes nothing.
    if (ctCommand > 0 && (cb_ctSaved == 0 || ctCommand < cb_ctSaved)) vm_ctMaxInstructions = ctCommand;
  }
  ~CCommandBudget() { vm_ctMaxInstructions = cb_ctSaved; }
  CCommandBudget(const CCommandBudget &) = delete;
  CCommandBudget &operator=(const CCommandBudget &) = delete;

private:
  // Initialised before the constructor body runs, so it holds the surrounding run's limit and not
  // the one set there.
  SQUAD cb_ctSaved = vm_ctMaxInstructions;
};

class CRunningCommand {
public:
  CRunningCommand() { g_ctRunningCommands++; }
  ~CRunningCommand() { g_ctRunningCommands--; }
  CRunningCommand(const CRunningCommand &) = delete;
  CRunningCommand &operator=(const CRunningCommand &) = delete;
};

} // namespace

// Compiles and runs one command to its end before returning, and throws on a syntax error. The
// guard is declared first and so destroyed last, after the budget, the running count and any
// nested module are gone.
void CVirtualMachine::vmExecuteCommand(const CString &strCommand, BOOL bAddToHistory) {
  CCommandGuard cg;
  if (vm_pscmCommand == nullptr) vm_pscmCommand = memNew<CScriptModule>();
  CNestedModule nm;
  if (g_ctRunningCommands > 0) nm.nm_pscm = memNew<CScriptModule>();
  CScriptModule *pscm = nm.nm_pscm != nullptr ? nm.nm_pscm : vm_pscmCommand;
  // The shared module is reused from command to command, so the flag is cleared first; otherwise
  // an earlier success could pass the check after compilation.
  pscm->scm_bCompiled = FALSE;
  // Recorded before compiling, so a line with a syntax error can still be recalled and corrected.
  if (bAddToHistory) vmAddToHistory(strCommand);
  // On only while the command itself is compiled. It is off again before execution, so code
  // compiled during the run does not inherit it.
  scr_bPrintResults = TRUE;
  const BOOL bCompiled = scrCompileCommand(pscm, strCommand + ";");
  scr_bPrintResults = FALSE;
  // A failed compilation is reported even if the module should still count as compiled.
  if (!bCompiled || !pscm->scm_bCompiled) errThrowF("Syntax error in command.");
  // The outermost frame: the object word and the return pointer, which leads to the OP_END at offset 0.
  std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
  std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
  vm_ulIP = ULONG(pscm->scm_iEntry);
  vm_pscmCurrent = pscm;
  // Counted only now, after the module was chosen: an outermost command sees 0 and takes the
  // shared module, while one started from inside vmExecute sees at least 1 and gets its own.
  CRunningCommand rc;
  CCommandBudget cb;
  vmExecute();
}

// Swaps the shared module for a fresh one, dropping what earlier commands left in it. With no
// module there is nothing to drop, and vmExecuteCommand creates one when needed.
void CVirtualMachine::vmResetCommandModule() {
  if (vm_pscmCommand == nullptr) return;
  memDelete(vm_pscmCommand);
  vm_pscmCommand = memNew<CScriptModule>();
}

// Text without a line break is stored whole; otherwise each finished line becomes an entry of its
// own. "a\nb\nc" adds "a" and "b" but not "c".
void CVirtualMachine::vmAddToHistory(const CString &strText) {
  const char *pch = strText.ConstData();
  const char *pchNewline = std::strchr(pch, '\n');
  auto Add = [this](const CString &strLine) {
    if (vm_astrHistory.Count() >= VM_HISTORY_SIZE) {
      // A full history loses its oldest entry, at index 0: the others move down one place, and
      // lowering the count frees the last slot for the push.
      for (INDEX i = 1; i < vm_astrHistory.Count(); i++)
        vm_astrHistory[i - 1] = vm_astrHistory[i];
      vm_astrHistory.ssa_ctUsed--;
    }
    vm_astrHistory.Push(strLine);
  };
  if (pchNewline == nullptr) {
    Add(strText);
  } else {
    // Each line break ends a line; text after the last one is not a finished line.
    while (pchNewline != nullptr) {
      Add(CString(pch, INDEX(pchNewline - pch)));
      pch = pchNewline + 1;
      pchNewline = std::strchr(pch, '\n');
    }
  }
  vm_iHistoryPos = -1;
}

// ---- completion ---------------------------------------------------------------------------------------------

namespace {

BOOL IsIdentifierChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}
// Unlike IsIdentifierChar this refuses digits, which lets Complete ignore a word such as "1.5".
BOOL IsLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; }

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; }

// Compares ASCII letters without case. An empty prefix matches every string, and a string shorter
// than the prefix fails at its terminator instead of being read past it.
BOOL StartsWithNoCase(const char *str, const char *strPrefix) {
  for (; *strPrefix != 0; str++, strPrefix++) {
    if (*str == 0 || Lower(*str) != Lower(*strPrefix)) return FALSE;
  }
  return TRUE;
}

BOOL EqualNoCase(const char *strA, const char *strB) {
  return StartsWithNoCase(strA, strB) && std::strlen(strA) == std::strlen(strB);
}

BOOL HasBlank(const char *str) { return std::strchr(str, ' ') != nullptr || std::strchr(str, '\t') != nullptr; }

// Gives null both for a null type and for one that is not a struct, so lookups can be nested
// without a check between them.
CDataType_Struct *StructOf(CDataType *pdt) {
  return pdt != nullptr && pdt->dt_eKind == DTT_STRUCT ? pdt->AsStruct() : nullptr;
}

CString FunctionName(const CDataType_Struct *pdts, INDEX i) {
  CDataType *pdt = pdts->dst_ptpFunctions[i].GetType();
  if (pdt == nullptr) return CString("");
  // Records may carry their class: "CFoo::Bar" completes as "Bar".
  const char *str = pdt->GetNameText();
  const char *strColons = std::strstr(str, "::");
  return CString(strColons != nullptr ? strColons + 2 : str);
}

} // namespace

// Walks back from the end over identifier characters and dots, so a whole member path comes out as
// one word: "x = foo.bar" gives "foo.bar", and "x + " gives an empty string.
CString vmGetTrailingIdentifier(const CString &strText) {
  const char *str = strText.ConstData();
  INDEX i = strText.Length();
  while (i > 0 && (IsIdentifierChar(str[i - 1]) || str[i - 1] == '.'))
    i--;
  return CString(str + i);
}

// A global that exists but is not of struct type also gives null, since it has no members to
// complete or list.
CMetaGlobal *vmFindGlobalObject(const CString &strName) {
  CMetaGlobal *pmg = mdFindGlobal(strName.ConstData());
  if (pmg == nullptr) return nullptr;
  CDataType *pdt = pmg->mg_tpType.GetType();
  return pdt != nullptr && pdt->dt_eKind == DTT_STRUCT ? pmg : nullptr;
}

// Starts at iFirst because callers have already resolved the first name as a global. Each name
// must lead to a struct, so a path through a plain value gives null; with no names left, the
// starting type is returned unchanged.
CDataType *vmFindMemberPath(CDataType *pdtClass, const CStaticStackArray<CString> &astrNames, INDEX iFirst) {
  CDataType *pdt = pdtClass;
  for (INDEX iName = iFirst; iName < astrNames.Count(); iName++) {
    CDataType_Struct *pdts = StructOf(pdt);
    if (pdts == nullptr) return nullptr;
    CDataType *pdtNext = nullptr;
    // Searches the derived class before its bases, so a member found there hides one of the same
    // name further up.
    for (CDataType_Struct *pdtsLevel = pdts; pdtsLevel != nullptr && pdtNext == nullptr;
         pdtsLevel = pdtsLevel->GetBase()) {
      for (INDEX i = 0; i < pdtsLevel->dst_ctMembers; i++) {
        if (EqualNoCase(pdtsLevel->dst_pMembers[i].GetName(), astrNames[iName].ConstData())) {
          pdtNext = pdtsLevel->dst_pMembers[i].sm_tpType.GetType();
          break;
        }
      }
    }
    if (StructOf(pdtNext) == nullptr) return nullptr;
    pdt = pdtNext;
  }
  return pdt;
}

// At least one name is pushed even for empty text, which is why callers may read astrNames[0]
// unchecked. "a.b" gives "a" and "b"; "a." gives "a" and an empty name.
void vmSplitPath(const CString &strText, CStaticStackArray<CString> &astrNames) {
  astrNames.Clear();
  const char *pch = strText.ConstData();
  for (;;) {
    const char *pchDot = std::strchr(pch, '.');
    if (pchDot == nullptr) {
      astrNames.Push(CString(pch));
      return;
    }
    astrNames.Push(CString(pch, INDEX(pchDot - pch)));
    pch = pchDot + 1;
  }
}

void CVirtualMachine::vmResetCompletion() {
  vm_iHistoryPos = -1;
  vm_iGlobalMatch = -1;
  vm_strGlobalPrefix = CString();
  vm_strMemberPrefix = CString();
}

// Complete stores a member prefix only while the stored one is empty and resumes from these
// positions, so this is needed before searching for a different prefix or in another object.
void CVirtualMachine::vmResetMemberCompletion() {
  vm_strMemberPrefix = CString();
  vm_iMemberMatch = -1;
  vm_iFunctionMatch = -1;
  vm_iMemberCycle = -1;
  vm_bCycleAll = FALSE;
}

CString CVirtualMachine::vmCompleteNext(const CString &strLine, INDEX iCursor, INDEX &iNewCursor) {
  return Complete(strLine, iCursor, iNewCursor, TRUE);
}

CString CVirtualMachine::vmCompletePrevious(const CString &strLine, INDEX iCursor, INDEX &iNewCursor) {
  return Complete(strLine, iCursor, iNewCursor, FALSE);
}

// Returns the whole rewritten line, or an empty string when nothing fits, in which case the caller
// should keep its own text. The cursor is clamped to the line, and text to its right is carried
// over unchanged.
CString CVirtualMachine::Complete(const CString &strLine, INDEX iCursor, INDEX &iNewCursor, BOOL bNext) {
  iNewCursor = 0;
  if (iCursor < 0) iCursor = 0;
  if (iCursor > strLine.Length()) iCursor = strLine.Length();
  const CString strLeft(strLine.ConstData(), iCursor);
  const CString strRight(strLine.ConstData() + iCursor);
  const CString strWord = vmGetTrailingIdentifier(strLeft);
  if (strWord.Length() == 0 || !IsLetter(strWord.ConstData()[0])) return CString("");
  const CString strBefore(strLeft.ConstData(), strLeft.Length() - strWord.Length());
  const char *pchLastDot = std::strrchr(strWord.ConstData(), '.');

  if (pchLastDot == nullptr) {
    // The scan goes on only while the word still equals the remembered prefix, ignoring case. Any
    // other word, including a longer completed name passed back in, starts again.
    if (!EqualNoCase(strWord.ConstData(), vm_strGlobalPrefix.ConstData())) vm_iGlobalMatch = -1;
    CStaticStackArray<CMetaGlobal *> &apmg = mdGetGlobals();
    const INDEX ctGlobals = apmg.Count();
    // With 10 globals and no match yet, next starts at 0 and previous at 9; after a match at 4
    // they start at 5 and 3.
    INDEX i = bNext ? vm_iGlobalMatch + 1 : (vm_iGlobalMatch < 0 ? ctGlobals - 1 : vm_iGlobalMatch - 1);
    for (; i >= 0 && i < ctGlobals; i += bNext ? 1 : -1) {
      CMetaGlobal *pmg = apmg[i];
      const char *strCandidate = nullptr;
      if ((pmg->mg_ulFlags & 2) != 0) {
        if (StartsWithNoCase(pmg->mg_idName.ConstData(), strWord.ConstData())) strCandidate = pmg->mg_idName.ConstData();
      } else {
        const char *strAlias = pmg->mg_idAlias.ConstData();
        // An alias containing a blank could not be typed as a single identifier, so it is not
        // offered.
        if (strAlias != nullptr && *strAlias != 0 && !HasBlank(strAlias) &&
            StartsWithNoCase(strAlias, strWord.ConstData())) {
          strCandidate = strAlias;
        }
      }
      if (strCandidate == nullptr) continue;
      vm_strGlobalPrefix = strWord;
      vm_iGlobalMatch = i;
      CString strCompleted = strCandidate;
      CDataType *pdt = pmg->mg_tpType.GetType();
      if (pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION) strCompleted += "()";
      iNewCursor = strBefore.Length() + strCompleted.Length();
      return strBefore + strCompleted + strRight;
    }
    // Running out forwards parks the position past the end, so a further next finds nothing while
    // previous starts at the last global. Running out backwards returns to -1, from which either
    // direction starts afresh.
    vm_iGlobalMatch = bNext ? ctGlobals : -1;
    iNewCursor = iCursor;
    return CString("");
  }

  // Member completion: the path before the last dot names an object, the text after it is the prefix.
  const CString strPath(strWord.ConstData(), INDEX(pchLastDot - strWord.ConstData()));
  const CString strPrefix(pchLastDot + 1);
  CStaticStackArray<CString> astrNames;
  vmSplitPath(strPath, astrNames);
  CMetaGlobal *pmgObject = vmFindGlobalObject(astrNames[0]);
  if (pmgObject == nullptr) return CString("");
  CDataType_Struct *pdts = StructOf(vmFindMemberPath(pmgObject->mg_tpType.GetType(), astrNames, 1));
  if (pdts == nullptr) return CString("");
  CString strCandidate;
  BOOL bFunction = FALSE;
  // A bare dot cycles through all of the struct's own entries with wrap-around, fields first and
  // then functions. With 3 fields and 2 functions, positions 0 to 2 are fields, 3 and 4 are
  // functions, and next after 4 is 0.
  if (strPrefix.Length() == 0) {
    vm_bCycleAll = TRUE;
    const INDEX ctAll = pdts->dst_ctMembers + pdts->dst_ctFunctions;
    if (ctAll == 0) return CString("");
    if (bNext) {
      vm_iMemberCycle = vm_iMemberCycle + 1 >= ctAll ? 0 : vm_iMemberCycle + 1;
    } else {
      vm_iMemberCycle = vm_iMemberCycle - 1 < 0 ? ctAll - 1 : vm_iMemberCycle - 1;
    }
    if (vm_iMemberCycle < pdts->dst_ctMembers) {
      strCandidate = pdts->dst_pMembers[vm_iMemberCycle].GetName();
    } else {
      strCandidate = FunctionName(pdts, vm_iMemberCycle - pdts->dst_ctMembers);
      bFunction = TRUE;
    }
  } else {
    // The first prefix is kept because the text after the dot becomes the completed name; matching
    // against that name would never reach the other candidates.
    if (vm_strMemberPrefix.Length() == 0) vm_strMemberPrefix = strPrefix;
    const char *strStored = vm_strMemberPrefix.ConstData();
    for (INDEX i = vm_iMemberMatch + 1; i < pdts->dst_ctMembers && strCandidate.Length() == 0; i++) {
      if (StartsWithNoCase(pdts->dst_pMembers[i].GetName(), strStored)) {
        vm_iMemberMatch = i;
        strCandidate = pdts->dst_pMembers[i].GetName();
      }
    }
    if (strCandidate.Length() == 0) {
      // Parks the field position past the last field, so later calls go straight on to the
      // functions. There is no wrap here: once the functions run out too, the result stays empty
      // until the member search is reset.
      vm_iMemberMatch = pdts->dst_ctMembers;
      for (INDEX i = vm_iFunctionMatch + 1; i < pdts->dst_ctFunctions && strCandidate.Length() == 0; i++) {
        const CString strName = FunctionName(pdts, i);
        if (StartsWithNoCase(strName.ConstData(), strStored)) {
          vm_iFunctionMatch = i;
          strCandidate = strName;
          bFunction = TRUE;
        }
      }
    }
    if (strCandidate.Length() == 0) return CString("");
  }
  if (bFunction) strCandidate += "()";
  const CString strHead = strBefore + strPath + ".";
  // Places the cursor between the parentheses of a member function, ready for arguments: "obj.fo"
  // completed to "obj.foo()" puts it at 8, not 9.
  iNewCursor = strHead.Length() + strCandidate.Length() - (bFunction ? 1 : 0);
  return strHead + strCandidate + strRight;
}

// Expects text ending in the dot just typed and cuts that last character: "x = obj." lists obj. A
// global object shows fields and functions, a deeper path fields only. Output is gathered first,
// so a path that fails to resolve prints nothing.
void CVirtualMachine::vmListMembers(const CString &strText) {
  if (strText.Length() == 0) return;
  const CString strPath(strText.ConstData(), strText.Length() - 1);
  CStaticStackArray<CString> astrNames;
  vmSplitPath(vmGetTrailingIdentifier(strPath), astrNames);
  CMetaGlobal *pmgObject = vmFindGlobalObject(astrNames[0]);
  if (pmgObject == nullptr) return;
  CString strOut = "\n";
  if (astrNames.Count() > 1) {
    CDataType_Struct *pdts = StructOf(vmFindMemberPath(pmgObject->mg_tpType.GetType(), astrNames, 1));
    if (pdts == nullptr) return;
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      strOut += strPrintF("%1", fmtSpec(CString(pdts->dst_pMembers[i].GetName()) + " ", "-25"));
      // Breaks the row after every fourth name, at i = 3, 7 and so on.
      if (i % 4 == 3) strOut += "\n";
    }
    strOut += "\n";
  } else {
    CDataType_Struct *pdts = StructOf(pmgObject->mg_tpType.GetType());
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      strOut += strPrintF("%1", fmtSpec(CString(pdts->dst_pMembers[i].GetName()) + " ", "-40"));
      if (i % 4 == 3) strOut += "\n";
    }
    strOut += "\n";
    for (INDEX i = 0; i < pdts->dst_ctFunctions; i++) {
      strOut += strPrintF("%1", fmtSpec(FunctionName(pdts, i) + "() ", "-40"));
      if (i % 4 == 3) strOut += "\n";
    }
  }
  conInfo("%1", strOut);
}

// ---- the start-up queues ------------------------------------------------------------------------------------

namespace {

// Start-up commands are run without being added to the history, which keeps it to other callers'
// lines.
void ShellExecute(const char *strScript) { vmGetVM()->vmExecuteCommand(CString(strScript), FALSE); }
void ShellSetErrorEcho(BOOL bEcho) { scr_bEchoErrors = bEcho; }
void ShellResetCommandModule() { vmGetVM()->vmResetCommandModule(); }

} // namespace

void vmQueueCommandLineCommands() {
  // Once for each command line: the shell is installed again whenever the compiler restarts.
  static std::string s_strQueuedFrom;
  std::string strArguments;
  for (INDEX i = 1; i < corGetArgumentCount(); i++) {
    strArguments += corGetArgument(i).ConstData();
    // The separator keeps different argument lists apart: without it "ab", "c" and "a", "bc" would
    // compare equal.
    strArguments += '\n';
  }
  if (strArguments == s_strQueuedFrom) return;
  s_strQueuedFrom = strArguments;
  // Stops one short of the end because "-command" needs a value after it; as the last argument it
  // is ignored.
  for (INDEX i = 1; i + 1 < corGetArgumentCount(); i++) {
    if (std::strcmp(corGetArgument(i).ConstData(), "-command") != 0) continue;
    // Steps onto the value, and the loop then steps past it, so a value that itself reads
    // "-command" is not taken for another option.
    i++;
    modQueueStartupCommand("Global", corGetArgument(i).ConstData(), FALSE);
  }
}

// The order matters: the shell must be set before the queue runs, and the command line is queued
// before that so its commands can be run by the same call. The table is static because its address
// is handed over and must outlive this function.
void vmInstallStartupShell() {
  static const CStartupCommandShell s_scs = {&ShellExecute, &ShellSetErrorEcho, &ShellResetCommandModule};
  modSetStartupCommandShell(&s_scs);
  vmInstallConsoleShell();
  vmQueueCommandLineCommands();
  // Commands that waited for the shell and are due now run at once.
  modRunStartupCommands();
}

// The record of queued arguments is left alone, so installing the shell again does not queue the
// same command line twice.
void vmRemoveStartupShell() {
  modSetStartupCommandShell(nullptr);
  vmRemoveConsoleShell();
}
