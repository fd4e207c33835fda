// Idle handlers: the one idle callback they share, the order of the list after a removal, what a pass does
// when handlers come and go during it, and the change notifiers over a counter, a float and a text.

#include "core/base/String.h"
#include "gui/core/EngineGui.h"
#include "gui/core/IdleHandlers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A handler that writes its name into a shared journal on every call and may then do one thing to the list.
class CJournalHandler : public CIdleHandler {
public:
  CJournalHandler(std::string *pstrJournal, char chName) : jh_pstrJournal(pstrJournal), jh_chName(chName) {}
  ULONG OnIdle() override {
    *jh_pstrJournal += jh_chName;
    if (jh_pfAction != nullptr) jh_pfAction(this);
    return 1;
  }
  std::string *jh_pstrJournal;
  char jh_chName;
  void (*jh_pfAction)(CJournalHandler *pjh) = nullptr;
  CIdleHandler *jh_pihOther = nullptr;
  std::unique_ptr<CJournalHandler> *jh_ppjhOwned = nullptr;
};

// Every test leaves the list as it found it; this one starts from an empty list.
class IdleHandlersTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(guiCountIdleHandlers(), 0); }
  void TearDown() override { EXPECT_EQ(guiCountIdleHandlers(), 0); }

  std::string ih_strJournal;
};

std::string ListOrder() {
  std::string str;
  for (INDEX i = 0; i < guiCountIdleHandlers(); i++) {
    str += static_cast<CJournalHandler *>(guiGetIdleHandler(i))->jh_chName;
  }
  return str;
}

TEST_F(IdleHandlersTest, TheFirstRegistrationInstallsTheOneIdleCallbackAndLaterOnesNone) {
  // Another test of this process may have installed it already: at most one callback comes, and a step runs
  // each handler once, which a second installation would make twice.
  const INDEX ctBefore = guiCountIdleCallbacks();
  CJournalHandler jhA(&ih_strJournal, 'A');
  jhA.Register();
  const INDEX ctAfterFirst = guiCountIdleCallbacks();
  EXPECT_LE(ctAfterFirst - ctBefore, 1);
  CJournalHandler jhB(&ih_strJournal, 'B');
  jhB.Register();
  EXPECT_EQ(guiCountIdleCallbacks(), ctAfterFirst);
  guiRunIdleCallbacks();
  EXPECT_EQ(ih_strJournal, "AB");

  // Emptied and filled again: still the one callback.
  jhA.Unregister();
  jhB.Unregister();
  ih_strJournal.clear();
  guiRunIdleCallbacks();
  EXPECT_EQ(ih_strJournal, "");
  jhA.Register();
  EXPECT_EQ(guiCountIdleCallbacks(), ctAfterFirst);
  guiRunIdleCallbacks();
  EXPECT_EQ(ih_strJournal, "A");
  jhA.Unregister();
}

TEST_F(IdleHandlersTest, UnregisteringMovesTheLastHandlerIntoTheGap) {
  CJournalHandler jhA(&ih_strJournal, 'A'), jhB(&ih_strJournal, 'B'), jhC(&ih_strJournal, 'C');
  jhA.Register();
  jhB.Register();
  jhC.Register();
  EXPECT_EQ(jhA.Unregister(), 2);
  EXPECT_FALSE(jhA.IsRegistered());
  EXPECT_EQ(ListOrder(), "CB");
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(ih_strJournal, "CB");
  // A stranger changes nothing; the last one leaves without a move.
  EXPECT_EQ(jhA.Unregister(), 2);
  EXPECT_EQ(jhB.Unregister(), 1);
  EXPECT_EQ(ListOrder(), "C");
  jhC.Unregister();
}

TEST_F(IdleHandlersTest, RegisteringARegisteredHandlerChangesNothing) {
  CJournalHandler jhA(&ih_strJournal, 'A');
  jhA.Register();
  jhA.Register();
  EXPECT_EQ(guiCountIdleHandlers(), 1);
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(ih_strJournal, "A");
  // Once out, it is out: no second entry is left behind to be called after its end.
  EXPECT_EQ(jhA.Unregister(), 0);
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(ih_strJournal, "A");
}

