/*
 * Checks how the array resizes, copies, makes and destroys its elements, keeps its memory
 * statistics and handles bad indices. Strings are compared by their text through tstTexts, while
 * STracked counts its live objects and logs their destruction in static members, which can still
 * be read after the array is gone. The statistics belong to the element type and are shared
 * between tests, so they are compared with figures taken at the start of the test.
 */
#include "core/base/StaticArray.h"

#include "core/base/String.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "core/testing/TextArrays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each caller passes a freshly declared array. An empty list ends in New(0), which is how the
// "from empty" case starts.
void Fill(CStaticArray<CString> &a, const std::vector<std::string> &astr) {
  a.New(INDEX(astr.size()));
  for (INDEX i = 0; i < a.Count(); i++)
    a[i] = astr[i].c_str();
}

// An element that records its construction and the order of its destruction.
struct STracked {
  static inline INDEX s_ctLive = 0;
  static inline std::vector<INDEX> s_aiDestroyed;
  INDEX tr_iTag = -1;

  STracked() { s_ctLive++; }
  // Copies must be counted too, or the destructor would take s_ctLive below the true number.
  // Assignment neither makes nor ends an object, so the default one is enough.
  STracked(const STracked &other) : tr_iTag(other.tr_iTag) { s_ctLive++; }
  STracked &operator=(const STracked &) = default;
  ~STracked() {
    s_ctLive--;
    s_aiDestroyed.push_back(tr_iTag);
  }
};

} // namespace

