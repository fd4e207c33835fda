#pragma once
// CDynamicContainer: a container of pointers to objects of class T (usually CObjects). It refers to the
// objects and does not delete them, except through DeleteAll. Remove does not keep the order.
// Its fields are those of a CStaticStackArray of T pointers (allocated count, pointer block, used count,
// grow step 16), first and in that order; the pointer block is charged to no type's statistics.
//
// DeleteAll deletes each object through memDeleteObject(pObject) when an overload of it for the object's
// class or one of its bases is declared before the container is used (the object system declares the one
// that takes the size off the statistics of the object's dynamic data type); otherwise through
// memDelete(pObject), which charges the statistics of T.

#include "core/base/StaticStackArray.h"

template <class T> class CDynamicContainer : public CStaticStackArray<T *> {
  using Base = CStaticStackArray<T *>;

public:
  void Add(T *pObject) { Base::Push(pObject); }

  // The index of the first equal pointer, -1 when the container does not hold it.
  INDEX GetIndex(const T *pObject) const {
    for (INDEX i = 0; i < this->ssa_ctUsed; i++) {
      if (this->ssa_pElements[i] == pObject) return i;
    }
    return -1;
  }

  // Replaces the first equal pointer with the last one; returns the new count. A pointer that is not
  // here is a broken expectation: reported, and nothing changes.
  INDEX Remove(T *pObject) {
    const INDEX i = GetIndex(pObject);
    if (i < 0) {
      DBG_CODEGUARD_ONCE();
      return this->ssa_ctUsed;
    }
    this->ssa_ctUsed--;
    this->ssa_pElements[i] = this->ssa_pElements[this->ssa_ctUsed];
    return this->ssa_ctUsed;
  }

  // Removes the first equal pointer keeping the order of the others.
  void RemoveOrdered(T *pObject) {
    const INDEX i = GetIndex(pObject);
    if (i < 0) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    Base::Delete(i);
  }

  // Deletes every object that is not null, from the first to the last, then frees the storage.
  void DeleteAll() {
    for (INDEX i = 0; i < this->ssa_ctUsed; i++) {
      T *pObject = this->ssa_pElements[i];
      if (pObject == nullptr) continue;
      if constexpr (requires { memDeleteObject(pObject); }) {
        memDeleteObject(pObject);
      } else {
        memDelete(pObject);
      }
    }
    Base::Clear();
  }
};
