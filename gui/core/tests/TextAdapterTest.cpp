// The text adapter's layout in the test font (TestFont.h): characters advance 7 pixels, a space 3, "." 2,
// "&" 6, "W" 200 and the stand-in code 7 (a line feed without multi-line) 5; lines are 12 pixels high.

#include "core/base/CodeGuard.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/TextAdapter.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class TextAdapterTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    tat_ptf = std::make_unique<CTestFont>("Font.Test");
  }
  void TearDown() override {
    tat_ptf.reset();
    CGuiTestFixture::TearDown();
  }

  std::unique_ptr<CTestFont> tat_ptf;
};

struct Line {
  std::string strText;
  SLONG slWidth, slX, slY;
};

struct LayoutCase {
  const char *strName;
  const char *strText;
  ULONG ulFlags;
  Box2l boxClient;
  Box2l boxMargin;
  GNodeAlignH gnah;
  GNodeAlignV gnav;
  std::vector<Line> alines;
  Vector2l vSize;
};

const Box2l NO_MARGIN = {0, 0, 0, 0};
const Box2l MARGIN = {2, 1, 3, 4}; // left, top, right, bottom
const Box2l INVALID = {0x7FFFFFFF, 0x7FFFFFFF, SLONG(0x80000000), SLONG(0x80000000)};
constexpr ULONG ML = TAF_MULTILINE;

