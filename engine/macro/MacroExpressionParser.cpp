// The operator-precedence parser of macro expressions.

#include "engine/macro/MacroCode.h"
#include "engine/macro/MacroParse.h"

#include "engine/script/ExpressionOperator.h"

#include "core/base/Exception.h"

#include <limits>
#include <memory>

// Turns macro tokens into a tree of expression nodes by precedence climbing; a larger precedence
// in this table binds tighter. macParseExpression reads one operand through
// macParsePrefixExpression, then hands operators to ParseInfix while their precedence reaches the
// caller's minimum, and ParseInfix calls back for the right side. The parsing functions share the
// lexer's current token as their cursor, so each has to leave it where its caller expects. Errors
// leave by exception, and a '?' in place of an operand gives a null node. The nesting depth,
// operator count and last call scan are file-wide state that successive expressions share.
const CExpressionOperator mac_aeoOperators[22] = {
    {TID_MOP_ASSIGN, 0, 1000, OF_INFIX, 2, OA_LEFT},    {'+', 1, 6000, OF_INFIX, 2, OA_LEFT},
    {'-', 2, 6000, OF_INFIX, 2, OA_LEFT},               {'*', 3, 7000, OF_INFIX, 2, OA_LEFT},
    {'/', 4, 7000, OF_INFIX, 2, OA_LEFT},               {'-', 5, 9000, OF_PREFIX, 1, OA_RIGHT},
    {TID_MOP_CMP_EQ, 6, 3000, OF_INFIX, 2, OA_LEFT},    {TID_MOP_CMP_NE, 7, 3000, OF_INFIX, 2, OA_LEFT},
    {TID_MOP_CMP_GT, 8, 3500, OF_INFIX, 2, OA_LEFT},    {TID_MOP_CMP_GE, 9, 3500, OF_INFIX, 2, OA_LEFT},
    {TID_MOP_CMP_LT, 10, 3500, OF_INFIX, 2, OA_LEFT},   {TID_MOP_CMP_LE, 11, 3500, OF_INFIX, 2, OA_LEFT},
    {TID_MKWD_AND, 12, 2500, OF_INFIX, 2, OA_LEFT},     {TID_MKWD_OR, 13, 2000, OF_INFIX, 2, OA_LEFT},
    {TID_MKWD_NOT, 14, 9000, OF_PREFIX, 1, OA_RIGHT},   {TID_MKWD_THEN, 15, 1000, OF_INFIX, 2, OA_LEFT},
    {TID_MKWD_EVENT, 16, 5000, OF_PREFIX, 1, OA_LEFT},  {TID_MKWD_TIMES, 17, 5000, OF_PREFIX, 1, OA_LEFT},
    {TID_MKWD_ONCE, 18, 5000, OF_PREFIX, 1, OA_LEFT},   {TID_MKWD_EVERY, 19, 5000, OF_PREFIX, 1, OA_LEFT},
    {TID_MOP_DOT, 20, 10000, OF_INFIX, 2, OA_LEFT},     {-1, -1, -1, -1, -1, -1},
};

