/*
 * Runs tasks through a CTaskPool, on the calling thread as well as on workers, and checks run
 * order, thread ids, logged exceptions, ownership and shutdown. The recording tasks note their
 * number and thread in a shared CRecorder from Execute and count themselves done from Finish. The
 * test thread blocks until the expected count is reached and only then compares what was noted.
 * Recorder and tasks are owned by the test, so the pool has to be gone before they are.
 */
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/platform/SyncEvent.h"
#include "core/platform/TaskPool.h"
#include "core/platform/Threads.h"
#include "core/platform/tests/ThreadTestSupport.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class TaskPoolTest : public CThreadRegistryTest {};

// What the tasks of a test did: the order they ran in, the threads they ran on, and an event that is set
// when the expected number of them has finished.
class CRecorder {
public:
  // With an expected count of 0 the event is never set, since the first Finished already counts 1;
  // such a test reads FinishedCount instead of calling WaitAll.
  explicit CRecorder(int ctExpected) : rc_ctExpected(ctExpected) { rc_evAllFinished.Create(SEF_MANUALRESET); }

  // Both lists grow under one lock, so entry i of each belongs to the same run even with several
  // workers.
  void Record(int iTask) {
    CScopedLock sl(rc_mx);
    rc_aiOrder.push_back(iTask);
    rc_aiThreads.push_back(thrGetCurrentThreadId());
  }
  void Finished() {
    // fetch_add returns the old value, so each call sees its own count and just one of them sets
    // the event: with 64 expected, the call that gets 63 back.
    if (rc_ctFinished.fetch_add(1) + 1 == rc_ctExpected) rc_evAllFinished.Set();
  }
  // The wait is bounded, so a task that is lost fails the test instead of hanging it.
  bool WaitAll() { return rc_evAllFinished.Wait(WAIT_LIMIT_MS) != FALSE; }
  std::vector<int> Order() {
    CScopedLock sl(rc_mx);
    return rc_aiOrder;
  }
  std::vector<INDEX> Threads() {
    CScopedLock sl(rc_mx);
    return rc_aiThreads;
  }
  int FinishedCount() const { return rc_ctFinished.load(); }

private:
  CMutex rc_mx;
  std::vector<int> rc_aiOrder;
  std::vector<INDEX> rc_aiThreads;
  std::atomic<int> rc_ctFinished{0};
  int rc_ctExpected;
  CSyncEvent rc_evAllFinished;
};

// Records itself; its owner keeps it, so Finish only reports.
class CRecordingTask : public CBaseTask {
public:
  CRecordingTask(CRecorder &rec, int iTask) : rt_prec(&rec), rt_iTask(iTask) {}
  void Execute(CTaskPool &) override { rt_prec->Record(rt_iTask); }
  // Replaces the default Finish, which would delete a task that lives on the stack or in a
  // unique_ptr here.
  void Finish() override { rt_prec->Finished(); }

private:
  CRecorder *rt_prec;
  int rt_iTask;
};

// Holds its worker until the gate opens, so that the test can fill the queue behind it.
class CGateTask : public CRecordingTask {
public:
  CGateTask(CRecorder &rec, int iTask) : CRecordingTask(rec, iTask) {
    gt_evEntered.Create(SEF_MANUALRESET);
    gt_evGate.Create(SEF_MANUALRESET);
  }
  // Records before it blocks, so the gate's own number comes first in the order. The worker then
  // stays here, without a time limit, until the test sets gt_evGate.
  void Execute(CTaskPool &tp) override {
    CRecordingTask::Execute(tp);
    gt_evEntered.Set();
    gt_evGate.Wait();
  }
  CSyncEvent gt_evEntered;
  CSyncEvent gt_evGate;
};

// Queue operations on a pool without workers, written as "a0 f1 m0 d1": a = AddTask, f = AddTaskFirst,
// m = MoveTaskFirst, d = destroy the task; then RunOneTask until the queue is empty.
struct QueueCase {
  // Each letter must be followed directly by one digit from 0 to 3, because the test makes four
  // tasks and steps over the digit unchecked.
  const char *strOps;
  const char *strExpectedOrder;
};

