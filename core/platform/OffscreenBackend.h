#pragma once
// The offscreen window backend: windows are records with a pixel surface in memory, on a screen of one or
// more monitors that exist only here. Input comes only through the Inject* operations. It is the default when
// no display is present and in every test; the display backend keeps the same model beneath its real windows.

#include "core/platform/WindowBackend.h"

class COffscreenBackend : public CWindowBackend {
public:
  // The screen at start: one primary monitor of this size without a task bar.
  static constexpr SLONG SCREEN_WIDTH = 1920;
  static constexpr SLONG SCREEN_HEIGHT = 1080;
  // The frame that windows get: a caption adds its height at the top; a sizing border goes around the window,
  // else a caption gets a thin border.
  static constexpr SLONG CAPTION_HEIGHT = 24;
  static constexpr SLONG SIZING_BORDER = 4;
  static constexpr SLONG THIN_BORDER = 1;
  // The largest surface side; a larger window keeps its box, but its surface is cut there.
  static constexpr INDEX MAX_SURFACE_SIDE = 16384;

  COffscreenBackend();
  ~COffscreenBackend() override;
  COffscreenBackend(const COffscreenBackend &) = delete;
  COffscreenBackend &operator=(const COffscreenBackend &) = delete;

  const char *GetName() const override;
  HostWindow CreateHostWindow(HostWindow hwParent, ULONG ulStyle, const char *strTitle,
                              const Box2l &boxWindow) override;
  void DestroyHostWindow(HostWindow hw) override;
  BOOL IsHostWindow(HostWindow hw) const override;
  Box2l GetBorderExtents(ULONG ulStyle) const override;
  void SetWindowBox(HostWindow hw, const Box2l &boxWindow) override;
  Box2l GetWindowBox(HostWindow hw) const override;
  Box2l GetClientScreenBox(HostWindow hw) const override;
  void SetTitle(HostWindow hw, const char *strTitle) override;
  void ShowHostWindow(HostWindow hw, HostShow eShow) override;
  ULONG GetWindowState(HostWindow hw) const override;
  void SetZOrder(HostWindow hw, HostWindow hwAfter) override;
  void SetParent(HostWindow hw, HostWindow hwParent) override;
  void GetChildren(HostWindow hw, CStaticStackArray<HostWindow> &ahwChildren) const override;
  HostWindow WindowFromPoint(const Vector2l &vScreen) const override;
  void Invalidate(HostWindow hw, BOOL bErase) override;
  HostWindow GetFocus() const override;
  void SetCapture(HostWindow hw) override;

  BOOL PeekHostMessage(CHostMessage &msg, BOOL bRemove) override;
  void WaitHostMessage() override;
  void PostHostMessage(const CHostMessage &msg) override;
  void SetHostTimer(HostWindow hw, ULONG ulTimerID, ULONG ulMilliseconds) override;
  void KillHostTimer(HostWindow hw, ULONG ulTimerID) override;

  BOOL IsKeyDown(INDEX iScanCode) const override;
  BOOL IsButtonDown(INDEX iButton) const override;
  Vector2l GetCursorPos() const override;
  void SetCursorPos(const Vector2l &vScreen) override;
  void ClipCursor(const Box2l *pboxScreen) override;
  INDEX ChangeCursorCount(INDEX iDelta) override;
  ULONG CreateCursor(const ULONG *pulPixels, const UBYTE *pubMask, const Vector2l &vHotSpot) override;
  void SetCursor(ULONG ulCursor) override;
  void GetMonitors(CStaticStackArray<CMonitorInfo> &ami) const override;
  BOOL GetSurface(HostWindow hw, CWindowSurface &surface) override;
  void Present(HostWindow hw) override;

  void InjectKey(HostWindow hw, INDEX iScanCode, BOOL bDown, const char *strText = "") override;
  void InjectText(HostWindow hw, const char *strText) override;
  void InjectMouseMove(HostWindow hw, const Vector2l &vClient) override;
  void InjectMouseButton(HostWindow hw, const Vector2l &vClient, INDEX iButton, BOOL bDown,
                         BOOL bDouble = FALSE) override;
  void InjectWheel(HostWindow hw, const Vector2l &vClient, SLONG slDelta) override;
  void InjectFocus(HostWindow hw) override;
  void InjectAppActivation(BOOL bActive) override;
  void InjectResize(HostWindow hw, SLONG slClientWidth, SLONG slClientHeight) override;
  void InjectMove(HostWindow hw, const Vector2l &vWindowTopLeft) override;
  void InjectClose(HostWindow hw) override;
  void InjectDisplayChange(const CStaticStackArray<CMonitorInfo> &ami) override;

  // Draws what the screen shows of a window into a target surface, from its top-left corner on: the window's
  // surface with its visible children drawn in, back to front, each cut to its parent's client area.
  void ComposeWindow(HostWindow hw, const CWindowSurface &surTarget) const;
  // Queries for tests and unattended runs.
  CString GetTitle(HostWindow hw) const;
  HostWindow GetCapture() const;
  ULONG GetCurrentCursor() const;
  INDEX GetCursorDisplayCount() const;
  // FALSE when the cursor moves freely.
  BOOL GetCursorClip(Box2l &boxClip) const;
  // The pixels (1024) and mask (128 bytes) a cursor was made from.
  BOOL GetCursorImage(ULONG ulCursor, ULONG *pulPixels, UBYTE *pubMask, Vector2l &vHotSpot) const;
  INDEX GetPresentCount(HostWindow hw) const;
  // The windows of the screen (not children), front first.
  void GetTopLevelWindows(CStaticStackArray<HostWindow> &ahw) const;
  // The window of the screen that holds the window (itself when it is not a child).
  HostWindow GetTopLevelOf(HostWindow hw) const;
  BOOL IsChild(HostWindow hw) const;
  ULONG GetStyle(HostWindow hw) const;

protected:
  // For the display backend: changes that the host made itself (the user moved, resized or restored a window)
  // enter the model here, so that they are not sent back to the host.
  void HostMovedWindow(HostWindow hw, const Box2l &boxWindow);
  void HostChangedState(HostWindow hw, ULONG ulState);
  // The milliseconds until the next timer is due: 0 when one is due now, -1 when there is none.
  SQUAD GetTimeToNextTimer() const;

private:
  struct State;
  State *ob_pState;
};