namespace {

// Brackets and prefix words nest the parser's recursion: hostile text must end in an error, not in a blown
// stack.
constexpr INDEX MAX_EXPRESSION_DEPTH = 200;
// Number of live CDepthGuard objects. It returns to zero after an expression even when parsing
// throws, because unwinding runs the destructors.
INDEX _ctExpressionDepth = 0;
// Operators group to the left, so a flat chain (a+b+c+...) is a tree as deep as the chain is long, and
// writing back, evaluating and freeing it recurse that deep: one expression holds at most this many
// two-operand operators, counted over all its brackets.
constexpr INDEX MAX_EXPRESSION_OPERATORS = 1000;
// Operators met since the outermost expression began. Nested calls add to the same count, so
// brackets give no fresh allowance.
INDEX _ctExpressionOperators = 0;

// Counts one level of recursion for as long as it lives. macParseExpression and
// macParsePrefixExpression each hold one, so a bracket costs two levels: starting from depth zero,
// 99 nested brackets use 2 * (99 + 1) = 200 guards and pass, and the hundredth raises the error.
struct CDepthGuard {
  CDepthGuard() {
    // Depth zero means that a new outermost expression starts here.
    if (_ctExpressionDepth == 0) _ctExpressionOperators = 0;
    // Tested before the increment: a constructor that throws gets no destructor call, so counting
    // first would leave the depth one too high for good.
    if (_ctExpressionDepth >= MAX_EXPRESSION_DEPTH) {
      macThrowParseError("Expression nested too deeply.", macGetCurrentLine());
    }
    _ctExpressionDepth++;
  }
  ~CDepthGuard() { _ctExpressionDepth--; }
  // A copy would lower the depth twice for one increment.
  CDepthGuard(const CDepthGuard &) = delete;
  CDepthGuard &operator=(const CDepthGuard &) = delete;
};

BOOL IsOperatorToken(const CToken &tok) { return tok.tok_pOperator != nullptr; }

// Callers rely on this not returning. After the default case in ParseInfix, for example, execution
// would otherwise go on to use a null pme.
void Raise(const char *strMessage) { macThrowParseError(strMessage, macGetCurrentLine()); }

CVarSourceMarker *NewVarMarker(IDENT idName, BOOL bValid) {
  if (bValid) return memNew<CVarSourceMarker>(idName);
  return memNew<CErrorVarSourceMarker>(idName);
}

// Builds the node for one infix operator and parses its right operand. On entry the current token
// is the operator's last word, and on return it is the first token after the right operand. It
// owns pmeLeft from the start, and either operand may be null, which is how '?' arrives.
CMacroExpression *ParseInfix(const CExpressionOperator &eo, CMacroExpression *pmeLeft, CToken *ptokOperator) {
  CMacroOwned<CMacroExpression> pLeft(pmeLeft);
  CMacroOwned<CMacroExpression> pme;
  BOOL bObjectOperands = FALSE;
  CMacroSourceMarker *pmsm = nullptr;
  // The 1000th operator passes and the 1001st raises. Dots count too, so a long chain of member
  // calls is limited as well.
  if (++_ctExpressionOperators > MAX_EXPRESSION_OPERATORS) Raise("Expression too long.");
  // The case numbers are the second column of mac_aeoOperators, so a renumbered row needs its case
  // changed here, and the arithmetic range test below as well.
  switch (eo.eo_iOperation) {
  case 1: pme = macNew<CAddObjectExpression>(); bObjectOperands = TRUE; break;
  case 2: pme = macNew<CSubstractObjectExpression>(); bObjectOperands = TRUE; break;
  case 3: pme = macNew<CMultiplyObjectExpression>(); bObjectOperands = TRUE; break;
  case 4: pme = macNew<CDivideObjectExpression>(); bObjectOperands = TRUE; break;
  case 6: pme = macNew<CIsEqualBoolExpression>(); bObjectOperands = TRUE; break;
  case 7: pme = macNew<CNotEqualBoolExpression>(); bObjectOperands = TRUE; break;
  case 8: pme = macNew<CIsGreaterThanBoolExpression>(); bObjectOperands = TRUE; break;
  case 9: pme = macNew<CIsGreaterOrEqualThanBoolExpression>(); bObjectOperands = TRUE; break;
  case 10: pme = macNew<CIsLessThanBoolExpression>(); bObjectOperands = TRUE; break;
  case 11: pme = macNew<CIsLessOrEqualThanBoolExpression>(); bObjectOperands = TRUE; break;
  case 12: pme = macNew<CAndBoolMacroExpression>(); break;
  case 13: pme = macNew<COrBoolMacroExpression>(); break;
  case 15: pme = macNew<CAndThenBoolMacroExpression>(); break;
  case 20:
    // Only an object has member functions: a condition before the dot is no object to call on.
    if (pLeft != nullptr && dynamic_cast<CObjectExpression *>(pLeft.get()) == nullptr) {
      Raise("Object expression expected.");
    }
    // The current token is the dot, and macParseFunctionCall starts by reading the name after it.
    // Ownership of the object passes along, and the operand and marker steps below are skipped.
    return macParseFunctionCall(static_cast<CObjectExpression *>(pLeft.release()));
  default: Raise("Don't know how to parse this infix operator.");
  }
  // Arithmetic gives an object and gets an object marker; comparisons and logical operators give a
  // condition and get a bool marker.
  const BOOL bArithmetic = eo.eo_iOperation >= 1 && eo.eo_iOperation <= 4;
  if (bObjectOperands && pLeft != nullptr && dynamic_cast<CObjectExpression *>(pLeft.get()) == nullptr) {
    Raise("Object expression expected at the left side of '=='.");
  }
  pme->SetLeftOperand(pLeft.release());
  if (bArithmetic) {
    pmsm = memNew<CObjectExpressionSourceMarker>();
  } else {
    pmsm = memNew<CBoolExpressionSourceMarker>();
  }
  // For "and then" ptokOperator is the "and" while the current token is the "then", so the marker
  // spans both words. For a one-word operator the two are the same token.
  macSetMarkerStart(*pmsm, *ptokOperator);
  macSetMarkerEnd(*pmsm, *macCurrentToken());
  macAddMarker(pmsm);
  macNextToken();
  // The extra one makes equal precedences group to the left. In "a - b - c" the right side of the
  // first '-' is parsed with minimum 6001, the second '-' has 6000 and stops it, and the result is
  // (a - b) - c.
  const INDEX iPrecedence = eo.IsLeftAssoc() ? eo.eo_iPrecedence + 1 : eo.eo_iPrecedence;
  CMacroExpression *pmeRight = macParseExpression(iPrecedence);
  if (bObjectOperands && pmeRight != nullptr && dynamic_cast<CObjectExpression *>(pmeRight) == nullptr) {
    // The right operand is still a raw pointer here, so it must be freed by hand before the throw.
    // The left one already belongs to pme.
    macDeleteOwned(pmeRight);
    Raise("Object expression expected at the left side of '=='.");
  }
  pme->SetRightOperand(pmeRight);
  return pme.release();
}

} // namespace

