// The shared browser lists: the visited folders with their limit, walking them, the favourites, and the
// preferences object that exists with its defaults from the first use.

#include "core/base/Memory.h"
#include "editor/ResourceBrowserPreferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flattens a list to its paths in list order, oldest first, so one vector comparison checks
// content, order and length at once. Display names are left out and have to be checked apart. The
// favourites go through it too, being the same kind of array.
std::vector<std::string> HistoryPaths(const CStaticStackArray<CUserVirtualDir> &auvd) {
  std::vector<std::string> astr;
  for (INDEX i = 0; i < auvd.Count(); i++) astr.emplace_back(auvd[i].uvd_strVirtualDir.ConstData());
  return astr;
}

CString Dir(INDEX i) { return CString(("Dir" + std::to_string(i) + "/").c_str()); }

// Gives each folder the name "N" plus its path, so "a/" is recorded as "Na/" and a name can be
// told from a path.
void Visit(CResourceBrowserPreferences &rbp, const std::vector<std::string> &astrPaths) {
  for (const std::string &str : astrPaths) rbpRecordHistory(rbp, CString(str.c_str()), CString(("N" + str).c_str()));
}

class ResourceBrowserHistoryTest : public ::testing::Test {
protected:
  // The shared object outlives a test. Dropping it here makes the next rbpGetPreferences start
  // again from the defaults. The member below is a separate object, new for each test.
  void TearDown() override { rbpSetPreferences(nullptr); }
  CResourceBrowserPreferences rbh_rbp;
};

TEST_F(ResourceBrowserHistoryTest, TheSharedObjectExistsWithItsDefaultsFromTheFirstUse) {
  rbpSetPreferences(nullptr);
  // Peeking must not create the object; the call to rbpGetPreferences below does.
  EXPECT_EQ(rbpPeekPreferences(), nullptr);
  CResourceBrowserPreferences *prbp = rbpGetPreferences();
  ASSERT_NE(prbp, nullptr);
  EXPECT_EQ(rbpGetPreferences(), prbp);
  EXPECT_EQ(prbp->rbp_iMaxHistoryDirectories, 20);
  EXPECT_EQ(prbp->rbp_iMaxFavouriteDirectories, 20);
  EXPECT_TRUE(prbp->rbp_bAskForDelete);
  EXPECT_FALSE(prbp->rbp_bAskForCopy);
  EXPECT_TRUE(prbp->rbp_bAskForMove);
  EXPECT_EQ(prbp->rbp_issIconsSortingStyle, ISS_ICONS_BIGGER);
  EXPECT_EQ(prbp->rbp_auvdHistory.Count(), 0);
  EXPECT_EQ(prbp->rbp_auvdHistory.ssa_ctGrowStep, 16);
  // Installing another object replaces (and frees) the one made on first use.
  CBasePreferences *pbp = rbpCreatePreferences();
  // The shared slot takes over pbp, and TearDown frees it. From here on prbp points at a freed
  // object and must not be read.
  rbpSetPreferences(pbp);
  EXPECT_EQ(rbpGetPreferences(), pbp);
}

TEST_F(ResourceBrowserHistoryTest, TheTwentyFirstVisitDropsTheOldest) {
  // The limit is the default of 20, so the visit to Dir21/ is one too many and Dir1/ goes.
  for (INDEX i = 1; i <= 21; i++) rbpRecordHistory(rbh_rbp, Dir(i), CString("x"));
  const std::vector<std::string> astr = HistoryPaths(rbh_rbp.rbp_auvdHistory);
  ASSERT_EQ(astr.size(), 20u);
  EXPECT_EQ(astr.front(), "Dir2/");
  EXPECT_EQ(astr.back(), "Dir21/");
}

