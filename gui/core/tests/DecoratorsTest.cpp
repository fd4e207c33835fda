/*
 * Checks how holder decorators are laid out, painted and looked up on a running GUI. Each test
 * starts from StartWithParent, whose plain node serves as the parent, and attaches decorators to
 * it through their interfaces. The layout test reads the holder's rectangle back through
 * FixedOrGlued and compares what is left of the parent's client box. The paint test compares
 * canvas pixels before and after the colour is set, and the last one tries calls that must be
 * refused.
 */
#include "core/base/CodeGuard.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeRect.h"
#include "gui/core/RootNode.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace {

class DecoratorsTest : public CGuiTestFixture {
protected:
  // A 40 x 30 plain node at the root's corner, on a running GUI.
  IGuiNode *StartWithParent() {
    StartEngineGui(64, 64);
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 40, 30}), IDENT("Parent"));
    EXPECT_NE(pi, nullptr);
    return pi;
  }
  // Reads the offset out of whichever of the two coordinate types is there and tells the caller
  // which it was. Any other type gives -999, an offset no case expects, so the comparison fails
  // instead of passing by chance.
  static SLONG FixedOrGlued(const CGNodeCoord *pgnc, bool &bGlued) {
    if (const auto *pf = dynamic_cast<const CGNCFixed *>(pgnc)) {
      bGlued = false;
      return pf->gncf_slCoord;
    }
    const auto *pg = dynamic_cast<const CGNCGlued *>(pgnc);
    bGlued = true;
    return pg != nullptr ? pg->gncg_slGlueOffset : -999;
  }
};

TEST_F(DecoratorsTest, AHolderTakesAStripOfItsSideFromTheParentsClientBox) {
  IGuiNode *piParent = StartWithParent();
  struct Case {
    GNodeSide gns;
    bool abGlued[4];
    SLONG asl[4];
    Box2l boxClient; // of the parent, 40 x 30, with a strip of 6
  };
  // Coordinates run left, top, right, bottom, and a glued one counts inwards from the parent's far
  // edge. For the right side the left edge is glued at 6, so it lies at 40 - 6 = 34, where the
  // client box now ends.
  const Case acase[] = {
      {GNS_TOP, {false, false, true, false}, {0, 0, 0, 6}, {0, 6, 40, 30}},
      {GNS_LEFT, {false, false, false, true}, {0, 0, 6, 0}, {6, 0, 40, 30}},
      {GNS_RIGHT, {true, false, true, true}, {6, 0, 0, 0}, {0, 0, 34, 30}},
      {GNS_BOTTOM, {false, true, true, true}, {0, 6, 0, 0}, {0, 0, 40, 24}},
  };
  for (const Case &c : acase) {
    IHolderDecorator *pi = IHolderDecorator::Attach(piParent, c.gns, 6, IDENT("Holder"));
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(IHolderDecorator::GetSide(pi), c.gns);
    EXPECT_EQ(IHolderDecorator::Find(piParent, IDENT("Holder"), 0), pi);
    const CGNodeRect &rc = guiGetRelativeRect(pi->GetNode());
    for (INDEX i = 0; i < 4; i++) {
      bool bGlued = false;
      EXPECT_EQ(FixedOrGlued(rc.GetSide(i), bGlued), c.asl[i]) << "side " << c.gns << ", coordinate " << i;
      EXPECT_EQ(bGlued, c.abGlued[i]) << "side " << c.gns << ", coordinate " << i;
    }
    EXPECT_EQ(guiGetClientBox(piParent->GetNode()), c.boxClient) << "side " << c.gns;
    // The holder must be gone before the next case: all cases use the same parent and identifier,
    // and a second strip would shrink the client box further.
    guiDestroyNode(pi->GetNode());
    guiDeleteDestroyedObjects();
  }
}

TEST_F(DecoratorsTest, AHolderPaintsItsColourOnlyWhileItHasOne) {
  IGuiNode *piParent = StartWithParent();
  IHolderDecorator *pi = IHolderDecorator::Attach(piParent, GNS_TOP, 6, IDENT("Holder"));
  ASSERT_NE(pi, nullptr);
  CHolderDecorator *phd = static_cast<CHolderDecorator *>(pi->GetNode());
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 40, 30});
  const COLOR colBefore = Pixel(20, 2);
  // The canvas must not already have the strip's colour, or the checks for unchanged pixels would
  // prove nothing.
  ASSERT_NE(colBefore, 0xFFD4D0C8u);
  EXPECT_FALSE(phd->OnPaint(&dp));
  piParent->GetNode()->Paint(&dp);
  EXPECT_EQ(Pixel(20, 2), colBefore); // no colour: nothing drawn

  IHolderDecorator::SetBackColor(pi, IDENT("Color.Back_Normal"));
  piParent->GetNode()->Paint(&dp);
  // The strip covers rows 0 to 5 over the full width of 40, so these two pixels are its opposite
  // corners and row 6 is the first one outside.
  EXPECT_EQ(Pixel(0, 0), 0xFFD4D0C8u);
  EXPECT_EQ(Pixel(39, 5), 0xFFD4D0C8u);
  EXPECT_EQ(Pixel(20, 6), colBefore); // below the strip

  // An empty identifier takes the colour away again, and painting goes back to answering FALSE.
  IHolderDecorator::SetBackColor(pi, IDENT());
  EXPECT_FALSE(phd->OnPaint(&dp));
}

TEST_F(DecoratorsTest, ANewHolderSitsOnTheLeftAndForeignOrMissingDecoratorsAreRefused) {
  IGuiNode *piParent = StartWithParent();
  CHolderDecorator hd;
  EXPECT_EQ(hd.hd_slSize, 10);
  EXPECT_EQ(hd.hd_gns, GNS_LEFT);
  EXPECT_TRUE(hd.hd_idBackColor.IsEmpty());

  CCodeGuardWatch cgw;
  dbgRearmCodeGuards();
  // Not a holder: the getter answers -1 and the setters do nothing.
  EXPECT_EQ(IHolderDecorator::GetSide(reinterpret_cast<IHolderDecorator *>(piParent)), -1);
  EXPECT_EQ(IHolderDecorator::GetSide(nullptr), -1);
  IHolderDecorator::SetSize(nullptr, 3);
  EXPECT_EQ(IHolderDecorator::Find(piParent, IDENT("Parent"), 0), nullptr);
  // A lower bound on the reports of the refused calls together; which of them report is left open.
  EXPECT_GE(cgw.Count(), 2);
  // A decorator is found by its identifier only through its own kind's interface.
  IScrollDecorator *pisd = IScrollDecorator::Attach(piParent, SB_NEVER, SB_ONDEMAND, IDENT("Scroll"));
  ASSERT_NE(pisd, nullptr);
  EXPECT_EQ(IScrollDecorator::Find(piParent, IDENT("Scroll")), pisd);
  EXPECT_EQ(IBorderDecorator::Find(piParent, IDENT("Scroll")), nullptr);
  EXPECT_EQ(IHolderDecorator::Find(piParent, IDENT("Scroll"), 0), nullptr);
}

} // namespace
