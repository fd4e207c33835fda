/*
 * Draws a strip along one side of a GUI node, takes its thickness out of the node's client box and
 * lets the mouse move the node by it. The node's state is the input: whether it is docked,
 * carried, active or in bar mode selects a preset, and the preset gives thickness, font and
 * colours. Layout and painting ask for that preset afresh, so events on the node need only
 * invalidate the layout. A press offers the drag to the docking hooks before the strip captures
 * the mouse, and the moves that follow work from one shared record of the press. A child action
 * stock bar exists only outside bar mode.
 */
#include "gui/core/TitleBarDecorator.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/ActionStockBar.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(TitleBarPreset, void, 1, MDO_CREATABLE)
  MD_MEMBER(tbp_idFont, "1")
  MD_MEMBER(tbp_idSize, "2")
  MD_MEMBER(tbp_idTextColor, "3")
  MD_MEMBER(tbp_idBackColor1, "4")
  MD_MEMBER(tbp_idBackColor2, "5")
MD_END_CLASS();
MD_BEGIN_CLASS(CTitleBarDecorator, CBaseDecorator, 1, MDO_CREATABLE)
  MD_MEMBER(tbd_gns, "1")
  MD_MEMBER(tbd_idActivationGroup, "2")
  MD_MEMBER(tbd_tbpActiveFloating, "3")
  MD_MEMBER(tbd_tbpInactiveFloating, "4")
  MD_MEMBER(tbd_tbpActiveDocked, "5")
  MD_MEMBER(tbd_tbpInactiveDocked, "6")
  MD_MEMBER(tbd_tbpDockedBar, "7")
  MD_MEMBER(tbd_hasbiBar, "8")
