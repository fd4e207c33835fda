/*
 * Interns texts through every public way in and checks that equal texts share one stored pointer,
 * on which comparing, hashing and printing then rest. The table outlives each test, so the tests
 * use texts of their own: whichever call registers a text first decides which address it keeps.
 * For the same reason the dump and memory tests work with the totals they find or with
 * differences, not with fixed totals.
 */
#include "core/base/Ident.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/StaticArray.h"
#include "core/base/String.h"
#include "core/base/TextPrimitives.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

TEST(Ident, TheSameTextGivesTheSamePointer) {
  const IDENT id = idtFromString("IdentTest.Same");
  char achCopy[32];
  std::strcpy(achCopy, "IdentTest.Same");
  const IDENT idCopy = idtFromString(achCopy);
  // On two character pointers EXPECT_EQ compares addresses and EXPECT_STREQ compares characters.
  // Both are needed here: the first shows that the text is shared, the second that it is the right
  // one.
  EXPECT_EQ(idtGetText(idCopy), idtGetText(id));
  EXPECT_NE(idtGetText(idCopy), achCopy);
  EXPECT_STREQ(idtGetText(id), "IdentTest.Same");
  EXPECT_TRUE(id == idCopy);
  // The constructor from a C string interns the same way.
  EXPECT_TRUE(IDENT("IdentTest.Same") == id);
}

TEST(Ident, ACopyIsMadeOnlyForANewText) {
  char achFirst[32];
  std::strcpy(achFirst, "IdentTest.Copied");
  const IDENT id = idtFromString(achFirst);
  // The interned text stays when the caller's buffer changes.
  std::strcpy(achFirst, "overwritten");
  EXPECT_STREQ(idtGetText(id), "IdentTest.Copied");
}

TEST(Ident, AConstantOfAnInternedTextGivesTheEarlierCopy) {
  // The copy has to be interned before the constant is offered. In the other order the table would
  // take the constant's own address, as the next test shows, and the last check would fail.
  const IDENT id = idtFromString("IdentTest.Interned");
  static const char s_strConstant[] = "IdentTest.Interned";
  EXPECT_EQ(idtGetText(idtFromConstant(s_strConstant)), idtGetText(id));
  EXPECT_NE(idtGetText(id), s_strConstant);
}

TEST(Ident, ANewConstantIsRegisteredByItsOwnAddress) {
  // Static, because the table keeps this very address: an array on the stack would leave the entry
  // dangling once the test returns.
  static const char s_strConstant[] = "IdentTest.Constant";
  EXPECT_EQ(idtGetText(idtFromConstant(s_strConstant)), s_strConstant);
  char achCopy[32];
  std::strcpy(achCopy, s_strConstant);
  // A lookup from another buffer also ends at the constant, so its address now stands for the text
  // whichever function asks.
  EXPECT_EQ(idtGetText(idtFromString(achCopy)), s_strConstant);
}

TEST(Ident, TextsThatDifferInCaseAreTwoIdentifiers) {
  const IDENT idUpper = idtFromString("IdentTest.Case");
  const IDENT idLower = idtFromString("identtest.case");
  EXPECT_FALSE(idUpper == idLower);
  EXPECT_STREQ(idtGetText(idUpper), "IdentTest.Case");
  EXPECT_STREQ(idtGetText(idLower), "identtest.case");
}

TEST(Ident, NullTextReportsOnceAndGivesTheEmptyIdentifier) {
  CCodeGuardCounter cgc;
  const IDENT idFirst = idtFromString(nullptr);
  // Counted after each call, so that the check shows the report comes from the first null and the
  // second adds none.
  EXPECT_EQ(cgc.Count(), 1);
  const IDENT idSecond = idtFromString(nullptr);
  EXPECT_EQ(cgc.Count(), 1);
  EXPECT_TRUE(idFirst == IDENT());
  EXPECT_TRUE(idSecond == IDENT());
  EXPECT_STREQ(idtGetText(idFirst), "");
}

TEST(Ident, EmptyNullAndDefaultIdentifiersAreOneEmptyIdentifier) {
  const IDENT idDefault;
  const IDENT idEmpty = idtFromString("");
  IDENT idNull;
  // Zeroed memory, as a block that was never constructed holds.
  std::memset(static_cast<void *>(&idNull), 0, sizeof(idNull));
  // The cast gives all three pointers one type, without which the braced list could not be
  // deduced. The hashes are compared as well as the identifiers, since equal keys with unequal
  // hashes would be lost in a hashed container.
  for (const IDENT *pid : {&idDefault, &idEmpty, static_cast<const IDENT *>(&idNull)}) {
    EXPECT_STREQ(idtGetText(*pid), "");
    EXPECT_TRUE(*pid == idDefault);
    EXPECT_EQ(std::hash<IDENT>()(*pid), std::hash<IDENT>()(idDefault));
  }
  EXPECT_TRUE(idtFromConstant("") == idDefault);
  EXPECT_FALSE(idEmpty == idtFromString("IdentTest.NotEmpty"));
}

TEST(Ident, NewArrayElementsAreTheEmptyIdentifier) {
  CStaticArray<IDENT> aid;
  aid.Resize(3);
  for (const IDENT &id : aid)
    EXPECT_TRUE(id == IDENT());
}

