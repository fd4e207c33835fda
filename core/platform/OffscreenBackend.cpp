/*
 * Plays the part of the host's window system in memory: windows, focus, capture, timers, cursor
 * and monitors are plain records, and drawing goes into pixel buffers. The Inject calls stand in
 * for user input; they change the state and post messages, which PeekHostMessage hands out later,
 * while paints and timers are worked out from the records at the moment of the peek.
 * WaitHostMessage sleeps until something is posted or a timer falls due. A mutex guards just the
 * queue and the quit flag, so the other state has to stay on one thread.
 */
#include "core/platform/OffscreenBackend.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

const INDEX SCAN_CODES = 512;
const INDEX CURSOR_PIXELS = 32 * 32;
// One mask bit for each pixel: 1024 / 8 = 128 bytes.
const INDEX CURSOR_MASK_BYTES = CURSOR_PIXELS / 8;

// One window. Its box is in screen coordinates, or, for a child, in coordinates of the parent's
// client area. The pixel buffer covers the client area alone, row after row without padding, and
// ResizeSurface keeps it in step with the box.
struct CHostWindowRecord {
  HostWindow hwr_hw = 0;
  // The parent of a child, the owner of any other window.
  HostWindow hwr_hwParent = 0;
  ULONG hwr_ulStyle = 0;
  std::string hwr_strTitle;
  Box2l hwr_boxWindow;
  // Signed distances from the client area out to the window's edge, so left and top are zero or
  // negative.
  Box2l hwr_boxBorders;
  Box2l hwr_boxRestore;
  BOOL hwr_bVisible = FALSE;
  BOOL hwr_bMaximized = FALSE;
  BOOL hwr_bMinimized = FALSE;
  // A paint is owed. The flag stays set while the window is not showing, and the paint comes once
  // it shows.
  BOOL hwr_bInvalid = FALSE;
  BOOL hwr_bErase = FALSE;
  // Front first.
  std::vector<HostWindow> hwr_ahwChildren;
  std::vector<ULONG> hwr_aulPixels;
  INDEX hwr_iWidth = 0;
  INDEX hwr_iHeight = 0;
  INDEX hwr_ctPresents = 0;

  BOOL IsChild() const { return (hwr_ulStyle & HWS_CHILD) != 0; }
  // Takes the borders off by subtraction: a window at 100, 100, 300, 300 with borders -4, -24, 4,
  // 4 has the client box 104, 124, 296, 296.
  Box2l ClientBox() const {
    const Box2l &w = hwr_boxWindow;
    const Box2l &b = hwr_boxBorders;
    return {w.x0 - b.x0, w.y0 - b.y0, w.x1 - b.x1, w.y1 - b.y1};
  }
};

// A repeating timer, known by its window and ID together. The due time is on the clock of
// NowMilliseconds.
struct CHostTimer {
  HostWindow ht_hw = 0;
  ULONG ht_ulID = 0;
  ULONG ht_ulMilliseconds = 1;
  SQUAD ht_sqDue = 0;
};

struct CHostCursor {
  ULONG hc_aulPixels[CURSOR_PIXELS];
  UBYTE hc_aubMask[CURSOR_MASK_BYTES];
  Vector2l hc_vHotSpot;
};

// The right and bottom edges lie outside, so two boxes that share an edge never both claim a
// point.
BOOL Contains(const Box2l &box, const Vector2l &v) {
  return v.x >= box.x0 && v.x < box.x1 && v.y >= box.y0 && v.y < box.y1;
}

Box2l Offset(const Box2l &box, const Vector2l &v) {
  return {box.x0 + v.x, box.y0 + v.y, box.x1 + v.x, box.y1 + v.y};
}

// Boxes that do not meet give a result with x1 below x0 or y1 below y0; the caller has to check
// for that.
Box2l Intersect(const Box2l &b1, const Box2l &b2) {
  return {std::max(b1.x0, b2.x0), std::max(b1.y0, b2.y0), std::min(b1.x1, b2.x1), std::min(b1.y1, b2.y1)};
}

SQUAD NowMilliseconds() {
  return sysTimeToMilliseconds(sysGetWindowTime());
}

// Cuts text that is too long at ctTarget - 1 bytes and closes it with a zero, since strncpy leaves
// none when the source fills the space. A null source leaves the target as it was.
void CopyText(char *achTarget, size_t ctTarget, const char *strText) {
  if (strText == nullptr) return;
  std::strncpy(achTarget, strText, ctTarget - 1);
  achTarget[ctTarget - 1] = 0;
}

} // namespace

// The whole state of the simulated host. A window's record is in the map and its handle is in one
// sibling list, that of its parent or of the screen; creating, reparenting and forgetting must
// keep the two in agreement. Map nodes do not move, so a record pointer stays good until that
// window is erased.
struct COffscreenBackend::State {
  std::map<HostWindow, CHostWindowRecord> s_mapWindows;
  // The windows of the screen, front first.
  std::vector<HostWindow> s_ahwTopLevel;
  // Handles count up from 1, which leaves 0 free to mean no window.
  HostWindow s_hwNext = 1;
  HostWindow s_hwFocus = 0;
  HostWindow s_hwCapture = 0;

  // Guards s_dqQueue and s_bQuit. It is not recursive, so nothing that locks it may be called
  // while it is held.
  std::mutex s_mxQueue;
  std::condition_variable s_cvQueue;
  std::deque<CHostMessage> s_dqQueue;
  // Quit is a flag rather than a queue entry, so that messages posted before or after it are still
  // handed out first.
  BOOL s_bQuit = FALSE;

  std::vector<CHostTimer> s_ahtTimers;

  // Keys as injected (what a press repeats), and keys as of the key message the program took last: a key
  // reads as down from the taking of its press until the taking of its release. A chord goes into the queue
  // at once (Shift, Tab, then their releases), and whoever handles its Tab must still see Shift held.
  BOOL s_abKeys[SCAN_CODES] = {};
  BOOL s_abKeysTaken[SCAN_CODES] = {};
  BOOL s_abButtons[HMB_COUNT] = {};
  Vector2l s_vCursor = {SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2};
  BOOL s_bClipped = FALSE;
  Box2l s_boxClip;
  INDEX s_ctCursorDisplay = 0;
  ULONG s_ulCursor = 0;
  std::map<ULONG, CHostCursor> s_mapCursors;
  ULONG s_ulNextCursor = 1;
  std::vector<CMonitorInfo> s_amiMonitors;

