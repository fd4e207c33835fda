#pragma once
// Ownership of macro code segments. A program's statements, expressions and markers are metadata objects:
// the metadata reads them from a file onto the engine heap under their class's statistics and frees them
// the same way, so the parser must make and free them there too (memNew, memDeleteObject). These two
// holders give the owning members that discipline and, being laid out exactly as the metadata's owned
// pointer and owned container, let the metadata read and write the members in place.

#include "core/base/DynamicContainer.h"
#include "core/base/Memory.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T> void macDeleteOwned(T *p) {
  if (p == nullptr) return;
  if constexpr (std::is_base_of_v<CObject, T>) {
    memDeleteObject(p);
  } else {
    memDelete(p);
  }
}

// One owned object, or null. Its only field is the pointer, as in a metadata owned pointer member.
template <class T> class CMacroOwned {
public:
  CMacroOwned() = default;
  CMacroOwned(std::nullptr_t) {}
  explicit CMacroOwned(T *p) : mo_p(p) {}
  CMacroOwned(CMacroOwned &&mo) noexcept : mo_p(mo.release()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
  CMacroOwned(CMacroOwned<U> &&mo) noexcept : mo_p(mo.release()) {}
  CMacroOwned(const CMacroOwned &) = delete;
  CMacroOwned &operator=(const CMacroOwned &) = delete;
  CMacroOwned &operator=(CMacroOwned &&mo) noexcept {
    if (&mo != this) reset(mo.release());
    return *this;
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
  CMacroOwned &operator=(CMacroOwned<U> &&mo) noexcept {
    reset(mo.release());
    return *this;
  }
  CMacroOwned &operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  ~CMacroOwned() { reset(); }

  T *get() const { return mo_p; }
  T *operator->() const { return mo_p; }
  T &operator*() const { return *mo_p; }
  explicit operator bool() const { return mo_p != nullptr; }
  T *release() {
    T *p = mo_p;
    mo_p = nullptr;
    return p;
  }
  void reset(T *p = nullptr) {
    T *pOld = mo_p;
    mo_p = p;
    macDeleteOwned(pOld);
  }

  T *mo_p = nullptr;
};

template <class T> bool operator==(const CMacroOwned<T> &mo, std::nullptr_t) { return mo.get() == nullptr; }

// Makes an object on the engine heap under its class's statistics.
template <class T, class... Args> CMacroOwned<T> macNew(Args &&...args) {
  return CMacroOwned<T>(memNew<T>(std::forward<Args>(args)...));
}

// Owned objects in order; the metadata's owned container, which frees its objects when it goes.
template <class T> class CMacroOwnedList : public CDynamicContainer<T> {
public:
  CMacroOwnedList() = default;
  CMacroOwnedList(const CMacroOwnedList &) = delete;
  CMacroOwnedList &operator=(const CMacroOwnedList &) = delete;
  ~CMacroOwnedList() { this->DeleteAll(); }

  size_t size() const { return size_t(this->Count()); }
  bool empty() const { return this->Count() == 0; }
  T *front() const { return this->ssa_pElements[0]; }
  T *back() const { return this->ssa_pElements[this->ssa_ctUsed - 1]; }
  template <class U> void push_back(CMacroOwned<U> &&mo) { emplace_back(mo.release()); }
  // Takes the object over.
  void emplace_back(T *p) {
    // A program of many lines fills its lists with many thousands of entries: a storage that grows by a
    // fixed step would be copied once per step, so it doubles.
    if (this->ssa_ctUsed == this->ssa_ctAllocated) this->Resize(this->ssa_ctAllocated < 8 ? 16 : this->ssa_ctAllocated * 2);
    this->Add(p);
  }
  void clear() { this->DeleteAll(); }
  // Hands the objects to the caller in order and leaves the list empty.
  CDynamicContainer<T> TakeAll() {
    CDynamicContainer<T> c;
    for (T *p : *this) c.Add(p);
    this->Clear();
    return c;
  }
};

// A holder is charged as what it is laid out as: a pointer (to no statistics) and a container.
template <class T> struct CElementStats<CMacroOwned<T>> {
  static CAllocationStats *Get() { return nullptr; }
};
template <class T> struct CElementStats<CMacroOwnedList<T>> {
  static CAllocationStats *Get() { return CElementStats<CDynamicContainer<T>>::Get(); }
};

// The metadata sees the holders as the owned pointer and the owned container they are laid out as.
template <class T> struct CMetaTypeOf<CMacroOwned<T>> : CMetaCompositeOf<DTT_POINTER, CMacroOwned<T>, T> {
  static_assert(sizeof(CMacroOwned<T>) == sizeof(T *) && std::is_standard_layout_v<CMacroOwned<T>>);
  static CString Name() { return CMetaTypeOf<T>::Name() + "*"; }
};
template <class T>
struct CMetaTypeOf<CMacroOwnedList<T>> : CMetaCompositeOf<DTT_DYNAMICCONTAINER, CMacroOwnedList<T>, T> {
  static_assert(sizeof(CMacroOwnedList<T>) == sizeof(CDynamicContainer<T>));
  static CString Name() { return "CDynamicContainer<" + CMetaTypeOf<T>::Name() + ">"; }
};
