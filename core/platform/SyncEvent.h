#pragma once
// An event that threads wait on: a thin owner of one host event object. Manual-reset events stay signalled
// until reset; auto-reset events let exactly one wait through per Set and clear themselves.

#include "core/base/Types.h"

enum : ULONG {
  SEF_MANUALRESET = 1, // stays signalled until Reset
  SEF_SIGNALLED = 2,   // starts signalled
};

class CSyncEvent {
public:
  CSyncEvent() = default;
  ~CSyncEvent();
  CSyncEvent(const CSyncEvent &) = delete;
  CSyncEvent &operator=(const CSyncEvent &) = delete;

  // Creates the event object (SEF_ flags); an event created before is closed first.
  void Create(ULONG ulFlags);
  void Set();
  void Reset();
  // Waits without time limit.
  void Wait();
  // Waits at most the given time; true when the event was signalled (an auto-reset event is then cleared).
  BOOL Wait(ULONG ulMilliseconds);
  // True when the event is signalled; never consumes the signal of an auto-reset event.
  BOOL Poll();
  void Close();
  bool IsCreated() const { return se_pState != nullptr; }
  ULONG GetFlags() const { return se_ulFlags; }

private:
  struct State;
  ULONG se_ulFlags = 0;
  State *se_pState = nullptr;
};
