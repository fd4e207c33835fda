/*
 * Turns names and codes into what controls need: key codes into text, and names of fonts, icons,
 * border styles, cursors and control types into sizes, painting, a cursor or a new object. The
 * functions keep no state and look a name up again on each call, so its entry has to be registered
 * beforehand. A missing font or cursor is reported unless its file is known to be unreadable,
 * while an unknown control type becomes an error in the log. The width and height functions each
 * pick one component of a full measurement.
 */
#include "gui/core/GuiUtilities.h"

#include "gui/core/GuiEnvironment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/platform/Cursor.h"
#include "core/platform/KeyTable.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/TextOutput.h"
#include "gui/core/DockTargetNode.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinRegistries.h"

#include "core/meta/Registration.h"

#include <cmath>

// Modifiers sit in the top three bits, the key in the low 20. 0xA0000041 gives the modifiers
// "Ctrl+Shift" in the long form or "cs" in the short one, and the name of key 0x41.
void guiGetKeyCodeText(ULONG ulKeyCode, CString &strKey, CString &strModifiers, BOOL bShort) {
  strModifiers = "";
  struct CModifier {
    ULONG m_ulBit;
    const char *m_strLong;
    const char *m_strShort;
  };
  // The order of this table, not that of the bits, decides the order in the text.
  const CModifier amod[] = {{0x80000000, "Ctrl", "c"}, {0x20000000, "Shift", "s"}, {0x40000000, "Alt", "a"}};
  for (const CModifier &mod : amod) {
    if ((ulKeyCode & mod.m_ulBit) == 0) continue;
    if (bShort) strModifiers += mod.m_strShort;
    else {
      if (strModifiers.Length() != 0) strModifiers += "+";
      strModifiers += mod.m_strLong;
    }
  }
  // For key 0 the modifiers have been filled in already and strKey keeps the caller's value.
  // Numbers above 255 become "error", so the key table is asked for 1 to 255 only.
  const INDEX iKey = INDEX(ulKeyCode & 0xFFFFF);
  if (iKey == 0) return;
  strKey = iKey > 255 ? CString("error") : kbdGetKeyName(iKey, bShort);
}

CString guiGetShortcutText(ULONG ulKeyCode) {
  CString strKey, strModifiers;
  guiGetKeyCodeText(ulKeyCode, strKey, strModifiers, FALSE);
  if (strModifiers.Length() == 0) return strKey;
  CString str;
  str.PrintF("%1+%2", strModifiers, strKey);
  return str;
}

MD_MODULE("EngineGui");

// The labels are the ones the browsers have always shown, spelling included.
MD_BEGIN_ENUM(ResourceBrowserPurpose)
  MD_VALUE(RBP_INVALID, "Invalid")
  MD_VALUE(RBP_OPEN_RESOURCE, "Open resource")
  MD_VALUE(RBP_OPEN_RESOURCES, "Open resourcess")
  MD_VALUE(RBP_SAVE_RESOURCE, "Save resource")
  MD_VALUE(RBP_CONVERT_RESOURCE, "Convert resource")
  MD_VALUE(RBP_CONVERT_RESOURCES, "Convert resources")
  MD_VALUE(RBP_INSTALL_RESOURCES, "Install resources")
MD_END_ENUM();

MD_BEGIN_CLASS(CColorSwatches, void, 1, MDO_CREATABLE)
  MD_MEMBER(cs_acolColors, "1")
MD_END_CLASS();

namespace {

// A font whose file could not be read was named in the log when it was registered.
CFontInstance *FontOrReport(IDENT idFont) {
  CFontInstance *pfi = guiGetFont(idFont);
  if (pfi == nullptr && !guiIsUnreadableSkinFile(idFont)) DBG_CODEGUARD_ONCE();
  return pfi;
}

} // namespace

