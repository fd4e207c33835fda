#pragma once
// Small services that controls and dialogs share: the texts of key codes, text, icon and draw-port metrics
// looked up by name in the skin registries, painting a border style by name, centred boxes and the legacy
// encoding of ratios, and creating a control of a registered control type.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"

class CDrawPort;
class CResourceFile;
class CGuiNode;
class CGuiObject;

// Fills the key name (left as it was when the key bits are 0) and the modifiers text of a key code: long form
// "Ctrl", "+Shift", "+Alt" (the first without "+"), short form "c", "s", "a".
void guiGetKeyCodeText(ULONG ulKeyCode, CString &strKey, CString &strModifiers, BOOL bShort);
// "Ctrl+Alt+F4", or the key name alone without modifiers.
CString guiGetShortcutText(ULONG ulKeyCode);

// Metrics of text in a registered font; an unregistered font is reported and measures 0.
Vector2l guiGetTextExtent(const char *strText, IDENT idFont);
INDEX guiGetTextWidth(const char *strText, IDENT idFont);
INDEX guiGetTextHeight(const char *strText, IDENT idFont);
// Several lines: the widest line, where "&" marks the next letter and "&&" is one "&"; the height of a line
// per line break and one more for the last line.
Vector2l guiGetTextExtentML(const char *strText, IDENT idFont);
INDEX guiGetTextWidthML(const char *strText, IDENT idFont);

INDEX guiGetIconWidth(IDENT idIcon);
INDEX guiGetIconHeight(IDENT idIcon);
Vector2l guiGetIconSize(IDENT idIcon);
INDEX guiGetDrawPortWidth(const CDrawPort *pdp);
INDEX guiGetDrawPortHeight(const CDrawPort *pdp);
Vector2l guiGetDrawPortSize(const CDrawPort *pdp);

// Calls the painter of the style with the draw port; the default record's missing painter is reported.
INDEX guiPaintBorderStyle(CDrawPort *pdp, IDENT idStyle);

// A box of the size centred in the reference node (null: the default dock target node, else the main work
// panel, else the root node); an odd difference makes the box one unit larger. Without a reference:
// (0, 0, width, height).
void guiGetCenteredBox(Box2l &boxOut, INDEX iWidth, INDEX iHeight, CGuiNode *pgnReference = nullptr);

// 900000 - (1 - ratio) * 10000, truncated toward zero: the legacy integer form of a ratio coordinate.
INDEX guiLegacyCoordFromRatio(FLOAT fRatio);
void guiLegacyRectFromRatios(INDEX aiOut[4], FLOAT fLeft, FLOAT fTop, FLOAT fRight, FLOAT fBottom);

// A new object of the registered control type, set up by the style functions of its base types from the
// root down and then its own. An unregistered type is an error in the log and null: the page asking for it
// fails, not the program.
CGuiObject *guiCreateObjectOfControlType(IDENT idType);

// Shows a registered cursor (the empty name is "Cursor.Arrow"); an unregistered one is reported.
void guiSetCursor(IDENT idCursor);

// What a file or resource browser is opened for.
enum ResourceBrowserPurpose : INDEX {
  RBP_INVALID = 0,
  RBP_OPEN_RESOURCE = 1,
  RBP_OPEN_RESOURCES = 2,
  RBP_SAVE_RESOURCE = 3,
  RBP_CONVERT_RESOURCE = 4,
  RBP_CONVERT_RESOURCES = 5,
  RBP_INSTALL_RESOURCES = 6,
};
MD_DECLARE_ENUM(ResourceBrowserPurpose);

// A plain list of colours for the colour pickers.
class CColorSwatches {
  MD_DECLARE_STRUCT(CColorSwatches)
public:
  CStaticStackArray<COLOR> cs_acolColors;
};
