/*
 * Declares the node types of a macro tree and the parser functions that build it. Object
 * expressions give a CVariant, bool expressions give a BOOL, and statements do work in Execute or
 * steer control through Next and NextAfterChild. Ownership runs downward through CMacroOwned
 * places and lists, while a statement points back up with a plain ms_pmsParent. The parser returns
 * raw expression pointers that are then stored into a typed place. The fields hold what was parsed
 * or loaded; progress that differs by thread goes into the objects made by NewInstance. AfterLoad,
 * UpgradeOldForm and RebuildValue bring loaded nodes into the form the rest of the code works
 * with.
 */
#pragma once
// Macro statements and expressions. There is no byte code: every statement and expression is an object that
// parses itself from the macro token stream, writes itself back as canonical text with markers, and runs
// itself one step at a time in a macro thread (MacroInterpreter.h). Everything that differs between threads
// lives in the thread (current statement, variables, per-thread instances), so one tree serves any number.

#include "engine/macro/MacroOwned.h"
#include "engine/macro/MacroSource.h"

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Variant.h"

#include <memory>
#include <vector>

// Names are enough here because these types first appear as pointers or template arguments.
// PBlock, for one, names CMacroStatementBlock well before that class is defined.
class CMacroCodeSegment;
class CToken;
class CMacroStatementBlock;
class CMacroExpressionInstance;
class CMacroStatementInstance;

// There is one callback for all kinds of segment, so a visitor that treats kinds differently has
// to ask the segment itself, for instance through IsError or GetClassName.
class CMacroSegmentVisitor {
public:
  virtual ~CMacroSegmentVisitor() = default;
  virtual void Visit(CMacroCodeSegment *pmcs) = 0;
};

class CMacroCodeSegment : public CObject {
  MD_DECLARE_CLASS(CMacroCodeSegment)
public:
  // -1 means not numbered yet. macAssignChildIDs fills in only such segments, so an ID already
  // given stays the same when the tree is numbered again.
  INDEX mcs_iID = -1;

  virtual ~CMacroCodeSegment() = default;
  virtual const char *GetClassName() const = 0;
  virtual BOOL IsError() const { return FALSE; }
  // Call this one, not CollectChildVariables, on a sub-segment. Kinds that name a variable
  // themselves override it, and such an override replaces the forwarding to the children, so it
  // has to see to its own operands. CAssignmentObjectExpression overrides just this method, so
  // asking it for child variables directly would add nothing.
  virtual void CollectVariables(std::vector<IDENT> &aidVars) { CollectChildVariables(aidVars); }
  virtual void CollectChildVariables(std::vector<IDENT> &) {}
  // The default visits this segment and goes no deeper. Statements and handlers with parts of
  // their own override it; no expression type declared here does, so a visitor sent to an
  // expression meets that node alone.
  virtual void Accept(CMacroSegmentVisitor &v) { v.Visit(this); }
  // Empty for leaves and for kinds that do not number their operands. The logical and unary bool
  // expressions, handlers, and statements holding conditions or blocks override it, since
  // numbering has to reach the segments below them.
  virtual void AssignIDs() {}
  // The argument is bStarting in the overrides. Kinds with no work of their own, such as comments,
  // blank lines and error statements, keep this version and return TRUE at once.
  virtual BOOL Execute(BOOL) { return TRUE; }
  // A kind that does not override this leaves the word ERROR in the written macro, so a missing
  // writer shows in the text instead of silently dropping the segment.
  virtual void WriteSource(CMacroSource &msrc) { msrc.Append(" ERROR "); }
  // Overrides put a "?" where an operand belongs, the same mark the operand writers use for a
  // missing one. An empty string means the kind has no template.
  virtual CString GetTemplate() const { return ""; }
  virtual void Parse() {}
};

// Gives a sub-segment an ID from the current program when it has none, then numbers its own children.
void macAssignChildIDs(CMacroCodeSegment *pmcs);

// ---------------------------------------------------------------------------------------------- expressions

class CMacroExpression : public CMacroCodeSegment {
  MD_DECLARE_CLASS(CMacroExpression)
public:
  // A higher number binds tighter. With the values set below, `a + b * c > d And e` groups the
  // product first (7000), then the sum (6000), the comparison (3500) and last And (2500). Kinds
  // that set nothing, such as CThisObjectExpression, stay at 0, so do not read 0 as a real
  // operator level.
  INDEX me_iPrecedence = 0;

  BOOL Execute(BOOL) override { return TRUE; }
  // These let the parser attach operands without knowing the operator's class. The defaults ignore
  // the pointer and take no ownership, so calling them on a kind without left and right operands
  // leaves the expression with the caller.
  virtual void SetLeftOperand(CMacroExpression *) {}
  virtual void SetRightOperand(CMacroExpression *) {}
  // The per-thread state of this expression, made when a thread first needs it; null for stateless ones.
  virtual CMacroExpressionInstance *NewInstance() const { return nullptr; }
};

class CObjectExpression : public CMacroExpression {
  MD_DECLARE_CLASS(CObjectExpression)
public:
  virtual void Evaluate(CVariant &vntOut) = 0;
  // Null means the type cannot be told without evaluating. Arithmetic, negation, assignment and
  // null expressions keep this default, so even `2 + 3` has no static type, and callers must cope
  // with null.
  virtual CDataType *GetStaticType() { return nullptr; }
};

class CBoolMacroExpression : public CMacroExpression {
  MD_DECLARE_CLASS(CBoolMacroExpression)
public:
  virtual BOOL Evaluate() = 0;
  // OnEnter and OnLeave tell the condition that a thread has arrived or gone, and OnFulfilled that
  // it was met. The empty defaults suit conditions that depend on current values alone. A kind
  // that holds other bool expressions must pass the calls on, or stateful conditions nested in it
  // never hear them.
  virtual void OnFulfilled() {}
  virtual void OnEnter() {}
  virtual void OnLeave() {}
};

using PObjectExpression = CMacroOwned<CObjectExpression>;
using PBoolExpression = CMacroOwned<CBoolMacroExpression>;

