/*
 * Implements four controls for editing colours and the component record that two of them work on.
 * The colour box edits a bound COLOR and keeps its own HSV and RGB copies of it, while the
 * spectrum and the slider write single members of a bound CColorComponents. The swatches show a
 * palette and copy the colour under the mouse into a bound COLOR. Drags in the first three start
 * with a mouse capture on the press and end with the release. Writes to bound members stand
 * between PreChange and PostChange, and the picker hook is shared by the colour box and the
 * swatches.
 */
#include "gui/controls/ColorControls.h"

#include "core/base/CodeGuard.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/KeyboardState.h"
#include "gui/core/MessageBoxRunner.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/InfoTips.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataPath.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>
#include <cmath>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(ColorComponent)
  MD_VALUE(GUI_CC_R, "Red")
  MD_VALUE(GUI_CC_G, "Green")
  MD_VALUE(GUI_CC_B, "Blue")
  MD_VALUE(GUI_CC_H, "Hue")
  MD_VALUE(GUI_CC_S, "Saturation")
  MD_VALUE(GUI_CC_V, "Value")
  MD_VALUE(GUI_CC_A, "Alpha")
  MD_VALUE(GUI_CC_NONE, "None")
MD_END_ENUM();

MD_BEGIN_FLAGS(ColorControlFlags)
  MD_VALUE(CCF_BOX_RGB, "show RGB")
  MD_VALUE(CCF_BOX_HSV, "show HSV")
  MD_VALUE(CCF_BOX_A, "show Alpha")
  MD_VALUE(CCF_DUMMY, "dummy")
MD_END_ENUM();