// Stores pme in place as a condition and takes ownership on every path, including the failing one.
// Null empties place, so a '?' operand stays a hole in the tree.
void macParseBoolExpression(PBoolExpression &place, CMacroExpression *pme) {
  if (pme == nullptr) {
    place.reset();
    return;
  }
  if (auto *pbme = dynamic_cast<CBoolMacroExpression *>(pme)) {
    place.reset(pbme);
    return;
  }
  if (auto *poe = dynamic_cast<CObjectExpression *>(pme)) {
    // An object used where a condition is wanted is wrapped, so that place still holds a bool
    // expression.
    auto *pAdapter = memNew<CObjectAdapterBoolExpression>();
    pAdapter->me_poeObject.reset(poe);
    place.reset(pAdapter);
    return;
  }
  macDeleteOwned(pme);
  Raise("Bool expression expected.");
}

// The counterpart for objects, with the same ownership and null rules. There is no adapter in this
// direction: a condition where an object is wanted is an error.
void macParseObjectExpression(PObjectExpression &place, CMacroExpression *pme) {
  if (pme == nullptr) {
    place.reset();
    return;
  }
  if (auto *poe = dynamic_cast<CObjectExpression *>(pme)) {
    place.reset(poe);
    return;
  }
  macDeleteOwned(pme);
  Raise("Object expression expected.");
}