// Writes a bool operand in brackets, or a marked "?" when it is missing.
void macWriteBoolOperand(CMacroSource &msrc, CBoolMacroExpression *pbme);
// Writes an object operand as it is, or a marked "?" when it is missing.
void macWriteObjectOperand(CMacroSource &msrc, CObjectExpression *poe);

// Macro constants: the literal arguments of calls and actions.
class CMacroVariant : public CMacroExpression {
  MD_DECLARE_CLASS(CMacroVariant)
public:
  const char *GetClassName() const override { return "CMacroVariant"; }
  void WriteSource(CMacroSource &msrc) override { msrc.Append("?"); }
  // A separate method from CObjectExpression::Evaluate, as this class does not derive from
  // CObjectExpression. A macro constant therefore fits an argument list but not a
  // PObjectExpression place. The base gives an empty CVariant.
  virtual void Evaluate(CVariant &vntOut) { vntOut = CVariant(); }
};

class CMacroVariantInteger : public CMacroVariant {
  MD_DECLARE_CLASS(CMacroVariantInteger)
public:
  INDEX mv_iValue = 0;
  explicit CMacroVariantInteger(INDEX i = 0) : mv_iValue(i) {}
  const char *GetClassName() const override { return "CMacroVariantInteger"; }
  void WriteSource(CMacroSource &msrc) override;
  void Evaluate(CVariant &vntOut) override { vntOut = CVariant::FromINDEX(mv_iValue); }
};

class CMacroVariantBOOL : public CMacroVariant {
  MD_DECLARE_CLASS(CMacroVariantBOOL)
public:
  BOOL mv_bValue = FALSE;
  explicit CMacroVariantBOOL(BOOL b = FALSE) : mv_bValue(b) {}
  const char *GetClassName() const override { return "CMacroVariantBOOL"; }
  void WriteSource(CMacroSource &msrc) override { msrc.Append(mv_bValue ? "TRUE" : "FALSE"); }
  // There is no separate bool kind of value here: the flag travels as an integer. The number
  // passes through unchanged while WriteSource keeps just its truth, so a stored 2 evaluates to 2
  // but is written as TRUE.
  void Evaluate(CVariant &vntOut) override { vntOut = CVariant::FromINDEX(mv_bValue); }
};

class CMacroVariantFloat : public CMacroVariant {
  MD_DECLARE_CLASS(CMacroVariantFloat)
public:
  FLOAT mv_fValue = 0.0f;
  explicit CMacroVariantFloat(FLOAT f = 0.0f) : mv_fValue(f) {}
  const char *GetClassName() const override { return "CMacroVariantFloat"; }
  void WriteSource(CMacroSource &msrc) override;
  void Evaluate(CVariant &vntOut) override { vntOut = CVariant::FromFLOAT(mv_fValue); }
};

class CMacroVariantString : public CMacroVariant {
  MD_DECLARE_CLASS(CMacroVariantString)
public:
  CString mv_strValue;
  explicit CMacroVariantString(const CString &str = "") : mv_strValue(str) {}
  const char *GetClassName() const override { return "CMacroVariantString"; }
  void WriteSource(CMacroSource &msrc) override;
  void Evaluate(CVariant &vntOut) override { vntOut = CVariant::FromString(mv_strValue); }
};

class CMacroVariantVar : public CMacroVariant {
  MD_DECLARE_CLASS(CMacroVariantVar)
public:
  // Just the name is kept. The value differs from thread to thread, so it has to be fetched at
  // Evaluate and must not be cached in this shared node. CollectVariables is not overridden, so
  // the name is not reported from here.
  CString mv_strVarName;
  explicit CMacroVariantVar(const CString &str = "") : mv_strVarName(str) {}
  const char *GetClassName() const override { return "CMacroVariantVar"; }
  void WriteSource(CMacroSource &msrc) override { msrc.Append(mv_strVarName); }
  void Evaluate(CVariant &vntOut) override;
};

class CMacroVariantNull : public CMacroVariant {
  MD_DECLARE_CLASS(CMacroVariantNull)
public:
  const char *GetClassName() const override { return "CMacroVariantNull"; }
  void WriteSource(CMacroSource &msrc) override { msrc.Append("NULL"); }
  void Evaluate(CVariant &vntOut) override;
};

// Holds no object, because one tree can run for several threads at once. What This stands for has
// to be found when Evaluate is called.
class CMacroVariantThis : public CMacroVariant {
  MD_DECLARE_CLASS(CMacroVariantThis)
public:
  const char *GetClassName() const override { return "CMacroVariantThis"; }
  void WriteSource(CMacroSource &msrc) override { msrc.Append("This"); }
  void Evaluate(CVariant &vntOut) override;
};

// Escapes a macro string constant for writing: line feeds as \n, double quotes as \".
CString macEscapeString(const CString &str);

using CMacroArguments = CMacroOwnedList<CMacroVariant>;

// Object expressions.
class CConstObjectExpression : public CObjectExpression {
  MD_DECLARE_CLASS(CConstObjectExpression)
public:
  // This is what Evaluate returns. The typed constants below keep a second copy in their own field
  // and do not override Evaluate, so the two must agree: setting me_slValue from 3 to 5 without
  // calling RebuildValue leaves Evaluate returning 3.
  CVariant me_vntValue;
  void Evaluate(CVariant &vntOut) override { vntOut = me_vntValue; }
  void WriteSource(CMacroSource &msrc) override { msrc.Append("?"); }
};

class CFloatConstObjectExpression : public CConstObjectExpression {
  MD_DECLARE_CLASS(CFloatConstObjectExpression)
public:
  // The number in its plain typed form, held beside me_vntValue. After changing it, call
  // RebuildValue before the next Evaluate.
  FLOAT me_fValue;
  explicit CFloatConstObjectExpression(FLOAT f = 0.0f);
  const char *GetClassName() const override { return "CFloatConstObjectExpression"; }
  // Makes the held value the typed one again (after a load or an edit through the metadata).
  void RebuildValue();
  void WriteSource(CMacroSource &msrc) override;
  CDataType *GetStaticType() override;
  CString GetTemplate() const override { return "^?"; }
};