  CHostWindowRecord *Find(HostWindow hw) {
    auto it = s_mapWindows.find(hw);
    return it == s_mapWindows.end() ? nullptr : &it->second;
  }
  const CHostWindowRecord *Find(HostWindow hw) const {
    auto it = s_mapWindows.find(hw);
    return it == s_mapWindows.end() ? nullptr : &it->second;
  }

  // The list of siblings that holds the window in its z-order.
  std::vector<HostWindow> *Siblings(const CHostWindowRecord &hwr) {
    if (!hwr.IsChild()) return &s_ahwTopLevel;
    CHostWindowRecord *phwrParent = Find(hwr.hwr_hwParent);
    return phwrParent != nullptr ? &phwrParent->hwr_ahwChildren : nullptr;
  }

  // Climbs through the parents and adds up their client corners. A child client box at 10, 10 in a
  // parent whose client area starts at 104, 124 on the screen starts at 114, 134. An owned window
  // stops the climb, as its box is already in screen coordinates.
  Box2l ClientScreenBox(const CHostWindowRecord &hwr) const {
    Box2l box = hwr.ClientBox();
    if (!hwr.IsChild()) return box;
    const CHostWindowRecord *phwrParent = Find(hwr.hwr_hwParent);
    if (phwrParent == nullptr) return box;
    const Box2l boxParent = ClientScreenBox(*phwrParent);
    return Offset(box, {boxParent.x0, boxParent.y0});
  }

  // Shown, not minimised, and so are all the windows it lies in.
  BOOL IsShowing(const CHostWindowRecord &hwr) const {
    if (!hwr.hwr_bVisible || hwr.hwr_bMinimized) return FALSE;
    if (!hwr.IsChild()) return TRUE;
    const CHostWindowRecord *phwrParent = Find(hwr.hwr_hwParent);
    return phwrParent != nullptr && IsShowing(*phwrParent);
  }

  // Whether hw is hwAncestor or lies inside it (as a child or an owned window).
  BOOL IsWithin(HostWindow hw, HostWindow hwAncestor) const {
    // Follows parent and owner links alike up to a handle without a record. SetParent refuses
    // loops, which is what makes this walk end.
    for (const CHostWindowRecord *phwr = Find(hw); phwr != nullptr; phwr = Find(phwr->hwr_hwParent)) {
      if (phwr->hwr_hw == hwAncestor) return TRUE;
    }
    return FALSE;
  }

  void Post(const CHostMessage &msg) {
    {
      std::lock_guard<std::mutex> lock(s_mxQueue);
      if (msg.hm_eType == HM_QUIT) {
        s_bQuit = TRUE;
      } else {
        s_dqQueue.push_back(msg);
      }
    }
    // Notified after the lock is released, so the woken thread can take the mutex at once.
    s_cvQueue.notify_all();
  }

  // Brings the key table up to date with a message that leaves the queue. PeekHostMessage calls it
  // on removal only, so looking at a key message without taking it changes nothing.
  void TakeKey(const CHostMessage &msg) {
    if (msg.hm_eType != HM_KEYDOWN && msg.hm_eType != HM_KEYUP) return;
    if (msg.hm_iScanCode < 0 || msg.hm_iScanCode >= SCAN_CODES) return;
    s_abKeysTaken[msg.hm_iScanCode] = msg.hm_eType == HM_KEYDOWN;
  }

  void PostTo(HostWindow hw, HostMessageType eType) {
    CHostMessage msg;
    msg.hm_eType = eType;
    msg.hm_hwWindow = hw;
    Post(msg);
  }

  // Moves the focus and posts the loss before the gain, so the program hears them in that order.
  // The focus itself changes at once, before either message is taken. An old window that no longer
  // has a record gets no message.
  void SetFocus(HostWindow hw) {
    if (hw == s_hwFocus) return;
    const HostWindow hwOld = s_hwFocus;
    s_hwFocus = hw;
    if (hwOld != 0 && Find(hwOld) != nullptr) {
      CHostMessage msg;
      msg.hm_eType = HM_KILLFOCUS;
      msg.hm_hwWindow = hwOld;
      msg.hm_hwOther = hw;
      Post(msg);
    }
    if (hw != 0) PostTo(hw, HM_SETFOCUS);
  }

  // Fits the pixel buffer to the client box. Any surface that GetSurface handed out earlier points
  // into the old buffer, which is freed here when the size changes.
  void ResizeSurface(CHostWindowRecord &hwr) {
    const Box2l box = hwr.ClientBox();
    // A box smaller than its borders would give a negative size; it becomes an empty surface.
    const INDEX iWidth = std::clamp(box.x1 - box.x0, 0, MAX_SURFACE_SIDE);
    const INDEX iHeight = std::clamp(box.y1 - box.y0, 0, MAX_SURFACE_SIDE);
    if (iWidth == hwr.hwr_iWidth && iHeight == hwr.hwr_iHeight) return;
    // What was drawn stays where it was; the new area is black.
    std::vector<ULONG> aulNew(size_t(iWidth) * size_t(iHeight), 0);
    // The row length changes, so rows are copied singly. Going from 4 x 3 to 6 x 2 keeps 4 pixels
    // of rows 0 and 1, and pixels 4 and 5 of both rows are black.
    const INDEX iKeptWidth = std::min(iWidth, hwr.hwr_iWidth);
    for (INDEX y = 0; y < std::min(iHeight, hwr.hwr_iHeight); y++) {
      std::copy_n(hwr.hwr_aulPixels.begin() + size_t(y) * hwr.hwr_iWidth, iKeptWidth,
                  aulNew.begin() + size_t(y) * iWidth);
    }
    hwr.hwr_aulPixels.swap(aulNew);
    hwr.hwr_iWidth = iWidth;
    hwr.hwr_iHeight = iHeight;
  }

  // A new box; the window hears of it, and a new size lays its background bare.
  void SetBox(CHostWindowRecord &hwr, const Box2l &box) {
    // An unchanged box posts nothing, so a handler that sets the same box again does not keep
    // itself busy with messages.
    if (box == hwr.hwr_boxWindow) return;
    const BOOL bResized =
        box.GetWidth() != hwr.hwr_boxWindow.GetWidth() || box.GetHeight() != hwr.hwr_boxWindow.GetHeight();
    hwr.hwr_boxWindow = box;
    ResizeSurface(hwr);
    PostTo(hwr.hwr_hw, HM_RECTCHANGED);
    // A mere move keeps the pixels, so it needs no paint.
    if (bResized) Invalidate(hwr, TRUE);
  }