TEST(Ident, HashesAndPrintsByItsText) {
  std::unordered_set<IDENT> setIds;
  setIds.insert(idtFromString("IdentTest.Hash"));
  char achCopy[32];
  std::strcpy(achCopy, "IdentTest.Hash");
  // The key is built from another buffer, so it is found only if hash and equality both lead to
  // the interned text rather than to the caller's address.
  EXPECT_EQ(setIds.count(IDENT(achCopy)), 1u);

  const IDENT id("IdentTest.Print");
  const CFormatArg arg = fmtArg(id);
  EXPECT_EQ(arg.fa_ulTag, FMT_TAG | FAT_TEXT);
  // The argument carries the interned pointer itself, not a copy of the characters.
  EXPECT_EQ(arg.fa_value.p, idtGetText(id));
}

TEST(Ident, DumpListsEveryTextSortedWithoutCase) {
  // Interned as b, A, c, so a dump in order of insertion would fail the final comparison.
  idtFromString("IdentTest.Dump.b");
  idtFromString("IdentTest.DUMP.A");
  idtFromString("identtest.dump.c");
  CLogWatch lw;
  {
    CConsoleMute cm;
    // Enabled after the mute begins, so that the log watch still receives the dump's lines.
    conEnableListeners();
    dbgDumpIDENTs();
  }
  const std::vector<std::string> astrLines = lw.TextsWithoutLineEnds();

  ASSERT_GE(astrLines.size(), 6u);
  EXPECT_EQ(astrLines[0], "");
  EXPECT_EQ(astrLines[1], "---IDENT table dump------------------------");
  EXPECT_EQ(astrLines[2], "");
  const std::string strCountPrefix = "Total count: ";
  ASSERT_EQ(astrLines[3].compare(0, strCountPrefix.size(), strCountPrefix), 0);
  // The total is taken from the dump, because texts interned by other tests in the same process
  // are listed too. Six heading lines come first: a total of 40 must give 46 lines.
  const size_t ctTexts = std::stoul(astrLines[3].substr(strCountPrefix.size()));
  EXPECT_EQ(astrLines[4], "");
  EXPECT_EQ(astrLines[5], "");
  ASSERT_EQ(astrLines.size(), 6 + ctTexts);

  std::vector<std::string> astrTexts;
  for (size_t i = 0; i < ctTexts; i++) {
    char achNumber[32];
    // Five digits, a colon and a space make seven characters, "00012: " for i = 12, so the text
    // starts at position 7. This holds up to index 99999; a longer number would shift the text.
    std::snprintf(achNumber, sizeof(achNumber), "%05zu: ", i);
    const std::string &strLine = astrLines[6 + i];
    ASSERT_EQ(strLine.compare(0, 7, achNumber), 0) << strLine;
    astrTexts.push_back(strLine.substr(7));
  }
  for (size_t i = 1; i < astrTexts.size(); i++) {
    // Zero is allowed, since texts that differ only in case, such as "IdentTest.Case" and
    // "identtest.case", are separate entries that compare equal here.
    EXPECT_LE(strCompareNoCase(astrTexts[i - 1].c_str(), astrTexts[i].c_str()), 0);
  }
  std::vector<std::string> astrOurs;
  for (const std::string &str : astrTexts) {
    // The prefix test ignores case, so one lowercase prefix picks out all three spellings.
    if (strHasPrefix(str.c_str(), "identtest.dump.")) astrOurs.push_back(str);
  }
  EXPECT_EQ(astrOurs, (std::vector<std::string>{"IdentTest.DUMP.A", "IdentTest.Dump.b", "identtest.dump.c"}));
}

// A run that meets new names all the time (a parser fed hostile text) must not add a heap block for each:
// the copies are packed into blocks, so a few hundred short names take at most one new block.
TEST(Ident, NewTextsArePackedIntoBlocks) {
  // Copies were once charged as strings: both records are watched.
  auto Operations = [] { return memStatsOf<IDENT>()->as_ctOperations + memStatsOf<CString>()->as_ctOperations; };
  const ULONG ctOperationsBefore = Operations();
  const ULONG ctBytesBefore = memStatsOf<IDENT>()->as_slBytes;
  std::vector<IDENT> aid;
  // The names take 18 to 20 bytes each with their terminators, 5890 bytes for all 300, far below
  // the 64 KB allowed below.
  for (INDEX i = 0; i < 300; i++) aid.push_back(idtFromString(("IdentTest.Packed" + std::to_string(i)).c_str()));
  EXPECT_LE(Operations() - ctOperationsBefore, ULONG(1));
  EXPECT_LE(memStatsOf<IDENT>()->as_slBytes - ctBytesBefore, ULONG(64 * 1024));
  for (INDEX i = 0; i < 300; i++) EXPECT_EQ(std::string(idtGetText(aid[size_t(i)])), "IdentTest.Packed" + std::to_string(i));
  // A text too long for a block's quarter still interns whole.
  const std::string strLong(20000, 'x');
  // 20000 characters are more than 16384, a quarter of the 64 KB allowed above.
  EXPECT_EQ(std::string(idtGetText(idtFromString(strLong.c_str()))), strLong);
}