TEST(StaticArray, ResizeOfStringsKeepsWhatFits) {
  struct Case {
    const char *strName;
    std::vector<std::string> astrBefore;
    INDEX ctNew;
    std::vector<std::string> astrAfter;
  };
  const Case cases[] = {
      {"to zero frees", {"a", "b"}, 0, {}},
      {"growing 2 to 4 adds empty strings", {"a", "b"}, 4, {"a", "b", "", ""}},
      {"shrinking 4 to 2 keeps the first two", {"one", "two", "three", "four"}, 2, {"one", "two"}},
      {"from empty makes new elements", {}, 3, {"", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    CStaticArray<CString> a;
    Fill(a, c.astrBefore);
    a.Resize(c.ctNew);
    EXPECT_EQ(a.sa_ctCount, c.ctNew);
    EXPECT_EQ(tstTexts(a), c.astrAfter);
    if (c.ctNew == 0) {
      EXPECT_EQ(a.sa_pElements, nullptr);
    }
  }
}

TEST(StaticArray, ResizeToTheSameCountKeepsTheBlock) {
  CStaticArray<CString> a;
  Fill(a, {"x", "y"});
  // The texts alone would not show a move, since a new block would hold equal strings.
  const CString *pBlock = a.sa_pElements;
  a.Resize(2);
  EXPECT_EQ(a.sa_pElements, pBlock);
  EXPECT_EQ(tstTexts(a), (std::vector<std::string>{"x", "y"}));
}

TEST(StaticArray, ElementsAreConstructedInPlaceAndDestroyedLastToFirst) {
  CAllocationStats &as = *memStatsOf<STracked>();
  const ULONG ctObjectsBefore = as.as_ctObjects;
  const ULONG ctArraysBefore = as.as_ctArrays;
  // The log is static and still holds the tags of elements destroyed before this test.
  STracked::s_aiDestroyed.clear();
  {
    CStaticArray<STracked> a;
    a.New(3);
    EXPECT_EQ(STracked::s_ctLive, 3);
    EXPECT_EQ(as.as_ctObjects, ctObjectsBefore + 3);
    EXPECT_EQ(as.as_ctArrays, ctArraysBefore + 1);
    for (INDEX i = 0; i < 3; i++)
      a[i].tr_iTag = i;
    // The elements must die here and not at the end of the block, so the checks follow inside it.
    a.Clear();
    EXPECT_EQ(STracked::s_ctLive, 0);
    EXPECT_EQ(STracked::s_aiDestroyed, (std::vector<INDEX>{2, 1, 0}));
    EXPECT_EQ(as.as_ctObjects, ctObjectsBefore);
    EXPECT_EQ(as.as_ctArrays, ctArraysBefore);
  }
  EXPECT_EQ(STracked::s_ctLive, 0);
}

TEST(StaticArray, ResizeMovesTheStatisticsToTheNewBlock) {
  CAllocationStats &as = *memStatsOf<STracked>();
  const ULONG ctObjectsBefore = as.as_ctObjects;
  const ULONG ctArraysBefore = as.as_ctArrays;
  {
    CStaticArray<STracked> a;
    a.New(3);
    for (INDEX i = 0; i < 3; i++)
      a[i].tr_iTag = 10 + i;
    a.Resize(5);
    // The total is 5 and not 3 + 5 = 8: the old block has left the statistics, and its three
    // elements are no longer alive. Tags 10 to 12 move over, and the two added elements keep the
    // default -1.
    EXPECT_EQ(as.as_ctObjects, ctObjectsBefore + 5);
    EXPECT_EQ(as.as_ctArrays, ctArraysBefore + 1);
    EXPECT_EQ(STracked::s_ctLive, 5);
    EXPECT_EQ(a[2].tr_iTag, 12);
    EXPECT_EQ(a[3].tr_iTag, -1);
  }
  EXPECT_EQ(as.as_ctObjects, ctObjectsBefore);
  EXPECT_EQ(as.as_ctArrays, ctArraysBefore);
  EXPECT_EQ(STracked::s_ctLive, 0);
}

TEST(StaticArray, NewPlainRecordsAreZero) {
  struct SCallback {
    void *cb_pfFunction;
    void *cb_pArgument;
  };
  CStaticArray<SCallback> a;
  a.New(4);
  // SCallback has no initialisers of its own, so the nulls must come from New.
  for (const SCallback &cb : a) {
    EXPECT_EQ(cb.cb_pfFunction, nullptr);
    EXPECT_EQ(cb.cb_pArgument, nullptr);
  }
}

TEST(StaticArray, AssignmentCopiesEveryElement) {
  CStaticArray<CString> aSource;
  Fill(aSource, {"a", "b", "c"});
  CStaticArray<CString> aTarget;
  Fill(aTarget, {"old"});
  aTarget = aSource;
  // Changing the source after the assignment shows that the target holds strings of its own.
  aSource[0] = "changed";
  EXPECT_EQ(tstTexts(aTarget), (std::vector<std::string>{"a", "b", "c"}));

  const CStaticArray<CString> aCopy(aTarget);
  EXPECT_EQ(tstTexts(aCopy), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StaticArray, SelfAssignmentKeepsTheElements) {
  CStaticArray<CString> a;
  Fill(a, {"a", "b"});
  // Assigning through a reference keeps compilers from warning about a plain self-assignment.
  CStaticArray<CString> &aSame = a;
  a = aSame;
  EXPECT_EQ(tstTexts(a), (std::vector<std::string>{"a", "b"}));
}

TEST(StaticArray, IndexOutOfRangeReportsOnceAndTouchesNothingOutside) {
#ifdef NDEBUG
  GTEST_SKIP() << "indices are checked in debug builds only";
#else
  // A type of this test's own, so that no other test has used up the report of its access site.
  struct SProbe {
    INDEX pr_i = 7;
  };
  CCodeGuardCounter cgc;
  CStaticArray<SProbe> a;
  a.New(2);
  a[0].pr_i = 1;
  a[1].pr_i = 2;
  EXPECT_EQ(cgc.Count(), 0);

  a[2].pr_i = 99;
  EXPECT_EQ(cgc.Count(), 1);
  // Reads the default 7 and not the 99 just written, so a stray write is not seen by a later bad
  // access. The count stays at 1 because this access site has already reported.
  EXPECT_EQ(a[-1].pr_i, 7);
  EXPECT_EQ(cgc.Count(), 1);
  EXPECT_EQ(a[0].pr_i, 1);
  EXPECT_EQ(a[1].pr_i, 2);

  const CStaticArray<SProbe> aEmpty;
  // Access to a const array is a separate site with its own report, so the count goes from 1 to 2.
  // Even an array without elements gives a default element to read.
  EXPECT_EQ(aEmpty[0].pr_i, 7);
  EXPECT_EQ(cgc.Count(), 2);
#endif
}
