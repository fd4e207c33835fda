#pragma once
// A pool of worker threads that run queued tasks first in, first out. The workers are created when the
// first task is posted, up to the count set with SetThreads; a posted task wakes one idle worker, and a
// worker that is awake keeps taking tasks until the queue is empty.

#include "core/base/IntrusiveList.h"
#include "core/base/Types.h"

#include <atomic>
#include <cstddef>

class CTaskPool;
class CTaskPoolImp;

// A unit of work. Tasks are made with new: the default Finish deletes the task through the engine heap.
// A task that is destroyed while still queued leaves the queue.
class CBaseTask {
public:
  CBaseTask();
  virtual ~CBaseTask();
  CBaseTask(const CBaseTask &) = delete;
  CBaseTask &operator=(const CBaseTask &) = delete;

  // The work, on a worker or on the thread that calls RunOneTask. An exception that escapes it is logged
  // and Finish is still called.
  virtual void Execute(CTaskPool &tp) = 0;
  // Called after Execute; by default deletes the task.
  virtual void Finish();

  static void *operator new(size_t size);
  static void operator delete(void *pBlock);

private:
  friend class CTaskPool;
  friend class CTaskPoolImp;
  struct CQueueLink : CIntrusiveListNode {
    CBaseTask *ql_ptask = nullptr;
  };
  CQueueLink bt_lnQueue;
  // The pool whose queue holds the task, null when it is in none.
  std::atomic<CTaskPoolImp *> bt_ptpiQueue{nullptr};
};

class CTaskPool {
public:
  CTaskPool();
  // Stops the workers (each finishes the tasks it can still take first).
  ~CTaskPool();
  CTaskPool(const CTaskPool &) = delete;
  CTaskPool &operator=(const CTaskPool &) = delete;

  // The number of workers to create and their priority code (as for thrSetPriority). Workers are created
  // once, when a task is posted to a pool without any.
  void SetThreads(INDEX ctThreads, INDEX iPriority);
  // Queues a task at the tail (or the head) and wakes an idle worker.
  void AddTask(CBaseTask *ptask);
  void AddTaskFirst(CBaseTask *ptask);
  // Runs the first queued task on the calling thread; false when the queue is empty.
  BOOL RunOneTask();
  // Moves a task that is still queued to the head.
  void MoveTaskFirst(CBaseTask *ptask);
  // The thread id of a worker, -1 when there is no such worker.
  INDEX GetThreadId(INDEX iThread);

private:
  friend class CTaskPoolThread;
  void PostTask(CBaseTask *ptask, bool bFirst);
  CTaskPoolImp *tp_pImp;
};
