#pragma once
// CSourceColorizer: colours C-like source text (script sources) by its lexical spans: comments ("//" to the
// end of the line, "/*" to "*/" across lines), string and character constants (to the closing quote, a
// backslash escaping the next byte, or to the end of the line), numbers (a digit, or a dot before a digit,
// and the letters, digits, dots and exponent signs that follow) and the keywords it is given (whole
// identifiers, compared with case). Everything else, and every carriage return and line feed, keeps the
// default look, entry 0 of the text's attribute table.
//
// Each kind of span has one look; the first time a kind is needed the colouriser finds that look in the
// text's attribute table, or appends it. Whether a line starts inside a block comment follows from the lines
// before it, so colouring a line reads the lines above it too.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Text.h"

// The kinds of spans, in the order of their looks.
enum ESourceSpan : INDEX {
  SSP_PLAIN = 0,
  SSP_COMMENT = 1,
  SSP_STRING = 2, // string and character constants
  SSP_NUMBER = 3,
  SSP_KEYWORD = 4,
};

class CSourceColorizer : public CTextColorizer {
  MD_DECLARE_CLASS(CSourceColorizer)
public:
  CStaticStackArray<CString> sc_astrKeywords;

  CSourceColorizer() = default;
  // The keywords as a text of words separated by spaces; they replace the ones it had.
  void SetKeywords(const char *strKeywords);
  void Colorize(CText &txt, INDEX iFirstLine, INDEX iLastLine) override;

  // The look of a kind of span (the plain kind's is the default look).
  static CAttributes GetSpanLook(ESourceSpan eSpan);
};
