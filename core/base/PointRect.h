#pragma once
// The two integer geometry records of window and GUI code: a point and a rectangle in pixels. The member
// order is the stored layout that the metadata registers ("KRPoint", "KRRect").

#include "core/base/Types.h"

struct KRPoint {
  SLONG pt_slX = 0;
  SLONG pt_slY = 0;
};

struct KRRect {
  SLONG rc_slLeft = 0;
  SLONG rc_slTop = 0;
  SLONG rc_slRight = 0;
  SLONG rc_slBottom = 0;
};