MD_BEGIN_CLASS(CColorComponents, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(cc_slH, "1")
  MD_MEMBER(cc_slS, "2")
  MD_MEMBER(cc_slV, "3")
  MD_MEMBER(cc_slR, "4")
  MD_MEMBER(cc_slG, "5")
  MD_MEMBER(cc_slB, "6")
  MD_MEMBER(cc_slA, "7")
  MD_MEMBER(cc_col, "8").Type("COLOR")
MD_END_CLASS();

MD_BEGIN_CLASS(CColorControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(cc_slR, "1")
  MD_MEMBER(cc_slG, "2")
  MD_MEMBER(cc_slB, "3")
  MD_MEMBER(cc_slH, "4")
  MD_MEMBER(cc_slS, "5")
  MD_MEMBER(cc_slV, "6")
  MD_MEMBER(cc_slA, "7")
  MD_MEMBER(cc_iEditedComponent, "8")
  MD_MEMBER(cc_ptDragHitPoint, "9")
  MD_MEMBER(cc_ulFlags, "10").Type("ColorControlFlags")
MD_END_CLASS();

MD_BEGIN_CLASS(CColorSpectrumControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(csc_ccX, "1")
  MD_MEMBER(csc_ccY, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CColorSliderControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CColorSwatchesControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// A static inside a function is initialised at its first use, so the hook can be set at any time
// during start-up. It is null until guiSetColorPicker runs, and the callers test it.
FPickColor &PickHook() {
  static FPickColor s_pf = nullptr;
  return s_pf;
}
// The colour that Copy left for Paste, shared by every colour box.
COLOR &ClipboardColor() {
  // Starts at 0, so a paste before the first copy gives black with alpha 0.
  static COLOR s_col = 0;
  return s_col;
}

SLONG Clamp255(SLONG sl) { return std::clamp<SLONG>(sl, 0, 255); }
// Rounds halves away from zero: 127.5 becomes 128.
SLONG Nearest(FLOAT f) { return SLONG(std::lround(f)); }
COLOR Opaque(COLOR col) { return col | 0xFF000000UL; }
// The alpha byte stays 0, and callers that draw add it with Opaque. Clamping keeps a value out of
// the neighbouring channel: an unclamped blue of 300 would set the lowest bit of green.
COLOR Channels(SLONG slR, SLONG slG, SLONG slB) {
  return (COLOR(Clamp255(slR)) << 16) | (COLOR(Clamp255(slG)) << 8) | COLOR(Clamp255(slB));
}

// Draws into the port with the pixel projection for the lifetime of the frame.
class CDrawFrame {
public:
  // The destructor undoes the begin, so a paint method with a frame on its stack restores the
  // previous port however it returns.
  explicit CDrawFrame(CDrawPort *pdp) { gfuBeginDrawPort(pdp, TRUE); }
  ~CDrawFrame() { gfuPopDrawPort(); }
  // A copied frame would pop the draw port twice.
  CDrawFrame(const CDrawFrame &) = delete;
  CDrawFrame &operator=(const CDrawFrame &) = delete;
};

// Empty or inverted boxes are dropped here. A client area less than 6 pixels wide produces them,
// since the column width in GetPartBox is then 0.
void FillBox(const Box2l &box, COLOR col) {
  if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
  gfuClearRectangle(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0, col);
}
void Line(FLOAT x0, FLOAT y0, FLOAT x1, FLOAT y1, COLOR col) {
  gfuDrawLine(Vector3f{x0, y0, 0.0f}, Vector3f{x1, y1, 0.0f}, col, GFU_LINE_SOLID);
}
// A one-unit frame, black along the top and left, white along the bottom and right.
void Frame(SLONG W, SLONG H) {
  // The half-unit offsets put the lines on pixel centres. The white pair is drawn last and so wins
  // the two corners that it shares with the black pair.
  Line(0.5f, 0.5f, FLOAT(W) - 0.5f, 0.5f, 0xFF000000);
  Line(0.5f, 0.5f, 0.5f, FLOAT(H) - 0.5f, 0xFF000000);
  Line(0.5f, FLOAT(H) - 0.5f, FLOAT(W) - 0.5f, FLOAT(H) - 0.5f, 0xFFFFFFFF);
  Line(FLOAT(W) - 0.5f, 0.5f, FLOAT(W) - 0.5f, FLOAT(H) - 0.5f, 0xFFFFFFFF);
}

// SetComponent finds the member by this text, so the names must match the members of
// CColorComponents exactly. The compiler does not notice a field that was renamed without its
// string.
const char *ComponentMember(ColorComponent cc) {
  switch (cc) {
  case GUI_CC_R: return "cc_slR";
  case GUI_CC_G: return "cc_slG";
  case GUI_CC_B: return "cc_slB";
  case GUI_CC_H: return "cc_slH";
  case GUI_CC_S: return "cc_slS";
  case GUI_CC_V: return "cc_slV";
  case GUI_CC_A: return "cc_slA";
  default: return nullptr;
  }
}

// The bound CColorComponents of a control, or null.
CColorComponents *BoundComponents(CBaseControl *pbc) {
  // Only a record of this class or of one derived from it passes, which is what makes the cast
  // below valid.
  const CMetaPointer mp = pbc->bc_pdpDataPath->Resolve(0);
  if (!mp.IsValid() || !mdtIsDerivedFrom(mp.mp_pdtDataType, CColorComponents::mdGetStaticType())) return nullptr;
  return static_cast<CColorComponents *>(mp.mp_pObject);
}

// The colour a slider shows for its component at the fraction.
COLOR SliderColor(ColorComponent cc, const CColorComponents &ccs, FLOAT t) {
  // The hue bar shows pure hues whatever the record holds. The saturation and value bars take the
  // other two components from the record, so they change as those do. The red, green and blue bars
  // run up from black, and alpha is a grey ramp.
  const SLONG sl = SLONG(t * 255.0f);
  switch (cc) {
  case GUI_CC_H: return Opaque(colHSVToRGB(sl, 255, 255));
  case GUI_CC_S: return Opaque(colHSVToRGB(ccs.cc_slH, sl, ccs.cc_slV));
  case GUI_CC_V: return Opaque(colHSVToRGB(ccs.cc_slH, ccs.cc_slS, sl));
  case GUI_CC_R: return Opaque(Channels(sl, 0, 0));
  case GUI_CC_G: return Opaque(Channels(0, sl, 0));
  case GUI_CC_B: return Opaque(Channels(0, 0, sl));
  default: return Opaque(Channels(sl, sl, sl));
  }
}

} // namespace

// The mask removes the top byte of the converted colour so that the record's own alpha can take
// its place. The RGB fields are not touched; UpdateRGBFromColor brings them up to date afterwards.
void CColorComponents::UpdateColorFromHSV() {
  cc_col = (colHSVToRGB(cc_slH, cc_slS, cc_slV) & 0x00FFFFFF) | (COLOR(cc_slA) << 24);
}

// The components are shifted without masking, so they must lie within 0 to 255. SetComponent
// clamps to that range.
void CColorComponents::UpdateColorFromRGB() {
  cc_col = (COLOR(cc_slA) << 24) | (COLOR(cc_slR) << 16) | (COLOR(cc_slG) << 8) | COLOR(cc_slB);
}

void CColorComponents::UpdateRGBFromColor() {
  cc_slR = SLONG((cc_col >> 16) & 0xFF);
  cc_slG = SLONG((cc_col >> 8) & 0xFF);
  cc_slB = SLONG(cc_col & 0xFF);
  cc_slA = SLONG((cc_col >> 24) & 0xFF);
}

// The conversion fills bytes, so hue too runs from 0 to 255 here and not in degrees.
void CColorComponents::UpdateHSVFromColor() {
  UBYTE ubH = 0, ubS = 0, ubV = 0;
  colRGBToHSV(cc_col, ubH, ubS, ubV);
  cc_slH = ubH;
  cc_slS = ubS;
  cc_slV = ubV;
  cc_slA = SLONG((cc_col >> 24) & 0xFF);
}

SLONG CColorComponents::GetComponent(const CColorComponents &ccs, INDEX iComponent) {
  switch (iComponent) {
  case GUI_CC_R: return ccs.cc_slR;
  case GUI_CC_G: return ccs.cc_slG;
  case GUI_CC_B: return ccs.cc_slB;
  case GUI_CC_H: return ccs.cc_slH;
  case GUI_CC_S: return ccs.cc_slS;
  case GUI_CC_V: return ccs.cc_slV;
  case GUI_CC_A: return ccs.cc_slA;
  default: return 0;
  }
}

// The member is taken directly under the record the path names, not searched for further down.
BOOL CColorComponents::SetComponent(const CDataPath &dp, INDEX iComponent, SLONG slValue) {
  // Relies on the enum order: red is the first component and GUI_CC_NONE follows the last one.
  if (iComponent < GUI_CC_R || iComponent >= GUI_CC_NONE) return FALSE;
  const char *strMember = ComponentMember(ColorComponent(iComponent));
  CDataPath dpMember;
  if (!dp.AppendMember(dpMember, strMember)) return FALSE;
  const CMetaPointer mp = dpMember.Resolve(0);
  // Only a member of exactly SLONG's size is written. A path that does not resolve answers FALSE
  // before listeners hear of a change.
  if (!mp.IsValid() || mp.mp_pdtDataType->dt_slSize != SLONG(sizeof(SLONG))) return FALSE;
  CDataPath::PreChange(dpMember, 0);
  *static_cast<SLONG *>(mp.mp_pObject) = Clamp255(slValue);
  CDataPath::PostChange(dpMember, 0);
  return TRUE;
}

// The previous hook is returned so that a caller can put it back later.
FPickColor guiSetColorPicker(FPickColor pfPick) {
  const FPickColor pfOld = PickHook();
  PickHook() = pfPick;
  return pfOld;
}

// ---- The colour box -----------------------------------------------------------------------------------------

CColorControl::CColorControl() {
  bc_ulControlFlags |= BCF_CANHAVEFOCUS;
  SetColor(0xFFFFFFFF);
}

// Fills both representations from one colour. It neither repaints nor stores, so callers add
// Invalidate and StoreToData where they need them.
void CColorControl::SetColor(COLOR col) {
  cc_slR = SLONG((col >> 16) & 0xFF);
  cc_slG = SLONG((col >> 8) & 0xFF);
  cc_slB = SLONG(col & 0xFF);
  cc_slA = SLONG((col >> 24) & 0xFF);
  UBYTE ubH = 0, ubS = 0, ubV = 0;
  colRGBToHSV(col, ubH, ubS, ubV);
  cc_slH = ubH;
  cc_slS = ubS;
  cc_slV = ubV;
}

// Built from RGB and alpha; HSV takes no part. The masks keep an out-of-range component inside its
// own byte.
COLOR CColorControl::GetColor() const {
  return (COLOR(cc_slA & 0xFF) << 24) | (COLOR(cc_slR & 0xFF) << 16) | (COLOR(cc_slG & 0xFF) << 8) |
         COLOR(cc_slB & 0xFF);
}

// Parts 0 to 2 are H, S, V, parts 3 to 5 are R, G, B, part 6 is alpha and part 7 is the remaining
// area. With all flags set and a width of 120, a column is 20 wide: H lies above R in 0 to 20,
// alpha takes 60 to 80 and the rest 80 to 120. A part whose flag is off answers FALSE and leaves
// the box unset.
BOOL CColorControl::GetPartBox(INDEX iPart, const Vector2l &vClient, Box2l &box) const {
  const SLONG w6 = vClient.x / 6;
  const SLONG h = vClient.y;
  const BOOL bHSV = (cc_ulFlags & CCF_BOX_HSV) != 0;
  const BOOL bRGB = (cc_ulFlags & CCF_BOX_RGB) != 0;
  const BOOL bAlpha = (cc_ulFlags & CCF_BOX_A) != 0;
  if (iPart <= 5) {
    const BOOL bHSVPart = iPart <= 2;
    if (bHSVPart ? !bHSV : !bRGB) return FALSE;
    const SLONG n = bHSVPart ? iPart : iPart - 3;
    SLONG y0 = 0, y1 = h;
    // Two rows share the height only when both groups are shown. An odd height of 15 gives the
    // upper row 7 pixels and the lower one 8.
    if (bHSV && bRGB) {
      if (bHSVPart) y1 = h / 2;
      else y0 = h / 2;
    }
    box = {n * w6, y0, (n + 1) * w6, y1};
    return TRUE;
  }
  const SLONG slFirstColumn = (bHSV || bRGB) ? 3 : 0;
  if (iPart == 6) {
    if (!bAlpha) return FALSE;
    box = {slFirstColumn * w6, 0, (slFirstColumn + 1) * w6, h};
    return TRUE;
  }
  if (iPart != 7) return FALSE;
  // The last part runs to the client's edge and not to a multiple of the column, so it absorbs the
  // remainder of the division by 6. At a width of 125 it covers 80 to 125.
  box = {(slFirstColumn + (bAlpha ? 1 : 0)) * w6, 0, vClient.x, h};
  return TRUE;
}

// The order must match the part numbers of GetPartBox, because OnMouse passes the hit part
// straight in. Part 7 and the idle index -1 have no component and give null.
SLONG *CColorControl::Component(INDEX iPart) {
  SLONG *apsl[7] = {&cc_slH, &cc_slS, &cc_slV, &cc_slR, &cc_slG, &cc_slB, &cc_slA};
  return iPart >= 0 && iPart < 7 ? apsl[iPart] : nullptr;
}

BOOL CColorControl::OnPaint(CDrawPort *pdp) {
  const Box2l boxClient = guiGetClientBox(this);
  const Vector2l vClient = {boxClient.x1 - boxClient.x0, boxClient.y1 - boxClient.y0};
  CDrawFrame df(pdp);
  // The whole client is filled with the current colour and the bars are drawn over it, so what
  // they leave free becomes the preview.
  FillBox({0, 0, vClient.x, vClient.y}, Opaque(GetColor()));
  // The saturation bar uses full value and the value bar zero saturation, so each shows its own
  // component without being darkened or tinted by the later ones.
  const COLOR acolBars[7] = {colHSVToRGB(cc_slH, 255, 255), colHSVToRGB(cc_slH, cc_slS, 255),
                             colHSVToRGB(cc_slH, 0, cc_slV),  Channels(cc_slR, 0, 0),
                             Channels(0, cc_slG, 0),          Channels(0, 0, cc_slB),
                             Channels(cc_slA, cc_slA, cc_slA)};
  for (INDEX i = 0; i < 7; i++) {
    Box2l box;
    if (!GetPartBox(i, vClient, box)) continue;
    FillBox(box, Opaque(acolBars[i]));
    Line(FLOAT(box.x1) - 0.5f, FLOAT(box.y0) + 0.5f, FLOAT(box.x1) - 0.5f, FLOAT(box.y1) - 0.5f, 0xFF000000);
    // When both rows are shown, a white line along the top of the RGB bars separates them from the
    // HSV bars above.
    if (i >= 3 && i <= 5 && (cc_ulFlags & CCF_BOX_HSV)) {
      Line(FLOAT(box.x0) + 0.5f, FLOAT(box.y0) + 0.5f, FLOAT(box.x1) - 0.5f, FLOAT(box.y0) + 0.5f, 0xFFFFFFFF);
    }
  }
  return TRUE;
}

BOOL CColorControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (cc_ulFlags & CCF_NOPICKER) return CBaseControl::OnMouse(met, vPoint);
  if (met == MET_LMOUSE_DOWN) {
    const Box2l boxClient = guiGetClientBox(this);
    const Vector2l vClient = {boxClient.x1 - boxClient.x0, boxClient.y1 - boxClient.y0};
    for (INDEX i = 0; i < 8; i++) {
      Box2l box;
      if (!GetPartBox(i, vClient, box)) continue;
      if (vPoint.x < box.x0 || vPoint.x >= box.x1 || vPoint.y < box.y0 || vPoint.y >= box.y1) continue;
      // The remaining area opens the picker with the control's own data path; the seven bars start
      // a drag instead, provided the capture is granted.
      if (i == 7) {
        if (PickHook() != nullptr) PickHook()(*bc_pdpDataPath);
      } else if (guiBeginMouseCapture(this, FALSE)) {
        cc_iEditedComponent = i;
        // The start comes from guiGetMousePosition and not from vPoint, because the moves below
        // are measured with the same call. Mixing the two could make the first move jump.
        cc_ptDragHitPoint = guiGetMousePosition();
      }
      break;
    }
    return TRUE;
  }
  if (met == MET_MOUSE_MOVE && cc_iEditedComponent >= 0) {
    // The index is a saved member: a loaded one may name no component. A capture taken away without a button
    // release (the control hears nothing of it) ends the drag as the release would.
    SLONG *psl = Component(cc_iEditedComponent);
    if (psl == nullptr || guiGetMouseCapture() != this) {
      if (psl != nullptr) StoreToData();
      cc_iEditedComponent = -1;
      return TRUE;
    }
    const Vector2l vMouse = guiGetMousePosition();
    // The drag is relative: one pixel to the right adds one to the component, wherever on the bar
    // it began.
    const SLONG slDelta = vMouse.x - cc_ptDragHitPoint.x;
    // The reference point moves along with every step, so travel past a limit is forgotten. From
    // 250, a move of +20 stops at 255, and 5 pixels back give 250 at once.
    cc_ptDragHitPoint = vMouse;
    *psl = Clamp255(*psl + slDelta);
    // For H, S and V only the RGB side is computed anew. The HSV fields stay as edited, so
    // dragging the saturation down to 0 and up again does not lose the hue.
    if (cc_iEditedComponent <= 2) {
      const COLOR col = colHSVToRGB(cc_slH, cc_slS, cc_slV);
      cc_slR = SLONG((col >> 16) & 0xFF);
      cc_slG = SLONG((col >> 8) & 0xFF);
      cc_slB = SLONG(col & 0xFF);
    } else {
      UBYTE ubH = 0, ubS = 0, ubV = 0;
      colRGBToHSV(GetColor(), ubH, ubS, ubV);
      cc_slH = ubH;
      cc_slS = ubS;
      cc_slV = ubV;
    }
    // The member takes the colour when the drag ends: one change for the whole drag.
    Invalidate();
    return TRUE;
  }
  if (met == MET_LMOUSE_UP && cc_iEditedComponent >= 0) {
    // The capture is released only if this control still holds it; another control may have taken
    // it since.
    if (guiGetMouseCapture() == this) guiReleaseMouseCapture();
    cc_iEditedComponent = -1;
    StoreToData();
    return TRUE;
  }
  if (met == MET_REQUEST_INFOTIP) {
    guiRequestNodeInfoTip(this);
    return TRUE;
  }
  return guiIsPlainMouseEvent(met);
}

INDEX CColorControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.CopyColor")) {
    ClipboardColor() = GetColor();
    return 1;
  }
  // Paste writes the bound member with its notifications. On an unbound box only the shown colour
  // changes.
  if (idMessage == IDENT("Message.PasteColor")) {
    SetColor(ClipboardColor());
    StoreToData();
    Invalidate();
    return 1;
  }
  return CBaseControl::HandleMessage(idMessage);
}

