/*
 * Keeps the names, symbols and scopes that the script compiler looks up while it emits code.
 * InternName enters a text in a hash once; a declaration then links that name to a symbol and
 * remembers the declaration it shadows. Declarations and symbols grow as stacks, so OpenScope need
 * only note their lengths and CloseScope cuts them back and uncovers what was shadowed. Frame
 * offsets come from vm_slSP and constants go into vm_pscmCurrent, so both must belong to the code
 * being compiled. A name has to be interned before it is declared, or the declaration fails with
 * -1.
 */
#include "engine/script/ScriptSymbolTable.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Lexer.h"
#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"
#include "engine/script/Emitter.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <cstdint>
#include <strings.h>
#include <utility>

namespace {

// The first SST_BUCKETS entries of the hash array are the chain heads, entry i for bucket i; names
// that collide go behind them.
constexpr INDEX SST_BUCKETS = 1000;
constexpr INDEX SST_HASH_ENTRIES = 10000;
constexpr INDEX SST_RESERVED = 4096;
constexpr INDEX SST_GROW_STEP = 2048;
constexpr INDEX SST_SCOPE_GROW_STEP = 128;
// Marks a head that holds no name, while HASH_END closes a chain. Both are negative, so neither
// can be mistaken for an entry index.
constexpr INDEX HASH_EMPTY = -2;
constexpr INDEX HASH_END = -1;

CDataType *BasicType(const char *strName) {
  return mdtFindTypeByName(strName);
}

SLONG SizeOf(const CDataType *pdt) {
  return pdt != nullptr ? pdt->dt_slSize : 0;
}

// Whether the type (or an array's element) is an object that code in the engine reads in place (a string, an
// identifier, a counted pointer, a class): those need their natural alignment, the pointer width.
BOOL IsObject(CDataType *pdt) {
  // The limit of 64 steps ends a chain of typedefs or arrays that leads back to itself; the answer
  // is then FALSE.
  for (INDEX ct = 0; pdt != nullptr && ct < 64; ct++) {
    switch (pdt->dt_eKind) {
    case DTT_TYPEDEF:
    case DTT_ARRAY: pdt = scrGetBaseType(pdt); continue;
    case DTT_STRUCT:
    case DTT_SMARTPOINTER: return TRUE;
    default: {
      // Compared in place, without regard to case as strings compare: every temporary asks.
      const char *strName = pdt->GetNameText();
      return strcasecmp(strName, "CString") == 0 || strcasecmp(strName, "IDENT") == 0;
    }
    }
  }
  return FALSE;
}

// Whether a value of the type is an address, which the code's check lets no value of another type overwrite:
// a temporary's bytes go back for reuse only to temporaries of the same sort.
bool IsAddress(CDataType *pdt) {
  // Looks through typedefs but not through arrays, so an array of pointers doesn't count as an
  // address.
  pdt = scrStripTypedefs(pdt);
  return pdt != nullptr && (pdt->dt_eKind == DTT_POINTER || pdt->dt_eKind == DTT_REFERENCE);
}

// The frame offset of a new symbol of the type: the frame's top, moved up to the type's alignment.
void AlignFrameFor(CDataType *pdt) {
  // With 8-byte pointers a top of 13 becomes (13 + 7) & ~7 = 16, and 16 stays 16. Other types
  // start right at the present top.
  if (IsObject(pdt)) vm_slSP = (vm_slSP + SLONG(sizeof(void *)) - 1) & ~(SLONG(sizeof(void *)) - 1);
}

void LogUnsupportedConstant() {
  conError("Unsupported constant type in expression!\n");
}

// Returns a reference to the one static pointer, so scrSetUsedTypeHook and RegisterUsedType work
// on the same variable.
FScriptUsedTypeHook &UsedTypeHook() {
  static FScriptUsedTypeHook s_pfHook = nullptr;
  return s_pfHook;
}

} // namespace

