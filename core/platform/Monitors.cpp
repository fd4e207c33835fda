/*
 * Works out the rectangle that windows may use from a list of monitor records. The boxes are
 * joined into one bounding box, which is then cut back side by side, with the primary monitor's
 * centre deciding which edges count as outer ones.
 */
#include "core/platform/Monitors.h"

#include "core/base/CodeGuard.h"

#include <algorithm>

namespace {

const Box2l boxFallback = {0, 0, 640, 480};

const CMonitorInfo *FindPrimary(const CStaticStackArray<CMonitorInfo> &ami) {
  for (INDEX i = 0; i < ami.Count(); i++) {
    if (ami[i].mi_bPrimary) return &ami[i];
  }
  return nullptr;
}

// Narrows the box by one monitor whose work area differs from it on some side (a task bar sits there).
void NarrowByMonitor(Box2l &box, const CMonitorInfo &mi, const Vector2l &vCentre) {
  // A bar on the far side moves that side in; a bar facing the centre cuts the monitor off. With
  // the centre at x 960, a monitor from 1920 whose work area starts at 1980 sets box.x1 to 1920.
  const Box2l &m = mi.mi_boxMonitor;
  const Box2l &w = mi.mi_boxWorkArea;
  if (m.x0 != w.x0) {
    if (w.x0 <= vCentre.x) box.x0 = std::max(box.x0, w.x0);
    if (m.x0 > vCentre.x) box.x1 = std::min(box.x1, m.x0);
  }
  if (m.y0 != w.y0) {
    if (w.y0 <= vCentre.y) box.y0 = std::max(box.y0, w.y0);
    if (m.y0 > vCentre.y) box.y1 = std::min(box.y1, m.y0);
  }
  if (m.x1 != w.x1) {
    if (w.x1 >= vCentre.x) box.x1 = std::min(box.x1, w.x1);
    if (m.x1 < vCentre.x) box.x0 = std::max(box.x0, m.x1);
  }
  if (m.y1 != w.y1) {
    if (w.y1 >= vCentre.y) box.y1 = std::min(box.y1, w.y1);
    if (m.y1 < vCentre.y) box.y0 = std::max(box.y0, m.y1);
  }
}

} // namespace

void sysEnumMonitors(CStaticStackArray<CMonitorInfo> &ami) {
  sysGetWindowBackend().GetMonitors(ami);
}

Box2l sysGetDesktopRect(const CStaticStackArray<CMonitorInfo> &ami) {
  if (ami.Count() == 0) {
    DBG_CODEGUARD_ONCE();
    return boxFallback;
  }
  const CMonitorInfo *pmiPrimary = FindPrimary(ami);
  if (pmiPrimary == nullptr) {
    DBG_CODEGUARD_ONCE();
    return boxFallback;
  }
  const Box2l &p = pmiPrimary->mi_boxMonitor;
  const Vector2l vCentre = {(p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2};
  Box2l box = ami[0].mi_boxMonitor;
  for (INDEX i = 1; i < ami.Count(); i++) {
    const Box2l &m = ami[i].mi_boxMonitor;
    box = {std::min(box.x0, m.x0), std::min(box.y0, m.y0), std::max(box.x1, m.x1), std::max(box.y1, m.y1)};
  }
  // Narrowing waits for the full bounding box, because joining a further monitor could widen a
  // side again.
  for (INDEX i = 0; i < ami.Count(); i++)
    NarrowByMonitor(box, ami[i], vCentre);
  return box;
}
