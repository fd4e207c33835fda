/*
 * Registers the edit timer and its state enum with the metadata, and starts each timer paused with
 * equal stamps.
 */
#include "editor/EditTimer.h"

#include "core/base/Timer.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(EditTimerState)
  MD_VALUE(ETS_REVERSE, "Reverse")
  MD_VALUE(ETS_PAUSE, "Pause")
  MD_VALUE(ETS_FORWARD, "Forward")
MD_END_ENUM();

MD_BEGIN_CLASS(CEditTimer, void, 1, MDO_CREATABLE)
MD_END_CLASS();

CEditTimer::CEditTimer() {
  // One reading for all three, so that they are equal.
  const Time tmNow = timGetTime();
  for (Time &tm : et_tmStamps) tm = tmNow;
  // The type is looked up by name, which must match the enum's registered name.
  et_wvState.Setup(mdtFindTypeByName("EditTimerState"), ETS_PAUSE, TRUE);
}
