/*
 * Builds and walks the trie through one shared cursor. Adding a word follows existing edges and
 * appends a node and an edge for each character that has none, so words share common prefixes.
 * Adding or looking up a word restarts the cursor at the root, which loses the place of a scan in
 * progress.
 */
#include "core/base/TokenTrie.h"

#include "core/base/CharTables.h"

CTokenTrie::CTokenTrie() : tt_bCaseSensitive(TRUE), tt_iNextEdge(0), tt_iNextNode(1), tt_iCursor(0) {
  tt_aEdges.ssa_ctGrowStep = 16;
  tt_aNodes.ssa_ctGrowStep = 16;
  // The root takes index 0, so tt_iNextNode starts at 1; both counters must keep step with their
  // stacks.
  tt_aNodes.Push(Node{-1, -1});
}

CTokenTrie::~CTokenTrie() {
  tt_aEdges.Clear();
  tt_aNodes.Clear();
}

BOOL CTokenTrie::SameChar(ULONG ulEdgeChar, char ch) const {
  // Without the cast, a signed char 0xE9 would widen to 0xFFFFFFE9 and never equal the stored
  // 0xE9.
  const UBYTE ubChar = UBYTE(ch);
  if (tt_bCaseSensitive) return ulEdgeChar == ubChar;
  return str_aubLowerCase[UBYTE(ulEdgeChar)] == str_aubLowerCase[ubChar];
}

INDEX CTokenTrie::FindEdge(INDEX iNode, char ch) const {
  for (INDEX iEdge = tt_aNodes[iNode].n_iFirstEdge; iEdge != -1; iEdge = tt_aEdges[iEdge].e_iNextEdge) {
    if (SameChar(tt_aEdges[iEdge].e_ulChar, ch)) return iEdge;
  }
  return -1;
}

INDEX CTokenTrie::AddNode() {
  tt_aNodes.Push(Node{-1, -1});
  return tt_iNextNode++;
}

void CTokenTrie::AddEdge(INDEX iFromNode, char ch, INDEX iToNode) {
  const INDEX iNewEdge = tt_iNextEdge++;
  tt_aEdges.Push(Edge{ULONG(UBYTE(ch)), iToNode, -1});
  INDEX iEdge = tt_aNodes[iFromNode].n_iFirstEdge;
  if (iEdge == -1) {
    tt_aNodes[iFromNode].n_iFirstEdge = iNewEdge;
    return;
  }
  while (tt_aEdges[iEdge].e_iNextEdge != -1)
    iEdge = tt_aEdges[iEdge].e_iNextEdge;
  tt_aEdges[iEdge].e_iNextEdge = iNewEdge;
}

void CTokenTrie::AddWord(const char *strWord, INDEX iKind) {
  ResetCursor();
  for (const char *pch = strWord; *pch != 0; pch++) {
    if (Step(*pch)) continue;
    const INDEX iNewNode = AddNode();
    // In a trie holding only "<", adding "<=" reuses node 1 and links new node 2 from it.
    AddEdge(tt_iCursor, *pch, iNewNode);
    tt_iCursor = iNewNode;
  }
  tt_aNodes[tt_iCursor].n_iKind = iKind;
}

BOOL CTokenTrie::Step(char ch) {
  const INDEX iEdge = FindEdge(tt_iCursor, ch);
  if (iEdge == -1) return FALSE;
  tt_iCursor = tt_aEdges[iEdge].e_iTarget;
  return TRUE;
}

BOOL CTokenTrie::IsTerminal() const {
  return tt_aNodes[tt_iCursor].n_iKind != -1;
}

INDEX CTokenTrie::GetKind(INDEX iNode) const {
  if (iNode < 0 || iNode >= tt_aNodes.Count()) return -1;
  return tt_aNodes[iNode].n_iKind;
}

INDEX CTokenTrie::FindWord(const char *strWord) {
  ResetCursor();
  for (const char *pch = strWord; *pch != 0; pch++) {
    if (!Step(*pch)) return -1;
  }
  // A mere prefix gets here too: with only "<=" added, "<" ends on an unmarked node and gives -1.
  return tt_aNodes[tt_iCursor].n_iKind;
}
