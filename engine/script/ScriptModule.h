#pragma once
// A script module: the unit of compiled script code that the virtual machine runs (code, data, string and
// identifier tables), the types and functions it declares, the names it imports from the engine, its line
// records and its entity classes. Also here: objects of script classes (creation, construction and
// destruction through their script constructors and destructors), the script stack as text, the registry
// of compiled source files, and checkpoints that cover single instructions.

#include "core/base/KeyedHashTable.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/meta/DataType.h"
#include "core/meta/Globals.h"
#include "core/resources/Module.h"

namespace vmi {
struct CVmDecodedCode;
}

// One line record: the first instruction of a compiled statement.
struct CScriptLineRecord {
  INDEX lr_iSource; // index into scm_astrSources
  INDEX lr_iLine;
  ULONG lr_ulCodeOffset;
};

// The parts of a latent in the order of CDataType_ScriptLatent::dsl_aulScript, and the code offset that marks
// a part the latent leaves out.
inline constexpr const char *scr_astrLatentParts[3] = {"Begin", "Run", "Abort"};
inline constexpr ULONG SCR_LATENT_PART_EMPTY = ULONG(-1);

// An entry of the type-name table: every type of the engine's type table, by name.
struct CScriptTypeName {
  CString tn_strName;
  CDataType *tn_pdtType = nullptr;
};

// An entry of the global table: every global declared through the metadata, by name.
struct CScriptGlobalName {
  CString gn_strName;
  CMetaGlobal *gn_pmgGlobal = nullptr;
};

// An entity class declared by the module.
struct CScriptEntityClass {
  ULONG ec_ulClassID = 0;
  CString ec_strEntityClass;
  CString ec_strPropertiesClass;
};

// Finds types and function records by name in the module's hash tables.
struct CKeyTypeName {
  static IDENT Get(const CDataType *pdt) { return pdt->dt_idName; }
};
struct CKeyGlobalName {
  static IDENT Get(const CMetaGlobal *pmg) { return pmg->mg_idName; }
};

class CScriptModule : public CModule {
  MD_DECLARE_CLASS(CScriptModule)
public:
  CStaticStackArray<CString> scm_astrSources;
  CStaticStackArray<CScriptLineRecord> scm_alrLines;
  BOOL scm_bCompiled;
  CString scm_strDefinition;
  BOOL scm_bPreferScript;
  CStaticStackArray<UBYTE> scm_aubCode;
  INDEX scm_iEntry;
  CStaticStackArray<UBYTE> scm_aubData;
  CStaticStackArray<CString> scm_astrStrings;
  CStaticStackArray<IDENT> scm_aidIdents;
  CStaticStackArray<CDataType *> scm_adtTypes; // owned
  CKeyedHashTable<CDataType, CKeyTypeName> scm_htTypes;
  CStaticStackArray<CMetaGlobal *> scm_afnFunctions; // owned
  CKeyedHashTable<CMetaGlobal, CKeyGlobalName> scm_htFunctions;
  CStaticStackArray<CScriptTypeName> scm_atnTypeNames;
  CStaticStackArray<CScriptGlobalName> scm_agnGlobals;
  CStaticStackArray<CScriptEntityClass> scm_aecEntityClasses;
  BOOL scm_bNumbering;
  UBYTE scm_aubExportedHash[16];
  CStaticStackArray<CDataType *> scm_adtNumberedTypes;
  CStaticStackArray<CMetaGlobal *> scm_amgNumberedInstances;
  // Raised by every writer of code bytes (the emitter, checkpoints, loading): the machine's decoded form of
  // the code (made on the first run, owned here) is made again when it changes.
  ULONG scm_ulCodeVersion = 0;
  vmi::CVmDecodedCode *scm_pvdcDecoded = nullptr;
  // The module's number for the machine's return words (see scrGetModuleByNumber): 1 for the first module
  // made, never given to another module, so a return into a module that has died finds no module.
  ULONG scm_ulNumber = 0;
  // Set when the declarations went with those of another module that they stood on (a base class, a type
  // of a member, a parameter or a pointer, a virtual function): names that module. The code may not run
  // until the module is compiled or read again, which clears it.
  CString scm_strReleasedWith;
  // Guards the release against the modules it releases on the way (cycles of users).
  BOOL scm_bReleasing = FALSE;

  CScriptModule();
  ~CScriptModule() override;

