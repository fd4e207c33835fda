// A carrier in a real window of the display backend, on a virtual X server (Xvfb) unless a display is at
// hand: two decks of two tabs each, stepped by real Ctrl+PgDn and Ctrl+PgUp presses in the carrier's own
// window, each step staying in the deck of the active node.

#include "core/platform/MessagePump.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/testing/VirtualDisplay.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/NodeInterface.h"
#include "gui/advanced/TabControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/RootNode.h"
#include "gui/panels/CarrierPanel.h"
#include "gui/testing/GuiDisplayTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// Steps through carrier tabs with key presses injected into the carrier's own system window, so
// the path from window backend to active node is covered as a whole. The test opens a display,
// starts the GUI, fills two decks with two nodes each, and then alternates key presses with
// waiting. Since the keys arrive through the window system, results are awaited with PumpUntil and
// not read at once. The active node decides which deck a step works in.
constexpr INDEX SCAN_LCTRL = 0x1D, SCAN_PAGEUP = 0x149, SCAN_PAGEDOWN = 0x151;

class CarrierDisplayTest : public CGuiDisplayTestFixture {
protected:
  // Makes a node fit for stepping: the name serves as identifier and caption, and the activation
  // augment is needed because stepping passes over nodes that cannot be activated.
  CGuiNode *Cargo(CGuiNode *pgnHome, const char *strName) {
    IPlainNode *pi = guiCreatePlainNode(pgnHome, CGNodeRect(Box2l{0, 0, 40, 40}), IDENT(strName));
    CGuiNode *pgn = pi->GetNode();
    ICaptionAugment::Attach(pgn, strName);
    IActivationAugment::Attach(pgn)->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
    return pgn;
  }

  // Ctrl held over a press and release of the key, in the window.
  static void CtrlKey(HostWindow hw, INDEX iScanCode) {
    CWindowBackend &wb = sysGetWindowBackend();
    // Ctrl goes down first and up last, so that the key arrives while it is held; otherwise the
    // press would not match the shortcut.
    wb.InjectKey(hw, SCAN_LCTRL, TRUE);
    wb.InjectKey(hw, iScanCode, TRUE);
    wb.InjectKey(hw, iScanCode, FALSE);
    wb.InjectKey(hw, SCAN_LCTRL, FALSE);
  }

};

TEST_F(CarrierDisplayTest, CtrlPageDownAndUpStepThroughTheActiveNodesDeck) {
  // The display has to be chosen before the GUI starts, because its windows are created on it.
  ASSERT_TRUE(UseDisplay());
  WriteBlankCursorSheet();
  StartEngineGui(64, 64);
  UseTestFont();

  IPlainNode *piHome = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 50, 50}), IDENT("Home"));
  ICarrierPanel *picp = guiCreateCarrierPanel(guiGetNodeInterface(guiGetRootNode()),
                                              CGNodeRect(Box2l{60, 60, 360, 260}), 1, IDENT("Carrier.Tools"));
  ASSERT_NE(picp, nullptr);
  CGuiNode *pgnA = Cargo(piHome->GetNode(), "A"), *pgnB = Cargo(piHome->GetNode(), "B");
  CGuiNode *pgnC = Cargo(piHome->GetNode(), "C"), *pgnD = Cargo(piHome->GetNode(), "D");
  CCarrierCargoDeck *pccdFirst = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnB, pccdFirst, GNO_EXACT, pgnA, GNO_NEXT);
  CCarrierCargoDeck *pccdSecond = picp->AddCargo(pgnC, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnD, pccdSecond, GNO_EXACT, pgnC, GNO_NEXT);
  ASSERT_TRUE(StepUntilIdle());
  // The carrier has a system window of its own, and the keys have to go there and not to the
  // root's window.
  CSystemWindow *psw = IWindowAugment::Find(picp->GetNode())->GetWindow();
  ASSERT_NE(psw, nullptr);
  const HostWindow hw = psw->sw_hwHandle;
  auto fActive = [](CGuiNode *pgn) { return guiIsNodeActive(pgn, IDENT()) != FALSE; };

  IActivationAugment::Find(pgnA)->Activate(IDENT());
  // Stepping starts from the active node, so the first key may be sent only once A is active.
  ASSERT_TRUE(PumpUntil([&] { return fActive(pgnA); }));
  CtrlKey(hw, SCAN_PAGEDOWN);
  EXPECT_TRUE(PumpUntil([&] { return fActive(pgnB); })) << "the next tab of the first deck";
  CtrlKey(hw, SCAN_PAGEDOWN);
  // The deck is "A B", so the step after B returns to A; C in the second deck stays untouched.
  EXPECT_TRUE(PumpUntil([&] { return fActive(pgnA); })) << "wrapped, not into the second deck";

  IActivationAugment::Find(pgnC)->Activate(IDENT());
  ASSERT_TRUE(PumpUntil([&] { return fActive(pgnC); }));
  CtrlKey(hw, SCAN_PAGEUP);
  EXPECT_TRUE(PumpUntil([&] { return fActive(pgnD); })) << "backwards from the first tab wraps to the last";
  // The second deck shows D's page while the first still shows A's: stepping in one deck leaves
  // the other's active tab alone.
  EXPECT_EQ(picp->GetDeck(1)->ccd_ptciHolder->GetActivePage(), picp->GetDeck(1)->ccd_ccpcCargo[1]->cpc_phciHolder);
  EXPECT_EQ(picp->GetDeck(0)->ccd_ptciHolder->GetActivePage(), picp->GetDeck(0)->ccd_ccpcCargo[0]->cpc_phciHolder);
}

} // namespace
