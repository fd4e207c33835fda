/*
 * Registers named values, control types, links, menus, view settings, shortcuts and cursors and
 * checks what looking them up gives back. The registries outlive a single test, so the fixture
 * empties them before and after each one. Lookups are tried both for names that were registered
 * and for names that were not, where the result is a default, with or without a logged message.
 * The cursor test also writes its own image sheet, cuts cursors from it and reads the pixels back
 * from the offscreen window backend.
 */
#include "core/base/CodeGuard.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/WindowBackend.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TgaFile.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/core/tests/CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// The level under which the log watch counts the messages of failed lookups; warnings are counted
// apart from them, under CMT_WARNING.
const ULONG LEVEL_ERROR = 32;

// Clearing on both sides keeps records left by earlier code out of a test and this test's records
// out of the next. Tests that expect an unregistered name or an exact count depend on it.
class SkinRegistriesTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    guiClearSkinRegistries();
  }
  void TearDown() override {
    guiClearSkinRegistries();
    CGuiTestFixture::TearDown();
  }
};

// A caller may hold on to the pointer from guiFindValue, so the test compares addresses as well as
// numbers. The second registration with 20 must leave the 8 in place.
TEST_F(SkinRegistriesTest, TheEarliestValueWinsAndStaysWhereItIsAsTheRegistryGrows) {
  guiRegisterValue(IDENT("MinimumScrollSize"), 8.0f);
  RegisteredValue *prv = guiFindValue(IDENT("MinimumScrollSize"));
  ASSERT_NE(prv, nullptr);
  guiRegisterValue(IDENT("MinimumScrollSize"), 20.0f);
  // Many appends: a record handed out before must not move.
  for (INDEX i = 0; i < 200; i++) guiRegisterValue(IDENT("Value.Filler"), FLOAT(i));
  EXPECT_EQ(guiFindValue(IDENT("MinimumScrollSize")), prv);
  EXPECT_EQ(prv->rval_fValue, 8.0f);
  EXPECT_EQ(guiGetValue(IDENT("MinimumScrollSize")), 8.0f);

  // Setting, unlike registering again, does change an existing record: 8 becomes 12. On an unknown
  // name it creates no record.
  guiSetValue(IDENT("MinimumScrollSize"), 12.0f);
  EXPECT_EQ(guiGetValue(IDENT("MinimumScrollSize")), 12.0f);
  guiSetValue(IDENT("Value.NeverRegistered"), 5.0f);
  EXPECT_EQ(guiFindValue(IDENT("Value.NeverRegistered")), nullptr);

  // The watch starts after the set above, so the one message counted belongs to the read, which
  // returns 0 for an unknown name.
  CLogWatch lw;
  EXPECT_EQ(guiGetValue(IDENT("Value.NeverRegistered")), 0.0f);
  EXPECT_EQ(lw.Count(LEVEL_ERROR, "ERROR: Unregistered value 'Value.NeverRegistered'\n"), 1);

  guiClearSkinRegistries();
  EXPECT_EQ(guiFindValue(IDENT("MinimumScrollSize")), nullptr);
}

