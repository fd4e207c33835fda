/*
 * Checks CString from three sides: the text it holds, the buffer behind that text, and the global
 * counters that buffers are charged to. Its == ignores case, so exact text is compared through
 * ConstData() with EXPECT_STREQ. Counters are read before a scope and compared again inside and
 * after it, which makes the checks independent of strings that already exist. Most edits run from
 * one table of small functions, each applied to a fresh string.
 */
#include "core/base/String.h"

#include "core/base/Memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(String, EqualityIgnoresCase) {
  const CString str1("Texture.tga");
  const CString str2("TEXTURE.TGA");
  EXPECT_TRUE(str1 == str2);
  EXPECT_FALSE(str1 != str2);
  EXPECT_TRUE(str1 == "texture.TGA");
  EXPECT_TRUE("texture.TGA" == str1);
  // A text that matches up to its end but is shorter or longer still differs, whichever side the
  // CString is on.
  EXPECT_TRUE(str1 != "Texture.tg");
  EXPECT_TRUE("Texture.tgaa" != str1);
  EXPECT_TRUE(str1.EqualsNoCase("TeXtUrE.TgA"));
  EXPECT_TRUE(str1.DiffersNoCase("Texture"));
}

TEST(String, Construction) {
  EXPECT_STREQ(CString('x').ConstData(), "x");
  EXPECT_STREQ(CString("abcdef", 3).ConstData(), "abc");
  // The count is an upper limit: five bytes are asked for, but copying stops at the terminator
  // after two.
  EXPECT_STREQ(CString("ab", 5).ConstData(), "ab");
  EXPECT_STREQ(CString(3, 'z').ConstData(), "zzz");
  EXPECT_TRUE(CString(0, 'z').IsEmpty());
  // The cast selects the constructor taking text; a null pointer gives an empty string.
  EXPECT_TRUE(CString(static_cast<const char *>(nullptr)).IsEmpty());
  EXPECT_STREQ(CString(1.5f).ConstData(), "1.5");
  EXPECT_EQ(CString("abc").Length(), 3);
}

TEST(String, AssignmentToItselfKeepsTheText) {
  CString str("abc");
  CString &strSame = str;
  str = strSame;
  EXPECT_STREQ(str.ConstData(), "abc");
  // The source is the string's own buffer, so releasing that buffer before copying from it would
  // lose the text.
  str = str.ConstData();
  EXPECT_STREQ(str.ConstData(), "abc");
  // A move normally empties its source, so moving a string onto itself has to be recognised or the
  // text would vanish.
  str = static_cast<CString &&>(strSame);
  EXPECT_STREQ(str.ConstData(), "abc");
}

TEST(String, MovedFromStringIsEmpty) {
  CString str("abc");
  CString strMoved(static_cast<CString &&>(str));
  EXPECT_STREQ(strMoved.ConstData(), "abc");
  EXPECT_TRUE(str.IsEmpty());
}

TEST(String, EmptyStringsShareOneBuffer) {
  // The counter covers the whole program, so the test works with differences: two empty strings
  // add 2, clearing str3 makes it 3, giving str1 a text brings it back to 2, and the end of the
  // scope returns it to the start.
  const ULONG ctBefore = strGetSharedEmptyUses();
  {
    CString str1;
    CString str2("");
    CString str3("x");
    // Equal pointers, not merely equal texts, prove that the buffer is shared.
    EXPECT_EQ(str1.ConstData(), str2.ConstData());
    EXPECT_EQ(strGetSharedEmptyUses(), ctBefore + 2);
    str3.Clear();
    EXPECT_EQ(str3.ConstData(), str1.ConstData());
    EXPECT_EQ(strGetSharedEmptyUses(), ctBefore + 3);
    str1 = "y";
    EXPECT_EQ(strGetSharedEmptyUses(), ctBefore + 2);
  }
  EXPECT_EQ(strGetSharedEmptyUses(), ctBefore);
}

