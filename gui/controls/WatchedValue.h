#pragma once
// A watched value: a value that controls edit through its own data source (whose one object is the value),
// and whose changes are told to listeners on the first GUI idle step after them. The check is an idle change
// notifier (gui/core/IdleHandlers.h), registered while watching was asked for and at least one listener
// exists; a value that changes and changes back between two steps is no change.
//
// Forms: a 32-bit value (an enum, a counter) compared by value, and FLOAT compared by its bits, so that a
// value that holds a NaN is taken once and does not count as changed on every step.
//
// A listener is never re-entered: one that changes the value inside its own call hears of it on a later step.
// GUI thread only.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"
#include "gui/core/DataSource.h"
#include "gui/core/IdleHandlers.h"

#include <cstring>
#include <type_traits>

// The common root of watched values of every form.
class CWatchedValueBase {
public:
  CWatchedValueBase() = default;
  CWatchedValueBase(const CWatchedValueBase &) = delete;
  CWatchedValueBase &operator=(const CWatchedValueBase &) = delete;
  virtual ~CWatchedValueBase() = default;
  // The value changed since the last idle step; nothing here.
  virtual void OnValueChanged() {}
};

template <class T> class CWatchedValue : public CWatchedValueBase {
public:
  using FListener = void (*)(void *pObject);

  CWatchedValue() { wv_vsSource.vs_pwv = this; }
  ~CWatchedValue() override {
    if (wv_ulFlags & WVF_IDLE) {
      wv_ulFlags &= ~WVF_IDLE;
      if (wv_alListeners.Count() > 0) wv_icnNotifier.Unregister();
    }
    // The notifier can no longer fire, even from a pass that is running now.
    wv_icnNotifier.icn_pValue = nullptr;
    wv_alListeners.Clear();
    wv_vsSource.vs_aptValues.Clear();
  }

  // Holds the initial value and exposes it as the source's one object; bIdle asks for the idle check.
  void Setup(CDataType *pdt, const T &tInitial, BOOL bIdle) {
    wv_pdtType = pdt;
    wv_tValue = tInitial;
    wv_vsSource.vs_aptValues.Push(&wv_tValue);
    wv_vsSource.MarkChanged();
    wv_icnNotifier.icn_pValue = &wv_tValue;
    wv_icnNotifier.icn_tLastValue = wv_tValue;
    wv_icnNotifier.AddCallback(&CWatchedValue::NotifierCallback, this);
    if (bIdle) wv_ulFlags |= WVF_IDLE;
  }
  // The first listener of a value set up for idle checks registers the check.
  void AddListener(void *pObject, FListener pfListener) {
    if (wv_alListeners.Count() == 0 && (wv_ulFlags & WVF_IDLE)) wv_icnNotifier.Register();
    Listener l;
    l.l_pObject = pObject;
    l.l_pfListener = pfListener;
    wv_alListeners.Push(l);
  }
  // Calls the listeners in order; one that is already running is skipped.
  void OnValueChanged() override {
    for (INDEX i = 0; i < wv_alListeners.Count(); i++) {
      if (wv_alListeners[i].l_ulFlags & 1UL) continue;
      wv_alListeners[i].l_ulFlags |= 1UL;
      wv_alListeners[i].l_pfListener(wv_alListeners[i].l_pObject);
      wv_alListeners[i].l_ulFlags &= ~1UL;
    }
  }

  const T &Get() const { return wv_tValue; }
  // A change that the listeners hear of on the next idle step.
  void Set(const T &t) { wv_tValue = t; }
  // The program's own change: it counts as seen, so the listeners do not hear of it.
  void SetSeen(const T &t) {
    wv_tValue = t;
    wv_icnNotifier.icn_tLastValue = t;
  }
  CDataSource *GetSource() { return &wv_vsSource; }
  CDataType *GetType() const { return wv_pdtType; }
  BOOL IsChecking() const { return wv_icnNotifier.IsRegistered(); }
  // One check as an idle step makes it: TRUE when the value changed since it was last seen (the listeners
  // have been called).
  BOOL CheckChanged() { return wv_icnNotifier.OnIdle() != 0 ? TRUE : FALSE; }

private:
  static constexpr ULONG WVF_IDLE = 1;

  class CValueSource : public CDataSource {
  public:
    CWatchedValue *vs_pwv = nullptr;
    CStaticStackArray<T *> vs_aptValues;
    INDEX GetObjectCount() override { return vs_aptValues.Count(); }
    CMetaPointer GetObject(INDEX i) override {
      if (i < 0 || i >= vs_aptValues.Count() || vs_pwv == nullptr) return CMetaPointer();
      return CMetaPointer(vs_pwv->wv_pdtType, vs_aptValues[i]);
    }
  };
  // The notifier's comparison, by bits for FLOAT.
  class CNotifier : public CIdleChangeNotifier<T> {
  public:
    ULONG OnIdle() override {
      if constexpr (std::is_same_v<T, FLOAT>) {
        if (this->icn_pValue == nullptr) return 0;
        if (std::memcmp(this->icn_pValue, &this->icn_tLastValue, sizeof(FLOAT)) == 0) return 0;
        this->icn_tLastValue = *this->icn_pValue;
        this->CallCallbacks();
        return 1;
      } else {
        return CIdleChangeNotifier<T>::OnIdle();
      }
    }
  };
  struct Listener {
    void *l_pObject = nullptr;
    FListener l_pfListener = nullptr;
    ULONG l_ulFlags = 0; // bit 0: running
  };
  static void NotifierCallback(void *pwv) { static_cast<CWatchedValueBase *>(pwv)->OnValueChanged(); }

  ULONG wv_ulFlags = 0;
  T wv_tValue{};
  CDataType *wv_pdtType = nullptr;
  CValueSource wv_vsSource;
  CNotifier wv_icnNotifier;
  CStaticStackArray<Listener> wv_alListeners;
};
