#pragma once
// The compiler's passes and its code-generation support. The compiler checks and emits in one walk over the
// syntax trees: every expression yields a symbol of the compiler's symbol table (a frame slot, a constant, a
// global...), which becomes an instruction operand when it is used. Compile errors are CSimpleExceptions with
// the text "file(line) : error : message\n"; the passes catch them per source file, per function body and per
// statement, so one compilation reports many errors and runs nothing.
//
// Everything here runs on the main thread and shares the machine's registers: the cursor vm_ulIP is where
// code goes, and while compiling vm_slSP counts the bytes of the frame being compiled.

#include "core/base/FormatArgs.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"

#include <initializer_list>

class CScriptCompiler;
class CScriptModule;
class CScriptNode;
class CScriptSymbolTable;
class CMetaGlobal;
struct CScriptSymbol;

// ---- the compiler and its state -------------------------------------------------------------------------
extern CScriptCompiler *scr_pscCompiler; // null while the "Compiler" service is stopped
extern BOOL scr_bCompileOK;              // no compile error so far in the current compilation
extern BOOL scr_bEchoErrors;             // also log each compile error when it is raised
extern INDEX scr_iSourceIndex;           // source being compiled in the module's source list; -1 for none
extern INDEX scr_iSourceLine;            // line being compiled; -1 for none
extern BOOL scr_bPrintResults;           // top-level expression statements print their value
extern BOOL scr_bCommandMode;            // the command shell compiles or runs a command

void scrStartCompiler();
void scrStopCompiler();

// Compiles every source of a module; the module's compiled flag and, when "Main" exists, its entry offset
// follow. A source that can't be read and a layout error leave as exceptions, with the current module, the
// stack pointer, the console's second channel and the compiled flag (cleared) as they must be.
BOOL scrCompileModule(CScriptModule *pscm);
// Compiles one command line into a module whose code then starts with OP_END and runs from its entry.
BOOL scrCompileCommand(CScriptModule *pscm, const CString &strCommand);

// ---- basic types ---------------------------------------------------------------------------------------
// The value types in the order of the typed opcodes' suffixes: D, F, L, LS, W, WS, B, BS, S, ID.
enum : INDEX {
  SVT_DOUBLE = 0,
  SVT_FLOAT = 1,
  SVT_ULONG = 2,
  SVT_SLONG = 3,
  SVT_UWORD = 4,
  SVT_SWORD = 5,
  SVT_UBYTE = 6,
  SVT_SBYTE = 7,
  SVT_STRING = 8,
  SVT_IDENT = 9,
  SVT_COUNT = 10,
};
struct CScriptBasicTypes {
  CDataType *sbt_apdtValues[SVT_COUNT];
  CDataType *sbt_pdtVoid;
  CDataType *sbt_pdtVoidPointer;
};
extern CScriptBasicTypes scr_sbtBasic;
void scrCacheBasicTypes();
// Enters a type that the module's code uses in the module's type numbering.
void scrRegisterUsedType(CDataType *pdt);
// Position in the value-type list, -1 for any other type (typedefs are stripped first).
INDEX scrGetValueTypeIndex(CDataType *pdt);
// The operator-by-type opcodes (-1 not allowed, SCR_OP_NONE allowed without an instruction) and the
// conversion moves (-1 none).
inline constexpr INDEX SCR_OP_NONE = 252;
// The operation number of '&&' in the operator table.
inline constexpr INDEX SCR_OPERATION_LOG_AND = 23;
// The operation number of the prefix '-'.
inline constexpr INDEX SCR_OPERATION_NEGATE = 5;
INDEX scrGetOperationOpcode(INDEX iOperation, INDEX iValueType);
INDEX scrGetConversionOpcode(INDEX iFrom, INDEX iTo);