TEST(String, BuffersAreChargedToCString) {
  CAllocationStats &stats = *memStatsOf<CString>();
  const ULONG ctObjects = stats.as_ctObjects;
  const ULONG slBytes = stats.as_slBytes;
  {
    CString str("abc");
    EXPECT_EQ(stats.as_ctObjects, ctObjects + 1);
    // However often an edit replaces the buffer, the string must stay charged for exactly one
    // object. The empty string below adds none, since it uses the shared buffer.
    str.AppendText("defghijklmnopqrstuvwxyz");
    str.Insert(1, "--");
    str.ReplaceSubstr("-", "+++");
    CString strEmpty;
    EXPECT_EQ(stats.as_ctObjects, ctObjects + 1);
    char *strCopy = strDuplicate("copy");
    EXPECT_EQ(stats.as_ctObjects, ctObjects + 2);
    // strDuplicate hands its buffer to the caller, who must free it against the same statistics it
    // was charged to, or the counts after the scope would not match.
    memFreeCounted(strCopy, memStatsOf<CString>());
  }
  EXPECT_EQ(stats.as_ctObjects, ctObjects);
  EXPECT_EQ(stats.as_slBytes, slBytes);
}

TEST(String, SetLengthGivesRoomForTheTextAndItsTerminator) {
  CString str("old");
  // The old text is dropped and there is room for five characters and a terminator, so the six
  // bytes copied below, terminator included, just fit.
  str.SetLength(5);
  EXPECT_TRUE(str.IsEmpty());
  memcpy(str.Data(), "12345", 6);
  EXPECT_STREQ(str.ConstData(), "12345");
}

// The buffer of "abcd" has 5 bytes: after "x" it still takes "wxyz" (5 bytes with the terminator) in place,
// but not "vwxyz" (6); an empty string has no buffer of its own to copy into.
TEST(String, CopyIntoBufferUsesTheBufferSizeNotTheTextLength) {
  CString str("abcd");
  const char *strBuffer = str.ConstData();
  EXPECT_TRUE(str.CopyIntoBuffer("x"));
  EXPECT_STREQ(str.ConstData(), "x");
  EXPECT_TRUE(str.CopyIntoBuffer("wxyz"));
  EXPECT_STREQ(str.ConstData(), "wxyz");
  // The pointer is unchanged after two copies, so both were made in place.
  EXPECT_EQ(str.ConstData(), strBuffer);
  EXPECT_FALSE(str.CopyIntoBuffer("vwxyz"));
  // A refused copy leaves the text as it was.
  EXPECT_STREQ(str.ConstData(), "wxyz");
  // The source lies inside the destination: "yz" moves from offset 2 to the start of the same
  // buffer.
  EXPECT_TRUE(str.CopyIntoBuffer(str.ConstData() + 2));
  EXPECT_STREQ(str.ConstData(), "yz");
  CString strEmpty;
  EXPECT_FALSE(strEmpty.CopyIntoBuffer(""));
  EXPECT_TRUE(strEmpty.IsEmpty());
  EXPECT_FALSE(str.CopyIntoBuffer(nullptr));
}

TEST(String, GetChar) {
  const CString str("abc");
  EXPECT_EQ(str.GetChar(1), 'b');
  EXPECT_EQ(str.GetChar(-1), 0);
  // Index 3 is the terminator and 100 is far past it; both give 0, so a caller cannot tell them
  // apart.
  EXPECT_EQ(str.GetChar(3), 0);
  EXPECT_EQ(str.GetChar(100), 0);
}

// One row of the editing table: fnEdit changes the string made from strBefore, then its result and
// the text are compared with bResult and strAfter. strName only labels a failure.
struct EditCase {
  const char *strName;
  const char *strBefore;
  std::function<bool(CString &)> fnEdit;
  const char *strAfter;
  bool bResult;
};