  void Invalidate(CHostWindowRecord &hwr, BOOL bErase) {
    hwr.hwr_bInvalid = TRUE;
    // Requests add up: a later call without erase does not take back an erase that is still owed.
    if (bErase) hwr.hwr_bErase = TRUE;
    s_cvQueue.notify_all();
  }

  // The box to fill when maximised: the parent's client area for a child, measured from its own
  // corner, otherwise the primary monitor's work area. With no parent record or no primary monitor
  // the window keeps its box.
  Box2l MaximizedBox(const CHostWindowRecord &hwr) const {
    if (hwr.IsChild()) {
      const CHostWindowRecord *phwrParent = Find(hwr.hwr_hwParent);
      if (phwrParent == nullptr) return hwr.hwr_boxWindow;
      const Box2l boxClient = phwrParent->ClientBox();
      return {0, 0, boxClient.GetWidth(), boxClient.GetHeight()};
    }
    for (const CMonitorInfo &mi : s_amiMonitors) {
      if (mi.mi_bPrimary) return mi.mi_boxWorkArea;
    }
    return hwr.hwr_boxWindow;
  }

  // Finds the deepest window under a screen point, given that the point lies in hwr's window box.
  // A point on the border belongs to hwr itself. Children are listed front first, so the first one
  // hit covers those behind it.
  HostWindow HitTest(const CHostWindowRecord &hwr, const Vector2l &vScreen) const {
    const Box2l boxClient = ClientScreenBox(hwr);
    if (!Contains(boxClient, vScreen)) return hwr.hwr_hw;
    // Child boxes are measured from this client corner, so the point has to be moved there before
    // the comparison.
    const Vector2l vInClient = {vScreen.x - boxClient.x0, vScreen.y - boxClient.y0};
    for (HostWindow hwChild : hwr.hwr_ahwChildren) {
      const CHostWindowRecord *phwrChild = Find(hwChild);
      if (phwrChild == nullptr || !phwrChild->hwr_bVisible || phwrChild->hwr_bMinimized) continue;
      if (Contains(phwrChild->hwr_boxWindow, vInClient)) return HitTest(*phwrChild, vScreen);
    }
    return hwr.hwr_hw;
  }

  HostWindow WindowFromPoint(const Vector2l &vScreen) const {
    for (HostWindow hw : s_ahwTopLevel) {
      const CHostWindowRecord *phwr = Find(hw);
      if (phwr == nullptr || !phwr->hwr_bVisible || phwr->hwr_bMinimized) continue;
      if (Contains(phwr->hwr_boxWindow, vScreen)) return HitTest(*phwr, vScreen);
    }
    return 0;
  }

  // Keeps a cursor position on the desktop and then inside the clip box, which comes second and so
  // has the last word.
  Vector2l Clamped(const Vector2l &v) const {
    Vector2l vResult = v;
    if (!s_amiMonitors.empty()) {
      Box2l box = s_amiMonitors[0].mi_boxMonitor;
      for (const CMonitorInfo &mi : s_amiMonitors) {
        box = {std::min(box.x0, mi.mi_boxMonitor.x0), std::min(box.y0, mi.mi_boxMonitor.y0),
               std::max(box.x1, mi.mi_boxMonitor.x1), std::max(box.y1, mi.mi_boxMonitor.y1)};
      }
      // The far edge is exclusive: on a monitor from 0 to 640 the last position is 639.
      vResult = {std::clamp(vResult.x, box.x0, box.x1 - 1), std::clamp(vResult.y, box.y0, box.y1 - 1)};
    }
    if (s_bClipped) {
      // With an empty clip box x1 - 1 lies below x0, and std::clamp must not get an upper bound
      // under its lower one. The max pins the cursor to x0, y0 instead.
      vResult = {std::clamp(vResult.x, s_boxClip.x0, std::max(s_boxClip.x0, s_boxClip.x1 - 1)),
                 std::clamp(vResult.y, s_boxClip.y0, std::max(s_boxClip.y0, s_boxClip.y1 - 1))};
    }
    return vResult;
  }

  // Moves the cursor to a point of a window's client area and returns the window that the mouse message goes
  // to (0: none).
  HostWindow PointMouse(HostWindow hw, const Vector2l &vClient) {
    // The window given here supplies the origin of the coordinates, nothing more; the message may
    // go to another window. If it has no record, the cursor stays put.
    const CHostWindowRecord *phwr = Find(hw);
    if (phwr == nullptr) return 0;
    const Box2l boxClient = ClientScreenBox(*phwr);
    s_vCursor = Clamped({boxClient.x0 + vClient.x, boxClient.y0 + vClient.y});
    // A captured mouse goes to the capturing window wherever the cursor is.
    if (s_hwCapture != 0 && Find(s_hwCapture) != nullptr) return s_hwCapture;
    return WindowFromPoint(s_vCursor);
  }

  // Removes one window and what refers to it: its place among its siblings, its timers and the
  // capture. The focus is left to DestroyHostWindow.
  void Forget(HostWindow hw) {
    CHostWindowRecord *phwr = Find(hw);
    if (phwr == nullptr) return;
    // The parent may have been forgotten already, in which case its list of children went with it
    // and there is nothing to unlink.
    std::vector<HostWindow> *pahw = Siblings(*phwr);
    if (pahw != nullptr) pahw->erase(std::remove(pahw->begin(), pahw->end(), hw), pahw->end());
    s_ahtTimers.erase(std::remove_if(s_ahtTimers.begin(), s_ahtTimers.end(),
                                     [hw](const CHostTimer &ht) { return ht.ht_hw == hw; }),
                      s_ahtTimers.end());
    if (s_hwCapture == hw) s_hwCapture = 0;
    s_mapWindows.erase(hw);
  }

