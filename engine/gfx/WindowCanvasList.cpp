/*
 * Keeps the canvas pointers in one function-local vector without owning them: removing an entry
 * deletes no canvas.
 */
#include "engine/gfx/WindowCanvasList.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<CWindowCanvas *> &WindowCanvases() {
  static std::vector<CWindowCanvas *> s_apwc;
  return s_apwc;
}

} // namespace

INDEX gfxGetWindowCanvasCount() { return INDEX(WindowCanvases().size()); }

CWindowCanvas *gfxGetWindowCanvas(INDEX i) {
  const std::vector<CWindowCanvas *> &apwc = WindowCanvases();
  return i >= 0 && size_t(i) < apwc.size() ? apwc[size_t(i)] : nullptr;
}

void gfxAddWindowCanvas(CWindowCanvas *pwc) {
  if (pwc != nullptr) WindowCanvases().push_back(pwc);
}

void gfxRemoveWindowCanvas(const CWindowCanvas *pwc) {
  std::vector<CWindowCanvas *> &apwc = WindowCanvases();
  // Closes the gap and keeps the order of the rest, so later indices move down; an unlisted
  // pointer changes nothing.
  apwc.erase(std::remove(apwc.begin(), apwc.end(), pwc), apwc.end());
}
