/*
 * Tests the GUI helper functions for key texts, legacy coordinates, centred boxes, border styles
 * and control types. The last two work on registries that outlive a single test, so the fixture
 * clears them before and after each one. Callbacks registered here leave their traces in static
 * variables, which the tests reset before use. The centring test alone starts the GUI, because it
 * needs a root node to measure against.
 */
#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/platform/KeyTable.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GuiUtilitiesTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // The key names expected below, such as "F4", are looked up in these tables.
    kbdInitKeyTables();
    guiClearSkinRegistries();
  }
  void TearDown() override {
    // The registries would otherwise still hold callbacks and types of this test when the next
    // fixture runs.
    guiClearSkinRegistries();
    CGuiTestFixture::TearDown();
  }
};

TEST_F(GuiUtilitiesTest, KeyCodesReadAsModifiersAndTheKeyName) {
  struct Case {
    ULONG ulKeyCode;
    const char *strLongModifiers;
    const char *strShortModifiers;
    const char *strShortcut; // null: the key name stays as it was
  };
  // The modifiers are the top bits: 0x20000000 is Shift, 0x60000000 adds Alt with 0x40000000, and
  // 0xC0000054 is Ctrl (0x80000000) with Alt and key 0x54. They read in the fixed order Ctrl,
  // Shift, Alt. A code without a key leaves the name alone, while an unknown key such as 0x100
  // gives "error".
  const Case acase[] = {
      {0xC0000054, "Ctrl+Alt", "ca", "Ctrl+Alt+F4"},
      {0x00000054, "", "", "F4"},
      {0xE0000000, "Ctrl+Shift+Alt", "csa", nullptr},
      {0x60000000, "Shift+Alt", "sa", nullptr},
      {0x20000054, "Shift", "s", "Shift+F4"},
      {0x00000100, "", "", "error"},
  };
  for (const Case &c : acase) {
    // Both strings start filled, so the test can tell a skipped write from an empty result: the
    // key may stay "untouched", but the old modifiers must go even when there are none.
    CString strKey = "untouched", strModifiers = "old";
    guiGetKeyCodeText(c.ulKeyCode, strKey, strModifiers, FALSE);
    EXPECT_STREQ(strModifiers.ConstData(), c.strLongModifiers) << std::hex << c.ulKeyCode;
    if (c.strShortcut == nullptr) {
      EXPECT_STREQ(strKey.ConstData(), "untouched");
    }
    strModifiers = "old";
    guiGetKeyCodeText(c.ulKeyCode, strKey, strModifiers, TRUE);
    EXPECT_STREQ(strModifiers.ConstData(), c.strShortModifiers) << std::hex << c.ulKeyCode;
    if (c.strShortcut != nullptr) {
      // The shortcut text joins the long modifier names and the key name with "+".
      EXPECT_STREQ(guiGetShortcutText(c.ulKeyCode).ConstData(), c.strShortcut);
    }
  }
}

TEST_F(GuiUtilitiesTest, RatiosEncodeAsLegacyCoordinates) {
  struct Case {
    FLOAT fRatio;
    INDEX iLegacy;
  };
  // The legacy value is 890000 plus the ratio times 10000, so 0.25 gives 890000 + 2500 = 892500.
  const Case acase[] = {{1.0f, 900000}, {0.5f, 895000}, {0.0f, 890000}, {0.25f, 892500}, {0.3f, 893000}};
  for (const Case &c : acase) EXPECT_EQ(guiLegacyCoordFromRatio(c.fRatio), c.iLegacy) << c.fRatio;
  INDEX ai[4];
  guiLegacyRectFromRatios(ai, 0.0f, 0.25f, 0.5f, 1.0f);
  EXPECT_EQ(ai[0], 890000);
  EXPECT_EQ(ai[1], 892500);
  EXPECT_EQ(ai[2], 895000);
  EXPECT_EQ(ai[3], 900000);
}

