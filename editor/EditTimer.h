#pragma once
// The edit timer: the state of an editor's clock (reverse, pause or forward) with three time stamps taken when
// the timer is made. The state is a watched value: a control bound to its data source shows and edits it, and
// the state's listeners hear of a change on the next GUI idle step. The editors that drive a timer read the
// stamps and the state themselves.

#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/controls/WatchedValue.h"

enum EditTimerState : ULONG {
  ETS_REVERSE = 0,
  ETS_PAUSE = 1,
  ETS_FORWARD = 2,
};
MD_DECLARE_ENUM(EditTimerState);

class CEditTimer {
  MD_DECLARE_CLASS_COMMON_(CEditTimer)
public:
  Time et_tmStamps[3];                      // all the time of construction
  CWatchedValue<EditTimerState> et_wvState; // ETS_PAUSE in a new timer

  // Paused, checked on idle steps once a listener is added.
  CEditTimer();
  CEditTimer(const CEditTimer &) = delete;
  CEditTimer &operator=(const CEditTimer &) = delete;
};