MD_END_CLASS();
// The interface object registers no members: its setters find the decorator through TitleBarOf and
// change that.
MD_BEGIN_CLASS(ITitleBarDecoratorImpl, ITitleBarDecorator, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The move in progress: one for the program, as there is only one mouse capture.
struct CTitleBarMove {
  Vector2l tbm_vMouseAtPress = {0, 0}; // desktop
  // The node's relative rectangle when the button went down. It stays fixed during the move, since
  // each mouse move is applied to it and not to the latest rectangle.
  CGNodeRect tbm_rcAtPress;
};

CTitleBarMove &Move() {
  static CTitleBarMove s_tbm;
  return s_tbm;
}

// Gives null both for a null interface and for an object of another class, so callers test one
// result before using the decorator.
CTitleBarDecorator *TitleBarOf(IGuiObject *pi) {
  CGuiObject *pgo = pi != nullptr ? IGuiObject::GetObject(pi) : nullptr;
  return guiIsOfClass(pgo, CTitleBarDecorator::mdGetStaticType()) ? static_cast<CTitleBarDecorator *>(pgo)
                                                                   : nullptr;
}

// The strip and the node's client box both change with the strip's thickness.
void Relayout(CTitleBarDecorator *ptbd) {
  guiInvalidateNodeLayout(ptbd);
  if (CGuiNode *pgn = guiGetParent(ptbd)) guiInvalidateNodeLayout(pgn);
}

// Shared by the activation and docking events, because either can select another preset and with
// it another thickness. The context is the decorator that OnAttachedToParent passed when
// subscribing.
INDEX OnNodeStateChange(void *pContext, CGuiObject *) {
  Relayout(static_cast<CTitleBarDecorator *>(pContext));
  return 1;
}

// Blocked and unblocked states: only the bar mode concerns the title bar. The grip of the bar mode has no
// room for buttons, so the action stock bar goes while it lasts.
BOOL IsBarModeState() {
  // The event's first argument names the state that changed. If it can't be read, the answer is
  // FALSE and both handlers leave the title bar as it is.
  const CString strState = guiGetCmdArgString(0);
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return strState.EqualsNoCase("NodeState.UseBarModeTitleBar");
}

INDEX OnNodeStateBlocked(void *pContext, CGuiObject *) {
  if (!IsBarModeState()) return 0;
  CTitleBarDecorator *ptbd = static_cast<CTitleBarDecorator *>(pContext);
  ptbd->DestroyActionStockBar();
  Relayout(ptbd);
  return 1;
}

INDEX OnNodeStateUnblocked(void *pContext, CGuiObject *) {
  if (!IsBarModeState()) return 0;
  CTitleBarDecorator *ptbd = static_cast<CTitleBarDecorator *>(pContext);
  // CreateActionStockBar overwrites the handle, so a bar that still exists must be destroyed first
  // or it would stay behind with nothing here referring to it. With no bar this call does nothing.
  ptbd->DestroyActionStockBar();
  ptbd->CreateActionStockBar();
  Relayout(ptbd);
  return 1;
}

// Both attaching and detaching loop over this table, so an event added here is subscribed and
// unsubscribed together.
const char *const NODE_EVENTS[] = {"Event.Activate", "Event.Deactivate", "Message.NodeDocked",
                                   "Message.NodeUndocked"};
struct CStateEvent {
  const char *se_strEvent;
  FSimpleICE se_pfHandler;
};
const CStateEvent STATE_EVENTS[] = {{"Message.StateBlocked", &OnNodeStateBlocked},
                                    {"Message.StateUnblocked", &OnNodeStateUnblocked}};

// Goes from the stored node to its interface and checks the class. An empty handle, a node without
// an interface or one of another class all give null, which callers take as having no bar to
// retarget.
IActionStockBar *BarInterfaceOf(const Handle<CGuiNode> &hgn) {
  CGuiNode *pgn = hgn.Get();
  IGuiObject *pgoi = pgn != nullptr ? guiGetNodeInterface(pgn) : nullptr;
  return guiIsOfClass(pgoi, IActionStockBar::mdGetStaticType()) ? static_cast<IActionStockBar *>(pgoi) : nullptr;
}

CGuiObject *CreateTitleBar() { return memNew<CTitleBarDecorator>(); }
IGuiObject *CreateTitleBarInterface() { return memNew<ITitleBarDecoratorImpl>(); }
void InitializeTitleBar(IDENT, IGuiObject *) {}

// Registers the strip's sizes and colours unless they are. Also at every start of the unit: the skin's
// registries are emptied when the GUI stops, while a kind's class init runs once in a process.
void RegisterTitleBarDefaults() {
  const struct {
    const char *strName;
    FLOAT fValue;
  } aval[] = {
      {"Value.TitleBarSize_Floating", 17.0f},
      {"Value.TitleBarSize_Docked", 13.0f},
      {"Value.TitleBarSize_BarDocked", 8.0f},
  };
  // A value that is already registered is kept, so running this again does not overwrite a
  // thickness set elsewhere.
  for (const auto &v : aval) {
    if (guiFindValue(IDENT(v.strName)) == nullptr) guiRegisterValue(IDENT(v.strName), v.fValue);
  }
  const struct {
    const char *strName;
    COLOR col;
  } acol[] = {
      {"Color.TitleBarText_Active", 0xFFFFFFFF},
      {"Color.TitleBarText_Inactive", 0xFFD4D0C8},
      {"Color.TitleBarDragHandle", 0xFFA0A0A0},
      {"Color.TitleBarBackColor01_ActiveFloating", 0xFF0A246A},
      {"Color.TitleBarBackColor02_ActiveFloating", 0xFFA6CAF0},
      {"Color.TitleBarBackColor01_InactiveFloating", 0xFF808080},
      {"Color.TitleBarBackColor02_InactiveFloating", 0xFFC0C0C0},
      {"Color.TitleBarBackColor01_ActiveDocked", 0xFF0A246A},
      {"Color.TitleBarBackColor02_ActiveDocked", 0xFF0A246A},
      {"Color.TitleBarBackColor01_InactiveDocked", 0xFF808080},
      {"Color.TitleBarBackColor02_InactiveDocked", 0xFFC0C0C0},
  };
  for (const auto &c : acol) guiRegisterColor(IDENT(c.strName), c.col);
}

void ClassInitTitleBar() { RegisterTitleBarDefaults(); }

} // namespace

