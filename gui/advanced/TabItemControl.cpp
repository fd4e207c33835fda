/*
 * Implements one tab as an object that paints a caption plus an interface through which callers
 * reach it. A left press does not activate the item: it sends a request message, and the item
 * turns active when the activation message arrives, which swaps the border and then sets the flag
 * that OnPaint reads to pick colours. The border decorator is attached when the kind initialises
 * an item and is found again by its identifier, so both places must use the same one. Creating an
 * item depends on the kind having been registered at the service start.
 */
#include "gui/advanced/TabItemControl.h"

#include "core/base/CodeGuard.h"
#include "gui/advanced/ControlCreation.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"

#include <string>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CTabItemControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(tic_idNormalFont, "1")
  MD_MEMBER(tic_idActiveTextColor, "2")
  MD_MEMBER(tic_idInactiveTextColor, "3")
  MD_MEMBER(tic_idActiveBackColor, "4")
  MD_MEMBER(tic_idInactiveBackColor, "5")
  MD_MEMBER(tic_idAccentCharColor, "6")
  MD_MEMBER(tic_bActive, "7").Type("BOOL")
  MD_MEMBER(tic_bBeRotated, "99").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(ITabItemControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &BorderDecoratorIdent() {
  // The name is kept as other code and stored layouts know it.
  static const IDENT id("@@ TabItemBoderDecorator @@");
  return id;
}
const IDENT &ActiveBorder() {
  static const IDENT id("TabItemActiveBorder");
  return id;
}
const IDENT &InactiveBorder() {
  static const IDENT id("TabItemInactiveBorder");
  return id;
}

// Gives the tab item behind an interface, or null both for a null interface and for an object of
// another class, so a caller has one check to make.
CTabItemControl *TabItemOf(IGuiObject *pi) {
  if (pi == nullptr) return nullptr;
  return guiIsOfClass(pi->goi_pgo, CTabItemControl::mdGetStaticType()) ? static_cast<CTabItemControl *>(pi->goi_pgo)
                                                                        : nullptr;
}

CGuiObject *CreateTabItem() { return memNew<CTabItemControl>(); }
IGuiObject *CreateTabItemInterface() { return memNew<ITabItemControl>(); }

void InitializeTabItem(IDENT, IGuiObject *pgoi) {
  IGuiNode *pign = static_cast<IGuiNode *>(pgoi);
  ICaptionAugment *pica = ICaptionAugment::Attach(pign->GetNode(), "Tab");
  if (pica != nullptr) {
    pica->SetTextFlag8(TRUE);
    pica->SetTextFlags64And128(TRUE, TRUE);
    pica->UseAccelerators(TRUE);
  }
  // A new item gets the inactive border, in agreement with tic_bActive starting as FALSE.
  IBorderDecorator::Attach(pign, InactiveBorder(), FALSE, BorderDecoratorIdent());
}

void RegisterTabItemColors() {
  guiRegisterColor(IDENT("TabItem.TextActiveColor"), 0xFF000000);
  guiRegisterColor(IDENT("TabItem.TextInactiveColor"), 0xFF555555);
  guiRegisterColor(IDENT("TabItem.BackActiveColor"), 0xFFD4D0C8);
}

// The caption's pieces as the formatted-text drawer shows them: one character each, with an accelerator
// mark kept in front of the character it marks ("&&" stays one piece, an "&" itself).
void SplitCaption(const char *str, CStaticStackArray<std::string> &astrPieces) {
  // "A&&B&C" gives "A", "&&", "B" and "&C". The mark must travel with its character because
  // OnPaint draws and measures the pieces one at a time, and an accelerator split from its letter
  // could no longer mark it.
  const std::string s(str);
  size_t i = 0;
  while (i < s.size()) {
    std::string strPiece;
    // An "&" at the very end has nothing to mark, so it fails this test and becomes a piece of its
    // own below.
    if (s[i] == '&' && i + 1 < s.size()) {
      strPiece += s[i++];
      if (s[i] == '&') {
        strPiece += s[i++];
        astrPieces.Push(strPiece);
        continue;
      }
    }
    if (i >= s.size()) break;
    // One UTF-8 sequence: the lead byte and its continuation bytes.
    strPiece += s[i++];
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) strPiece += s[i++];
    astrPieces.Push(strPiece);
  }
}

} // namespace

CTabItemControl::CTabItemControl()
    : tic_idNormalFont("Font.Default_Normal"), tic_idActiveTextColor("TabItem.TextActiveColor"),
      tic_idInactiveTextColor("TabItem.TextInactiveColor"), tic_idActiveBackColor("TabItem.BackActiveColor"),
      tic_idAccentCharColor("Color.AccentChar_Normal") {}

