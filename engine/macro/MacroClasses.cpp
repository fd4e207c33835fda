// The macro language's classes as the metadata knows them: programs, functions, sources and markers, and
// every statement and expression with the members a ".mac" file stores; the upgrades that run after a
// program of an older format is read; the short names the editor offers in its completion lists; and the
// service that enters ".mac" files in the resource-type registry.

#include "engine/macro/MacroCode.h"
#include "engine/macro/MacroInterpreter.h"
#include "engine/macro/MacroParse.h"
#include "engine/macro/MacroProgram.h"
#include "engine/macro/MacroSource.h"

#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"

#include <cstring>

// Describes the macro language's C++ classes to the metadata, so that code which knows none of
// them can create, store, copy and edit their objects. Each class block names its base and lists
// members under string IDs, with flags that say, among other things, which members own what they
// refer to. Hooks and operations tie in the classes' own code at fixed moments: after a load or
// clone, after an edit, and when a caption is wanted. Apart from these declarations there is a
// lookup of short names and a service that registers the ".mac" resource type and later withdraws
// it.
MD_MODULE("Engine");

namespace {

// A member function run as the post-change operation (an edit through the metadata).
template <auto pmfHook> INDEX PostChangeHook(CDataType *, void *pObject, CDataType *, void *) {
  using C = typename CMetaMemberFunctionOf<decltype(pmfHook)>::Class;
  (static_cast<C *>(pObject)->*pmfHook)();
  // The hook is called without arguments and whatever it returns is dropped, so the caller
  // receives 0 in each case. This wrapper exists because the operation's signature, with its
  // untyped pointers, differs from that of a member function.
  return 0;
}

// The caption operation of a statement class: the text the editor shows for its statements.
template <const char *strCaption> CString FixedCaption(CDataType *, void *) { return strCaption; }
// Run and Action show their keyword, so that their async forms, which have no caption of their own, show
// theirs.
template <class T> CString KeywordCaption(CDataType *, void *pObject) {
  // A call without an object gives an empty caption. Otherwise the object is read as a T, so T has
  // to be the class that registers the operation or a base of the object's class.
  return pObject != nullptr ? static_cast<const T *>(pObject)->GetKeyword() : "";
}

// The captions are named arrays because a string literal cannot be a template argument, whereas
// the address of an array with static storage can. FixedCaption takes them that way and yields a
// separate function for each text.
constexpr char _strBlock[] = "Block";
constexpr char _strComment[] = "Comment";
constexpr char _strBlankLine[] = "Blank line";
constexpr char _strError[] = "ERROR";
constexpr char _strWait[] = "Wait";
constexpr char _strSendEvent[] = "Send event";
constexpr char _strPrint[] = "Print";
constexpr char _strIf[] = "If";
constexpr char _strForeach[] = "foreach";
constexpr char _strFor[] = "for";
constexpr char _strBreak[] = "Break";
constexpr char _strExitThread[] = "ExitThread";
constexpr char _strExitAllThreads[] = "ExitAllThreads";
constexpr char _strVarTypeHint[] = "Var Type Hint";
constexpr char _strVarAssignment[] = "Var =";
constexpr char _strOn[] = "On";

} // namespace

// Expands to a single registration inside a class block and takes one of the arrays above, not a
// literal. It is for classes whose caption is the same for each object; where the text depends on
// the object, KeywordCaption is registered instead.
#define MAC_CAPTION(strCaption) MD_OPERATION(DTFN_DESCRIBE, &FixedCaption<strCaption>)

// For slots that hold an object expression. The two totals show the difference to a condition
// slot: 0x2205 less 0x2005 leaves 0x0200, which is the bit of SMF_AUTOEXPAND.
constexpr ULONG MAC_OPERAND = SMF_NEW | SMF_DELETE | SMF_AUTOEXPAND | SMF_OWNED; // 0x2205
// For slots that hold a condition, and also for the else clause of an If. The holder owns the
// content, and an editor may create or delete it in place.
constexpr ULONG MAC_CONDITION = SMF_NEW | SMF_DELETE | SMF_OWNED;                 // 0x2005
// For the two lists of a statement block, whose elements belong to the block and may be added and
// reordered.
constexpr ULONG MAC_LIST = SMF_OWNED | SMF_REARRANGE | SMF_RESIZE | SMF_NEW;

// ---------------------------------------------------------------------------------------------- the program

// The record of a parse error; the line where it stands in the text is the parser's own and is not stored.
MD_BEGIN_CLASS(CMacroError, void, 1, MDO_CREATABLE)
  MD_MEMBER(mer_strErrorDescription, "1")
  MD_MEMBER(mer_strSourceCode, "2")
  MD_MEMBER(mer_iLineNumber, "3")
MD_END_CLASS();