TEST_F(IdleHandlersTest, ADestroyedHandlerLeavesTheListAndAnUnregisteredOneTouchesNothing) {
  CJournalHandler jhA(&ih_strJournal, 'A');
  jhA.Register();
  {
    CJournalHandler jhNever(&ih_strJournal, 'N');
  }
  EXPECT_EQ(ListOrder(), "A");
  {
    CJournalHandler jhB(&ih_strJournal, 'B');
    jhB.Register();
    EXPECT_EQ(ListOrder(), "AB");
  }
  EXPECT_EQ(ListOrder(), "A");
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(ih_strJournal, "A");
  jhA.Unregister();
}

// Changes of the list made by a handler during a pass: (handler that acts, what it does) and the calls of
// that pass and of the next one. A removed handler is never called after its removal; a newcomer waits.
TEST_F(IdleHandlersTest, APassNeverCallsAHandlerRemovedDuringItAndNewcomersWaitForTheNext) {
  struct Case {
    const char *strWhat;
    void (*pfAction)(CJournalHandler *pjh);
    const char *strFirstPass;
    const char *strSecondPass;
    bool bOtherIsD; // the other handler is D (not registered) instead of C
  };
  const Case acase[] = {
      {"A unregisters C, which has not run yet", [](CJournalHandler *pjh) { pjh->jh_pihOther->Unregister(); },
       "AB", "AB", false},
      {"A unregisters itself", [](CJournalHandler *pjh) { pjh->Unregister(); }, "ABC", "CB", false},
      {"A registers D", [](CJournalHandler *pjh) { pjh->jh_pihOther->Register(); }, "ABC", "ABCD", true},
      {"A destroys C", [](CJournalHandler *pjh) { pjh->jh_ppjhOwned->reset(); }, "AB", "AB", false},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    std::string strJournal;
    CJournalHandler jhA(&strJournal, 'A'), jhB(&strJournal, 'B'), jhD(&strJournal, 'D');
    auto pjhC = std::make_unique<CJournalHandler>(&strJournal, 'C');
    jhA.Register();
    jhB.Register();
    pjhC->Register();
    jhA.jh_pfAction = c.pfAction;
    jhA.jh_pihOther = c.bOtherIsD ? static_cast<CIdleHandler *>(&jhD) : pjhC.get();
    jhA.jh_ppjhOwned = &pjhC;
    guiCallIdleHandlers(nullptr);
    EXPECT_EQ(strJournal, c.strFirstPass);
    strJournal.clear();
    jhA.jh_pfAction = nullptr;
    guiCallIdleHandlers(nullptr);
    EXPECT_EQ(strJournal, c.strSecondPass);
    jhA.Unregister();
    jhB.Unregister();
    jhD.Unregister();
    pjhC.reset();
  }
}

// A notifier's journal of callback calls: the name of each callback as it runs.
struct CNotifyJournal {
  std::string nj_str;
};
void FirstCallback(void *pArgument) { static_cast<CNotifyJournal *>(pArgument)->nj_str += '1'; }
void SecondCallback(void *pArgument) { static_cast<CNotifyJournal *>(pArgument)->nj_str += '2'; }

template <class T> void Watch(CIdleChangeNotifier<T> &icn, const T *pValue, CNotifyJournal &nj) {
  icn.icn_pValue = pValue;
  icn.icn_tLastValue = *pValue;
  icn.AddCallback(&FirstCallback, &nj);
  icn.AddCallback(&SecondCallback, &nj);
}