  // Draws a window's client pixels and then its children over them. vAt is where the client corner
  // falls in the target, and boxCut is the part of the target that may be touched. Borders are not
  // drawn.
  void Compose(const CHostWindowRecord &hwr, const CWindowSurface &surTarget, const Vector2l &vAt,
               const Box2l &boxCut) const {
    const Box2l boxDraw =
        Intersect(Intersect(boxCut, {vAt.x, vAt.y, vAt.x + hwr.hwr_iWidth, vAt.y + hwr.hwr_iHeight}),
                  {0, 0, surTarget.ws_iWidth, surTarget.ws_iHeight});
    for (INDEX y = boxDraw.y0; y < boxDraw.y1; y++) {
      // Skips the source pixels that were cut off. With vAt.x = -5 and a cut at 0, reading starts
      // at pixel 0 - (-5) = 5 of the row.
      const ULONG *pulSource =
          hwr.hwr_aulPixels.data() + size_t(y - vAt.y) * hwr.hwr_iWidth + (boxDraw.x0 - vAt.x);
      if (boxDraw.x1 > boxDraw.x0)
        std::copy_n(pulSource, boxDraw.x1 - boxDraw.x0, surTarget.Row(y) + boxDraw.x0);
    }
    // Back to front, each child cut to this window's client area.
    for (auto it = hwr.hwr_ahwChildren.rbegin(); it != hwr.hwr_ahwChildren.rend(); ++it) {
      const CHostWindowRecord *phwrChild = Find(*it);
      if (phwrChild == nullptr || !phwrChild->hwr_bVisible || phwrChild->hwr_bMinimized) continue;
      // The client box of a child is measured from this client corner, so adding vAt gives its
      // place in the target.
      const Box2l boxChildClient = phwrChild->ClientBox();
      Compose(*phwrChild, surTarget, {vAt.x + boxChildClient.x0, vAt.y + boxChildClient.y0},
              Intersect(boxCut, {vAt.x, vAt.y, vAt.x + hwr.hwr_iWidth, vAt.y + hwr.hwr_iHeight}));
    }
  }
};

// Starts with one primary monitor whose work area is the full screen, as if there were no task
// bar.
COffscreenBackend::COffscreenBackend() : ob_pState(new State) {
  CMonitorInfo mi;
  mi.mi_bPrimary = TRUE;
  mi.mi_boxMonitor = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  mi.mi_boxWorkArea = mi.mi_boxMonitor;
  ob_pState->s_amiMonitors.push_back(mi);
}

COffscreenBackend::~COffscreenBackend() {
  delete ob_pState;
}

const char *COffscreenBackend::GetName() const {
  return "offscreen";
}

// The new window goes in front of its siblings. It starts hidden and without focus, and no message
// is posted for it.
HostWindow COffscreenBackend::CreateHostWindow(HostWindow hwParent, ULONG ulStyle, const char *strTitle,
                                               const Box2l &boxWindow) {
  State &s = *ob_pState;
  CHostWindowRecord *phwrParent = s.Find(hwParent);
  // A child needs a parent to live in; without one it stands on the screen.
  if (phwrParent == nullptr) {
    hwParent = 0;
    ulStyle &= ~ULONG(HWS_CHILD);
  }
  const HostWindow hw = s.s_hwNext++;
  CHostWindowRecord &hwr = s.s_mapWindows[hw];
  hwr.hwr_hw = hw;
  hwr.hwr_hwParent = hwParent;
  hwr.hwr_ulStyle = ulStyle;
  hwr.hwr_strTitle = strTitle != nullptr ? strTitle : "";
  hwr.hwr_boxWindow = boxWindow;
  // The borders must be known before ResizeSurface, which derives the client size from them.
  hwr.hwr_boxBorders = GetBorderExtents(ulStyle);
  s.ResizeSurface(hwr);
  std::vector<HostWindow> *pahw = s.Siblings(hwr);
  // The list exists: a child's parent was found above, and any other window belongs to the
  // screen's list.
  pahw->insert(pahw->begin(), hw);
  return hw;
}

void COffscreenBackend::DestroyHostWindow(HostWindow hw) {
  State &s = *ob_pState;
  CHostWindowRecord *phwr = s.Find(hw);
  if (phwr == nullptr) return;
  // The focus questions are answered before anything is forgotten, because they need the parent
  // links of the records.
  const HostWindow hwNewFocus = phwr->hwr_hwParent;
  const BOOL bHadFocus = s.IsWithin(s.s_hwFocus, hw);
  // Children and owned windows go with it.
  std::vector<HostWindow> ahwDoomed;
  for (const auto &[hwOther, hwrOther] : s.s_mapWindows) {
    if (s.IsWithin(hwOther, hw)) ahwDoomed.push_back(hwOther);
  }
  for (HostWindow hwDoomed : ahwDoomed)
    s.Forget(hwDoomed);
  if (bHadFocus) {
    // Cleared first, so that SetFocus sees no old window and posts just the gain for the parent or
    // owner. Without such a window the focus stays at 0.
    s.s_hwFocus = 0;
    if (s.Find(hwNewFocus) != nullptr) s.SetFocus(hwNewFocus);
  }
}

BOOL COffscreenBackend::IsHostWindow(HostWindow hw) const {
  return ob_pState->Find(hw) != nullptr;
}

Box2l COffscreenBackend::GetBorderExtents(ULONG ulStyle) const {
  // A sizing border takes precedence over the thin one of a captioned window; a style with neither
  // gets no border. The caption height is added to the top alone.
  SLONG slBorder = 0;
  if (ulStyle & HWS_SIZEBORDER) {
    slBorder = SIZING_BORDER;
  } else if (ulStyle & HWS_CAPTION) {
    slBorder = THIN_BORDER;
  }
  Box2l box = {-slBorder, -slBorder, slBorder, slBorder};
  if (ulStyle & HWS_CAPTION) box.y0 -= CAPTION_HEIGHT;
  return box;
}

void COffscreenBackend::SetWindowBox(HostWindow hw, const Box2l &boxWindow) {
  HostMovedWindow(hw, boxWindow);
}

Box2l COffscreenBackend::GetWindowBox(HostWindow hw) const {
  const CHostWindowRecord *phwr = ob_pState->Find(hw);
  return phwr != nullptr ? phwr->hwr_boxWindow : Box2l();
}

Box2l COffscreenBackend::GetClientScreenBox(HostWindow hw) const {
  const CHostWindowRecord *phwr = ob_pState->Find(hw);
  return phwr != nullptr ? ob_pState->ClientScreenBox(*phwr) : Box2l();
}

void COffscreenBackend::SetTitle(HostWindow hw, const char *strTitle) {
  CHostWindowRecord *phwr = ob_pState->Find(hw);
  if (phwr != nullptr) phwr->hwr_strTitle = strTitle != nullptr ? strTitle : "";
}