// Parses operators whose precedence is at least iMinPrecedence and leaves the first token it does
// not use as the current one. In "a * b + c" the right side of '*' runs with minimum 7001, so '+'
// at 6000 ends it and the outer loop takes the '+' with a * b as its left side.
CMacroExpression *macParseExpression(INDEX iMinPrecedence) {
  CDepthGuard dg;
  CMacroOwned<CMacroExpression> pLeft(macParsePrefixExpression());
  for (;;) {
    CToken *ptokOperator = macCurrentToken();
    // "and" needs one token of lookahead, since "and then" is a different operator with precedence
    // 1000 instead of 2500. If "then" follows, the cursor stays on it and the lookup below finds
    // that row; otherwise it goes back to "and".
    if (ptokOperator->tok_iKind == TID_MKWD_AND) {
      if (macNextToken()->tok_iKind != TID_MKWD_THEN) macUngetToken(1);
    }
    CToken *ptok = macCurrentToken();
    const INDEX iKind = ptok->tok_iKind;
    // These tokens end an expression at any nesting level and stay unread for the caller. An open
    // bracket is noticed by the caller's check for ')'.
    if (iKind == TID_MKWD_DO || iKind == TID_EOL || iKind == TID_MOP_SEMICOLON) return pLeft.release();
    if (!IsOperatorToken(*ptok) && iKind != TID_MKWD_TIMES && iKind != TID_MKWD_AND && iKind != TID_MKWD_EVENT &&
        iKind != TID_MKWD_NOT && iKind != TID_MKWD_EVERY && iKind != TID_MKWD_OR && iKind != TID_MKWD_THEN &&
        iKind != TID_MKWD_SEC) {
      Raise("Operator expected in expression.");
    }
    const CExpressionOperator *peoInfix = scrFindInfixOperator(iKind, mac_aeoOperators);
    const CExpressionOperator *peoPostfix = scrFindPostfixOperator(iKind, mac_aeoOperators);
    if ((peoInfix != nullptr && peoInfix->eo_iPrecedence < iMinPrecedence) ||
        (peoPostfix != nullptr && peoPostfix->eo_iPrecedence < iMinPrecedence)) {
      // "and then" that ends here is read again by the caller from its "and".
      if (ptok != ptokOperator) macUngetToken(1);
      return pLeft.release();
    }
    if (iKind == TID_MOP_BR_ROUND_CLOSED || iKind == TID_MOP_BR_CURLY_OPEN) return pLeft.release();
    if (iKind == TID_MOP_QUESTION) Raise("Invalid expression - unexpected '?'.");
    if (peoInfix == nullptr) {
      // Reached for a period that is not a plain constant, such as "(x + 1) sec". A constant
      // followed by "sec" has already been taken whole by macParseConstant.
      if (iKind == TID_MKWD_SEC) {
        auto pTime = macNew<CTimeMacroExpression>();
        macParseObjectExpression(pTime->me_poePeriodValue, pLeft.release());
        macNextToken();
        return pTime.release();
      }
      Raise("Invalid expression part.");
    }
    pLeft.reset(ParseInfix(*peoInfix, pLeft.release(), ptokOperator));
    if (macCurrentToken()->tok_iKind == TID_MOP_BR_ROUND_CLOSED) return pLeft.release();
  }
}

