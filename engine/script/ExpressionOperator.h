#pragma once
// Operator descriptors: both expression languages of the engine (scripts and macros) parse by precedence over
// a static table of them. A table is a contiguous array closed by an entry whose six fields are all -1; the
// same token may stand in several entries of different fixity ('-' infix and prefix, '++' prefix and
// postfix). Descriptors are static objects that live for the whole run.

#include "core/base/Types.h"

enum EOperatorFixity : INDEX {
  OF_PREFIX = 0,
  OF_INFIX = 1,
  OF_POSTFIX = 2,
};

enum EOperatorAssociativity : INDEX {
  OA_LEFT = 0,
  OA_RIGHT = 1,
};

// The operation numbers that the script table gives its operators, where a check needs one by name.
enum : INDEX {
  SOP_DEREFERENCE = 37,
  SOP_ADDRESS_OF = 38,
  SOP_MEMBER_ACCESS = 39,
  SOP_CROSS = 40,
  SOP_DOT = 41,
};

// The queries compare a field with exactly one value, so the terminator (all -1) answers false to each.
// They are virtual because the lookups call them through the table's entries.
class CExpressionOperator {
public:
  INDEX eo_iToken;      // lexer token kind; -1 ends a table
  INDEX eo_iOperation;  // the operation the node performs (the row of the operator-by-type opcode table)
  INDEX eo_iPrecedence; // a larger number binds tighter
  INDEX eo_iFixity;     // EOperatorFixity
  INDEX eo_ctOperands;  // 1 or 2
  INDEX eo_iAssociativity;

  CExpressionOperator(INDEX iToken, INDEX iOperation, INDEX iPrecedence, INDEX iFixity, INDEX ctOperands,
                      INDEX iAssociativity)
      : eo_iToken(iToken), eo_iOperation(iOperation), eo_iPrecedence(iPrecedence), eo_iFixity(iFixity),
        eo_ctOperands(ctOperands), eo_iAssociativity(iAssociativity) {}

  virtual BOOL IsPrefix() const { return eo_iFixity == OF_PREFIX; }
  virtual BOOL IsInfix() const { return eo_iFixity == OF_INFIX; }
  virtual BOOL IsPostfix() const { return eo_iFixity == OF_POSTFIX; }
  virtual BOOL IsUnary() const { return eo_ctOperands == 1; }
  virtual BOOL IsBinary() const { return eo_ctOperands == 2; }
  virtual BOOL IsLeftAssoc() const { return eo_iAssociativity == OA_LEFT; }
  virtual BOOL IsRightAssoc() const { return eo_iAssociativity == OA_RIGHT; }
};

// The first entry of the table with the token and the fixity asked for; null when there is none. A null
// table is a broken expectation of the caller (reported once per lookup) and finds nothing.
const CExpressionOperator *scrFindPrefixOperator(INDEX iToken, const CExpressionOperator *peoTable);
const CExpressionOperator *scrFindInfixOperator(INDEX iToken, const CExpressionOperator *peoTable);
const CExpressionOperator *scrFindPostfixOperator(INDEX iToken, const CExpressionOperator *peoTable);

// The script language's table: 43 operators and the terminator.
extern const CExpressionOperator scr_aeoOperators[44];