// A preset stores identifiers and not the values behind them. They are resolved at layout or paint
// time, so one preset serves whatever the registries hold at that moment.
TitleBarPreset::TitleBarPreset(const char *strFont, const char *strSize, const char *strText, const char *strBack1,
                               const char *strBack2)
    : tbp_idFont(strFont), tbp_idSize(strSize), tbp_idTextColor(strText), tbp_idBackColor1(strBack1),
      tbp_idBackColor2(strBack2) {}

CTitleBarDecorator::CTitleBarDecorator()
    : tbd_tbpActiveFloating("Font.Default_Bold", "Value.TitleBarSize_Floating", "Color.TitleBarText_Active",
                            "Color.TitleBarBackColor01_ActiveFloating", "Color.TitleBarBackColor02_ActiveFloating"),
      tbd_tbpInactiveFloating("Font.Default_Bold", "Value.TitleBarSize_Floating", "Color.TitleBarText_Inactive",
                              "Color.TitleBarBackColor01_InactiveFloating",
                              "Color.TitleBarBackColor02_InactiveFloating"),
      tbd_tbpActiveDocked("Font.Default_Normal", "Value.TitleBarSize_Docked", "Color.TitleBarText_Active",
                          "Color.TitleBarBackColor01_ActiveDocked", "Color.TitleBarBackColor02_ActiveDocked"),
      tbd_tbpInactiveDocked("Font.Default_Normal", "Value.TitleBarSize_Docked", "Color.TitleBarText_Inactive",
                            "Color.TitleBarBackColor01_InactiveDocked", "Color.TitleBarBackColor02_InactiveDocked"),
      tbd_tbpDockedBar("", "Value.TitleBarSize_BarDocked", "", "", "") {}

BOOL CTitleBarDecorator::IsBarMode() {
  return guiIsNodeBlocked(guiGetParent(this), IDENT("NodeState.UseBarModeTitleBar"));
}

// Bar mode is tested first and overrides both docking and activation. Otherwise a node that is
// neither carried nor docked takes a floating preset, and the rest take a docked one; for example,
// a docked active node gets tbd_tbpActiveDocked. Null means there is no parent.
const TitleBarPreset *CTitleBarDecorator::GetCurrentPreset() {
  CGuiNode *pgn = guiGetParent(this);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (IsBarMode()) return &tbd_tbpDockedBar;
  const CDecoratorHooks &dh = guiGetDecoratorHooks();
  // Without the activity hook the node counts as inactive.
  const BOOL bActive = dh.dh_pfIsActive != nullptr && dh.dh_pfIsActive(pgn, tbd_idActivationGroup);
  if (!guiIsNodeCarried(pgn) && !guiIsNodeDocked(pgn)) {
    return bActive ? &tbd_tbpActiveFloating : &tbd_tbpInactiveFloating;
  }
  return bActive ? &tbd_tbpActiveDocked : &tbd_tbpInactiveDocked;
}

// The stored side holds except for a dock source in bar mode. There an undocked node gets its grip
// on the left, while a docked one takes it from the dock side: 0 or 2 gives the top, 1 or 3 the
// left.
GNodeSide CTitleBarDecorator::GetEffectiveSide() {
  CGuiNode *pgn = guiGetParent(this);
  const CDecoratorHooks &dh = guiGetDecoratorHooks();
  const BOOL bDockSource = pgn != nullptr && dh.dh_pfHasDockSource != nullptr && dh.dh_pfHasDockSource(pgn);
  if (!bDockSource || !IsBarMode()) return tbd_gns;
  if (!guiIsNodeDocked(pgn)) return GNS_LEFT;
  // The grip lies across the docking direction.
  switch (guiGetDockSide(pgn)) {
  case 0:
  case 2: return GNS_TOP;
  case 1:
  case 3: return GNS_LEFT;
  default: return tbd_gns;
  }
}

SLONG CTitleBarDecorator::GetThickness(const TitleBarPreset &tbp) {
  if (tbp.tbp_idSize.IsEmpty()) return 0;
  // The cast drops any fraction, so a registered 13.0 gives 13 pixels and 13.9 would as well.
  return SLONG(guiGetValue(tbp.tbp_idSize));
}