// Reads one operand together with its prefix operator, if it has one. It starts on the operand's
// first token, and macParseExpression then expects the current token to be the one after the
// operand.
CMacroExpression *macParsePrefixExpression() {
  CDepthGuard dg;
  CToken *ptok = macCurrentToken();
  const CExpressionOperator *peo = scrFindPrefixOperator(ptok->tok_iKind, mac_aeoOperators);
  if (ptok->IsConstant()) {
    CMacroExpression *pme = macParseConstant(ptok);
    CMacroOwned<CMacroExpression> pKeep(pme);
    macNextToken();
    return pKeep.release();
  }
  switch (ptok->tok_iKind) {
  case TID_MOP_QUESTION:
    macMarkToken(memNew<CBoolExpressionSourceMarker>(), *ptok);
    macNextToken();
    return nullptr;
  case TID_MKWD_TRUE:
  case TID_MKWD_FALSE: {
    CMacroOwned<CMacroExpression> pme;
    if (ptok->tok_iKind == TID_MKWD_TRUE) {
      pme = macNew<CTrueMacroExpression>();
    } else {
      pme = macNew<CFalseMacroExpression>();
    }
    macMarkToken(memNew<CBoolExpressionSourceMarker>(), *ptok);
    macNextToken();
    return pme.release();
  }
  // The minimum restarts at 0 inside brackets, so weaker operators are accepted there whatever
  // surrounds them: in "(a + b) * c" the sum comes back as one finished operand.
  case TID_MOP_BR_ROUND_OPEN: {
    macNextToken();
    CMacroOwned<CMacroExpression> pInner(macParseExpression(0));
    if (macCurrentToken()->tok_iKind != TID_MOP_BR_ROUND_CLOSED) Raise("Closed bracket expected in expression.");
    macNextToken();
    return pInner.release();
  }
  default: break;
  }
  if (peo == nullptr) {
    // macParseObjectOperand begins by reading the next token, so the cursor steps back to let it
    // see this one.
    macUngetToken(1);
    CMacroOwned<CObjectExpression> pResult(macParseObjectOperand(FALSE));
    CToken *ptokNext = macNextToken();
    (void)ptokNext;
    // A null result on an identifier means that macParseObjectOperand declined it because a call
    // follows. It is then parsed as a function call without an object.
    if (pResult == nullptr && macCurrentToken()->tok_iKind == TID_IDENTIFIER && macIsCallAhead()) {
      macUngetToken(1);
      pResult.reset(macParseFunctionCall(nullptr));
    }
    macRereadToken();
    return pResult.release();
  }
  if (peo->eo_iOperation == 5) {
    macMarkToken(memNew<CObjectExpressionSourceMarker>(), *ptok);
    auto pNeg = macNew<CNegObjectExpression>();
    macNextToken();
    // The minimum equals the precedence of the prefix '-' row. "-a * b" becomes (-a) * b because
    // 7000 is below 9000, while in "-a.f()" the dot at 10000 is taken first and the call's result
    // is negated.
    macParseObjectExpression(pNeg->ms_poeOperand, macParseExpression(9000));
    macRereadToken();
    return pNeg.release();
  }
  auto pmsm = macNew<CBoolExpressionSourceMarker>();
  macSetMarkerStart(*pmsm, *ptok);
  CToken *ptokEnd = ptok;
  CMacroOwned<CMacroExpression> pme;
  switch (ptok->tok_iKind) {
  case TID_MKWD_NOT: pme = macNew<CNotBoolMacroExpression>(); break;
  case TID_MKWD_EVERY: pme = macNew<CEveryMacroExpression>(); break;
  case TID_MKWD_ONCE: pme = macNew<COnceMacroExpression>(); break;
  case TID_MKWD_EVENT: {
    auto pEvent = macNew<CEventBoolExpression>();
    CToken *ptokWord = macNextToken();
    if (ptokWord->tok_iKind == TID_MKWD_ALL) {
      pEvent->ebe_eetType = EET_ALL;
      ptokEnd = ptokWord;
    } else if (ptokWord->tok_iKind == TID_MKWD_ANY) {
      pEvent->ebe_eetType = EET_ANY;
      ptokEnd = ptokWord;
    } else {
      // The word after "event" is neither "all" nor "any", so it belongs to the operand and is put
      // back. ebe_eetType keeps its initial value.
      macUngetToken(1);
    }
    pme = std::move(pEvent);
    break;
  }
  default: pmsm.reset(); Raise("Don't know how to parse this prefix operator.");
  }
  macSetMarkerEnd(*pmsm, *ptokEnd);
  macAddMarker(pmsm.release());
  // No operand has been parsed here for these prefix words; that is left to the node's own
  // Parse(), which has to start with the cursor on the operator's last word.
  pme->Parse();
  macRereadToken();
  return pme.release();
}