// Hands back the previous hook, which lets a caller put it back afterwards.
FScriptUsedTypeHook scrSetUsedTypeHook(FScriptUsedTypeHook pfHook) {
  const FScriptUsedTypeHook pfOld = UsedTypeHook();
  UsedTypeHook() = pfHook;
  return pfOld;
}

CScriptSymbolTable::CScriptSymbolTable() {
  sst_aheHash.ssa_ctGrowStep = SST_HASH_ENTRIES;
  sst_aheHash.Resize(SST_HASH_ENTRIES);
  sst_asnNames.Resize(SST_RESERVED);
  sst_asdDeclarations.Resize(SST_RESERVED);
  sst_assSymbols.Resize(SST_RESERVED);
  sst_asnNames.ssa_ctGrowStep = SST_GROW_STEP;
  sst_asdDeclarations.ssa_ctGrowStep = SST_GROW_STEP;
  sst_assSymbols.ssa_ctGrowStep = SST_GROW_STEP;
  sst_asmScopes.ssa_ctGrowStep = SST_SCOPE_GROW_STEP;
  sst_aiOwning.ssa_ctGrowStep = SST_GROW_STEP;
  // The bucket heads must exist before the first lookup, as FindName goes straight to them by
  // index.
  ResetHash();
}

CScriptSymbolTable::~CScriptSymbolTable() = default;

// Resets the counts alone. The frame top and the constants already placed in a module are left as
// they are.
void CScriptSymbolTable::Clear() {
  sst_afsFree.ssa_ctUsed = 0;
  sst_aiOwning.ssa_ctUsed = 0;
  sst_asnNames.ssa_ctUsed = 0;
  sst_asdDeclarations.ssa_ctUsed = 0;
  sst_assSymbols.ssa_ctUsed = 0;
  sst_asmScopes.ssa_ctUsed = 0;
  ResetHash();
}

// ---- the name hash ----------------------------------------------------------------------------------------

void CScriptSymbolTable::ResetHash() {
  // Has to be 0 before the pushes, or head i would not land at index i.
  sst_aheHash.ssa_ctUsed = 0;
  for (INDEX i = 0; i < SST_BUCKETS; i++)
    sst_aheHash.Push({HASH_EMPTY, -1, 0});
}

// Names hash by the address of their interned text, so no text is compared on lookup.
ULONG CScriptSymbolTable::HashOf(IDENT idName) {
  // Turns the low 32 bits of the address right by three places, since the low bits of an aligned
  // address hardly differ. Address 0x1008 gives 0x201, which is 513, and so bucket 513.
  const ULONG ulAddress = ULONG(reinterpret_cast<std::uintptr_t>(idName.ConstData()));
  return (ulAddress >> 3) | (ulAddress << 29);
}

// A name found behind the head of its chain moves to the head, so hot names are found at once.
INDEX CScriptSymbolTable::FindName(IDENT idName) {
  const ULONG ulHash = HashOf(idName);
  const INDEX iBucket = INDEX(ulHash % SST_BUCKETS);
  if (sst_aheHash[iBucket].he_iNext == HASH_EMPTY) return -1;
  INDEX iPrevious = -1;
  for (INDEX iEntry = iBucket; iEntry != HASH_END; iEntry = sst_aheHash[iEntry].he_iNext) {
    CHashEntry &he = sst_aheHash[iEntry];
    // Different names can share a hash because the address was cut to 32 bits, so the identifier
    // is compared too.
    if (he.he_ulHash != ulHash || sst_asnNames[he.he_iName].sn_idName != idName) {
      iPrevious = iEntry;
      continue;
    }
    const INDEX iName = he.he_iName;
    if (iEntry == iBucket) return iName;
    // A head can't move, as its index is the bucket. The entry is first linked in behind it,
    // unless it is there already, and then the two swap contents. The chain H, A, B, X becomes X,
    // H, A, B, and the name indices stay valid throughout.
    if (iPrevious != iBucket) {
      // Relink the entry right behind the head.
      sst_aheHash[iPrevious].he_iNext = he.he_iNext;
      he.he_iNext = sst_aheHash[iBucket].he_iNext;
      sst_aheHash[iBucket].he_iNext = iEntry;
    }
    CHashEntry &heHead = sst_aheHash[iBucket];
    std::swap(heHead.he_iName, sst_aheHash[iEntry].he_iName);
    std::swap(heHead.he_ulHash, sst_aheHash[iEntry].he_ulHash);
    return iName;
  }
  return -1;
}

