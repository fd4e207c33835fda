/*
 * Shows a gradient found through a data path and edits it in place with the mouse and a context
 * menu. Each operation resolves the path again through GetGradient and does nothing when that
 * gives null. A left press starts a drag that works on a private copy, and every move writes the
 * copy back to the live gradient until the release ends the edit. Menu items and the double click
 * act on a stored context point instead of the current pointer. Changes to the data are noticed by
 * comparing it with a second copy in OnIdle.
 */
#include "gui/valuecontrols/GradientControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStateCache.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/Captures.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiObject.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"
#include "gui/commondialogs/ColorPicker.h"
#include "gui/core/EventControllers.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuPanel.h"
#include "gui/panels/MenuAugment.h"
#include "gui/valuecontrols/ValueMenus.h"
#include "gui/valuecontrols/ValueControlKinds.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CGradientControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The cast is unchecked; ApplyStyle passes this function only together with a CGradientControl.
void FillGradientMenu(CBaseControl *pbc, IMenuPanel *pimp) { static_cast<CGradientControl *>(pbc)->FillContextMenu(pimp); }

CGuiObject *CreateGradientControl() { return memNew<CGradientControl>(); }

void Line(FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1, COLOR col) {
  gfuDrawLine(Vector3f{fX0, fY0, 0.0f}, Vector3f{fX1, fY1, 0.0f}, col, GFU_LINE_SOLID);
}

// An outline through pixel centres.
void Outline(SLONG slL, SLONG slT, SLONG slR, SLONG slB, COLOR col) {
  const FLOAT fL = FLOAT(slL) + 0.5f, fT = FLOAT(slT) + 0.5f, fR = FLOAT(slR) + 0.5f, fB = FLOAT(slB) + 0.5f;
  Line(fL, fT, fR, fT, col);
  Line(fR, fT, fR, fB, col);
  Line(fR, fB, fL, fB, col);
  Line(fL, fB, fL, fT, col);
}

// The column of a ratio in a row of the width, within a range that an integer holds.
SLONG ColumnOf(FLOAT fRatio, SLONG slWidth) {
  // A NaN ratio fails the comparison with itself and gives column 0. The clamp comes before the
  // cast because converting a double that an integer cannot hold is undefined. Ratio 0.5 in a
  // width of 64 gives column 32.
  const DOUBLE d = DOUBLE(slWidth) * fRatio;
  if (!(d == d)) return 0;
  return SLONG(std::clamp(d, -1.0e9, 1.0e9));
}

} // namespace

CGradientControl::CGradientControl() { bc_ulControlFlags |= 0x8; }

void CGradientControl::ApplyStyle(IDENT) {
  gc_slHalfWidth = 2;
  gc_bDragging = FALSE;
  IBorderDecorator::Attach(guiGetNodeInterface(this), IDENT("Thin3DBorder"), FALSE, IDENT());
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
  const IDENT idMenu("Menu.Default");
  if (IMenuAugment *pima = vcAddControlMenu(this, idMenu, &FillGradientMenu)) {
    pima->AddAutoSpawnEvent(0, MET_RMOUSE_DOWN, idMenu);
    pima->AddAutoSpawnEvent(0, MET_RMOUSE_DOWN2X, idMenu);
    pima->EnableAutoSpawn(idMenu);
  }
}

CGradient *CGradientControl::GetGradient() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  // The type must be CGradient exactly; a path to any other type counts as no gradient.
  if (!mp.IsValid() || mp.mp_pdtDataType != CGradient::mdGetStaticType()) return nullptr;
  return static_cast<CGradient *>(mp.mp_pObject);
}

SLONG CGradientControl::ClientWidth() { return guiGetClientBox(this).GetWidth(); }

