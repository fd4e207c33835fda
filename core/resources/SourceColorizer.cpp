/*
 * Colours a range of lines in three stages: CLineScanner turns a line's bytes into span kinds,
 * CLookIndices turns a kind into an index of the text's attribute table, and Colorize stores that
 * index as the byte's attribute. The state passed from line to line is whether a block comment is
 * open, so lines are scanned in order from the top of the text. The attribute table belongs to the
 * text and may grow while its lines are coloured.
 */
#include "core/resources/SourceColorizer.h"

#include "core/base/TextPrimitives.h"
#include "core/meta/Registration.h"

#include <cstring>
#include <vector>

MD_MODULE("Core");

MD_BEGIN_CLASS(CSourceColorizer, CTextColorizer, 1, MDO_CREATABLE)
MD_MEMBER(sc_astrKeywords, "1")
MD_END_CLASS();

namespace {

// Sizes the index table of CLookIndices, which ESourceSpan values index directly; a new kind of
// span needs this count raised with it.
constexpr INDEX SSP_COUNT = 5;
// An attribute byte indexes at most this many looks.
constexpr INDEX SC_MAX_LOOKS = 256;

bool IsIdentifierStart(char ch) { return strIsAlpha(ch) || ch == '_'; }
bool IsIdentifierChar(char ch) { return strIsAlpha(ch) || strIsDigit(ch) || ch == '_'; }
bool IsLineEnd(char ch) { return ch == '\n' || ch == '\r'; }

// Walks one line's bytes and tells each byte's kind of span.
class CLineScanner {
public:
  CLineScanner(const char *pchLine, INDEX ctBytes, const CStaticStackArray<CString> &astrKeywords, UBYTE *pubKinds)
      : ls_pch(pchLine), ls_ct(ctBytes), ls_astrKeywords(astrKeywords), ls_pubKinds(pubKinds) {}

  // Scans the line from the comment state at its start; returns whether a block comment is open at its end.
  bool Scan(bool bInComment) {
    INDEX i = 0;
    while (i < ls_ct) {
      if (bInComment) {
        i = ScanBlockCommentRest(i, bInComment);
        continue;
      }
      const char ch = ls_pch[i];
      // Past the last byte the look-ahead is 0, which matches none of the tests below, so a '/' or
      // '.' that ends the line stays plain.
      const char chNext = i + 1 < ls_ct ? ls_pch[i + 1] : 0;
      if (ch == '/' && chNext == '/') {
        Mark(i, ls_ct, SSP_COMMENT);
        break;
      }
      if (ch == '/' && chNext == '*') {
        Mark(i, i + 2, SSP_COMMENT);
        i += 2;
        bInComment = true;
      } else if (ch == '"' || ch == '\'') {
        i = ScanQuoted(i);
      } else if (strIsDigit(ch) || (ch == '.' && strIsDigit(chNext))) {
        i = ScanNumber(i);
      } else if (IsIdentifierStart(ch)) {
        i = ScanIdentifier(i);
      } else {
        Mark(i, i + 1, SSP_PLAIN);
        i++;
      }
    }
    // Line ends keep the default look, also inside a comment.
    for (INDEX j = 0; j < ls_ct; j++) {
      if (IsLineEnd(ls_pch[j])) Mark(j, j + 1, SSP_PLAIN);
    }
    return bInComment;
  }

private:
  void Mark(INDEX iFrom, INDEX iTo, ESourceSpan eSpan) {
    // Colorize passes no buffer for the lines above its range, where the scan serves the comment
    // state alone.
    if (ls_pubKinds == nullptr) return;
    for (INDEX i = iFrom; i < iTo; i++) ls_pubKinds[i] = UBYTE(eSpan);
  }

  INDEX ScanBlockCommentRest(INDEX i, bool &bInComment) {
    INDEX iEnd = i;
    while (iEnd + 1 < ls_ct && !(ls_pch[iEnd] == '*' && ls_pch[iEnd + 1] == '/')) iEnd++;
    if (iEnd + 1 < ls_ct) {
      Mark(i, iEnd + 2, SSP_COMMENT);
      bInComment = false;
      return iEnd + 2;
    }
    Mark(i, ls_ct, SSP_COMMENT);
    return ls_ct;
  }