// Doesn't look for duplicates; InternName has done so before. The new name takes the head and the
// old head moves to a new entry behind it.
void CScriptSymbolTable::InsertName(IDENT idName, INDEX iName) {
  const ULONG ulHash = HashOf(idName);
  const INDEX iBucket = INDEX(ulHash % SST_BUCKETS);
  if (sst_aheHash[iBucket].he_iNext == HASH_EMPTY) {
    sst_aheHash[iBucket] = {HASH_END, iName, ulHash};
    return;
  }
  // A copy and not a reference, because the push below may move the array.
  const CHashEntry heHead = sst_aheHash[iBucket];
  sst_aheHash.Push({heHead.he_iNext, heHead.he_iName, heHead.he_ulHash});
  sst_aheHash[iBucket] = {sst_aheHash.Count() - 1, iName, ulHash};
}

void CScriptSymbolTable::InternName(IDENT idName) {
  if (FindName(idName) != -1) return;
  // The -1 says that the name has no declaration yet; FindDeclaration hands the same value on.
  sst_asnNames.Push({idName, -1});
  InsertName(idName, sst_asnNames.Count() - 1);
}

// ---- declarations
// -------------------------------------------------------------------------------------------

INDEX CScriptSymbolTable::AppendSymbol(INDEX iKind, ULONG ulValue, CDataType *pdtType) {
  sst_assSymbols.Push({iKind, ulValue, pdtType});
  return sst_assSymbols.Count() - 1;
}

INDEX CScriptSymbolTable::Declare(const char *strName, const CScriptSymbol &ss) {
  const INDEX iName = FindName(IDENT(strName));
  if (iName == -1) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  CScriptName &sn = sst_asnNames[iName];
  const INDEX iSymbol = sst_assSymbols.Count();
  // Saves the previous newest declaration before the next line replaces it; CloseScope needs it to
  // undo the shadowing.
  sst_asdDeclarations.Push({iName, sn.sn_iNewestDeclaration, iSymbol});
  sn.sn_iNewestDeclaration = sst_asdDeclarations.Count() - 1;
  return AppendSymbol(ss.ss_iKind, ss.ss_ulValue, ss.ss_pdtType);
}

// Arguments, temporaries and frame offsets get the frame top as their value, labels the current
// code position and other kinds 0. A temporary declared here doesn't enter sst_aiOwning, so
// ReleaseTemporaries never gives its bytes back.
INDEX CScriptSymbolTable::DeclareSymbol(const char *strName, INDEX iKind, CDataType *pdtType) {
  CScriptSymbol ss = {iKind, 0, pdtType};
  if (iKind == SSK_ARGUMENT || iKind == SSK_TEMPORARY || iKind == SSK_FRAME_OFFSET) {
    AlignFrameFor(pdtType);
    ss.ss_ulValue = ULONG(vm_slSP);
  } else if (iKind == SSK_LABEL) {
    ss.ss_ulValue = vm_ulIP;
  }
  const INDEX iSymbol = Declare(strName, ss);
  // The frame grows after the declaration has succeeded: a 4-byte value declared at 20 gets offset
  // 20 and leaves the top at 24. An unknown name takes no bytes beyond the alignment.
  if (iSymbol != -1 && (iKind == SSK_ARGUMENT || iKind == SSK_TEMPORARY || iKind == SSK_FRAME_OFFSET)) {
    vm_slSP += SizeOf(pdtType);
  }
  return iSymbol;
}