void CColorControl::ApplyStyle(IDENT) {
  IBorderDecorator::Attach(guiGetNodeInterface(this), IDENT("ThinBorder"), FALSE, IDENT());
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
}

// The test is on size alone, so a member of another type but the same size is also read and
// written as a colour.
COLOR *CColorControl::BoundColor() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  if (!mp.IsValid() || mp.mp_pdtDataType->dt_slSize != SLONG(sizeof(COLOR))) return nullptr;
  return static_cast<COLOR *>(mp.mp_pObject);
}

void CColorControl::LoadFromData() {
  if (const COLOR *pcol = BoundColor()) SetColor(*pcol);
}

BOOL CColorControl::UpdateFromData() {
  // The packed colours are compared, so after the box's own store they are equal and the edited
  // HSV values are not derived again from RGB.
  const COLOR *pcol = BoundColor();
  // The box holds its colour while the user drags.
  if (pcol == nullptr || *pcol == GetColor() || cc_iEditedComponent >= 0) return FALSE;
  SetColor(*pcol);
  Invalidate();
  return TRUE;
}

void CColorControl::StoreToData() {
  COLOR *pcol = BoundColor();
  // An unbound box still shows the edited colour; there is just nothing to write or announce.
  if (pcol == nullptr) return;
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  *pcol = GetColor();
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

CString CColorControl::GetInfoTipText() const {
  CString str;
  // Opaque orange, for example, reads "RGBA: 255,128,0,255". When code names are forced on, the
  // packed value follows in hexadecimal.
  str.PrintF("RGBA: %1,%2,%3,%4", cc_slR, cc_slG, cc_slB, cc_slA);
  if (guiGetForceMDCodeNames()) str += strPrintF(" (%1)", fmtSpec(ULONG(GetColor()), "#08X"));
  return str;
}

BOOL CColorControl::OnCreateInfoTip() {
  // Remembers the colour that the tip's text was made from. OnUpdateInfoTip compares against it
  // and answers FALSE as soon as the colour has moved on.
  cc_colTip = GetColor();
  guiShowNodeInfoTip(this, GetInfoTipText(), nullptr);
  return TRUE;
}

BOOL CColorControl::OnUpdateInfoTip() { return GetColor() == cc_colTip; }

// ---- The spectrum -------------------------------------------------------------------------------------------

BOOL CColorSpectrumControl::OnPaint(CDrawPort *pdp) {
  const Box2l boxClient = guiGetClientBox(this);
  const SLONG W = boxClient.x1 - boxClient.x0, H = boxClient.y1 - boxClient.y0;
  // Without a bound record the field is still painted, with hue 0 and the cross at the lower left.
  CColorComponents *pccs = BoundComponents(this);
  CDrawFrame df(pdp);
  gfuFillCheckerboard(8, 0xFFFFFFFF, 0xFF7F7F7F);
  const SLONG slHue = pccs != nullptr ? pccs->cc_slH : 0;
  // Gives the colour at a point of the field, both fractions running from 0 to 1. It starts from
  // the record's hue with full saturation, value and alpha, and the two axes then replace their
  // own component. An axis set to R, G, B or none changes nothing.
  auto Corner = [&](FLOAT fx, FLOAT fy) {
    SLONG aslHSVA[4] = {slHue, 255, 255, 255};
    auto Put = [&](ColorComponent cc, FLOAT f) {
      const SLONG sl = Nearest(std::clamp(f, 0.0f, 1.0f) * 255.0f);
      if (cc == GUI_CC_S) aslHSVA[1] = sl;
      else if (cc == GUI_CC_V) aslHSVA[2] = sl;
      else if (cc == GUI_CC_A) aslHSVA[3] = sl;
      else if (cc == GUI_CC_H) aslHSVA[0] = sl;
    };
    Put(csc_ccX, fx);
    Put(csc_ccY, fy);
    return (colHSVToRGB(aslHSVA[0], aslHSVA[1], aslHSVA[2]) & 0x00FFFFFF) | (COLOR(aslHSVA[3]) << 24);
  };
  // Adding a half before rounding makes a cell at least a sixth of the area, so no strip stays
  // uncovered. A width of 100 gives cells of 17, and six of them span 102.
  const SLONG slCellW = Nearest(FLOAT(W) / 6.0f + 0.5f), slCellH = Nearest(FLOAT(H) / 6.0f + 0.5f);
  for (INDEX row = 0; row < 6; row++) {
    for (INDEX col = 0; col < 6; col++) {
      // Colours are blended between the corners of a cell, but hue does not run linearly in RGB.
      // With cuts at the sixths, a hue axis has its corners close to the pure primary and
      // secondary colours.
      const FLOAT fx0 = FLOAT(col) / 6.0f, fx1 = FLOAT(col + 1) / 6.0f;
      const FLOAT fy0 = FLOAT(row) / 6.0f, fy1 = FLOAT(row + 1) / 6.0f;
      // Row 0 is at the bottom.
      const FLOAT x0 = FLOAT(col * slCellW), y1 = FLOAT(H - row * slCellH);
      const Box3f box = {x0, y1 - FLOAT(slCellH), 0.0f, x0 + FLOAT(slCellW), y1, 0.0f};
      // The colours are passed for the upper left, upper right, lower left and lower right corner.
      // The upper corners take fy1 because the vertical fraction grows upwards.
      gfuFillRectangle(box, Corner(fx0, fy1), Corner(fx1, fy1), Corner(fx0, fy0), Corner(fx1, fy0));
    }
  }
  Frame(W, H);
  const FLOAT x = pccs != nullptr ? FLOAT(CColorComponents::GetComponent(*pccs, csc_ccX)) / 255.0f : 0.0f;
  const FLOAT y = pccs != nullptr ? FLOAT(CColorComponents::GetComponent(*pccs, csc_ccY)) / 255.0f : 0.0f;
  // The vertical axis is turned over: a component of 0 puts the cross at H and one of 255 at 1.
  const SLONG cx = SLONG(x * FLOAT(W - 1)), cy = SLONG(FLOAT(H) - y * FLOAT(H - 1));
  Line(FLOAT(cx - 5) + 0.5f, FLOAT(cy) + 0.5f, FLOAT(cx + 5) + 0.5f, FLOAT(cy) + 0.5f, 0xFFFFFFFF);
  Line(FLOAT(cx) + 0.5f, FLOAT(cy - 5) + 0.5f, FLOAT(cx) + 0.5f, FLOAT(cy + 5) + 0.5f, 0xFFFFFFFF);
  return TRUE;
}

void CColorSpectrumControl::SetFromPoint(const Vector2l &vPoint) {
  const Box2l boxClient = guiGetClientBox(this);
  const SLONG W = boxClient.x1 - boxClient.x0, H = boxClient.y1 - boxClient.y0;
  // An empty client area would divide by zero below.
  if (W <= 0 || H <= 0) return;
  const FLOAT fx = std::clamp(FLOAT(vPoint.x) / FLOAT(W), 0.0f, 1.0f);
  const FLOAT fy = std::clamp(FLOAT(vPoint.y) / FLOAT(H), 0.0f, 1.0f);
  CColorComponents::SetComponent(*bc_pdpDataPath, csc_ccX, Nearest(fx * 255.0f));
  // The top edge means 255. In a client of 200 by 100, the point 50, 25 sets the horizontal
  // component to 64 and the vertical one to 191. The two components are written as separate
  // changes, each with its own notifications.
  CColorComponents::SetComponent(*bc_pdpDataPath, csc_ccY, Nearest((1.0f - fy) * 255.0f));
  Invalidate();
}

BOOL CColorSpectrumControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (met == MET_LMOUSE_DOWN) {
    // If the capture is refused no drag starts, and the press goes on to the base class.
    if (!guiBeginMouseCapture(this, FALSE)) return CBaseControl::OnMouse(met, vPoint);
    csc_bDragging = TRUE;
    // The press itself already sets the colour. While the capture lasts, points outside the client
    // are clamped to its nearest edge.
    SetFromPoint(vPoint);
    return TRUE;
  }
  if (met == MET_MOUSE_MOVE && csc_bDragging) {
    SetFromPoint(vPoint);
    return TRUE;
  }
  if (met == MET_LMOUSE_UP && csc_bDragging) {
    if (guiGetMouseCapture() == this) guiReleaseMouseCapture();
    csc_bDragging = FALSE;
    return TRUE;
  }
  return CBaseControl::OnMouse(met, vPoint);
}

