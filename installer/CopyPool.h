#pragma once
// The bytes of the copy actions, moved on several threads. The installer's own thread does everything of a
// copy that the run's order and its rollback hang on (CInstallActionCopyFile::BeginCopy): the folders, the log
// line, the journal's notes, the file kept aside, and the opening of the source and of a destination that
// replaces a file. What is left, making a destination that is new in a folder of the run, inflating and
// writing the bytes and closing the files, is a copy job; a pool of worker threads runs the jobs, and the
// installer's thread takes them back in the order of the action list (EndCopy), so that an action counts as
// done only once its bytes are on the disk and every action before it is done too. A worker touches nothing
// but its job: never the log, the journal, the record or the GUI. The journal's notes of the jobs of a batch
// are on the disk, in one write, before the batch is handed over (the pool's hand-over call), so that each
// file a worker makes is named in the journal before it is there.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/io/Stream.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

enum CopyOutcome : INDEX {
  CPO_RUNNING = 0,      // not ended yet
  CPO_DONE = 1,         // every byte written and the destination closed
  CPO_STOPPED = 2,      // stopped before the end (a cancel, a failure before it); the destination holds what
                        // was written and is closed
  CPO_WRITE_FAILED = 3, // a write or the closing of the destination failed; cj_strReason is the system's reason
  CPO_FAILED = 4,       // anything else failed (a damaged archive entry): cj_pFailure holds the exception
  CPO_NOT_MADE = 5,     // the destination to be made new could not be made (something is there after all, or
                        // the system refused): nothing was written, the source is as opened; cj_strReason is
                        // the system's reason
};

// One copy's bytes: the opened source and destination and how many bytes go from one to the other.
class CCopyJob {
public:
  CStream cj_strmSource;
  CStream cj_strmDest;
  SQUAD cj_sqCount = 0;
  // The destination's engine path, for the test hook and for messages.
  CString cj_strDestination;
  // Whether the source is a file on the disk (not an archive's entry), as opened.
  BOOL cj_bSourceOnDisk = FALSE;
  // When not empty, the destination is not open yet: the job makes it new at this host path (a disk stream of
  // mode "n"), on the thread that moves its bytes.
  CString cj_strNewHostPath;
  // The job's place in the run (0, 1, 2, ... in the order of the action list), for stopping the later ones.
  INDEX cj_iOrder = 0;
  // Bytes written so far, for the progress bar.
  std::atomic<SQUAD> cj_sqWritten{0};
  // Valid once the job has ended.
  CopyOutcome cj_cpo = CPO_RUNNING;
  CString cj_strReason;
  std::exception_ptr cj_pFailure;

  // Makes the destination when the job is to make it; false, with the outcome CPO_NOT_MADE, when it cannot.
  BOOL MakeDestination();
  // Moves the bytes in blocks of 64 KiB, calling fnGoOn after each block written with the position of the
  // block's first byte; when it answers false the copy stops there. Never throws: the outcome says how it
  // ended. A destination that failed stays open, for the installer's thread to close.
  using FGoOn = std::function<BOOL(SQUAD sqBlockStart)>;
  void Transfer(const FGoOn &fnGoOn);
  // Writes out and closes the destination; false (with the outcome set) when that fails.
  BOOL FlushAndClose();
  // Closes both files as they are (on the installer's thread: a destination that could not write out what it
  // held back logs that there).
  void CloseFiles();
  // Whether the job has ended (its outcome is then valid).
  BOOL HasEnded() const { return cj_bEnded.load(std::memory_order_acquire); }
  void MarkEnded() { cj_bEnded.store(true, std::memory_order_release); }

private:
  std::atomic<bool> cj_bEnded{false};
};

// Jobs live on the engine heap.
struct CCopyJobDeleter {
  void operator()(CCopyJob *pcj) const;
};
using CCopyJobPtr = std::unique_ptr<CCopyJob, CCopyJobDeleter>;
CCopyJobPtr insNewCopyJob();

// The worker threads of one run. Small jobs are handed over in batches, so that a tiny file does not pay a
// thread's hand-off of its own; a job is small below 256 KiB and a batch is handed over at 1 MiB or 64 jobs,
// or by Flush. A free worker takes the waiting batch with the most bytes first: the run ends no sooner than its
// largest copy, so that one begins as early as it can.
class CCopyPool {
public:
  // fnBeforeHandOver, when given, is called on the caller's thread before each batch is handed over.
  using FHandOver = std::function<void()>;
  explicit CCopyPool(INDEX ctThreads, FHandOver fnBeforeHandOver = nullptr);
  // Lets the workers go; every job handed over must have ended (the caller waits for them).
  ~CCopyPool();
  CCopyPool(const CCopyPool &) = delete;
  CCopyPool &operator=(const CCopyPool &) = delete;

  // Hands a job to the workers (a small one waits in the batch). The job stays the caller's.
  void Add(CCopyJob *pcj);
  // Hands over the batch that is waiting; to be called before waiting for any job.
  void Flush();
  // How many jobs have ended so far; WaitForAnEnd waits until that count has passed the one given or the time
  // is up (what ended is looked at in the jobs themselves). Read the count before looking at the jobs, so that
  // no end falls between the look and the wait.
  INDEX GetEndCount();
  // How many jobs ended without making their destination (CPO_NOT_MADE) so far; each counts once it has ended.
  INDEX GetNotMadeCount();
  void WaitForAnEnd(INDEX ctSeen, DOUBLE dSeconds) { WaitForEnds(ctSeen + 1, dSeconds); }
  // Waits until the count of ends has reached ctEnded or the time is up; the workers wake the caller only
  // then, not at every end before it.
  void WaitForEnds(INDEX ctEnded, DOUBLE dSeconds);
  // Jobs whose order is above iOrder stop as soon as they can, and those not begun end at once without
  // writing; StopAfter(-1) stops every job. The lowest order given holds until StopNone.
  void StopAfter(INDEX iOrder);
  void StopNone();

  class CImp;

private:
  CImp *cp_pImp;
};

// The number of threads that move the bytes of copies: the processors that the process may run on, at most 8;
// or the number set with insSetCopyThreads (0 goes back to the processors'). With 1 the installer's own thread
// copies, one file after the other.
INDEX insGetCopyThreads();
void insSetCopyThreads(INDEX ctThreads);

// For tests: called on the worker thread when a job has moved its bytes and closed its files, just before it
// counts as ended, with the destination's engine path. Null (the default) calls nothing.
using FCopyJobEndHook = std::function<void(const CString &strDestination)>;
void insSetCopyJobEndHook(FCopyJobEndHook fnHook);
