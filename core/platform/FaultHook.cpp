#include "core/platform/FaultHook.h"

#include "core/base/TextPrimitives.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Not an error: the process ends at that operation as a kill ends it.
constexpr int FAULT_KILL = -1;
// Not an error either: the step named by a "hold" rule is held there.
constexpr int FAULT_HOLD = -2;

struct CFaultRule {
  FaultOperation fr_eOperation;
  INDEX fr_iNth;
  int fr_iError;
  SQUAD fr_sqFreeBytes = 0; // the cap of a "space" rule
  bool fr_bSwap = false;     // a "swap" rule: fr_eOperation is the kind it waits for
  std::string fr_strSwapTarget;
  std::string fr_strPattern;
  INDEX fr_ctSeen = 0;
};

struct CFaultRules {
  std::mutex frs_mx;
  bool frs_bLoaded = false;
  std::vector<CFaultRule> frs_aRules;
  FFaultHoldHandler frs_pfHold = nullptr;
  // sysSetFaultRulesTrial: the rules answer, but nothing acts beyond the answer.
  bool frs_bTrial = false;
};

CFaultRules &Rules() {
  static CFaultRules s_frs;
  return s_frs;
}

bool ParseOperation(const std::string &str, FaultOperation &eOperation) {
  if (str == "write") eOperation = FOP_WRITE;
  else if (str == "rename") eOperation = FOP_RENAME;
  else if (str == "delete") eOperation = FOP_DELETE;
  else if (str == "mkdir") eOperation = FOP_MKDIR;
  else if (str == "list") eOperation = FOP_LIST;
  else if (str == "link") eOperation = FOP_LINK;
  else if (str == "sync") eOperation = FOP_SYNC;
  else if (str == "create") eOperation = FOP_CREATE;
  else if (str == "hold") eOperation = FOP_HOLD;
  else return false;
  return true;
}

bool ParseError(const std::string &str, int &iError) {
  if (str == "diskfull") iError = ENOSPC;
  else if (str == "denied") iError = EACCES;
  else if (str == "io") iError = EIO;
  else if (str == "kill") iError = FAULT_KILL;
  else return false;
  return true;
}

// A rule's count: the n-th operation, 1 or more. It is kept in an INDEX: a larger one would wrap into another
// count (or a negative one).
bool ParseNth(const std::string &strNth, INDEX &iNth) {
  char *pchEnd = nullptr;
  errno = 0;
  const long long llNth = std::strtoll(strNth.c_str(), &pchEnd, 10);
  if (strNth.empty() || *pchEnd != 0 || llNth < 1 || llNth > 0x7FFFFFFF || errno == ERANGE) return false;
  iNth = INDEX(llNth);
  return true;
}

// "space:<bytes>:<pattern>"; the text after the operation's ":" is given.
bool ParseSpaceRule(const std::string &strRest, CFaultRule &fr) {
  const size_t iColon = strRest.find(':');
  if (iColon == std::string::npos) return false;
  const std::string strBytes = strRest.substr(0, iColon);
  char *pchEnd = nullptr;
  errno = 0;
  const long long llBytes = std::strtoll(strBytes.c_str(), &pchEnd, 10);
  if (strBytes.empty() || *pchEnd != 0 || llBytes < 0 || errno == ERANGE) return false;
  fr.fr_eOperation = FOP_SPACE;
  fr.fr_sqFreeBytes = SQUAD(llBytes);
  fr.fr_strPattern = strRest.substr(iColon + 1);
  return !fr.fr_strPattern.empty();
}

// The "<operation>:<n>:" that most rules begin with; the rest of the rule follows at iRest.
bool ParseOperationAndNth(const std::string &str, CFaultRule &fr, size_t &iRest) {
  const size_t i1 = str.find(':');
  const size_t i2 = i1 == std::string::npos ? i1 : str.find(':', i1 + 1);
  if (i2 == std::string::npos) return false;
  if (!ParseOperation(str.substr(0, i1), fr.fr_eOperation)) return false;
  if (!ParseNth(str.substr(i1 + 1, i2 - i1 - 1), fr.fr_iNth)) return false;
  iRest = i2 + 1;
  return true;
}

