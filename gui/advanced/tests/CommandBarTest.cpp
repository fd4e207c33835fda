// The command bar made by kind: its content is a rotated tab control that fills it, found under its parent
// by "CommandBarIdent.TabControl".

#include "gui/advanced/CommandBar.h"
#include "gui/advanced/TabControl.h"
#include "gui/advanced/tests/TabTreeTestSupport.h"
#include "gui/core/AuxiliaryNodes.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"

#include <gtest/gtest.h>

namespace {

class CommandBarTest : public CTabTreeTest {};

TEST_F(CommandBarTest, ACommandBarMadeByKindHoldsARotatedTabControlThatFillsIt) {
  StartGui(256, 128);
  // The rectangle is given by its corners, (10, 20) and (110, 100), so the bar is 100 wide and 80
  // high.
  const CGNodeRect rc(Box2l{10, 20, 110, 100});
  ICommandBar *picb = guiCreateAuxiliaryNodeOf<ICommandBar>(IDENT("AuxNode.CommandBar"), Page(), IDENT("Bar"),
                                                           [&](ICommandBar *pi) { pi->SetRelativeRect(rc); });
  ASSERT_NE(picb, nullptr);
  CGuiNode *pgnBar = picb->GetNode();
  EXPECT_TRUE(guiIsOfClass(pgnBar, CCommandBar::mdGetStaticType()));
  CGuiNode *pgnTabs = guiFindChild(pgnBar, IDENT("CommandBarIdent.TabControl"), 0);
  ASSERT_NE(pgnTabs, nullptr);
  // The search from the bar was made without GFC_RECURSIVE; seen from the page the tab control
  // lies deeper, so this search needs the flag and must reach the same node.
  EXPECT_EQ(guiFindChild(Page(), IDENT("CommandBarIdent.TabControl"), GFC_RECURSIVE), pgnTabs);
  IGuiObject *pgoi = guiGetNodeInterface(pgnTabs);
  ASSERT_TRUE(guiIsOfClass(pgoi, ITabControl::mdGetStaticType()));
  EXPECT_TRUE(static_cast<CTabControl *>(pgoi->goi_pgo)->tc_bRotated);
  StepUntilIdle();
  // The box is in the tab control's own frame, so it starts at (0, 0) although the bar sits at
  // (10, 20).
  EXPECT_EQ(guiGetAbsoluteBox(pgnTabs), (Box2l{0, 0, 100, 80})) << "the whole of the bar";
}

} // namespace