// ---- The slider ---------------------------------------------------------------------------------------------

BOOL CColorSliderControl::OnPaint(CDrawPort *pdp) {
  CColorComponents *pccs = BoundComponents(this);
  // The event counts as handled although nothing is drawn: without a component or a record there
  // is no bar to show.
  if (csl_ccComponent == GUI_CC_NONE || pccs == nullptr) return TRUE;
  const Box2l boxClient = guiGetClientBox(this);
  const SLONG W = boxClient.x1 - boxClient.x0;
  const SLONG m = csl_slMarkerWidth, hBar = csl_slBarHeight;
  // W - m is the divisor of the fraction below, so it must be positive.
  if (W <= m) return TRUE;
  CDrawFrame df(pdp);
  // The bar is inset by half a marker at both ends, which leaves room for the marker at the
  // extreme values. With a width of 265 and a marker of 10 it runs from 5 to 260, one pixel for
  // each step.
  for (SLONG x = m / 2; x <= W - m / 2; x++) {
    const FLOAT t = FLOAT(x - m / 2) / FLOAT(W - m);
    const COLOR col = SliderColor(csl_ccComponent, *pccs, t);
    if (csl_ccComponent == GUI_CC_A) {
      // Alpha is drawn over stripes 8 pixels wide, grey and white in turn, which fade out as the
      // alpha rises along the bar.
      const COLOR colBack = ((x / 8) % 2 == 0) ? 0xFF7F7F7F : 0xFFFFFFFF;
      const SLONG slA = SLONG(t * 255.0f);
      Line(FLOAT(x) + 0.5f, 0.0f, FLOAT(x) + 0.5f, FLOAT(hBar), colLerp(colBack, col, slA));
    } else {
      Line(FLOAT(x) + 0.5f, 0.0f, FLOAT(x) + 0.5f, FLOAT(hBar), col);
    }
  }
  Line(FLOAT(m / 2) + 0.5f, 0.5f, FLOAT(W - m / 2) + 0.5f, 0.5f, 0xFF000000);
  Line(FLOAT(m / 2) + 0.5f, FLOAT(hBar) - 0.5f, FLOAT(W - m / 2) + 0.5f, FLOAT(hBar) - 0.5f, 0xFFFFFFFF);
  // The left edge of the marker. With a width of 265 and a marker of 10, a value of 0 puts its tip
  // at 5 and a value of 255 at 260, the two ends of the bar.
  const SLONG vx = SLONG(FLOAT(CColorComponents::GetComponent(*pccs, csl_ccComponent)) / 255.0f * FLOAT(W - m));
  Line(FLOAT(vx + m / 2) + 0.5f, FLOAT(hBar) + 0.5f, FLOAT(vx) + 0.5f, FLOAT(hBar + csl_slMarkerHeight) + 0.5f,
       0xFF000000);
  Line(FLOAT(vx + m / 2) + 0.5f, FLOAT(hBar) + 0.5f, FLOAT(vx + m) + 0.5f,
       FLOAT(hBar + csl_slMarkerHeight) + 0.5f, 0xFF000000);
  Line(FLOAT(vx) + 0.5f, FLOAT(hBar + csl_slMarkerHeight) + 0.5f, FLOAT(vx + m) + 0.5f,
       FLOAT(hBar + csl_slMarkerHeight) + 0.5f, 0xFFFFFFFF);
  return TRUE;
}