Vector2l guiGetTextExtent(const char *strText, IDENT idFont) {
  CFontInstance *pfi = FontOrReport(idFont);
  if (pfi == nullptr) return {0, 0};
  const Vector2f v = gfuGetTextExtent(strText, pfi);
  // Fractions are cut off: a width of 12.9 becomes 12.
  return {SLONG(v.x), SLONG(v.y)};
}

INDEX guiGetTextWidth(const char *strText, IDENT idFont) { return guiGetTextExtent(strText, idFont).x; }
INDEX guiGetTextHeight(const char *strText, IDENT idFont) { return guiGetTextExtent(strText, idFont).y; }

Vector2l guiGetTextExtentML(const char *strText, IDENT idFont) {
  CFontInstance *pfi = FontOrReport(idFont);
  if (pfi == nullptr || strText == nullptr) return {0, 0};
  const CFont *pf = pfi->fi_pfFont.Get();
  // The height is truncated per line, not for the sum: three lines of 12.5 give 36, not 37.
  const FLOAT fLine = pf != nullptr ? FLOAT(pf->fnt_pixScrCellHeight) * pfi->fi_fScale : 0.0f;
  SLONG slWidest = 0, slLine = 0, slHeight = 0;
  for (const char *pch = strText; *pch != 0; pch++) {
    if (*pch == '\n') {
      slWidest = slLine > slWidest ? slLine : slWidest;
      slLine = 0;
      slHeight += SLONG(fLine);
      continue;
    }
    // "&" marks the next letter as the accelerator and takes no room; "&&" is one "&".
    if (*pch == '&' && pch[1] != '&' && pch[1] != '\n') continue;
    // Stepping onto the second "&" measures the pair once, so "&Save && Exit" is as wide as "Save
    // & Exit". A single "&" right before a line break is measured as well, one at the end of the
    // text is not.
    if (*pch == '&' && pch[1] == '&') pch++;
    // The cast keeps characters above 127 from becoming negative codes where char is signed.
    slLine += SLONG(fntGetCharacter(pf, UBYTE(*pch)).fc_ulScrCellWidth);
  }
  // The last line has no break to close it, so it is counted here; an empty text therefore still
  // has the height of one line.
  slWidest = slLine > slWidest ? slLine : slWidest;
  slHeight += SLONG(fLine);
  return {slWidest, slHeight};
}

INDEX guiGetTextWidthML(const char *strText, IDENT idFont) { return guiGetTextExtentML(strText, idFont).x; }

Vector2l guiGetIconSize(IDENT idIcon) {
  const CRegisteredIcon *pri = guiGetIcon(idIcon);
  // The second corner is exclusive: edges at 4 and 20 make a width of 16.
  return {pri->ri_slX1 - pri->ri_slX0, pri->ri_slY1 - pri->ri_slY0};
}
INDEX guiGetIconWidth(IDENT idIcon) { return guiGetIconSize(idIcon).x; }
INDEX guiGetIconHeight(IDENT idIcon) { return guiGetIconSize(idIcon).y; }

Vector2l guiGetDrawPortSize(const CDrawPort *pdp) {
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0, 0};
  }
  return {pdp->GetWidth(), pdp->GetHeight()};
}
INDEX guiGetDrawPortWidth(const CDrawPort *pdp) { return guiGetDrawPortSize(pdp).x; }
INDEX guiGetDrawPortHeight(const CDrawPort *pdp) { return guiGetDrawPortSize(pdp).y; }