const LayoutCase LAYOUT_CASES[] = {
    // Without multi-line a line feed is the character 7 (advance 5): 7 + 7 + 5 + 7 + 7.
    {"line feed as a character", "ab\ncd", 0, INVALID, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"ab\x07" "cd", 33, 0, 0}}, {33, 12}},
    {"line feeds break lines", "ab\n\ncd", ML, {0, 0, 100, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"ab", 14, 0, 0}, {"", 0, 0, 12}, {"cd", 14, 0, 24}}, {14, 36}},
    // Room 20: "ab " is 17, "c" makes 24; the line breaks at the space, which goes to neither line. Centred
    // vertically: (40 - 24) / 2 = 8.
    {"word wrap at the space", "ab cd", ML | TAF_WORD_WRAP, {0, 0, 20, 40}, NO_MARGIN, GNAH_LEFT, GNAV_CENTER,
     {{"ab", 14, 0, 8}, {"cd", 14, 0, 20}}, {14, 24}},
    {"word wrap breaks a long word", "abcd", ML | TAF_WORD_WRAP, {0, 0, 20, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"ab", 14, 0, 0}, {"cd", 14, 0, 12}}, {14, 24}},
    // A path breaks after a backslash, which stays at the end of the line: room 30, "ab\c" is 28 and "d"
    // overflows.
    {"word wrap after a backslash", "ab\\cd", ML | TAF_WORD_WRAP, {0, 0, 30, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"ab\\", 21, 0, 0}, {"cd", 14, 0, 12}}, {21, 24}},
    // The later of a space and a backslash breaks the line: "a b\" (24) and "cd"; "a\b" (21) and "cd".
    {"a backslash after the last space", "a b\\cd", ML | TAF_WORD_WRAP, {0, 0, 30, 40}, NO_MARGIN, GNAH_LEFT,
     GNAV_TOP, {{"a b\\", 24, 0, 0}, {"cd", 14, 0, 12}}, {24, 24}},
    {"a space after the last backslash", "a\\b cd", ML | TAF_WORD_WRAP, {0, 0, 30, 40}, NO_MARGIN, GNAH_LEFT,
     GNAV_TOP, {{"a\\b", 21, 0, 0}, {"cd", 14, 0, 12}}, {21, 24}},
    // A backslash that overflows is kept for the next line, like any other character but the space.
    {"an overflowing backslash", "abc\\d", ML | TAF_WORD_WRAP, {0, 0, 21, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"abc", 21, 0, 0}, {"\\d", 14, 0, 12}}, {21, 24}},
    // Character wrap takes no notice of backslashes.
    {"character wrap inside a path", "ab\\cd", ML | TAF_CHAR_WRAP, {0, 0, 30, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"ab\\c", 28, 0, 0}, {"d", 7, 0, 12}}, {28, 24}},
    // The overflowing character is the space: it ends the line and is dropped.
    {"an overflowing space is dropped", "abc d", ML | TAF_WORD_WRAP, {0, 0, 21, 40}, NO_MARGIN, GNAH_LEFT,
     GNAV_TOP, {{"abc", 21, 0, 0}, {"d", 7, 0, 12}}, {21, 24}},
    {"character wrap keeps the space", "ab cd", ML | TAF_CHAR_WRAP, {0, 0, 20, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"ab ", 17, 0, 0}, {"cd", 14, 0, 12}}, {17, 24}},
    // A 200-pixel glyph keeps its advance: it overflows a room of 100 and sits on a line of its own.
    {"a glyph wider than 127 pixels", "aWa", ML | TAF_WORD_WRAP, {0, 0, 100, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"a", 7, 0, 0}, {"W", 200, 0, 12}, {"a", 7, 0, 24}}, {200, 36}},
    {"a wide glyph measured whole", "aW", 0, {0, 0, 300, 40}, NO_MARGIN, GNAH_RIGHT, GNAV_TOP,
     {{"aW", 207, 93, 0}}, {207, 12}},
    // Room 30: "abcd" is 28 and "e" overflows; dots of 3 x 2 fit after "abc" (21 + 6 = 27) but not after
    // "abcd" (34).
    {"ellipsis", "abcdef", TAF_ELLIPSIS, {0, 0, 30, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP, {{"abc...", 27, 0, 0}},
     {27, 12}},
    {"ellipsis up to the line feed", "abcdef\nab", ML | TAF_ELLIPSIS, {0, 0, 30, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"abc...", 27, 0, 0}, {"ab", 14, 0, 12}}, {27, 24}},
    // Room 7: even without "a" the dots (6) fit, but "a" (7) and the dots do not: the line is left empty.
    {"ellipsis leaving nothing", "ab", TAF_ELLIPSIS, {0, 0, 7, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP, {{"", 0, 0, 0}},
     {0, 12}},
    // Marks: "&" before a letter takes no room; "&&" keeps one "&" wide (the second marks the "b"); a mark
    // before the end or a line feed is a plain "&".
    {"mark before a letter", "&ab", TAF_ACCELERATORS, {0, 0, 100, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"&ab", 14, 0, 0}}, {14, 12}},
    {"doubled mark", "a&&b", TAF_ACCELERATORS, {0, 0, 100, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"a&&b", 20, 0, 0}}, {20, 12}},
    {"doubled mark at the end", "&&", TAF_ACCELERATORS, {0, 0, 100, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"&&", 12, 0, 0}}, {12, 12}},
    {"mark at the end", "a&", TAF_ACCELERATORS, {0, 0, 100, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP,
     {{"a&", 13, 0, 0}}, {13, 12}},
    {"marks without the flag", "&ab", 0, {0, 0, 100, 40}, NO_MARGIN, GNAH_LEFT, GNAV_TOP, {{"&ab", 20, 0, 0}},
     {20, 12}},
    // A "&" before a two-byte character takes no room; the character advances as a glyph the font lacks.
    {"mark before a multi-byte character", "&\xC3\xA9", TAF_ACCELERATORS, {0, 0, 100, 40}, NO_MARGIN, GNAH_LEFT,
     GNAV_TOP, {{"&\xC3\xA9", 5, 0, 0}}, {5, 12}},
    // Alignment inside the margins (2, 1, 3, 4) of a 100 x 40 box, "ab" 14 x 12; the sizes take the margins.
    {"left top", "ab", 0, {0, 0, 100, 40}, MARGIN, GNAH_LEFT, GNAV_TOP, {{"ab", 14, 2, 1}}, {19, 17}},
    {"centre centre", "ab", 0, {0, 0, 100, 40}, MARGIN, GNAH_CENTER, GNAV_CENTER, {{"ab", 14, 43, 14}}, {19, 17}},
    // Right and bottom keep the right and bottom margins: 100 - 14 - 3 and 40 - 4 - 12.
    {"right bottom", "ab", 0, {0, 0, 100, 40}, MARGIN, GNAH_RIGHT, GNAV_BOTTOM, {{"ab", 14, 83, 24}}, {19, 17}},
    // 2 + 14 + 3 > 16 and 1 + 12 + 4 > 15: the left and top margins.
    {"too small to align", "ab", 0, {0, 0, 16, 15}, MARGIN, GNAH_RIGHT, GNAV_BOTTOM, {{"ab", 14, 2, 1}}, {19, 17}},
    // Wrapping needs a room: an invalid box, or margins that leave none, lay out nothing.
    {"no room", "ab", ML, INVALID, NO_MARGIN, GNAH_LEFT, GNAV_TOP, {}, {0, 0}},
    {"margins leave no room", "ab", TAF_ELLIPSIS, {0, 0, 5, 40}, MARGIN, GNAH_LEFT, GNAV_TOP, {}, {0, 0}},
    {"empty text", "", 0, {0, 0, 100, 40}, MARGIN, GNAH_LEFT, GNAV_TOP, {}, {0, 0}},
};