// ---- compile errors -------------------------------------------------------------------------------------
[[noreturn]] void scrThrowError(const char *strMessage);
[[noreturn]] void scrErrorV(const char *strFormat, const CFormatArgs &args);
template <class... Args> [[noreturn]] void scrError(const char *strFormat, const Args &...args) {
  scrErrorV(strFormat, fmtPack(args...));
}
// A type's name as messages quote it.
CFormatArg scrQuotedType(CDataType *pdt);

// ---- symbols --------------------------------------------------------------------------------------------
CScriptSymbolTable &scrSymbols();
CScriptSymbol &scrGetSymbol(INDEX iSymbol);
// The symbol's type with typedefs stripped; null for -1.
CDataType *scrGetSymbolType(INDEX iSymbol);
INDEX scrAddTemporary(CDataType *pdt);
INDEX scrAddSlongConstant(SLONG sl);
INDEX scrFindSymbol(const char *strName);
BOOL scrIsLValue(INDEX iSymbol);
// Appends the symbol as the next operand of the instruction being emitted; FALSE for a bad index.
BOOL scrEmitSymbolOperand(INDEX iSymbol);
// Enters a global that the code uses in the module's data-instance numbering (once; a value type of it in
// the type numbering too). Only while the module's numbering is on: the record says what the compiled file
// must name.
void scrNumberDataInstance(CMetaGlobal *pmg);
// The same for entry i of the module's global table, which the code addresses; returns i.
INDEX scrNumberImportedGlobal(INDEX iGlobal);
// Forgets the module's type and data-instance numbering.
void scrReleaseNumbering(CScriptModule *pscm);
// An instruction with symbol operands.
void scrEmit(UWORD uwOpcode, std::initializer_list<INDEX> aiOperands);
// When the last instruction emitted (and nothing after it) wrote the temporary iResult as a plain value
// operation, emits it again writing iTarget instead; FALSE, with nothing changed, otherwise.
BOOL scrRetargetLastResult(INDEX iResult, INDEX iTarget);
// Keeps the last instruction from being emitted again: its result is also written elsewhere (the left value
// of '&&' and '||', moved into it before the right operand runs).
void scrForgetLastInstruction();
// The last instruction scrEmit made, while nothing has been emitted after it.
struct CScriptEmitted {
  ULONG se_ulStart;
  ULONG se_ulEnd;
  UWORD se_uwOpcode;
  INDEX se_ctOperands;
  INDEX se_aiOperands[4];
};
BOOL scrGetLastInstruction(CScriptEmitted &se);
// Takes back the code from an offset up to its end, which the last instruction reaches: the code ends there.
void scrTakeBackCode(ULONG ulFrom);
// When the last instruction is uwLast with one operand, emits uwFused with that operand and iSymbol in its
// place (two pushes as one); FALSE, with nothing changed, otherwise.
BOOL scrFuseWithLastInstruction(UWORD uwLast, UWORD uwFused, INDEX iSymbol);
// When the last instruction is a 4-byte addition or subtraction into the temporary iResult, emits in its
// place the one that pushes the sum or difference instead (the temporary is then never written); FALSE,
// with nothing changed, otherwise.
BOOL scrPushLastResult(INDEX iResult);
// When the last instruction is the address of a 1- or 4-byte element (OP_ARRAY_AT_1, _4) that iElement
// names, and iValue goes into it by a plain move, emits in its place the one that stores iValue into the
// element (the address is then never made: only for an assignment whose value no one reads); FALSE, with
// nothing changed, otherwise.
BOOL scrStoreIntoLastElement(INDEX iElement, INDEX iValue);
// When the last instruction is the address of a 1- or 4-byte element (OP_ARRAY_AT_1, _4) of an array in the
// frame, the module's data or the object, that iElement names, and the move iMove takes the element into
// iTarget as a 4-byte value (a zero-extended byte or a copy of 4 bytes), or of a string element of an array
// in the frame or the object (OP_ARRAY_AT_8) moved by OP_MOV_S, emits in its place the one that loads
// the element into iTarget (the address is then never made: only where the element is read once, by that
// move); FALSE, with nothing changed, otherwise.
BOOL scrLoadFromLastElement(INDEX iTarget, INDEX iElement, INDEX iMove);
// The same load for an element of 4-byte values that an operation reads as it is: into a new temporary, which
// is returned; iElement itself when the last instruction is not its address.
INDEX scrLoadLastElement(INDEX iElement);

