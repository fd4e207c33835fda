#include "gui/commondialogs/CommonDialog.h"

#include "core/base/CodeGuard.h"
#include "engine/gfx/TextOutput.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<CCommonDialog *> &RunningDialogs() {
  static std::vector<CCommonDialog *> s_apcdl;
  return s_apcdl;
}

} // namespace

CCommonDialog *guiGetRunningCommonDialog() { return RunningDialogs().empty() ? nullptr : RunningDialogs().back(); }

BOOL CCommonDialog::RunModal(const CGNodeRect &rcHost, const CString &strCaption) {
  if (Create(rcHost, strCaption, IDENT(), CDL_CREATION_FLAGS, IDENT("Panel.Base"), nullptr) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CGuiNode *pgnHost = GetHost();
  if (cdl_vClientSize.x > 0 && cdl_vClientSize.y > 0) {
    // The size of the frame around the client box is read off the host's boxes, which a host made over an
    // empty box does not have yet: it gets room first.
    if (guiGetClientBox(pgnHost).GetWidth() <= 0 || guiGetClientBox(pgnHost).GetHeight() <= 0) {
      SetBox(Box2l{0, 0, cdl_vClientSize.x + 100, cdl_vClientSize.y + 100});
      guiProcessResizeQueue();
    }
    SetClientSize(cdl_vClientSize.x, cdl_vClientSize.y);
    // The new size reaches the absolute box only when the resize queue runs.
    guiProcessResizeQueue();
    const Box2l boxAbsolute = guiGetAbsoluteBox(pgnHost);
    Box2l boxCentred;
    guiGetCenteredBox(boxCentred, boxAbsolute.GetWidth(), boxAbsolute.GetHeight());
    // Centring an odd difference would widen the box by a pixel: it keeps the size it asked for.
    boxCentred.x1 = boxCentred.x0 + boxAbsolute.GetWidth();
    boxCentred.y1 = boxCentred.y0 + boxAbsolute.GetHeight();
    SetBox(boxCentred);
  }
  Activate();
  DoModalListed();
  return TRUE;
}

void CCommonDialog::DoModalListed() {
  ListRunning();
  DoModal();
  UnlistRunning();
}

void CCommonDialog::ListRunning() { RunningDialogs().push_back(this); }

void CCommonDialog::UnlistRunning() {
  std::vector<CCommonDialog *> &apcdl = RunningDialogs();
  const auto it = std::find(apcdl.rbegin(), apcdl.rend(), this);
  if (it != apcdl.rend()) apcdl.erase(std::next(it).base());
}

Vector2f guiGetDialogTextExtent(const char *strText) {
  CFontInstance *pfi = guiGetFont(IDENT("Font.Default_Normal"));
  if (pfi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0.0f, 0.0f};
  }
  return gfuGetTextExtent(strText == nullptr ? "" : strText, pfi);
}