INDEX guiPaintBorderStyle(CDrawPort *pdp, IDENT idStyle) {
  const CBorderStyle *pbs = guiGetBorderStyle(idStyle);
  if (pbs->bs_pfPainter == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // The painter is handed four zeros to work with; whatever it leaves there is dropped.
  SLONG aslScratch[4] = {0, 0, 0, 0};
  return pbs->bs_pfPainter(pdp, aslScratch);
}

void guiGetCenteredBox(Box2l &boxOut, INDEX iWidth, INDEX iHeight, CGuiNode *pgnReference) {
  if (pgnReference == nullptr) pgnReference = guiGetDefaultDockTargetNode();
  if (pgnReference == nullptr) pgnReference = guiGetWorkPanelNode();
  if (pgnReference == nullptr) pgnReference = guiGetRootNode();
  if (pgnReference == nullptr) {
    boxOut = Box2l{0, 0, iWidth, iHeight};
    return;
  }
  const Box2l box = guiGetAbsoluteBox(pgnReference);
  // Rounding down keeps the box from becoming smaller than asked. A width of 31 in 100 gives dx 34
  // and edges 34 and 66, so 32 wide. A width of 61 in 50 gives dx -6 and edges -6 and 56, so 62
  // wide; truncating to -5 would leave only 60.
  const SLONG dx = SLONG(std::floor(FLOAT(box.GetWidth() - iWidth) * 0.5f));
  const SLONG dy = SLONG(std::floor(FLOAT(box.GetHeight() - iHeight) * 0.5f));
  boxOut = Box2l{box.x0 + dx, box.y0 + dy, box.x1 - dx, box.y1 - dy};
}

// Ratio 0 gives 890000, 0.5 gives 895000 and 1 gives 900000.
INDEX guiLegacyCoordFromRatio(FLOAT fRatio) { return INDEX(900000.0 - (1.0 - double(fRatio)) * 10000.0); }

void guiLegacyRectFromRatios(INDEX aiOut[4], FLOAT fLeft, FLOAT fTop, FLOAT fRight, FLOAT fBottom) {
  aiOut[0] = guiLegacyCoordFromRatio(fLeft);
  aiOut[1] = guiLegacyCoordFromRatio(fTop);
  aiOut[2] = guiLegacyCoordFromRatio(fRight);
  aiOut[3] = guiLegacyCoordFromRatio(fBottom);
}

namespace {

void ApplyStyles(IDENT idType, CGuiObject *pgo, INDEX iDepth) {
  const CRegisteredControlType *prct = guiFindControlType(idType);
  if (prct == nullptr) return;
  // A base chain that loops back on itself would recurse without end.
  if (iDepth > 64) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The base is styled first so that a derived type can override it: with C based on B and B based
  // on A, the order is A, B, C. A base that is not registered ends the chain silently, and the
  // types below it are still applied.
  if (!prct->rct_idBaseType.IsEmpty()) ApplyStyles(prct->rct_idBaseType, pgo, iDepth + 1);
  if (prct->rct_pfDecorate != nullptr) prct->rct_pfDecorate(idType, pgo);
}

} // namespace

CGuiObject *guiCreateObjectOfControlType(IDENT idType) {
  const CRegisteredControlType *prct = guiFindControlType(idType);
  if (prct == nullptr) {
    conError("Usage of unregistered control type '%1'\n", idType.ConstData());
    return nullptr;
  }
  // Only the type's own factory counts; one of a base type is not used in its place.
  if (prct->rct_pfCreate == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CGuiObject *pgo = prct->rct_pfCreate();
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Styling needs the finished object, so it follows creation, starting at depth 0 for the loop
  // guard.
  ApplyStyles(idType, pgo, 0);
  return pgo;
}

void guiSetCursor(IDENT idCursor) {
  // Replaced before the lookup, so "Cursor.Arrow" must be registered like any other name; if it is
  // not, the current cursor stays.
  if (idCursor.IsEmpty()) idCursor = IDENT("Cursor.Arrow");
  const CRegisteredCursor *prc = guiFindCursor(idCursor);
  // A cursor whose image could not be read was named in the log then: the system's cursor stays.
  if (prc == nullptr) {
    if (!guiIsUnreadableSkinFile(idCursor)) DBG_CODEGUARD_ONCE();
    return;
  }
  sysSetCursor(prc->rc_ulCursor);
}
