#include "GuiTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/core/ActionJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// An entry that counts its deletions by its number.
class CGtJournalAction : public CJournalAction {
  MD_DECLARE_CLASS(CGtJournalAction)
public:
  INDEX ja_iNumber = 0;
  ~CGtJournalAction() override;
  void Undo() override {}
  void Redo() override {}
};

MD_MODULE("GuiCoreTest");

MD_BEGIN_CLASS(CGtJournalAction, CJournalAction, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

std::vector<INDEX> &Deleted() {
  static std::vector<INDEX> s_ai;
  return s_ai;
}

CGtJournalAction *Action(INDEX iNumber) {
  CGtJournalAction *pja = memNew<CGtJournalAction>();
  pja->ja_iNumber = iNumber;
  return pja;
}

class ActionJournalTest : public ::testing::Test {
protected:
  void SetUp() override {
    gtRegisterClasses();
    Deleted().clear();
  }
};

TEST_F(ActionJournalTest, GroupsCountChangesAndDropTheOldestBeyondTheLimit) {
  CActionJournal aj;
  // An entry without a group is deleted at once and still counts.
  aj.Add(Action(100));
  EXPECT_EQ(Deleted(), std::vector<INDEX>({100}));
  EXPECT_EQ(aj.GetChangeCount(), 1);
  // An empty group is dropped when it closes: one change to open it, one to drop it.
  aj.Begin();
  aj.End("Nothing", 7);
  EXPECT_EQ(aj.GetClosedGroupCount(), 0);
  EXPECT_EQ(aj.GetChangeCount(), 3);
  // 257 groups of one entry: the 257th close drops the first group with its entry.
  for (INDEX i = 0; i < 257; i++) {
    aj.Begin();
    aj.Add(Action(i));
    aj.End("Text inserted", ULONG(i));
  }
  EXPECT_EQ(Deleted(), std::vector<INDEX>({100, 0}));
  EXPECT_EQ(aj.GetClosedGroupCount(), 256);
  EXPECT_EQ(aj.GetClosedGroup(0).g_ulData, 1UL);
  EXPECT_EQ(aj.GetClosedGroup(255).g_ulData, 256UL);
  EXPECT_EQ(aj.GetChangeCount(), 3 + 2 * 257);
  // Opening while a group is open closes it first.
  aj.Begin();
  aj.Add(Action(300));
  aj.Begin();
  EXPECT_EQ(aj.GetClosedGroupCount(), 256);
  EXPECT_EQ(aj.GetClosedGroup(255).g_ulData, 0UL);
  EXPECT_EQ(Deleted(), std::vector<INDEX>({100, 0, 1}));
}

TEST_F(ActionJournalTest, TheRingDropsTheOldestGroupWholeBeforeWritingOverItsSlots) {
  struct Case {
    const char *strWhat;
    ULONG ctSlots;
    std::vector<INDEX> actGroups; // entries of each group, the last one left open
    std::vector<INDEX> aiDeleted; // entry numbers deleted, numbered from 0 across the groups
    INDEX ctClosedLeft;
    INDEX ctOpenEntries;
  };
  const Case cases[] = {
      {"no wrap", 8, {3, 5}, {}, 1, 5},
      // The second group's fourth entry comes round to slot 0, which the first group holds.
      {"wrapping onto a closed group", 8, {5, 5}, {0, 1, 2, 3, 4}, 0, 5},
      {"wrapping onto the older of two", 8, {3, 3, 4}, {0, 1, 2}, 1, 4},
      // A group that alone fills the ring gives up its own oldest entries.
      {"one group larger than the ring", 4, {6}, {0, 1}, 0, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    Deleted().clear();
    INDEX ctEntries = 0;
    {
      CActionJournal aj(c.ctSlots, 256);
      for (size_t iGroup = 0; iGroup < c.actGroups.size(); iGroup++) {
        aj.Begin();
        for (INDEX i = 0; i < c.actGroups[iGroup]; i++) aj.Add(Action(ctEntries++));
        if (iGroup + 1 < c.actGroups.size()) aj.End("Text inserted", 0);
      }
      EXPECT_EQ(Deleted(), c.aiDeleted);
      EXPECT_EQ(aj.GetClosedGroupCount(), c.ctClosedLeft);
      EXPECT_EQ(aj.GetOpenGroup().g_ctEntries, c.ctOpenEntries);
    }
    // The rest went with the journal: over its life every entry was deleted exactly once.
    std::vector<INDEX> aiAll = Deleted();
    std::sort(aiAll.begin(), aiAll.end());
    std::vector<INDEX> aiExpected;
    for (INDEX i = 0; i < ctEntries; i++) aiExpected.push_back(i);
    EXPECT_EQ(aiAll, aiExpected);
  }
}

TEST_F(ActionJournalTest, TheGuiJournalTakesNullEntries) {
  const INDEX ctBefore = guiGetJournalChangeCount();
  guiBeginJournalAction();
  guiAddNullJournalEntry();
  guiEndJournalAction("Text inserted", 1);
  EXPECT_EQ(guiGetJournalChangeCount(), ctBefore + 2);
}

} // namespace

CGtJournalAction::~CGtJournalAction() { Deleted().push_back(ja_iNumber); }
