#pragma once
// The geometry of a scroll bar along one axis: where its thumb lies for the scrolled node's client and
// logical sizes and offset, and which offset a thumb drag gives. A bar no longer than its two buttons, or a
// node without logical size, has an empty thumb and a drag that moves nothing, instead of a division by zero.

#include "core/base/Types.h"

struct CScrollThumb {
  SLONG st_slStart = 0; // along the axis, in the bar's parent coordinates
  SLONG st_slEnd = 0;
};

// slBarStart and slBarLength: the bar along the axis; slButton: the size of each end button; slClient,
// slLogical and slOffset: the node's client and logical sizes and its offset along the axis; fMinimum: the
// smallest thumb.
CScrollThumb guiScrollThumb(SLONG slBarStart, SLONG slBarLength, SLONG slButton, SLONG slClient, SLONG slLogical,
                            SLONG slOffset, FLOAT fMinimum);
// The offset after dragging the thumb by slMouseDelta pixels from a press made at slPressOffset.
SLONG guiScrollDragOffset(SLONG slPressOffset, SLONG slMouseDelta, SLONG slLogical, SLONG slBarLength,
                          SLONG slButton);
