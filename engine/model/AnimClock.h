#pragma once
// The animation clock: one module-wide time (2^32 units per second) that every played animation, the shader
// modifiers and the model caches read. It is 0 at start-up and moves only when the owner of the frame loop
// sets it, so that everything animated in one frame agrees on the time.

#include "core/base/Time.h"

// The clock as read by the animation code.
extern Time aniCurrentTime;
// The same clock under the name the model code reads it by.
inline const Time &mdlAnimationTime = aniCurrentTime;

void aniSetAnimationTime(Time tm);