TEST(IdleChangeNotifierTest, ACounterFiresOnceOnTheStepAfterItChangedAndNotForAChangeUndoneBetweenSteps) {
  ULONG ulCounter = 5;
  CNotifyJournal nj;
  CIdleChangeNotifier<ULONG> icn;
  Watch(icn, &ulCounter, nj);
  icn.Register();
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(nj.nj_str, "") << "registering does not fire";

  ulCounter = 6;
  EXPECT_EQ(icn.OnIdle(), 1u);
  EXPECT_EQ(nj.nj_str, "12") << "the callbacks in the order they were added";
  EXPECT_EQ(icn.OnIdle(), 0u);
  EXPECT_EQ(nj.nj_str, "12");

  // 6, 5, 6 between two steps: no change seen; several changes between two steps are one.
  ulCounter = 5;
  ulCounter = 6;
  EXPECT_EQ(icn.OnIdle(), 0u);
  ulCounter = 7;
  ulCounter = 8;
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(nj.nj_str, "1212");
  EXPECT_EQ(icn.icn_tLastValue, 8u);
  icn.Unregister();
}

TEST(IdleChangeNotifierTest, ATextFiresForADifferentTextButNotForADifferentCase) {
  CString strWatched = "abc";
  CNotifyJournal nj;
  CIdleChangeNotifier<CString> icn;
  Watch(icn, &strWatched, nj);
  strWatched = "ABC";
  EXPECT_EQ(icn.OnIdle(), 0u);
  EXPECT_EQ(nj.nj_str, "");
  strWatched = "abd";
  EXPECT_EQ(icn.OnIdle(), 1u);
  EXPECT_EQ(nj.nj_str, "12");
  EXPECT_STREQ(icn.icn_tLastValue.ConstData(), "abd");
}

TEST(IdleChangeNotifierTest, AFloatThatIsNaNFiresOnEveryStep) {
  FLOAT fWatched = 1.5f;
  CNotifyJournal nj;
  CIdleChangeNotifier<FLOAT> icn;
  Watch(icn, &fWatched, nj);
  EXPECT_EQ(icn.OnIdle(), 0u);
  fWatched = std::numeric_limits<FLOAT>::quiet_NaN();
  EXPECT_EQ(icn.OnIdle(), 1u);
  EXPECT_EQ(icn.OnIdle(), 1u);
  EXPECT_EQ(icn.OnIdle(), 1u);
  EXPECT_EQ(nj.nj_str, "121212");
  // Back to a number: one more call for the change from NaN, then quiet.
  fWatched = 2.0f;
  EXPECT_EQ(icn.OnIdle(), 1u);
  EXPECT_EQ(icn.OnIdle(), 0u);
}

TEST(IdleChangeNotifierTest, ANotifierWithoutAValueNeverFires) {
  CNotifyJournal nj;
  CIdleChangeNotifier<INDEX> icn;
  icn.AddCallback(&FirstCallback, &nj);
  icn.Register();
  for (INDEX i = 0; i < 3; i++) EXPECT_EQ(icn.OnIdle(), 0u);
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(nj.nj_str, "");
  // Destroyed while registered: it leaves the list.
}

// The owner of a notifier that a callback closes: the callbacks after it are not run on a freed notifier.
struct CClosingOwner {
  ULONG co_ulCounter = 0;
  std::unique_ptr<CIdleChangeNotifier<ULONG>> co_picn;
  std::string co_strJournal;
};
void CloseOwner(void *pArgument) {
  CClosingOwner *pco = static_cast<CClosingOwner *>(pArgument);
  pco->co_strJournal += 'c';
  pco->co_picn.reset();
}
void NoteCall(void *pArgument) { static_cast<CClosingOwner *>(pArgument)->co_strJournal += 'n'; }

TEST(IdleChangeNotifierTest, ACallbackThatDestroysTheNotifierEndsTheCalls) {
  CClosingOwner co;
  co.co_picn = std::make_unique<CIdleChangeNotifier<ULONG>>();
  co.co_picn->icn_pValue = &co.co_ulCounter;
  co.co_picn->AddCallback(&NoteCall, &co);
  co.co_picn->AddCallback(&CloseOwner, &co);
  co.co_picn->AddCallback(&NoteCall, &co);
  co.co_picn->Register();
  co.co_ulCounter = 1;
  guiCallIdleHandlers(nullptr);
  EXPECT_EQ(co.co_strJournal, "nc");
  EXPECT_EQ(co.co_picn, nullptr);
  EXPECT_EQ(guiCountIdleHandlers(), 0);
}

} // namespace