// "swap:<operation>:<n>:<folder>:<pattern>"; the text after "swap:" is given.
bool ParseSwapRule(const std::string &strRest, CFaultRule &fr) {
  size_t iFolder = 0;
  if (!ParseOperationAndNth(strRest, fr, iFolder)) return false;
  const size_t iColon = strRest.find(':', iFolder);
  if (iColon == std::string::npos) return false;
  fr.fr_iError = 0;
  fr.fr_bSwap = true;
  fr.fr_strSwapTarget = strRest.substr(iFolder, iColon - iFolder);
  fr.fr_strPattern = strRest.substr(iColon + 1);
  return !fr.fr_strSwapTarget.empty() && !fr.fr_strPattern.empty();
}

// Puts a link to the rule's folder in the place of the path's folder; a swap that cannot be made says so, for
// the test that asked for it fails then.
void Swap(const CFaultRule &fr, const char *strHostPath) {
  std::string strFolder = strHostPath;
  while (strFolder.size() > 1 && strFolder.back() == '/') strFolder.pop_back();
  struct stat st;
  if (lstat(strFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // A name with no folder before it (no "/", or only the root's) has no folder that a link could replace.
    const size_t iSlash = strFolder.find_last_of('/');
    if (iSlash == std::string::npos || iSlash == 0) {
      std::fprintf(stderr, "TELMORA_FAULTS: cannot swap the folder of \"%s\" for a link: the path names none\n",
                   strHostPath);
      return;
    }
    strFolder.resize(iSlash);
  }
  const std::string strAside = strFolder + ".swapped";
  if (rename(strFolder.c_str(), strAside.c_str()) != 0 || symlink(fr.fr_strSwapTarget.c_str(), strFolder.c_str()) != 0) {
    std::fprintf(stderr, "TELMORA_FAULTS: cannot swap %s for a link: %s\n", strFolder.c_str(), std::strerror(errno));
  }
}

// Counts the swap rules that wait for the operation on the path, and makes the swap of the one whose turn it is.
void CheckSwaps(CFaultRules &frs, FaultOperation eOperation, const char *strHostPath) {
  for (CFaultRule &fr : frs.frs_aRules) {
    if (!fr.fr_bSwap || fr.fr_eOperation != eOperation || !strMatchesWildcardCase(strHostPath, fr.fr_strPattern.c_str())) {
      continue;
    }
    if (++fr.fr_ctSeen == fr.fr_iNth && !frs.frs_bTrial) Swap(fr, strHostPath);
  }
}

bool ParseRule(const std::string &strRule, CFaultRule &fr) {
  if (strRule.compare(0, 6, "space:") == 0) return ParseSpaceRule(strRule.substr(6), fr);
  if (strRule.compare(0, 5, "swap:") == 0) return ParseSwapRule(strRule.substr(5), fr);
  size_t iRest = 0;
  if (!ParseOperationAndNth(strRule, fr, iRest)) return false;
  if (fr.fr_eOperation == FOP_HOLD) {
    // "hold:<n>:<step>": the step's name may hold ":" itself.
    fr.fr_iError = FAULT_HOLD;
    fr.fr_strPattern = strRule.substr(iRest);
    return !fr.fr_strPattern.empty();
  }
  const size_t iColon = strRule.find(':', iRest);
  if (iColon == std::string::npos) return false;
  if (!ParseError(strRule.substr(iRest, iColon - iRest), fr.fr_iError)) return false;
  fr.fr_strPattern = strRule.substr(iColon + 1);
  return !fr.fr_strPattern.empty();
}

void Load(CFaultRules &frs, const char *strRules) {
  frs.frs_aRules.clear();
  frs.frs_bLoaded = true;
  if (strRules == nullptr) return;
  const std::string strAll = strRules;
  size_t iStart = 0;
  while (iStart <= strAll.size()) {
    size_t iEnd = strAll.find(';', iStart);
    if (iEnd == std::string::npos) iEnd = strAll.size();
    const std::string strRule = strAll.substr(iStart, iEnd - iStart);
    CFaultRule fr{};
    if (ParseRule(strRule, fr)) {
      frs.frs_aRules.push_back(fr);
    } else if (!strRule.empty() && !frs.frs_bTrial) {
      std::fprintf(stderr, "TELMORA_FAULTS: ignoring the rule \"%s\"\n", strRule.c_str());
    }
    iStart = iEnd + 1;
  }
}

} // namespace

