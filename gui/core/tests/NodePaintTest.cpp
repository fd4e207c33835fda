// A painted tree on an offscreen canvas of the software renderer: the node paints before its children, the
// front child last, non-client strips in the parent's own frame, client children in its scrolled content
// frame, hidden children not at all.

#include "engine/gfx/DrawPort.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/tests/NodeTestSupport.h"

namespace {

class NodePaint : public CNodeTestFixture {};

constexpr COLOR BLACK = 0xFF000000;
constexpr COLOR BLUE = 0xFF0000FF;
constexpr COLOR YELLOW = 0xFFFFFF00;
constexpr COLOR RED = 0xFFFF0000;
constexpr COLOR GREEN = 0xFF00FF00;
constexpr COLOR WHITE = 0xFFFFFFFF;
constexpr COLOR MAGENTA = 0xFFFF00FF;
constexpr COLOR GREY = 0xFF808080;

TEST_F(NodePaint, APaintedTree) {
  StartCanvas(128, 64, BLACK);
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 128, 64));
  pgnRoot->gtn_colFill = BLUE;
  // A strip 8 high: the root's content starts at canvas y 8.
  CGtNode *pgnStrip = Node("strip", pgnRoot, gnrZero());
  pgnStrip->gtn_slStrip = 8;
  pgnStrip->gtn_colFill = YELLOW;
  // A in front of B; they overlap on the canvas at (32, 24)-(40, 40).
  Node("A", pgnRoot, CGNodeRect(8, 8, 40, 32))->gtn_colFill = RED;
  Node("B", pgnRoot, CGNodeRect(32, 16, 64, 48))->gtn_colFill = GREEN;
  // C's content is 80 high and scrolled by 10: D at content y 20 shows at C's y 10, canvas y 8 + 8 + 10.
  CGtNode *pgnC = Node("C", pgnRoot, CGNodeRect(72, 8, 120, 48));
  pgnC->gtn_colFill = WHITE;
  pgnC->gtn_vLogical = {48, 80};
  Node("D", pgnC, CGNodeRect(0, 20, 16, 30))->gtn_colFill = MAGENTA;
  CGtNode *pgnHidden = Node("hidden", pgnRoot, CGNodeRect(0, 0, 128, 64));
  pgnHidden->gtn_colFill = GREY;
  guiHideNode(pgnHidden);
  RunQueues();
  guiSetPhysicalOffset(pgnC, {0, 10});
  pgnRoot->Paint(CanvasDrawPort());
  SaveImage();

  struct Case {
    const char *strWhere;
    PIX x, y;
    COLOR col;
  };
  const Case acases[] = {
      {"the strip", 2, 2, YELLOW},
      {"the strip's last row", 127, 7, YELLOW},
      {"the root's content", 2, 20, BLUE},
      {"A's corner", 8, 16, RED},
      {"A's last pixel", 39, 39, RED},
      {"right of A above B", 40, 20, BLUE},
      {"A over B", 35, 30, RED},
      {"B alone", 50, 30, GREEN},
      {"B's last pixel", 63, 55, GREEN},
      {"below B", 50, 56, BLUE},
      {"C's corner", 72, 16, WHITE},
      {"D scrolled", 75, 26, MAGENTA},
      {"D's last pixel", 87, 35, MAGENTA},
      {"below D", 75, 36, WHITE},
      {"C's last pixel", 119, 55, WHITE},
      {"the root's corner", 127, 63, BLUE},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhere);
    EXPECT_EQ(Pixel(c.x, c.y), c.col) << std::hex << Pixel(c.x, c.y);
  }
  EXPECT_EQ(gfuGetDrawPortStackDepth(), 0);
}

} // namespace