BOOL CTitleBarDecorator::IsSuppressed() {
  CGuiNode *pgn = guiGetParent(this);
  return guiIsNodeBlocked(pgn, IDENT("NodeState.ForbidenTitleBar")) || guiIsNodeCarried(pgn);
}

// The mouse capture itself is the record of a move, so there is no separate flag to keep in step
// when the capture ends.
BOOL CTitleBarDecorator::IsMoving() { return guiGetMouseCaptureDecorator() == this; }

// A suppressed strip gets an empty rectangle. Otherwise it spans the whole side and is as thick as
// the preset says: on the right with 13 pixels, the left edge is glued at 13 and the right edge at
// 0, so the strip follows the node's right edge when it is resized.
CGNodeRect CTitleBarDecorator::GetPlacement() {
  const TitleBarPreset *ptbp = IsSuppressed() ? nullptr : GetCurrentPreset();
  if (ptbp == nullptr) return CGNodeRect(0, 0, 0, 0);
  const SLONG sl = GetThickness(*ptbp);
  switch (GetEffectiveSide()) {
  case GNS_LEFT: return CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCFixed(sl), CGNCGlued(0));
  case GNS_TOP: return CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCFixed(sl));
  case GNS_RIGHT: return CGNodeRect(CGNCGlued(sl), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0));
  case GNS_BOTTOM: return CGNodeRect(CGNCFixed(0), CGNCGlued(sl), CGNCGlued(0), CGNCGlued(0));
  default: return CGNodeRect(0, 0, 0, 0);
  }
}