TEST_F(TextAdapterTest, LaysOutWrapsCutsAndAligns) {
  for (const LayoutCase &c : LAYOUT_CASES) {
    SCOPED_TRACE(c.strName);
    CTextAdapter ta;
    ta.SetFont(IDENT("Font.Test"));
    ta.SetText(c.strText);
    ta.SetClientBox(c.boxClient);
    ta.SetMargin(c.boxMargin);
    CGNodeAlign gna;
    gna.gna_gnah = c.gnah;
    gna.gna_gnav = c.gnav;
    ta.SetAlignment(gna);
    // The whole flags word, as a stored one gives it (no setter turns on character wrap by itself).
    ta.ta_tai->tai_ulFlags = c.ulFlags;
    const Vector2l vSize = ta.GetLinesSize();
    EXPECT_EQ(vSize.x, c.vSize.x);
    EXPECT_EQ(vSize.y, c.vSize.y);
    const CStaticStackArray<CTextLine> &atl = ta.ta_tai->tai_atlLines;
    ASSERT_EQ(atl.Count(), INDEX(c.alines.size()));
    for (INDEX i = 0; i < atl.Count(); i++) {
      const Line &l = c.alines[size_t(i)];
      EXPECT_EQ(std::string(atl[i].tl_strText.ConstData()), l.strText) << "line " << i;
      EXPECT_EQ(atl[i].tl_vSize.x, l.slWidth) << "line " << i;
      EXPECT_EQ(atl[i].tl_vSize.y, 12) << "line " << i;
      EXPECT_EQ(atl[i].tl_vOffset.x, l.slX) << "line " << i;
      EXPECT_EQ(atl[i].tl_vOffset.y, l.slY) << "line " << i;
    }
  }
}

TEST_F(TextAdapterTest, PreferredSizeTakesTheMarginsAndWithoutAFontThereAreNoLines) {
  CTextAdapter ta;
  ta.SetText("ab");
  EXPECT_EQ(ta.GetPreferredSize(), (Vector2l{0, 0}));
  ta.SetFont(IDENT("Font.Test"));
  ta.SetMargin(MARGIN);
  // 7 + 7 + 2 + 3 wide, 12 + 1 + 4 high.
  EXPECT_EQ(ta.GetPreferredSize(), (Vector2l{19, 17}));
  // The unbounded box stays until something sets another.
  EXPECT_EQ(ta.ta_tai->tai_boxClient.x1, 0x7FFFFFFF);

  // An unregistered font is reported once and lays out nothing.
  CCodeGuardWatch cgw;
  ta.SetFont(IDENT("Font.None"));
  EXPECT_EQ(ta.GetLinesSize(), (Vector2l{0, 0}));
  EXPECT_EQ(ta.ta_tai->tai_atlLines.Count(), 0);
  EXPECT_EQ(cgw.Count(), 1);
}