// Reads a constant and a following "sec" or "times", and leaves the cursor on the last token used,
// which the caller then steps past. Without such a word the lookahead is undone and the constant's
// own type picks the node.
CMacroExpression *macParseConstant(CToken *ptok) {
  FLOAT fNumber = 0.0f;
  if (ptok->tok_iKind == TID_CONST_INT) fNumber = FLOAT(ULONG(ptok->tok_ulValue));
  if (ptok->tok_iKind == TID_CONST_FLOAT) fNumber = ptok->tok_fValue;
  CToken *ptokNext = macNextToken();
  CMacroOwned<CMacroExpression> pme;
  CMacroOwned<CMacroSourceMarker> pmsm;
  if (ptokNext->tok_iKind == TID_MKWD_SEC) {
    pme = macNew<CTimeMacroExpression>(fNumber);
    pmsm = macNew<CBoolExpressionSourceMarker>();
  } else if (ptokNext->tok_iKind == TID_MKWD_TIMES) {
    // The conversion drops the fraction, so "2.7 times" counts to 2.
    pme = macNew<CCounterMacroExpression>(INDEX(fNumber));
    pmsm = macNew<CBoolExpressionSourceMarker>();
  } else {
    macUngetToken(1);
    pmsm = macNew<CStringSourceMarker>();
    switch (ptok->tok_iKind) {
    case TID_CONST_INT: pme = macNew<CIntegerConstObjectExpression>(SLONG(ptok->tok_ulValue)); break;
    case TID_CONST_FLOAT: pme = macNew<CFloatConstObjectExpression>(ptok->tok_fValue); break;
    case TID_CONST_STRING: pme = macNew<CStringConstObjectExpression>(ptok->tok_strText); break;
    default: pmsm.reset(); Raise("Unsupported constant type (not a float, integer or string)");
    }
  }
  macSetMarkerStart(*pmsm, *ptok);
  macSetMarkerEnd(*pmsm, *macCurrentToken());
  macAddMarker(pmsm.release());
  pme->Parse();
  return pme.release();
}

// Reads a single object starting from the next token and leaves the cursor on its last token. Null
// means either a '?' or a name that starts a call; in the second case the name is put back for
// macParseFunctionCall.
CObjectExpression *macParseObjectOperand(BOOL bAllowCall) {
  try {
    CToken *ptok = macNextToken();
    CMacroOwned<CObjectExpression> pResult;
    switch (ptok->tok_iKind) {
    case TID_IDENTIFIER: {
      const IDENT idName(ptok->tok_strText.ConstData());
      if (macIsCallAhead()) {
        macUngetToken(1);
        return nullptr;
      }
      macAddHintedVar(idName);
      if (macNextToken()->tok_iKind == TID_MOP_ASSIGN) {
        auto pAssign = macNew<CAssignmentObjectExpression>(idName);
        macNextToken();
        macParseObjectExpression(pAssign->me_poeValue, macParseExpression(1000));
        // macParseExpression stops one token after the value, while this function's callers expect
        // the cursor on the operand's last token.
        macUngetToken(1);
        return pAssign.release();
      }
      macUngetToken(1);
      pResult = macNew<CVarObjectExpression>(idName);
      // An unknown variable does not stop the parse; it just gets the error marker. A hinted type
      // is enough to count as known.
      const BOOL bValid =
          (macEnvHasVariable(idName) && macEnvIsVariableValid(idName)) || macHasHintedVarType(idName);
      macMarkToken(NewVarMarker(idName, bValid), *ptok);
      break;
    }
    case TID_MOP_QUESTION: macMarkToken(memNew<CObjectExpressionSourceMarker>(), *ptok); break;
    case TID_MKWD_NULL:
    case TID_MOP_COLON:
      pResult = macNew<CNullObjectExpression>();
      macMarkToken(memNew<CObjectExpressionSourceMarker>(), *ptok);
      break;
    case TID_MKWD_THIS:
    case TID_MOP_DOT:
      pResult = macNew<CThisObjectExpression>();
      macMarkToken(memNew<CObjectExpressionSourceMarker>(), *ptok);
      break;
    default: macThrowParseError("Unknown object type.", 0);
    }
    if (bAllowCall) {
      if (macNextTokenIs(TID_MOP_DOT)) return macParseFunctionCall(pResult.release());
      macUngetToken(1);
    }
    return pResult.release();
  } catch (const CSimpleException &ex) {
    macThrowParseError(ex.GetMessage(), 0);
  }
}