TEST_F(ResourceBrowserHistoryTest, ARevisitMovesTheEntryToTheEndAndKeepsEveryOtherFolder) {
  // With a full list, the revisited folder's own entry goes before the list is trimmed: the oldest stays.
  struct Case {
    INDEX iMax;
    std::vector<std::string> astrVisits;
    std::vector<std::string> astrExpected;
  };
  // In the first row the old "b/" is removed first, which leaves "a/" and "c/". Two entries are
  // below the limit of 3, so "a/" stays when "b/" is appended. Trimming first would have given
  // "c/", "b/". In the fourth row "d/" has no old entry, so "a/" is dropped.
  const Case cases[] = {
      {3, {"a/", "b/", "c/", "b/"}, {"a/", "c/", "b/"}},
      {3, {"a/", "b/", "c/", "A/"}, {"b/", "c/", "A/"}},
      {3, {"a/", "b/", "c/", "c/"}, {"a/", "b/", "c/"}},
      {3, {"a/", "b/", "c/", "d/"}, {"b/", "c/", "d/"}},
      {20, {"a/", "b/", "a/"}, {"b/", "a/"}},
  };
  for (const Case &c : cases) {
    CResourceBrowserPreferences rbp;
    rbp.rbp_iMaxHistoryDirectories = c.iMax;
    Visit(rbp, c.astrVisits);
    EXPECT_EQ(HistoryPaths(rbp.rbp_auvdHistory), c.astrExpected) << c.astrVisits.back();
  }
  CResourceBrowserPreferences rbp;
  Visit(rbp, {"a/", "b/"});
  rbpRecordHistory(rbp, CString("a/"), CString("Again"));
  // The revisit put "a/" at index 1 and took the new name with it; the "Na/" of the first visit is
  // gone.
  EXPECT_STREQ(rbp.rbp_auvdHistory[1].uvd_strName.ConstData(), "Again");
}

TEST_F(ResourceBrowserHistoryTest, ALimitBelowOneIsStoredBackAsOneAndAHugeOneNeverTrims) {
  for (INDEX iMax : {0, -5}) {
    CResourceBrowserPreferences rbp;
    // The field is written directly, so the correction to 1 has to come from recording. With room
    // for one entry, each visit then replaces the one before it.
    rbp.rbp_iMaxHistoryDirectories = iMax;
    Visit(rbp, {"a/", "b/", "c/"});
    EXPECT_EQ(rbp.rbp_iMaxHistoryDirectories, 1);
    EXPECT_EQ(HistoryPaths(rbp.rbp_auvdHistory), std::vector<std::string>({"c/"}));
  }
  CResourceBrowserPreferences rbp;
  // This is the largest signed 32-bit number, so a trim that adds to the limit would overflow.
  // Forty entries are twice the default limit.
  rbp.rbp_iMaxHistoryDirectories = 0x7FFFFFFF;
  for (INDEX i = 0; i < 40; i++) rbpRecordHistory(rbp, Dir(i), CString(""));
  EXPECT_EQ(rbp.rbp_auvdHistory.Count(), 40);
}