// Edits without a result of their own return true here so that they fit the common signature.
// Counts are clamped but a negative index does nothing: Delete(4, 10) on "abcdef" removes two
// bytes, Delete(-1, 2) none. Replacing goes on behind the inserted text, so "aaa" with "a" to "aa"
// ends at six letters instead of running on. An empty search text matches nothing and gives false.
// Trimming takes spaces and line feeds but leaves tabs.
const EditCase editCases[] = {
    {"delete", "abcdef", [](CString &s) { s.Delete(1, 2); return true; }, "adef", true},
    {"delete past the end", "abcdef", [](CString &s) { s.Delete(4, 10); return true; }, "abcd", true},
    {"delete at a negative index", "abcdef", [](CString &s) { s.Delete(-1, 2); return true; }, "abcdef", true},
    {"delete at the end", "abcdef", [](CString &s) { s.Delete(6, 1); return true; }, "abcdef", true},
    {"delete all", "abc", [](CString &s) { s.Delete(0, 3); return true; }, "", true},
    {"delete char", "abcdef", [](CString &s) { s.DeleteChar(0); return true; }, "bcdef", true},
    {"trim left", "abcdef", [](CString &s) { s.TrimLeft(2); return true; }, "cdef", true},
    {"trim right", "abcdef", [](CString &s) { s.TrimRight(2); return true; }, "abcd", true},
    {"trim right beyond", "abcdef", [](CString &s) { s.TrimRight(10); return true; }, "", true},
    {"insert", "abcdef", [](CString &s) { s.Insert(3, "XY"); return true; }, "abcXYdef", true},
    {"insert at the end", "abc", [](CString &s) { s.Insert(3, "!"); return true; }, "abc!", true},
    {"insert into empty", "", [](CString &s) { s.Insert(0, "x"); return true; }, "x", true},
    {"insert char", "abc", [](CString &s) { s.InsertChar(1, '-'); return true; }, "a-bc", true},
    {"prepend", "abc", [](CString &s) { s.Prepend("<"); return true; }, "<abc", true},
    {"append", "abc", [](CString &s) { s.AppendText(">"); return true; }, "abc>", true},
    {"append to empty", "", [](CString &s) { s += "x"; return true; }, "x", true},
    {"append char", "abc", [](CString &s) { s += 'd'; return true; }, "abcd", true},
    {"append own text", "abc", [](CString &s) { s.AppendText(s.ConstData() + 1); return true; }, "abcbc", true},
    {"replace first ignoring case", "abcabc", [](CString &s) { return s.ReplaceFirst("B", "x"); }, "axcabc", true},
    {"replace first with case", "abcabc", [](CString &s) { return s.ReplaceFirstCase("B", "x"); }, "abcabc", false},
    {"replace first with case found", "aBcabc", [](CString &s) { return s.ReplaceFirstCase("b", "x"); }, "aBcaxc", true},
    {"replace every ignoring case", "abcABC", [](CString &s) { return s.ReplaceSubstr("b", "x"); }, "axcAxC", true},
    {"replace every with case", "abcABC", [](CString &s) { return s.ReplaceAllCase("b", "x"); }, "axcABC", true},
    {"replace every with case none", "abc", [](CString &s) { return s.ReplaceAllCase("B", "x"); }, "abc", false},
    {"replace last", "abcabc", [](CString &s) { return s.ReplaceLast("A", "_"); }, "abc_bc", true},
    {"replace by nothing", "a.b.c", [](CString &s) { return s.ReplaceSubstr(".", ""); }, "abc", true},
    {"replacement contains the text", "aaa", [](CString &s) { return s.ReplaceSubstr("a", "aa"); }, "aaaaaa", true},
    {"empty search text", "abc", [](CString &s) { return s.ReplaceSubstr("", "x"); }, "abc", false},
    {"empty search text first", "abc", [](CString &s) { return s.ReplaceFirst("", "x"); }, "abc", false},
    {"empty search text last", "abc", [](CString &s) { return s.ReplaceLast("", "x"); }, "abc", false},
    {"remove prefix", "abcdef", [](CString &s) { return s.RemovePrefix("AB"); }, "cdef", true},
    {"remove prefix absent", "abcdef", [](CString &s) { return s.RemovePrefix("b"); }, "abcdef", false},
    {"remove suffix", "abcdef", [](CString &s) { return s.RemoveSuffix("EF"); }, "abcd", true},
    {"remove suffix absent", "abcdef", [](CString &s) { return s.RemoveSuffix("e"); }, "abcdef", false},
    {"trim spaces", " \n ab c \n", [](CString &s) { s.TrimSpaces(); return true; }, "ab c", true},
    {"trim spaces left", "  ab  ", [](CString &s) { s.TrimSpacesLeft(); return true; }, "ab  ", true},
    {"trim spaces right", "  ab  ", [](CString &s) { s.TrimSpacesRight(); return true; }, "  ab", true},
    {"trim spaces keeps tabs", "\tab\t", [](CString &s) { s.TrimSpaces(); return true; }, "\tab\t", true},
    {"trim spaces of spaces only", " \n ", [](CString &s) { s.TrimSpaces(); return true; }, "", true},
    {"edits keep UTF-8", "\xC3\xA9t\xC3\xA9", [](CString &s) { return s.ReplaceSubstr("t", "\xE2\x82\xAC"); },
     "\xC3\xA9\xE2\x82\xAC\xC3\xA9", true},
};