void COffscreenBackend::ShowHostWindow(HostWindow hw, HostShow eShow) {
  State &s = *ob_pState;
  CHostWindowRecord *phwr = s.Find(hw);
  if (phwr == nullptr) return;
  switch (eShow) {
  case HSW_HIDE:
    // When the focus lies anywhere inside the hidden window, it passes to the parent or owner, or
    // to nobody if there is none.
    phwr->hwr_bVisible = FALSE;
    if (s.IsWithin(s.s_hwFocus, hw))
      s.SetFocus(s.Find(phwr->hwr_hwParent) != nullptr ? phwr->hwr_hwParent : 0);
    return;
  case HSW_SHOW:
  case HSW_SHOWACTIVATE:
    // Only a window that was hidden is owed a paint. This has to be checked before the flag is
    // set.
    if (!phwr->hwr_bVisible) s.Invalidate(*phwr, TRUE);
    phwr->hwr_bVisible = TRUE;
    if (eShow == HSW_SHOWACTIVATE) {
      SetZOrder(hw, HZ_TOP);
      s.SetFocus(hw);
    }
    return;
  case HSW_MAXIMIZE:
    if (!phwr->hwr_bMaximized) phwr->hwr_boxRestore = phwr->hwr_boxWindow;
    phwr->hwr_bVisible = TRUE;
    phwr->hwr_bMaximized = TRUE;
    phwr->hwr_bMinimized = FALSE;
    s.SetBox(*phwr, s.MaximizedBox(*phwr));
    // SetBox asks for a paint only on a new size, so it is asked for here as well, for a window
    // that already had the maximised size.
    s.Invalidate(*phwr, TRUE);
    s.SetFocus(hw);
    return;
  case HSW_MINIMIZE:
    // The box and the pixels stay as they are; IsShowing holds back the paints of this window and
    // its children.
    phwr->hwr_bVisible = TRUE;
    phwr->hwr_bMinimized = TRUE;
    phwr->hwr_bMaximized = FALSE;
    return;
  }
}

ULONG COffscreenBackend::GetWindowState(HostWindow hw) const {
  const CHostWindowRecord *phwr = ob_pState->Find(hw);
  if (phwr == nullptr) return 0;
  return (phwr->hwr_bVisible ? HWST_VISIBLE : 0) | (phwr->hwr_bMaximized ? HWST_MAXIMIZED : 0) |
         (phwr->hwr_bMinimized ? HWST_MINIMIZED : 0);
}

// Moves a window to the front, to the back, or directly behind hwAfter among its siblings. It
// changes the order alone and posts nothing.
void COffscreenBackend::SetZOrder(HostWindow hw, HostWindow hwAfter) {
  State &s = *ob_pState;
  CHostWindowRecord *phwr = s.Find(hw);
  if (phwr == nullptr || hw == hwAfter) return;
  std::vector<HostWindow> *pahw = s.Siblings(*phwr);
  if (pahw == nullptr) return;
  std::vector<HostWindow> &ahw = *pahw;
  const auto itOld = std::find(ahw.begin(), ahw.end(), hw);
  // Taken before the erase. Removing the window shifts just those behind it, so inserting at this
  // index restores the old order.
  const size_t iOld = size_t(itOld - ahw.begin());
  ahw.erase(itOld);
  if (hwAfter == HZ_TOP) {
    ahw.insert(ahw.begin(), hw);
  } else if (hwAfter == HZ_BOTTOM) {
    ahw.push_back(hw);
  } else {
    const auto itAfter = std::find(ahw.begin(), ahw.end(), hwAfter);
    // Not a sibling: the window stays where it was.
    ahw.insert(itAfter == ahw.end() ? ahw.begin() + iOld : itAfter + 1, hw);
  }
}

void COffscreenBackend::SetParent(HostWindow hw, HostWindow hwParent) {
  State &s = *ob_pState;
  CHostWindowRecord *phwr = s.Find(hw);
  if (phwr == nullptr || hw == hwParent) return;
  // A window may not go under one of its own descendants, as the parent links would then form a
  // loop that IsWithin never leaves.
  if (hwParent != 0 && (s.Find(hwParent) == nullptr || s.IsWithin(hwParent, hw))) return;
  // For a window that is not a child the parent is just its owner, so its place among the screen's
  // windows stays.
  if (!phwr->IsChild()) {
    phwr->hwr_hwParent = hwParent;
    return;
  }
  // Unlinking comes before the changes below, because Siblings picks the list by the current
  // parent and style.
  std::vector<HostWindow> *pahwOld = s.Siblings(*phwr);
  if (pahwOld != nullptr) pahwOld->erase(std::remove(pahwOld->begin(), pahwOld->end(), hw), pahwOld->end());
  phwr->hwr_hwParent = hwParent;
  // Without a parent the child becomes a window of the screen. The box keeps its numbers, which
  // now count from the screen's corner.
  if (hwParent == 0) phwr->hwr_ulStyle = (phwr->hwr_ulStyle & ~ULONG(HWS_CHILD)) | HWS_POPUP;
  std::vector<HostWindow> *pahwNew = s.Siblings(*phwr);
  pahwNew->insert(pahwNew->begin(), hw);
  if (phwr->hwr_bVisible) s.Invalidate(*phwr, TRUE);
}

void COffscreenBackend::GetChildren(HostWindow hw, CStaticStackArray<HostWindow> &ahwChildren) const {
  const CHostWindowRecord *phwr = ob_pState->Find(hw);
  if (phwr == nullptr) return;
  for (HostWindow hwChild : phwr->hwr_ahwChildren)
    ahwChildren.Push(hwChild);
}

HostWindow COffscreenBackend::WindowFromPoint(const Vector2l &vScreen) const {
  return ob_pState->WindowFromPoint(vScreen);
}

void COffscreenBackend::Invalidate(HostWindow hw, BOOL bErase) {
  CHostWindowRecord *phwr = ob_pState->Find(hw);
  if (phwr != nullptr) ob_pState->Invalidate(*phwr, bErase);
}

HostWindow COffscreenBackend::GetFocus() const {
  return ob_pState->s_hwFocus;
}

void COffscreenBackend::SetCapture(HostWindow hw) {
  // An unknown handle, 0 included, releases the capture.
  ob_pState->s_hwCapture = ob_pState->Find(hw) != nullptr ? hw : 0;
}