class CIntegerConstObjectExpression : public CConstObjectExpression {
  MD_DECLARE_CLASS(CIntegerConstObjectExpression)
public:
  // Held as SLONG so the constant stays an integer and is not mixed up with the float kind. The
  // same rule applies: RebuildValue must follow a change.
  SLONG me_slValue;
  explicit CIntegerConstObjectExpression(SLONG sl = 0);
  const char *GetClassName() const override { return "CIntegerConstObjectExpression"; }
  // Makes the held value the typed one again (after a load or an edit through the metadata).
  void RebuildValue();
  void WriteSource(CMacroSource &msrc) override;
  CDataType *GetStaticType() override;
  CString GetTemplate() const override { return "^?"; }
};

class CStringConstObjectExpression : public CConstObjectExpression {
  MD_DECLARE_CLASS(CStringConstObjectExpression)
public:
  // The text itself; the quotes belong to the macro source, as the template shows. Changing it
  // needs a RebuildValue too.
  CString me_strValue;
  explicit CStringConstObjectExpression(const CString &str = "");
  const char *GetClassName() const override { return "CStringConstObjectExpression"; }
  // Makes the held value the typed one again (after a load or an edit through the metadata).
  void RebuildValue();
  void WriteSource(CMacroSource &msrc) override;
  CDataType *GetStaticType() override;
  CString GetTemplate() const override { return "\"^\""; }
};

class CVarObjectExpression : public CObjectExpression {
  MD_DECLARE_CLASS(CVarObjectExpression)
public:
  IDENT voe_idVar;
  // 10000 is the highest level used here, above the 9000 of negation and Not, because a single
  // name has no operator inside it that could be split off. Null, TRUE and FALSE use the same
  // level.
  explicit CVarObjectExpression(IDENT id = IDENT()) : voe_idVar(id) { me_iPrecedence = 10000; }
  const char *GetClassName() const override { return "CVarObjectExpression"; }
  // Overrides CollectVariables rather than the child version, because the name belongs to this
  // node and there are no operands below it.
  void CollectVariables(std::vector<IDENT> &aidVars) override;
  void Evaluate(CVariant &vntOut) override;
  CDataType *GetStaticType() override;
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "^?"; }
};

class CNullObjectExpression : public CObjectExpression {
  MD_DECLARE_CLASS(CNullObjectExpression)
public:
  CNullObjectExpression() { me_iPrecedence = 10000; }
  const char *GetClassName() const override { return "CNullObjectExpression"; }
  void Evaluate(CVariant &vntOut) override;
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "Null"; }
};

class CThisObjectExpression : public CObjectExpression {
  MD_DECLARE_CLASS(CThisObjectExpression)
public:
  const char *GetClassName() const override { return "CThisObjectExpression"; }
  void Evaluate(CVariant &vntOut) override;
  CDataType *GetStaticType() override;
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "This"; }
};

// An assignment that also counts as an object expression, so it fits places such as the
// initializer and stepper of a For statement. CVarAssignmentStatement is the form that stands as a
// statement of its own.
class CAssignmentObjectExpression : public CObjectExpression {
  MD_DECLARE_CLASS(CAssignmentObjectExpression)
public:
  IDENT me_idVar;
  PObjectExpression me_poeValue;
  explicit CAssignmentObjectExpression(IDENT id = IDENT()) : me_idVar(id) {}
  const char *GetClassName() const override { return "CAssignmentObjectExpression"; }
  void CollectVariables(std::vector<IDENT> &aidVars) override;
  void Evaluate(CVariant &vntOut) override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return "^?=?"; }
};

class CFunctionObjectExpression : public CObjectExpression {
  MD_DECLARE_CLASS(CFunctionObjectExpression)
public:
  PObjectExpression foe_poeObject;
  IDENT foe_idFunction;
  // The arguments are macro constants, not object expressions. Of the kinds declared here that
  // allows literals, variables, NULL and This, but not arithmetic or a nested call.
  CMacroArguments foe_cmvFunctionArguments;
  const char *GetClassName() const override { return "CFunctionObjectExpression"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Evaluate(CVariant &vntOut) override;
  CDataType *GetStaticType() override;
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "^?.?()"; }
};

// Arithmetic.
class CBinaryObjectExpression : public CObjectExpression {
  MD_DECLARE_CLASS(CBinaryObjectExpression)
public:
  // Each operand is owned by this node and may be missing in an unfinished macro, so code that
  // uses one has to allow for null; macWriteObjectOperand writes a marked "?" in that case.
  PObjectExpression ms_poeOperandA;
  PObjectExpression ms_poeOperandB;
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  // Takes the general expression type because the parser does not know what the operator wants.
  // The place accepts just object expressions, so a bool expression cannot become an arithmetic
  // operand.
  void SetLeftOperand(CMacroExpression *pme) override;
  void SetRightOperand(CMacroExpression *pme) override;
  void Evaluate(CVariant &vntOut) override;
  void WriteSource(CMacroSource &msrc) override;
  // Receives finished values, not expressions. Evaluating the operands is left to the shared
  // Evaluate, so a new operator needs no more than its formula and its text.
  virtual void Operate(const CVariant &a, const CVariant &b, CVariant &vntOut) = 0;
  virtual const char *OperatorText() const = 0;
};

