#include "gui/core/SplitterNode.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/AuxiliaryNodes.h"
#include "gui/core/Captures.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EventControllers.h"
#include "gui/core/IdentifierAugment.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"

#include <algorithm>
#include <cmath>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CSplitterNode, CGuiNode, 1, MDO_CREATABLE)
  MD_MEMBER(sn_fRatio, "1")
  MD_MEMBER(sn_gndDirection, "2")
  MD_MEMBER(sn_bPreserveData, "3").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(ISplitterNode, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CPersistentSplitterData, CCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(psd_fRatio, "1")
MD_END_CLASS();

namespace {

const IDENT &SplitterKind() {
  static const IDENT s_id("Node.Splitter");
  return s_id;
}

// Only one node holds the mouse capture at a time, so one drag state serves every splitter. Desktop
// coordinates.
struct SplitterDrag {
  Vector2l sd_vStart{0, 0};
  FLOAT sd_fStartRatio = 0.5f;
};
SplitterDrag &Drag() {
  static SplitterDrag s_sd;
  return s_sd;
}

CSplitterNode *SplitterOf(ISplitterNode *pisn) {
  CGuiObject *pgo = pisn != nullptr ? IGuiObject::GetObject(pisn) : nullptr;
  return guiIsOfClass(pgo, CSplitterNode::mdGetStaticType()) ? static_cast<CSplitterNode *>(pgo) : nullptr;
}

// The bar's thickness, in pixels along the axis it moves on.
constexpr SLONG SN_BAR_THICKNESS = 2;

// The ratios at which the bar lies wholly inside a parent of the given extent in both of its places: laid out
// it ends at the ratio, during a drag it begins there. So a drag stops one bar's thickness short of either
// side, where the bar can still be grabbed, now and after a restart lays it out from the stored ratio. These
// lie within 0 to 1, the bounds of a stored ratio on reading; a parent too thin for two bars keeps it in the
// middle.
FLOAT ReachableRatio(FLOAT fRatio, SLONG slExtent) {
  const FLOAT fLow = std::min(FLOAT(SN_BAR_THICKNESS) / FLOAT(slExtent), 0.5f);
  const FLOAT fHigh = std::max(FLOAT(slExtent - SN_BAR_THICKNESS) / FLOAT(slExtent), 0.5f);
  return std::clamp(fRatio, fLow, fHigh);
}

CGuiObject *CreateSplitter() { return memNew<CSplitterNode>(); }
IGuiObject *CreateSplitterInterface() { return memNew<ISplitterNode>(); }

// The four-way cursor stands until the first layout replaces it with the one of the direction.
void InitializeSplitter(IDENT, IGuiObject *pgoi) {
  if (guiGetCursorAugment(static_cast<ISplitterNode *>(pgoi)->GetNode(), IDENT("Cursor.SizeAll")) == nullptr) {
    DBG_CODEGUARD_ONCE();
  }
}

void ClassInitSplitter() { guiRegisterColor(IDENT("Color.Splitter"), 0xFFD4D0C8); }

// The splitter's stored record; null when there is none (or no holder, which the lookup reports).
CPersistentSplitterData *FindRecord(IDENT idPersistent) {
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  if (pcdh == nullptr) return nullptr;
  return static_cast<CPersistentSplitterData *>(
      guiFindCustomData(pcdh, CPersistentSplitterData::mdGetStaticType(), idPersistent));
}

} // namespace

SVC_DECLARE_SERVICE(SplitterNode, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterSplitterNodeKind, nullptr);

void guiRegisterSplitterNodeKind() {
  // Every start, not only the kind's first registration: a restarted GUI has fresh colour preferences.
  ClassInitSplitter();
  if (guiFindObjectKind(SplitterKind()) != nullptr) return;
  guiRegisterObjectKind(SplitterKind(), IDENT(), &CreateSplitter, &CreateSplitterInterface, &InitializeSplitter,
                        nullptr, &ClassInitSplitter);
}

void CSplitterNode::LayOut() {
  // The bar ends at the ratio; its far side follows its near side.
  if (sn_gndDirection == GND_VERTICAL) {
    guiSetRelativeRect(this, CGNodeRect(CGNCFixed(0), CGNCRatio(sn_fRatio, -SN_BAR_THICKNESS, GNCM_LOGICAL),
                                        CGNCGlued(0), CGNCTarget(nullptr, GNS_TOP, SN_BAR_THICKNESS)));
  } else {
    guiSetRelativeRect(this, CGNodeRect(CGNCRatio(sn_fRatio, -SN_BAR_THICKNESS, GNCM_LOGICAL), CGNCFixed(0),
                                        CGNCTarget(nullptr, GNS_LEFT, SN_BAR_THICKNESS), CGNCGlued(0)));
  }
  ICursorAugment *pica = guiFindCursorAugment(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pica->PopCursor();
  pica->PushCursor(IDENT(sn_gndDirection == GND_VERTICAL ? "Cursor.SizeNS" : "Cursor.SizeWE"));
}

void CSplitterNode::StoreRatio() {
  const IDENT idPersistent = guiResolveNodeIdent(this);
  if (idPersistent.IsEmpty()) return;
  // The holder is asked for anew: while preserving is forbidden each request replaces it.
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  if (pcdh == nullptr) return;
  auto *ppsd = static_cast<CPersistentSplitterData *>(
      guiFindCustomData(pcdh, CPersistentSplitterData::mdGetStaticType(), idPersistent));
  if (ppsd == nullptr) {
    ppsd = memNew<CPersistentSplitterData>();
    if (!guiAddCustomData(pcdh, ppsd, idPersistent)) {
      memDeleteObject(ppsd);
      return;
    }
  }
  ppsd->psd_fRatio = sn_fRatio;
}

void CSplitterNode::RestoreRatio() {
  const IDENT idPersistent = guiResolveNodeIdent(this);
  if (idPersistent.IsEmpty()) return;
  const CPersistentSplitterData *ppsd = FindRecord(idPersistent);
  if (ppsd == nullptr) return;
  // The record comes from the profile's preference file: a damaged one must not place the bar at infinity,
  // nor outside the parent where no drag can reach it again.
  if (!std::isfinite(ppsd->psd_fRatio)) return;
  sn_fRatio = std::clamp(ppsd->psd_fRatio, 0.0f, 1.0f);
  LayOut();
}

BOOL CSplitterNode::OnPaint(CDrawPort *pdp) {
  guiFillRect(pdp, IDENT("Color.Splitter"), nullptr);
  return TRUE;
}

BOOL CSplitterNode::IsDragging() { return guiIsMouseCaptured() && guiGetMouseCapture() == this; }

BOOL CSplitterNode::DragTo(const Vector2l &vMouse) {
  CGNodeRect &rc = gn_pgnp->gnp_rcRelative;
  for (INDEX iSide = 0; iSide < 4; iSide++) {
    if (rc.GetSide(iSide) != nullptr) continue;
    switch (iSide) {
    case 0: DBG_CODEGUARD_ONCE(); break;
    case 1: DBG_CODEGUARD_ONCE(); break;
    case 2: DBG_CODEGUARD_ONCE(); break;
    default: DBG_CODEGUARD_ONCE(); break;
    }
    return FALSE;
  }
  CGuiNode *pgnParent = gn_pgnp->gnp_pgnParent;
  const Vector2l vLogical = pgnParent != nullptr ? guiGetLogicalSize(pgnParent) : Vector2l{0, 0};
  const BOOL bHorizontal = sn_gndDirection == GND_HORIZONTAL;
  const SLONG slExtent = bHorizontal ? vLogical.x : vLogical.y;
  // No extent along the axis (no parent, or a parent not laid out yet) gives no ratio: the bar stays where
  // it is rather than taking an infinite or undefined place into the stored layout.
  if (slExtent <= 0 || slExtent == GN_INVALID_VECTOR.x) return TRUE;
  const SLONG slMoved = bHorizontal ? vMouse.x - Drag().sd_vStart.x : vMouse.y - Drag().sd_vStart.y;
  // The formula alone lets the mouse carry the bar past the parent's side, where no later drag can reach it.
  const FLOAT fRatio = (FLOAT(slMoved) + Drag().sd_fStartRatio * FLOAT(slExtent)) / FLOAT(slExtent);
  sn_fRatio = ReachableRatio(fRatio, slExtent);
  // During the drag the bar's near side lies at the ratio itself, 2 pixels past where laying out puts it.
  if (bHorizontal) rc.SetLeft(CGNCRatio(sn_fRatio, 0, GNCM_LOGICAL));
  else rc.SetTop(CGNCRatio(sn_fRatio, 0, GNCM_LOGICAL));
  if (pgnParent != nullptr) guiInvalidateNodeLayout(pgnParent);
  StoreRatio();
  return TRUE;
}

BOOL CSplitterNode::OnMouse(MouseEventType met, Vector2l &vPoint) {
  switch (met) {
  case MET_LMOUSE_DOWN:
    if (!guiCaptureMouse(this, FALSE)) return CGuiNode::OnMouse(met, vPoint);
    Drag().sd_vStart = guiGetMousePosition();
    Drag().sd_fStartRatio = sn_fRatio;
    return TRUE;
  case MET_LMOUSE_UP:
    if (!IsDragging()) return CGuiNode::OnMouse(met, vPoint);
    guiReleaseMouseCapture();
    return TRUE;
  case MET_MOUSE_MOVE:
    // Moves while another node holds the capture, or none does, are no drag.
    if (!IsDragging()) return TRUE;
    return DragTo(guiGetMousePosition());
  default: return CGuiNode::OnMouse(met, vPoint);
  }
}

#define SN_RESOLVE(psn)                                                                                        \
  CSplitterNode *psn = SplitterOf(pisn);                                                                       \
  if (psn == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return;                                                                                                    \
  }

void ISplitterNode::SetRatio(ISplitterNode *pisn, FLOAT fRatio) {
  SN_RESOLVE(psn);
  psn->sn_fRatio = fRatio;
  psn->LayOut();
}

void ISplitterNode::SetDirection(ISplitterNode *pisn, GNodeDirection gnd) {
  SN_RESOLVE(psn);
  psn->sn_gndDirection = gnd;
  psn->LayOut();
}

void ISplitterNode::RestoreRatio(ISplitterNode *pisn) {
  SN_RESOLVE(psn);
  psn->RestoreRatio();
}

ISplitterNode *guiCreateSplitter(CGuiNode *pgnParent, FLOAT fRatio, GNodeDirection gnd, IDENT idIdentifier) {
  ISplitterNode *pisn = guiCreateAuxiliaryNodeOf<ISplitterNode>(SplitterKind(), pgnParent, idIdentifier,
                                                                [&](ISplitterNode *pi) {
                                                                  ISplitterNode::SetDirection(pi, gnd);
                                                                  ISplitterNode::SetRatio(pi, fRatio);
                                                                });
  if (pisn == nullptr) DBG_CODEGUARD_ONCE();
  return pisn;
}
