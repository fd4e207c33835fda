/*
 * Keeps CSystemWindow objects in step with the windows of the host's backend. sysCreateWindow
 * derives a style from the SWF_ flags, creates the host window, lists the object in the shared
 * window layer, then places and shows it; sysDestroyWindow takes it down again and frees it last.
 * The layer's list turns host handles back into objects and tells whether a pointer is still
 * alive. Placement, SetRect and Maximize change the host window first and then read its rectangles
 * back through wndRefreshRects.
 */
#include "core/platform/SystemWindow.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/platform/MessagePump.h"
#include "core/platform/WindowLayer.h"

#include <algorithm>

namespace {

// Where a window without placement 0 starts before it is placed.
const Box2l boxUnplaced = {-128, -128, -128 + 96, -128 + 96};

// An application window takes one of three fixed sets, where SWF_NOCAPTION wins over
// SWF_FIXEDSIZE. For other windows the parent decides between child and popup, and SWF_NOCAPTION
// takes away the sizing border along with the caption.
ULONG StyleOf(ULONG ulFlags, BOOL bHasParent) {
  ULONG ulStyle = HWS_CLIPCHILDREN | HWS_CLIPSIBLINGS;
  if (ulFlags & SWF_APPWINDOW) {
    ulStyle |= HWS_APPWINDOW;
    if (ulFlags & SWF_NOCAPTION) return ulStyle | HWS_POPUP | HWS_SYSMENU | HWS_MINIMIZEBOX;
    if (ulFlags & SWF_FIXEDSIZE) return ulStyle | HWS_CAPTION | HWS_SYSMENU | HWS_MINIMIZEBOX;
    return ulStyle | HWS_CAPTION | HWS_SYSMENU | HWS_SIZEBORDER | HWS_MINIMIZEBOX | HWS_MAXIMIZEBOX;
  }
  ulStyle |= bHasParent ? HWS_CHILD : HWS_POPUP;
  if (!(ulFlags & SWF_NOCAPTION)) ulStyle |= HWS_CAPTION | HWS_SYSMENU;
  if (!(ulFlags & (SWF_NOCAPTION | SWF_FIXEDSIZE))) ulStyle |= HWS_SIZEBORDER;
  return ulStyle;
}

// The borders are signed offsets for the four edges, not widths: {-4, -23, 4, 4} grows {0, 0, 100,
// 50} to {-4, -23, 104, 54}.
Box2l GrowByBorders(const Box2l &box, const Box2l &boxBorders) {
  return {box.x0 + boxBorders.x0, box.y0 + boxBorders.y0, box.x1 + boxBorders.x1, box.y1 + boxBorders.y1};
}

// SWP_CLIENT makes boxRect the client area, with the frame reaching beyond it. SWP_GROW keeps the
// left top corner for the frame and adds the borders at right and bottom: {0, 0, 100, 50} with
// borders {-4, -23, 4, 4} becomes {0, 0, 108, 77}. Other values outside the three cases leave the
// window where it was created.
void PlaceNewWindow(CSystemWindow *psw, const Box2l &boxRect, INDEX iPlacement) {
  CWindowBackend &wb = sysGetWindowBackend();
  const Box2l &b = psw->sw_boxBorders;
  switch (iPlacement) {
  case SWP_WINDOW:
    wb.SetWindowBox(psw->sw_hwHandle, boxRect);
    break;
  case SWP_CLIENT:
    wb.SetWindowBox(psw->sw_hwHandle, GrowByBorders(boxRect, b));
    break;
  case SWP_GROW:
    wb.SetWindowBox(psw->sw_hwHandle,
                    {boxRect.x0, boxRect.y0, boxRect.x1 + b.x1 - b.x0, boxRect.y1 + b.y1 - b.y0});
    break;
  default:
    break;
  }
  // Read back for every placement, so that the stored rectangles always match the host window.
  wndRefreshRects(psw);
}

// Closing the main window only posts the quit; the window itself stays until sysStopWindowSystem.
BOOL MainWindowHandler(CSystemWindow *, SystemWindowEvent *pswe, void *) {
  if (pswe->swe_eType != SWE_CLOSE) return FALSE;
  sysPostQuit();
  return TRUE;
}

template <class T> void EraseValue(std::vector<T> &a, const T &t) {
  a.erase(std::remove(a.begin(), a.end(), t), a.end());
}

} // namespace