TEST_F(ResourceBrowserHistoryTest, WalkingGoesByOneClampedAndNeverReorders) {
  Visit(rbh_rbp, {"a/", "b/", "c/"});
  struct Case {
    const char *strCurrent;
    INDEX iStep;
    INDEX iExpected;
  };
  // The expected number is the index of the entry walked to. "b/" is at 1, so it leads to 0 or 2,
  // while "a/" and "c/" stay at their ends. "C/" finds "c/" at 2 regardless of case and steps back
  // to 1.
  const Case cases[] = {
      {"b/", -1, 0}, {"b/", 1, 2}, {"a/", -1, 0}, {"c/", 1, 2}, {"C/", -1, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(rbpWalkHistory(rbh_rbp, CString(c.strCurrent), CString(""), c.iStep), c.iExpected) << c.strCurrent;
    EXPECT_EQ(HistoryPaths(rbh_rbp.rbp_auvdHistory), std::vector<std::string>({"a/", "b/", "c/"}));
  }
}

TEST_F(ResourceBrowserHistoryTest, WalkingBackFromOutsideRecordsTheFolderAndForwardFromOutsideDoesNothing) {
  Visit(rbh_rbp, {"a/", "b/"});
  // The forward step has to be tried first, because the backward step below adds "x/" to the list.
  // Going back puts "x/" at index 2 and returns 1, the entry before it.
  EXPECT_EQ(rbpWalkHistory(rbh_rbp, CString("x/"), CString("X"), 1), -1);
  EXPECT_EQ(HistoryPaths(rbh_rbp.rbp_auvdHistory), std::vector<std::string>({"a/", "b/"}));
  EXPECT_EQ(rbpWalkHistory(rbh_rbp, CString("x/"), CString("X"), -1), 1);
  EXPECT_EQ(HistoryPaths(rbh_rbp.rbp_auvdHistory), std::vector<std::string>({"a/", "b/", "x/"}));
  EXPECT_STREQ(rbh_rbp.rbp_auvdHistory[2].uvd_strName.ConstData(), "X");

  // An empty history records nothing; with room for one entry there is nothing before the recorded one.
  CResourceBrowserPreferences rbpEmpty;
  EXPECT_EQ(rbpWalkHistory(rbpEmpty, CString("x/"), CString(""), -1), -1);
  EXPECT_EQ(rbpEmpty.rbp_auvdHistory.Count(), 0);
  CResourceBrowserPreferences rbpOne;
  rbpOne.rbp_iMaxHistoryDirectories = 1;
  Visit(rbpOne, {"a/"});
  // Recording "x/" pushes out "a/" and leaves it at index 0, so the answer is -1 although the list
  // has changed.
  EXPECT_EQ(rbpWalkHistory(rbpOne, CString("x/"), CString(""), -1), -1);
  EXPECT_EQ(HistoryPaths(rbpOne.rbp_auvdHistory), std::vector<std::string>({"x/"}));
}

TEST_F(ResourceBrowserHistoryTest, AFavouriteAddedTwiceIsTwoEntriesAndRemovalTakesTheFirst) {
  rbpAddFavorite(rbh_rbp, CString("Art/"), CString("First"));
  rbpAddFavorite(rbh_rbp, CString("Art/"), CString("Second"));
  ASSERT_EQ(rbh_rbp.rbp_auvdFavorites.Count(), 2);
  EXPECT_TRUE(rbpRemoveFavorite(rbh_rbp, CString("ART/")));
  ASSERT_EQ(rbh_rbp.rbp_auvdFavorites.Count(), 1);
  EXPECT_STREQ(rbh_rbp.rbp_auvdFavorites[0].uvd_strName.ConstData(), "Second");
  EXPECT_FALSE(rbpRemoveFavorite(rbh_rbp, CString("Other/")));

  rbpAddFavorite(rbh_rbp, CString("Sounds/"), CString("Second"));
  // Both remaining favourites are named "Second". The match ignores case and takes the earlier
  // one, "Art/", so "Sounds/" is left.
  EXPECT_TRUE(rbpRemoveNamedFavorite(rbh_rbp, CString("second")));
  EXPECT_EQ(HistoryPaths(rbh_rbp.rbp_auvdFavorites), std::vector<std::string>({"Sounds/"}));
  EXPECT_FALSE(rbpRemoveNamedFavorite(rbh_rbp, CString("")));
}

TEST_F(ResourceBrowserHistoryTest, AFullFavouriteListDropsItsOldestAndALimitOfZeroKeepsOne) {
  rbh_rbp.rbp_iMaxFavouriteDirectories = 2;
  for (const char *str : {"a/", "b/", "c/"}) rbpAddFavorite(rbh_rbp, CString(str), CString(""));
  EXPECT_EQ(HistoryPaths(rbh_rbp.rbp_auvdFavorites), std::vector<std::string>({"b/", "c/"}));
  // Lowering the field trims nothing by itself. The next add stores the limit back as 1 and drops
  // both "b/" and "c/" to make room for "d/".
  rbh_rbp.rbp_iMaxFavouriteDirectories = 0;
  rbpAddFavorite(rbh_rbp, CString("d/"), CString(""));
  EXPECT_EQ(rbh_rbp.rbp_iMaxFavouriteDirectories, 1);
  EXPECT_EQ(HistoryPaths(rbh_rbp.rbp_auvdFavorites), std::vector<std::string>({"d/"}));
}

// Answers TRUE for the entries to keep. The length is tested first because one of the visited
// paths is empty and has no first character.
BOOL KeepUpper(const CString &strPath) { return strPath.Length() > 0 && strPath.GetChar(0) >= 'A' && strPath.GetChar(0) <= 'Z'; }

TEST_F(ResourceBrowserHistoryTest, DroppingEntriesKeepsTheOrderOfTheOthers) {
  // "b/" and the empty path are neighbours, so a loop that moves on by one after a removal would
  // skip the second of them.
  Visit(rbh_rbp, {"A/", "b/", "", "C/", "d/", "E/"});
  rbpDropEntries(rbh_rbp.rbp_auvdHistory, &KeepUpper);
  EXPECT_EQ(HistoryPaths(rbh_rbp.rbp_auvdHistory), std::vector<std::string>({"A/", "C/", "E/"}));
}

} // namespace
