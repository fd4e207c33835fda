#pragma once
// What the docking and carrying tests share: the panel fixture with preserved data that may be kept, dock
// targets and dockable plain nodes under the root, dialogs held by the test, and the strips of a target.

#include "core/base/StaticStackArray.h"
#include "gui/core/GuiNode.h"
#include "gui/panels/tests/PanelTestSupport.h"
#include <vector>

class CDialog;
class CDockTargetAugment;
class CDockedNode;
class IDockPanel;

class CDockingTest : public CPanelTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A plain node with a dock target augment.
  CGuiNode *Target(const char *strName, CGuiNode *pgnParent, Box2l box);
  // A plain node with a dock source augment.
  CGuiNode *Dockable(const char *strName, CGuiNode *pgnParent, Box2l box);
  // A dialog host of "Panel.Base" under the root with a title bar and the flags, held until the test ends.
  CGuiNode *Dialog(const char *strIdent, Box2l box, ULONG ulFlags);
  // Presses the left button at the point, moves through the points and lets go at the last one.
  void Drag(std::initializer_list<Vector2l> avPoints, BOOL bCtrl = FALSE);

  static CDockTargetAugment *TargetAugment(CGuiNode *pgnTarget);
  // The record of the docked node on its side, or null.
  static const CDockedNode *Record(CGuiNode *pgnTarget, CGuiNode *pgn);
  // The nodes held by the target's strips, in the order of the strips among the target's children.
  static std::vector<CGuiNode *> DockedInPanelOrder(CGuiNode *pgnTarget);
  // How many strips the target has among its children (terminating ones not counted).
  static INDEX PanelCount(CGuiNode *pgnTarget);
  // The identifiers of the target's stored layout, in stored order.
  static std::vector<std::string> StoredLayout(const char *strTarget);

  std::vector<CDialog *> dt_apdlg;
};

// Scan code of the left Ctrl key.
inline constexpr INDEX SCAN_LCTRL = 0x1D;