// The closing count searches for "nregistered" without its first letter, because the icon message
// writes the word in lower case and the tool message with a capital. The three hits are two icon
// reads and one tool read.
TEST_F(SkinRegistriesTest, UnregisteredNamesGiveTheirDefaultsWithOrWithoutAMessage) {
  CLogWatch lw;
  // An unknown icon gives an empty record instead of null, and both reads give the same one, so
  // callers can use the result without a null check. guiFindIcon is the silent way to ask and does
  // return null.
  const CRegisteredIcon *pri = guiGetIcon(IDENT("Icon.Never"));
  ASSERT_NE(pri, nullptr);
  EXPECT_EQ(pri->ri_slX0, 0);
  EXPECT_EQ(pri->ri_slX1, 0);
  EXPECT_EQ(pri->ri_slY1, 0);
  EXPECT_EQ(pri->ri_ptoTexture.Get(), nullptr);
  EXPECT_TRUE(pri->ri_idName.IsEmpty());
  EXPECT_EQ(guiGetIcon(IDENT("Icon.Never")), pri);
  EXPECT_EQ(lw.Count(LEVEL_ERROR, "Usage of unregistered icon 'Icon.Never'\n"), 2);
  EXPECT_EQ(guiFindIcon(IDENT("Icon.Never")), nullptr);

  EXPECT_EQ(guiGetTool(IDENT("Tool.Never")), nullptr);
  EXPECT_EQ(lw.Count(LEVEL_ERROR, "ERROR: Unregistered tool 'Tool.Never'\n"), 1);

  const CRegisteredContextMenu *prcm = guiGetContextMenu(IDENT("Menu.Never"));
  EXPECT_TRUE(prcm->rcm_idName.IsEmpty());
  EXPECT_EQ(prcm->rcm_ulData, 0u);
  EXPECT_EQ(prcm->rcm_pfFill, nullptr);
  EXPECT_EQ(guiGetContextToolbar(IDENT("Toolbar.Never"))->rctb_pfFill, nullptr);
  EXPECT_TRUE(guiGetControlLink(IDENT("CFont")).IsEmpty());
  EXPECT_EQ(guiFindControlType(IDENT("Control.Never")), nullptr);
  EXPECT_EQ(guiFindCursor(IDENT("Cursor.Never")), nullptr);
  EXPECT_EQ(guiGetFont(IDENT("Font.Never")), nullptr);
  EXPECT_EQ(guiFindViewSettings(IDENT("View.Never")), nullptr);
  // Only the three above spoke.
  EXPECT_EQ(lw.Count(LEVEL_ERROR, "nregistered"), 3);
  EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0);
}

// The list is static and survives from one test to the next, so a test that reads it has to clear
// it first.
std::vector<std::string> &Calls() {
  static std::vector<std::string> s_a;
  return s_a;
}
// Returns 7 so that a result passed on from this function can be told from the 0 of a registration
// that ran none.
INDEX InitButton(IDENT id) {
  Calls().push_back(std::string("init ") + id.ConstData());
  return 7;
}
void FillMenu(ULONG, CGuiObject *) {}

