#pragma once
// Lays out and paints one caption text inside a box. The text passes through its modifiers (prefixes and
// suffixes other code adds), is broken into lines as the flags say (line feeds, word wrap, character wrap,
// or one line cut with "..."), and the lines are aligned inside the box less its margins. Layout is lazy:
// setters only mark it stale and the next query or paint lays the text out again.
//
//   CTextAdapter ta;
//   ta.SetFont(IDENT("Font.Default_Normal"));
//   ta.SetColor(IDENT("Color.Text_Normal"));
//   ta.SetMultiLine(TRUE);
//   ta.SetWordWrap(TRUE);
//   ta.SetText("Choose the folder to install into");
//   ta.Paint(pdp, FALSE);              // laid out in the whole draw port
//
// Advances are the font's cell widths. With accelerators on, a single "&" marks the next character and takes
// no room (it stays in the line's text, for the painter). Main thread only: the layout's working storage is
// shared by all adapters.

#include "core/base/Box.h"
#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/core/NodeAlign.h"

class CDrawPort;

// Bits of CTextAdapterImp::tai_ulFlags.
enum TextAdapterFlags : ULONG {
  TAF_LAYOUT_VALID = 0x1,   // the lines match the settings
  TAF_TEXT_VALID = 0x2,     // the modified text matches the source text and the modifiers
  TAF_MULTILINE = 0x4,      // a line feed breaks the line (else it is laid out as code 7); needed to wrap
  TAF_ELLIPSIS = 0x8,       // a line wider than the room is cut and ends in "..."
  TAF_WORD_WRAP = 0x10,     // with TAF_MULTILINE: an overflowing line breaks at its last space or "\"
  TAF_CHAR_WRAP = 0x20,     // with TAF_MULTILINE: an overflowing line breaks before the character that overflows
  TAF_ACCELERATORS = 0x40,  // "&" marks the next character, takes no room, and lines are drawn with marks
  TAF_HIGHLIGHT_ACCEL = 0x80, // the marked character is drawn as an accelerator (the font preferences say how)
};

struct CTextLine {
  MD_DECLARE_STRUCT(CTextLine)
public:
  CString tl_strText;    // the line's characters, "&" marks included
  Vector2l tl_vSize;     // width in pixels; height = the font's line height
  Vector2l tl_vOffset;   // top-left relative to the client box's origin
};

struct TextModifier {
  MD_DECLARE_STRUCT(TextModifier)
public:
  IDENT tm_idModifier; // unique within an adapter
  CString tm_strText;
  INDEX tm_iPriority = 0; // kept; modifiers apply in list order
  BOOL tm_bPrefix = FALSE;
};

struct CTextAdapterImp {
  MD_DECLARE_STRUCT(CTextAdapterImp)
public:
  CTextAdapterImp();
  ~CTextAdapterImp();
  CTextAdapterImp(const CTextAdapterImp &) = delete;
  CTextAdapterImp &operator=(const CTextAdapterImp &) = delete;

  ULONG tai_ulFlags = 0;
  IDENT tai_idFont;
  IDENT tai_idColor;
  IDENT tai_idAcclrColor;
  Box2l tai_boxClient;      // (min x, min y, max x, max y); invalid at the start
  Box2l tai_boxMargin;      // left, top, right, bottom
  CGNodeAlign tai_gnaAlign; // left, centre at the start
  CString tai_strSourceText;
  CString tai_strModifiedText;
  Vector2l tai_vLinesSize; // the laid-out text with its margins
  CStaticStackArray<CTextLine> tai_atlLines;
  CDynamicContainer<TextModifier> tai_ctmModifiers; // owned
};

class CTextAdapter {
  MD_DECLARE_STRUCT(CTextAdapter)
public:
  CTextAdapter();
  ~CTextAdapter();
  CTextAdapter(const CTextAdapter &) = delete;
  CTextAdapter &operator=(const CTextAdapter &) = delete;

  // Setters answer whether the value changed.
  BOOL SetText(const CString &strText);
  BOOL SetFont(IDENT idFont);
  BOOL SetColor(IDENT idColor);
  BOOL SetAcceleratorColor(IDENT idColor);
  BOOL SetAlignment(const CGNodeAlign &gna);
  CGNodeAlign GetAlignment() const;
  BOOL SetMultiLine(BOOL bOn);
  // On clears ellipsis and character wrap.
  BOOL SetWordWrap(BOOL bOn);
  // On clears word and character wrap.
  BOOL SetEllipsis(BOOL bOn);
  BOOL SetAcceleratorMode(BOOL bMarks, BOOL bHighlight);
  BOOL SetClientBox(const Box2l &box);
  BOOL SetMargin(const Box2l &boxMargin);

  // The source text with the modifiers applied.
  CString GetText();
  BOOL HasModifier(IDENT idModifier) const;
  // "%1 - %2" with the modifier's text before (prefix) or after (suffix) the text so far, or the modifier's
  // text alone while the text so far is empty. A modifier identifier already present is refused (reported).
  BOOL AddPrefix(const CString &strText, IDENT idModifier, INDEX iPriority);
  BOOL AddSuffix(const CString &strText, IDENT idModifier, INDEX iPriority);
  // The last modifier of the list takes the removed one's place.
  BOOL RemoveModifier(IDENT idModifier);

  // The laid-out size with margins; (0, 0) when nothing could be laid out.
  Vector2l GetLinesSize();
  // The size in an unbounded box (the box stays unbounded until the next paint).
  Vector2l GetPreferredSize();

  // Lays the text out in (0, 0, draw port width, height) and draws each line at its offset. Nothing is drawn
  // without a font or colour. Disabled text is drawn in "Color.Text_Disabled".
  void Paint(CDrawPort *pdp, IDENT idColor, IDENT idAcclrColor, BOOL bDisabled);
  void Paint(CDrawPort *pdp, BOOL bDisabled);

  CTextAdapterImp *ta_tai;

private:
  BOOL AddModifier(const CString &strText, IDENT idModifier, INDEX iPriority, BOOL bPrefix);
  void UpdateModifiedText();
  void UpdateLayout();
};