void CColorSliderControl::SetFromPoint(const Vector2l &vPoint) {
  const Box2l boxClient = guiGetClientBox(this);
  const SLONG W = boxClient.x1 - boxClient.x0, m = csl_slMarkerWidth;
  if (W <= m) return;
  // The inverse of the fraction used in OnPaint, with the same inset, so the marker's tip lands
  // under the mouse. Points beyond the bar give 0 or 255.
  const FLOAT t = std::clamp(FLOAT(vPoint.x - m / 2) / FLOAT(W - m), 0.0f, 1.0f);
  CColorComponents::SetComponent(*bc_pdpDataPath, csl_ccComponent, Nearest(t * 255.0f));
  Invalidate();
}

BOOL CColorSliderControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  // A slider with nothing to edit takes no part in the mouse handling. This is tested for every
  // event, so a record that disappears during a drag stops the writing as well.
  if (csl_ccComponent == GUI_CC_NONE || BoundComponents(this) == nullptr) return CBaseControl::OnMouse(met, vPoint);
  if (met == MET_LMOUSE_DOWN) {
    if (!guiBeginMouseCapture(this, FALSE)) return CBaseControl::OnMouse(met, vPoint);
    csl_bDragging = TRUE;
    SetFromPoint(vPoint);
    return TRUE;
  }
  if (met == MET_MOUSE_MOVE && csl_bDragging) {
    SetFromPoint(vPoint);
    return TRUE;
  }
  // The release is consumed even when no drag is running, unlike in the spectrum.
  if (met == MET_LMOUSE_UP) {
    if (guiGetMouseCapture() == this) guiReleaseMouseCapture();
    csl_bDragging = FALSE;
    return TRUE;
  }
  return CBaseControl::OnMouse(met, vPoint);
}