// ---- types ---------------------------------------------------------------------------------------------
CDataType *scrStripTypedefs(CDataType *pdt);
BOOL scrIsSameType(CDataType *pdtA, CDataType *pdtB);
BOOL scrAreClassesRelated(CDataType *pdtA, CDataType *pdtB);
BOOL scrIsManagedType(CDataType *pdt);
// Registered types first, then the module's own; null when unknown.
CDataType *scrFindType(const char *strName);
// The entry of a type in the module's type-name table, -1 when it has none. The code addresses what it finds,
// so the type is numbered for the compiled file.
INDEX scrFindImportedType(CDataType *pdt);
INDEX scrFindModuleType(CDataType *pdt);
// The engine's globals by name (the name or the second name), then the module's own functions.
CMetaGlobal *scrFindGlobalByString(const char *strName);
// The entry of a record in the module's imported globals, -1 when it has none; numbered as the code uses it.
INDEX scrFindImportedGlobal(const CMetaGlobal *pmg);
// The non-virtual script call of a function record on an object: through the module's function list for
// its own functions, as an imported global for another module's. A record the module can't reach is the
// "unknown data type" error of the class.
void scrEmitRecordCall(INDEX iObject, CMetaGlobal *pmg, CDataType *pdtClass);

// ---- conversions ---------------------------------------------------------------------------------------
// Converts the value to a type by the language's rules; the in/out symbol becomes the result.
INDEX scrConvertSymbol(CDataType *pdtTo, INDEX &iSymbol);
INDEX scrConvertToSymbolType(INDEX iSymbolA, INDEX &iSymbolB);
// Brings the operands of a two-operand operator to one type; the converted operand's symbol, or -1.
INDEX scrBalanceOperands(INDEX &iSymbolA, INDEX &iSymbolB);
// A pointer copied whole (pointers are wider than the 32-bit moves); NULL gives a null pointer.
void scrEmitPointerMove(INDEX iTo, INDEX iFrom);
// A constant null pointer of the full pointer width (the literal NULL is a 32-bit constant).
INDEX scrAddNullPointerConstant();
// Whether a symbol is the literal NULL (the only integer that converts to a pointer).
BOOL scrIsNullLiteral(INDEX iSymbol);

// ---- objects, scopes and jumps -------------------------------------------------------------------------
// Construction (bDestruct 0) or destruction of an object in place.
void scrEmitConstruction(CDataType *pdt, INDEX iSymbol, BOOL bDestruct);
// Destruction of the managed locals and temporaries declared since the scope opened, newest first.
void scrEmitScopeDestruction(INDEX iScope);
void scrEmitBreakOrContinue(INDEX iKind, CScriptNode *pnStatement);
// Imports the engine's globals, types, enumeration values and TRUE, FALSE and NULL; once per module.
void scrImportGlobalNames();

