/*
 * Checks event subscription and dispatch on GUI objects: which entries are called, how their
 * answers combine, and when unsubscribed entries really leave the lists. Unsubscribing only marks
 * an entry, and a dispatch removes marked entries once the outermost one has ended, so the tests
 * compare entry counts before and after a dispatch. The first test is driven by scripted entries
 * that share one harness; each entry is its own callback context and journals its call there. The
 * others use plain functions with fixed answers. Answers are separate bits, so the OR that a
 * dispatch returns shows who replied.
 */
#include "GuiTestSupport.h"

#include "core/base/Memory.h"
#include "gui/core/EventCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What an entry's callback does after journalling its number.
enum EAction {
  ACT_NONE,
  ACT_UNSUBSCRIBE_SELF,
  ACT_UNSUBSCRIBE_OTHER, // the entry numbered by iTarget
  ACT_SUBSCRIBE_NEW,     // an entry numbered by iTarget that answers 4
  ACT_SEND_AGAIN,        // the same event once more, from inside the dispatch
};

struct CScriptedEntry;

// One dispatch case: entries subscribed in order, then one dispatch of "Event.Close".
struct CDispatchHarness {
  CGtObject *dh_pgto = nullptr;
  std::vector<INDEX> dh_aiCalled;
  // Holds every entry of the case, including one created inside a callback, so the deletion loop
  // at the end of the case reaches them all.
  std::vector<CScriptedEntry *> dh_apEntries;
  // Lets only the first ACT_SEND_AGAIN call send; the nested dispatch calls the same entry again
  // and would otherwise recurse without end.
  BOOL dh_bSentAgain = FALSE;
  INDEX dh_ctEntriesSeenInside = -1;
};

// The entry's address is the context it subscribes with, so no two entries are equal to
// guiUnsubscribeEvent even though they share ScriptedCallback. The entry must stay alive as long
// as a dispatch can still call it.
struct CScriptedEntry {
  CDispatchHarness *se_pdh;
  INDEX se_iNumber;
  const char *se_strEvent;
  INDEX se_iAnswer;
  EAction se_eAction;
  // Read only by ACT_UNSUBSCRIBE_OTHER and ACT_SUBSCRIBE_NEW; the other actions ignore it.
  INDEX se_iTarget;
};

INDEX ScriptedCallback(void *pContext, CGuiObject *pgoSender);

void Subscribe(CDispatchHarness &dh, CScriptedEntry *pse) {
  guiSubscribeEvent(dh.dh_pgto, IDENT(pse->se_strEvent), pse, &ScriptedCallback);
}

// Returns null for an unknown number. ACT_UNSUBSCRIBE_OTHER uses the result unchecked, so a case's
// iTarget must name an entry already on the list.
CScriptedEntry *EntryNumbered(CDispatchHarness &dh, INDEX iNumber) {
  for (CScriptedEntry *pse : dh.dh_apEntries) {
    if (pse->se_iNumber == iNumber) return pse;
  }
  return nullptr;
}

INDEX ScriptedCallback(void *pContext, CGuiObject *pgoSender) {
  CScriptedEntry *pse = static_cast<CScriptedEntry *>(pContext);
  CDispatchHarness &dh = *pse->se_pdh;
  // Journalled before the action runs, so the calls of a nested dispatch come after the call that
  // started it.
  dh.dh_aiCalled.push_back(pse->se_iNumber);
  switch (pse->se_eAction) {
  case ACT_NONE:
    break;
  case ACT_UNSUBSCRIBE_SELF:
    guiUnsubscribeEvent(pgoSender, IDENT(pse->se_strEvent), pse, &ScriptedCallback);
    break;
  case ACT_UNSUBSCRIBE_OTHER: {
    CScriptedEntry *pseOther = EntryNumbered(dh, pse->se_iTarget);
    guiUnsubscribeEvent(pgoSender, IDENT(pseOther->se_strEvent), pseOther, &ScriptedCallback);
    break;
  }
  case ACT_SUBSCRIBE_NEW: {
    // The new entry subscribes to the event being dispatched and lands behind the existing ones,
    // so the running dispatch still reaches it: answers 1, 2 and then 4 give 7.
    CScriptedEntry *pseNew = new CScriptedEntry{&dh, pse->se_iTarget, "Event.Close", 4, ACT_NONE, 0};
    dh.dh_apEntries.push_back(pseNew);
    Subscribe(dh, pseNew);
    break;
  }
  case ACT_SEND_AGAIN:
    if (!dh.dh_bSentAgain) {
      dh.dh_bSentAgain = TRUE;
      guiSendEvent(pgoSender, IDENT("Event.Close"));
      // The inner dispatch ended inside the outer one: nothing is purged yet.
      dh.dh_ctEntriesSeenInside = CGuiObject::GetICEHolder(pgoSender)->iceh_csice.Count();
    }
    break;
  }
  // The answer counts even when the entry has just unsubscribed itself: 1 from the removed entry
  // and 2 from the next still give 3.
  return pse->se_iAnswer;
}

