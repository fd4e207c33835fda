#pragma once
// A thread that runs one pass of work each time it is signalled. The owner calls Start once, then Signal
// (and WaitDone to wait for the pass) as often as it likes, and RequestStop once at the end; the thread then
// calls OnExit and ends. Between passes the thread counts as inactive in the thread registry.

#include "core/base/Types.h"

class CBaseThread {
public:
  CBaseThread();
  virtual ~CBaseThread();
  CBaseThread(const CBaseThread &) = delete;
  CBaseThread &operator=(const CBaseThread &) = delete;

  // Creates the thread and returns once it waits for its first signal.
  void Start();
  // Starts a pass; the previous pass must be done (WaitDone).
  void Signal();
  // Waits until the current pass is done (at once when none runs).
  void WaitDone();
  // Waits for the current pass, then lets the thread leave its loop and call OnExit. After this only the
  // thread itself may touch the object (OnExit decides its fate).
  void RequestStop();
  // Priority codes as for thrSetPriority.
  void SetPriority(INDEX iPriority);
  // The thread's id, -1 before Start.
  INDEX GetThreadId() const;
  // The number of passes the thread has begun.
  INDEX GetPassCount() const;

protected:
  // One pass of work.
  virtual void Execute() = 0;
  // Called once on the thread when it leaves its loop; the result is not used.
  virtual INDEX OnExit() { return 0; }

private:
  struct Implementation;
  static INDEX ThreadLoop(void *pThread);
  Implementation *bt_pImp;
};