// The expected order lists task numbers as they run. In "a0 f1 f2" each f goes ahead of the rest,
// giving 0, then 1 0, then 2 1 0.
const QueueCase queueCases[] = {
    {"", ""},
    {"a0 a1 a2", "012"},
    {"a0 f1 f2", "210"},
    {"a0 a1 a2 m2", "201"},
    {"a0 a1 a2 m0", "012"},
    {"a0 a1 d0 a2", "12"},
    {"a0 a1 a2 d2 f3", "301"},
    // Moving a task that is not queued does nothing.
    {"a0 m1 a1", "01"},
};

} // namespace

TEST_F(TaskPoolTest, RunOneTaskTakesTheQueueInOrder) {
  for (const QueueCase &c : queueCases) {
    SCOPED_TRACE(c.strOps);
    CRecorder rec(0);
    std::vector<std::unique_ptr<CRecordingTask>> aptask;
    for (int i = 0; i < 4; i++)
      aptask.push_back(std::make_unique<CRecordingTask>(rec, i));
    CTaskPool tp;
    for (const char *pch = c.strOps; *pch != 0; pch++) {
      if (std::isspace(UBYTE(*pch))) continue;
      // Steps on to the digit; the loop's own increment then passes it.
      const char chOp = *pch++;
      CRecordingTask *ptask = aptask[*pch - '0'].get();
      switch (chOp) {
      case 'a':
        tp.AddTask(ptask);
        break;
      case 'f':
        tp.AddTaskFirst(ptask);
        break;
      case 'm':
        tp.MoveTaskFirst(ptask);
        break;
      case 'd':
        // The task may still be queued, and nothing here tells the pool: "a0 a1 d0 a2" gives "12"
        // only if a destroyed task leaves the queue by itself. Its slot is null from now on, so a
        // case must not use that digit again.
        aptask[*pch - '0'].reset();
        break;
      }
    }
    while (tp.RunOneTask()) {
    }
    std::string strOrder;
    for (int iTask : rec.Order())
      strOrder += char('0' + iTask);
    EXPECT_EQ(strOrder, c.strExpectedOrder);
    // A task destroyed while queued is neither run nor finished, so both counts leave it out.
    EXPECT_EQ(rec.FinishedCount(), int(strOrder.size()));
    // Without a thread count no worker is ever made.
    EXPECT_EQ(tp.GetThreadId(0), -1);
  }
}

