#pragma once
// Smart objects and counted references. Every long-lived object that several owners share is a CSmartObject;
// owners hold it through Ptr<T>. All reference counts share one global recursive lock, the reference lock,
// and the release that takes a count below 1 runs OnZeroReferences (and so the destruction of a plain smart
// object) while it still holds that lock.
//
// A smart object is born with count 0: nobody owns it until the first AddRef. Plain smart objects must live
// on the engine heap (memNew, creation by class name), since the last Release deletes them there.

#include "core/base/Types.h"
#include "core/meta/Object.h"

#include <cstddef>
#include <type_traits>

class CMutex;

// The resolve-before-use bit: whoever uses a Ptr to an object with this bit set must first replace the held
// object by its GetActualObject. Resource proxies set it, and resources while they have main-thread tasks
// queued. The other bits of so_ulFlags are free for derived classes.
inline constexpr ULONG SOF_RESOLVE = 0x1;

class CSmartObject : public CObject {
  MD_DECLARE_CLASS(CSmartObject)
public:
  ULONG so_ulFlags;
  SLONG so_slReferences; // 0 after construction

  CSmartObject() : so_ulFlags(0), so_slReferences(0) {}
  // A copy is a new object: it has no owners of its own.
  CSmartObject(const CSmartObject &so) : CObject(so), so_ulFlags(so.so_ulFlags), so_slReferences(0) {}
  CSmartObject &operator=(const CSmartObject &so) {
    so_ulFlags = so.so_ulFlags;
    return *this;
  }
  ~CSmartObject() override;

  // Called by Release when the count falls below 1, under the reference lock. The implementation that plain
  // smart objects share deletes the object (its size leaves its class's statistics); resources keep
  // themselves and override it.
  virtual void OnZeroReferences();
  // The object that a reference to this one is to be replaced by; null here.
  virtual CSmartObject *GetActualObject();
  // Starts loading without waiting for it; nothing here.
  virtual void StartLoading();
  // False here; true for resources.
  virtual BOOL IsLoaded();

  // Null does nothing.
  static void AddRef(CSmartObject *pso);
  // Null returns 0. A count that falls below 1 (to 0, or below when the object was never add-referenced)
  // calls OnZeroReferences and returns 0; otherwise returns the new count.
  static SLONG Release(CSmartObject *pso);
};

// The lock under which every reference count changes.
CMutex &soGetReferenceLock();

// The object collection's reference tracker: while its tracking mode is on it installs itself here, and
// every Release that leaves a count at 1 or more passes the object to it before the reference lock is let
// go. Null turns tracking off. Returns the previous tracker.
using FReferenceTracker = void (*)(CSmartObject *pso);
FReferenceTracker resSetReferenceTracker(FReferenceTracker pfTracker);

// The part of every Ptr<T>: one pointer to the smart object, with the destructor that all instantiations
// share. The metadata reads a Ptr value as this one pointer.
class CSmartPointer {
public:
  CSmartPointer() : sp_psoObject(nullptr) {}
  explicit CSmartPointer(CSmartObject *pso);
  CSmartPointer(const CSmartPointer &sp);
  CSmartPointer(CSmartPointer &&sp) noexcept : sp_psoObject(sp.sp_psoObject) { sp.sp_psoObject = nullptr; }
  ~CSmartPointer();
  CSmartPointer &operator=(const CSmartPointer &sp) {
    SetObject(sp.sp_psoObject);
    return *this;
  }
  CSmartPointer &operator=(CSmartPointer &&sp) noexcept;

  // Stores an object: adds a reference to the new one, then releases the old one.
  void SetObject(CSmartObject *pso);
  // The held object after resolution: while it has the resolve-before-use bit set it is replaced by its
  // GetActualObject (which then gets the reference and the old object loses it).
  CSmartObject *GetObject() const;
  // The held object as it stands, without resolution.
  CSmartObject *GetRawObject() const { return sp_psoObject; }

protected:
  // Resolution replaces the held object even through a const reference: every use resolves.
  mutable CSmartObject *sp_psoObject;
};

// A counted reference to a smart object of class T (a CSmartObject). T may be incomplete where a Ptr<T> is
// only declared, copied or destroyed.
template <class T> class Ptr : public CSmartPointer {
public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  Ptr(T *p) : CSmartPointer(p) {}
  Ptr(const Ptr &p) = default;
  Ptr(Ptr &&p) noexcept = default;
  template <class U>
    requires std::is_convertible_v<U *, T *>
  Ptr(const Ptr<U> &p) : CSmartPointer(p) {}
  template <class U>
    requires std::is_convertible_v<U *, T *>
  Ptr(Ptr<U> &&p) noexcept : CSmartPointer(static_cast<CSmartPointer &&>(p)) {}

  Ptr &operator=(const Ptr &p) = default;
  Ptr &operator=(Ptr &&p) noexcept = default;
  Ptr &operator=(T *p) {
    SetObject(p);
    return *this;
  }
  Ptr &operator=(std::nullptr_t) {
    SetObject(nullptr);
    return *this;
  }

  T *Get() const { return static_cast<T *>(GetObject()); }
  T *operator->() const { return Get(); }
  T &operator*() const { return *Get(); }
  operator T *() const { return Get(); }
};
