#pragma once
// A fresh window layer on a fresh offscreen backend for each test, a clock that moves only when the test says
// so, and a recorder of the events that reach window handlers.

#include "core/platform/MessagePump.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowLayer.h"

#include <gtest/gtest.h>

#include <vector>

// The window layer's clock, in whole milliseconds that the test advances.
class CFakeClock {
public:
  CFakeClock() {
    s_sqMilliseconds = 1000000;
    fc_pfOld = sysSetWindowClock(&Now);
  }
  ~CFakeClock() { sysSetWindowClock(fc_pfOld); }
  CFakeClock(const CFakeClock &) = delete;
  CFakeClock &operator=(const CFakeClock &) = delete;

  static void Advance(SQUAD sqMilliseconds) { s_sqMilliseconds += sqMilliseconds; }
  // Rounded up, so that the layer reads back exactly the milliseconds set.
  static Time Now() { return {((s_sqMilliseconds << 32) + 999) / 1000}; }

private:
  static inline SQUAD s_sqMilliseconds = 0;
  FWindowClock fc_pfOld;
};

struct CRecordedEvent {
  CSystemWindow *re_psw;
  SystemWindowEvent re_swe;
};

class WindowFixture : public ::testing::Test {
public:
  // The handler of the recorded windows; pData is the fixture.
  static BOOL Record(CSystemWindow *psw, SystemWindowEvent *pswe, void *pData) {
    WindowFixture *pwf = static_cast<WindowFixture *>(pData);
    pwf->wf_aEvents.push_back({psw, *pswe});
    return pwf->wf_bUse;
  }

protected:
  void SetUp() override {
    wf_pob = new COffscreenBackend;
    sysSetWindowBackend(wf_pob);
  }

  void TearDown() override {
    // Everything the test left, children before their parents, the main window last.
    std::vector<CSystemWindow *> apsw = wndLayer().wl_apswWindows;
    for (auto it = apsw.rbegin(); it != apsw.rend(); ++it)
      sysDestroyWindow(*it);
    sysStopWindowSystem();
  }

  // A window whose events are recorded (and reported used when wf_bUse is set).
  CSystemWindow *Create(CSystemWindow *pswParent, const Box2l &box, ULONG ulFlags,
                        INDEX iPlacement = SWP_WINDOW) {
    CSystemWindow *psw = sysCreateWindow(pswParent, "Window", box, ulFlags, iPlacement);
    if (psw != nullptr) sysSetWindowHandler(psw, &Record, this);
    return psw;
  }

  // The main window at {100, 100, 500, 400} (client {104, 128, 496, 396}), shown and painted once.
  CSystemWindow *CreateMain() {
    CSystemWindow *psw =
        sysCreateWindow(nullptr, "Main", {100, 100, 500, 400}, SWF_APPWINDOW | SWF_SHOW, SWP_WINDOW);
    sysSetMainWindow(psw);
    sysSetWindowHandler(psw, &Record, this);
    return psw;
  }

  // Pumps until nothing is left and forgets what was recorded.
  void Settle() {
    sysProcessMessages();
    wf_aEvents.clear();
  }

  std::vector<SystemWindowEventType> TypesOf(const CSystemWindow *psw) const {
    std::vector<SystemWindowEventType> ae;
    for (const CRecordedEvent &re : wf_aEvents) {
      if (re.re_psw == psw) ae.push_back(re.re_swe.swe_eType);
    }
    return ae;
  }

  CFakeClock wf_clock;
  COffscreenBackend *wf_pob = nullptr;
  std::vector<CRecordedEvent> wf_aEvents;
  BOOL wf_bUse = FALSE;
};

inline bool operator==(const SystemWindowEvent &swe1, const SystemWindowEvent &swe2) {
  return swe1.swe_eType == swe2.swe_eType && swe1.swe_ulTimerID == swe2.swe_ulTimerID &&
         swe1.swe_iKey == swe2.swe_iKey && swe1.swe_bRepeat == swe2.swe_bRepeat &&
         swe1.swe_iKeyAction == swe2.swe_iKeyAction && swe1.swe_iMouseAction == swe2.swe_iMouseAction &&
         swe1.swe_pswOther == swe2.swe_pswOther;
}

inline std::ostream &operator<<(std::ostream &os, const SystemWindowEvent &swe) {
  return os << "{type " << swe.swe_eType << ", timer " << swe.swe_ulTimerID << ", key " << swe.swe_iKey
            << ", repeat " << swe.swe_bRepeat << ", action " << swe.swe_iKeyAction << ", mouse "
            << swe.swe_iMouseAction << ", other " << swe.swe_pswOther << "}";
}

// Events built field by field; every field the event does not name is expected to be 0.
inline SystemWindowEvent KeyEvent(INDEX iKey, BOOL bRepeat, INDEX iAction) {
  SystemWindowEvent swe;
  swe.swe_eType = SWE_KEY;
  swe.swe_iKey = iKey;
  swe.swe_bRepeat = bRepeat;
  swe.swe_iKeyAction = iAction;
  return swe;
}

inline SystemWindowEvent MouseEvent(INDEX iAction) {
  SystemWindowEvent swe;
  swe.swe_eType = SWE_MOUSE;
  swe.swe_iMouseAction = iAction;
  return swe;
}

inline SystemWindowEvent PlainEvent(SystemWindowEventType eType) {
  SystemWindowEvent swe;
  swe.swe_eType = eType;
  return swe;
}
