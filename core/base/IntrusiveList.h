#pragma once
// CIntrusiveList: a doubly linked list of nodes embedded in their objects. The list owns two sentinel
// nodes: the head sentinel (its next is the first node, its previous is null) and the tail sentinel (its
// next is null, its previous is the last node). An empty list links the two sentinels to each other.
// Walking runs from First() while the node's next is not null:
//
//   for (CIntrusiveListNode *pNode = list.First(); pNode->iln_pNext != nullptr; pNode = pNode->iln_pNext)
//
// The list never deletes the objects. A node that is destroyed while linked unlinks itself, and a list
// that is destroyed unlinks its nodes, so no pointer into a dead object or list is left behind.

#include "core/base/Types.h"

class CIntrusiveListNode {
public:
  CIntrusiveListNode *iln_pNext = nullptr;
  CIntrusiveListNode *iln_pPrevious = nullptr;

  CIntrusiveListNode() = default;
  // A copied object is in no list; assigning an object keeps the links of the target.
  CIntrusiveListNode(const CIntrusiveListNode &) {}
  CIntrusiveListNode &operator=(const CIntrusiveListNode &) { return *this; }
  ~CIntrusiveListNode();

  bool IsLinked() const { return iln_pPrevious != nullptr; }
  // Links a node in right after this one; on a list's head sentinel it adds at the front. A node that is
  // in a list already is taken out of it first.
  void InsertAfter(CIntrusiveListNode &node);
  // Links the neighbours to each other and clears both own links; returns the old next (null when the node
  // was not linked).
  CIntrusiveListNode *Remove();
};

class CIntrusiveList {
public:
  CIntrusiveListNode il_nodeHead; // sentinel before the first node
  CIntrusiveListNode il_nodeTail; // sentinel after the last node

  CIntrusiveList();
  ~CIntrusiveList();
  CIntrusiveList(const CIntrusiveList &) = delete;
  CIntrusiveList &operator=(const CIntrusiveList &) = delete;

  bool IsEmpty() const { return il_nodeHead.iln_pNext == &il_nodeTail; }
  // The first node; the tail sentinel when the list is empty.
  CIntrusiveListNode *First() const { return il_nodeHead.iln_pNext; }
  // The last node; the head sentinel when the list is empty.
  CIntrusiveListNode *Last() const { return il_nodeTail.iln_pPrevious; }
  // The node to InsertAfter on to add at the front.
  CIntrusiveListNode &Head() { return il_nodeHead; }

  // Links a node in at the end (a linked node is taken out of its list first).
  void AddTail(CIntrusiveListNode &node);
  // Unlinks every node from the first to the last.
  void RemoveAll();
  // The number of nodes, by walking.
  INDEX Count() const;
};