INDEX CScriptSymbolTable::DeclareMember(const char *strName, CDataType *pdtType, ULONG ulOffset) {
  return Declare(strName, {SSK_MEMBER, ulOffset, pdtType});
}

INDEX CScriptSymbolTable::DeclareNamedConstant(const char *strName, SLONG slValue) {
  // Checked before AddConstant, so that an unknown name leaves no stray constant in the module's
  // data.
  const INDEX iName = FindName(IDENT(strName));
  if (iName == -1) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  const INDEX iSymbol = AddConstant(SCK_SLONG, &slValue);
  if (iSymbol == -1) return -1;
  // AddConstant has already appended the symbol, so it is relabelled and the declaration linked by
  // hand; Declare would append a second one. Its value remains the offset of the data, not the
  // number itself.
  sst_assSymbols[iSymbol].ss_iKind = SSK_NAMED_CONSTANT;
  CScriptName &sn = sst_asnNames[iName];
  sst_asdDeclarations.Push({iName, sn.sn_iNewestDeclaration, iSymbol});
  sn.sn_iNewestDeclaration = sst_asdDeclarations.Count() - 1;
  return iSymbol;
}

// ---- constants and temporaries
// ----------------------------------------------------------------------------------

INDEX CScriptSymbolTable::AddConstant(INDEX iConstantKind, const void *pvValue) {
  switch (iConstantKind) {
  case SCK_SLONG:
  case SCK_FLOAT: {
    CDataType *pdt = BasicType(iConstantKind == SCK_SLONG ? "SLONG" : "FLOAT");
    if (vm_pscmCurrent == nullptr || pdt == nullptr) {
      DBG_CODEGUARD_ONCE();
      return -1;
    }
    const ULONG ulOffset = scrAddDataConstant(pvValue, ULONG(SizeOf(pdt)));
    return AppendSymbol(SSK_CONSTANT, ulOffset, pdt);
  }
  case SCK_STRING:
    return AddStringConstant(*static_cast<const CString *>(pvValue));
  case SCK_IDENT:
    return AddIdentConstant(static_cast<const IDENT *>(pvValue));
  default:
    LogUnsupportedConstant();
    return -1;
  }
}

