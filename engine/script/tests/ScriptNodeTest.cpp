// Syntax-tree nodes: children in order, fronts inserted at the head, and deletion that leaves a parent's list
// whole whether the deleted node was linked or not.

#include "core/base/Lexer.h"
#include "core/base/Memory.h"
#include "engine/script/ScriptNode.h"

#include <gtest/gtest.h>

namespace {

// Small trees are built by hand from identifier tokens, with no parser involved, and checked
// through their text dump, child counts and sibling links. A node stores the address of its token,
// not a copy, so the tokens are locals declared ahead of the nodes and must outlive them. Nodes
// made with memNew go back through scrDeleteNode, which takes a node's children along with it.
CToken Name(const char *strText) {
  CToken tok;
  tok.tok_iKind = TID_IDENTIFIER;
  tok.tok_strText = strText;
  return tok;
}

TEST(ScriptNodeTest, ChildrenKeepTheirOrderAndFrontInsertionsComeFirst) {
  CToken tokA = Name("a"), tokB = Name("b"), tokC = Name("c");
  CScriptNode *pnRoot = memNew<CScriptNode>(nullptr, SNK_NONE);
  pnRoot->AddChild(memNew<CScriptNode>(&tokB, SNK_IDENTIFIER));
  pnRoot->AddChild(memNew<CScriptNode>(&tokC, SNK_IDENTIFIER));
  // Added last but expected first: the dump lists a, b, c, so b moves from index 0 to 1.
  pnRoot->AddChildInFront(memNew<CScriptNode>(&tokA, SNK_IDENTIFIER));
  EXPECT_EQ(std::string(scrDumpTree(pnRoot).ConstData()),
            "NONE -\n  IDENTIFIER a\n  IDENTIFIER b\n  IDENTIFIER c\n");
  EXPECT_EQ(pnRoot->CountChildren(), 3);
  EXPECT_EQ(pnRoot->GetChild(1)->sn_ptokToken, &tokB);
  // Three children fill indices 0 to 2; the index just past them yields null.
  EXPECT_EQ(pnRoot->GetChild(3), nullptr);
  scrDeleteNode(pnRoot);
}

TEST(ScriptNodeTest, DeletingALinkedNodeLeavesItsParentWhole) {
  CToken tokA = Name("a"), tokB = Name("b"), tokC = Name("c"), tokD = Name("d");
  CScriptNode *pnRoot = memNew<CScriptNode>(nullptr, SNK_NONE);
  CScriptNode *pnA = memNew<CScriptNode>(&tokA, SNK_IDENTIFIER);
  CScriptNode *pnB = memNew<CScriptNode>(&tokB, SNK_OPERATOR);
  CScriptNode *pnC = memNew<CScriptNode>(&tokC, SNK_IDENTIFIER);
  pnRoot->AddChild(pnA);
  pnRoot->AddChild(pnB);
  pnRoot->AddChild(pnC);
  pnB->AddChild(memNew<CScriptNode>(&tokD, SNK_IDENTIFIER));

  // The middle child goes with its own child; its neighbours link to each other.
  scrDeleteNode(pnB);
  EXPECT_EQ(std::string(scrDumpTree(pnRoot).ConstData()), "NONE -\n  IDENTIFIER a\n  IDENTIFIER c\n");
  EXPECT_EQ(pnA->NextSibling(), pnC);
  // With a and c left, this removes the tail, and the next call removes an only child, which must
  // leave the list empty.
  scrDeleteNode(pnC);
  scrDeleteNode(pnA);
  EXPECT_EQ(pnRoot->CountChildren(), 0);
  EXPECT_EQ(pnRoot->FirstChild(), nullptr);
  // A null node is accepted and ignored.
  scrDeleteNode(nullptr);
  scrDeleteNode(pnRoot);
}

TEST(ScriptNodeTest, ClearingANodeEmptiesItAndUnlinksIt) {
  CToken tokA = Name("a"), tokB = Name("b");
  // This root lives on the stack, so it must not go to scrDeleteNode.
  CScriptNode nRoot(nullptr, SNK_NONE);
  CScriptNode *pnA = memNew<CScriptNode>(&tokA, SNK_IDENTIFIER);
  nRoot.AddChild(pnA);
  pnA->AddChild(memNew<CScriptNode>(&tokB, SNK_IDENTIFIER));
  // A nonzero value, so that the reset to 0 shows.
  pnA->sn_ulData = 5;
  pnA->Clear();
  EXPECT_EQ(pnA->sn_ptokToken, nullptr);
  EXPECT_EQ(pnA->sn_ulData, 0u);
  EXPECT_EQ(pnA->CountChildren(), 0);
  EXPECT_FALSE(pnA->sn_lnSibling.IsLinked());
  EXPECT_EQ(nRoot.CountChildren(), 0);
  // Clear took away the child and the link to the parent but kept the node allocated, so it is
  // deleted here while unlinked.
  scrDeleteNode(pnA);
}

} // namespace