// The formula must use the names a and b, as they are the parameters of Operate. strText must be a
// string literal because it is pasted between two others: "+" gives the template "^?+?". The class
// name is also turned into the GetClassName text, so the two cannot drift apart.
#define MAC_ARITHMETIC(Class, strText, iPrecedence, expr)                                                      \
  class Class : public CBinaryObjectExpression {                                                               \
    MD_DECLARE_CLASS(Class)                                                                                   \
  public:                                                                                                      \
    Class() { me_iPrecedence = iPrecedence; }                                                                  \
    const char *GetClassName() const override { return #Class; }                                               \
    void Operate(const CVariant &a, const CVariant &b, CVariant &vntOut) override { vntOut = (expr); }        \
    const char *OperatorText() const override { return strText; }                                              \
    CString GetTemplate() const override { return "^?" strText "?"; }                                          \
  };
// The product level lies above the sum level, so `2 + 3 * 4` is 2 + 12 = 14 and not 20. Plus
// shares its level with minus, and times with divide, so the level alone does not decide between
// the two of a pair.
MAC_ARITHMETIC(CAddObjectExpression, "+", 6000, a + b)
MAC_ARITHMETIC(CSubstractObjectExpression, "-", 6000, a - b)
MAC_ARITHMETIC(CMultiplyObjectExpression, "*", 7000, a * b)
MAC_ARITHMETIC(CDivideObjectExpression, "/", 7000, a / b)
#undef MAC_ARITHMETIC

class CNegObjectExpression : public CObjectExpression {
  MD_DECLARE_CLASS(CNegObjectExpression)
public:
  PObjectExpression ms_poeOperand;
  // 9000 is above the 7000 of times and divide, so `-a * b` negates a before multiplying. The
  // class is not a CBinaryObjectExpression, so SetLeftOperand and SetRightOperand do nothing here
  // and the operand has to be stored directly.
  CNegObjectExpression() { me_iPrecedence = 9000; }
  const char *GetClassName() const override { return "CNegObjectExpression"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Evaluate(CVariant &vntOut) override;
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "-?"; }
};

// Comparisons.
class CBinaryBoolMacroExpression : public CBoolMacroExpression {
  MD_DECLARE_CLASS(CBinaryBoolMacroExpression)
public:
  // The operands are object expressions while the result is a BOOL. Since a comparison is not an
  // object expression, it cannot be the operand of another one, and conditions have to be joined
  // with And or Or.
  PObjectExpression ms_poeOperandA;
  PObjectExpression ms_poeOperandB;
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void SetLeftOperand(CMacroExpression *pme) override;
  void SetRightOperand(CMacroExpression *pme) override;
  BOOL Evaluate() override;
  void WriteSource(CMacroSource &msrc) override;
  virtual BOOL Compare(const CVariant &a, const CVariant &b) = 0;
  virtual const char *OperatorText() const = 0;
};

// Built like the arithmetic macro, with a and b as the names the formula must use. The result is
// forced to exactly TRUE or FALSE, whatever type the CVariant operator returns.
#define MAC_COMPARISON(Class, strText, iPrecedence, expr)                                                      \
  class Class : public CBinaryBoolMacroExpression {                                                            \
    MD_DECLARE_CLASS(Class)                                                                                   \
  public:                                                                                                      \
    Class() { me_iPrecedence = iPrecedence; }                                                                  \
    const char *GetClassName() const override { return #Class; }                                               \
    BOOL Compare(const CVariant &a, const CVariant &b) override { return (expr) ? TRUE : FALSE; }              \
    const char *OperatorText() const override { return strText; }                                              \
    CString GetTemplate() const override { return "^?" strText "?"; }                                          \
  };
// The six relations rest on just == and > of CVariant. `2 >= 2` is !(2 > 2), hence TRUE. When
// neither value counts as greater, both >= and <= give TRUE, even if == gives FALSE. Ordering
// (3500) binds tighter than equality (3000). The two object forms use the same formulas as the
// plain equality pair but remain classes of their own.
MAC_COMPARISON(CIsEqualBoolExpression, "==", 3000, a == b)
MAC_COMPARISON(CNotEqualBoolExpression, "!=", 3000, !(a == b))
MAC_COMPARISON(CIsGreaterThanBoolExpression, ">", 3500, a > b)
MAC_COMPARISON(CIsLessThanBoolExpression, "<", 3500, b > a)
MAC_COMPARISON(CIsGreaterOrEqualThanBoolExpression, ">=", 3500, !(b > a))
MAC_COMPARISON(CIsLessOrEqualThanBoolExpression, "<=", 3500, !(a > b))
MAC_COMPARISON(CObjectCompareBoolExpression, "==", 3000, a == b)
MAC_COMPARISON(CObjectDifferBoolExpression, "!=", 3000, !(a == b))
#undef MAC_COMPARISON

// Bool expressions.
class CLogicalBoolMacroExpression : public CBoolMacroExpression {
public:
  // Both sides are bool expressions owned by this node. A plain value must first be wrapped in a
  // CObjectAdapterBoolExpression to stand here.
  PBoolExpression me_pbmeLeft;
  PBoolExpression me_pbmeRight;
  void AssignIDs() override;
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void SetLeftOperand(CMacroExpression *pme) override;
  void SetRightOperand(CMacroExpression *pme) override;
  // The empty versions in the base class would stop the news at this node. Timers, counters and
  // events nested under And or Or do their work in these calls, so they have to reach the
  // operands.
  void OnFulfilled() override;
  void OnEnter() override;
  void OnLeave() override;
};

class CAndBoolMacroExpression : public CLogicalBoolMacroExpression {
  MD_DECLARE_CLASS(CAndBoolMacroExpression)
public:
  // The three logical levels lie below the comparisons: And 2500, Or 2000, And then 1000. So `a Or
  // b And c` groups as a Or (b And c), while `a Or b And then c` groups as (a Or b) And then c.
  CAndBoolMacroExpression() { me_iPrecedence = 2500; }
  const char *GetClassName() const override { return "CAndBoolMacroExpression"; }
  BOOL Evaluate() override;
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "(^? And ?)"; }
};

class CAndThenBoolMacroExpression : public CLogicalBoolMacroExpression {
  MD_DECLARE_CLASS(CAndThenBoolMacroExpression)
public:
  CAndThenBoolMacroExpression() { me_iPrecedence = 1000; }
  const char *GetClassName() const override { return "CAndThenBoolMacroExpression"; }
  BOOL Evaluate() override;
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "^? And then ?"; }
  // And and Or have no per-thread state, but this one does. Its answer can depend on what the
  // thread saw at earlier checks, so it must not be treated as a plain And of the current operand
  // values.
  CMacroExpressionInstance *NewInstance() const override;
};

class COrBoolMacroExpression : public CLogicalBoolMacroExpression {
  MD_DECLARE_CLASS(COrBoolMacroExpression)
public:
  COrBoolMacroExpression() { me_iPrecedence = 2000; }
  const char *GetClassName() const override { return "COrBoolMacroExpression"; }
  BOOL Evaluate() override;
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "(^? Or ?)"; }
};

