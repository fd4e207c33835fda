/*
 * Draws a fraction as a filled box with a caption across it. SetProgress limits the value, stores
 * it in the control and queues a repaint; OnPaint later turns it into a box and draws the caption
 * twice, the second time clipped to that box, so the text changes colour exactly at the edge of
 * the fill. New bars come from the registered kind, whose callbacks make the control, its
 * interface, its caption and its border.
 */
#include "gui/controls/ProgressControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiObject.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeAlign.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"

#include <cmath>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CProgressControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(pc_fProgress, "1")
  MD_MEMBER(pc_gndDirection, "2").Type("GNodeDirection")
MD_END_CLASS();

MD_BEGIN_CLASS(IProgressControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &ProgressColor() {
  static const IDENT id("Color.ProgressBar");
  return id;
}
const IDENT &TextNormal() {
  static const IDENT id("Color.Text_Normal");
  return id;
}
const IDENT &TextInverted() {
  static const IDENT id("Color.Text_Inverted");
  return id;
}

CProgressControl *ProgressOf(IProgressControl *pi) {
  if (pi == nullptr) return nullptr;
  return guiIsOfClass(pi->goi_pgo, CProgressControl::mdGetStaticType()) ? static_cast<CProgressControl *>(pi->goi_pgo)
                                                                         : nullptr;
}

CGuiObject *CreateProgress() { return memNew<CProgressControl>(); }
IGuiObject *CreateProgressInterface() { return memNew<IProgressControl>(); }

void InitializeProgress(IDENT, IGuiObject *pgoi) {
  CGuiNode *pgn = static_cast<IGuiNode *>(pgoi)->GetNode();
  // The caption starts empty. Without the augment the bar still works, because OnPaint looks it up
  // each time and skips the text when there is none.
  ICaptionAugment *pica = ICaptionAugment::Attach(pgn, "");
  if (pica != nullptr) {
    CGNodeAlign gna;
    gna.gna_gnah = GNAH_CENTER;
    gna.gna_gnav = GNAV_CENTER;
    pica->SetAlignment(gna);
  }
  IBorderDecorator::Attach(static_cast<IGuiNode *>(pgoi), IDENT("Thin3DBorder"), FALSE, IDENT());
}

void RegisterProgressColor() { guiRegisterColor(ProgressColor(), 0xFF0A246A); }

} // namespace

// A bar of 200 by 16 at 0.25 fills 50 by 16, or 200 by 4 when vertical. At 0.57f the width is 113,
// not 114, since the FLOAT lies just below 0.57 and the product is cut, not rounded.
Box2l guiGetProgressFillBox(SLONG slWidth, SLONG slHeight, FLOAT fProgress, GNodeDirection gnd) {
  // Truncation toward zero, in double so that a wide bar at 1.0 is not a pixel short.
  if (gnd == GND_VERTICAL) return Box2l{0, 0, slWidth, SLONG(DOUBLE(slHeight) * DOUBLE(fProgress))};
  return Box2l{0, 0, SLONG(DOUBLE(slWidth) * DOUBLE(fProgress)), slHeight};
}

BOOL CProgressControl::OnPaint(CDrawPort *pdp) {
  const Box2l boxFill = guiGetProgressFillBox(pdp->GetWidth(), pdp->GetHeight(), pc_fProgress, pc_gndDirection);
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica != nullptr) pica->PaintCaptionEx(pdp, TextNormal(), IDENT(), FALSE);
  // An empty fill box would clip nothing away on some renderers: there is nothing to draw in it anyway.
  if (boxFill.GetWidth() > 0 && boxFill.GetHeight() > 0) {
    // The clip is what limits both the fill and the second caption, as neither call is given the
    // fill box. Push and pop must stay paired.
    guiPushClipRect(boxFill);
    guiFillRect(pdp, ProgressColor(), nullptr);
    if (pica != nullptr) pica->PaintCaptionEx(pdp, TextInverted(), IDENT(), FALSE);
    guiPopClipRect();
  }
  return TRUE;
}

IProgressControl *CProgressControl::Create(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Control.Progress"));
  // The registered kind decides which classes are made, so the interface and the object are both
  // checked before the casts; a wrong pair is destroyed.
  if (pgoi == nullptr || !guiIsOfClass(pgoi, IProgressControl::mdGetStaticType()) ||
      !guiIsOfClass(pgoi->goi_pgo, CProgressControl::mdGetStaticType())) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IProgressControl *pipc = static_cast<IProgressControl *>(pgoi);
  guiInitializeObject(pipc);
  CGuiNode *pgn = pipc->GetNode();
  guiPreInitializeNode(pgn);
  pipc->SetParent(pgnParent);
  pipc->SetIdent(idIdentifier);
  pipc->SetRelativeRect(rc);
  guiInitializeNode(pgn);
  guiCompleteObject(pipc);
  return pipc;
}

void IProgressControl::SetProgress(FLOAT fProgress) {
  CProgressControl *ppc = ProgressOf(this);
  if (ppc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A NaN fails both comparisons of the clamp and would pass through it, and it would then differ
  // from the stored value on every call.
  if (std::isnan(fProgress)) fProgress = 0.0f;
  fProgress = fProgress < 0.0f ? 0.0f : (fProgress > 1.0f ? 1.0f : fProgress);
  // Compared after the clamp, so 1.5 given to a full bar queues no repaint.
  if (fProgress == ppc->pc_fProgress) return;
  ppc->pc_fProgress = fProgress;
  guiQueueRepaint(ppc);
}

void guiRegisterProgressControlKind() {
  // Every start, not only the kind's first registration: a restarted GUI has fresh colour preferences.
  RegisterProgressColor();
  if (guiFindObjectKind(IDENT("Control.Progress")) != nullptr) return;
  guiRegisterObjectKind(IDENT("Control.Progress"), IDENT("Control.Base"), &CreateProgress, &CreateProgressInterface,
                        &InitializeProgress, nullptr, &RegisterProgressColor);
}

SVC_DECLARE_SERVICE(ProgressControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterProgressControlKind, nullptr);
