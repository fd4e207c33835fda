/*
 * Checks how the state inside CEditTimer reports its changes. Set alone tells nobody;
 * guiCallIdleHandlers runs the step that notices a changed value and calls Listen. A listening
 * test passes a ListenerLog as the object, whose ll_pet must be set before that step because
 * Listen reads the state through it.
 */
#include "core/base/Memory.h"
#include "core/meta/TypeTable.h"
#include "editor/EditTimer.h"
#include "editor/tests/EditorToolsTestSupport.h"
#include "gui/core/IdleHandlers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class EditTimer : public CEditorFixture {};

// What each call of the listener saw, and what it sets the state to on its first call (none: -1).
struct ListenerLog {
  CEditTimer *ll_pet = nullptr;
  std::vector<EditTimerState> ll_aetsSeen;
  INDEX ll_iSetOnFirstCall = -1;
};

void Listen(void *pObject) {
  ListenerLog &ll = *static_cast<ListenerLog *>(pObject);
  ll.ll_aetsSeen.push_back(ll.ll_pet->et_wvState.Get());
  // The push above makes the size 1 only on the first call, so the state is set at most once; -1
  // skips this.
  if (ll.ll_aetsSeen.size() == 1 && ll.ll_iSetOnFirstCall >= 0) {
    ll.ll_pet->et_wvState.Set(EditTimerState(ll.ll_iSetOnFirstCall));
    // The change made inside the call does not reach the listener again in the same step.
    ll.ll_pet->et_wvState.OnValueChanged();
  }
}

TEST_F(EditTimer, ANewTimerIsPausedWithThreeEqualStampsAndShowsItsStateThroughItsSource) {
  CEditTimer et;
  EXPECT_EQ(et.et_wvState.Get(), ETS_PAUSE);
  EXPECT_EQ(et.et_tmStamps[0].value, et.et_tmStamps[1].value);
  EXPECT_EQ(et.et_tmStamps[1].value, et.et_tmStamps[2].value);
  CDataSource *pds = et.et_wvState.GetSource();
  ASSERT_EQ(pds->GetObjectCount(), 1);
  const CMetaPointer mp = pds->GetObject(0);
  EXPECT_EQ(mp.mp_pdtDataType, mdtFindTypeByName("EditTimerState"));
  EXPECT_EQ(mp.mp_pObject, &et.et_wvState.Get());
  EXPECT_EQ(pds->GetObject(1).mp_pObject, nullptr);
  EXPECT_EQ(pds->GetObject(-1).mp_pObject, nullptr);
  // Nobody listens: nothing is checked on idle steps.
  EXPECT_FALSE(et.et_wvState.IsChecking());
}

TEST_F(EditTimer, AChangeIsToldOnceOnTheNextIdleStepAndAChangeUndoneBeforeItIsNoChange) {
  CEditTimer et;
  ListenerLog ll;
  ll.ll_pet = &et;
  const INDEX ctBefore = guiCountIdleHandlers();
  et.et_wvState.AddListener(&ll, &Listen);
  EXPECT_EQ(guiCountIdleHandlers(), ctBefore + 1);
  et.et_wvState.Set(ETS_FORWARD);
  et.et_wvState.Set(ETS_REVERSE);
  // Back at the state the timer had when the listener was added, so the step below finds no
  // difference and the log stays empty.
  et.et_wvState.Set(ETS_PAUSE);
  guiCallIdleHandlers(nullptr);
  EXPECT_TRUE(ll.ll_aetsSeen.empty());
  et.et_wvState.Set(ETS_REVERSE);
  et.et_wvState.Set(ETS_FORWARD);
  guiCallIdleHandlers(nullptr);
  // No Set lies between these two steps, so the second one must add no entry.
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(ll.ll_aetsSeen, (std::vector<EditTimerState>{ETS_FORWARD}));
}

TEST_F(EditTimer, AListenerThatSetsTheStateIsNotReenteredAndHearsOfItOnTheNextStep) {
  CEditTimer et;
  ListenerLog ll;
  ll.ll_pet = &et;
  ll.ll_iSetOnFirstCall = ETS_REVERSE;
  et.et_wvState.AddListener(&ll, &Listen);
  et.et_wvState.Set(ETS_FORWARD);
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(ll.ll_aetsSeen, (std::vector<EditTimerState>{ETS_FORWARD}));
  // REVERSE was set during the previous step's call and differs from the FORWARD already told, so
  // this step reports it.
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(ll.ll_aetsSeen, (std::vector<EditTimerState>{ETS_FORWARD, ETS_REVERSE}));
}

TEST_F(EditTimer, ADeletedTimerLeavesTheIdleStepsAndIsNeverCalledAgain) {
  const INDEX ctBefore = guiCountIdleHandlers();
  ListenerLog ll;
  CEditTimer *pet = memNew<CEditTimer>();
  ll.ll_pet = pet;
  pet->et_wvState.AddListener(&ll, &Listen);
  pet->et_wvState.Set(ETS_FORWARD);
  // From here ll_pet dangles; a handler left behind would make Listen read a destroyed timer,
  // hence the count check and the extra step.
  memDelete(pet);
  EXPECT_EQ(guiCountIdleHandlers(), ctBefore);
  guiCallIdleHandlers(nullptr);
  EXPECT_TRUE(ll.ll_aetsSeen.empty());
}

} // namespace