// Looks for a message in a fixed order: the queue, then quit, then paints, then timers. Paints and
// timers therefore wait until the queue is empty. With bRemove FALSE no state changes, and the
// same message can be found again.
BOOL COffscreenBackend::PeekHostMessage(CHostMessage &msg, BOOL bRemove) {
  State &s = *ob_pState;
  {
    std::lock_guard<std::mutex> lock(s.s_mxQueue);
    if (!s.s_dqQueue.empty()) {
      msg = s.s_dqQueue.front();
      if (bRemove) {
        s.s_dqQueue.pop_front();
        s.TakeKey(msg);
      }
      return TRUE;
    }
    if (s.s_bQuit) {
      msg = CHostMessage();
      msg.hm_eType = HM_QUIT;
      if (bRemove) s.s_bQuit = FALSE;
      return TRUE;
    }
  }
  // Runs in order of handle, not of depth, so a lower handle is painted first.
  for (auto &[hw, hwr] : s.s_mapWindows) {
    if (!hwr.hwr_bInvalid || !s.IsShowing(hwr)) continue;
    msg = CHostMessage();
    msg.hm_eType = HM_PAINT;
    msg.hm_hwWindow = hw;
    msg.hm_bErase = hwr.hwr_bErase;
    // Taking the message validates the window.
    if (bRemove) {
      hwr.hwr_bInvalid = FALSE;
      hwr.hwr_bErase = FALSE;
    }
    return TRUE;
  }
  const SQUAD sqNow = NowMilliseconds();
  for (CHostTimer &ht : s.s_ahtTimers) {
    if (sqNow < ht.ht_sqDue) continue;
    msg = CHostMessage();
    msg.hm_eType = HM_TIMER;
    msg.hm_hwWindow = ht.ht_hw;
    msg.hm_ulTimerID = ht.ht_ulID;
    // Counted from now and not from the old due time, so missed periods do not pile up. A timer of
    // 10 ms due at 100 and taken at 135 gives one message and is next due at 145.
    if (bRemove) ht.ht_sqDue = sqNow + ht.ht_ulMilliseconds;
    return TRUE;
  }
  return FALSE;
}

void COffscreenBackend::WaitHostMessage() {
  State &s = *ob_pState;
  CHostMessage msg;
  // Paints and due timers are not in the queue and the wait below cannot see them, so they are
  // checked first. The peek locks the mutex itself and must come before the lock here.
  if (PeekHostMessage(msg, FALSE)) return;
  const SQUAD sqTimeout = GetTimeToNextTimer();
  std::unique_lock<std::mutex> lock(s.s_mxQueue);
  // Tested under the lock, so a message posted since the peek ends the wait at once and a stray
  // wake-up does not.
  auto posted = [&s] { return !s.s_dqQueue.empty() || s.s_bQuit; };
  // A negative time means that no timer is set, so nothing but a post can end the wait.
  if (sqTimeout < 0) {
    s.s_cvQueue.wait(lock, posted);
  } else {
    s.s_cvQueue.wait_for(lock, std::chrono::milliseconds(sqTimeout), posted);
  }
}

void COffscreenBackend::PostHostMessage(const CHostMessage &msg) {
  ob_pState->Post(msg);
}

void COffscreenBackend::SetHostTimer(HostWindow hw, ULONG ulTimerID, ULONG ulMilliseconds) {
  State &s = *ob_pState;
  if (s.Find(hw) == nullptr) return;
  // At least 1 ms, so a timer that was just taken is not due again in the same millisecond and
  // cannot keep the pump from running dry.
  const ULONG ulPeriod = std::max(ulMilliseconds, ULONG(1));
  const SQUAD sqDue = NowMilliseconds() + ulPeriod;
  // Setting a timer that exists restarts it with the new period instead of adding a second one.
  for (CHostTimer &ht : s.s_ahtTimers) {
    if (ht.ht_hw != hw || ht.ht_ulID != ulTimerID) continue;
    ht.ht_ulMilliseconds = ulPeriod;
    ht.ht_sqDue = sqDue;
    return;
  }
  s.s_ahtTimers.push_back({hw, ulTimerID, ulPeriod, sqDue});
}

void COffscreenBackend::KillHostTimer(HostWindow hw, ULONG ulTimerID) {
  auto &aht = ob_pState->s_ahtTimers;
  aht.erase(std::remove_if(aht.begin(), aht.end(),
                           [=](const CHostTimer &ht) { return ht.ht_hw == hw && ht.ht_ulID == ulTimerID; }),
            aht.end());
}

BOOL COffscreenBackend::IsKeyDown(INDEX iScanCode) const {
  if (iScanCode < 0 || iScanCode >= SCAN_CODES) return FALSE;
  // Answers as of the last key message taken, not the last one injected.
  return ob_pState->s_abKeysTaken[iScanCode];
}

BOOL COffscreenBackend::IsButtonDown(INDEX iButton) const {
  if (iButton < 0 || iButton >= HMB_COUNT) return FALSE;
  // Unlike keys, buttons change as soon as they are injected, even while the message still waits
  // in the queue.
  return ob_pState->s_abButtons[iButton];
}

Vector2l COffscreenBackend::GetCursorPos() const {
  return ob_pState->s_vCursor;
}

void COffscreenBackend::SetCursorPos(const Vector2l &vScreen) {
  ob_pState->s_vCursor = ob_pState->Clamped(vScreen);
}

void COffscreenBackend::ClipCursor(const Box2l *pboxScreen) {
  State &s = *ob_pState;
  s.s_bClipped = pboxScreen != nullptr;
  if (pboxScreen != nullptr) s.s_boxClip = *pboxScreen;
  // The clip takes effect at once: a cursor outside the new box is pulled in. A null box lifts the
  // clip and leaves the monitors as the bound.
  s.s_vCursor = s.Clamped(s.s_vCursor);
}

INDEX COffscreenBackend::ChangeCursorCount(INDEX iDelta) {
  // Returns the new count. It has no limits, so shows and hides must balance.
  return ob_pState->s_ctCursorDisplay += iDelta;
}

// Copies the image, so the caller may free its arrays afterwards. They must hold 1024 pixels and
// 128 mask bytes, as no length is passed. Handles start at 1.
ULONG COffscreenBackend::CreateCursor(const ULONG *pulPixels, const UBYTE *pubMask,
                                      const Vector2l &vHotSpot) {
  State &s = *ob_pState;
  const ULONG ulCursor = s.s_ulNextCursor++;
  CHostCursor &hc = s.s_mapCursors[ulCursor];
  std::copy_n(pulPixels, CURSOR_PIXELS, hc.hc_aulPixels);
  std::copy_n(pubMask, CURSOR_MASK_BYTES, hc.hc_aubMask);
  hc.hc_vHotSpot = vHotSpot;
  return ulCursor;
}

