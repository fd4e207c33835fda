#pragma once
// A font baked by the test itself, with advances and glyph images a test can work out by hand, saved as a
// font file under the test's prefix and registered in the skin's font registry under a name. Within a
// CGuiTestFixture (whose prefix is the file system's root):
//
//   CTestFont tf("Font.Test");
//   ... guiGetFont(IDENT("Font.Test")) lays out "ab" 14 pixels wide ...
//
// Cells are TESTFONT_CELL_HEIGHT pixels high. Every printable ASCII character advances TESTFONT_ADVANCE
// pixels except those listed below; codes without a glyph (line feed, code 7) show the default glyph, which
// advances TESTFONT_DEFAULT_ADVANCE. Every glyph has the same image: TESTFONT_INK_WIDTH x TESTFONT_INK_HEIGHT
// opaque white texels at offset (1, 1) in its cell, above two transparent rows (where an underline shows).

#include "core/base/Ident.h"
#include "core/base/Types.h"

#include <string>
#include <utility>
#include <vector>

class CResourceFile;

inline constexpr SLONG TESTFONT_CELL_HEIGHT = 12;
inline constexpr SLONG TESTFONT_ADVANCE = 7;
inline constexpr SLONG TESTFONT_DEFAULT_ADVANCE = 5;
inline constexpr SLONG TESTFONT_SPACE_ADVANCE = 3; // ' '
inline constexpr SLONG TESTFONT_DOT_ADVANCE = 2;   // '.'
inline constexpr SLONG TESTFONT_AMP_ADVANCE = 6;   // '&'
inline constexpr SLONG TESTFONT_WIDE_ADVANCE = 200; // 'W': wider than a signed byte holds
inline constexpr SLONG TESTFONT_INK_WIDTH = 5;
inline constexpr SLONG TESTFONT_INK_HEIGHT = 7;
inline constexpr SLONG TESTFONT_IMAGE_HEIGHT = 9; // the ink and two transparent rows

class CTestFont {
public:
  // Registers the resource types the font file needs, writes "<name>.fnt" in the root and registers it.
  explicit CTestFont(const char *strName);
  // Empties the font registry, deletes the stock's files that came after the font (its own file among them;
  // those that were there before it stay) and unregisters the types.
  ~CTestFont();
  CTestFont(const CTestFont &) = delete;
  CTestFont &operator=(const CTestFont &) = delete;

  IDENT tf_idName;

private:
  std::vector<std::pair<CResourceFile *, std::string>> tf_aFilesBefore;
};