CSystemWindow *sysCreateWindow(CSystemWindow *pswParent, const CString &strTitle, const Box2l &boxRect,
                               ULONG ulFlags, INDEX iPlacement) {
  if ((ulFlags & SWF_APPWINDOW) && pswParent != nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CWindowLayer &wl = wndLayer();
  CWindowBackend &wb = sysGetWindowBackend();
  const ULONG ulStyle = StyleOf(ulFlags, pswParent != nullptr);
  HostWindow hwParent = 0;
  if (pswParent != nullptr) {
    hwParent = pswParent->sw_hwHandle;
  } else if (!(ulFlags & SWF_APPWINDOW) && wl.wl_pswMain != nullptr) {
    // On the host the window goes under the main window, but sw_pswParent stays null and the style
    // is still that of a popup.
    hwParent = wl.wl_pswMain->sw_hwHandle;
  }
  // A window that is placed later starts small and out of sight, but with a real size.
  const Box2l boxStart = iPlacement == SWP_WINDOW ? boxRect : boxUnplaced;
  const HostWindow hw = wb.CreateHostWindow(hwParent, ulStyle, strTitle, boxStart);
  if (hw == 0 || !wb.IsHostWindow(hw)) sysFatalError("Could not create window '%1'", strTitle);

  CSystemWindow *psw = memNew<CSystemWindow>();
  psw->sw_ulFlags = ulFlags;
  psw->sw_hwHandle = hw;
  psw->sw_strTitle = strTitle;
  psw->sw_pswParent = pswParent;
  // Must be set before PlaceNewWindow, which computes with the borders.
  psw->sw_boxBorders = wb.GetBorderExtents(ulStyle);
  wl.wl_apswWindows.push_back(psw);

  PlaceNewWindow(psw, boxRect, iPlacement);
  if (ulFlags & SWF_MINIMIZED) {
    wb.ShowHostWindow(hw, HSW_MINIMIZE);
    psw->sw_ulFlags |= SWF_MINIMIZED;
  }
  if (ulFlags & SWF_MAXIMIZED) psw->Maximize();
  if (ulFlags & SWF_SHOW) {
    psw->Show();
    psw->Invalidate();
  }
  return psw;
}

// The main window is refused unless sysStopWindowSystem has raised its flag. The host window goes
// first, while the object is still listed and sysFindWindow can resolve its handle; the object is
// freed only after the layer has let go of it.
void sysDestroyWindow(CSystemWindow *psw) {
  if (psw == nullptr) return;
  CWindowLayer &wl = wndLayer();
  if (psw == wl.wl_pswMain && !wl.wl_bStoppingWindowSystem) return;
  sysGetWindowBackend().DestroyHostWindow(psw->sw_hwHandle);
  if (psw == wl.wl_pswMain) {
    wl.wl_pswMain = nullptr;
    wl.wl_hwMain = 0;
  }
  wndForgetWindow(psw);
  EraseValue(wl.wl_apswWindows, psw);
  memDelete(psw);
}

// Replaces any handler that psw had. Null leaves the program without a main window.
void sysSetMainWindow(CSystemWindow *psw) {
  CWindowLayer &wl = wndLayer();
  wl.wl_pswMain = psw;
  wl.wl_hwMain = psw != nullptr ? psw->sw_hwHandle : 0;
  if (psw != nullptr) sysSetWindowHandler(psw, &MainWindowHandler, nullptr);
}

CSystemWindow *sysGetMainWindow() {
  return wndLayer().wl_pswMain;
}

void sysSetWindowHandler(CSystemWindow *psw, FSystemWindowHandler pfHandler, void *pData) {
  if (psw == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  psw->sw_pfHandler = pfHandler;
  psw->sw_pHandlerData = pData;
}

void sysReleaseCapture() {
  sysGetWindowBackend().SetCapture(0);
}

// Null also for a handle that the host knows but no listed window owns.
CSystemWindow *sysFindWindow(HostWindow hw) {
  if (hw == 0) return nullptr;
  for (CSystemWindow *psw : wndLayer().wl_apswWindows) {
    if (psw->sw_hwHandle == hw) return psw;
  }
  return nullptr;
}

CSystemWindow *sysWindowFromPoint(const Vector2l &vScreen) {
  CWindowBackend &wb = sysGetWindowBackend();
  CSystemWindow *psw = sysFindWindow(wb.WindowFromPoint(vScreen));
  if (psw == nullptr) return nullptr;
  const Box2l box = wb.GetClientScreenBox(psw->sw_hwHandle);
  // A hit on the frame does not count. Right and bottom edges lie outside: in a box from 0 to 100,
  // x = 99 is inside and x = 100 is not.
  const BOOL bInside = vScreen.x >= box.x0 && vScreen.x < box.x1 && vScreen.y >= box.y0 && vScreen.y < box.y1;
  return bInside ? psw : nullptr;
}

// Adds to apsw without clearing it, and passes over host children that have no listed object.
void sysEnumChildWindows(CSystemWindow *psw, CStaticStackArray<CSystemWindow *> &apsw) {
  if (psw == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<HostWindow> ahw;
  sysGetWindowBackend().GetChildren(psw->sw_hwHandle, ahw);
  for (INDEX i = 0; i < ahw.Count(); i++) {
    CSystemWindow *pswChild = sysFindWindow(ahw[i]);
    if (pswChild != nullptr) apsw.Push(pswChild);
  }
}

void CSystemWindow::Show() {
  const HostShow eShow = (sw_ulFlags & SWF_APPWINDOW) ? HSW_SHOWACTIVATE : HSW_SHOW;
  sysGetWindowBackend().ShowHostWindow(sw_hwHandle, eShow);
  sw_ulFlags |= SWF_SHOW;
}

void CSystemWindow::Hide() {
  sysGetWindowBackend().ShowHostWindow(sw_hwHandle, HSW_HIDE);
  sw_ulFlags &= ~ULONG(SWF_SHOW);
}

void CSystemWindow::Maximize() {
  sysGetWindowBackend().ShowHostWindow(sw_hwHandle, HSW_MAXIMIZE);
  sw_ulFlags |= SWF_MAXIMIZED;
  // The host reports the new size later; the stored rectangles follow at once, as they would on a host that
  // reports it while maximising.
  wndRefreshRects(this);
}

void CSystemWindow::Invalidate() {
  sysGetWindowBackend().Invalidate(sw_hwHandle, FALSE);
  wndLayer().wl_ulInvalidations++;
}

void CSystemWindow::SetTitle(const CString &strTitle) {
  sysGetWindowBackend().SetTitle(sw_hwHandle, strTitle);
  sw_strTitle = strTitle;
}

CString CSystemWindow::GetTitle() const {
  return sw_strTitle;
}

// With both options the box grows and then moves back to its old left top corner: borders {-4,
// -23, 4, 4} turn {0, 0, 100, 50} into {-4, -23, 104, 54} and then {0, 0, 108, 77}, as SWP_GROW
// does.
void CSystemWindow::SetRect(const Box2l &box, BOOL bAddBorders, BOOL bShiftByBorders) {
  Box2l boxNew = bAddBorders ? GrowByBorders(box, sw_boxBorders) : box;
  if (bShiftByBorders) {
    boxNew.x0 -= sw_boxBorders.x0;
    boxNew.x1 -= sw_boxBorders.x0;
    boxNew.y0 -= sw_boxBorders.y0;
    boxNew.y1 -= sw_boxBorders.y0;
  }
  sysGetWindowBackend().SetWindowBox(sw_hwHandle, boxNew);
  wndRefreshRects(this);
}

void CSystemWindow::SetZOrder(INDEX iPlace) {
  if (iPlace != SWZ_BOTTOM && iPlace != SWZ_TOP) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  sysGetWindowBackend().SetZOrder(sw_hwHandle, iPlace == SWZ_BOTTOM ? HZ_BOTTOM : HZ_TOP);
}

void CSystemWindow::SetZOrder(CSystemWindow *pswAfter) {
  if (pswAfter == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  sysGetWindowBackend().SetZOrder(sw_hwHandle, pswAfter->sw_hwHandle);
}

void CSystemWindow::SetParent(CSystemWindow *pswParent) {
  sysGetWindowBackend().SetParent(sw_hwHandle, pswParent != nullptr ? pswParent->sw_hwHandle : 0);
  sw_pswParent = pswParent;
}

// Asks the host, since SWF_MAXIMIZED in sw_ulFlags records only what was requested.
BOOL CSystemWindow::IsMaximized(const CSystemWindow *psw) {
  if (psw == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return (sysGetWindowBackend().GetWindowState(psw->sw_hwHandle) & HWST_MAXIMIZED) != 0;
}

BOOL CSystemWindow::IsMinimized(const CSystemWindow *psw) {
  if (psw == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return (sysGetWindowBackend().GetWindowState(psw->sw_hwHandle) & HWST_MINIMIZED) != 0;
}

// The surface belongs to the window, and ReleaseDC empties it, so the pointer is good only until
// then. Null means that nothing was taken and nothing needs releasing.
CWindowSurface *CSystemWindow::GetDC() {
  if (!sysGetWindowBackend().GetSurface(sw_hwHandle, sw_surDC)) return nullptr;
  sw_bDCTaken = TRUE;
  return &sw_surDC;
}

// Presents what was drawn; without a taken surface it returns before that.
void CSystemWindow::ReleaseDC() {
  if (!sw_bDCTaken) return;
  sw_bDCTaken = FALSE;
  sw_surDC = CWindowSurface();
  Present();
}

void CSystemWindow::Present() {
  sysGetWindowBackend().Present(sw_hwHandle);
}

void CSystemWindow::SetCapture() {
  sysGetWindowBackend().SetCapture(sw_hwHandle);
}

// The client box is not asked of the host but computed as the reverse of GrowByBorders, so
// sw_boxBorders must be set first.
void wndRefreshRects(CSystemWindow *psw) {
  psw->sw_boxWindow = sysGetWindowBackend().GetWindowBox(psw->sw_hwHandle);
  const Box2l &b = psw->sw_boxBorders;
  const Box2l &w = psw->sw_boxWindow;
  psw->sw_boxClient = {w.x0 - b.x0, w.y0 - b.y0, w.x1 - b.x1, w.y1 - b.y1};
}

// Compares the pointer without reading through it, so it may be asked about a window that is
// already freed.
BOOL wndIsAlive(const CSystemWindow *psw) {
  const auto &apsw = wndLayer().wl_apswWindows;
  return psw != nullptr && std::find(apsw.begin(), apsw.end(), psw) != apsw.end();
}

void sysStartWindow() {}
void sysStopWindow() {}
void sysStartWindowSystem() {}

void sysStopWindowSystem() {
  CWindowLayer &wl = wndLayer();
  if (wl.wl_pswMain == nullptr) return;
  // Without this flag sysDestroyWindow would refuse the main window. That call also clears
  // wl_pswMain, so a second stop returns at once.
  wl.wl_bStoppingWindowSystem = TRUE;
  sysDestroyWindow(wl.wl_pswMain);
  wl.wl_bStoppingWindowSystem = FALSE;
}