// A condition with one bool operand (Not, counter, once, every).
class CUnaryBoolMacroExpression : public CBoolMacroExpression {
public:
  // The operand follows the keyword, so SetLeftOperand and SetRightOperand keep their empty
  // defaults, and the derived kinds fill this place in their own Parse.
  PBoolExpression me_pbmeCondition;
  void AssignIDs() override;
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void OnFulfilled() override;
  void OnEnter() override;
  void OnLeave() override;
};

class CNotBoolMacroExpression : public CUnaryBoolMacroExpression {
  MD_DECLARE_CLASS(CNotBoolMacroExpression)
public:
  CNotBoolMacroExpression() { me_iPrecedence = 9000; }
  const char *GetClassName() const override { return "CNotBoolMacroExpression"; }
  BOOL Evaluate() override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return "Not ^?"; }
};

class CTrueMacroExpression : public CBoolMacroExpression {
  MD_DECLARE_CLASS(CTrueMacroExpression)
public:
  CTrueMacroExpression() { me_iPrecedence = 10000; }
  const char *GetClassName() const override { return "CTrueMacroExpression"; }
  BOOL Evaluate() override { return TRUE; }
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "TRUE"; }
};

class CFalseMacroExpression : public CBoolMacroExpression {
  MD_DECLARE_CLASS(CFalseMacroExpression)
public:
  CFalseMacroExpression() { me_iPrecedence = 10000; }
  const char *GetClassName() const override { return "CFalseMacroExpression"; }
  BOOL Evaluate() override { return FALSE; }
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "FALSE"; }
};

class CTimeMacroExpression : public CBoolMacroExpression {
  MD_DECLARE_CLASS(CTimeMacroExpression)
public:
  // In seconds, and the sole period in the older stored form. me_poePeriodValue replaces it with
  // an object expression, so the wait can come from a variable. A loaded 2.5 becomes a constant
  // expression of 2.5 in AfterLoad.
  FLOAT me_fWaitPeriod = 1.0f;
  PObjectExpression me_poePeriodValue;
  CTimeMacroExpression() { me_iPrecedence = 4000; }
  explicit CTimeMacroExpression(FLOAT fSeconds);
  const char *GetClassName() const override { return "CTimeMacroExpression"; }
  // A condition of the older stored form has only the number: it becomes a constant.
  void AfterLoad();
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  BOOL Evaluate() override;
  void OnFulfilled() override;
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "^? sec"; }
  // How long a thread has been waiting is its own matter. Keeping that in a member of this node
  // would let two threads in the same macro disturb each other's timers.
  CMacroExpressionInstance *NewInstance() const override;
};

class CCounterMacroExpression : public CUnaryBoolMacroExpression {
  MD_DECLARE_CLASS(CCounterMacroExpression)
public:
  // The target, shared by the threads running this macro and not changed by counting. The running
  // count is per thread and belongs in the instance, so `3 times x` can stand at 1 in one thread
  // and at 2 in another.
  INDEX me_ctCountTo = 1;
  CCounterMacroExpression() { me_iPrecedence = 5000; }
  explicit CCounterMacroExpression(INDEX ct) : me_ctCountTo(ct) { me_iPrecedence = 5000; }
  const char *GetClassName() const override { return "CCounterMacroExpression"; }
  BOOL Evaluate() override;
  void OnFulfilled() override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return "^? times ?"; }
  CMacroExpressionInstance *NewInstance() const override;
};

class COnceMacroExpression : public CUnaryBoolMacroExpression {
  MD_DECLARE_CLASS(COnceMacroExpression)
public:
  COnceMacroExpression() { me_iPrecedence = 5000; }
  const char *GetClassName() const override { return "COnceMacroExpression"; }
  BOOL Evaluate() override;
  // This override takes the place of the forwarding in CUnaryBoolMacroExpression. It therefore has
  // to inform the inner condition itself as well as note the event for this thread. The same holds
  // for the counter's version.
  void OnFulfilled() override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return "once ^?"; }
  CMacroExpressionInstance *NewInstance() const override;
};

class CEveryMacroExpression : public CUnaryBoolMacroExpression {
  MD_DECLARE_CLASS(CEveryMacroExpression)
public:
  CEveryMacroExpression() { me_iPrecedence = 5000; }
  const char *GetClassName() const override { return "CEveryMacroExpression"; }
  // Unlike once and the counter, this has no per-thread instance and keeps the inherited
  // OnFulfilled, so it remembers nothing of its own between checks.
  BOOL Evaluate() override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return "every ^?"; }
};

// The fixed numbers and the INDEX base type pin both value and size, so changing the order of the
// names does not change what a number already stored means.
enum EEventExpressionType : INDEX { EET_PLAIN = 0, EET_ANY = 1, EET_ALL = 2 };
MD_DECLARE_ENUM(EEventExpressionType);

// A plain pair rather than a code segment: it has no ID, writer or Accept of its own.
// CEventBoolExpression has to collect variables from it and write it out.
struct CSingleEvent {
  MD_DECLARE_STRUCT(CSingleEvent)
public:
  PObjectExpression se_poeObject;
  IDENT se_idEvent;
};

class CEventBoolExpression : public CBoolMacroExpression {
  MD_DECLARE_CLASS(CEventBoolExpression)
public:
  // The single event of the older stored form, moved into the list after a load.
  PObjectExpression ebe_poeObject;
  IDENT ebe_idEvent;
  BOOL ebe_bWaitForAll = FALSE;
  EEventExpressionType ebe_eetType = EET_PLAIN;
  // Events are kept here whatever the type is, so a plain event is simply a list of one. An older
  // macro has its event outside the list until UpgradeOldForm has run.
  CMacroOwnedList<CSingleEvent> ebe_aseEvents;
  CEventBoolExpression() { me_iPrecedence = 5000; }
  const char *GetClassName() const override { return "CEventBoolExpression"; }
  // Moves the single event of the older stored form into the list.
  void UpgradeOldForm();
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  BOOL Evaluate() override;
  void OnFulfilled() override;
  // This is the one condition without bool operands here that overrides OnEnter and OnLeave. If a
  // container fails to pass those calls down, events suffer even though timers and comparisons
  // seem to work.
  void OnEnter() override;
  void OnLeave() override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return "event ^?.?"; }
  CMacroExpressionInstance *NewInstance() const override;
};

