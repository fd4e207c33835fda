// The mouse hidden and shown again where it was, the render state GUI drawing starts from, and the wait
// cursor guard on the program-wide cursor stack.

#include "core/platform/Cursor.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GuiEnvironment : public CGuiTestFixture {};

TEST_F(GuiEnvironment, TheMouseComesBackWhereItWasHidden) {
  StartEngineGui(64, 64);
  sysShowCursor();
  guiSetMousePosition(Vector2l{10, 20});
  guiHideMouse();
  EXPECT_FALSE(sysIsCursorShown());
  EXPECT_EQ(guiGetSavedMousePosition(), (Vector2l{10, 20}));
  // A drag moves the hidden cursor; hiding it again must not forget where the user left it.
  guiSetMousePosition(Vector2l{50, 40});
  guiHideMouse();
  EXPECT_EQ(guiGetSavedMousePosition(), (Vector2l{10, 20}));
  guiShowMouse();
  EXPECT_TRUE(sysIsCursorShown());
  EXPECT_EQ(guiGetMousePosition(), (Vector2l{10, 20}));
  // Showing a shown cursor leaves it where it is.
  guiSetMousePosition(Vector2l{30, 31});
  guiShowMouse();
  EXPECT_EQ(guiGetMousePosition(), (Vector2l{30, 31}));
}

std::vector<std::string> &RenderCalls() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

TEST(GuiRenderState, SetsTheStateInOrderThroughTheFunctionTable) {
  const GfxFunctionTable gftSaved = gfxFunctionTable;
  GfxFunctionTable &t = gfxFunctionTable;
  RenderCalls().clear();
  t.gfxBlendFunc = [](GfxBlend eSrc, GfxBlend eDst) {
    RenderCalls().push_back("blend " + std::to_string(INDEX(eSrc)) + " " + std::to_string(INDEX(eDst)));
  };
  t.gfxDisableBlend = [] { RenderCalls().push_back("no blend"); };
  t.gfxDisableAlphaTest = [] { RenderCalls().push_back("no alpha test"); };
  t.gfxDisableDepthWrite = [] { RenderCalls().push_back("no depth write"); };
  t.gfxDisableDepthTest = [] { RenderCalls().push_back("no depth test"); };
  t.gfxCullFace = [](GfxPolyFace e) { RenderCalls().push_back("cull " + std::to_string(INDEX(e))); };
  t.gfxFrontFace = [](GfxPolyFace e) { RenderCalls().push_back("front " + std::to_string(INDEX(e))); };
  guiSetGuiRenderState();
  gfxFunctionTable = gftSaved;
  // GFX_SRC_ALPHA 26, GFX_INV_SRC_ALPHA 27, GFX_BACK 62, GFX_CCW 64.
  const std::vector<std::string> astrExpected = {"blend 26 27",   "no blend", "no alpha test", "no depth write",
                                                 "no depth test", "cull 62",  "front 64"};
  EXPECT_EQ(RenderCalls(), astrExpected);
}

std::string Chosen() { return guiChooseCursor().ConstData(); }

TEST_F(GuiEnvironment, TheWaitCursorGuardOwnsOnlyItsOwnEntry) {
  StartEngineGui(64, 64);
  const std::string strBefore = Chosen();
  ASSERT_NE(strBefore, "Cursor.Wait");
  {
    CWaitCursorGuard wcgOuter;
    EXPECT_TRUE(wcgOuter.IsActive());
    EXPECT_EQ(Chosen(), "Cursor.Wait");
    {
      CWaitCursorGuard wcgInner;
      wcgInner.End();
      EXPECT_FALSE(wcgInner.IsActive());
      // A second end is refused: it must not take the outer guard's entry.
      wcgInner.End();
      EXPECT_EQ(Chosen(), "Cursor.Wait");
      wcgInner.Begin();
      EXPECT_TRUE(wcgInner.IsActive());
      wcgInner.Begin(); // refused: one entry per guard
    }
    // The inner guard's destructor removed its one entry; the outer one still shows.
    EXPECT_EQ(Chosen(), "Cursor.Wait");
    wcgOuter.End();
    EXPECT_EQ(Chosen(), strBefore);
    wcgOuter.Begin();
    EXPECT_EQ(Chosen(), "Cursor.Wait");
  }
  EXPECT_EQ(Chosen(), strBefore);
}

} // namespace