// ---- the passes -----------------------------------------------------------------------------------------
// Compiles the declarations and the statements at the top of the sources; the most frame bytes those
// statements use.
SLONG scrCompileDeclarations();
void scrCompileFunctionBodies();
// Whether an item at the top of a source compiles into code (a statement or an expression) rather than
// declaring something.
BOOL scrIsTopLevelCode(const CScriptNode *pn);
void scrCompileStatement(CScriptNode *pn);
void scrCompileBlock(CScriptNode *pn);
void scrDeclareVariable(CScriptNode *pn);
// A variable declared at module level of a compiled module: it lives in the module's data, shared by all the
// module's functions, and starts as zero or as its constant initial value.
void scrDeclareModuleVariable(CScriptNode *pn);
inline constexpr SLONG SCR_MAX_MODULE_VARIABLE_BYTES = 64 * 1024 * 1024;
// Set while the declaration pass of a module (not of a typed command) runs.
extern BOOL scr_bModuleLevel;
// The '=' node under a variable: the plain assignment in initialisation mode.
void scrCompileInitialiser(CScriptNode *pnInitialiser);
void scrDeclareEnum(CScriptNode *pn);
// The value of an expression; -1 for one without a value.
INDEX scrCompileExpression(CScriptNode *pn);
// The same for an expression whose value is not used (a statement, a loop's step): 'i++' needs no copy.
INDEX scrCompileDiscardedExpression(CScriptNode *pn);
void scrCompilePrint(CScriptNode *pn);
// A call statement or expression: the arguments pushed, the call (a module function, a member function
// through the class's table, or an engine function) and the result popped; its result symbol or -1.
INDEX scrCompileCall(CScriptNode *pn);
// The operators: each compiles its operands and emits the operation by the operand types; the result
// symbol. An assignment's result is its left side.
INDEX scrCompileBinaryOperator(CScriptNode *pn);
INDEX scrCompilePrefixOperator(CScriptNode *pn);
INDEX scrCompilePostfixOperator(CScriptNode *pn);
INDEX scrCompileAssignment(CScriptNode *pn, INDEX iLeft, INDEX iRight);
// The operations on compiled operands, with their type checks: arithmetic, comparison and logic on values;
// compound assignment; the plain assignment (bInitialisation: a variable's initialiser); pointers and
// handles in operations and in assignment.
INDEX scrEmitArithmeticOperation(CScriptNode *pn, INDEX iLeft, INDEX iRight);
INDEX scrEmitCompoundAssignment(CScriptNode *pn, INDEX iLeft, INDEX iRight);
INDEX scrEmitAssignment(INDEX iLeft, INDEX iRight, BOOL bInitialisation);
INDEX scrEmitPointerOperation(CScriptNode *pn, INDEX iLeft, INDEX iRight);
INDEX scrEmitHandleOperation(CScriptNode *pn, INDEX iLeft, INDEX iRight);
void scrEmitPointerAssignment(INDEX iLeft, INDEX iRight, CDataType *pdtTo, CDataType *pdtFrom);
// A value pushed on or popped from the script stack by its type; the frame size follows.
void scrEmitPush(INDEX iSymbol);
void scrEmitPop(INDEX iSymbol);
// The end of a call: the pop of the result (none for -1) and the drop of the argument bytes.
void scrEmitCallExit(INDEX iResult, SLONG slArgumentBytes);
// The expression forms tried before the operators: calls, array access, casts, identifier literals and
// memNew; -1 for any other node.
INDEX scrCompileSpecialExpression(CScriptNode *pn);
// '.' and '->': a data member as a value that refers into the object; a member function (bCall: the callee of
// a call) bound to its object for the call. "super" calls the base class's own function.
INDEX scrCompileMemberAccess(CScriptNode *pn, BOOL bCall);
// The control statements; each fills the break and continue jumps of its loop at its end.
void scrCompileIf(CScriptNode *pn);
void scrCompileWhile(CScriptNode *pn);
void scrCompileDo(CScriptNode *pn);
void scrCompileFor(CScriptNode *pn);
void scrCompileSwitch(CScriptNode *pn);
// vm_traceon and vm_traceoff with their option; memDelete of a handle; copy of one object into another.
void scrCompileVmTrace(CScriptNode *pn);
void scrCompileDelete(CScriptNode *pn);
void scrCompileCopy(CScriptNode *pn);
// PROFILE("name"): a profile sample, local to the block, that opens the named section until the block ends.
void scrCompileProfile(CScriptNode *pn);