TEST_F(TextAdapterTest, SettersTellWhetherAnythingChangedAndKeepTheWrapModesApart) {
  CTextAdapter ta;
  EXPECT_EQ(ta.GetAlignment().gna_gnah, GNAH_LEFT);
  EXPECT_EQ(ta.GetAlignment().gna_gnav, GNAV_CENTER);
  EXPECT_TRUE(ta.SetText("x"));
  EXPECT_FALSE(ta.SetText("x"));
  EXPECT_TRUE(ta.SetFont(IDENT("Font.Test")));
  EXPECT_FALSE(ta.SetFont(IDENT("Font.Test")));
  EXPECT_TRUE(ta.SetColor(IDENT("Color.A")));
  EXPECT_FALSE(ta.SetColor(IDENT("Color.A")));
  ta.GetLinesSize();
  // A colour leaves the layout valid; the font does not.
  EXPECT_TRUE(ta.SetAcceleratorColor(IDENT("Color.B")));
  EXPECT_NE(ta.ta_tai->tai_ulFlags & TAF_LAYOUT_VALID, 0u);
  EXPECT_TRUE(ta.SetMargin(MARGIN));
  EXPECT_EQ(ta.ta_tai->tai_ulFlags & TAF_LAYOUT_VALID, 0u);
  EXPECT_FALSE(ta.SetMargin(MARGIN));

  struct Step {
    const char *strWhat;
    BOOL (*pfSet)(CTextAdapter &ta);
    BOOL bChanged;
    ULONG ulFlags; // without the validity bits
  };
  const Step asteps[] = {
      {"multi-line on", [](CTextAdapter &ta) { return ta.SetMultiLine(TRUE); }, TRUE, ML | TAF_CHAR_WRAP},
      {"word wrap on", [](CTextAdapter &ta) { return ta.SetWordWrap(TRUE); }, TRUE, ML | TAF_WORD_WRAP},
      {"word wrap again", [](CTextAdapter &ta) { return ta.SetWordWrap(TRUE); }, FALSE, ML | TAF_WORD_WRAP},
      {"ellipsis on", [](CTextAdapter &ta) { return ta.SetEllipsis(TRUE); }, TRUE, ML | TAF_ELLIPSIS},
      {"word wrap on again", [](CTextAdapter &ta) { return ta.SetWordWrap(TRUE); }, TRUE, ML | TAF_WORD_WRAP},
      {"ellipsis off", [](CTextAdapter &ta) { return ta.SetEllipsis(FALSE); }, FALSE, ML | TAF_WORD_WRAP},
      {"marks", [](CTextAdapter &ta) { return ta.SetAcceleratorMode(TRUE, TRUE); }, TRUE,
       ML | TAF_WORD_WRAP | TAF_ACCELERATORS | TAF_HIGHLIGHT_ACCEL},
      {"marks without highlight", [](CTextAdapter &ta) { return ta.SetAcceleratorMode(TRUE, FALSE); }, TRUE,
       ML | TAF_WORD_WRAP | TAF_ACCELERATORS},
      {"multi-line off", [](CTextAdapter &ta) { return ta.SetMultiLine(FALSE); }, TRUE,
       TAF_WORD_WRAP | TAF_ACCELERATORS},
  };
  // Character wrap comes only with a stored flags word; word wrap and ellipsis each clear it.
  ta.ta_tai->tai_ulFlags |= TAF_CHAR_WRAP;
  for (const Step &s : asteps) {
    SCOPED_TRACE(s.strWhat);
    EXPECT_EQ(s.pfSet(ta), s.bChanged);
    EXPECT_EQ(ta.ta_tai->tai_ulFlags & ~ULONG(TAF_LAYOUT_VALID | TAF_TEXT_VALID), s.ulFlags);
  }
}

TEST_F(TextAdapterTest, ModifiersWrapTheTextInListOrder) {
  CTextAdapter ta;
  ta.SetText("Base");
  EXPECT_TRUE(ta.AddPrefix("A", IDENT("Mod.A"), 5));
  EXPECT_TRUE(ta.AddPrefix("B", IDENT("Mod.B"), 1));
  EXPECT_TRUE(ta.AddPrefix("C", IDENT("Mod.C"), 9));
  EXPECT_STREQ(ta.GetText().ConstData(), "C - B - A - Base");
  // The last modifier takes the removed one's place: C, then B.
  EXPECT_TRUE(ta.RemoveModifier(IDENT("Mod.A")));
  EXPECT_FALSE(ta.HasModifier(IDENT("Mod.A")));
  EXPECT_STREQ(ta.GetText().ConstData(), "B - C - Base");
  EXPECT_FALSE(ta.RemoveModifier(IDENT("Mod.A")));
  EXPECT_TRUE(ta.AddSuffix("S", IDENT("Mod.S"), 0));
  EXPECT_STREQ(ta.GetText().ConstData(), "B - C - Base - S");

  CCodeGuardWatch cgw;
  EXPECT_FALSE(ta.AddSuffix("again", IDENT("Mod.B"), 0));
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_STREQ(ta.GetText().ConstData(), "B - C - Base - S");

  // An empty text takes the first modifier's text alone.
  CTextAdapter taEmpty;
  taEmpty.AddSuffix("S", IDENT("Mod.S"), 0);
  taEmpty.AddPrefix("P", IDENT("Mod.P"), 0);
  EXPECT_STREQ(taEmpty.GetText().ConstData(), "P - S");
  // The layout uses the modified text.
  taEmpty.SetFont(IDENT("Font.Test"));
  EXPECT_EQ(taEmpty.GetPreferredSize().x, 7 + 3 + 7 + 3 + 7);
}