// Lets an object expression stand where a condition is needed, such as a function call inside If.
// There is no wrapper for the opposite direction, so a condition cannot be used as an object
// value.
class CObjectAdapterBoolExpression : public CBoolMacroExpression {
  MD_DECLARE_CLASS(CObjectAdapterBoolExpression)
public:
  PObjectExpression me_poeObject;
  const char *GetClassName() const override { return "CObjectAdapterBoolExpression"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  BOOL Evaluate() override;
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "^?"; }
};

// The expression parser.
CMacroExpression *macParseExpression(INDEX iMinPrecedence);
// Expressions come back from the parser as raw pointers that no place owns yet. The caller must
// store the result in a place or free it.
CMacroExpression *macParsePrefixExpression();
CMacroExpression *macParseConstant(CToken *ptok);
// Action and Run keep the object and the function name in separate fields, so they need the object
// alone. bAllowCall says whether a call may be taken as part of the operand.
CObjectExpression *macParseObjectOperand(BOOL bAllowCall);
CFunctionObjectExpression *macParseFunctionCall(CObjectExpression *poe);
void macParseArgumentList(CMacroArguments &aArguments);
BOOL macIsCallAhead();
// Store a parsed expression into a bool or object place; the expression is owned by the place afterwards,
// or freed when it does not fit (the error is then raised).
void macParseBoolExpression(PBoolExpression &place, CMacroExpression *pme);
// Do not touch pme after this call or the bool version: it has either moved into the place or been
// freed. A bool expression does not fit an object place.
void macParseObjectExpression(PObjectExpression &place, CMacroExpression *pme);

// ------------------------------------------------------------------------------------------------ statements

class CMacroStatement : public CMacroCodeSegment {
  MD_DECLARE_CLASS(CMacroStatement)
public:
  // Does not own the parent; the parent owns this statement through its block or list. Control
  // climbs this chain when a nested part ends, so it must be set whenever a statement is put into
  // a tree.
  CMacroStatement *ms_pmsParent = nullptr;
  // Where the statement stands in its parent block's list, so that stepping to the next statement takes no
  // search; a block checks it before use and numbers its statements again when it is wrong. Not stored.
  INDEX ms_iIndexInBlock = -1;
  // The statement's handle, kept so that a thread moving onto it at every step does not look the object up
  // in the handle table; checked before use. Not stored.
  ULONG ms_ulHandle = 0;

  virtual void OnEnter() {}
  virtual void OnLeave() {}
  // No type declared here overrides this one. CheckOwnHandlers is the part that varies: it is
  // empty by default and overridden by blocks, since they own the On handlers.
  virtual void CheckHandlers();
  virtual void CheckOwnHandlers() {}
  // Chooses where the thread goes from here. If, Foreach, For and Break override it because they
  // direct control instead of doing work, and the first three leave Execute at its default.
  virtual BOOL Next();
  // Asked of the parent when a part nested in it has ended. Statements with nothing nested return
  // FALSE; blocks, If and the two loops override it to decide how to go on.
  virtual BOOL NextAfterChild() { return FALSE; }
  // TRUE for Foreach and For. It lets the parent chain be searched for the nearest loop, passing
  // over blocks and If statements on the way.
  virtual BOOL IsLoop() const { return FALSE; }
  // The per-thread state of this statement; null for the stateless ones.
  virtual CMacroStatementInstance *NewInstance() const { return nullptr; }
};

using PStatement = CMacroOwned<CMacroStatement>;
using PBlock = CMacroOwned<CMacroStatementBlock>;

// A handler is a segment but not a statement: it has no parent pointer or Next and is never part
// of the normal sequence. What runs when its condition holds is the block it owns.
class COnHandler : public CMacroCodeSegment {
  MD_DECLARE_CLASS(COnHandler)
public:
  PBoolExpression oh_pbmeExpression;
  PBlock oh_pmsStatementBlock;
  const char *GetClassName() const override { return "COnHandler"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Accept(CMacroSegmentVisitor &v) override;
  void AssignIDs() override;
  void WriteSource(CMacroSource &msrc) override;
};

// Derives from COnHandler so that a handler that failed to parse can stay in the handler list at
// its place. The rest of the line is kept so the user's text survives being written back.
class COnHandlerError : public COnHandler {
  MD_DECLARE_CLASS(COnHandlerError)
public:
  INDEX ms_iMacroError = -1;
  CString ms_strRestOfLine;
  const char *GetClassName() const override { return "COnHandlerError"; }
  BOOL IsError() const override { return TRUE; }
  void WriteSource(CMacroSource &msrc) override;
};

class CMacroStatementBlock : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementBlock)
public:
  // List order is running order. Inserting or removing a statement shifts the ones behind it,
  // which leaves their ms_iIndexInBlock outdated until the block numbers them again, so use
  // FindStatement instead of trusting the stored index.
  CMacroOwnedList<CMacroStatement> mp_cStatements;
  CMacroOwnedList<COnHandler> mp_cOnHandlers;
  // Chosen at construction, so the parser can forbid On handlers for a block before reading it.
  // The default allows them.
  BOOL mp_bCanHaveOnHandlers = TRUE;

  explicit CMacroStatementBlock(BOOL bCanHaveOnHandlers = TRUE) : mp_bCanHaveOnHandlers(bCanHaveOnHandlers) {}
  const char *GetClassName() const override { return "CMacroStatementBlock"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Accept(CMacroSegmentVisitor &v) override;
  void AssignIDs() override;
  BOOL Execute(BOOL bStarting) override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  void ParseStatements();
  void ParseOnHandlers();
  void OnEnter() override;
  void OnLeave() override;
  void CheckOwnHandlers() override;
  // Going on after a child means finding that child's place in mp_cStatements, which is what
  // FindStatement is for.
  BOOL NextAfterChild() override;
  // The statement's place in mp_cStatements, or -1 when it is not there.
  INDEX FindStatement(CMacroStatement *pms);
};