// ---- the types that declarations name, and their layout ----------------------------------------------------
class CToken;
const char *scrTokenText(const CToken *ptok);
// A name as messages quote type names.
CFormatArg scrQuotedName(const CString &strName);
// The type of an SNK_TYPE node with its '*' and '&' marks applied; a type that is not declared yet is a
// reference that holds its name only, resolved by the layout.
CTypePtr scrResolveTypeNode(CScriptNode *pnType);
// Applies a node's '*' and '&' children (a type node) or its dimensions (a variable node), in order.
CTypePtr scrApplyDeclarators(const CTypePtr &tpBase, CScriptNode *pnNode);
// One pointer, reference, handle and smart-pointer type per name and module; a new array type each time.
CTypePtr scrMakePointerType(const CTypePtr &tpBase);
CTypePtr scrMakeReferenceType(const CTypePtr &tpBase);
CTypePtr scrMakeHandleType(const CTypePtr &tpBase);
CTypePtr scrMakeSmartPointerType(const CTypePtr &tpBase);
// Consumes the run of dimensions starting at the node; the node moves past them.
CTypePtr scrMakeArrayType(const CTypePtr &tpBase, CScriptNode *&pnDimension);
// The type a reference names (kept in it), or the error "unable to resolve data type : ...".
CDataType *scrResolveTypePtr(CTypePtr &tp);
// Lays a type out once: resolves what it refers to, computes the sizes that depend on other types and
// reports a type that contains itself.
void scrLayOutType(CDataType *pdt);
// The layout of every type of the current module, at the end of the declaration pass.
void scrFinishModuleTypes();
void scrLayOutClass(CDataType_Struct *pdts);
// The offset alignment a member or an element of the type needs: a pointer's width for what holds a pointer,
// 1 for plain numbers, which stay packed.
SLONG scrGetTypeAlignment(CDataType *pdt);

// ---- functions ----------------------------------------------------------------------------------------------
extern CString scr_strCurrentFunction; // full name of the function being declared; empty otherwise
extern BOOL scr_bNativeFunction;
extern INDEX scr_iReturnValue;   // the symbol "#ReturnValue" of the body being compiled; -1 outside
extern INDEX scr_iFunctionScope; // the body's function scope; -1 outside
extern BOOL scr_bReturnSeen;     // a return stands directly in the body's outermost block
extern CDataType *scr_pdtCurrentClass;
extern CDataType *scr_pdtCurrentState;
extern CDataType *scr_pdtLatentClass;

enum : INDEX { FBK_FUNCTION = 0, FBK_CONSTRUCTOR = 1, FBK_DESTRUCTOR = 2, FBK_STATE = 3, FBK_LATENT = 4 };
// A body that the declaration pass queued for the code pass.
struct CFunctionBodyEntry {
  CMetaGlobal *fbe_pmgRecord;
  CScriptNode *fbe_pnBody;
  INDEX fbe_iKind;
  INDEX fbe_iSource;
};
CStaticStackArray<CFunctionBodyEntry> &scrGetFunctionBodies();
ULONG scrParseFunctionModifiers(CScriptNode *pnModifiers);
UBYTE scrParseMetaContext(CScriptNode *pnContext);
void scrDeclareArguments(CScriptNode *pnList, INDEX &ctArguments, CDataType_FunctionArgument *&pArguments);
// Declares a global function (empty prefix) or a member function of the named class and queues its body.
void scrDeclareFunction(CScriptNode *pn, CTypePtr *ptpSlot, const CString &strClassPrefix);
void scrEmitFunctionPrologue(CMetaGlobal *pmg);
void scrEmitFunctionEpilogue(CMetaGlobal *pmg);
// Generates one queued body; an error abandons that body only.
void scrCompileFunctionBody(const CFunctionBodyEntry &fbe);
void scrCompileReturn(CScriptNode *pn);
void scrDeclareStateVariables(CDataType_ScriptState *pdss);
void scrEmitStateEpilogue(CDataType_ScriptState *pdss);
void scrCompileLabel(CScriptNode *pn);
void scrCompileGotoState(CScriptNode *pn);
void scrCompileSleepYield(CScriptNode *pn);
// Closes the scope of the class whose bodies the code pass was compiling.
void scrLeaveClassScope();