// ---- The swatches -------------------------------------------------------------------------------------------

CMetaPointer CColorSwatchesControl::CSwatchSource::GetObject(INDEX i) {
  // Two steps of indexing: i selects an entry of ss_aiColors, and that entry is the position in
  // the palette. A bad index at either step gives an empty pointer.
  if (i < 0 || i >= ss_aiColors.Count() || ss_pcsc == nullptr) return CMetaPointer();
  const INDEX iColor = ss_aiColors[i];
  // The colour's address is taken now: the list may have grown since the path was made.
  CStaticStackArray<COLOR> &acol = ss_pcsc->GetColors();
  if (iColor < 0 || iColor >= acol.Count()) return CMetaPointer();
  return CMetaPointer("COLOR", &acol[iColor]);
}

// Both paths must exist before the body runs, because BuildDefaultPalette asks GetColors, which
// resolves the storage path.
CColorSwatchesControl::CColorSwatchesControl()
    : csc_pdpSecondary(memNew<CDataPath>()), csc_pdpStorage(memNew<CDataPath>()) {
  csc_ssSource.ss_pcsc = this;
  BuildDefaultPalette();
}

CColorSwatchesControl::~CColorSwatchesControl() {
  // Assigning an empty path takes the control off the source's list. Deleting the paths without
  // this would leave the sources with a pointer to a dead control.
  RebindPath(*csc_pdpSecondary, CDataPath());
  RebindPath(*csc_pdpStorage, CDataPath());
  memDelete(csc_pdpSecondary);
  csc_pdpSecondary = nullptr;
  memDelete(csc_pdpStorage);
  csc_pdpStorage = nullptr;
}

void CColorSwatchesControl::RebindPath(CDataPath &dpOwn, const CDataPath &dpNew) {
  // A copy first: the caller may hand in the path itself.
  const CDataPath dpCopy(dpNew);
  // The old root has to be told before the assignment, which overwrites the only reference to it.
  if (dpOwn.HasRoot()) dpOwn.GetRoot()->RemoveControl(this);
  dpOwn = dpCopy;
  if (dpOwn.HasRoot()) dpOwn.GetRoot()->AddControl(this);
}

void CColorSwatchesControl::OnDataSourceDestroyed(CDataSource *pds) {
  // When the storage goes away, GetColors falls back to the control's own list, so the picture
  // changes and needs a repaint. Losing the secondary path changes nothing visible.
  if (csc_pdpStorage->GetRoot() == pds) {
    RebindPath(*csc_pdpStorage, CDataPath());
    Invalidate();
  }
  if (csc_pdpSecondary->GetRoot() == pds) RebindPath(*csc_pdpSecondary, CDataPath());
  CBaseControl::OnDataSourceDestroyed(pds);
}

