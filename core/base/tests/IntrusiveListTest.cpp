/*
 * Links nodes that live inside their objects and checks order, removal, moving between lists and
 * what happens when either side is destroyed. The list allocates nothing for its nodes, so the
 * tests read it back by walking from the first node to the tail sentinel and stepping from each
 * node to the object around it.
 */
#include "core/base/IntrusiveList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An object with its node inside, as the engine's listed objects carry them.
struct SEntity {
  INDEX en_iTag;
  CIntrusiveListNode en_node;
  explicit SEntity(INDEX iTag) : en_iTag(iTag) {}
};

SEntity &EntityOf(CIntrusiveListNode *pNode) {
  // The node is not the first field, so its offset is subtracted to reach the object. Valid only
  // for a node inside an SEntity, never for a sentinel.
  return *reinterpret_cast<SEntity *>(reinterpret_cast<char *>(pNode) - offsetof(SEntity, en_node));
}

std::vector<INDEX> TagsOf(const CIntrusiveList &list) {
  std::vector<INDEX> ai;
  // The tail sentinel is the one node reached with a null next. Testing that before the body keeps
  // it away from EntityOf, and an empty list gives no tags.
  for (CIntrusiveListNode *pNode = list.First(); pNode->iln_pNext != nullptr; pNode = pNode->iln_pNext) {
    ai.push_back(EntityOf(pNode).en_iTag);
  }
  return ai;
}

class IntrusiveList : public testing::Test {
protected:
  // a, b and c added at the tail in that order.
  void SetUp() override {
    m_list.AddTail(m_a.en_node);
    m_list.AddTail(m_b.en_node);
    m_list.AddTail(m_c.en_node);
  }
  SEntity m_a{1}, m_b{2}, m_c{3};
  // Declared after the entities and so destroyed before them: the list unlinks its nodes while
  // they still exist.
  CIntrusiveList m_list;
};

} // namespace

TEST(IntrusiveListEmpty, HasNoNodes) {
  const CIntrusiveList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Count(), 0);
  // The walk ends at once: the first node is the tail sentinel.
  EXPECT_EQ(list.First()->iln_pNext, nullptr);
}

TEST_F(IntrusiveList, AddTailLinksInOrder) {
  EXPECT_FALSE(m_list.IsEmpty());
  EXPECT_EQ(m_list.Count(), 3);
  EXPECT_EQ(TagsOf(m_list), (std::vector<INDEX>{1, 2, 3}));
  EXPECT_EQ(m_list.Last(), &m_c.en_node);
  EXPECT_TRUE(m_b.en_node.IsLinked());
}

TEST_F(IntrusiveList, InsertAfterTheHeadAddsAtTheFront) {
  SEntity d(4), e(5);
  // The head is a sentinel before the first node, so inserting after it needs no special case for
  // the front.
  m_list.Head().InsertAfter(d.en_node);
  m_b.en_node.InsertAfter(e.en_node);
  EXPECT_EQ(TagsOf(m_list), (std::vector<INDEX>{4, 1, 2, 5, 3}));
}

TEST_F(IntrusiveList, RemovedNodeIsUnlinkedAndReturnsItsNext) {
  EXPECT_EQ(m_b.en_node.Remove(), &m_c.en_node);
  EXPECT_FALSE(m_b.en_node.IsLinked());
  EXPECT_EQ(m_b.en_node.iln_pNext, nullptr);
  EXPECT_EQ(m_b.en_node.iln_pPrevious, nullptr);
  EXPECT_EQ(TagsOf(m_list), (std::vector<INDEX>{1, 3}));
  // Removing the last node: its next is the tail sentinel.
  EXPECT_EQ(m_c.en_node.Remove()->iln_pNext, nullptr);
  EXPECT_EQ(m_list.Last(), &m_a.en_node);
  // Removing a node that is already unlinked returns null and changes nothing.
  EXPECT_EQ(m_b.en_node.Remove(), nullptr);
}

TEST_F(IntrusiveList, RemoveAllUnlinksEveryNode) {
  m_list.RemoveAll();
  EXPECT_TRUE(m_list.IsEmpty());
  EXPECT_EQ(m_list.Count(), 0);
  for (const SEntity *pEntity : {&m_a, &m_b, &m_c})
    EXPECT_FALSE(pEntity->en_node.IsLinked());
}

TEST_F(IntrusiveList, AddingANodeOfAnotherListMovesIt) {
  CIntrusiveList listOther;
  // The node has only one pair of links, so it must leave m_list before it joins the other list;
  // otherwise m_list's neighbours would still point at it.
  listOther.AddTail(m_a.en_node);
  EXPECT_EQ(TagsOf(m_list), (std::vector<INDEX>{2, 3}));
  EXPECT_EQ(TagsOf(listOther), (std::vector<INDEX>{1}));
}

TEST_F(IntrusiveList, ADestroyedNodeLeavesTheList) {
  {
    SEntity d(4);
    m_list.AddTail(d.en_node);
    EXPECT_EQ(m_list.Count(), 4);
  }
  EXPECT_EQ(TagsOf(m_list), (std::vector<INDEX>{1, 2, 3}));
  EXPECT_EQ(m_list.Last(), &m_c.en_node);
}

TEST(IntrusiveListLifetime, ADestroyedListUnlinksItsNodes) {
  SEntity a(1);
  {
    CIntrusiveList list;
    list.AddTail(a.en_node);
  }
  EXPECT_FALSE(a.en_node.IsLinked());
}