// ---- script classes -----------------------------------------------------------------------------------------
void scrDeclareClass(CScriptNode *pnClass);
void scrDeclareConstructor(CScriptNode *pn, CTypePtr *ptpSlot, const CString &strClassName);
ULONG scrParseMetaFlags(CScriptNode *pnFlags);
CDataTypeFunctions *scrMakeClassOperations(const CTypePtr &tpBase);
void scrCheckOverride(CDataType *pdtBase, CDataType *pdtDerived);
void scrBuildVirtualFunctionTable(CDataType_Struct *pdts);
BOOL scrHasMemberInBases(const char *strName, CDataType_Struct *pdts);
void scrCheckClassNames(CDataType_Struct *pdts);
// The offset of the data-type word in objects of the class (its own or a base's member).
SLONG scrGetDataTypeOffset(CDataType *pdt);
// Declares the class's members (with their offsets) and functions for the code of the class.
void scrOpenClassScope(CDataType *pdt);
void scrDeclareComponents(CScriptNode *pnComponents, CDataType_Struct *pdts);
void scrCheckComponentOverrides(CDataType_Struct *pdts);
void scrDeclareState(CScriptNode *pnState, CTypePtr *ptpSlot, const CString &strClassName);
CDataType *FindInheritedState(const CString &strClassName, const CString &strState);
const char *scrStateShortName(const CDataType *pdt);
void scrBuildVirtualStateTable(CDataType_Struct *pdts);
void scrBuildStateFunctionTable(CDataType_ScriptState *pdss);
// The index of a state in the class's virtual state table, or -1.
INDEX scrFindState(CDataType *pdtClass, const char *strState);
// The index of a member function in the class's virtual function table.
INDEX scrFindVirtualFunction(CDataType *pdt, const char *strName);
void scrLayOutState(CDataType_ScriptState *pdss);
// Declares a latent of a class (its type, its record and one function record per part) and queues its parts.
void scrDeclareLatent(CScriptNode *pnLatent, CTypePtr *ptpSlot, const CString &strClassName);
void scrBuildVirtualLatentTable(CDataType_Struct *pdts);
// The index of a latent in the class's virtual latent table, or -1.
INDEX scrFindLatent(CDataType *pdtClass, const char *strLatent);
// A return from a latent part: the state manager takes the object back to the code that called the latent.
void scrEmitLatentReturn();
// A call of a latent from state code: the latent starts and the state code waits at a label behind the call.
void scrCompileLatentCall(CScriptNode *pnCall, CDataType_ScriptLatent *pdsl);

// The jump fix-up list and the loop stack of the control statements.
struct CScriptJump {
  INDEX sj_iKind;         // 0 break, 1 continue
  ULONG sj_ulDataOffset;  // the data constant that holds the jump's distance
  ULONG sj_ulEnd;         // the code offset after the jump instruction
};
struct CScriptLoop {
  INDEX sl_iScope;     // the scope whose locals a break or continue destroys
  INDEX sl_iFirstJump; // the first entry of the fix-up list that belongs to the loop
  BOOL sl_bSwitch;
};
extern CStaticStackArray<CScriptJump> scr_asjJumps;
extern CStaticStackArray<CScriptLoop> scr_aslLoops;
extern INDEX scr_ctShortCircuitDepth;

// A forward branch whose distance is patched once the target is known.
struct CScriptBranch {
  ULONG sb_ulDataOffset;
  ULONG sb_ulEnd;
};
CScriptBranch scrEmitBranch(UWORD uwOpcode, INDEX iCondition);
void scrLandBranch(const CScriptBranch &sb, ULONG ulTarget);
void scrEmitJumpTo(ULONG ulTarget);
