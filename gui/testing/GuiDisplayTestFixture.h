#pragma once
// GUI tests in real windows of the display backend, on a virtual X server (Xvfb, one of the build's
// dependencies) unless a display is at hand. A test starts the display first, then the GUI:
//
//   TEST_F(CMyDisplayTest, ...) {
//     ASSERT_TRUE(UseDisplay());
//     StartEngineGui(64, 64);
//     ...
//     EXPECT_TRUE(PumpUntil([&] { return ...; }));
//   }

#include "core/testing/VirtualDisplay.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class CGuiDisplayTestFixture : public CGuiTestFixture {
protected:
  // Drops the test's font and the GUI, then gives later tests windows in memory again, before the server goes.
  void TearDown() override;

  // Starts (or finds) the display and makes the display backend the one the GUI will use.
  ::testing::AssertionResult UseDisplay();
  // Bakes the default font with known advances for the running GUI; it lives until the tear-down.
  void UseTestFont();

  // Pumps the real windows' events and steps the GUI until the condition holds. The X server answers in its
  // own time: the wait is bounded by the clock (10 seconds), polling a few milliseconds apart.
  BOOL PumpUntil(const std::function<bool()> &fDone);

private:
  CVirtualDisplay gdt_vd; // outlives the fixture's tear-down, which still talks to it
  std::unique_ptr<CTestFont> gdt_ptf;
};
