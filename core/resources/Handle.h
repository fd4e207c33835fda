#pragma once
// Weak references. A handle is a 32-bit value: bits 0-23 name a slot of the process-wide handle table, bits
// 24-31 are the slot's generation when the handle was issued; 0 is the null handle (slot 0 is never issued).
// When the object's heap block is freed or reallocated, the heap calls the table, which clears the slot and
// raises its generation, so every handle issued for the object resolves to null from then on.
//
// A slot serves at most 255 objects (generations 0 to 254): the release that would raise its generation to
// 255 retires it for good instead of letting the generation wrap around, so an old handle can never name a
// later object.
//
// Only objects on the engine heap can be given a handle: issuing one marks the object's heap block, which
// starts at the object's most-derived address.
//
// The table has its own recursive lock. The heap calls into it before it takes its own lock, and the table
// allocates (taking the heap lock) while it holds its own, so the order is: handle-table lock, then heap lock.

#include "core/base/Types.h"

class CObject;

// Creates the object-to-slot table and installs the heap's release hook. The core calls it at start-up; the
// first use of the table does the same, so it is never missing.
void hdlStartup();
// The handle of an object: 0 for null, the existing one if it has one, else a new one.
ULONG hdlGetHandle(CObject *pObject);
// The object of a handle; null for 0, a stale, released, retired, reserved or out-of-range handle.
CObject *hdlGetObject(ULONG ulHandle);
// Retires the handle of the object whose heap block starts here (nothing when it has none). The heap calls
// it when it frees or resizes a block marked as having a handle.
void hdlReleaseObject(void *pBlock);
// Takes a slot with no object and returns its handle, which resolves to null; for naming objects that live
// elsewhere.
ULONG hdlReserveHandle();
// Logs "Number of handles used: %1\n" with the number of slots ever taken.
void hdlReportHandles();
// A hash for tables keyed by handles: ((index × 33) XOR (generation × 107)) × 137, modulo 2^32.
ULONG hdlHash(ULONG ulHandle);

// A weak reference to an object of class T (a CObject). No type check is made on resolution.
template <class T> class Handle {
public:
  Handle() : hdl_ulHandle(0) {}
  Handle(T *p) : hdl_ulHandle(hdlGetHandle(p)) {}
  Handle &operator=(T *p) {
    hdl_ulHandle = hdlGetHandle(p);
    return *this;
  }

  T *Get() const { return static_cast<T *>(hdlGetObject(hdl_ulHandle)); }
  T *operator->() const { return Get(); }
  T &operator*() const { return *Get(); }

  ULONG GetHandle() const { return hdl_ulHandle; }
  void SetHandle(ULONG ulHandle) { hdl_ulHandle = ulHandle; }
  bool IsNull() const { return hdl_ulHandle == 0; }

  friend bool operator==(const Handle &h1, const Handle &h2) { return h1.hdl_ulHandle == h2.hdl_ulHandle; }
  friend bool operator!=(const Handle &h1, const Handle &h2) { return h1.hdl_ulHandle != h2.hdl_ulHandle; }

private:
  ULONG hdl_ulHandle;
};