void COffscreenBackend::SetCursor(ULONG ulCursor) {
  ob_pState->s_ulCursor = ulCursor;
}

void COffscreenBackend::GetMonitors(CStaticStackArray<CMonitorInfo> &ami) const {
  for (const CMonitorInfo &mi : ob_pState->s_amiMonitors)
    ami.Push(mi);
}

// Lends the window's own buffer, without a copy. The pointer holds until the window's client size
// changes or the window is destroyed, so fetch it anew for each drawing pass.
BOOL COffscreenBackend::GetSurface(HostWindow hw, CWindowSurface &surface) {
  CHostWindowRecord *phwr = ob_pState->Find(hw);
  if (phwr == nullptr) return FALSE;
  surface.ws_pubPixels = reinterpret_cast<UBYTE *>(phwr->hwr_aulPixels.data());
  surface.ws_iWidth = phwr->hwr_iWidth;
  surface.ws_iHeight = phwr->hwr_iHeight;
  // In bytes, at four for a pixel: a width of 100 gives 400.
  surface.ws_iPitch = phwr->hwr_iWidth * 4;
  return TRUE;
}

void COffscreenBackend::Present(HostWindow hw) {
  CHostWindowRecord *phwr = ob_pState->Find(hw);
  // The pixels were drawn straight into the window's buffer, so there is nothing to transfer, and
  // presenting just counts.
  if (phwr != nullptr) phwr->hwr_ctPresents++;
}

// Posts a key to the given window, or to the one with the focus when hw is 0. A scan code outside
// the table is ignored.
void COffscreenBackend::InjectKey(HostWindow hw, INDEX iScanCode, BOOL bDown, const char *strText) {
  State &s = *ob_pState;
  if (iScanCode < 0 || iScanCode >= SCAN_CODES) return;
  CHostMessage msg;
  msg.hm_eType = bDown ? HM_KEYDOWN : HM_KEYUP;
  msg.hm_hwWindow = hw != 0 ? hw : s.s_hwFocus;
  msg.hm_iScanCode = iScanCode;
  // Read before the table is updated. Two presses without a release between them give FALSE and
  // then TRUE, which marks the second as a repeat.
  msg.hm_bWasDown = s.s_abKeys[iScanCode];
  s.s_abKeys[iScanCode] = bDown;
  if (bDown) CopyText(msg.hm_achText, sizeof(msg.hm_achText), strText);
  if (msg.hm_hwWindow != 0) {
    s.Post(msg);
  } else {
    // No window of the program takes it, so nothing comes to be handled in between.
    s.TakeKey(msg);
  }
}

void COffscreenBackend::InjectText(HostWindow hw, const char *strText) {
  State &s = *ob_pState;
  CHostMessage msg;
  msg.hm_eType = HM_CHAR;
  msg.hm_hwWindow = hw != 0 ? hw : s.s_hwFocus;
  CopyText(msg.hm_achText, sizeof(msg.hm_achText), strText);
  // Without a target or a focused window the text is dropped.
  if (msg.hm_hwWindow != 0) s.Post(msg);
}

void COffscreenBackend::InjectMouseMove(HostWindow hw, const Vector2l &vClient) {
  State &s = *ob_pState;
  // The cursor moves before the message is posted, so it is already in place when the program
  // takes the message.
  const HostWindow hwTarget = s.PointMouse(hw, vClient);
  if (hwTarget != 0) s.PostTo(hwTarget, HM_MOUSEMOVE);
}

void COffscreenBackend::InjectMouseButton(HostWindow hw, const Vector2l &vClient, INDEX iButton, BOOL bDown,
                                          BOOL bDouble) {
  State &s = *ob_pState;
  if (iButton < 0 || iButton >= HMB_COUNT) return;
  const HostWindow hwTarget = s.PointMouse(hw, vClient);
  // The state changes even if no window is there to take the message.
  s.s_abButtons[iButton] = bDown;
  if (hwTarget == 0) return;
  CHostMessage msg;
  msg.hm_eType = !bDown ? HM_BUTTONUP : bDouble ? HM_BUTTONDOUBLE : HM_BUTTONDOWN;
  msg.hm_hwWindow = hwTarget;
  msg.hm_iButton = iButton;
  s.Post(msg);
}

void COffscreenBackend::InjectWheel(HostWindow hw, const Vector2l &vClient, SLONG slDelta) {
  State &s = *ob_pState;
  const HostWindow hwTarget = s.PointMouse(hw, vClient);
  if (hwTarget == 0) return;
  CHostMessage msg;
  msg.hm_eType = HM_WHEEL;
  msg.hm_hwWindow = hwTarget;
  msg.hm_slWheelDelta = slDelta;
  s.Post(msg);
}

void COffscreenBackend::InjectFocus(HostWindow hw) {
  State &s = *ob_pState;
  // An unknown handle takes the focus away from the program's windows.
  s.SetFocus(s.Find(hw) != nullptr ? hw : 0);
}

void COffscreenBackend::InjectAppActivation(BOOL bActive) {
  State &s = *ob_pState;
  for (const auto &[hw, hwr] : s.s_mapWindows) {
    // Children are passed over; windows of the screen, owned ones included, each get the message.
    if (hwr.IsChild()) continue;
    CHostMessage msg;
    msg.hm_eType = HM_ACTIVATEAPP;
    msg.hm_hwWindow = hw;
    msg.hm_bActive = bActive;
    s.Post(msg);
  }
}

void COffscreenBackend::InjectResize(HostWindow hw, SLONG slClientWidth, SLONG slClientHeight) {
  CHostWindowRecord *phwr = ob_pState->Find(hw);
  if (phwr == nullptr) return;
  const Box2l &b = phwr->hwr_boxBorders;
  const Box2l &w = phwr->hwr_boxWindow;
  // Builds the window box around the wanted client size, keeping the top left corner. A client
  // width of 100 with borders -4 and 4 makes the window 100 + 4 + 4 = 108 wide, and ClientBox
  // gives back 100.
  HostMovedWindow(hw, {w.x0, w.y0, w.x0 + std::max(slClientWidth, 0) + b.x1 - b.x0,
                       w.y0 + std::max(slClientHeight, 0) + b.y1 - b.y0});
}

