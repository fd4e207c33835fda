#include "core/base/Memory.h"
#include "editor/ToolsHandler.h"
#include "editor/tests/EditorToolsTestSupport.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const COLOR BLACK = 0xFF000000;
const COLOR TIP_BACK = 0xFFFFFFE1;  // "ToolTipBackgroundColor"
const COLOR DARK_BLUE = 0xFF00007F; // the frame, and "Color.Blue_Dark" of the text

class ToolLabel : public CEditorFixture {
protected:
  void SetUp() override {
    CEditorFixture::SetUp();
    tl_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
  }
  void TearDown() override {
    tl_ptf.reset();
    CEditorFixture::TearDown();
  }
  void ClearCanvas() { guiFillRect(CanvasDrawPort(), IDENT("Color.Black"), nullptr); }
  std::unique_ptr<CTestFont> tl_ptf;
};

TEST_F(ToolLabel, TheActionToolNamesItselfInAFramedBoxAtTheTopRightAndNoOtherToolDraws) {
  CRecordingEditor *pre = edtNewEditorWithTools();
  MakeCurrent(MakeDocument(FALSE), pre);
  ASSERT_TRUE(CToolsHandler::StartToolByName(IDENT("Tool.A")));
  ASSERT_TRUE(CToolsHandler::StartToolByName(IDENT("Tool.M1")));
  ASSERT_TRUE(CToolsHandler::StartToolByName(IDENT("Tool.B")));

  // The default and the modifier tool draw nothing.
  for (CTool *ptl : {edGetDefaultTool(), edGetModifierTool(0)}) {
    ClearCanvas();
    EXPECT_TRUE(ptl->PaintOverlay(CanvasDrawPort()));
    for (PIX y = 0; y < 20; y++) {
      for (PIX x = 0; x < 64; x++) ASSERT_EQ(Pixel(x, y), BLACK) << x << "," << y;
    }
  }

  ClearCanvas();
  EXPECT_TRUE(edGetActionTool()->PaintOverlay(CanvasDrawPort()));
  SaveImage();
  // "Tool.B": five letters of 7 and a dot of 2 make 37 pixels; its right end 6 pixels from the right edge
  // puts the text at x 64 - 6 - 37 = 21, top 4. The box reaches 2 pixels beyond the text on every side:
  // x 19 to 60 (excluded), y 2 to 4 + 12 + 2 = 18 (excluded).
  const PIX x0 = 19, y0 = 2, x1 = 60, y1 = 18;
  const CToolLabelLayout tll = toolGetLabelLayout("Tool.B", 64);
  EXPECT_EQ(tll.tll_slTextX, 21);
  EXPECT_EQ(tll.tll_slTextY, 4);
  EXPECT_EQ((Box2l{tll.tll_slX0, tll.tll_slY0, tll.tll_slX1, tll.tll_slY1}), (Box2l{x0, y0, x1, y1}));
  struct Case {
    const char *strWhere;
    PIX x, y;
    COLOR col;
  };
  const Case acase[] = {
      {"top-left corner of the frame", x0, y0, DARK_BLUE},
      {"bottom-right corner of the frame", x1 - 1, y1 - 1, DARK_BLUE},
      {"middle of the left edge", x0, 10, DARK_BLUE},
      {"middle of the top edge", 40, y0, DARK_BLUE},
      {"inside the frame, before the text", x0 + 1, y0 + 1, TIP_BACK},
      {"inside the frame, under the text's cells", 40, 16, TIP_BACK},
      {"the first letter's ink at (1, 1) of its cell", 22, 5, DARK_BLUE},
      {"the last letter's ink", 21 + 30 + 1, 5 + 6, DARK_BLUE},
      {"between the ink of two letters", 21 + 6, 8, TIP_BACK},
      {"left of the box", x0 - 1, 10, BLACK},
      {"right of the box", x1, 10, BLACK},
      {"below the box", 40, y1, BLACK},
      {"above the box", 40, y0 - 1, BLACK},
  };
  for (const Case &c : acase) EXPECT_EQ(Pixel(c.x, c.y), c.col) << c.strWhere;
  memDeleteObject(pre);
}

} // namespace
