#pragma once
// Idle handlers: small objects that the GUI calls once on every idle step while they are registered, for
// polling a value that changes without an event (a document's change counter, a float or a text that an
// editor writes) and reacting on the next idle step after the change.
//
// All handlers together occupy one GUI idle callback, guiCallIdleHandlers, which the first registration in the
// process installs and which stays installed. The list belongs to the GUI thread and does not own the
// handlers; a handler leaves it at the latest in its destructor.
//
// A pass runs the handlers that were registered when it began, in list order. A handler unregistered (or
// destroyed) during a pass is not called after that; one registered during a pass waits for the next pass.

#include "core/base/StaticArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

#include <type_traits>

// ih_ulFlags.
inline constexpr ULONG IHF_REGISTERED = 0x1; // the handler is in the idle list

class CIdleHandler {
public:
  ULONG ih_ulFlags;

  CIdleHandler() : ih_ulFlags(0) {}
  CIdleHandler(const CIdleHandler &) = delete;
  CIdleHandler &operator=(const CIdleHandler &) = delete;
  // Leaves the idle list when registered.
  virtual ~CIdleHandler();

  // 1 when the handler did something on this step, 0 otherwise.
  virtual ULONG OnIdle() = 0;

  // Appends the handler to the idle list; a registered handler stays where it is.
  void Register();
  // Takes the handler out of the list, moving the last handler into its place (the order of the others is not
  // kept); a handler that is not in the list changes nothing. Returns the number of registered handlers.
  INDEX Unregister();
  BOOL IsRegistered() const { return (ih_ulFlags & IHF_REGISTERED) != 0; }
};

// The GUI idle callback that runs the registered handlers; the argument is unused.
void guiCallIdleHandlers(void *pArgument);
// How many handlers are registered now.
INDEX guiCountIdleHandlers();
// The registered handler at a place of the list (in the order a pass calls them), null outside the list.
CIdleHandler *guiGetIdleHandler(INDEX i);

// One callback of a change notifier: a function called with its argument (usually the owner).
using FIdleChangeCallback = void (*)(void *pArgument);
struct CIdleChangeCallback {
  void *icc_pArgument = nullptr;
  FIdleChangeCallback icc_pfFunction = nullptr;
};

// The comparison of a watched value with the last one seen. A NaN differs from everything, itself included;
// texts compare without regard to case (the engine's string inequality), so a change of case alone is no
// change.
template <class T> inline bool icnDiffers(const T &tNow, const T &tLast) { return tNow != tLast; }

// The part of a change notifier that does not depend on the watched type: the callbacks.
class CIdleChangeNotifierBase : public CIdleHandler {
public:
  CStaticArray<CIdleChangeCallback> icn_aCallbacks; // in the order they were added

  ~CIdleChangeNotifierBase() override;
  // Appends a callback; the array grows by exactly one entry.
  void AddCallback(FIdleChangeCallback pfFunction, void *pArgument);
  // Calls every callback that was there when the call began, first added first. A callback may destroy the
  // notifier (its owner closing): the rest are then skipped.
  void CallCallbacks();

protected:
  // Set while CallCallbacks runs, so that the destructor can tell it the notifier is gone.
  bool *icn_pbAlive = nullptr;
};

// The idle handler that watches one value through a pointer and calls its callbacks on the first idle step
// after the value differs from the last one it saw. The forms are a 32-bit value (a counter, an enum value),
// FLOAT and CString. A value that changes and changes back between two steps is no change; several changes
// between two steps are one.
//
// The owner sets icn_pValue, copies the current value into icn_tLastValue (so that registering does not fire
// at once), adds its callbacks and registers the notifier.
template <class T> class CIdleChangeNotifier : public CIdleChangeNotifierBase {
  static_assert(std::is_same_v<T, FLOAT> || std::is_same_v<T, CString> ||
                    ((std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) == 4),
                "a change notifier watches a 32-bit value, a FLOAT or a CString");

public:
  const T *icn_pValue = nullptr; // null: the notifier never fires
  T icn_tLastValue{};

  ULONG OnIdle() override {
    if (icn_pValue == nullptr) return 0;
    if (!icnDiffers(*icn_pValue, icn_tLastValue)) return 0;
    icn_tLastValue = *icn_pValue;
    CallCallbacks();
    return 1;
  }
};
