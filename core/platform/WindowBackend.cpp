/*
 * Picks and owns the single window backend, holds the layer's clock and writes surfaces to TGA
 * files. The first sysGetWindowBackend call chooses by the environment and keeps the result until
 * sysSetWindowBackend replaces it and resets the layer. The clock is a pointer of its own, so a
 * change of backend leaves it alone.
 */
#include "core/platform/WindowBackend.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Timer.h"
#include "core/base/Translate.h"
#include "core/platform/InputScript.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/WindowLayer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<CWindowBackend> &Backend() {
  static std::unique_ptr<CWindowBackend> s_pwb;
  return s_pwb;
}

Time DefaultClock() {
  return timGetTime();
}

// Never null, since sysSetWindowClock stores DefaultClock in place of null; sysGetWindowTime calls
// it unchecked.
std::atomic<FWindowClock> g_pfClock{&DefaultClock};

BOOL HasDisplay() {
  const char *strX = std::getenv("DISPLAY");
  const char *strWayland = std::getenv("WAYLAND_DISPLAY");
  return (strX != nullptr && strX[0] != 0) || (strWayland != nullptr && strWayland[0] != 0);
}

// Never returns null: "sdl" skips the display test but still ends offscreen when the backend can't
// start, and an unknown value warns, then goes by the display.
CWindowBackend *ChooseBackend() {
  const char *strVideo = std::getenv("TELMORA_VIDEO");
  const BOOL bAsked = strVideo != nullptr && strVideo[0] != 0;
  if (bAsked && std::strcmp(strVideo, "offscreen") == 0) return new COffscreenBackend;
  if (bAsked && std::strcmp(strVideo, "sdl") != 0) {
    conWarning(
        strTranslate("VODOWindow.UnknownVideo=TELMORA_VIDEO=%1 is not a video backend (offscreen, sdl); "
                     "choosing one by the display.\n"),
        strVideo);
  }
  if ((bAsked && std::strcmp(strVideo, "sdl") == 0) || HasDisplay()) {
    CWindowBackend *pwb = sysCreateDisplayBackend();
    if (pwb != nullptr) return pwb;
    conWarning(strTranslate("VODOWindow.NoDisplay=The display can't be opened; windows stay offscreen.\n"));
  }
  return new COffscreenBackend;
}

// Low byte first on any host, as TGA wants: 640 (0x0280) is written as 80 02.
void Write16(FILE *pf, UWORD uw) {
  const UBYTE aub[2] = {UBYTE(uw), UBYTE(uw >> 8)};
  std::fwrite(aub, 1, 2, pf);
}

} // namespace

CWindowBackend &sysGetWindowBackend() {
  std::unique_ptr<CWindowBackend> &pwb = Backend();
  if (pwb == nullptr) {
    pwb.reset(ChooseBackend());
    conLog(strTranslate("VODOWindow.Backend=Window backend: %1\n"), pwb->GetName());
    // Comes after the backend is stored, so a call back into sysGetWindowBackend would find it and
    // not choose again.
    sysStartInputScriptFromEnvironment();
  }
  return *pwb;
}

void sysSetWindowBackend(CWindowBackend *pwb) {
  // Existing windows hold handles of the old backend. On refusal pwb is not taken over and stays
  // the caller's.
  if (pwb == nullptr || !wndLayer().wl_apswWindows.empty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  Backend().reset(pwb);
  wndResetLayer();
}

FWindowClock sysSetWindowClock(FWindowClock pfClock) {
  return g_pfClock.exchange(pfClock != nullptr ? pfClock : &DefaultClock);
}

Time sysGetWindowTime() {
  return g_pfClock.load()();
}

SQUAD sysTimeToMilliseconds(const Time &tm) {
  // Whole seconds and the fraction apart, so that the product stays within 64 bits.
  const SQUAD sqSeconds = tm.value >> 32;
  // For 1.5 seconds the low half is 0x80000000, which gives 500, and the sum is 1500.
  const SQUAD sqFraction = SQUAD(tm.value & 0xFFFFFFFF);
  return sqSeconds * 1000 + ((sqFraction * 1000) >> 32);
}

void sysSaveSurfaceTGA(const CWindowSurface &surface, const CString &strHostPath) {
  FILE *pf = std::fopen(strHostPath, "wb");
  if (pf == nullptr)
    throw CFileException(strTranslate("VODOWindow.CannotCreate=Cannot create file"), strHostPath);
  // Header: no image id, no colour map, uncompressed true colour, 32 bits, rows from the top (bit 5) with 8
  // alpha bits.
  const UBYTE aubStart[3] = {0, 0, 2};
  std::fwrite(aubStart, 1, 3, pf);
  for (INDEX i = 0; i < 5; i++)
    std::fputc(0, pf);
  Write16(pf, 0);
  Write16(pf, 0);
  Write16(pf, UWORD(surface.ws_iWidth));
  Write16(pf, UWORD(surface.ws_iHeight));
  std::fputc(32, pf);
  std::fputc(0x28, pf);
  for (INDEX y = 0; y < surface.ws_iHeight; y++) {
    for (INDEX x = 0; x < surface.ws_iWidth; x++) {
      const ULONG ul = surface.Row(y)[x];
      // Shifts fix the file order as blue, green, red, alpha: 0xFF102030 becomes 30 20 10 FF.
      const UBYTE aubPixel[4] = {UBYTE(ul), UBYTE(ul >> 8), UBYTE(ul >> 16), UBYTE(ul >> 24)};
      std::fwrite(aubPixel, 1, 4, pf);
    }
  }
  // Read before fclose ends the stream. Closing flushes what is still buffered and can fail by
  // itself, so either failure throws.
  const BOOL bFailed = std::ferror(pf) != 0;
  if (std::fclose(pf) != 0 || bFailed)
    throw CFileException(strTranslate("VODOWindow.CannotWrite=Cannot write file"), strHostPath);
}
