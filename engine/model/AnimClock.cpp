/*
 * Stores the animation time; the setter also accepts an earlier time.
 */
#include "engine/model/AnimClock.h"

Time aniCurrentTime;

void aniSetAnimationTime(Time tm) {
  aniCurrentTime = tm;
}
