#pragma once
// Reads from the X server itself what a window shows, not what the program meant to draw into it. Kept apart
// from the engine's headers, whose names Xlib's clash with.

#include <cstddef>
#include <cstdint>
#include <vector>

struct XServerPicture {
  int iWidth = 0, iHeight = 0;
  std::vector<uint32_t> aulPixels; // 0xFFRRGGBB, rows from the top
  uint32_t At(int x, int y) const { return aulPixels[std::size_t(y) * std::size_t(iWidth) + std::size_t(x)]; }
};

// The pixels of the top-level window of the title on the display that DISPLAY names, as the screen shows
// them; empty when there is no such window.
XServerPicture tstXServerPictureOf(const char *strTitle);