// Parses a name and its bracketed arguments, starting from the token after the current one, and
// ends on the token after ')'. It takes ownership of poe, which is null for a call without an
// object.
CFunctionObjectExpression *macParseFunctionCall(CObjectExpression *poe) {
  auto pCall = macNew<CFunctionObjectExpression>();
  pCall->foe_poeObject.reset(poe);
  CToken *ptok = macNextToken();
  if (ptok->tok_iKind != TID_IDENTIFIER) {
    pCall->foe_idFunction = IDENT();
    if (ptok->tok_iKind != TID_MOP_QUESTION && ptok->tok_iKind != TID_EOL) return pCall.release();
  }
  auto *pmsm = memNew<CFunctionSourceMarker>();
  // The object's static type goes into the marker before the marker is handed over, so it
  // describes the type the function is called on.
  if (pCall->foe_poeObject != nullptr) pmsm->fsm_pdtType = pCall->foe_poeObject->GetStaticType();
  macMarkToken(pmsm, *ptok);
  if (ptok->tok_iKind == TID_IDENTIFIER) pCall->foe_idFunction = IDENT(ptok->tok_strText.ConstData());
  if (!macNextTokenIs(TID_MOP_BR_ROUND_OPEN)) {
    macUngetToken(1);
    pCall.reset();
    Raise("\"(\" expected after function name.");
  }
  macNextToken();
  macParseArgumentList(pCall->foe_cmvFunctionArguments);
  if (macCurrentToken()->tok_iKind != TID_MOP_BR_ROUND_CLOSED) {
    macUngetToken(1);
    pCall.reset();
    Raise("\")\" expected after function arguments.");
  }
  macNextToken();
  return pCall.release();
}