TEST_F(TextAdapterTest, PaintsEachLineAtItsOffsetWithItsMarks) {
  // Colours of its own: a colour registered before keeps its value over a new registration.
  guiSetColorPreferences(static_cast<CGuiColorPreferences *>(guiCreateColorPreferences()));
  guiRegisterColor(IDENT("Color.Test_Text"), 0xFF00FF00);
  guiRegisterColor(IDENT("Color.Test_Accent"), 0xFFFF0000);
  guiRegisterColor(IDENT("Color.Text_Disabled"), 0xFF808080);
  guiSetFontPreferences(static_cast<CGuiFontPreferences *>(guiCreateFontPreferences()));
  guiSetHighlightAccelerators(TRUE);
  guiSetUnderlineAccelerators(FALSE);
  StartCanvas(32, 16, 0xFF000000);

  CTextAdapter ta;
  ta.SetFont(IDENT("Font.Test"));
  ta.SetColor(IDENT("Color.Test_Text"));
  ta.SetAcceleratorColor(IDENT("Color.Test_Accent"));
  ta.SetText("&ab");
  ta.SetAcceleratorMode(TRUE, TRUE);
  CGNodeAlign gna;
  gna.gna_gnah = GNAH_RIGHT;
  gna.gna_gnav = GNAV_TOP;
  ta.SetAlignment(gna);
  ta.SetMargin(Box2l{0, 2, 1, 0});
  // In the 32 x 16 draw port "&ab" (14 wide) starts at 32 - 14 - 1 = 17 and 2 down: the marked "a" has its
  // ink at x 18 to 22, the "b" at 25 to 29, rows 3 to 9.
  ta.Paint(CanvasDrawPort(), FALSE);
  EXPECT_EQ(ta.ta_tai->tai_boxClient.x1, 32);
  struct Probe {
    PIX x, y;
    COLOR colEnabled, colDisabled;
  };
  const Probe aprobes[] = {
      {18, 3, 0xFFFF0000, 0xFF808080}, {22, 9, 0xFFFF0000, 0xFF808080}, {25, 3, 0xFF00FF00, 0xFF808080},
      {29, 9, 0xFF00FF00, 0xFF808080}, {17, 3, 0xFF000000, 0xFF000000}, {30, 3, 0xFF000000, 0xFF000000},
      {18, 2, 0xFF000000, 0xFF000000},
  };
  for (const Probe &p : aprobes) EXPECT_EQ(Pixel(p.x, p.y), p.colEnabled) << p.x << ", " << p.y;
  gfuBeginDrawPort(CanvasDrawPort(), TRUE);
  gfuClearDrawPort(0xFF000000);
  gfuPopDrawPort();
  ta.Paint(CanvasDrawPort(), TRUE);
  for (const Probe &p : aprobes) EXPECT_EQ(Pixel(p.x, p.y), p.colDisabled) << p.x << ", " << p.y;

  // Without a colour nothing is drawn.
  gfuBeginDrawPort(CanvasDrawPort(), TRUE);
  gfuClearDrawPort(0xFF000000);
  gfuPopDrawPort();
  ta.Paint(CanvasDrawPort(), IDENT(), IDENT("Color.Test_Accent"), FALSE);
  EXPECT_EQ(Pixel(25, 3), 0xFF000000u);
  guiSetFontPreferences(nullptr);
  guiSetColorPreferences(nullptr);
}

} // namespace
