/*
 * Lets one held view fill the holder and later puts everything back. MaximizeView and RestoreViews
 * share the maximised view's pointer and its saved rectangle, which mean something only together.
 */
#include "editor/ViewHolderControl.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CViewHolderControl, CBaseControl, 1, 0)
MD_END_CLASS();

CViewHolderControl::~CViewHolderControl() { vhc_cbcViews.Clear(); }

void CViewHolderControl::ApplyStyle(IDENT) {
  if (guiFindObjectKind(IDENT("Decorator.Scroll")) != nullptr) {
    IScrollDecorator::Attach(guiGetNodeInterface(this), SB_ONDEMAND, SB_ONDEMAND, IDENT());
  }
}

namespace {

void Relayout(CViewHolderControl *pvhc) {
  guiQueueResize(pvhc);
  guiQueueRepaint(pvhc);
  // The view under the cursor changed without the mouse moving.
  guiWakeWindowUnderMouse();
}

} // namespace

void CViewHolderControl::MaximizeView(CBaseControl *pbcView) {
  if (pbcView == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Must come before the rectangle is read below: maximising the same view twice would otherwise
  // save the full-size box as the one to return to.
  if (vhc_pbcMaximizedView != nullptr) RestoreViews();
  for (INDEX i = 0; i < vhc_cbcViews.Count(); i++) {
    if (vhc_cbcViews[i] != pbcView) guiHideNode(vhc_cbcViews[i]);
  }
  vhc_pbcMaximizedView = pbcView;
  vhc_rcRelPhysicalRect = pbcView->gn_pgnp->gnp_rcRelative;
  guiSetRelativeBoxLegacy(pbcView, 0, 0, 300000, 300000);
  Relayout(this);
}

void CViewHolderControl::RestoreViews() {
  CBaseControl *pbcMaximized = vhc_pbcMaximizedView;
  if (pbcMaximized == nullptr) return;
  for (INDEX i = 0; i < vhc_cbcViews.Count(); i++) {
    // The maximised view was never hidden, so only the others are shown.
    if (vhc_cbcViews[i] != pbcMaximized) guiShowNode(vhc_cbcViews[i]);
  }
  guiSetRelativeRect(pbcMaximized, vhc_rcRelPhysicalRect);
  // Cleared so that a second call returns early and does not apply an old rectangle.
  vhc_pbcMaximizedView = nullptr;
  Relayout(this);
}
