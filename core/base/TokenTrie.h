#pragma once
// CTokenTrie: a character trie that recognises the words of a language (its operators or its keywords) one
// character at a time. Nodes and edges live in two flat stacks and refer to each other by index; node 0 is
// the root. A node's edges form a singly linked list in the order the words added them. The cursor is the
// node that the characters stepped so far have reached, so a scanner can feed the text as it reads it and
// remember the last node that ended a word (longest match).

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"

class CTokenTrie {
public:
  struct Edge {
    ULONG e_ulChar;    // the character (a UBYTE kept in a 32-bit word)
    INDEX e_iTarget;   // the node the edge leads to
    INDEX e_iNextEdge; // the next edge of the same node, -1 for the last
  };
  struct Node {
    INDEX n_iFirstEdge; // -1 when the node has no edges
    INDEX n_iKind;      // the token kind of the word that ends here, -1 when none ends here
  };

  CStaticStackArray<Edge> tt_aEdges;
  CStaticStackArray<Node> tt_aNodes;
  // When FALSE, characters compare through the engine's lower-case table.
  BOOL tt_bCaseSensitive;
  INDEX tt_iNextEdge;
  INDEX tt_iNextNode;
  INDEX tt_iCursor;

  CTokenTrie();
  ~CTokenTrie();
  CTokenTrie(const CTokenTrie &) = delete;
  CTokenTrie &operator=(const CTokenTrie &) = delete;

  // Adds a word ending in a node of the given kind; a repeated word takes the latest kind, an empty word
  // marks the root.
  void AddWord(const char *strWord, INDEX iKind);
  // Moves the cursor along its node's edge for the character; FALSE (cursor unmoved) when there is none.
  BOOL Step(char ch);
  // Puts the cursor back on the root.
  void ResetCursor() { tt_iCursor = 0; }
  INDEX GetCursor() const { return tt_iCursor; }
  // Whether a word ends at the cursor.
  BOOL IsTerminal() const;
  // The token kind of a node (-1 when no word ends there or the node does not exist).
  INDEX GetKind(INDEX iNode) const;
  // The kind of a whole word, -1 when the trie does not hold it.
  INDEX FindWord(const char *strWord);

private:
  BOOL SameChar(ULONG ulEdgeChar, char ch) const;
  // The edge of a node for a character, -1 when there is none.
  INDEX FindEdge(INDEX iNode, char ch) const;
  INDEX AddNode();
  void AddEdge(INDEX iFromNode, char ch, INDEX iToNode);
};