// Holds the stretch of text, by line and position, that the derived markers share. It is declared
// before them, and they inherit these members instead of repeating them.
MD_BEGIN_CLASS(CMacroSourceMarker, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(msm_iStartLine, "1")
  MD_MEMBER(msm_iEndLine, "2")
  MD_MEMBER(msm_iStartPos, "3")
  MD_MEMBER(msm_iEndPos, "4")
  MD_MEMBER(msm_iSyntaxAttribute, "5")
  MD_MEMBER(msm_bDeleteEOL, "6").Type("BOOL")
MD_END_CLASS();

// Like most marker classes here, this one adds no members: what kind of text a marker covers is
// told by its class alone. Merging two such classes would therefore lose information even though
// their data is identical.
MD_BEGIN_CLASS(CCommentSourceMarker, CMacroSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CStatementSourceMarker, CMacroSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CBoolExpressionSourceMarker, CMacroSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CStringSourceMarker, CMacroSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();
// Adds the variable to the inherited range. CErrorVarSourceMarker derives from this class and so
// carries it as well.
MD_BEGIN_CLASS(CVarSourceMarker, CMacroSourceMarker, 1, MDO_CREATABLE)
  MD_MEMBER(vsm_idVar, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CErrorVarSourceMarker, CVarSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CFunctionSourceMarker, CMacroSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CMacroProgramSourceMarker, CMacroSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CEventSourceMarker, CMacroSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CThisHintSourceMarker, CMacroSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CObjectExpressionSourceMarker, CMacroSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CStatementErrorMarker, CMacroSourceMarker, 1, MDO_CREATABLE) MD_END_CLASS();

// Both members have nullptr in the place of an ID, as has msrc_ahvHintedVars in CMacroSource. They
// take up no number that a later member would have to avoid.
MD_BEGIN_CLASS(CMSHintedVar, void, 1, MDO_CREATABLE)
  MD_MEMBER(mshv_strSource, nullptr)
  MD_MEMBER(mshv_idHintedDataType, nullptr)
MD_END_CLASS();

// The text, the current position in it and the markers have IDs 1 to 6. The markers are owned by
// the source, so they should not be shared with a second one.
MD_BEGIN_CLASS(CMacroSource, void, 2, MDO_CREATABLE)
  MD_MEMBER(msrc_strSource, "1")
  MD_MEMBER(msrc_iCurrentLine, "2")
  MD_MEMBER(msrc_iCurrentCharInLine, "3")
  MD_MEMBER(msrc_iCurrentIndentation, "4")
  MD_MEMBER(msrc_cmsmMarkers, "5").Flags(SMF_OWNED)
  MD_MEMBER(msrc_bNewLine, "6").Type("BOOL")
  MD_MEMBER(msrc_ahvHintedVars, nullptr)
MD_END_CLASS();

// The function owns its statement block. The slot has neither SMF_NEW nor SMF_DELETE, unlike the
// operand slots further down, so these flags do not offer to create or remove the block by itself.
MD_BEGIN_CLASS(CMacroFunction, CObject, 3, MDO_CREATABLE)
  MD_MEMBER(mf_pmsbStatementBlock, "1").Label("Statement block").Flags(SMF_AUTOEXPAND | SMF_OWNED)
  MD_MEMBER(mf_idName, "2").Label("Name")
  MD_MEMBER(mf_idHintClass, "3").Label("Class")
MD_END_CLASS();

// Deriving from CMacroFunction lets a piece of text that failed to parse stand in the program's
// function list next to the functions proper. Comments and blank lines between functions are
// handled the same way by the two classes that follow.
MD_BEGIN_CLASS(CMacroFunctionError, CMacroFunction, 1, MDO_CREATABLE)
  MD_MEMBER(ms_iMacroError, "1")
  MD_MEMBER(ms_strRestOfLine, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CMacroFunctionComment, CMacroFunction, 1, MDO_CREATABLE)
  MD_MEMBER(mf_strCommentText, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMacroFunctionNewLine, CMacroFunction, 1, MDO_CREATABLE) MD_END_CLASS();

// The IDs start at 2 and leave out 3; they need to be distinct, not consecutive. A stored member
// is known by its ID, so renumbering would break existing files, while the order of the lines may
// change. SMF_DONTCOPY keeps mp_ctIds out of copies. A load ends in AfterLoad, an edit through the
// metadata in Link, so work needed in both cases has to be reached from both.
MD_BEGIN_CLASS(CMacroProgram, CResource, 5, MDO_CREATABLE)
  MD_MEMBER(mp_cmfFunctions, "2").Label("Functions").Flags(SMF_NEW | SMF_RESIZE | SMF_REARRANGE | SMF_OWNED)
  MD_MEMBER(mp_ctIds, "4").Flags(SMF_DONTCOPY)
  MD_MEMBER(mp_bHasErrors, "5").Label("Has errors").Type("BOOL")
  MD_MEMBER(mp_msProgramSource, "6").Label("Source")
  MD_HOOK(DTFN_POSTLOAD, AfterLoad)
  MD_OPERATION(DTFN_POSTCHANGE, &PostChangeHook<&CMacroProgram::Link>)
MD_END_CLASS();

// ------------------------------------------------------------------------------------------------ run time

MD_BEGIN_CLASS(CMacroVariableInstance, void, 1, MDO_CREATABLE)
  MD_MEMBER(mvi_idName, "1").Label("Var name")
  MD_MEMBER(mvi_iID, "2")
  MD_MEMBER(mvi_pobObject, "3")
  MD_MEMBER(mvi_vntValue, "4")
  MD_HOOK(DTFN_POSTLOAD, AfterLoad)
MD_END_CLASS();

// Abstract, so the metadata does not create objects of this class itself; concrete instance
// classes derive from it. The ID is the one member declared at this level.
MD_BEGIN_CLASS(CMacroExpressionInstance, CObject, 1, MDO_ABSTRACT)
  MD_MEMBER(mei_iID, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CMacroStatementInstance, CObject, 1, MDO_ABSTRACT)
  MD_MEMBER(msi_iID, "1")
MD_END_CLASS();

// Identifies a blocked thread together with a block count. Both parts have IDs of their own,
// because a thread that was started by a latent Run must still be able to find the waiting one
// after a load.
MD_BEGIN_CLASS(CMacroLatentID, void, 1, MDO_CREATABLE)
  MD_MEMBER(mlid_hThread, "1")
  MD_MEMBER(mlid_ctLatentBlock, "2")
MD_END_CLASS();

// Keeps the object, the thread and the event together as one record. It has no base class in the
// metadata, so it is handled as a plain value and not as a CObject.
MD_BEGIN_CLASS(CThreadEvent, void, 1, MDO_CREATABLE)
  MD_MEMBER(te_hobObject, "1")
  MD_MEMBER(te_hThread, "2")
  MD_MEMBER(te_idEvent, "3")
  MD_MEMBER(te_ulEventID, "4")
MD_END_CLASS();

// The statement instances are not stored: a loaded thread builds the state of its statements anew. The
// parent latent ID is, under an ID of its own, so that a thread blocked in a latent Run resumes once the
// thread it started ends after a load.
MD_BEGIN_CLASS(CMacroThread, CObject, 11, MDO_CREATABLE)
  MD_MEMBER(mt_ceiExpressions, "1").Flags(SMF_OWNED)
  MD_MEMBER(mt_csiStatements, "").Flags(SMF_OWNED | SMF_TEMPORARY)
  MD_MEMBER(mt_cVariables, "2").Flags(SMF_OWNED)
  MD_MEMBER(mt_pmpMacro, "3")
  MD_MEMBER(mt_iCurrentStatement, "4")
  MD_MEMBER(mt_hmsCurrentStatement, "5").Flags(SMF_TEMPORARY)
  MD_MEMBER(mt_bDeleted, "7").Type("BOOL")
  MD_MEMBER(mt_bBlockedByLatent, "8").Type("BOOL")
  MD_MEMBER(mt_ctLatentBlock, "9")
  MD_MEMBER(mt_pmiiMacroInterpreterImp, "10")
  MD_MEMBER(mt_bBlockedByWait, "11").Type("BOOL")
  MD_MEMBER(mt_hmsThreadStartStatement, "12").Flags(SMF_TEMPORARY)
  MD_MEMBER(mt_vntThis, "13")
  MD_MEMBER(mt_mlidParent, "14")
  MD_MEMBER(mt_bAllowExecution, "15").Type("BOOL")
  MD_MEMBER(mt_bExecutedAtLeastOnce, "16").Type("BOOL")
  MD_HOOK(DTFN_POSTLOAD, AfterLoad)
  MD_HOOK(DTFN_POSTCLONE, AfterLoad)
MD_END_CLASS();

// Owns its variables and threads, which end with it. The pointer back to the CMacroInterpreter
// carries no SMF_OWNED, and neither does the threads' pointer to this object: ownership runs
// downward only, and marking a back pointer as owned would close a cycle.
MD_BEGIN_CLASS(CMacroInterpreterImp, CObject, 6, MDO_CREATABLE)
  MD_MEMBER(mi_cVariables, "1").Flags(SMF_OWNED)
  MD_MEMBER(mi_cThreads, "2").Flags(SMF_OWNED)
  MD_MEMBER(mi_ctIDCounter, "3")
  MD_MEMBER(mi_ctRecursionPass, "4")
  MD_MEMBER(mi_bDeleteSelf, "5").Type("BOOL")
  MD_MEMBER(mi_pmiMacroInterpreter, "7")
MD_END_CLASS();

// A thin outer object whose single declared member is the implementation it owns. The threads and
// variables hang on that inner object, so copying or storing this one reaches them through
// mi_pmii.
MD_BEGIN_CLASS(CMacroInterpreter, CObject, 2, MDO_CREATABLE)
  MD_MEMBER(mi_pmii, "2").Flags(SMF_OWNED)
MD_END_CLASS();

// ------------------------------------------------------------------------------------------- the code roots

MD_BEGIN_CLASS(CMacroCodeSegment, CObject, 1, MDO_ABSTRACT)
  MD_MEMBER(mcs_iID, "1")
MD_END_CLASS();

// The expression classes split in two under this root: object expressions, which fill the slots
// flagged MAC_OPERAND, and conditions, which fill those flagged MAC_CONDITION. None of these three
// roots adds members or can be created.
MD_BEGIN_CLASS(CMacroExpression, CMacroCodeSegment, 3, MDO_ABSTRACT) MD_END_CLASS();
MD_BEGIN_CLASS(CObjectExpression, CMacroExpression, 1, MDO_ABSTRACT) MD_END_CLASS();
MD_BEGIN_CLASS(CBoolMacroExpression, CMacroExpression, 1, MDO_ABSTRACT) MD_END_CLASS();

// The parent link points upward and is not owned, while a block owns the statements in its list.
// The two must not both be owning, or a block and its statements would each try to delete the
// other.
MD_BEGIN_CLASS(CMacroStatement, CMacroCodeSegment, 2, MDO_ABSTRACT)
  MD_MEMBER(ms_pmsParent, "2")
MD_END_CLASS();

// --------------------------------------------------------------------------------------------- constants

MD_BEGIN_CLASS(CMacroVariant, CMacroExpression, 1, MDO_CREATABLE) MD_END_CLASS();
// Each typed constant stores one value under ID 1 in a class of its own, so the class decides how
// the value is read.
MD_BEGIN_CLASS(CMacroVariantInteger, CMacroVariant, 1, MDO_CREATABLE)
  MD_MEMBER(mv_iValue, "1").Label("Value")
MD_END_CLASS();
// BOOL members name their type with Type("BOOL") throughout these declarations. A new BOOL member
// should do the same, to be treated like the others.
MD_BEGIN_CLASS(CMacroVariantBOOL, CMacroVariant, 1, MDO_CREATABLE)
  MD_MEMBER(mv_bValue, "1").Label("Value").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(CMacroVariantFloat, CMacroVariant, 1, MDO_CREATABLE)
  MD_MEMBER(mv_fValue, "1").Label("Value")
MD_END_CLASS();
MD_BEGIN_CLASS(CMacroVariantString, CMacroVariant, 1, MDO_CREATABLE)
  MD_MEMBER(mv_strValue, "1").Label("Value")
MD_END_CLASS();
MD_BEGIN_CLASS(CMacroVariantVar, CMacroVariant, 1, MDO_CREATABLE)
  MD_MEMBER(mv_strVarName, "1").Label("Var name")
MD_END_CLASS();
// Null and This need no data, because the class already says everything about the value.
MD_BEGIN_CLASS(CMacroVariantNull, CMacroVariant, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CMacroVariantThis, CMacroVariant, 1, MDO_CREATABLE) MD_END_CLASS();

// ------------------------------------------------------------------------------------ object expressions

MD_BEGIN_CLASS(CConstObjectExpression, CObjectExpression, 1, MDO_ABSTRACT)
  MD_MEMBER(me_vntValue, "1")
MD_END_CLASS();
// RebuildValue is tied to both ways in which the metadata changes me_fValue: reading a file and
// editing. Code that assigns the member directly triggers neither and has to call RebuildValue
// itself. The integer and string constants follow the same scheme.
MD_BEGIN_CLASS(CFloatConstObjectExpression, CConstObjectExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_fValue, "1").Label("Value")
  MD_HOOK(DTFN_POSTLOAD, RebuildValue)
  MD_OPERATION(DTFN_POSTCHANGE, &PostChangeHook<&CFloatConstObjectExpression::RebuildValue>)
MD_END_CLASS();
MD_BEGIN_CLASS(CIntegerConstObjectExpression, CConstObjectExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_slValue, "1").Label("Value")
  MD_HOOK(DTFN_POSTLOAD, RebuildValue)
  MD_OPERATION(DTFN_POSTCHANGE, &PostChangeHook<&CIntegerConstObjectExpression::RebuildValue>)
MD_END_CLASS();
MD_BEGIN_CLASS(CStringConstObjectExpression, CConstObjectExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_strValue, "1").Label("Value")
  MD_HOOK(DTFN_POSTLOAD, RebuildValue)
  MD_OPERATION(DTFN_POSTCHANGE, &PostChangeHook<&CStringConstObjectExpression::RebuildValue>)
MD_END_CLASS();
MD_BEGIN_CLASS(CVarObjectExpression, CObjectExpression, 1, MDO_CREATABLE)
  MD_MEMBER(voe_idVar, "1").Label("Variable")
MD_END_CLASS();
MD_BEGIN_CLASS(CNullObjectExpression, CObjectExpression, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CThisObjectExpression, CObjectExpression, 1, MDO_CREATABLE) MD_END_CLASS();
// An assignment exists as an expression here and as a statement in CVarAssignmentStatement. The
// expression form is needed where an object expression is expected, such as the initializer and
// the stepper of a for statement.
MD_BEGIN_CLASS(CAssignmentObjectExpression, CObjectExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_idVar, "1").Label("Variable")
  MD_MEMBER(me_poeValue, "2").Label("Value").Flags(MAC_OPERAND)
MD_END_CLASS();
// The object and the arguments are owned by the call. The argument list can grow, but without
// SMF_REARRANGE it is not offered for reordering, in contrast to the statement lists, which use
// MAC_LIST.
MD_BEGIN_CLASS(CFunctionObjectExpression, CObjectExpression, 2, MDO_CREATABLE)
  MD_MEMBER(foe_poeObject, "1").Label("Object").Flags(MAC_OPERAND)
  MD_MEMBER(foe_idFunction, "2").Label("Function")
  MD_MEMBER(foe_cmvFunctionArguments, "3").Label("Arguments").Flags(SMF_OWNED | SMF_RESIZE | SMF_NEW)
MD_END_CLASS();

// Holds both operands for the four arithmetic classes, which add no data and differ by class
// alone. It is abstract, since two operands without an operator have no meaning.
MD_BEGIN_CLASS(CBinaryObjectExpression, CObjectExpression, 1, MDO_ABSTRACT)
  MD_MEMBER(ms_poeOperandA, "1").Label("Operand A").Flags(MAC_OPERAND)
  MD_MEMBER(ms_poeOperandB, "2").Label("Operand B").Flags(MAC_OPERAND)
MD_END_CLASS();
MD_BEGIN_CLASS(CAddObjectExpression, CBinaryObjectExpression, 2, MDO_CREATABLE) MD_END_CLASS();
// The spelling of this class name matters: the short-name table repeats it as text, so a change
// here has to be made there too.
MD_BEGIN_CLASS(CSubstractObjectExpression, CBinaryObjectExpression, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CMultiplyObjectExpression, CBinaryObjectExpression, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CDivideObjectExpression, CBinaryObjectExpression, 1, MDO_CREATABLE) MD_END_CLASS();
// Derives from CObjectExpression directly, because the binary base would bring a second operand.
// It has no row in the short-name table, so macGetShortName gives an empty string for it.
MD_BEGIN_CLASS(CNegObjectExpression, CObjectExpression, 1, MDO_CREATABLE)
  MD_MEMBER(ms_poeOperand, "1").Label("Operand").Flags(MAC_OPERAND)
MD_END_CLASS();

// -------------------------------------------------------------------------------------------- comparisons

MD_BEGIN_CLASS(CBinaryBoolMacroExpression, CBoolMacroExpression, 1, MDO_ABSTRACT)
  MD_MEMBER(ms_poeOperandA, "1").Label("Operand A").Flags(MAC_OPERAND)
  MD_MEMBER(ms_poeOperandB, "2").Label("Operand B").Flags(MAC_OPERAND)
MD_END_CLASS();
// The six comparisons take their operands from the base and are told apart by class. The stored
// form of a comparison is thus its class plus operands A and B, and a further comparison needs
// just one more line of this kind.
MD_BEGIN_CLASS(CIsEqualBoolExpression, CBinaryBoolMacroExpression, 2, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CNotEqualBoolExpression, CBinaryBoolMacroExpression, 2, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CIsGreaterThanBoolExpression, CBinaryBoolMacroExpression, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CIsLessThanBoolExpression, CBinaryBoolMacroExpression, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CIsGreaterOrEqualThanBoolExpression, CBinaryBoolMacroExpression, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CIsLessOrEqualThanBoolExpression, CBinaryBoolMacroExpression, 2, MDO_CREATABLE) MD_END_CLASS();
// These two keep their operands as members of their own (their C++ base shares the comparisons' code).
MD_BEGIN_CLASS(CObjectCompareBoolExpression, CBoolMacroExpression, 1, MDO_CREATABLE)
  MD_MEMBER(ms_poeOperandA, "1").Label("Operand A").Flags(MAC_OPERAND)
  MD_MEMBER(ms_poeOperandB, "2").Label("Operand B").Flags(MAC_OPERAND)
MD_END_CLASS();
MD_BEGIN_CLASS(CObjectDifferBoolExpression, CBoolMacroExpression, 1, MDO_CREATABLE)
  MD_MEMBER(ms_poeOperandA, "1").Label("Operand A").Flags(MAC_OPERAND)
  MD_MEMBER(ms_poeOperandB, "2").Label("Operand B").Flags(MAC_OPERAND)
MD_END_CLASS();

// ------------------------------------------------------------------------------------------ conditions
// The logical and one-operand conditions share C++ bases that the stored classes do not have: each class
// declares the inherited operands as its own.

MD_BEGIN_CLASS(CAndBoolMacroExpression, CBoolMacroExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_pbmeLeft, "1").Label("Left operand").Flags(MAC_CONDITION)
  MD_MEMBER(me_pbmeRight, "2").Label("Right operand").Flags(MAC_CONDITION)
MD_END_CLASS();
// Has the same members, IDs and flags as the plain And; in a file only the class name separates
// the two. The block is repeated because there is no common metadata base to inherit it from.
MD_BEGIN_CLASS(CAndThenBoolMacroExpression, CBoolMacroExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_pbmeLeft, "1").Label("Left operand").Flags(MAC_CONDITION)
  MD_MEMBER(me_pbmeRight, "2").Label("Right operand").Flags(MAC_CONDITION)
MD_END_CLASS();
MD_BEGIN_CLASS(COrBoolMacroExpression, CBoolMacroExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_pbmeLeft, "1").Label("Left operand").Flags(MAC_CONDITION)
  MD_MEMBER(me_pbmeRight, "2").Label("Right operand").Flags(MAC_CONDITION)
MD_END_CLASS();
MD_BEGIN_CLASS(CNotBoolMacroExpression, CBoolMacroExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_pbmeCondition, "1").Label("Operand").Flags(MAC_CONDITION)
MD_END_CLASS();
MD_BEGIN_CLASS(CTrueMacroExpression, CBoolMacroExpression, 1, MDO_CREATABLE) MD_END_CLASS();
MD_BEGIN_CLASS(CFalseMacroExpression, CBoolMacroExpression, 1, MDO_CREATABLE) MD_END_CLASS();
// The period is declared twice: as a bare number without a label, and as an expression labelled
// for the editor. AfterLoad runs when the members have been read, so it can look at both. The
// number has to stay declared as long as files that contain it are to be read.
MD_BEGIN_CLASS(CTimeMacroExpression, CBoolMacroExpression, 2, MDO_CREATABLE)
  MD_MEMBER(me_fWaitPeriod, "1")
  MD_MEMBER(me_poePeriodValue, "2").Label("Wait period").Flags(SMF_OWNED)
  MD_HOOK(DTFN_POSTLOAD, AfterLoad)
MD_END_CLASS();
// A count combined with a condition that it owns. The nested condition may be of any class derived
// from CBoolMacroExpression, so these wrappers can be stacked.
MD_BEGIN_CLASS(CCounterMacroExpression, CBoolMacroExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_ctCountTo, "1").Label("Count")
  MD_MEMBER(me_pbmeCondition, "2").Label("Condition").Flags(MAC_CONDITION)
MD_END_CLASS();
MD_BEGIN_CLASS(COnceMacroExpression, CBoolMacroExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_pbmeCondition, "1").Label("Condition").Flags(MAC_CONDITION)
MD_END_CLASS();
MD_BEGIN_CLASS(CEveryMacroExpression, CBoolMacroExpression, 1, MDO_CREATABLE)
  MD_MEMBER(me_pbmeCondition, "1").Label("Condition").Flags(MAC_CONDITION)
MD_END_CLASS();

// The text for EET_PLAIN is "None", not a form of the enumerator's name. Code that works with the
// texts has to use the strings given here.
MD_BEGIN_ENUM(EEventExpressionType)
  MD_VALUE(EET_PLAIN, "None")
  MD_VALUE(EET_ANY, "Any")
  MD_VALUE(EET_ALL, "All")
MD_END_ENUM();

// One pair of object and event, the element of the list ebe_aseEvents in the class below. It owns
// its object expression.
MD_BEGIN_CLASS(CSingleEvent, void, 1, MDO_CREATABLE)
  MD_MEMBER(se_poeObject, "1").Label("Object").Flags(MAC_OPERAND)
  MD_MEMBER(se_idEvent, "2").Label("Event")
MD_END_CLASS();

// Carries two forms side by side. The first three members have no labels and hold one object, one
// event and a flag; the last two hold a type and a list of events. The old members remain declared
// so that values from an older file have a place to be read into before UpgradeOldForm runs.
MD_BEGIN_CLASS(CEventBoolExpression, CBoolMacroExpression, 3, MDO_CREATABLE)
  MD_MEMBER(ebe_poeObject, "1").Flags(MAC_OPERAND)
  MD_MEMBER(ebe_idEvent, "2")
  MD_MEMBER(ebe_bWaitForAll, "3").Type("BOOL")
  MD_MEMBER(ebe_eetType, "4").Label("Type")
  MD_MEMBER(ebe_aseEvents, "5").Label("Events").Flags(SMF_OWNED | SMF_RESIZE | SMF_NEW)
  MD_HOOK(DTFN_POSTLOAD, UpgradeOldForm)
MD_END_CLASS();

// Makes an object expression usable where a condition is required: it is a condition by its base
// and owns the single object expression it wraps.
MD_BEGIN_CLASS(CObjectAdapterBoolExpression, CBoolMacroExpression, 3, MDO_CREATABLE)
  MD_MEMBER(me_poeObject, "1").Label("Object").Flags(MAC_OPERAND)
MD_END_CLASS();

// ------------------------------------------------------------------------------------------- statements

MD_BEGIN_CLASS(COnHandler, CMacroCodeSegment, 1, MDO_CREATABLE)
  MD_MEMBER(oh_pbmeExpression, "1").Label("Expression").Flags(MAC_CONDITION)
  MD_MEMBER(oh_pmsStatementBlock, "2").Label("Block").Flags(SMF_OWNED | SMF_AUTOEXPAND)
  MAC_CAPTION(_strOn)
MD_END_CLASS();
// Reuses the IDs 1 and 2 although COnHandler has them as well. IDs are counted per class, so a
// derived class starts again at 1 without clashing with what it inherits. It also registers a
// caption of its own in place of "On".
MD_BEGIN_CLASS(COnHandlerError, COnHandler, 1, MDO_CREATABLE)
  MD_MEMBER(ms_iMacroError, "1")
  MD_MEMBER(ms_strRestOfLine, "2")
  MAC_CAPTION(_strError)
MD_END_CLASS();

// Statements and handlers sit in separate lists, so a handler has no position among the
// statements. The flag mp_bCanHaveOnHandlers has no label, unlike the two lists.
MD_BEGIN_CLASS(CMacroStatementBlock, CMacroStatement, 2, MDO_CREATABLE)
  MD_MEMBER(mp_cStatements, "1").Label("Statements").Flags(MAC_LIST)
  MD_MEMBER(mp_cOnHandlers, "2").Label("On handlers").Flags(MAC_LIST)
  MD_MEMBER(mp_bCanHaveOnHandlers, "3").Type("BOOL")
  MAC_CAPTION(_strBlock)
MD_END_CLASS();
// A line that could not be parsed becomes a statement of its own, so it can keep its place in the
// block among the others. The error number and the pieces of text are stored with it.
MD_BEGIN_CLASS(CMacroStatementError, CMacroStatement, 1, MDO_CREATABLE)
  MD_MEMBER(ms_iMacroError, "1")
  MD_MEMBER(ms_strStatement, "2")
  MD_MEMBER(ms_strRestOfLine, "3")
  MAC_CAPTION(_strError)
MD_END_CLASS();
// Comments and blank lines are statements too, which is how they keep their position in a block.
// Code that walks mp_cStatements has to expect entries that do nothing.
MD_BEGIN_CLASS(CMacroStatementComment, CMacroStatement, 2, MDO_CREATABLE)
  MD_MEMBER(ms_strCommentText, "1")
  MAC_CAPTION(_strComment) MD_DISPLAY_NAME("Comment")
MD_END_CLASS();
MD_BEGIN_CLASS(CMacroStatementNewLine, CMacroStatement, 1, MDO_CREATABLE) MAC_CAPTION(_strBlankLine) MD_DISPLAY_NAME("Blank line") MD_END_CLASS();

// IDs 1 and 4 are not used here; a new member is better given a fresh number than one of the gaps.
// The caption comes from the object's keyword.
MD_BEGIN_CLASS(CMacroStatementRunMacro, CMacroStatement, 4, MDO_CREATABLE)
  MD_MEMBER(ms_poeObject, "2").Label("Object").Flags(MAC_OPERAND)
  MD_MEMBER(ms_idFunction, "3").Label("Macro function")
  MD_MEMBER(ms_bRunOnEach, "5").Label("Run on each").Type("BOOL")
  MD_OPERATION(DTFN_DESCRIBE, &KeywordCaption<CMacroStatementRunMacro>) MD_DISPLAY_NAME("Run Object.Macro")
MD_END_CLASS();
// Adds a display name and nothing else. Object, function and the remaining member are inherited
// with their IDs, so both forms have the same data and differ in class.
MD_BEGIN_CLASS(CMacroStatementRunAsyncMacro, CMacroStatementRunMacro, 1, MDO_CREATABLE) MD_DISPLAY_NAME("RunAsync Object.Macro") MD_END_CLASS();

// Arguments appear in two members: ms_astrInputs, which has no label, and the labelled
// ms_cmvFunctionArguments. As with the time condition, AfterLoad runs once both have been read,
// and the unlabelled one is not a slot to fill in new code without checking AfterLoad.
MD_BEGIN_CLASS(CObjectActionStatement, CMacroStatement, 3, MDO_CREATABLE)
  MD_MEMBER(ms_poeObject, "1").Label("Object").Flags(MAC_OPERAND)
  MD_MEMBER(ms_idFunction, "2").Label("Function")
  MD_MEMBER(ms_astrInputs, "3").Flags(SMF_RESIZE | SMF_NEW)
  MD_MEMBER(ms_cmvFunctionArguments, "4").Label("Arguments").Flags(SMF_OWNED | SMF_RESIZE | SMF_NEW)
  MD_HOOK(DTFN_POSTLOAD, AfterLoad)
  MD_OPERATION(DTFN_DESCRIBE, &KeywordCaption<CObjectActionStatement>) MD_DISPLAY_NAME("Action Object.Function()")
MD_END_CLASS();
MD_BEGIN_CLASS(CObjectActionAsyncStatement, CObjectActionStatement, 3, MDO_CREATABLE) MD_DISPLAY_NAME("ActionAsync Object.Function()") MD_END_CLASS();

// Waits on a condition, so timers, events, counters and their combinations can all be used through
// one slot, without a statement class for each.
MD_BEGIN_CLASS(CMacroStatementWait, CMacroStatement, 1, MDO_CREATABLE)
  MD_MEMBER(ms_pbmeExpression, "1").Label("Expression").Flags(MAC_CONDITION)
  MAC_CAPTION(_strWait) MD_DISPLAY_NAME("Wait ?")
MD_END_CLASS();
MD_BEGIN_CLASS(CMacroStatementNotify, CMacroStatement, 1, MDO_CREATABLE)
  MD_MEMBER(ms_poeEventSender, "1").Label("Event sender").Flags(MAC_OPERAND)
  MD_MEMBER(ms_idEvent, "2").Label("Event")
  MAC_CAPTION(_strSendEvent) MD_DISPLAY_NAME("Send event Object.Event")
MD_END_CLASS();
// Pairs an unlabelled text with a labelled value expression, and runs AfterLoad after reading
// them. Because the value is an operand slot, a variable or a sum can be printed as well as a
// quoted text.
MD_BEGIN_CLASS(CMacroStatementPrint, CMacroStatement, 2, MDO_CREATABLE)
  MD_MEMBER(ms_strText, "1")
  MD_MEMBER(ms_poeValue, "2").Label("Value").Flags(MAC_OPERAND)
  MD_HOOK(DTFN_POSTLOAD, AfterLoad)
  MAC_CAPTION(_strPrint) MD_DISPLAY_NAME("Print <quoted text>")
MD_END_CLASS();

// A condition together with the block it guards, both owned by the clause. It has no metadata base
// and is not a statement, so it cannot stand in a block by itself.
MD_BEGIN_CLASS(CMacroStatementIfClause, void, 1, MDO_CREATABLE)
  MD_MEMBER(ifc_pbmeCondition, "1").Label("Condition").Flags(MAC_CONDITION)
  MD_MEMBER(ifc_pmsStatementBlock, "2").Label("Block").Flags(SMF_OWNED | SMF_AUTOEXPAND)
MD_END_CLASS();
// Has a condition and block of its own besides the list of clauses, and AfterLoad runs after all
// of them are read. The else clause is a separate slot, not the last entry of the list; its flags
// allow it to be created and deleted, so an If may be without one.
MD_BEGIN_CLASS(CMacroStatementIf, CMacroStatement, 3, MDO_CREATABLE)
  MD_MEMBER(if_pbmeCondition, "1").Label("Condition").Flags(MAC_CONDITION)
  MD_MEMBER(if_pmsStatementBlock, "2").Label("Block").Flags(SMF_OWNED | SMF_AUTOEXPAND)
  MD_MEMBER(if_cifcClauses, "3").Label("Clauses").Flags(SMF_OWNED | SMF_REARRANGE | SMF_RESIZE)
  MD_MEMBER(if_pifcElseClause, "4").Label("Else clause").Flags(MAC_CONDITION)
  MD_HOOK(DTFN_POSTLOAD, AfterLoad)
  MAC_CAPTION(_strIf)
MD_END_CLASS();
// Iterator and group are both given as variables, not as expressions. A group that results from a
// function call therefore has to be assigned to a variable before the loop.
MD_BEGIN_CLASS(CMacroStatementForeach, CMacroStatement, 1, MDO_CREATABLE)
  MD_MEMBER(ms_idIteratorVar, "1").Label("Iterator")
  MD_MEMBER(ms_idGroupVar, "2").Label("Group")
  MD_MEMBER(ms_pmsStatementBlock, "3").Label("Block").Flags(SMF_OWNED | SMF_AUTOEXPAND)
  MAC_CAPTION(_strForeach)
MD_END_CLASS();
// Initializer, condition and stepper are owned, but they have neither SMF_NEW nor SMF_DELETE, so
// they do not behave like the operand and condition slots elsewhere.
MD_BEGIN_CLASS(CMacroStatementFor, CMacroStatement, 1, MDO_CREATABLE)
  MD_MEMBER(ms_poeInitializer, "1").Label("Initializer").Flags(SMF_OWNED)
  MD_MEMBER(ms_pbmeCondition, "2").Label("Condition").Flags(SMF_OWNED)
  MD_MEMBER(ms_poeStepper, "3").Label("Stepper").Flags(SMF_OWNED)
  MD_MEMBER(ms_pmsStatementBlock, "4").Label("Block").Flags(SMF_OWNED | SMF_AUTOEXPAND)
  MAC_CAPTION(_strFor)
MD_END_CLASS();
// Break and the two exit statements have no data. Each still needs its own class, because the
// caption and the effect depend on it.
MD_BEGIN_CLASS(CMacroStatementBreak, CMacroStatement, 1, MDO_CREATABLE) MAC_CAPTION(_strBreak) MD_END_CLASS();
MD_BEGIN_CLASS(CMacroStatementExitThread, CMacroStatement, 1, MDO_CREATABLE) MAC_CAPTION(_strExitThread) MD_END_CLASS();
MD_BEGIN_CLASS(CMacroStatementExitAllThreads, CMacroStatement, 1, MDO_CREATABLE) MAC_CAPTION(_strExitAllThreads) MD_END_CLASS();
// Names a variable and a data type, with a flag for global variables. There is no value slot:
// giving the variable a value is the task of CVarAssignmentStatement.
MD_BEGIN_CLASS(CVarTypeHintStatement, CMacroStatement, 2, MDO_CREATABLE)
  MD_MEMBER(ms_idVar, "1").Label("Variable")
  MD_MEMBER(ms_idTypeName, "2").Label("Data type")
  MD_MEMBER(ms_bGlobal, "3").Label("Global").Type("BOOL")
  MAC_CAPTION(_strVarTypeHint) MD_DISPLAY_NAME("var Type Name")
MD_END_CLASS();
// Has the same two members and IDs as CAssignmentObjectExpression, but in the statement branch, so
// that it can stand directly in a block.
MD_BEGIN_CLASS(CVarAssignmentStatement, CMacroStatement, 1, MDO_CREATABLE)
  MD_MEMBER(ms_idVar, "1").Label("Variable")
  MD_MEMBER(ms_poeValue, "2").Label("Value").Flags(MAC_OPERAND)
  MAC_CAPTION(_strVarAssignment) MD_DISPLAY_NAME("var =")
MD_END_CLASS();

// ------------------------------------------------------------------------------------------- short names

namespace {

struct CShortName {
  // Holds the class name as text, compared letter by letter with the name in the metadata. The
  // compiler does not check it: after a class is renamed, its row simply stops matching and the
  // short name becomes empty.
  const char *sn_strClass;
  // Not unique: "Var" stands for CMacroVariantVar and for CVarObjectExpression, and "?==?" for two
  // comparison classes. A short name can therefore be displayed but not used to find the class
  // again.
  const char *sn_strShortName;
};

// What the editor's completion lists show for a class. Statements are offered by their captions.
constexpr CShortName _asnShortNames[] = {
    {"CMacroVariantInteger", "Integer"},
    {"CMacroVariantBOOL", "BOOL"},
    {"CMacroVariantFloat", "Float"},
    {"CMacroVariantString", "String"},
    {"CMacroVariantVar", "Var"},
    {"CMacroVariantNull", "Null"},
    {"CMacroVariantThis", "This"},
    {"CVarObjectExpression", "Var"},
    {"CNullObjectExpression", "Null"},
    {"CThisObjectExpression", "This"},
    {"CAssignmentObjectExpression", "var ="},
    {"CFunctionObjectExpression", "Object.Function()"},
    {"CAddObjectExpression", "?+?"},
    {"CSubstractObjectExpression", "?-?"},
    {"CMultiplyObjectExpression", "?*?"},
    {"CDivideObjectExpression", "?/?"},
    {"CIsEqualBoolExpression", "?==?"},
    {"CNotEqualBoolExpression", "?!=?"},
    {"CIsGreaterThanBoolExpression", "?>?"},
    {"CIsLessThanBoolExpression", "?<?"},
    {"CIsGreaterOrEqualThanBoolExpression", "?>=?"},
    {"CIsLessOrEqualThanBoolExpression", "?<=?"},
    {"CObjectCompareBoolExpression", "?==?"},
    {"CObjectDifferBoolExpression", "?!=?"},
    {"CAndBoolMacroExpression", "? And ?"},
    {"CAndThenBoolMacroExpression", "? And then ?"},
    {"COrBoolMacroExpression", "? Or ?"},
    {"CNotBoolMacroExpression", "Not ?"},
    {"CTrueMacroExpression", "TRUE"},
    {"CFalseMacroExpression", "FALSE"},
    {"CTimeMacroExpression", "? sec"},
    {"CCounterMacroExpression", "? times ?"},
    {"COnceMacroExpression", "once ?"},
    {"CEveryMacroExpression", "every ? times ?"},
    {"CEventBoolExpression", "event Object.Event"},
    {"CObjectAdapterBoolExpression", "Object"},
    {"CMacroFunction", "Function"},
    {"CMacroFunctionError", "ERROR"},
    {"CMacroFunctionComment", "Comment"},
    {"CMacroFunctionNewLine", "Blank line"},
    {"CMacroStatementComment", "Comment"},
    {"CMacroStatementRunMacro", "Run"},
    {"CMacroStatementRunAsyncMacro", "RunAsync"},
    {"CObjectActionStatement", "Action"},
    {"CObjectActionAsyncStatement", "ActionAsync"},
    {"CMacroStatementWait", "Wait"},
    {"CMacroStatementNotify", "Send event"},
    {"CMacroStatementPrint", "Print"},
    {"CMacroStatementIf", "If"},
    {"CMacroStatementForeach", "foreach"},
    {"CMacroStatementFor", "for"},
    {"CMacroStatementBreak", "Break"},
    {"CMacroStatementExitThread", "ExitThread"},
    {"CMacroStatementExitAllThreads", "ExitAllThreads"},
    {"CVarTypeHintStatement", "Var Type Hint"},
    {"CVarAssignmentStatement", "Var ="},
};

} // namespace

// Walks the table from the top and returns the first row whose class name matches:
// CAddObjectExpression gives "?+?". A null type or a class without a row gives an empty string,
// never null. The base class is not tried, so a derived class needs its own row. The texts are
// constants that stay valid, and the caller must not free them.
const char *macGetShortName(const CDataType *pdt) {
  if (pdt == nullptr) return "";
  for (const CShortName &sn : _asnShortNames) {
    if (std::strcmp(sn.sn_strClass, pdt->GetNameText()) == 0) return sn.sn_strShortName;
  }
  return "";
}

// ----------------------------------------------------------------------------------------------- service

void macRegisterMacroProgramType() {
  // Ties the file pattern "*.mac" to the class CMacroProgram. The class is given by name, which
  // must match its declaration above.
  resRegisterResourceType("CMacroProgram", "Macro programs", "*.mac", "CMacroProgram", "Macro program");
}

void macUnregisterMacroProgramType() {
  // Passes the same five values as the registration. The two calls should be changed together, so
  // that what is withdrawn is what was entered.
  resUnregisterResourceType("CMacroProgram", "Macro programs", "*.mac", "CMacroProgram", "Macro program");
}

// Hands both functions to the service system, the registering one first and the withdrawing one
// second. They have the same signature, so the compiler would not notice if they were swapped.
SVC_DECLARE_SERVICE(MacroProgram, Application, 11, 100, SST_AUTOMATIC, macRegisterMacroProgramType,
                    macUnregisterMacroProgramType);
