/*
 * Builds, walks, frees and prints the syntax tree. Children hang in an intrusive list through the
 * link embedded in each node, so a walk has to turn that link back into its node. A parent owns
 * its children: attaching one raises the parent's stored height, and clearing a node takes its
 * whole subtree apart before the node itself is freed. The text dump follows the same child lists
 * and turns kinds and tokens into one line a node.
 */
#include "engine/script/ScriptNode.h"

#include "core/base/Lexer.h"
#include "core/base/Memory.h"
#include "engine/script/ExpressionOperator.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

static_assert(std::is_standard_layout_v<CScriptNode>, "nodes are found from their sibling link by offset");

CScriptNode::CScriptNode(CToken *ptok, ESyntaxNodeKind eKind)
    : sn_ptokToken(ptok), sn_eKind(eKind), sn_ulData(0), sn_peoOperator(nullptr), sn_ctHeight(1) {}

// Clear also unlinks the node from its parent, so a node destroyed directly leaves no dangling
// link in the parent's list.
CScriptNode::~CScriptNode() {
  Clear();
}

// The link must be the one inside a node. A list's tail sentinel would give a pointer to no node,
// which is why FirstChild and NextSibling test for it first.
CScriptNode *CScriptNode::FromSibling(CIntrusiveListNode *pln) {
  return reinterpret_cast<CScriptNode *>(reinterpret_cast<char *>(pln) - offsetof(CScriptNode, sn_lnSibling));
}

// A leaf (height 1) makes its parent 2; a further child of height 3 makes it 4, and a shorter one
// changes nothing. Only the child's height at this moment counts: what is added below the child
// later is not passed up.
void CScriptNode::AddChild(CScriptNode *pnChild) {
  sn_lhChildren.AddTail(pnChild->sn_lnSibling);
  if (pnChild->sn_ctHeight >= sn_ctHeight) sn_ctHeight = pnChild->sn_ctHeight + 1;
}

void CScriptNode::AddChildInFront(CScriptNode *pnChild) {
  sn_lhChildren.Head().InsertAfter(pnChild->sn_lnSibling);
  if (pnChild->sn_ctHeight >= sn_ctHeight) sn_ctHeight = pnChild->sn_ctHeight + 1;
}

void CScriptNode::Clear() {
  // The descendants are taken apart one level at a time into a list of their own, so a deep tree (a long
  // chain of operators) is freed without a call per level.
  std::vector<CScriptNode *> apnPending;
  auto detachChildren = [&apnPending](CScriptNode *pn) {
    while (!pn->sn_lhChildren.IsEmpty()) {
      CScriptNode *pnChild = FromSibling(pn->sn_lhChildren.First());
      pnChild->sn_lnSibling.Remove();
      apnPending.push_back(pnChild);
    }
  };
  detachChildren(this);
  // Children go in order, as before: the list is used as a queue of the nodes to free.
  for (size_t i = 0; i < apnPending.size(); i++) {
    // Visiting a node first queues its own children: with children B and C, and D under B, the
    // queue runs B, C, D. scrDeleteNode then finds a node without children, so its Clear goes no
    // deeper. An index is used because push_back may move the storage.
    detachChildren(apnPending[i]);
    scrDeleteNode(apnPending[i]);
  }
  // Without children the node is a leaf again. Its kind is kept.
  sn_ctHeight = 1;
  sn_ptokToken = nullptr;
  sn_ulData = 0;
  sn_peoOperator = nullptr;
  if (sn_lnSibling.IsLinked()) sn_lnSibling.Remove();
}

CScriptNode *CScriptNode::FirstChild() const {
  CIntrusiveListNode *pln = sn_lhChildren.First();
  // On an empty list First gives the tail sentinel, whose next is null.
  return pln->iln_pNext != nullptr ? FromSibling(pln) : nullptr;
}

CScriptNode *CScriptNode::NextSibling() const {
  CIntrusiveListNode *pln = sn_lnSibling.iln_pNext;
  // The tail sentinel is the only node whose next is null.
  if (pln == nullptr || pln->iln_pNext == nullptr) return nullptr;
  return FromSibling(pln);
}

INDEX CScriptNode::CountChildren() const {
  return sn_lhChildren.Count();
}

// Walks from the first child, so the cost grows with the position. A negative position skips the
// loop and is turned into null at the end.
CScriptNode *CScriptNode::GetChild(INDEX iChild) const {
  CScriptNode *pn = FirstChild();
  for (INDEX i = 0; i < iChild && pn != nullptr; i++)
    pn = pn->NextSibling();
  return iChild >= 0 ? pn : nullptr;
}

INDEX CScriptNode::GetTokenKind() const {
  return sn_ptokToken != nullptr ? sn_ptokToken->tok_iKind : INDEX(TID_INVALID);
}

void scrDeleteNode(CScriptNode *pn) {
  if (pn == nullptr) return;
  pn->Clear();
  memDelete(pn);
}