INDEX CScriptSymbolTable::AddStringConstant(const CString &strText) {
  if (vm_pscmCurrent == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  // Pushed without a search for an equal text, so a repeated literal gets an entry of its own.
  vm_pscmCurrent->scm_astrStrings.Push(strText);
  const INDEX iString = vm_pscmCurrent->scm_astrStrings.Count() - 1;
  return AppendSymbol(SSK_STRING, ULONG(iString), BasicType("CString"));
}

INDEX CScriptSymbolTable::AddIdentConstant(const IDENT *pidValue) {
  if (vm_pscmCurrent == nullptr || pidValue == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  vm_pscmCurrent->scm_aidIdents.Push(*pidValue);
  const INDEX iIdent = vm_pscmCurrent->scm_aidIdents.Count() - 1;
  return AppendSymbol(SSK_IDENT, ULONG(iIdent), BasicType("IDENT"));
}

INDEX CScriptSymbolTable::AddConstantFromToken(const CToken *ptok) {
  // A null token is handled as an invalid one: it is logged and gives -1.
  switch (ptok != nullptr ? ptok->tok_iKind : INDEX(TID_INVALID)) {
  case TID_CONST_INT: {
    const SLONG slValue = SLONG(ptok->tok_ulValue);
    return AddConstant(SCK_SLONG, &slValue);
  }
  case TID_CONST_FLOAT:
    return AddConstant(SCK_FLOAT, &ptok->tok_fValue);
  case TID_CONST_STRING:
    return AddConstant(SCK_STRING, &ptok->tok_strText);
  default:
    LogUnsupportedConstant();
    return -1;
  }
}

void CScriptSymbolTable::RegisterUsedType(CDataType *pdt) {
  if (pdt == nullptr || UsedTypeHook() == nullptr) return;
  // Script classes are not reported to the hook.
  if ((pdt->dt_ulFlags & DTF_SCRIPTCLASS) != 0) return;
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD:
  case DTT_STRUCT:
  case DTT_TYPEDEF:
    UsedTypeHook()(pdt);
    break;
  default:
    break;
  }
}

INDEX CScriptSymbolTable::AddTemporary(CDataType *pdtType) {
  const INDEX iSymbol = sst_assSymbols.Count();
  // The name -1 marks a declaration without a name, which CloseScope skips when it restores names.
  sst_asdDeclarations.Push({-1, -1, iSymbol});
  const SLONG slBytes = SizeOf(pdtType);
  // Bytes that a consumed temporary gave back are taken first; only plain values share them.
  INDEX iFree = -1;
  if (slBytes > 0 && !IsObject(pdtType)) {
    for (INDEX i = sst_afsFree.Count() - 1; i >= 0; i--) {
      const CFreeSlot &fs = sst_afsFree[i];
      // A slot is reused for the same size and the same sort, and only while it lies below the
      // frame top. Four bytes at offset 40 qualify with the top at 44 but not at 40, where later
      // code would overwrite them.
      if (fs.fs_slBytes == slBytes && fs.fs_bAddress == IsAddress(pdtType) &&
          SQUAD(fs.fs_ulOffset) + slBytes <= SQUAD(vm_slSP)) {
        iFree = i;
        break;
      }
    }
  }
  if (iFree >= 0) {
    AppendSymbol(SSK_TEMPORARY, sst_afsFree[iFree].fs_ulOffset, pdtType);
    // The last entry fills the gap, so the order of the free list isn't kept.
    sst_afsFree[iFree] = sst_afsFree[sst_afsFree.Count() - 1];
    sst_afsFree.ssa_ctUsed--;
  } else {
    AlignFrameFor(pdtType);
    AppendSymbol(SSK_TEMPORARY, ULONG(vm_slSP), pdtType);
    vm_slSP += slBytes;
  }
  // Notes the size at creation; ReleaseTemporaries compares it with the symbol's type later, to
  // see whether the symbol still describes these bytes.
  sst_assSymbols[iSymbol].ss_slOwnBytes = slBytes;
  if (slBytes > 0) sst_aiOwning.Push(iSymbol);
  RegisterUsedType(pdtType);
  if (pdtType != nullptr) RegisterUsedType(scrGetBaseType(pdtType));
  return iSymbol;
}

// ctSymbols is the symbol count from before the expression, and iKept the result that must outlive
// it; an index out of range, such as -1, keeps nothing.
void CScriptSymbolTable::ReleaseTemporaries(INDEX ctSymbols, INDEX iKept) {
  SQUAD sqKeptFrom = 0;
  SQUAD sqKeptTo = 0;
  if (iKept >= 0 && iKept < sst_assSymbols.Count()) {
    const CScriptSymbol &ssKept = sst_assSymbols[iKept];
    sqKeptFrom = SQUAD(SLONG(ssKept.ss_ulValue));
    // A kept value without a size counts as one byte, so a temporary that covers its offset still
    // stays.
    sqKeptTo = sqKeptFrom + (SizeOf(ssKept.ss_pdtType) > 0 ? SizeOf(ssKept.ss_pdtType) : 1);
  }
  // The owning temporaries made since the mark lie at the end of the list, in the order they were made, which
  // is the order their bytes go back in.
  INDEX iFirst = sst_aiOwning.Count();
  while (iFirst > 0 && sst_aiOwning[iFirst - 1] >= ctSymbols) iFirst--;
  // Entries that stay are packed toward the front of the same list; the write position never
  // passes j, so no unread entry is lost.
  INDEX ctStaying = iFirst;
  for (INDEX j = iFirst; j < sst_aiOwning.Count(); j++) {
    const INDEX i = sst_aiOwning[j];
    CScriptSymbol &ss = sst_assSymbols[i];
    // A temporary whose symbol was turned into something else (a reference, an alias) keeps its bytes, as does
    // an object; neither is given back later, so it leaves the list.
    if (ss.ss_iKind != SSK_TEMPORARY || ss.ss_slOwnBytes <= 0) continue;
    if (SizeOf(ss.ss_pdtType) != ss.ss_slOwnBytes || IsObject(ss.ss_pdtType)) continue;
    // The kept value, and what overlaps it, stay for a later release.
    const SQUAD sqFrom = SQUAD(SLONG(ss.ss_ulValue));
    // With bytes 16 to 24 kept, a temporary at 20 to 24 overlaps and stays, while one at 24 to 28
    // merely touches and is given back.
    if (i == iKept || (sqFrom < sqKeptTo && sqKeptFrom < sqFrom + ss.ss_slOwnBytes)) {
      sst_aiOwning[ctStaying++] = i;
      continue;
    }
    sst_afsFree.Push({ss.ss_ulValue, ss.ss_slOwnBytes, IsAddress(ss.ss_pdtType)});
    // Zero marks the bytes as given back, so they can't enter the free list twice.
    ss.ss_slOwnBytes = 0;
  }
  sst_aiOwning.ssa_ctUsed = ctStaying;
}

// ---- scopes and lookups
// -------------------------------------------------------------------------------------

void CScriptSymbolTable::OpenScope() {
  sst_asmScopes.Push({sst_asdDeclarations.Count(), sst_assSymbols.Count()});
}

void CScriptSymbolTable::CloseScope() {
  if (sst_asmScopes.Count() == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CScriptScopeMark ssm = sst_asmScopes[sst_asmScopes.Count() - 1];
  sst_asmScopes.ssa_ctUsed--;
  // Runs from newest to oldest. If a name had outer declaration 5 and got 8 and 9 in this scope,
  // undoing 9 gives 8 and undoing 8 gives 5; the other direction would leave the name at the
  // dropped 8.
  for (INDEX iDeclaration = sst_asdDeclarations.Count() - 1; iDeclaration >= ssm.ssm_ctDeclarations;
       iDeclaration--) {
    const CScriptDeclaration &sd = sst_asdDeclarations[iDeclaration];
    if (sd.sd_iName != -1) sst_asnNames[sd.sd_iName].sn_iNewestDeclaration = sd.sd_iShadowed;
  }
  sst_asdDeclarations.ssa_ctUsed = ssm.ssm_ctDeclarations;
  // New symbols will reuse the indices cut off here, so the owning list must lose them as well, or
  // a later release would free the wrong bytes.
  sst_assSymbols.ssa_ctUsed = ssm.ssm_ctSymbols;
  while (sst_aiOwning.Count() > 0 && sst_aiOwning[sst_aiOwning.Count() - 1] >= ssm.ssm_ctSymbols) sst_aiOwning.ssa_ctUsed--;
}

// Gives -1 both for a text that was never interned and for a name with no declaration in force.
INDEX CScriptSymbolTable::FindDeclaration(const char *strName) {
  const INDEX iName = FindName(IDENT(strName));
  return iName != -1 ? sst_asnNames[iName].sn_iNewestDeclaration : -1;
}

INDEX CScriptSymbolTable::FindSymbol(const char *strName) {
  const INDEX iDeclaration = FindDeclaration(strName);
  return iDeclaration != -1 ? sst_asdDeclarations[iDeclaration].sd_iSymbol : -1;
}

BOOL CScriptSymbolTable::IsDeclaredInCurrentScope(const char *strName) {
  const INDEX iDeclaration = FindDeclaration(strName);
  if (iDeclaration == -1) return FALSE;
  if (sst_asmScopes.Count() == 0) return TRUE;
  // Declarations are numbered in order, so one made since the innermost scope opened has an index
  // at or above that scope's mark.
  return iDeclaration >= sst_asmScopes[sst_asmScopes.Count() - 1].ssm_ctDeclarations;
}