TEST_F(SkinRegistriesTest, ControlTypesLinksMenusAndViewSettingsAreFoundByTheirFirstRecord) {
  Calls().clear();
  EXPECT_EQ(guiRegisterControlType(IDENT("Control.Button"), IDENT("Control.Base"), nullptr, &InitButton, nullptr), 7);
  EXPECT_EQ(guiRegisterControlType(IDENT("Control.Button_Flat"), IDENT("Control.Base"), nullptr, &InitButton, nullptr),
            7);
  // The name is taken, so the result is 0 and the first record keeps its base type, Control.Base.
  EXPECT_EQ(guiRegisterControlType(IDENT("Control.Button"), IDENT("Control.Other"), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"init Control.Button", "init Control.Button_Flat"}));
  const CRegisteredControlType *prct = guiFindControlType(IDENT("Control.Button"));
  ASSERT_NE(prct, nullptr);
  EXPECT_EQ(prct->rct_idBaseType, IDENT("Control.Base"));

  guiRegisterControlLink(IDENT("DOUBLE"), IDENT("Control.TextBox_Naked_SL_VC"));
  guiRegisterControlLink(IDENT("DOUBLE"), IDENT("Control.Label"));
  EXPECT_EQ(guiGetControlLink(IDENT("DOUBLE")), IDENT("Control.TextBox_Naked_SL_VC"));

  guiRegisterContextMenu(IDENT("Menu.Edit"), 3, &FillMenu);
  guiRegisterContextMenu(IDENT("Menu.Edit"), 4, nullptr);
  EXPECT_EQ(guiGetContextMenu(IDENT("Menu.Edit"))->rcm_ulData, 3u);
  EXPECT_EQ(guiGetContextMenu(IDENT("Menu.Edit"))->rcm_pfFill, &FillMenu);

  // Plain and editor view settings are separate registries: each name is found only through its
  // own lookup, although View.Edit names View.Top as its base. With no init function the result is
  // 0.
  EXPECT_EQ(guiRegisterViewSettings(IDENT("View.Top"), IDENT(), nullptr, &InitButton, nullptr, nullptr), 7);
  EXPECT_EQ(guiRegisterEditorViewSettings(IDENT("View.Edit"), IDENT("View.Top"), nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_NE(guiFindViewSettings(IDENT("View.Top")), nullptr);
  EXPECT_EQ(guiFindViewSettings(IDENT("View.Edit")), nullptr);
  EXPECT_EQ(guiFindEditorViewSettings(IDENT("View.Edit"))->rvs_idBase, IDENT("View.Top"));
  EXPECT_EQ(guiGetViewSettingsKinds().size(), 1u);

  guiClearSkinRegistries();
  EXPECT_EQ(guiFindControlType(IDENT("Control.Button")), nullptr);
  EXPECT_TRUE(guiGetControlLink(IDENT("DOUBLE")).IsEmpty());
  EXPECT_EQ(guiGetContextMenu(IDENT("Menu.Edit"))->rcm_pfFill, nullptr);
  EXPECT_EQ(guiGetEditorViewSettingsKinds().size(), 0u);
}

TEST_F(SkinRegistriesTest, CommandsForAKeyComeInRegistrationOrderInOneStaticArray) {
  guiRegisterShortcut(IDENT("Command.A"), 0x80000041);
  guiRegisterShortcut(IDENT("Command.B"), 0x80000042);
  guiRegisterShortcut(IDENT("Command.C"), 0x80000041);
  guiRegisterShortcut(IDENT("Command.A"), 0x80000041); // the same pair adds nothing
  CStaticStackArray<IDENT> *paid = guiGetCommandsForKey(0x80000041);
  ASSERT_EQ(paid->Count(), 2);
  EXPECT_EQ((*paid)[0], IDENT("Command.A"));
  EXPECT_EQ((*paid)[1], IDENT("Command.C"));
  // Every lookup hands out the same array and refills it, so this search for an unused key also
  // empties the result that paid points to. A caller must copy what it needs before asking again.
  EXPECT_EQ(guiGetCommandsForKey(0x12345), paid);
  EXPECT_EQ(paid->Count(), 0);
}

class CursorTest : public SkinRegistriesTest {
protected:
  // A 416 x 32 sheet whose pixel (x, y) is 0xFF000000 | x << 8 | y, so a cut block tells where it came from.
  void WriteSheet(const char *strName) {
    std::filesystem::create_directories(gtf_tdPrefix.Path() + "/Cursors");
    std::vector<COLOR> acol(416 * 32);
    for (PIX y = 0; y < 32; y++) {
      // x goes up to 415 and needs nine bits, so it reaches into the third byte but stays clear of
      // the alpha, while y stays below 32 in the lowest byte. Pixel (384, 0) becomes 0xFF018000.
      for (PIX x = 0; x < 416; x++) acol[size_t(y * 416 + x)] = 0xFF000000 | (ULONG(x) << 8) | ULONG(y);
    }
    texSaveTGA(CString(strName), acol.data(), 416, 32, TRUE);
  }
};

TEST_F(CursorTest, ACursorIsCutFromItsSheetWithinBothBoundsOfTheOriginAndTheHotSpot) {
  StartCanvas(16, 16, 0xFF000000);
  WriteSheet("Cursors/Sheet.tga");
  // The cache may already hold images, so the test checks only by how much the count grows.
  const INDEX ctImagesBefore = guiCountCachedCursorImages();

  struct Case {
    const char *strName;
    SLONG aslHotSpot[2];
    SLONG aslOrigin[2];
    const char *strWarning; // null when it registers
  };
  // A cursor is 32 x 32, so on this sheet the origin's x may run from 0 to 416 - 32 = 384 and its
  // y can only be 0. The hot spot must lie within 0 to 31 on both axes. A bad hot spot is reported
  // with the same words as a bad origin.
  const Case acase[] = {
      {"Cursor.T.Last", {31, 31}, {384, 0}, nullptr},           // the origin at width - 32 exactly
      {"Cursor.T.PastRight", {4, 3}, {385, 0}, "Cursor 'Cursor.T.PastRight' has invalid offset X\n"},
      {"Cursor.T.PastBottom", {4, 3}, {0, 1}, "Cursor 'Cursor.T.PastBottom' has invalid offset Y\n"},
      {"Cursor.T.LeftOfSheet", {4, 3}, {-1, 0}, "Cursor 'Cursor.T.LeftOfSheet' has invalid offset X\n"},
      {"Cursor.T.AboveSheet", {4, 3}, {0, -32}, "Cursor 'Cursor.T.AboveSheet' has invalid offset Y\n"},
      {"Cursor.T.HotX", {32, 0}, {0, 0}, "Cursor 'Cursor.T.HotX' has invalid offset X\n"},
      {"Cursor.T.HotY", {0, 32}, {0, 0}, "Cursor 'Cursor.T.HotY' has invalid offset Y\n"},
      {"Cursor.T.HotNegative", {-1, 0}, {0, 0}, "Cursor 'Cursor.T.HotNegative' has invalid offset X\n"},
      {"Cursor.T.Second", {8, 6}, {32, 0}, nullptr},
  };
  for (const Case &c : acase) {
    // A new watch for each case keeps the warnings of earlier cases out of its counts.
    CLogWatch lw;
    guiRegisterCursor(c.strName, "Cursors/Sheet.tga", c.aslHotSpot, c.aslOrigin);
    if (c.strWarning == nullptr) {
      EXPECT_NE(guiFindCursor(IDENT(c.strName)), nullptr) << c.strName;
      EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0) << c.strName;
    } else {
      EXPECT_EQ(guiFindCursor(IDENT(c.strName)), nullptr) << c.strName;
      EXPECT_EQ(lw.Count(CMT_WARNING, c.strWarning), 1) << c.strName;
    }
  }
  // Both good cursors came from one read of the sheet.
  EXPECT_EQ(guiCountCachedCursorImages(), ctImagesBefore + 1);

  const CRegisteredCursor *prc = guiFindCursor(IDENT("Cursor.T.Last"));
  ULONG aulPixels[32 * 32];
  UBYTE aubMask[32 * 32];
  Vector2l vHot;
  // The cast holds only while the fixture runs on the offscreen backend.
  auto &ob = static_cast<COffscreenBackend &>(sysGetWindowBackend());
  ASSERT_TRUE(ob.GetCursorImage(prc->rc_ulCursor, aulPixels, aubMask, vHot));
  EXPECT_EQ(vHot.x, 31);
  EXPECT_EQ(vHot.y, 31);
  // The first and last pixels prove the position of the whole block: it starts at column 384 and
  // ends at 384 + 31 = 415, row 31.
  EXPECT_EQ(aulPixels[0], 0xFF000000u | (384u << 8) | 0u);
  EXPECT_EQ(aulPixels[31 * 32 + 31], 0xFF000000u | (415u << 8) | 31u);

  // The image name is compared without regard to case; a missing file is a warning and no cursor.
  const SLONG aslHot[2] = {1, 1}, aslOrigin[2] = {0, 0};
  guiRegisterCursor("Cursor.T.Upper", "CURSORS/SHEET.TGA", aslHot, aslOrigin);
  EXPECT_NE(guiFindCursor(IDENT("Cursor.T.Upper")), nullptr);
  EXPECT_EQ(guiCountCachedCursorImages(), ctImagesBefore + 1);
  CLogWatch lw;
  guiRegisterCursor("Cursor.T.Missing", "Cursors/None.tga", aslHot, aslOrigin);
  EXPECT_EQ(guiFindCursor(IDENT("Cursor.T.Missing")), nullptr);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Cursor 'Cursor.T.Missing' has invalid image 'Cursors/None.tga'\n"), 1);
  // The missing file gives a second, separate warning besides the one that names the cursor.
  EXPECT_EQ(lw.Count(CMT_WARNING, "Error '"), 1);
}

} // namespace
