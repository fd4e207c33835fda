#pragma once
// The compiler's table of names and symbols. It interns names, binds them to symbols in nested scopes (a
// newer declaration shadows an older one until its scope closes) and hands out symbols for constants and
// temporaries. A symbol is the triple (kind, value, type) that code generation turns into an operand.
//
// The table reads the machine's registers while it declares: frame storage takes the next offset of the
// frame being compiled (vm_slSP, which it grows), labels the emission cursor (vm_ulIP), and constants go to
// the module being compiled (vm_pscmCurrent).

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

class CDataType;
class CToken;

// Symbol kinds (the addressing of each is the code generator's business).
enum : INDEX {
  SSK_FRAME_ADDRESS = 1,
  SSK_VARIABLE = 2,
  SSK_ARGUMENT = 3,
  SSK_TEMPORARY = 4,
  SSK_FRAME_OFFSET = 5,
  SSK_CONSTANT = 6,
  SSK_LABEL = 7,
  SSK_GLOBAL = 8,
  SSK_MEMBER = 9,
  SSK_REFERENCE = 10,
  SSK_STRING = 11,
  SSK_IDENT = 12,
  SSK_NAMED_CONSTANT = 13,
  SSK_REFERENCE_ARGUMENT = 14,
  SSK_MODULE_VARIABLE = 15, // a module-level variable: its offset in the module's data
};

// Constant kinds of AddConstant.
enum : INDEX {
  SCK_SLONG = 0,
  SCK_FLOAT = 1,
  SCK_STRING = 2,
  SCK_IDENT = 3,
};

// Enters a type that the code of the module being compiled uses in the module's type numbering; the
// compiler installs it (the table only decides which types qualify). Returns the previous hook.
using FScriptUsedTypeHook = void (*)(CDataType *pdt);
FScriptUsedTypeHook scrSetUsedTypeHook(FScriptUsedTypeHook pfHook);

struct CScriptName {
  IDENT sn_idName;
  INDEX sn_iNewestDeclaration; // -1 when the name has none
};

struct CScriptDeclaration {
  INDEX sd_iName;     // -1 for an anonymous declaration (a temporary)
  INDEX sd_iShadowed; // the name's previous newest declaration, -1 when none
  INDEX sd_iSymbol;
};

struct CScriptSymbol {
  INDEX ss_iKind;
  ULONG ss_ulValue; // frame offset, constant-data offset, member offset, table index or code position
  CDataType *ss_pdtType;
  SLONG ss_slOwnBytes = 0; // a temporary's own frame bytes (0 for a symbol that took none)
};

struct CScriptScopeMark {
  INDEX ssm_ctDeclarations;
  INDEX ssm_ctSymbols;
};

class CScriptSymbolTable {
public:
  CScriptSymbolTable();
  ~CScriptSymbolTable();
  CScriptSymbolTable(const CScriptSymbolTable &) = delete;
  CScriptSymbolTable &operator=(const CScriptSymbolTable &) = delete;

  // Forgets every name, declaration, symbol and scope.
  void Clear();

  void InternName(IDENT idName);
  // A name must be interned before it is declared; an unknown name is a broken expectation and gives -1.
  INDEX DeclareSymbol(const char *strName, INDEX iKind, CDataType *pdtType);
  INDEX DeclareMember(const char *strName, CDataType *pdtType, ULONG ulOffset);
  INDEX DeclareNamedConstant(const char *strName, SLONG slValue);

  // Constants are never shared: each call appends a new copy to the current module. An unsupported kind or
  // token is logged and gives -1; so is a constant while no module is current (a broken expectation).
  INDEX AddConstant(INDEX iConstantKind, const void *pvValue);
  INDEX AddStringConstant(const CString &strText);
  INDEX AddIdentConstant(const IDENT *pidValue);
  INDEX AddConstantFromToken(const CToken *ptok);
  INDEX AddTemporary(CDataType *pdtType);
  // Gives the frame bytes of the temporaries made since the symbol count was ctSymbols back for reuse, all but
  // those that overlap the kept symbol's (-1 for none). Only temporaries of plain values go back: an object
  // in the frame is destroyed at the end of its scope, so its bytes stay its own until then.
  void ReleaseTemporaries(INDEX ctSymbols, INDEX iKept);
  // Forgets the frame bytes given back; a new frame (a function, a state, a command) starts without any.
  void ForgetFreeTemporaries() { sst_afsFree.ssa_ctUsed = 0; }

  void OpenScope();
  void CloseScope();
  INDEX GetCurrentScope() const { return sst_asmScopes.Count() - 1; }
  // The first declaration made in an open scope (the declarations count when it opened).
  INDEX GetScopeFirstDeclaration(INDEX iScope) const { return sst_asmScopes[iScope].ssm_ctDeclarations; }

  INDEX FindDeclaration(const char *strName);
  INDEX FindSymbol(const char *strName);
  BOOL IsDeclaredInCurrentScope(const char *strName);

  CScriptSymbol &GetSymbol(INDEX iSymbol) { return sst_assSymbols[iSymbol]; }
  CScriptDeclaration &GetDeclaration(INDEX iDeclaration) { return sst_asdDeclarations[iDeclaration]; }
  INDEX CountSymbols() const { return sst_assSymbols.Count(); }
  INDEX CountDeclarations() const { return sst_asdDeclarations.Count(); }
  INDEX CountNames() const { return sst_asnNames.Count(); }

private:
  struct CHashEntry {
    INDEX he_iNext; // -2 for an empty bucket slot, -1 for the end of a chain
    INDEX he_iName;
    ULONG he_ulHash;
  };

  static ULONG HashOf(IDENT idName);
  INDEX FindName(IDENT idName);
  void InsertName(IDENT idName, INDEX iName);
  void ResetHash();
  INDEX Declare(const char *strName, const CScriptSymbol &ss);
  INDEX AppendSymbol(INDEX iKind, ULONG ulValue, CDataType *pdtType);
  void RegisterUsedType(CDataType *pdt);

  CStaticStackArray<CHashEntry> sst_aheHash; // the first BUCKETS entries are the bucket heads
  CStaticStackArray<CScriptName> sst_asnNames;
  CStaticStackArray<CScriptDeclaration> sst_asdDeclarations;
  CStaticStackArray<CScriptSymbol> sst_assSymbols;
  CStaticStackArray<CScriptScopeMark> sst_asmScopes;
  struct CFreeSlot {
    ULONG fs_ulOffset;
    SLONG fs_slBytes;
    bool fs_bAddress; // the bytes held an address: only an address may take them
  };
  CStaticStackArray<CFreeSlot> sst_afsFree;
  // The temporaries that still own frame bytes, by symbol index, oldest first: a release looks only at those
  // made since its mark, so that each level of a deep expression costs what it releases, not every symbol.
  CStaticStackArray<INDEX> sst_aiOwning;
};
