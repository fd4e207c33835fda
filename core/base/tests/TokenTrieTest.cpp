#include "core/base/TokenTrie.h"

#include <gtest/gtest.h>

namespace {

// Feeds a text to the trie from the root; returns how many characters it stepped.
INDEX StepText(CTokenTrie &tt, const char *str) {
  tt.ResetCursor();
  INDEX ct = 0;
  while (str[ct] != 0 && tt.Step(str[ct]))
    ct++;
  return ct;
}

} // namespace

TEST(TokenTrie, FindsWholeWordsOnly) {
  CTokenTrie tt;
  tt.AddWord("for", 300);
  tt.AddWord("foreach", 301);
  tt.AddWord("if", 302);
  struct Case {
    const char *strWord;
    INDEX iKind;
  };
  const Case cases[] = {
      {"for", 300},
      {"foreach", 301},
      {"if", 302},
      // Prefixes that end no word, longer texts and other texts are not found.
      {"fo", -1},
      {"fore", -1},
      {"form", -1},
      {"foreachx", -1},
      {"i", -1},
      {"x", -1},
      {"FOR", -1},
      {"", -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(tt.FindWord(c.strWord), c.iKind) << c.strWord;
}

TEST(TokenTrie, SteppingShowsWhereWordsEnd) {
  CTokenTrie tt;
  tt.AddWord("<", '<');
  tt.AddWord("<<=", 258);
  EXPECT_EQ(StepText(tt, "<<<"), 2);
  EXPECT_FALSE(tt.IsTerminal());
  EXPECT_EQ(StepText(tt, "<<="), 3);
  EXPECT_TRUE(tt.IsTerminal());
  EXPECT_EQ(tt.GetKind(tt.GetCursor()), 258);
  EXPECT_EQ(StepText(tt, "<x"), 1);
  EXPECT_TRUE(tt.IsTerminal());
  EXPECT_EQ(tt.GetKind(tt.GetCursor()), '<');
  // A failed step leaves the cursor where it was.
  EXPECT_FALSE(tt.Step('x'));
  EXPECT_EQ(tt.GetKind(tt.GetCursor()), '<');
}

TEST(TokenTrie, SharesPrefixesAndLinksSiblingsInOrder) {
  CTokenTrie tt;
  tt.AddWord("ab", 1);
  tt.AddWord("ac", 2);
  tt.AddWord("ad", 3);
  // Root, "a", "ab", "ac", "ad": one node per character added.
  EXPECT_EQ(tt.tt_aNodes.Count(), 5);
  EXPECT_EQ(tt.tt_iNextNode, 5);
  EXPECT_EQ(tt.tt_aEdges.Count(), 4);
  EXPECT_EQ(tt.tt_iNextEdge, 4);
  // The node of "a" has the edges b, c, d in the order they were added.
  const INDEX iNodeA = tt.tt_aEdges[tt.tt_aNodes[0].n_iFirstEdge].e_iTarget;
  INDEX iEdge = tt.tt_aNodes[iNodeA].n_iFirstEdge;
  for (char ch : {'b', 'c', 'd'}) {
    ASSERT_NE(iEdge, -1);
    EXPECT_EQ(tt.tt_aEdges[iEdge].e_ulChar, ULONG(ch));
    iEdge = tt.tt_aEdges[iEdge].e_iNextEdge;
  }
  EXPECT_EQ(iEdge, -1);
}

TEST(TokenTrie, ARepeatedWordTakesTheLatestKindAndAnEmptyWordMarksTheRoot) {
  CTokenTrie tt;
  tt.AddWord("x", 1);
  tt.AddWord("x", 2);
  EXPECT_EQ(tt.FindWord("x"), 2);
  EXPECT_EQ(tt.tt_aNodes.Count(), 2);
  EXPECT_EQ(tt.GetKind(0), -1);
  tt.AddWord("", 7);
  EXPECT_EQ(tt.GetKind(0), 7);
  EXPECT_EQ(tt.FindWord(""), 7);
}

TEST(TokenTrie, WithoutCaseSensitivityLettersFold) {
  CTokenTrie tt;
  tt.tt_bCaseSensitive = FALSE;
  tt.AddWord("While", 5);
  tt.AddWord("WHILE", 6);
  // The second word follows the edges of the first: one word, the latest kind.
  EXPECT_EQ(tt.tt_aNodes.Count(), 6);
  EXPECT_EQ(tt.FindWord("while"), 6);
  EXPECT_EQ(tt.FindWord("wHiLe"), 6);
  EXPECT_EQ(tt.FindWord("whilst"), -1);
}

TEST(TokenTrie, KindsOfMissingNodesAreNone) {
  CTokenTrie tt;
  EXPECT_EQ(tt.GetKind(-1), -1);
  EXPECT_EQ(tt.GetKind(1), -1);
  EXPECT_FALSE(tt.IsTerminal());
  EXPECT_FALSE(tt.Step('a'));
}
