/*
 * Works in doubles on the track between the two end buttons and truncates to whole units; the
 * offset is not clamped to the scroll range here.
 */
#include "gui/core/ScrollGeometry.h"

#include <algorithm>

CScrollThumb guiScrollThumb(SLONG slBarStart, SLONG slBarLength, SLONG slButton, SLONG slClient, SLONG slLogical,
                            SLONG slOffset, FLOAT fMinimum) {
  CScrollThumb st;
  const DOUBLE dTrack = DOUBLE(slBarLength - 2 * slButton);
  st.st_slStart = slBarStart + slButton;
  st.st_slEnd = st.st_slStart;
  // No room between the buttons, or nothing to scroll over: no thumb.
  if (dTrack <= 0.0 || slLogical <= 0) return st;
  DOUBLE dThumb = std::max(dTrack * DOUBLE(slClient) / DOUBLE(slLogical), DOUBLE(fMinimum));
  if (dThumb > dTrack) dThumb = 0.0;
  const DOUBLE dRange = std::max(DOUBLE(SLONG(slLogical - slClient)), 1.0);
  // Bar at 0, 120 long, buttons 10, client 100, logical 400, offset 150, minimum 8: track 100,
  // thumb 25, range 300, so the start is 10 + 0.5 * 75 = 47.5, cut to 47, and the end 72.
  const DOUBLE dStart = DOUBLE(slBarStart + slButton) + (DOUBLE(slOffset) / dRange) * (dTrack - dThumb);
  st.st_slStart = SLONG(dStart);
  st.st_slEnd = SLONG(DOUBLE(st.st_slStart) + dThumb);
  return st;
}

SLONG guiScrollDragOffset(SLONG slPressOffset, SLONG slMouseDelta, SLONG slLogical, SLONG slBarLength,
                          SLONG slButton) {
  const SLONG slTrack = slBarLength - 2 * slButton;
  if (slTrack <= 0) return slPressOffset;
  return SLONG(DOUBLE(slPressOffset) + DOUBLE(slMouseDelta) * DOUBLE(slLogical) / DOUBLE(slTrack));
}
