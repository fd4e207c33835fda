#pragma once
// What the panel tests share: the GUI fixture on a 200 by 200 window with the default cursor sheet, plain nodes
// placed under the root, menus filled by lists of entry descriptions, and the count of code-guard reports.

#include "core/testing/LogWatch.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <memory>
#include <string>

// The root node's interface, where menus open.
inline IGuiNode *Root() {
  return guiGetNodeInterface(guiGetRootNode());
}

class CMenuPanel2;
class IMenuPanel;

class CPanelTest : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  CGuiNode *Node(const char *strName, CGuiNode *pgnParent, Box2l box);
  void Click(PIX x, PIX y, INDEX iButton = 0);
  // The mouse in the OS window of a panel, at a point of the panel's own box; each step followed by a pump pass.
  void MoveIn(CGuiNode *pgnPanel, PIX x, PIX y);
  void ClickIn(CGuiNode *pgnPanel, PIX x, PIX y, INDEX iButton = 0);
  void ButtonIn(CGuiNode *pgnPanel, PIX x, PIX y, INDEX iButton, BOOL bDown);
  // A key of the main window pressed and released (9-bit scan code).
  void Key(INDEX iScanCode) { PressKeys({iScanCode}); }
  // The window box of the menu (root coordinates).
  static Box2l BoxOf(IMenuPanel *pimp);
  static CMenuPanel2 *PanelOf(IMenuPanel *pimp);
  // How many menu panels live under the root.
  static INDEX MenuCount();

  std::unique_ptr<CTestFont> pt_ptf; // "Font.Default_Normal", the menu entries' font
};

class CGuardWatch {
public:
  CGuardWatch();
  int Count() const;

private:
  CLogWatch gw_lw;
};

// Key scan codes of the main window.
inline constexpr INDEX SCAN_ESCAPE = 0x01, SCAN_ENTER = 0x1C, SCAN_LSHIFT = 0x2A, SCAN_HOME = 0x147,
                       SCAN_UP = 0x148, SCAN_LEFT = 0x14B, SCAN_RIGHT = 0x14D, SCAN_END = 0x14F, SCAN_DOWN = 0x150;