// Fills the list from literals, variables and a few keywords; arguments are not full expressions,
// so "f(a + 1)" fails at the '+'. It starts on the first argument, drops earlier contents, and on
// success leaves ')' current for the caller to check.
void macParseArgumentList(CMacroArguments &aArguments) {
  aArguments.clear();
  for (;;) {
    CToken *ptok = macCurrentToken();
    switch (ptok->tok_iKind) {
    case TID_CONST_STRING: aArguments.emplace_back(memNew<CMacroVariantString>(ptok->tok_strText)); break;
    case TID_CONST_INT: aArguments.emplace_back(memNew<CMacroVariantInteger>(INDEX(ptok->tok_ulValue))); break;
    case TID_CONST_FLOAT: aArguments.emplace_back(memNew<CMacroVariantFloat>(ptok->tok_fValue)); break;
    case TID_IDENTIFIER: {
      const IDENT idName(ptok->tok_strText.ConstData());
      aArguments.emplace_back(memNew<CMacroVariantVar>(ptok->tok_strText));
      macMarkToken(NewVarMarker(idName, macEnvHasVariable(idName) && macEnvIsVariableValid(idName)), *ptok);
      break;
    }
    case TID_MOP_QUESTION:
      aArguments.emplace_back(memNew<CMacroVariant>());
      macMarkToken(memNew<CErrorVarSourceMarker>(IDENT("?")), *ptok);
      break;
    case '-': {
      CToken *ptokNumber = macNextToken();
      if (ptokNumber->tok_iKind == TID_CONST_INT) {
        // The magnitude is read wide: the most negative integer has no positive counterpart to negate.
        const SQUAD sqValue = -SQUAD(ULONG(ptokNumber->tok_ulValue));
        // With a 32-bit INDEX, -2147483648 passes and -2147483649 raises.
        if (sqValue < SQUAD(std::numeric_limits<INDEX>::min())) Raise("Integer constant out of range.");
        aArguments.emplace_back(memNew<CMacroVariantInteger>(INDEX(sqValue)));
      } else if (ptokNumber->tok_iKind == TID_CONST_FLOAT) {
        aArguments.emplace_back(memNew<CMacroVariantFloat>(ptokNumber->tok_fValue * -1.0f));
      } else {
        Raise("float or integer constant expected after '-'.");
      }
      break;
    }
    case TID_MKWD_TRUE: aArguments.emplace_back(memNew<CMacroVariantBOOL>(1)); break;
    case TID_MKWD_FALSE: aArguments.emplace_back(memNew<CMacroVariantBOOL>(0)); break;
    case TID_MKWD_NULL: aArguments.emplace_back(memNew<CMacroVariantNull>()); break;
    case TID_MKWD_THIS: aArguments.emplace_back(memNew<CMacroVariantThis>()); break;
    // An empty list ends here, as does a token that cannot start an argument. The token stays
    // current, and the caller's test for ')' tells the two apart.
    default: return;
    }
    CToken *ptokAfter = macNextToken();
    if (ptokAfter->tok_iKind == TID_MOP_COMMA) {
      macNextToken();
      continue;
    }
    if (ptokAfter->tok_iKind == TID_MOP_BR_ROUND_CLOSED) return;
    Raise("',' or ')' missing in the argument list.");
  }
}

namespace {

// The last scan for a call: the text it covered (from the offset of its first token up to its stopping token)
// and its answer. Every scan that starts inside that span stops at the same token, so a line of many words
// between two operators ("a and b and c ...") is scanned once, not once per word.
struct CCallScan {
  // Offsets mean something within one text only, so the lexer and the parse number must both match
  // before the span is compared.
  const CLexer *cs_plex = nullptr;
  INDEX cs_iParse = -1;
  INDEX cs_iFirst = -1;
  INDEX cs_iStop = -1;
  BOOL cs_bCall = FALSE;
} _csLast;

} // namespace

// Tells whether the first operator token after the current one is '(', stopping at the end of the
// line or input. The cursor ends where it began. For "x + (y)" the scan from x stops at '+' and
// answers FALSE.
BOOL macIsCallAhead() {
  CToken *ptokFirst = macNextToken();
  const INDEX iFirst = ptokFirst->tok_iStart;
  // The stop offset is part of the span. In "x and y + 1" the scan from x covers offsets 2 to 8;
  // asked again from y, the next token is the '+' at 8, which still gets the stored answer.
  if (_csLast.cs_plex == macGetParserLexer() && _csLast.cs_iParse == macGetParseSerial() &&
      iFirst >= _csLast.cs_iFirst && iFirst <= _csLast.cs_iStop) {
    macUngetToken(1);
    return _csLast.cs_bCall;
  }
  INDEX ctRead = 1;
  CToken *ptok = ptokFirst;
  while (ptok->tok_pOperator == nullptr && ptok->tok_iKind != TID_EOL && ptok->tok_iKind != TID_EOF) {
    ptok = macNextToken();
    ctRead++;
  }
  const BOOL bCall = ptok->tok_iKind == TID_MOP_BR_ROUND_OPEN;
  _csLast = {macGetParserLexer(), macGetParseSerial(), iFirst, ptok->tok_iStart, bCall};
  // Puts back exactly as many tokens as were read, the stopping token included. The stored-answer
  // path above has read one, so it returns one.
  macUngetToken(ctRead);
  return bCall;
}
