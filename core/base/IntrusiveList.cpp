#include "core/base/IntrusiveList.h"

#include "core/base/CodeGuard.h"

CIntrusiveListNode::~CIntrusiveListNode() {
  if (IsLinked()) Remove();
}

void CIntrusiveListNode::InsertAfter(CIntrusiveListNode &node) {
  if (&node == this) return;
  if (iln_pNext == nullptr) {
    // Only a node inside a list (or a head sentinel) has a place after it.
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (node.IsLinked()) node.Remove();
  node.iln_pNext = iln_pNext;
  node.iln_pPrevious = this;
  iln_pNext->iln_pPrevious = &node;
  iln_pNext = &node;
}

CIntrusiveListNode *CIntrusiveListNode::Remove() {
  if (!IsLinked()) return nullptr;
  CIntrusiveListNode *pNext = iln_pNext;
  iln_pPrevious->iln_pNext = iln_pNext;
  iln_pNext->iln_pPrevious = iln_pPrevious;
  iln_pNext = nullptr;
  iln_pPrevious = nullptr;
  return pNext;
}

CIntrusiveList::CIntrusiveList() {
  il_nodeHead.iln_pNext = &il_nodeTail;
  il_nodeTail.iln_pPrevious = &il_nodeHead;
}

CIntrusiveList::~CIntrusiveList() {
  RemoveAll();
  // The sentinels are linked to each other only; their own destructors must not touch the list.
  il_nodeHead.iln_pNext = nullptr;
  il_nodeTail.iln_pPrevious = nullptr;
}

void CIntrusiveList::AddTail(CIntrusiveListNode &node) {
  Last()->InsertAfter(node);
}

void CIntrusiveList::RemoveAll() {
  while (!IsEmpty()) {
    First()->Remove();
  }
}

INDEX CIntrusiveList::Count() const {
  INDEX ct = 0;
  for (const CIntrusiveListNode *pNode = First(); pNode->iln_pNext != nullptr; pNode = pNode->iln_pNext) {
    ct++;
  }
  return ct;
}
