/*
 * Runs GUI tests against a real display: UseDisplay has to succeed before the GUI starts, and
 * PumpUntil then waits for effects that arrive at the server's own pace.
 */
#include "gui/testing/GuiDisplayTestFixture.h"

#include "core/platform/OffscreenBackend.h"
#include "core/platform/WindowBackend.h"

#include <chrono>
#include <thread>

void CGuiDisplayTestFixture::TearDown() {
  gdt_ptf.reset();
  CGuiTestFixture::TearDown();
  // The base tear-down still destroys the window through the backend that made it, so the swap
  // comes last.
  sysSetWindowBackend(new COffscreenBackend);
}

::testing::AssertionResult CGuiDisplayTestFixture::UseDisplay() {
  if (!gdt_vd.Use()) {
    return ::testing::AssertionFailure() << "no display, and Xvfb (scripts/install-deps.sh) could not be started";
  }
  CWindowBackend *pwb = sysCreateDisplayBackend();
  if (pwb == nullptr) {
    return ::testing::AssertionFailure() << "a display is present, but the display backend did not start";
  }
  UseWindowBackend(pwb);
  return ::testing::AssertionSuccess();
}

void CGuiDisplayTestFixture::UseTestFont() {
  gdt_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
}

BOOL CGuiDisplayTestFixture::PumpUntil(const std::function<bool()> &fDone) {
  const auto tmEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The clock is read only between passes, so a long pass can overrun the limit. A GUI that is not
  // idle yet simply gets another round.
  while (std::chrono::steady_clock::now() < tmEnd) {
    PumpMessages();
    StepUntilIdle();
    if (fDone()) return TRUE;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return FALSE;
}