int sysCheckFault(FaultOperation eOperation, const char *strHostPath) {
  CFaultRules &frs = Rules();
  std::lock_guard<std::mutex> lock(frs.frs_mx);
  if (!frs.frs_bLoaded) Load(frs, std::getenv("TELMORA_FAULTS"));
  if (frs.frs_aRules.empty() || strHostPath == nullptr) return 0;
  // A folder is swapped once it is made, everything else before the operation acts.
  if (eOperation != FOP_MKDIR) CheckSwaps(frs, eOperation, strHostPath);
  int iError = 0;
  for (CFaultRule &fr : frs.frs_aRules) {
    if (fr.fr_eOperation == FOP_HOLD || fr.fr_bSwap || fr.fr_eOperation != eOperation ||
        !strMatchesWildcardCase(strHostPath, fr.fr_strPattern.c_str())) {
      continue;
    }
    fr.fr_ctSeen++;
    if (fr.fr_ctSeen == fr.fr_iNth && iError == 0) iError = fr.fr_iError;
  }
  if (iError == FAULT_KILL) {
    if (frs.frs_bTrial) return 0;
    // Nothing is flushed and no destructor runs, as after a kill -9 or a power cut in the middle of the work.
    std::_Exit(137);
  }
  return iError;
}

void sysCheckFaultDone(FaultOperation eOperation, const char *strHostPath) {
  CFaultRules &frs = Rules();
  std::lock_guard<std::mutex> lock(frs.frs_mx);
  if (!frs.frs_bLoaded) Load(frs, std::getenv("TELMORA_FAULTS"));
  if (frs.frs_aRules.empty() || strHostPath == nullptr || eOperation != FOP_MKDIR) return;
  CheckSwaps(frs, eOperation, strHostPath);
}

BOOL sysCheckFreeSpaceFault(const char *strHostPath, SQUAD &sqFree) {
  CFaultRules &frs = Rules();
  std::lock_guard<std::mutex> lock(frs.frs_mx);
  if (!frs.frs_bLoaded) Load(frs, std::getenv("TELMORA_FAULTS"));
  if (strHostPath == nullptr) return FALSE;
  for (const CFaultRule &fr : frs.frs_aRules) {
    if (fr.fr_eOperation != FOP_SPACE || !strMatchesWildcardCase(strHostPath, fr.fr_strPattern.c_str())) continue;
    sqFree = fr.fr_sqFreeBytes;
    return TRUE;
  }
  return FALSE;
}

void sysSetFaultRules(const char *strRules) {
  CFaultRules &frs = Rules();
  std::lock_guard<std::mutex> lock(frs.frs_mx);
  Load(frs, strRules);
}

void sysReachStep(const char *strStep) {
  CFaultRules &frs = Rules();
  FFaultHoldHandler pfHold = nullptr;
  BOOL bHeld = FALSE;
  {
    std::lock_guard<std::mutex> lock(frs.frs_mx);
    if (!frs.frs_bLoaded) Load(frs, std::getenv("TELMORA_FAULTS"));
    if (frs.frs_aRules.empty() || strStep == nullptr) return;
    for (CFaultRule &fr : frs.frs_aRules) {
      if (fr.fr_eOperation != FOP_HOLD || !strMatchesWildcardCase(strStep, fr.fr_strPattern.c_str())) continue;
      fr.fr_ctSeen++;
      bHeld = bHeld || fr.fr_ctSeen == fr.fr_iNth;
    }
    pfHold = frs.frs_pfHold;
    if (frs.frs_bTrial) return;
  }
  if (!bHeld) return;
  // The handler runs without the lock: what it does may ask the rules again.
  if (pfHold == nullptr) {
    std::fprintf(stderr, "TELMORA_FAULTS: nothing holds the step \"%s\"; the run goes on\n", strStep);
    return;
  }
  pfHold(strStep);
}

BOOL sysSetFaultRulesTrial(BOOL bTrial) {
  CFaultRules &frs = Rules();
  std::lock_guard<std::mutex> lock(frs.frs_mx);
  const BOOL bOld = frs.frs_bTrial ? TRUE : FALSE;
  frs.frs_bTrial = bTrial != FALSE;
  return bOld;
}

FFaultHoldHandler sysSetFaultHoldHandler(FFaultHoldHandler pfHandler) {
  CFaultRules &frs = Rules();
  std::lock_guard<std::mutex> lock(frs.frs_mx);
  const FFaultHoldHandler pfOld = frs.frs_pfHold;
  frs.frs_pfHold = pfHandler;
  return pfOld;
}