BOOL CTabItemControl::SetBorder(IDENT idBorder) {
  // Looked up on each call rather than kept as a pointer, so a decorator that has been removed is
  // noticed here instead of being used.
  IBorderDecorator *pibd = IBorderDecorator::Find(guiGetNodeInterface(this), BorderDecoratorIdent());
  if (pibd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  pibd->SetBorderType(idBorder);
  // The two borders take different strips: the item's client box moves with the change.
  guiInvalidateNodeLayout(this);
  return TRUE;
}

INDEX CTabItemControl::HandleMessage(IDENT idMessage) {
  static const IDENT idActivate("Event.ActivateTabItem");
  static const IDENT idDeactivate("Event.DeactivateTabItem");
  if (idMessage == idActivate) {
    // The border goes first: when its decorator is missing the flag keeps its old value, the
    // colours stay with the border, and the sender gets FALSE.
    if (!SetBorder(ActiveBorder())) return FALSE;
    tic_bActive = TRUE;
    return TRUE;
  }
  if (idMessage == idDeactivate) {
    if (!SetBorder(InactiveBorder())) return FALSE;
    tic_bActive = FALSE;
    return TRUE;
  }
  return CBaseControl::HandleMessage(idMessage);
}

BOOL CTabItemControl::OnSelected() { return SetBorder(ActiveBorder()); }
BOOL CTabItemControl::OnDeselected() { return SetBorder(InactiveBorder()); }

BOOL CTabItemControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (met != MET_LMOUSE_DOWN) return CBaseControl::OnMouse(met, vPoint);
  guiSendMessage(this, IDENT("Event.RequestTabItemActivation"));
  return TRUE;
}

BOOL CTabItemControl::OnPaint(CDrawPort *pdp) {
  const BOOL bEnabled = IsEnabled();
  const IDENT idText = tic_bActive ? tic_idActiveTextColor : tic_idInactiveTextColor;
  const IDENT idBack = tic_bActive ? tic_idActiveBackColor : tic_idInactiveBackColor;
  // The background is filled before the caption test, so an item without a caption still shows its
  // colour.
  if (!idBack.IsEmpty()) guiFillRect(pdp, idBack, nullptr);
  const CString strCaption = GetCaption();
  const SLONG slH = guiGetDrawPortHeight(pdp);
  if (strCaption.IsEmpty() || idText.IsEmpty()) return TRUE;
  if (!tic_bBeRotated) {
    // Centres the line in the port: a port 20 high and a text 12 high give y = (20 - 12) / 2 = 4.
    const SLONG slTextH = guiGetTextHeight(strCaption.ConstData(), tic_idNormalFont);
    guiDrawFormattedText(pdp, 4, (slH - slTextH) / 2, tic_idNormalFont, strCaption.ConstData(), idText,
                         tic_idAccentCharColor, TRUE, bEnabled, FALSE);
    return TRUE;
  }
  // The renderer has no turned text: the characters go one below the other, each advancing by its width,
  // so the caption runs down the item over the same length that it would run across a horizontal one.
  const SLONG slTextW = guiGetTextWidthML(strCaption.ConstData(), tic_idNormalFont);
  // A port 100 high and a caption 60 wide start the column at (100 - 60) / 2 = 20. A caption
  // longer than the port gives a negative start, so it overhangs equally at both ends.
  SLONG slAlong = (slH - slTextW) / 2;
  CStaticStackArray<std::string> astrPieces;
  SplitCaption(strCaption.ConstData(), astrPieces);
  for (INDEX i = 0; i < astrPieces.Count(); i++) {
    const char *strPiece = astrPieces[i].c_str();
    guiDrawFormattedText(pdp, 4, slAlong, tic_idNormalFont, strPiece, idText, tic_idAccentCharColor, TRUE, bEnabled,
                         FALSE);
    slAlong += guiGetTextWidthML(strPiece, tic_idNormalFont);
  }
  return TRUE;
}

void ITabItemControl::SetRotated(BOOL bRotated) {
  CTabItemControl *ptic = TabItemOf(this);
  if (ptic == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Just the flag changes; no layout or repaint is requested here, so the turned caption appears
  // with the next paint.
  ptic->tic_bBeRotated = bRotated;
}

ITabItemControl *guiCreateTabItemControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return static_cast<ITabItemControl *>(gacCreateControl(IDENT("Control.TabItem"), ITabItemControl::mdGetStaticType(),
                                                         CTabItemControl::mdGetStaticType(), pgnParent, rc,
                                                         idIdentifier));
}

void guiRegisterTabItemControl() {
  // Every start: a restarted GUI has fresh colour preferences.
  RegisterTabItemColors();
  // Once the kind exists a further call ends here, after the colours have been registered again.
  if (guiFindObjectKind(IDENT("Control.TabItem")) != nullptr) return;
  guiRegisterObjectKind(IDENT("Control.TabItem"), IDENT("Control.Base"), &CreateTabItem, &CreateTabItemInterface,
                        &InitializeTabItem, nullptr, &RegisterTabItemColors);
}

SVC_DECLARE_SERVICE(TabItemControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterTabItemControl, nullptr);