// Keeps a line that could not be parsed as a statement in its place, so the rest of the macro can
// still be read and written. It inherits the default Execute, so running it does nothing, and
// IsError lets a visitor find it.
class CMacroStatementError : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementError)
public:
  INDEX ms_iMacroError = -1;
  CString ms_strStatement;
  CString ms_strRestOfLine;
  const char *GetClassName() const override { return "CMacroStatementError"; }
  BOOL IsError() const override { return TRUE; }
  void WriteSource(CMacroSource &msrc) override;
};

// Comments are statements so that they survive parsing and writing back. They take a place in the
// block's list and thus count in its indices, but running one does nothing.
class CMacroStatementComment : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementComment)
public:
  CString ms_strCommentText;
  const char *GetClassName() const override { return "CMacroStatementComment"; }
  void WriteSource(CMacroSource &msrc) override;
  CString GetTemplate() const override { return "//"; }
};

// Stands for a blank line, so the author's spacing is kept when the text is written again. It adds
// no characters of its own.
class CMacroStatementNewLine : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementNewLine)
public:
  const char *GetClassName() const override { return "CMacroStatementNewLine"; }
  void WriteSource(CMacroSource &msrc) override { msrc.Append(""); }
};

CMacroStatement *macParseStatement(CToken *ptok);

class CMacroStatementRunMacro : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementRunMacro)
public:
  PObjectExpression ms_poeObject;
  // The function used unless parsing or loading sets another.
  IDENT ms_idFunction = IDENT("Main");
  BOOL ms_bRunOnEach = FALSE;
  const char *GetClassName() const override { return "CMacroStatementRunMacro"; }
  // Virtual so the async form can share the fields, parser and writer of this class. GetTemplate
  // calls it, so the derived class gets "RunAsync ^?.?" without an override.
  virtual const char *GetKeyword() const { return "Run"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Accept(CMacroSegmentVisitor &v) override;
  BOOL Execute(BOOL bStarting) override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return CString(GetKeyword()) + " ^?.?"; }
};

class CMacroStatementRunAsyncMacro : public CMacroStatementRunMacro {
  MD_DECLARE_CLASS(CMacroStatementRunAsyncMacro)
public:
  const char *GetClassName() const override { return "CMacroStatementRunAsyncMacro"; }
  const char *GetKeyword() const override { return "RunAsync"; }
  BOOL Execute(BOOL bStarting) override;
};

class CObjectActionStatement : public CMacroStatement {
  MD_DECLARE_CLASS(CObjectActionStatement)
public:
  PObjectExpression ms_poeObject;
  IDENT ms_idFunction;
  // The arguments of the older stored form, as texts; turned into string constants after a load.
  CStaticStackArray<CString> ms_astrInputs;
  // The arguments actually in use after AfterLoad. The older form had just texts, so an old
  // argument 5 becomes the string constant "5", not an integer, and the called function receives a
  // string.
  CMacroArguments ms_cmvFunctionArguments;
  const char *GetClassName() const override { return "CObjectActionStatement"; }
  void AfterLoad();
  virtual const char *GetKeyword() const { return "Action"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Accept(CMacroSegmentVisitor &v) override;
  BOOL Execute(BOOL bStarting) override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return CString(GetKeyword()) + " ^?.?()"; }
};

// Differs from the plain action in its keyword and its Execute. A change to how Action is parsed
// or written therefore changes ActionAsync too.
class CObjectActionAsyncStatement : public CObjectActionStatement {
  MD_DECLARE_CLASS(CObjectActionAsyncStatement)
public:
  const char *GetClassName() const override { return "CObjectActionAsyncStatement"; }
  const char *GetKeyword() const override { return "ActionAsync"; }
  BOOL Execute(BOOL bStarting) override;
};

class CMacroStatementWait : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementWait)
public:
  PBoolExpression ms_pbmeExpression;
  const char *GetClassName() const override { return "CMacroStatementWait"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Accept(CMacroSegmentVisitor &v) override;
  void AssignIDs() override;
  // The condition may stay FALSE over many steps, so this can run again for the same statement.
  // bStarting separates the first call from the later ones.
  BOOL Execute(BOOL bStarting) override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  // Conditions hear of a thread through the statement that holds them. Without this and OnLeave,
  // an event inside the Wait would not learn that the thread has come or gone.
  void OnEnter() override;
  void OnLeave() override;
  CString GetTemplate() const override { return "Wait ^?"; }
};

class CMacroStatementNotify : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementNotify)
public:
  // Together with ms_idEvent this is the same pair of object and event name that CSingleEvent
  // holds, and that an event condition in another thread can wait for.
  PObjectExpression ms_poeEventSender;
  IDENT ms_idEvent;
  const char *GetClassName() const override { return "CMacroStatementNotify"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Accept(CMacroSegmentVisitor &v) override;
  BOOL Execute(BOOL bStarting) override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return "Send event ^?.?"; }
};

class CMacroStatementPrint : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementPrint)
public:
  // The text of the older stored form; turned into a string constant after a load.
  CString ms_strText;
  // Any object expression can be printed, not just text. In a macro of the older form this is
  // missing until AfterLoad has run, so that call must come before the first Execute.
  PObjectExpression ms_poeValue;
  const char *GetClassName() const override { return "CMacroStatementPrint"; }
  void AfterLoad();
  BOOL Execute(BOOL bStarting) override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return "Print ?"; }
};
// The number the next Print gives its line.
INDEX macGetPrintCounter();

// Not a segment, so it has no ID or Accept of its own. The If statement has to number, visit and
// write the condition and block of each clause itself.
struct CMacroStatementIfClause {
  MD_DECLARE_STRUCT(CMacroStatementIfClause)
public:
  PBoolExpression ifc_pbmeCondition;
  PBlock ifc_pmsStatementBlock;
};