// Takes away exactly the room GetPlacement gives the strip, using the same thickness and side. The
// two must change together, or the content would overlap the strip or leave a gap. With 17 pixels
// at the top, y0 grows by 17.
void CTitleBarDecorator::AdjustParentClientBox(Box2l &boxParentClient) {
  CBaseDecorator::AdjustParentClientBox(boxParentClient);
  if (IsSuppressed()) return;
  const TitleBarPreset *ptbp = GetCurrentPreset();
  if (ptbp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const SLONG sl = GetThickness(*ptbp);
  switch (GetEffectiveSide()) {
  case GNS_LEFT: boxParentClient.x0 += sl; break;
  case GNS_TOP: boxParentClient.y0 += sl; break;
  case GNS_RIGHT: boxParentClient.x1 -= sl; break;
  case GNS_BOTTOM: boxParentClient.y1 -= sl; break;
  default: break;
  }
}

Box2l CTitleBarDecorator::CalculateBox() {
  // The strip follows the node's state: it is placed anew at every layout, without queuing another.
  gn_pgnp->gnp_rcRelative = GetPlacement();
  return CBaseDecorator::CalculateBox();
}

// Only the axis across the strip has a preferred size; -1 stands for no preference. A left strip 8
// pixels thick answers (8, -1), and a suppressed one (-1, -1).
Vector2l CTitleBarDecorator::GetPreferredSize() {
  const TitleBarPreset *ptbp = IsSuppressed() ? nullptr : GetCurrentPreset();
  if (ptbp == nullptr || ptbp->tbp_idSize.IsEmpty()) return {-1, -1};
  const SLONG sl = GetThickness(*ptbp);
  const GNodeSide gns = GetEffectiveSide();
  return gns == GNS_LEFT || gns == GNS_RIGHT ? Vector2l{sl, -1} : Vector2l{-1, sl};
}

void CTitleBarDecorator::CreateActionStockBar() {
  // A GUI without the bar's layer (the core's own tests) has a title bar without buttons.
  if (guiFindObjectKind(IDENT("AuxNode.ActionStockBar")) == nullptr) return;
  IActionStockBar *piasb = guiCreateActionStockBar(this, guiGetParent(this), GNS_RIGHT, IDENT());
  // The handle is empty when creation fails, and the functions that use the bar accept that.
  tbd_hasbiBar = Handle<CGuiNode>(piasb != nullptr ? piasb->GetNode() : nullptr);
}

void CTitleBarDecorator::DestroyActionStockBar() {
  CGuiNode *pgn = tbd_hasbiBar.Get();
  // The handle is cleared before the node is destroyed, so code that runs during the destruction
  // finds no bar here.
  tbd_hasbiBar = Handle<CGuiNode>();
  if (pgn != nullptr) guiDestroyNode(pgn);
}

void CTitleBarDecorator::OnInitialize() {
  CBaseDecorator::OnInitialize();
  // A node already in bar mode gets its bar when the mode ends, as a node that enters it loses it.
  if (!IsBarMode()) CreateActionStockBar();
}

// Handlers are subscribed with this decorator as context, and they cast it back to
// CTitleBarDecorator. A bar created earlier is pointed at the new parent here.
void CTitleBarDecorator::OnAttachedToParent(CGuiNode *pgnParent) {
  for (const char *str : NODE_EVENTS) guiSubscribeEvent(pgnParent, IDENT(str), this, &OnNodeStateChange, "Desc.TitleBar");
  for (const CStateEvent &se : STATE_EVENTS) {
    guiSubscribeEvent(pgnParent, IDENT(se.se_strEvent), this, se.se_pfHandler, "Desc.TitleBar");
  }
  if (IActionStockBar *piasb = BarInterfaceOf(tbd_hasbiBar)) piasb->SetTarget(pgnParent);
}

// Mirrors OnAttachedToParent with the same events, context and handlers. The bar survives the
// detachment, so its target is cleared to keep it from referring to the old parent.
void CTitleBarDecorator::OnDetachedFromParent(CGuiNode *pgnParent) {
  for (const char *str : NODE_EVENTS) guiUnsubscribeEvent(pgnParent, IDENT(str), this, &OnNodeStateChange);
  for (const CStateEvent &se : STATE_EVENTS) guiUnsubscribeEvent(pgnParent, IDENT(se.se_strEvent), this, se.se_pfHandler);
  if (IActionStockBar *piasb = BarInterfaceOf(tbd_hasbiBar)) piasb->SetTarget(nullptr);
}

// Returns whether something was painted. Bar mode draws only the grip; the other presets draw a
// gradient and then the caption over it, each skipped when an identifier it needs is empty.
BOOL CTitleBarDecorator::OnPaint(CDrawPort *pdp) {
  const SLONG slW = guiGetDrawPortWidth(pdp);
  const SLONG slH = guiGetDrawPortHeight(pdp);
  if (IsBarMode()) {
    const IDENT idColor("Color.TitleBarDragHandle");
    const GNodeSide gns = GetEffectiveSide();
    if (gns == GNS_LEFT || gns == GNS_RIGHT) {
      // Lines run across the strip on every second pixel with a margin of 2. In a strip 8 wide and
      // 20 high they span x 2 to 5, at y 2, 4 and so on up to 16.
      for (SLONG y = 2; y < slH - 2; y += 2) guiDrawLine(pdp, 2, y, slW - 3, y, idColor);
    } else {
      for (SLONG x = 2; x < slW - 2; x += 2) guiDrawLine(pdp, x, 2, x, slH - 3, idColor);
    }
    return TRUE;
  }
  const TitleBarPreset *ptbp = GetCurrentPreset();
  if (ptbp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  BOOL bDrawn = FALSE;
  if (!ptbp->tbp_idBackColor1.IsEmpty() && !ptbp->tbp_idBackColor2.IsEmpty()) {
    guiFillGradient(pdp, ptbp->tbp_idBackColor1, ptbp->tbp_idBackColor2, FALSE);
    bDrawn = TRUE;
  }
  CString strCaption;
  if (guiGetCaptionAugmentText(guiGetParent(this), strCaption) && strCaption.Length() > 0 &&
      !ptbp->tbp_idTextColor.IsEmpty() && !ptbp->tbp_idFont.IsEmpty()) {
    // Centres the caption vertically: in a strip 17 high, text 13 high starts at y 2.
    const SLONG slY = (slH - guiGetTextHeight(strCaption.ConstData(), ptbp->tbp_idFont)) / 2;
    guiDrawText(pdp, 2, slY, ptbp->tbp_idFont, strCaption.ConstData(), ptbp->tbp_idTextColor, TRUE);
    bDrawn = TRUE;
  }
  return bDrawn;
}

// Answers TRUE for the events it does not act on as well. The exceptions are a missing parent and
// a move in progress, which passes on the result of guiDragNodeSides.
BOOL CTitleBarDecorator::OnMouse(MouseEventType met, Vector2l &) {
  CGuiNode *pgn = guiGetParent(this);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const CDecoratorHooks &dh = guiGetDecoratorHooks();
  switch (met) {
  case MET_LMOUSE_DOWN: {
    // "NodeState.Movable" set means the node must NOT move: the name reads the other way round, but the state
    // is stored and set under this name by the node's blocker augment, so its meaning stays.
    if (guiIsNodeBlocked(pgn, IDENT("NodeState.Movable"))) break;
    // The order matters: a dock drag is tried first, then a carrier drag, and the first hook that
    // accepts ends the handling. Only when none does is the node moved directly.
    const BOOL bDockSource = dh.dh_pfHasDockSource != nullptr && dh.dh_pfHasDockSource(pgn);
    if (bDockSource && dh.dh_pfBeginDockDrag != nullptr && dh.dh_pfBeginDockDrag(pgn)) break;
    if (dh.dh_pfBeginCarrierDrag != nullptr && dh.dh_pfBeginCarrierDrag(pgn)) break;
    // The press is recorded only once the capture is held, so a refused capture leaves the shared
    // record untouched.
    if (guiBeginMouseCapture(this, FALSE)) {
      Move().tbm_vMouseAtPress = guiGetMousePosition();
      Move().tbm_rcAtPress = guiGetRelativeRect(pgn);
    }
    break;
  }
  case MET_LMOUSE_UP:
    // The release also arrives after presses that started no capture here, so only a capture held
    // by this strip is released.
    if (IsMoving()) guiReleaseMouseCapture();
    break;
  case MET_LMOUSE_DOWN2X: {
    const IDENT idAction = dh.dh_pfGetDefaultAction != nullptr ? dh.dh_pfGetDefaultAction(pgn) : IDENT();
    if (!idAction.IsEmpty() && dh.dh_pfExecuteAction != nullptr) dh.dh_pfExecuteAction(pgn, idAction);
    break;
  }
  case MET_MOUSE_MOVE:
    if (IsMoving()) {
      // The offset is the whole distance since the press, so rounding or limits in one step do not
      // build up in the next. A press at (100, 50) with the mouse now at (130, 45) gives (30, -5),
      // applied to the rectangle saved at the press.
      return guiDragNodeSides(pgn, Move().tbm_rcAtPress, 1 | 2 | 4 | 8,
                              guiGetMousePosition() - Move().tbm_vMouseAtPress, FALSE);
    }
    break;
  default: break;
  }
  return TRUE;
}

void ITitleBarDecoratorImpl::SetSide(GNodeSide gns) {
  CTitleBarDecorator *ptbd = TitleBarOf(this);
  if (ptbd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ptbd->tbd_gns = gns;
  // The placement is computed after the side is stored, because GetPlacement reads it. In bar mode
  // a dock source may still show its strip on another side, as GetEffectiveSide decides.
  guiSetRelativeRect(ptbd, ptbd->GetPlacement());
}

void ITitleBarDecoratorImpl::SetActivationGroup(IDENT idGroup) {
  CTitleBarDecorator *ptbd = TitleBarOf(this);
  if (ptbd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ptbd->tbd_idActivationGroup = idGroup;
  // The group is an input to the activity hook, so a new one can switch between the active and
  // inactive presets.
  Relayout(ptbd);
}

void guiRegisterTitleBarDecorator() {
  guiRegisterObjectKind(IDENT("Decorator.TitleBar"), IDENT(), &CreateTitleBar, &CreateTitleBarInterface,
                        &InitializeTitleBar, nullptr, &ClassInitTitleBar);
  // Called here as well as from the class init, which does not run again when the GUI is restarted
  // in the same process.
  RegisterTitleBarDefaults();
}

SVC_DECLARE_SERVICE(TitleBarDecorator, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterTitleBarDecorator, nullptr);