  // A constant ends at its closing quote, or unclosed before the line end.
  INDEX ScanQuoted(INDEX iStart) {
    const char chQuote = ls_pch[iStart];
    INDEX i = iStart + 1;
    while (i < ls_ct && ls_pch[i] != chQuote && !IsLineEnd(ls_pch[i])) {
      // A backslash takes the next byte with it: in "a\"b" the middle quote is stepped over and
      // the last one closes. Before a line end, or as the last byte, it counts as one byte, so the
      // scan neither misses the line end nor runs past the line.
      i += ls_pch[i] == '\\' && i + 1 < ls_ct && !IsLineEnd(ls_pch[i + 1]) ? 2 : 1;
    }
    if (i < ls_ct && ls_pch[i] == chQuote) i++;
    Mark(iStart, i, SSP_STRING);
    return i;
  }

  // Takes the longest run and does not check that it is a valid number. A sign belongs to it just
  // after an 'e' outside hex: "1.5e-3f" is one span, while "0x1E+2" splits into "0x1E", a plain
  // '+' and "2".
  INDEX ScanNumber(INDEX iStart) {
    const bool bHex = ls_pch[iStart] == '0' && iStart + 1 < ls_ct && (ls_pch[iStart + 1] == 'x' || ls_pch[iStart + 1] == 'X');
    INDEX i = iStart + 1;
    while (i < ls_ct) {
      const char ch = ls_pch[i];
      const char chPrev = ls_pch[i - 1];
      const bool bExponentSign = (ch == '+' || ch == '-') && !bHex && (chPrev == 'e' || chPrev == 'E');
      if (!IsIdentifierChar(ch) && ch != '.' && !bExponentSign) break;
      i++;
    }
    Mark(iStart, i, SSP_NUMBER);
    return i;
  }

  // The whole identifier is taken before the keyword test, so the keyword "int" does not match
  // inside "int32" or "print".
  INDEX ScanIdentifier(INDEX iStart) {
    INDEX i = iStart + 1;
    while (i < ls_ct && IsIdentifierChar(ls_pch[i])) i++;
    Mark(iStart, i, IsKeyword(iStart, i - iStart) ? SSP_KEYWORD : SSP_PLAIN);
    return i;
  }

  bool IsKeyword(INDEX iStart, INDEX ctBytes) const {
    for (const CString &strKeyword : ls_astrKeywords) {
      // The length is compared first, which also keeps memcmp within the bytes of the identifier.
      if (strKeyword.Length() == ctBytes && std::memcmp(strKeyword.ConstData(), ls_pch + iStart, size_t(ctBytes)) == 0) {
        return true;
      }
    }
    return false;
  }

  const char *ls_pch;
  INDEX ls_ct;
  const CStaticStackArray<CString> &ls_astrKeywords;
  UBYTE *ls_pubKinds; // null when only the comment state is wanted
};

// The attribute index of each kind of span in one text, looked up (or added) when first needed.
class CLookIndices {
public:
  explicit CLookIndices(CText &txt) : li_txt(txt) {
    // -1 means not looked up yet. The plain kind is fixed at entry 0, so it neither searches the
    // table nor adds to it.
    for (INDEX &i : li_aiIndex) i = -1;
    li_aiIndex[SSP_PLAIN] = 0;
  }

  UBYTE IndexOf(INDEX iKind) {
    if (li_aiIndex[iKind] < 0) li_aiIndex[iKind] = FindOrAdd(CSourceColorizer::GetSpanLook(ESourceSpan(iKind)));
    return UBYTE(li_aiIndex[iKind]);
  }

private:
  INDEX FindOrAdd(const CAttributes &at) {
    CStaticStackArray<CAttributes> &aat = li_txt.txt_aatAttributes;
    for (INDEX i = 0; i < aat.Count(); i++) {
      if (aat[i] == at) return i;
    }
    // A full table leaves the span in the default look rather than wrapping the byte around.
    if (aat.Count() >= SC_MAX_LOOKS) return 0;
    // Reached with at most 255 entries, so the index of the new look is at most 255 and fits the
    // attribute byte.
    aat.Push(at);
    return aat.Count() - 1;
  }