TEST(String, Editing) {
  for (const EditCase &c : editCases) {
    CString str(c.strBefore);
    // The edit runs inside this check, so it must come before the comparison of the text.
    EXPECT_EQ(c.fnEdit(str), c.bResult) << c.strName;
    EXPECT_STREQ(str.ConstData(), c.strAfter) << c.strName;
  }
}

TEST(String, Split) {
  const struct {
    INDEX iAt;
    const char *strLeft;
    const char *strRight;
  } cases[] = {{2, "ab", "cdef"}, {0, "", "abcdef"}, {-1, "", "abcdef"}, {6, "abcdef", ""}, {99, "abcdef", ""}};
  for (const auto &c : cases) {
    const CString str("abcdef");
    // Both outputs start with a text, so a side that should come out empty shows whether it was
    // really overwritten.
    CString strLeft("old"), strRight("old");
    str.Split(c.iAt, strLeft, strRight);
    EXPECT_STREQ(strLeft.ConstData(), c.strLeft) << c.iAt;
    EXPECT_STREQ(strRight.ConstData(), c.strRight) << c.iAt;
  }
  CString str("abcdef"), strRight;
  // The source is also the left output. Both pieces have to be taken before it is overwritten, or
  // "cdef" would be lost.
  str.Split(2, str, strRight);
  EXPECT_STREQ(str.ConstData(), "ab");
  EXPECT_STREQ(strRight.ConstData(), "cdef");
}

TEST(String, Concatenation) {
  const CString str1("ab"), str2("cd");
  EXPECT_STREQ((str1 + str2).ConstData(), "abcd");
  EXPECT_STREQ((str1 + "x").ConstData(), "abx");
  EXPECT_STREQ(("x" + str2).ConstData(), "xcd");
  EXPECT_STREQ((CString() + CString()).ConstData(), "");
}

TEST(String, TrackingRecordsDuplicatedTexts) {
  const INDEX ctBefore = strGetTrackedStringCount();
  CString strUntracked("not tracked");
  EXPECT_EQ(strGetTrackedStringCount(), ctBefore);

  mmt_bTrackStrings = TRUE;
  // Held in a std::string, so the long text itself is not tracked; the two CStrings below account
  // for the two new records.
  const std::string strLong(300, 'q');
  CString strTracked(strLong.c_str());
  CString strShort("short");
  // Tracking is a global switch, so it goes off before the checks; otherwise later strings would
  // be recorded too.
  mmt_bTrackStrings = FALSE;

  // New records go to the end, so they sit at ctBefore and ctBefore + 1. Reading them makes sense
  // only if the count is right.
  ASSERT_EQ(strGetTrackedStringCount(), ctBefore + 2);
  // A record keeps at most 249 characters, so the text of 300 is cut.
  EXPECT_STREQ(strGetTrackedString(ctBefore).ConstData(), std::string(249, 'q').c_str());
  EXPECT_STREQ(strGetTrackedString(ctBefore + 1).ConstData(), "short");
}

} // namespace