TEST_F(GuiUtilitiesTest, ABoxIsCentredInTheRootAndAnOddDifferenceWidensIt) {
  Box2l box;
  // No GUI runs yet, so there is no root to centre in, and the box starts at the origin with the
  // size asked for.
  guiGetCenteredBox(box, 50, 20);
  EXPECT_EQ(box, (Box2l{0, 0, 50, 20}));

  StartEngineGui(64, 64);
  // The root's box, whatever its size: an odd difference leaves the box one unit larger than asked, an even
  // one leaves it as asked, and the margins on both sides are equal.
  const Box2l boxRef = guiGetAbsoluteBox(guiGetRootNode());
  // Two neighbouring widths make sure that one difference is odd and the other even, whatever the
  // width of the root.
  for (INDEX iWidth : {50, 51}) {
    guiGetCenteredBox(box, iWidth, 21);
    // In a root 64 wide, 50 leaves 14 and stays 50 with margins of 7; 51 leaves 13, so the box
    // becomes 52 with margins of 6.
    const INDEX ctOddX = (boxRef.GetWidth() - iWidth) & 1, ctOddY = (boxRef.GetHeight() - 21) & 1;
    EXPECT_EQ(box.GetWidth(), iWidth + ctOddX);
    EXPECT_EQ(box.GetHeight(), 21 + ctOddY);
    EXPECT_EQ(box.x0 - boxRef.x0, boxRef.x1 - box.x1);
    EXPECT_EQ(box.y0 - boxRef.y0, boxRef.y1 - box.y1);
  }
}

TEST_F(GuiUtilitiesTest, IconSizesComeFromTheRegistryAndPaintingAStyleCallsItsPainter) {
  EXPECT_EQ(guiGetIconWidth(IDENT("Icon.Never")), 0);
  const SLONG asl[4] = {1, 1, 1, 1};
  // Static because the painter is a lambda without captures, as a plain function pointer requires.
  // The value would survive a repeated run in the same process, hence the reset.
  static INDEX s_ctPainted;
  s_ctPainted = 0;
  guiRegisterBorderStyle(IDENT("ThinBorder"), asl, [](CDrawPort *, SLONG *) -> INDEX {
    s_ctPainted++;
    return 5;
  });
  // The painter's own result is handed back. It ignores the draw port, so null will do here.
  EXPECT_EQ(guiPaintBorderStyle(nullptr, IDENT("ThinBorder")), 5);
  EXPECT_EQ(s_ctPainted, 1);
  CCodeGuardWatch cgw;
  dbgRearmCodeGuards();
  // A missing style paints nothing, returns 0 and trips one code guard.
  EXPECT_EQ(guiPaintBorderStyle(nullptr, IDENT("NoSuchBorder")), 0);
  EXPECT_EQ(cgw.Count(), 1);
}

std::vector<std::string> &Styled() {
  static std::vector<std::string> s_a;
  return s_a;
}
// Notes the type it is called for, which shows the order in which a chain of types is styled.
void Style(IDENT idType, CGuiObject *) { Styled().push_back(idType.ConstData()); }
CGuiObject *CreateUtilitiesObject() {
  return memNew<CGtObject>();
}

TEST_F(GuiUtilitiesTest, AControlTypeIsStyledFromItsRootTypeDownAndAnUnknownTypeFailsAlone) {
  Styled().clear();
  guiRegisterControlType(IDENT("Control.T.Root"), IDENT(), &CreateUtilitiesObject, nullptr, &Style);
  guiRegisterControlType(IDENT("Control.T.Middle"), IDENT("Control.T.Root"), &CreateUtilitiesObject, nullptr,
                         nullptr);
  guiRegisterControlType(IDENT("Control.T.Leaf"), IDENT("Control.T.Middle"), &CreateUtilitiesObject, nullptr,
                         &Style);
  // The first registration of a name wins. If this one were used, the chain would end at the
  // middle type and the result would be Middle, Leaf instead of Root, Leaf.
  guiRegisterControlType(IDENT("Control.T.Middle"), IDENT(), &CreateUtilitiesObject, nullptr,
                         &Style); // shadowed
  CGuiObject *pgo = guiCreateObjectOfControlType(IDENT("Control.T.Leaf"));
  ASSERT_NE(pgo, nullptr);
  // The middle type has no style function and is passed over without breaking the chain to the
  // root.
  EXPECT_EQ(Styled(), (std::vector<std::string>{"Control.T.Root", "Control.T.Leaf"}));
  memDeleteObject(pgo);

  CLogWatch lw;
  EXPECT_EQ(guiCreateObjectOfControlType(IDENT("Control.T.Unknown")), nullptr);
  EXPECT_EQ(lw.Count(32, "Usage of unregistered control type 'Control.T.Unknown'\n"), 1);

  // A base chain that runs in a circle ends.
  guiRegisterControlType(IDENT("Control.T.A"), IDENT("Control.T.B"), &CreateUtilitiesObject, nullptr,
                         nullptr);
  guiRegisterControlType(IDENT("Control.T.B"), IDENT("Control.T.A"), &CreateUtilitiesObject, nullptr,
                         nullptr);
  // A names B as its base and B names A. Creation must still return an object instead of following
  // the bases forever.
  pgo = guiCreateObjectOfControlType(IDENT("Control.T.A"));
  ASSERT_NE(pgo, nullptr);
  memDeleteObject(pgo);
}

} // namespace
