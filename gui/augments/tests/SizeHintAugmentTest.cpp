// Size hints: the stored hint and its getters, and a row of composed coordinates laid out by them.

#include "gui/augments/SizeHintAugment.h"

#include "core/base/Memory.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"

#include <gtest/gtest.h>

namespace {

class SizeHints : public CAugmentTest {};

TEST_F(SizeHints, AFixedHintTurnsWeightedAndTheOtherGetterReports) {
  CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 10, 10});
  ISizeHintAugment *pisha = ISizeHintAugment::Attach(pgn, 0);
  ASSERT_NE(pisha, nullptr);
  EXPECT_EQ(ISizeHintAugment::Find(pgn), pisha);
  EXPECT_EQ(pisha->GetHintType(), SHT_FIXED);
  EXPECT_EQ(pisha->GetFixedSize(), 0);

  pisha->SetFixedSize(78);
  pisha->SetWeight(2.5f);
  EXPECT_EQ(pisha->GetHintType(), SHT_WEIGHTED);
  EXPECT_EQ(pisha->GetWeight(), 2.5f);
  EXPECT_EQ(static_cast<CSizeHintAugment *>(pisha->goi_pgo)->sha_slFixedSize, 78) << "the size stays stored";
  {
    CGuardWatch gw;
    EXPECT_EQ(pisha->GetFixedSize(), 0);
    EXPECT_EQ(gw.Count(), 1);
  }
  pisha->SetFixedSize(5);
  {
    CGuardWatch gw;
    EXPECT_EQ(pisha->GetWeight(), 0.0f);
    EXPECT_EQ(pisha->GetFixedSize(), 5);
    EXPECT_EQ(gw.Count(), 1);
  }
}

TEST_F(SizeHints, ASecondHintOrANullNodeIsRefused) {
  CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 10, 10});
  ISizeHintAugment *pisha = ISizeHintAugment::Attach(pgn, 12);
  CGuardWatch gw;
  EXPECT_EQ(ISizeHintAugment::Attach(pgn, 40), nullptr);
  EXPECT_EQ(ISizeHintAugment::Attach(nullptr, 40), nullptr);
  EXPECT_GE(gw.Count(), 1);
  EXPECT_EQ(ISizeHintAugment::Find(pgn), pisha);
  EXPECT_EQ(pisha->GetFixedSize(), 12);
}

TEST_F(SizeHints, AForeignInterfaceIsReportedAndAnswersMinusOne) {
  // An interface that no augment stands behind.
  ISizeHintAugment *pisha = memNew<ISizeHintAugment>();
  CGuardWatch gw;
  EXPECT_EQ(pisha->GetHintType(), -1);
  EXPECT_EQ(pisha->GetFixedSize(), -1);
  EXPECT_EQ(pisha->GetWeight(), -1.0f);
  pisha->SetFixedSize(3);
  EXPECT_EQ(gw.Count(), 4);
  memDelete(pisha);
}

// Three 78-pixel buttons between two spacers of weight 1.0 in 400 pixels: the buttons take 234, each spacer
// (400 - 234) / 2 = 83, so the buttons start at 83, 161 and 239 and the right spacer at 317.
TEST_F(SizeHints, AButtonRowIsCentredByItsSpacers) {
  CGuiNode *pgnRow = Node("Row", nullptr, Box2l{0, 0, 400, 20});
  struct Case {
    const char *strName;
    SLONG slFixed; // -1 for a spacer of weight 1.0
    Box2l boxExpected;
  };
  const Case acase[] = {
      {"Left", -1, {0, 0, 83, 20}},  {"Yes", 78, {83, 0, 161, 20}},    {"No", 78, {161, 0, 239, 20}},
      {"Cancel", 78, {239, 0, 317, 20}}, {"Right", -1, {317, 0, 400, 20}},
  };
  CGuiNode *apgn[5];
  INDEX i = 0;
  for (const Case &c : acase) {
    CGuiNode *pgn = Node(c.strName, pgnRow, Box2l{0, 0, 1, 1});
    guiSetRelativeRect(pgn, gnrComposed());
    ISizeHintAugment *pisha = ISizeHintAugment::Attach(pgn, c.slFixed < 0 ? 0 : c.slFixed);
    if (c.slFixed < 0) pisha->SetWeight(1.0f);
    apgn[i++] = pgn;
  }
  // A node without a hint takes no room in the row.
  Node("Unhinted", pgnRow, Box2l{0, 0, 5, 5});
  StepUntilIdle();
  for (INDEX j = 0; j < 5; j++) {
    SCOPED_TRACE(acase[j].strName);
    EXPECT_EQ(guiGetAbsoluteBox(apgn[j]), acase[j].boxExpected);
  }

  // A hidden button leaves the row: the two left share 400 - 156 = 244 as 122 each.
  guiHideNode(apgn[3]);
  guiInvalidateNodeLayout(pgnRow);
  StepUntilIdle();
  EXPECT_EQ(guiGetAbsoluteBox(apgn[0]), (Box2l{0, 0, 122, 20}));
  EXPECT_EQ(guiGetAbsoluteBox(apgn[2]), (Box2l{200, 0, 278, 20}));
  EXPECT_EQ(guiGetAbsoluteBox(apgn[4]), (Box2l{278, 0, 400, 20}));
}

} // namespace