class EventCallbacksTest : public ::testing::Test {
protected:
  void SetUp() override { gtRegisterClasses(); }
  // Deletes the objects the tests handed to CGuiObject::Destroy.
  void TearDown() override { guiDeleteDestroyedObjects(); }
};

// In the nested case, entry 0 answers 1 and marks itself, then entry 1 sends again. The inner
// dispatch skips entry 0 and calls entry 1, so the journal reads 0, 1, 1. Both entries are still
// in the list at that point, hence 2 seen inside; after the outer dispatch 1 is left, and the
// result is 1 | 2 = 3.
TEST_F(EventCallbacksTest, DispatchCallsLiveEntriesInOrderOrsTheirAnswersAndPurgesAfterTheOutermost) {
  struct CEntryPlan {
    const char *strEvent;
    INDEX iAnswer;
    EAction eAction;
    INDEX iTarget;
  };
  struct Case {
    const char *strWhat;
    std::vector<CEntryPlan> aEntries; // numbered from 0 in subscription order
    std::vector<INDEX> aiCalled;
    INDEX iResult;
    // Counts the whole simple-event list, entries for other events included, which is why the case
    // with Show, Close and Hide expects 3.
    INDEX ctEntriesAfter;
    INDEX ctEntriesSeenInside; // -1: no nested dispatch
  };
  const Case cases[] = {
      {"answers 0 and 2", {{"Event.Close", 0, ACT_NONE, 0}, {"Event.Close", 2, ACT_NONE, 0}}, {0, 1}, 2, 2, -1},
      {"other events are not called",
       {{"Event.Show", 8, ACT_NONE, 0}, {"Event.Close", 1, ACT_NONE, 0}, {"Event.Hide", 16, ACT_NONE, 0}},
       {1},
       1,
       3,
       -1},
      {"unsubscribing itself",
       {{"Event.Close", 1, ACT_UNSUBSCRIBE_SELF, 0}, {"Event.Close", 2, ACT_NONE, 0}},
       {0, 1},
       3,
       1,
       -1},
      {"unsubscribing a later entry",
       {{"Event.Close", 1, ACT_UNSUBSCRIBE_OTHER, 1}, {"Event.Close", 2, ACT_NONE, 0}, {"Event.Close", 8, ACT_NONE, 0}},
       {0, 2},
       9,
       2,
       -1},
      {"unsubscribing an earlier entry",
       {{"Event.Close", 1, ACT_NONE, 0}, {"Event.Close", 2, ACT_UNSUBSCRIBE_OTHER, 0}},
       {0, 1},
       3,
       1,
       -1},
      {"subscribing during the dispatch",
       {{"Event.Close", 1, ACT_SUBSCRIBE_NEW, 9}, {"Event.Close", 2, ACT_NONE, 0}},
       {0, 1, 9},
       7,
       3,
       -1},
      // The self-removed entry is skipped by the nested dispatch and purged only when the outer one ends.
      {"nested dispatch after unsubscribing",
       {{"Event.Close", 1, ACT_UNSUBSCRIBE_SELF, 0}, {"Event.Close", 2, ACT_SEND_AGAIN, 0}},
       {0, 1, 1},
       3,
       1,
       2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    CDispatchHarness dh;
    dh.dh_pgto = memNew<CGtObject>();
    for (size_t i = 0; i < c.aEntries.size(); i++) {
      const CEntryPlan &es = c.aEntries[i];
      // Entries point back at this iteration's harness, so they must not outlive it.
      dh.dh_apEntries.push_back(new CScriptedEntry{&dh, INDEX(i), es.strEvent, es.iAnswer, es.eAction, es.iTarget});
    }
    const std::vector<CScriptedEntry *> apInitial = dh.dh_apEntries;
    for (CScriptedEntry *pse : apInitial) Subscribe(dh, pse);

    EXPECT_EQ(guiSendEvent(dh.dh_pgto, IDENT("Event.Close")), c.iResult);
    EXPECT_EQ(dh.dh_aiCalled, c.aiCalled);
    EXPECT_EQ(CGuiObject::GetICEHolder(dh.dh_pgto)->iceh_csice.Count(), c.ctEntriesAfter);
    EXPECT_EQ(dh.dh_ctEntriesSeenInside, c.ctEntriesSeenInside);
    // Back at zero even after the nested case; the purge depends on knowing when the outermost
    // dispatch ends.
    EXPECT_EQ(guiGetEventDispatchDepth(), 0);
    CGuiObject::Destroy(dh.dh_pgto);
    for (CScriptedEntry *pse : dh.dh_apEntries) delete pse;
  }
}

INDEX AnswerOne(void *, CGuiObject *) { return 1; }
INDEX AnswerTwo(void *, CGuiObject *) { return 2; }

// Context, function and event must all match. Removing one (A, AnswerOne) leaves 1 | 2 = 3, the
// same result as removing nothing, so only the count of 2 against 3 proves the removal. Removing
// (B, AnswerTwo) leaves 1 | 1 = 1.
TEST_F(EventCallbacksTest, UnsubscribingMarksOnlyTheFirstExactMatch) {
  int iContextA = 0;
  int iContextB = 0;
  struct Case {
    const char *strWhat;
    void *pContext;
    FSimpleICE pfFunction;
    const char *strEvent;
    INDEX iResultAfter;
    INDEX ctEntriesAfter; // after the next dispatch purged
  };
  // Subscribed: (A, AnswerOne) twice and (B, AnswerTwo) once, all for "Event.Show".
  const Case cases[] = {
      {"one of two equal entries", &iContextA, &AnswerOne, "Event.Show", 3, 2},
      {"other context", &iContextB, &AnswerOne, "Event.Show", 3, 3},
      {"other function", &iContextA, &AnswerTwo, "Event.Show", 3, 3},
      {"other event", &iContextA, &AnswerOne, "Event.Hide", 3, 3},
      {"the single entry", &iContextB, &AnswerTwo, "Event.Show", 1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    CGtObject *pgto = memNew<CGtObject>();
    guiSubscribeEvent(pgto, IDENT("Event.Show"), &iContextA, &AnswerOne, "first");
    guiSubscribeEvent(pgto, IDENT("Event.Show"), &iContextA, &AnswerOne);
    guiSubscribeEvent(pgto, IDENT("Event.Show"), &iContextB, &AnswerTwo, "third");
    // Takes no description, so the two equal entries match alike although only one was named
    // "first".
    guiUnsubscribeEvent(pgto, IDENT(c.strEvent), c.pContext, c.pfFunction);
    EXPECT_EQ(guiSendEvent(pgto, IDENT("Event.Show")), c.iResultAfter);
    EXPECT_EQ(CGuiObject::GetICEHolder(pgto)->iceh_csice.Count(), c.ctEntriesAfter);
    CGuiObject::Destroy(pgto);
  }
}

TEST_F(EventCallbacksTest, AHolderDeletedWhilePendingIsSkippedByThePurge) {
  CGtObject *pgtoGone = memNew<CGtObject>();
  CGtObject *pgtoKept = memNew<CGtObject>();
  guiSubscribeEvent(pgtoGone, IDENT("Event.Show"), nullptr, &AnswerOne);
  guiSubscribeEvent(pgtoKept, IDENT("Event.Show"), nullptr, &AnswerOne);
  guiSubscribeEvent(pgtoKept, IDENT("Event.Show"), nullptr, &AnswerTwo);
  // Outside any dispatch: both holders wait on the pending list.
  guiUnsubscribeEvent(pgtoGone, IDENT("Event.Show"), nullptr, &AnswerOne);
  guiUnsubscribeEvent(pgtoKept, IDENT("Event.Show"), nullptr, &AnswerOne);
  CGuiObject::Destroy(pgtoGone);
  // Must run before the next dispatch, so that the holder is really gone while its purge is still
  // pending.
  guiDeleteDestroyedObjects();
  // Any dispatch purges; the deleted holder is passed over.
  EXPECT_EQ(guiSendEvent(pgtoKept, IDENT("Event.Hide")), 0);
  EXPECT_EQ(CGuiObject::GetICEHolder(pgtoKept)->iceh_csice.Count(), 1);
  EXPECT_EQ(guiSendEvent(pgtoKept, IDENT("Event.Show")), 2);
  CGuiObject::Destroy(pgtoKept);
}

INDEX MouseAnswer(void *pContext, CGuiObject *, MouseEventType met, Vector2l &vPoint) {
  vPoint.x += 1;
  return *static_cast<INDEX *>(pContext) + INDEX(met) * 0;
}
INDEX PaintAnswer(void *, CGuiObject *, CDrawPort *) { return 8; }
// Gives 16 only if type, key and repeat count all arrive unchanged and in this order.
INDEX KeyAnswer(void *, CGuiObject *, KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  return ket == KET_DIRECT_KEY_PRESS && iKey == 30 && iRepeat == 1 ? 16 : 0;
}

TEST_F(EventCallbacksTest, TheOtherListsDispatchTheirOwnShapeAndListForInspection) {
  CGtObject *pgto = memNew<CGtObject>();
  INDEX iOne = 1;
  INDEX iTwo = 2;
  guiSubscribeMouse(pgto, IDENT("Event.Mouse"), &iOne, &MouseAnswer, "Desc.One");
  guiSubscribeMouse(pgto, IDENT("Event.Mouse"), &iTwo, &MouseAnswer, "Desc.Two");
  guiSubscribePaint(pgto, IDENT("Event.Paint"), nullptr, &PaintAnswer);
  CKeyboardICE kice;
  kice.bice_idEvent = IDENT("Event.Key");
  kice.kice_pfFunction = &KeyAnswer;
  // Pushed straight into the holder's keyboard list, with only the event and the function filled
  // in.
  CGuiObject::GetICEHolder(pgto)->iceh_ckice.Push(kice);

  Vector2l vPoint = {10, 20};
  EXPECT_EQ(guiSendMouseEvent(pgto, IDENT("Event.Mouse"), MET_LMOUSE_DOWN, vPoint), 3);
  EXPECT_EQ(vPoint.x, 12); // both saw the point by reference
  EXPECT_EQ(guiSendPaintEvent(pgto, IDENT("Event.Paint"), nullptr), 8);
  EXPECT_EQ(guiSendKeyboardEvent(pgto, IDENT("Event.Key"), KET_DIRECT_KEY_PRESS, 30, 1), 16);
  // A simple event of the same name reaches none of them.
  EXPECT_EQ(guiSendEvent(pgto, IDENT("Event.Mouse")), 0);

  // Runs outside a dispatch, so "Desc.Two" keeps index 1 for now. The next mouse dispatch returns
  // 2 from the remaining entry alone, then purges, and "Desc.Two" moves to index 0.
  guiUnsubscribeMouse(pgto, IDENT("Event.Mouse"), &iOne, &MouseAnswer);
  CStaticStackArray<IDENT> aidEvents;
  guiGetMouseEvents(guiGetEventHolder(pgto), aidEvents); // the deleted entry is listed until the purge
  ASSERT_EQ(aidEvents.Count(), 2);
  EXPECT_EQ(guiGetMouseEventDesc(guiGetEventHolder(pgto), 1), CString("Desc.Two"));
  EXPECT_EQ(guiSendMouseEvent(pgto, IDENT("Event.Mouse"), MET_MOUSE_MOVE, vPoint), 2);
  aidEvents.Clear();
  guiGetMouseEvents(guiGetEventHolder(pgto), aidEvents);
  EXPECT_EQ(aidEvents.Count(), 1);
  EXPECT_EQ(guiGetMouseEventDesc(guiGetEventHolder(pgto), 0), CString("Desc.Two"));
  EXPECT_EQ(guiGetPaintEventDesc(guiGetEventHolder(pgto), 0), CString(""));

  CCodeGuardWatch cgw;
  // The keyboard list has one entry, at index 0, so index 1 is out of range and yields one report.
  EXPECT_EQ(guiGetKeyboardEventDesc(guiGetEventHolder(pgto), 1), CString(""));
  EXPECT_EQ(cgw.Count(), 1);
  CGuiObject::Destroy(pgto);
}

TEST_F(EventCallbacksTest, MisuseIsReportedAndIgnored) {
  CGtObject *pgto = memNew<CGtObject>();
  CCodeGuardWatch cgw;
  guiSubscribeEvent(pgto, IDENT(), nullptr, &AnswerOne);
  guiSubscribeEvent(pgto, IDENT("Event.Show"), nullptr, nullptr);
  guiSubscribeEvent(nullptr, IDENT("Event.Show"), nullptr, &AnswerOne);
  EXPECT_EQ(guiSendEvent(nullptr, IDENT("Event.Show")), 0);
  // One report for each misuse: an empty event ident, a null function, a null object to subscribe
  // on and a null object to send to. None of them left an entry behind.
  EXPECT_EQ(cgw.Count(), 4);
  EXPECT_EQ(CGuiObject::GetICEHolder(pgto)->iceh_csice.Count(), 0);
  CGuiObject::Destroy(pgto);
}

} // namespace
