/*
 * One list of per-frame callbacks is put through registering, removing and running, including a
 * callback that registers another while a pass runs. The recorder appends its argument to a shared
 * vector, so the vector shows which pairs ran and in what order.
 */
#include "core/io/FrameCallbacks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<ULONG> g_aulCalls;

void Record(ULONG ulArgument) { g_aulCalls.push_back(ulArgument); }
void AddRecord(ULONG ulArgument) { sysAddPerFrameCallback(&Record, ulArgument); }

} // namespace

TEST(FrameCallbacksTest, RunInListOrderAndRemoveOnlyTheFirstMatch) {
  g_aulCalls.clear();
  const INDEX ctBefore = sysGetPerFrameCallbackCount();
  sysAddPerFrameCallback(&Record, 1);
  sysAddPerFrameCallback(&Record, 2);
  sysAddPerFrameCallback(&Record, 1);
  sysAddPerFrameCallback(&AddRecord, 7);
  // The list reads 1, 2, 1, then AddRecord. Dropping the first 1 leaves 2 ahead of 1.
  sysRemovePerFrameCallback(&Record, 1);
  sysRemovePerFrameCallback(&Record, 5); // not in the list: nothing happens
  EXPECT_EQ(sysGetPerFrameCallbackCount(), ctBefore + 3);

  // The pair that a callback adds runs from the next pass on.
  sysRunPerFrameCallbacks();
  EXPECT_EQ(g_aulCalls, (std::vector<ULONG>{2, 1}));
  g_aulCalls.clear();
  sysRunPerFrameCallbacks();
  EXPECT_EQ(g_aulCalls, (std::vector<ULONG>{2, 1, 7}));

  sysRemovePerFrameCallback(&AddRecord, 7);
  // Both passes ran AddRecord, so Record with 7 is listed twice.
  for (int i = 0; i < 2; i++) sysRemovePerFrameCallback(&Record, 7);
  sysRemovePerFrameCallback(&Record, 2);
  sysRemovePerFrameCallback(&Record, 1);
  EXPECT_EQ(sysGetPerFrameCallbackCount(), ctBefore);
  g_aulCalls.clear();
  sysRunPerFrameCallbacks();
  EXPECT_TRUE(g_aulCalls.empty());
}
