#include "core/base/CharTables.h"
#include "core/base/TextPrimitives.h"

// Matching keeps only the position after the last star seen: when the rest fails, that star takes one more
// byte and the rest is tried again from there. Earlier stars never need to take more, because whatever a
// later piece can match, the last star can reach as well. Each retry starts one byte further, so the work is
// bounded by the text's length times the pattern's, and every input ends.

namespace {

// One piece of the pattern at a position: a star, a "?" or a literal byte (with its escape, if any).
struct CPatternPiece {
  enum EKind { STAR, ANY, LITERAL } pp_eKind;
  char pp_ch;
  INDEX pp_ctBytes;
};

CPatternPiece ReadPiece(const char *strPattern, INDEX iPattern) {
  const char ch = strPattern[iPattern];
  if (ch == '*') return {CPatternPiece::STAR, ch, 1};
  if (ch == '?') return {CPatternPiece::ANY, ch, 1};
  const char chNext = strPattern[iPattern + 1];
  if (ch == '\\' && (chNext == '*' || chNext == '?')) return {CPatternPiece::LITERAL, chNext, 2};
  return {CPatternPiece::LITERAL, ch, 1};
}

template <bool bNoCase> bool SameByte(char ch1, char ch2) {
  return bNoCase ? strLowerChar(ch1) == strLowerChar(ch2) : ch1 == ch2;
}

template <bool bNoCase> bool Matches(const char *str, const char *strPattern) {
  INDEX iText = 0;
  INDEX iPattern = 0;
  INDEX iStarPattern = -1; // pattern position after the last star run, -1 before any star
  INDEX iStarText = 0;     // text position where that star's run ends
  for (;;) {
    const char chPattern = strPattern[iPattern];
    if (chPattern == '*') {
      while (strPattern[iPattern] == '*')
        iPattern++;
      iStarPattern = iPattern;
      iStarText = iText;
      continue;
    }
    const char chText = str[iText];
    if (chPattern == 0 && chText == 0) return true;
    // Out of text with pattern pieces left: no retry could give those pieces more bytes.
    if (chText == 0) return false;
    if (chPattern != 0) {
      const CPatternPiece pp = ReadPiece(strPattern, iPattern);
      if (pp.pp_eKind == CPatternPiece::ANY || SameByte<bNoCase>(pp.pp_ch, chText)) {
        iPattern += pp.pp_ctBytes;
        iText++;
        continue;
      }
    }
    // A mismatch, or the pattern ran out before the text: the last star takes one more byte.
    if (iStarPattern < 0) return false;
    iStarText++;
    iText = iStarText;
    iPattern = iStarPattern;
  }
}

} // namespace

bool strMatchesWildcard(const char *str, const char *strPattern) {
  return Matches<true>(str, strPattern);
}
bool strMatchesWildcardCase(const char *str, const char *strPattern) {
  return Matches<false>(str, strPattern);
}