class CMacroStatementIf : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementIf)
public:
  // The single condition and block of the older stored form, moved into a clause after a load.
  PBoolExpression if_pbmeCondition;
  PBlock if_pmsStatementBlock;
  CMacroOwnedList<CMacroStatementIfClause> if_cifcClauses;
  // Held apart from the list because it needs no condition and there can be at most one. It
  // applies when no clause in the list holds.
  CMacroOwned<CMacroStatementIfClause> if_pifcElseClause;
  const char *GetClassName() const override { return "CMacroStatementIf"; }
  void AfterLoad();
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Accept(CMacroSegmentVisitor &v) override;
  void AssignIDs() override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  // The older form's condition hears of the thread coming and going (until AfterLoad moves it to a clause).
  void OnEnter() override;
  void OnLeave() override;
  // The choice of branch is a choice of where to go next, so it is made here and not in Execute.
  // The clauses stand in the list in the order of the text, and that order decides which one wins
  // when several conditions hold.
  BOOL Next() override;
  // Reached when the chosen block has ended. An If is finished then, unlike the loops, which use
  // the same call to start another pass.
  BOOL NextAfterChild() override;
  CString GetTemplate() const override { return "If (^?) {\n  }\n"; }
};

class CMacroStatementForeach : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementForeach)
public:
  // Both sides are variable names, not expressions, so a group that comes from a call has to be
  // assigned to a variable before the loop.
  IDENT ms_idIteratorVar;
  IDENT ms_idGroupVar;
  PBlock ms_pmsStatementBlock;
  const char *GetClassName() const override { return "CMacroStatementForeach"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Accept(CMacroSegmentVisitor &v) override;
  void AssignIDs() override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  void OnLeave() override;
  BOOL Next() override;
  BOOL NextAfterChild() override;
  BOOL IsLoop() const override { return TRUE; }
  // How far the walk through the group has come is kept per thread, so two threads can be at
  // different members in the same statement. It is the only statement type here with such an
  // instance.
  CMacroStatementInstance *NewInstance() const override;
  CString GetTemplate() const override { return "Foreach ^? in ? {\n  }\n"; }

private:
  BOOL Advance();
  BOOL Continue();
};

class CMacroStatementFor : public CMacroStatement {
  MD_DECLARE_CLASS(CMacroStatementFor)
public:
  // A For with `i=0`, `i<3` and `i=i+1` runs its block with i as 0, 1 and 2, then stops when the
  // test sees 3. The counter is an ordinary macro variable and already belongs to the thread,
  // which is why no NewInstance is needed.
  PObjectExpression ms_poeInitializer;
  PBoolExpression ms_pbmeCondition;
  PObjectExpression ms_poeStepper;
  PBlock ms_pmsStatementBlock;
  const char *GetClassName() const override { return "CMacroStatementFor"; }
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Accept(CMacroSegmentVisitor &v) override;
  void AssignIDs() override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  BOOL Next() override;
  BOOL NextAfterChild() override;
  BOOL IsLoop() const override { return TRUE; }
  CString GetTemplate() const override { return "For ^? in ? {\n  }\n"; }

private:
  // The test is needed both on entry, after the initializer, and after each pass, following the
  // stepper. A condition that is FALSE at the start means the block does not run at all.
  BOOL TestAndEnter();
};

// For statements whose whole text is one keyword. Parsing, writing and the template are shared, so
// a derived kind supplies its word and overrides either Next or Execute for its effect.
class CMacroStatementKeyword : public CMacroStatement {
public:
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  virtual const char *GetKeyword() const = 0;
  CString GetTemplate() const override { return CString(GetKeyword()) + "\n"; }
};

class CMacroStatementBreak : public CMacroStatementKeyword {
  MD_DECLARE_CLASS(CMacroStatementBreak)
public:
  const char *GetClassName() const override { return "CMacroStatementBreak"; }
  const char *GetKeyword() const override { return "Break"; }
  // Acts in Next because it changes where control goes and does no work itself. The loop to leave
  // is found through ms_pmsParent and IsLoop, as a Break may stand several blocks and If
  // statements deep.
  BOOL Next() override;
};

class CMacroStatementExitThread : public CMacroStatementKeyword {
  MD_DECLARE_CLASS(CMacroStatementExitThread)
public:
  const char *GetClassName() const override { return "CMacroStatementExitThread"; }
  const char *GetKeyword() const override { return "ExitThread"; }
  // Acts in Execute, unlike Break, since ending the thread is an action and leaves no next
  // statement to choose.
  BOOL Execute(BOOL bStarting) override;
};

class CMacroStatementExitAllThreads : public CMacroStatementKeyword {
  MD_DECLARE_CLASS(CMacroStatementExitAllThreads)
public:
  const char *GetClassName() const override { return "CMacroStatementExitAllThreads"; }
  const char *GetKeyword() const override { return "ExitAllThreads"; }
  BOOL Execute(BOOL bStarting) override;
};

class CVarTypeHintStatement : public CMacroStatement {
  MD_DECLARE_CLASS(CVarTypeHintStatement)
public:
  IDENT ms_idVar;
  // The type is kept by name, so the statement can be written back as it was read without the type
  // having been found first.
  IDENT ms_idTypeName;
  BOOL ms_bGlobal = FALSE;
  const char *GetClassName() const override { return "CVarTypeHintStatement"; }
  void CollectVariables(std::vector<IDENT> &aidVars) override;
  BOOL Execute(BOOL bStarting) override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return "var ^? ?"; }
};

class CVarAssignmentStatement : public CMacroStatement {
  MD_DECLARE_CLASS(CVarAssignmentStatement)
public:
  IDENT ms_idVar;
  PObjectExpression ms_poeValue;
  explicit CVarAssignmentStatement(IDENT id = IDENT()) : ms_idVar(id) {}
  const char *GetClassName() const override { return "CVarAssignmentStatement"; }
  // Reports the assigned name, which belongs to this statement; the variables used in the value
  // are reported by CollectChildVariables. Because this override replaces the base version, it has
  // to call the child version itself.
  void CollectVariables(std::vector<IDENT> &aidVars) override;
  void CollectChildVariables(std::vector<IDENT> &aidVars) override;
  void Accept(CMacroSegmentVisitor &v) override;
  BOOL Execute(BOOL bStarting) override;
  void WriteSource(CMacroSource &msrc) override;
  void Parse() override;
  CString GetTemplate() const override { return "^?=?"; }
};