CStaticStackArray<COLOR> *CColorSwatchesControl::ResolveStorage() const {
  const CMetaPointer mp = csc_pdpStorage->Resolve(0);
  if (!mp.IsValid()) return nullptr;
  static const IDENT idList(CMetaTypeOf<CStaticStackArray<COLOR>>::Name());
  const CDataType *pdt = mp.mp_pdtDataType;
  // The exact array type is required, since the cast reinterprets the object: an array of another
  // element type must not pass as a list of colours.
  if (pdt->dt_eKind != DTT_STATICSTACKARRAY || pdt->dt_idName != idList) return nullptr;
  return static_cast<CStaticStackArray<COLOR> *>(mp.mp_pObject);
}

// The reference points either to the owner's list or to the control's own. It is fetched again
// after change hooks or a message box, because either may have changed what the storage path leads
// to.
CStaticStackArray<COLOR> &CColorSwatchesControl::GetColors() {
  CStaticStackArray<COLOR> *pacol = ResolveStorage();
  return pacol != nullptr ? *pacol : csc_acolColors;
}

BOOL CColorSwatchesControl::ColorsChanging() {
  // The control's own list has no owner to tell. The result is handed to ColorsChanged after the
  // edit.
  if (ResolveStorage() == nullptr) return FALSE;
  // Heard before the edit, so that the owner's pre-change hooks (an undo record) still see the old colours.
  CDataPath::PreChange(*csc_pdpStorage, 0);
  return TRUE;
}

void CColorSwatchesControl::ColorsChanged(BOOL bAnnounced) {
  Invalidate();
  // Uses the answer of ColorsChanging and does not resolve again, so a post-change goes out
  // exactly when a pre-change did, even if the edit altered the path's target.
  if (bAnnounced) CDataPath::PostChange(*csc_pdpStorage, 0);
}

// Produces 99 colours: 7 base colours, 24 greys, 20 steps between neighbouring base colours and 48
// tints and shades. It replaces the contents of whichever list is current and announces nothing,
// so callers wrap it in ColorsChanging and ColorsChanged.
void CColorSwatchesControl::BuildDefaultPalette() {
  static const COLOR acolBase[7] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF,
                                    0xFF0000FF, 0xFFFF00FF, 0xFFFFFFFF};
  CStaticStackArray<COLOR> &acol = GetColors();
  acol.Clear();
  for (COLOR col : acolBase) acol.Push(col);
  // Starts at 1 because white is already the last base colour. The first step is a factor of 11
  // and the last one, 255, is black.
  for (INDEX k = 1; k <= 24; k++) {
    acol.Push(colLerp(0xFFFFFFFF, 0xFF000000, Nearest(FLOAT(k) / 24.0f * 255.0f)));
  }
  // Gives 51, 102, 153 and 204 for j from 1 to 4. The ends 0 and 255 are left out because they
  // would repeat colours that the list already holds.
  const auto Factor = [](INDEX j) { return INDEX(Nearest(FLOAT(j) * 0.2f * 255.0f)); };
  for (INDEX i = 0; i < 5; i++) {
    for (INDEX j = 1; j <= 4; j++) acol.Push(colLerp(acolBase[i], acolBase[i + 1], Factor(j)));
  }
  for (INDEX i = 0; i < 6; i++) {
    for (INDEX j = 1; j <= 4; j++) acol.Push(colLerp(0xFFFFFFFF, acolBase[i], Factor(j)));
    for (INDEX j = 1; j <= 4; j++) acol.Push(colLerp(acolBase[i], 0xFF000000, Factor(j)));
  }
}

void CColorSwatchesControl::SetSwatches(const CDataPath &dpSecondary, const CStaticStackArray<COLOR> *pacol) {
  RebindPath(*csc_pdpSecondary, dpSecondary);
  // Passing the current list itself means that only the secondary path is new; assigning a list to
  // itself and announcing it would serve nothing.
  if (pacol != nullptr && pacol == &GetColors()) return;
  const BOOL bAnnounced = ColorsChanging();
  if (pacol == nullptr) {
    BuildDefaultPalette();
  } else {
    GetColors() = *pacol;
  }
  ColorsChanged(bAnnounced);
}

void CColorSwatchesControl::SetStorage(const CDataPath &dpStorage, const CStaticStackArray<COLOR> *pacol) {
  // The path is bound first, so that GetColors below already speaks of the new storage.
  RebindPath(*csc_pdpStorage, dpStorage);
  Invalidate();
  const CStaticStackArray<COLOR> &acol = GetColors();
  // The caller's list may be the stored one itself; a storage that keeps colours is left as it is. Only a
  // real change is announced: a mere look at the owner's palette must not mark the owner modified.
  if (pacol != nullptr && pacol == &acol) return;
  // An empty storage falls through and is filled with the default palette. A control without
  // storage gets its own list reset to it.
  if (pacol == nullptr && acol.Count() > 0 && ResolveStorage() != nullptr) return;
  const BOOL bAnnounced = ColorsChanging();
  if (pacol != nullptr) {
    GetColors() = *pacol;
  } else {
    BuildDefaultPalette();
  }
  ColorsChanged(bAnnounced);
}

void CColorSwatchesControl::ApplyStyle(IDENT) {
  IGuiNode *pin = guiGetNodeInterface(this);
  // The scroll decorator is attached only when its kind has been registered, so the palette also
  // works without it.
  if (guiFindObjectKind(IDENT("Decorator.Scroll")) != nullptr) IScrollDecorator::Attach(pin, SB_NEVER, SB_ALLWAYS, IDENT());
  IBorderDecorator::Attach(pin, IDENT("3DInBorder"), FALSE, IDENT());
}

BOOL CColorSwatchesControl::OnPaint(CDrawPort *pdp) {
  const Box2l boxClient = guiGetClientBox(this);
  // The painted size is kept because ColumnCount derives the columns from it. A click is thus
  // matched against the layout that is on the screen.
  csc_slPaintedWidth = boxClient.x1 - boxClient.x0;
  csc_slPaintedHeight = boxClient.y1 - boxClient.y0;
  CDrawFrame df(pdp);
  gfuClearDrawPort(0);
  const SLONG slCell = csc_slCellSize;
  const SLONG ctColumns = ColumnCount();
  const CStaticStackArray<COLOR> &acol = GetColors();
  for (INDEX i = 0; i < acol.Count(); i++) {
    const SLONG col = SLONG(i) % ctColumns, row = SLONG(i) / ctColumns;
    // The first pixel of each cell is left to the background as a grid line. With a cell size of
    // 12, the first colour covers 1 to 12 and the second 13 to 24.
    FillBox({slCell * col + 1, slCell * row + 1, slCell * col + slCell, slCell * row + slCell}, acol[i]);
  }
  return TRUE;
}

