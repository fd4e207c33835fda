#pragma once
// The syntax tree of a script source: one uniform node record. What a node means is its kind together with
// its token's kind: a statement node is an `if` or a `while` by its keyword token. The parser builds the
// trees, the declaration and code passes only read them, and the compiler reset deletes them all.

#include "core/base/IntrusiveList.h"
#include "core/base/String.h"
#include "core/base/Types.h"

class CToken;
class CExpressionOperator;

enum ESyntaxNodeKind : INDEX {
  SNK_NONE = -1, // module roots, call argument lists, statements while they are built
  SNK_BLOCK = 1,
  SNK_STATEMENT = 2,
  SNK_OPERATOR = 3,
  SNK_CONSTANT = 4,
  SNK_DECLARATION = 5,
  SNK_TYPE = 6,
  SNK_VARIABLE = 7,
  SNK_IDENTIFIER = 8,
  SNK_CASE = 9,
  SNK_DEFAULT = 10,
  SNK_CASECONSTANT = 11,
  SNK_ARGUMENTLIST = 12,
  SNK_FUNCTION = 13,
  SNK_ARGUMENT = 14,
  SNK_CALL = 15,
  SNK_ENUM = 18,
  SNK_ENUMENTRY = 19,
  SNK_ENUMBITFIELD = 20,
  SNK_DIMENSION = 21,
  SNK_INDEX = 22,
  SNK_CAST = 23,
  SNK_PRINT = 24,
  SNK_PROFILE = 25,
  SNK_VMTRACE = 26,
  SNK_VMTRACEOPTION = 27,
  SNK_VMBREAK = 28,
  SNK_STRUCT = 29,
  SNK_BASE = 30,
  SNK_CONSTRUCTOR = 31,
  SNK_DESTRUCTOR = 32,
  SNK_TEMPLATE = 33,
  SNK_LATENT = 34,
  SNK_LATENTBEGIN = 35,
  SNK_LATENTRUN = 36,
  SNK_LATENTABORT = 37,
  SNK_STATE = 38,
  SNK_LABEL = 39,
  SNK_ENTITYCLASS = 40,
  SNK_MODIFIERLIST = 41,
  SNK_MODIFIER = 42,
  SNK_METAVERSION = 43,
  SNK_EDITORNAME = 44,
  SNK_HINT = 46,
  SNK_HINTVALUE = 47,
  SNK_GROUP = 48,
  SNK_COMPONENTS = 49,
  SNK_COMPONENT = 50,
  SNK_IDENT = 51,
  SNK_ALIAS = 52,
  SNK_CONTEXT = 53,
};

// A node owns its children; tokens belong to the lexer (or, for a variable initialiser's copy of the name,
// to the compiler), never to the node.
class CScriptNode {
public:
  CToken *sn_ptokToken;
  ESyntaxNodeKind sn_eKind;
  ULONG sn_ulData;
  CIntrusiveList sn_lhChildren;
  CIntrusiveListNode sn_lnSibling;
  const CExpressionOperator *sn_peoOperator;
  // Levels of nodes from this one down to its deepest leaf (1 for a leaf): what walking the tree recursively
  // costs, which the parser bounds.
  INDEX sn_ctHeight;

  CScriptNode(CToken *ptok, ESyntaxNodeKind eKind);
  ~CScriptNode();
  CScriptNode(const CScriptNode &) = delete;
  CScriptNode &operator=(const CScriptNode &) = delete;

  void AddChild(CScriptNode *pnChild);        // at the end
  void AddChildInFront(CScriptNode *pnChild); // right after the list head
  // Deletes every child in order (however deep the tree, without recursion), clears the node's own fields and
  // unlinks it from its parent.
  void Clear();

  // Walking the children: for (CScriptNode *pn = n.FirstChild(); pn != nullptr; pn = pn->NextSibling())
  CScriptNode *FirstChild() const;
  CScriptNode *NextSibling() const;
  INDEX CountChildren() const;
  // The child at a position, null when there are fewer children.
  CScriptNode *GetChild(INDEX iChild) const;
  // The token's kind, TID_INVALID without a token.
  INDEX GetTokenKind() const;

  static CScriptNode *FromSibling(CIntrusiveListNode *pln);
};

// Null is allowed. Clears the node (unlinking it from a parent) and frees it.
void scrDeleteNode(CScriptNode *pn);

// The tree as text, one node a line, indented two spaces a level: the kind's name without its prefix, then
// the token (an identifier, keyword or operator as written, an integer in decimal, a float in %g form, a
// string or character in double quotes, "-" for no token), then "[op N]" for a node that carries an
// operator record. Tests compare trees by this text.
CString scrDumpTree(const CScriptNode *pn);
const char *scrGetNodeKindName(ESyntaxNodeKind eKind);