void COffscreenBackend::InjectMove(HostWindow hw, const Vector2l &vWindowTopLeft) {
  CHostWindowRecord *phwr = ob_pState->Find(hw);
  if (phwr == nullptr) return;
  const Box2l &w = phwr->hwr_boxWindow;
  // The size stays the same, so SetBox reports the move without asking for a paint.
  HostMovedWindow(hw, Offset(w, {vWindowTopLeft.x - w.x0, vWindowTopLeft.y - w.y0}));
}

void COffscreenBackend::InjectClose(HostWindow hw) {
  // A request only: the window lives on until the program destroys it.
  if (ob_pState->Find(hw) != nullptr) ob_pState->PostTo(hw, HM_CLOSE);
}

void COffscreenBackend::InjectDisplayChange(const CStaticStackArray<CMonitorInfo> &ami) {
  State &s = *ob_pState;
  // The list is replaced before the messages go out, so a handler that asks for the monitors gets
  // the new ones.
  s.s_amiMonitors.clear();
  for (INDEX i = 0; i < ami.Count(); i++)
    s.s_amiMonitors.push_back(ami[i]);
  for (const auto &[hw, hwr] : s.s_mapWindows) {
    if (!hwr.IsChild()) s.PostTo(hw, HM_DISPLAYCHANGE);
  }
}

void COffscreenBackend::ComposeWindow(HostWindow hw, const CWindowSurface &surTarget) const {
  const CHostWindowRecord *phwr = ob_pState->Find(hw);
  if (phwr == nullptr || surTarget.ws_pubPixels == nullptr) return;
  // The window's client corner lands at 0, 0 of the target, and whatever reaches past the target
  // is cut off.
  ob_pState->Compose(*phwr, surTarget, {0, 0}, {0, 0, surTarget.ws_iWidth, surTarget.ws_iHeight});
}

CString COffscreenBackend::GetTitle(HostWindow hw) const {
  const CHostWindowRecord *phwr = ob_pState->Find(hw);
  return phwr != nullptr ? CString(phwr->hwr_strTitle.c_str()) : CString();
}

HostWindow COffscreenBackend::GetCapture() const {
  return ob_pState->s_hwCapture;
}
ULONG COffscreenBackend::GetCurrentCursor() const {
  return ob_pState->s_ulCursor;
}
INDEX COffscreenBackend::GetCursorDisplayCount() const {
  return ob_pState->s_ctCursorDisplay;
}

BOOL COffscreenBackend::GetCursorClip(Box2l &boxClip) const {
  // The box is filled in even when the result is FALSE; it then holds the last clip set, which is
  // not in force.
  boxClip = ob_pState->s_boxClip;
  return ob_pState->s_bClipped;
}

// Copies the image out, so the caller's arrays need the full sizes that CreateCursor reads. An
// unknown cursor leaves them untouched.
BOOL COffscreenBackend::GetCursorImage(ULONG ulCursor, ULONG *pulPixels, UBYTE *pubMask,
                                       Vector2l &vHotSpot) const {
  auto it = ob_pState->s_mapCursors.find(ulCursor);
  if (it == ob_pState->s_mapCursors.end()) return FALSE;
  std::copy_n(it->second.hc_aulPixels, CURSOR_PIXELS, pulPixels);
  std::copy_n(it->second.hc_aubMask, CURSOR_MASK_BYTES, pubMask);
  vHotSpot = it->second.hc_vHotSpot;
  return TRUE;
}

INDEX COffscreenBackend::GetPresentCount(HostWindow hw) const {
  const CHostWindowRecord *phwr = ob_pState->Find(hw);
  return phwr != nullptr ? phwr->hwr_ctPresents : 0;
}

void COffscreenBackend::GetTopLevelWindows(CStaticStackArray<HostWindow> &ahw) const {
  for (HostWindow hw : ob_pState->s_ahwTopLevel)
    ahw.Push(hw);
}

void COffscreenBackend::HostMovedWindow(HostWindow hw, const Box2l &boxWindow) {
  CHostWindowRecord *phwr = ob_pState->Find(hw);
  if (phwr != nullptr) ob_pState->SetBox(*phwr, boxWindow);
}

void COffscreenBackend::HostChangedState(HostWindow hw, ULONG ulState) {
  CHostWindowRecord *phwr = ob_pState->Find(hw);
  if (phwr == nullptr) return;
  // Takes over the state as given: no message, no new box, no paint request and no change of focus
  // follows from it.
  phwr->hwr_bVisible = (ulState & HWST_VISIBLE) != 0;
  phwr->hwr_bMaximized = (ulState & HWST_MAXIMIZED) != 0;
  phwr->hwr_bMinimized = (ulState & HWST_MINIMIZED) != 0;
}

// Climbs as long as the window is a child and stops at an owned window, without going on to its
// owner. An unknown handle gives 0.
HostWindow COffscreenBackend::GetTopLevelOf(HostWindow hw) const {
  const CHostWindowRecord *phwr = ob_pState->Find(hw);
  while (phwr != nullptr && phwr->IsChild())
    phwr = ob_pState->Find(phwr->hwr_hwParent);
  return phwr != nullptr ? phwr->hwr_hw : 0;
}

BOOL COffscreenBackend::IsChild(HostWindow hw) const {
  const CHostWindowRecord *phwr = ob_pState->Find(hw);
  return phwr != nullptr && phwr->IsChild();
}

ULONG COffscreenBackend::GetStyle(HostWindow hw) const {
  const CHostWindowRecord *phwr = ob_pState->Find(hw);
  return phwr != nullptr ? phwr->hwr_ulStyle : 0;
}

// Milliseconds until the earliest timer, or -1 when none is set. At time 100, timers due at 150
// and 120 give 20.
SQUAD COffscreenBackend::GetTimeToNextTimer() const {
  const auto &aht = ob_pState->s_ahtTimers;
  if (aht.empty()) return -1;
  const SQUAD sqNow = NowMilliseconds();
  SQUAD sqNext = aht[0].ht_sqDue;
  for (const CHostTimer &ht : aht)
    sqNext = std::min(sqNext, ht.ht_sqDue);
  // An overdue timer gives 0, since a negative result would be read as having no timer.
  return std::max(sqNext - sqNow, SQUAD(0));
}