// A new kind needs its case here; until it has one it is dumped as "?".
const char *scrGetNodeKindName(ESyntaxNodeKind eKind) {
  switch (eKind) {
  case SNK_NONE:
    return "NONE";
  case SNK_BLOCK:
    return "BLOCK";
  case SNK_STATEMENT:
    return "STATEMENT";
  case SNK_OPERATOR:
    return "OPERATOR";
  case SNK_CONSTANT:
    return "CONSTANT";
  case SNK_DECLARATION:
    return "DECLARATION";
  case SNK_TYPE:
    return "TYPE";
  case SNK_VARIABLE:
    return "VARIABLE";
  case SNK_IDENTIFIER:
    return "IDENTIFIER";
  case SNK_CASE:
    return "CASE";
  case SNK_DEFAULT:
    return "DEFAULT";
  case SNK_CASECONSTANT:
    return "CASECONSTANT";
  case SNK_ARGUMENTLIST:
    return "ARGUMENTLIST";
  case SNK_FUNCTION:
    return "FUNCTION";
  case SNK_ARGUMENT:
    return "ARGUMENT";
  case SNK_CALL:
    return "CALL";
  case SNK_ENUM:
    return "ENUM";
  case SNK_ENUMENTRY:
    return "ENUMENTRY";
  case SNK_ENUMBITFIELD:
    return "ENUMBITFIELD";
  case SNK_DIMENSION:
    return "DIMENSION";
  case SNK_INDEX:
    return "INDEX";
  case SNK_CAST:
    return "CAST";
  case SNK_PRINT:
    return "PRINT";
  case SNK_PROFILE:
    return "PROFILE";
  case SNK_VMTRACE:
    return "VMTRACE";
  case SNK_VMTRACEOPTION:
    return "VMTRACEOPTION";
  case SNK_VMBREAK:
    return "VMBREAK";
  case SNK_STRUCT:
    return "STRUCT";
  case SNK_BASE:
    return "BASE";
  case SNK_CONSTRUCTOR:
    return "CONSTRUCTOR";
  case SNK_DESTRUCTOR:
    return "DESTRUCTOR";
  case SNK_TEMPLATE:
    return "TEMPLATE";
  case SNK_LATENT:
    return "LATENT";
  case SNK_LATENTBEGIN:
    return "LATENTBEGIN";
  case SNK_LATENTRUN:
    return "LATENTRUN";
  case SNK_LATENTABORT:
    return "LATENTABORT";
  case SNK_STATE:
    return "STATE";
  case SNK_LABEL:
    return "LABEL";
  case SNK_ENTITYCLASS:
    return "ENTITYCLASS";
  case SNK_MODIFIERLIST:
    return "MODIFIERLIST";
  case SNK_MODIFIER:
    return "MODIFIER";
  case SNK_METAVERSION:
    return "METAVERSION";
  case SNK_EDITORNAME:
    return "EDITORNAME";
  case SNK_HINT:
    return "HINT";
  case SNK_HINTVALUE:
    return "HINTVALUE";
  case SNK_GROUP:
    return "GROUP";
  case SNK_COMPONENTS:
    return "COMPONENTS";
  case SNK_COMPONENT:
    return "COMPONENT";
  case SNK_IDENT:
    return "IDENT";
  case SNK_ALIAS:
    return "ALIAS";
  case SNK_CONTEXT:
    return "CONTEXT";
  }
  return "?";
}

namespace {

std::string TokenForDump(const CToken *ptok) {
  if (ptok == nullptr) return "-";
  char achNumber[64];
  switch (ptok->tok_iKind) {
  case TID_CONST_INT:
    std::snprintf(achNumber, sizeof(achNumber), "%lu", static_cast<unsigned long>(ptok->tok_ulValue));
    return achNumber;
  case TID_CONST_FLOAT:
    std::snprintf(achNumber, sizeof(achNumber), "%g", double(ptok->tok_fValue));
    return achNumber;
  case TID_CONST_CHAR:
  case TID_CONST_STRING:
    return "\"" + std::string(ptok->tok_strText.ConstData()) + "\"";
  case TID_IDENTIFIER:
    return ptok->tok_strText.ConstData();
  case TID_EOF:
    return "<end>";
  default:
    break;
  }
  // Looked at only after constants and identifiers. A token with both records is printed as its
  // operator.
  if (ptok->tok_pOperator != nullptr) return ptok->tok_pOperator->lte_strText;
  if (ptok->tok_pKeyword != nullptr) return ptok->tok_pKeyword->lte_strText;
  return "<invalid>";
}

// Recurses once a level, so its stack use follows the tree's height. For a sum of two names it
// writes the OPERATOR line first, then the two IDENTIFIER lines two spaces further in.
void DumpNode(const CScriptNode *pn, INDEX iDepth, std::string &strOut) {
  strOut.append(size_t(iDepth) * 2, ' ');
  strOut += scrGetNodeKindName(pn->sn_eKind);
  strOut += " " + TokenForDump(pn->sn_ptokToken);
  if (pn->sn_peoOperator != nullptr)
    strOut += " [op " + std::to_string(pn->sn_peoOperator->eo_iOperation) + "]";
  strOut += "\n";
  for (const CScriptNode *pnChild = pn->FirstChild(); pnChild != nullptr; pnChild = pnChild->NextSibling()) {
    DumpNode(pnChild, iDepth + 1, strOut);
  }
}

} // namespace

CString scrDumpTree(const CScriptNode *pn) {
  if (pn == nullptr) return CString();
  std::string strOut;
  DumpNode(pn, 0, strOut);
  return CString(strOut.c_str());
}