  void SetDefinitionPath(const CString &strPath) { scm_strDefinition = strPath; }
  // Appends a source name unless an equal one (without regard to case) is there.
  void AddSourceFile(const CString &strName);
  void AddSourceFiles(const CStaticStackArray<CString> &astrNames);
  // The module owns what it is given: it unregisters and frees the types and records when it dies.
  void AddType(CDataType *pdt);
  void AddFunction(CMetaGlobal *pmg);
  // Unregisters and frees the module's types and function records (a recompilation declares them anew).
  // The living modules whose declarations refer to them are released first (their objects, types and
  // records go, they count as not compiled and refuse to run until compiled again); the entries of every
  // other module's imported tables that lead to them are emptied, so a call through one is an error
  // instead of a jump into freed code.
  void ReleaseDeclarations();
  // Writes the non-empty hint values of the module's classes, one per line. Errors are logged.
  void WriteDependencyList(const CString &strPath);
};

// The living module of a number, null for a module that has died or a number never given.
CScriptModule *scrGetModuleByNumber(ULONG ulNumber);
// How messages name a module: its definition path, else its first source, else its number.
CString scrGetModuleName(const CScriptModule *pscm);
// Throws when the module's declarations were released with a module they stood on (it must be compiled
// again before its code runs).
void scrCheckModuleRunnable(const CScriptModule *pscm);

// ---- objects of script classes (the entries of the script classes' operation tables) ----------------------
CMetaPointer scrNewObjects(CDataType *pdt, INDEX ct);
void scrDeleteObjects(CDataType *pdt, void *pObject, INDEX ct);
void scrConstructObject(CDataType *pdt, void *pObject);
void scrDestructObject(CDataType *pdt, void *pObject);
CMetaPointer scrGetObjectType(CDataType *pdt, void *pObject);
// The two operation tables of script classes: with and without the most-derived-type operation.
CDataTypeFunctions *scrGetScriptClassFunctions(BOOL bWithMostDerived);
// The index of the named function in a class's (or a script state's) own function list, or -1. Another kind
// of type throws "invalid function call base type.".
INDEX scrFindFunction(CDataType *pdt, const char *strName);

// Hooks that let objects live and die around a live list (the tests and the world): every object made by
// scrNewObjects is counted until scrDeleteObjects frees it.
INDEX scrGetLiveObjectCount();

// ---- the script stack as text -----------------------------------------------------------------------------
BOOL scrFindSourceLine(ULONG ulCodeOffset, CString &strSource, INDEX &iLine);
CMetaGlobal *scrFindFunctionAt(ULONG ulCodeOffset);
CString vmGetScriptStackText();
void vmDumpScriptStack();

// ---- compiled source files --------------------------------------------------------------------------------
class CCompiledFileInfo {
  MD_DECLARE_STRUCT(CCompiledFileInfo)
public:
  CString cfi_strFileName;
  CScriptModule *cfi_pscmModule = nullptr;
  INDEX cfi_iSource = -1;
};
// The sources of the living modules, each name once (names compare without regard to case).
const CStaticStackArray<CCompiledFileInfo *> &scrGetCompiledFiles();
CCompiledFileInfo *scrFindCompiledFile(const CString &strName);
void scrAddCompiledFile(const CString &strName, CScriptModule *pscm, INDEX iSource);
// Drops (and frees) every entry of the module.
void scrRemoveCompiledFiles(CScriptModule *pscm);

// ---- checkpoints ------------------------------------------------------------------------------------------
class CCheckpoint {
  MD_DECLARE_STRUCT(CCheckpoint)
public:
  BOOL cp_bShouldBreak = FALSE;
  CString cp_strEvalExpression;
  BOOL cp_bDumpScriptStack = FALSE;
  CString cp_strValidClass;
  CMetaGlobal *cp_pmgCode = nullptr; // the code the checkpoint lies in; its type names the class reported
  INDEX cp_iCodeOffset = -1;
  CCompiledFileInfo *cp_pcfiFile = nullptr;
  UWORD cp_uwOpcode = 0; // the opcode word the checkpoint replaced
};
CStaticStackArray<CCheckpoint *> &scrGetCheckpoints();
CCheckpoint *scrFindCheckpoint(ULONG ulCodeOffset);
// Places a checkpoint over the instruction at the offset of the file's module: saves its opcode word and
// writes OP_CHECKPOINT there. The registry owns the checkpoint. Returns null for an offset outside the code.
CCheckpoint *scrAddCheckpoint(CCompiledFileInfo *pcfi, ULONG ulCodeOffset);
// Puts the covered opcode back and frees the checkpoint.
void scrRemoveCheckpoint(CCheckpoint *pcp);
void scrRunCheckpointedInstruction(CCheckpoint *pcp);

// The base type of a type: pointed, referred, element, aliased, returned type or base class.
CDataType *scrGetBaseType(CDataType *pdt);
// A type by name: registered types first.
CDataType *scrFindTypeByString(const CString &strName);