TEST_F(TaskPoolTest, OneWorkerRunsEveryTaskInPostingOrder) {
  const int ctTasks = 10;
  CRecorder rec(ctTasks + 1);
  CGateTask taskGate(rec, 100);
  std::vector<std::unique_ptr<CRecordingTask>> aptask;
  for (int i = 0; i < ctTasks; i++)
    aptask.push_back(std::make_unique<CRecordingTask>(rec, i));

  // Declared after the recorder and the tasks, so it is destroyed first, while what its worker may
  // still be using exists.
  CTaskPool tp;
  tp.SetThreads(1, 0);
  tp.AddTask(&taskGate);
  // The worker must be inside the gate before more is queued; otherwise AddTaskFirst could put
  // task 9 ahead of the gate task.
  ASSERT_TRUE(taskGate.gt_evEntered.Wait(WAIT_LIMIT_MS));
  for (int i = 0; i < ctTasks - 1; i++)
    tp.AddTask(aptask[i].get());
  // Tasks 0 to 8 wait at the back and 9 goes in front of them, hence 100, 9, 0 to 8 once the gate
  // opens.
  tp.AddTaskFirst(aptask[ctTasks - 1].get());
  taskGate.gt_evGate.Set();
  ASSERT_TRUE(rec.WaitAll());

  const std::vector<int> aiExpected = {100, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(rec.Order(), aiExpected);
  const INDEX iWorker = tp.GetThreadId(0);
  EXPECT_NE(iWorker, -1);
  EXPECT_NE(iWorker, thrGetMainThreadId());
  EXPECT_EQ(tp.GetThreadId(1), -1);
  for (INDEX iThread : rec.Threads())
    EXPECT_EQ(iThread, iWorker);
}

TEST_F(TaskPoolTest, SeveralWorkersRunEveryTaskOnce) {
  const int ctWorkers = 4;
  const int ctTasks = 64;
  CRecorder rec(ctTasks);
  std::vector<std::unique_ptr<CRecordingTask>> aptask;
  for (int i = 0; i < ctTasks; i++)
    aptask.push_back(std::make_unique<CRecordingTask>(rec, i));

  CTaskPool tp;
  tp.SetThreads(ctWorkers, 1);
  for (auto &ptask : aptask)
    tp.AddTask(ptask.get());
  ASSERT_TRUE(rec.WaitAll());

  std::vector<int> aiOrder = rec.Order();
  // Four workers may interleave in any order, so only the number of runs per task is compared: 64
  // in total and one for each number.
  std::multiset<int> setRun(aiOrder.begin(), aiOrder.end());
  ASSERT_EQ(int(setRun.size()), ctTasks);
  for (int i = 0; i < ctTasks; i++)
    EXPECT_EQ(setRun.count(i), 1u) << "task " << i;

  std::set<INDEX> setWorkers;
  for (int i = 0; i < ctWorkers; i++)
    setWorkers.insert(tp.GetThreadId(i));
  EXPECT_EQ(int(setWorkers.size()), ctWorkers);
  // Needed beside the size check: a single missing worker would add one -1 and still leave four
  // distinct values.
  EXPECT_EQ(setWorkers.count(-1), 0u);
  for (INDEX iThread : rec.Threads())
    EXPECT_EQ(setWorkers.count(iThread), 1u);
}

namespace {

class CThrowingTask : public CRecordingTask {
public:
  CThrowingTask(CRecorder &rec, int iTask, void (*pfThrow)())
      : CRecordingTask(rec, iTask), tt_pfThrow(pfThrow) {}
  // Records before throwing, so the order shows that the task did run.
  void Execute(CTaskPool &tp) override {
    CRecordingTask::Execute(tp);
    tt_pfThrow();
  }

private:
  void (*tt_pfThrow)();
};

struct ThrowCase {
  const char *strName;
  void (*pfThrow)();
  const char *strLogged;
};

const ThrowCase throwCases[] = {
    {"engine exception", [] { errThrowF("Cannot read %1", "bad.tex"); },
     "Unhandled exception in a task: Cannot read bad.tex"},
    {"standard exception", [] { throw std::runtime_error("out of range"); },
     "Unhandled exception in a task: out of range"},
    {"anything else", [] { throw 42; }, "Unhandled exception in a task: unknown exception"},
};

} // namespace

TEST_F(TaskPoolTest, ATaskThatThrowsIsLoggedFinishedAndThePoolGoesOn) {
  for (const ThrowCase &c : throwCases) {
    SCOPED_TRACE(c.strName);
    CLogWatch log;
    CRecorder rec(2);
    CThrowingTask taskThrowing(rec, 0, c.pfThrow);
    CRecordingTask taskAfter(rec, 1);
    CTaskPool tp;
    tp.SetThreads(1, 0);
    tp.AddTask(&taskThrowing);
    tp.AddTask(&taskAfter);
    // Finish is what tells the owner that the task is over; it comes even after an exception.
    ASSERT_TRUE(rec.WaitAll());
    // With a single worker, task 1 runs only if the pool still serves its queue after the
    // exception.
    EXPECT_EQ(rec.Order(), std::vector<int>({0, 1}));
    EXPECT_EQ(log.Count(CMT_ERROR, c.strLogged), 1);
  }
  WaitForQuiet();
}

TEST_F(TaskPoolTest, ATaskThatThrowsOnTheCallingThreadIsLoggedAndFinished) {
  CLogWatch log;
  CRecorder rec(1);
  CThrowingTask task(rec, 0, [] { throw std::runtime_error("late failure"); });
  CTaskPool tp;
  tp.AddTask(&task);
  // The exception must not reach the caller, and a task that threw still counts as one that was
  // run.
  EXPECT_TRUE(tp.RunOneTask());
  EXPECT_EQ(rec.FinishedCount(), 1);
  EXPECT_EQ(log.Count(CMT_ERROR, "Unhandled exception in a task: late failure"), 1);
}

namespace {

// A task that the pool deletes when it is done (the default Finish).
class COwnedTask : public CBaseTask {
public:
  explicit COwnedTask(std::atomic<int> &ctDestroyed, CSyncEvent &evDestroyed)
      : ot_pctDestroyed(&ctDestroyed), ot_pevDestroyed(&evDestroyed) {}
  // Counts before it sets the event, so the woken test already reads 1.
  ~COwnedTask() override {
    ot_pctDestroyed->fetch_add(1);
    ot_pevDestroyed->Set();
  }
  void Execute(CTaskPool &) override {}

private:
  std::atomic<int> *ot_pctDestroyed;
  CSyncEvent *ot_pevDestroyed;
};

} // namespace

TEST_F(TaskPoolTest, TheDefaultFinishDeletesTheTask) {
  std::atomic<int> ctDestroyed{0};
  CSyncEvent evDestroyed;
  evDestroyed.Create(0);
  CTaskPool tp;
  tp.SetThreads(1, 0);
  // The pool owns the task from here on; the test only sees its end through the counter and the
  // event.
  tp.AddTask(new COwnedTask(ctDestroyed, evDestroyed));
  ASSERT_TRUE(evDestroyed.Wait(WAIT_LIMIT_MS));
  EXPECT_EQ(ctDestroyed.load(), 1);
}

TEST_F(TaskPoolTest, DestroyingThePoolEndsEveryWorker) {
  CRecorder rec(1);
  CRecordingTask task(rec, 0);
  {
    // The inner scope ends the pool before the system is stopped below, while the recorder and the
    // task outlive it.
    CTaskPool tp;
    tp.SetThreads(3, 1);
    tp.AddTask(&task);
    ASSERT_TRUE(rec.WaitAll());
    for (int i = 0; i < 3; i++)
      EXPECT_NE(tp.GetThreadId(i), -1);
  }
  // Every worker has left the registry: the system stops without complaint.
  CLogWatch log;
  WaitForQuiet();
  thrStopMultiThreadingSystem();
  EXPECT_EQ(thrGetMainThreadId(), -1);
  EXPECT_EQ(log.Count(CMT_ERROR, "Some threads weren't deleted"), 0);
}

TEST_F(TaskPoolTest, StoppingTheSystemWithALivePoolIsAnError) {
  const INDEX iMain = thrGetMainThreadId();
  CLogWatch log;
  // Kept on the heap so that the test can destroy it between the two stops.
  auto ptp = std::make_unique<CTaskPool>();
  CRecorder rec(1);
  CRecordingTask task(rec, 0);
  ptp->SetThreads(1, 0);
  ptp->AddTask(&task);
  ASSERT_TRUE(rec.WaitAll());

  thrStopMultiThreadingSystem();
  EXPECT_EQ(log.Count(CMT_ERROR, "Some threads weren't deleted in time of stoping"), 1);
  // The refused stop leaves the system running, with the main thread still registered under its
  // old id.
  EXPECT_EQ(thrGetMainThreadId(), iMain);

  // Once the pool and its worker are gone, the same call succeeds and the main thread id becomes
  // -1.
  ptp.reset();
  thrStopMultiThreadingSystem();
  EXPECT_EQ(thrGetMainThreadId(), -1);
}