  CText &li_txt;
  INDEX li_aiIndex[SSP_COUNT];
};

// One attribute byte per byte of the line, whatever the line held before.
void FitAttributes(CHardLine &hl) {
  const INDEX ctBytes = hl.hl_strLine.Length();
  CStaticStackArray<UBYTE> &aub = hl.hl_aubAttributes;
  // Storage only grows, rounded up to whole grow steps: 20 bytes with a step of 8 give (20 + 7) /
  // 8 * 8 = 24. The used count is then set directly, and Colorize overwrites the bytes it covers.
  if (aub.ssa_ctAllocated < ctBytes) {
    const INDEX ctStep = aub.ssa_ctGrowStep > 0 ? aub.ssa_ctGrowStep : 1;
    aub.Resize((ctBytes + ctStep - 1) / ctStep * ctStep);
  }
  aub.ssa_ctUsed = ctBytes;
}

} // namespace

// Null or a text of spaces leaves no keywords. The space is the only separator: a tab or line feed
// becomes part of a word.
void CSourceColorizer::SetKeywords(const char *strKeywords) {
  sc_astrKeywords.Clear();
  if (strKeywords == nullptr) return;
  const char *pch = strKeywords;
  while (*pch != 0) {
    while (*pch == ' ') pch++;
    const char *pchEnd = pch;
    while (*pchEnd != 0 && *pchEnd != ' ') pchEnd++;
    // Spaces at the end of the text leave an empty run here, which must not become a keyword.
    if (pchEnd > pch) sc_astrKeywords.Push(CString(pch, INDEX(pchEnd - pch)));
    pch = pchEnd;
  }
}

void CSourceColorizer::Colorize(CText &txt, INDEX iFirstLine, INDEX iLastLine) {
  const INDEX ctLines = txt.txt_chlHardLines.Count();
  // Both ends of the range are inclusive and are clamped to the text; with no lines the last index
  // becomes -1 and the call returns.
  if (iFirstLine < 0) iFirstLine = 0;
  if (iLastLine > ctLines - 1) iLastLine = ctLines - 1;
  if (iFirstLine > iLastLine) return;

  bool bInComment = false;
  // The cost of this pass grows with iFirstLine. Nothing is carried below iLastLine: when a change
  // opens or closes a block comment, the lines after the range keep their old colours until they
  // are coloured too.
  for (INDEX iLine = 0; iLine < iFirstLine; iLine++) {
    const CString &strLine = txt.txt_chlHardLines[iLine]->hl_strLine;
    bInComment = CLineScanner(strLine.ConstData(), strLine.Length(), sc_astrKeywords, nullptr).Scan(bInComment);
  }

  CLookIndices li(txt);
  std::vector<UBYTE> aubKinds;
  for (INDEX iLine = iFirstLine; iLine <= iLastLine; iLine++) {
    CHardLine &hl = *txt.txt_chlHardLines[iLine];
    const INDEX ctBytes = hl.hl_strLine.Length();
    aubKinds.assign(size_t(ctBytes), UBYTE(SSP_PLAIN));
    bInComment = CLineScanner(hl.hl_strLine.ConstData(), ctBytes, sc_astrKeywords, aubKinds.data()).Scan(bInComment);
    FitAttributes(hl);
    for (INDEX i = 0; i < ctBytes; i++) hl.hl_aubAttributes[i] = li.IndexOf(aubKinds[size_t(i)]);
  }
}

// FindOrAdd compares these attributes for equality, so a kind must give the same look at each call
// or the table gains another entry.
CAttributes CSourceColorizer::GetSpanLook(ESourceSpan eSpan) {
  CAttributes at;
  switch (eSpan) {
  case SSP_COMMENT:
    at.at_colInk = 0xFF008000;
    at.at_bItalic = TRUE;
    break;
  case SSP_STRING:
    at.at_colInk = 0xFFA31515;
    break;
  case SSP_NUMBER:
    at.at_colInk = 0xFF098658;
    break;
  case SSP_KEYWORD:
    at.at_colInk = 0xFF0000FF;
    at.at_bBold = TRUE;
    break;
  default:
    break;
  }
  return at;
}