// Painting and hit-testing share it: a box narrower than one cell still shows (and picks) one column.
SLONG CColorSwatchesControl::ColumnCount() const { return std::max<SLONG>(1, csc_slPaintedWidth / csc_slCellSize); }

// Gives -1 to the left, above or right of the columns. Below the last colour the index is simply
// past the list, which OnMouse uses to append. With 8 columns of 12 pixels, the point 30, 15 is
// cell 10.
INDEX CColorSwatchesControl::CellAt(const Vector2l &vPoint) const {
  const SLONG ctColumns = ColumnCount();
  if (vPoint.x < 0 || vPoint.y < 0 || vPoint.x >= ctColumns * csc_slCellSize) return -1;
  return INDEX(ctColumns * (vPoint.y / csc_slCellSize) + vPoint.x / csc_slCellSize);
}

BOOL CColorSwatchesControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  const CMetaPointer mpOwn = bc_pdpDataPath->Resolve(0);
  // Without a resolvable member of its own the control swallows the event, so editing the palette
  // is blocked too.
  if (!mpOwn.IsValid()) return TRUE;
  CStaticStackArray<COLOR> &acol = GetColors();
  const INDEX iCell = CellAt(vPoint);
  const BOOL bExists = iCell >= 0 && iCell < acol.Count();
  const ULONG ulModifiers = guiGetModifierState();
  const BOOL bCtrl = (ulModifiers & KEY_MOD_CTRL) != 0;
  // Ctrl with the left button deletes the colour. The return keeps the pick below from taking the
  // colour that has just moved into the freed cell.
  if ((met == MET_LMOUSE_DOWN || met == MET_LMOUSE_DOWN2X) && bCtrl) {
    if (bExists) {
      const BOOL bAnnounced = ColorsChanging();
      GetColors().Delete(iCell);
      ColorsChanged(bAnnounced);
    }
    return TRUE;
  }
  if (met == MET_LMOUSE_DOWN2X && bExists) {
    // The source is made to name just the clicked swatch, and the picker receives a path to it.
    // The picker therefore edits the palette entry itself and not the control's bound member.
    csc_ssSource.ss_aiColors.Clear();
    csc_ssSource.ss_aiColors.Push(iCell);
    csc_ssSource.MarkChanged();
    if (PickHook() != nullptr) PickHook()(CDataPath(&csc_ssSource));
  } else if (met == MET_LMOUSE_DOWN && iCell >= acol.Count()) {
    const BOOL bAnnounced = ColorsChanging();
    // The new white swatch goes to the end of the list, whichever free place was clicked. If that
    // place was the very next cell, the pick below finds it there and takes the white.
    GetColors().Push(0xFFFFFFFF);
    ColorsChanged(bAnnounced);
  } else if (met == MET_MMOUSE_DOWN) {
    if (guiRunMessageBox("Reset all colors ...", "Are you sure that you want to reset all colors to defaults?",
                         MBF_OKCANCEL | MBF_QUESTION_IMG, MBF_CANCEL) == MBF_OK) {
      const BOOL bAnnounced = ColorsChanging();
      BuildDefaultPalette();
      ColorsChanged(bAnnounced);
    }
  }
  // The button held over a colour picks it, into the own member (left) or the secondary one (right).
  // The question may have run a loop in which the storage's owner changed; the list is found again.
  CStaticStackArray<COLOR> &acolNow = GetColors();
  const INDEX iNow = CellAt(vPoint);
  if (iNow < 0 || iNow >= acolNow.Count()) return TRUE;
  const COLOR col = acolNow[iNow];
  const CDataPath *pdp = nullptr;
  // Any event with a button held gets this far, moves included, so dragging across the palette
  // picks as it goes. The button state was read at the start of the method, and with both buttons
  // held the left one wins.
  if (ulModifiers & MOD_LEFT_BUTTON) pdp = bc_pdpDataPath;
  else if (ulModifiers & MOD_RIGHT_BUTTON) pdp = csc_pdpSecondary;
  if (pdp == nullptr) return TRUE;
  const CMetaPointer mp = pdp->Resolve(0);
  if (!mp.IsValid() || mp.mp_pdtDataType->dt_slSize != SLONG(sizeof(COLOR))) return TRUE;
  // An equal colour is not written again, so moving about within one cell does not announce a
  // change at each event.
  if (*static_cast<COLOR *>(mp.mp_pObject) == col) return TRUE;
  CDataPath::PreChange(*pdp, 0);
  *static_cast<COLOR *>(mp.mp_pObject) = col;
  CDataPath::PostChange(*pdp, 0);
  return TRUE;
}

// ---- The kinds ----------------------------------------------------------------------------------------------

namespace {

// One instance for each class gives the plain function pointers that the table below needs.
template <class T> CGuiObject *CreateOf() { return memNew<T>(); }
IGuiObject *CreateBaseInterface() { return memNew<IBaseControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}
INDEX ControlTypeInitNothing(IDENT) { return 1; }

} // namespace

void guiRegisterColorControlKinds() {
  const struct {
    const char *strKind;
    FCreateGuiObject pfCreate;
  } aKinds[] = {
      {"Control.Color", &CreateOf<CColorControl>},
      {"Control.ColorSpectrum", &CreateOf<CColorSpectrumControl>},
      {"Control.ColorSlider", &CreateOf<CColorSliderControl>},
      {"Control.Swatches", &CreateOf<CColorSwatchesControl>},
  };
  // The four kinds differ only in name and create function; they share the plain base interface. A
  // new colour control needs just one more row in the table.
  for (const auto &k : aKinds) {
    guiRegisterObjectKind(IDENT(k.strKind), IDENT("Control.Base"), k.pfCreate, &CreateBaseInterface,
                          &InitializeNothing, nullptr, &ClassInitNothing);
    guiRegisterControlType(IDENT(k.strKind), IDENT("Control.Base"), k.pfCreate, &ControlTypeInitNothing, nullptr);
  }
}

SVC_DECLARE_SERVICE(ColorControls, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterColorControlKinds, nullptr);