BOOL CGradientControl::HitTestKeyFrame(const Vector2l &vPoint, INDEX &iKey) {
  const CGradient *pgrad = GetGradient();
  if (pgrad == nullptr) return FALSE;
  const SLONG slWidth = ClientWidth();
  for (INDEX i = 0; i < pgrad->grad_ackfColorKeyFrames.Count(); i++) {
    const SLONG slColumn = ColumnOf(pgrad->grad_ackfColorKeyFrames[i].ckf_fRatio, slWidth);
    // With a half width of 2, a key at column 32 is hit from x 28 to 36. Only x is tested, and
    // where markers overlap the lower index wins.
    if (slColumn - gc_slHalfWidth - 2 <= vPoint.x && vPoint.x <= slColumn + gc_slHalfWidth + 2) {
      iKey = i;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CGradientControl::GetRatioAndColorAt(const Vector2l &vPoint, FLOAT &fRatio, COLOR &col) {
  const CGradient *pgrad = GetGradient();
  const Box2l box = guiGetClientBox(this);
  if (pgrad == nullptr || vPoint.y < 0 || vPoint.y > box.GetHeight() || box.GetWidth() <= 0) return FALSE;
  // Clamping x pins a pointer left or right of the control to ratio 0 or 1, so only leaving at the
  // top or bottom makes this fail. In a width of 64, x 16 gives 0.25 and x 90 gives 1.
  fRatio = FLOAT(std::clamp(vPoint.x, SLONG(0), box.GetWidth())) / FLOAT(box.GetWidth());
  col = pgrad->GetColor(fRatio);
  return TRUE;
}

BOOL CGradientControl::FindKeyFrameColorPath(INDEX iKey, CDataPath &dpOut) {
  CDataPath dpKeys;
  if (!bc_pdpDataPath->AppendMember(dpKeys, "grad_ackfColorKeyFrames")) return FALSE;
  CStaticStackArray<CDataPath *> apdp;
  dpKeys.GetChildren(apdp);
  BOOL bFound = FALSE;
  if (iKey >= 0 && iKey < apdp.Count()) bFound = apdp[iKey]->AppendMember(dpOut, "ckf_colColor");
  // The child paths belong to this function, so the colour path is built into dpOut before they
  // are deleted.
  guiDeleteDataPathArray(apdp);
  return bFound;
}

// Each start needs its matching end, with the change to the gradient between the two.
void CGradientControl::AnnounceStart() { CDataPath::PreChange(*bc_pdpDataPath, 0); }
void CGradientControl::AnnounceEnd() { CDataPath::PostChange(*bc_pdpDataPath, 0); }

BOOL CGradientControl::InsertKeyAtContextPoint() {
  FLOAT fRatio;
  COLOR col;
  if (!GetRatioAndColorAt(gc_vContextPoint, fRatio, col)) return FALSE;
  AnnounceStart();
  // GetGradient cannot be null here, since GetRatioAndColorAt has just succeeded on the same path.
  GetGradient()->AddKey(fRatio, col);
  AnnounceEnd();
  guiQueueRepaint(this);
  return TRUE;
}

BOOL CGradientControl::DeleteKeyAtContextPoint() {
  INDEX iKey;
  CGradient *pgrad = GetGradient();
  if (pgrad == nullptr || !HitTestKeyFrame(gc_vContextPoint, iKey)) return FALSE;
  // A gradient without keys has no colour to give: the last key stays.
  if (pgrad->grad_ackfColorKeyFrames.Count() <= 1) return FALSE;
  AnnounceStart();
  pgrad->grad_ackfColorKeyFrames.Delete(iKey);
  AnnounceEnd();
  guiQueueRepaint(this);
  return TRUE;
}

BOOL CGradientControl::PickColorAtContextPoint() {
  INDEX iKey;
  CDataPath dpColor;
  if (GetGradient() == nullptr || !HitTestKeyFrame(gc_vContextPoint, iKey)) return FALSE;
  if (!FindKeyFrameColorPath(iKey, dpColor)) return FALSE;
  guiPickColor(dpColor);
  return TRUE;
}

void CGradientControl::FillContextMenu(IMenuPanel *pimp) {
  // The point is stored while the menu is being filled, because the pointer will have moved onto
  // an item by the time its message arrives.
  gc_vContextPoint = guiRootToClient(this, guiGetMousePosition());
  INDEX iKey;
  if (!HitTestKeyFrame(gc_vContextPoint, iKey)) {
    pimp->AddMessageItem("&Insert key frame", this, IDENT("Message.InsertKeyFrame"), nullptr, IDENT());
    return;
  }
  pimp->AddMessageItem("&Delete key frame", this, IDENT("Message.DeleteKeyFrame"), nullptr, IDENT());
  pimp->AddMessageItem("&Pick color", this, IDENT("Message.PickColor"), nullptr, IDENT());
}

INDEX CGradientControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.InsertKeyFrame")) {
    InsertKeyAtContextPoint();
    return TRUE;
  }
  if (idMessage == IDENT("Message.DeleteKeyFrame")) {
    DeleteKeyAtContextPoint();
    return FALSE;
  }
  if (idMessage == IDENT("Message.PickColor")) {
    PickColorAtContextPoint();
    return FALSE;
  }
  return CBaseControl::HandleMessage(idMessage);
}

BOOL CGradientControl::OnIdle() {
  const CGradient *pgrad = GetGradient();
  // UpdateFromData does nothing, so this comparison is what catches edits made elsewhere. The copy
  // is renewed here and not in OnPaint, so each difference queues one repaint.
  if (pgrad != nullptr && !pgrad->IsEqual(gc_gradPainted)) {
    guiQueueRepaint(this);
    gc_gradPainted = *pgrad;
  }
  return TRUE;
}

BOOL CGradientControl::OnPaint(CDrawPort *pdp) {
  const CGradient *pgrad = GetGradient();
  if (pgrad == nullptr) return TRUE;
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  const SLONG slWidth = pdp->GetWidth();
  const SLONG slHeight = pdp->GetHeight();
  gfuBeginDrawPort(pdp, TRUE);
  gfuFillCheckerboard(slHeight / 2 + 1, 0xFFFFFFFF, 0xFF7F7F7F);
  // Without keys there is no colour to draw: the checkerboard alone shows the empty gradient.
  if (pgrad->grad_ackfColorKeyFrames.Count() > 0) {
    for (SLONG x = 0; x < slWidth; x++) {
      const COLOR col = pgrad->GetColor(FLOAT(x) / FLOAT(slWidth));
      // Each column is one vertical line through the pixel centres, blended so that the
      // checkerboard shows through colours that are not opaque.
      Line(FLOAT(x) + 0.5f, 0.5f, FLOAT(x) + 0.5f, FLOAT(slHeight) + 0.5f, col);
    }
  }
  for (const CColorKeyFrame &ckf : pgrad->grad_ackfColorKeyFrames) {
    SLONG slColumn = ColumnOf(ckf.ckf_fRatio, slWidth);
    // Markers near the ends are pushed inwards: a key at ratio 0 moves from column 0 to 2, and its
    // white frame starts at column 0 instead of -2.
    slColumn = std::max(slColumn, gc_slHalfWidth);
    slColumn = std::min(slColumn, slWidth - gc_slHalfWidth);
    Outline(slColumn - gc_slHalfWidth + 1, 2, slColumn + gc_slHalfWidth - 1, slHeight - 3, 0xFF000000);
    Outline(slColumn - gc_slHalfWidth, 1, slColumn + gc_slHalfWidth, slHeight - 2, 0xFFFFFFFF);
  }
  gfuPopDrawPort();
  return TRUE;
}

void CGradientControl::DragTo(CGradient &grad, const Vector2l &vPoint) {
  // The working copy always holds the dragged key, even while the live gradient lacks it. That is
  // how the key returns with its colour when the pointer comes back.
  CStaticStackArray<CColorKeyFrame> &ackf = gc_gradDrag.grad_ackfColorKeyFrames;
  if (gc_iDraggedKey < 0 || gc_iDraggedKey >= ackf.Count()) return;
  FLOAT fRatio;
  COLOR colThere;
  if (GetRatioAndColorAt(vPoint, fRatio, colThere)) {
    const COLOR col = ackf[gc_iDraggedKey].ckf_colColor;
    ackf.Delete(gc_iDraggedKey);
    // AddKey may put the key at another position, so the index is taken anew for the next move.
    gc_iDraggedKey = gc_gradDrag.AddKey(fRatio, col);
    grad = gc_gradDrag;
  } else if (grad.grad_ackfColorKeyFrames.Count() >= 2) {
    grad = gc_gradDrag;
    grad.grad_ackfColorKeyFrames.Delete(gc_iDraggedKey);
  }
}

BOOL CGradientControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  CGradient *pgrad = GetGradient();
  switch (met) {
  case MET_LMOUSE_DOWN: {
    // The capture keeps moves and the release coming to this control after the pointer has left
    // it, which DragTo relies on.
    if (!guiBeginMouseCapture(this, FALSE)) return FALSE;
    if (pgrad == nullptr) return guiIsPlainMouseEvent(met);
    INDEX iKey;
    if (HitTestKeyFrame(vPoint, iKey)) {
      AnnounceStart();
      gc_gradDrag = *pgrad;
      gc_iDraggedKey = iKey;
      gc_bDragging = TRUE;
    } else {
      FLOAT fRatio;
      COLOR col;
      if (GetRatioAndColorAt(vPoint, fRatio, col)) {
        AnnounceStart();
        gc_iDraggedKey = pgrad->AddKey(fRatio, col);
        // The copy is taken after the insertion, so it contains the new key at the dragged index
        // and the same press can go on to move it.
        gc_gradDrag = *pgrad;
        gc_bDragging = TRUE;
      }
    }
    guiQueueRepaint(this);
    return TRUE;
  }
  case MET_LMOUSE_UP:
    // Only a press that began a drag announced a start, so only then is an end due.
    if (gc_bDragging) AnnounceEnd();
    gc_bDragging = FALSE;
    if (guiIsMouseCaptured()) guiReleaseMouseCapture();
    return guiIsPlainMouseEvent(met);
  case MET_LMOUSE_DOWN2X:
    if (guiIsMouseCaptured()) guiReleaseMouseCapture();
    // PickColorAtContextPoint reads the stored point, so the click position has to go there first.
    gc_vContextPoint = vPoint;
    PickColorAtContextPoint();
    return TRUE;
  case MET_RMOUSE_DOWN:
  case MET_RMOUSE_DOWN2X:
    // The menu augment opens "Menu.Default" on the same press.
    return TRUE;
  case MET_MOUSE_MOVE:
    if (gc_bDragging && pgrad != nullptr) DragTo(*pgrad, vPoint);
    guiQueueRepaint(this);
    return guiIsPlainMouseEvent(met);
  default:
    return guiIsPlainMouseEvent(met);
  }
}

void guiRegisterGradientControlKind() {
  // The link leads from the data type to the kind name, and the next call ties that name to the
  // factory; both must use the same name.
  guiRegisterControlLink(IDENT("CGradient"), IDENT("Control.Gradient"));
  vcRegisterControlKind("Control.Gradient", &CreateGradientControl, nullptr);
}

SVC_DECLARE_SERVICE(GradientControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterGradientControlKind, nullptr);
