/*
 * Paints a heading between groups of controls and takes its height from the skin. OnPaint fills
 * the optional background and then places the caption, while GetPreferredHeight looks up the value
 * named by gsc_idGroupSeparatorSize. That value has to exist before a separator is measured, so
 * the registration function provides a default ahead of registering the kind. Fonts and colours
 * are held as identifiers and passed on at each paint.
 */
#include "gui/controls/GroupSeparatorControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinRegistries.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CGroupSeparatorControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(gsc_idActiveNormalFont, "1")
  MD_MEMBER(gsc_idActiveNormalTextColor, "2")
  MD_MEMBER(gsc_idActiveNormalBackColor, "3")
  MD_MEMBER(gsc_idGroupSeparatorSize, "4")
  MD_MEMBER(gsc_strCaption, "5")
MD_END_CLASS();
MD_BEGIN_CLASS(IGroupSeparatorControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

// The background colour is not set here and so stays empty, which means a new separator paints
// only its caption.
CGroupSeparatorControl::CGroupSeparatorControl()
    : gsc_idActiveNormalFont("Font.Default_Normal"), gsc_idActiveNormalTextColor("Color.Text_Normal"),
      gsc_idGroupSeparatorSize("Value.GroupSeparator_Size"), gsc_strCaption("") {}

void CGroupSeparatorControl::SetCaption(const CString &strCaption) {
  if (gsc_strCaption == strCaption) return;
  gsc_strCaption = strCaption;
  Invalidate();
}

// Looked up on each call and not cached; 22.8 would give 22.
SLONG CGroupSeparatorControl::GetPreferredHeight() { return SLONG(guiGetValue(gsc_idGroupSeparatorSize)); }

BOOL CGroupSeparatorControl::OnPaint(CDrawPort *pdp) {
  if (gsc_idActiveNormalBackColor != IDENT()) guiFillRect(pdp, gsc_idActiveNormalBackColor, nullptr);
  // The background is already painted at this point, so a separator without a caption still shows
  // its colour and reports TRUE.
  if (gsc_strCaption.Length() == 0) return TRUE;
  const SLONG slW = guiGetDrawPortWidth(pdp);
  const SLONG slH = guiGetDrawPortHeight(pdp);
  const SLONG slTW = guiGetTextWidth(gsc_strCaption.ConstData(), gsc_idActiveNormalFont);
  const SLONG slTH = guiGetTextHeight(gsc_strCaption.ConstData(), gsc_idActiveNormalFont);
  // In a box of 200 by 22, a text of 60 by 13 starts at x 70 and y 22 - 13 - 1 = 8. It fills rows
  // 8 to 20 and leaves one row free below.
  guiDrawText(pdp, SLONG(FLOAT(slW - slTW) * 0.5f), slH - slTH - 1, gsc_idActiveNormalFont,
              gsc_strCaption.ConstData(), gsc_idActiveNormalTextColor, TRUE);
  return TRUE;
}

namespace {

CGuiObject *CreateSeparator() { return memNew<CGroupSeparatorControl>(); }
IGuiObject *CreateSeparatorInterface() { return memNew<IGroupSeparatorControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

} // namespace

void guiRegisterGroupSeparatorControlKind() {
  // A value registered earlier wins, and calling this again does not reset it.
  if (guiFindValue(IDENT("Value.GroupSeparator_Size")) == nullptr) {
    guiRegisterValue(IDENT("Value.GroupSeparator_Size"), 22.0f);
  }
  guiRegisterObjectKind(IDENT("Control.GroupSeparator"), IDENT("Control.Base"), &CreateSeparator,
                        &CreateSeparatorInterface, &InitializeNothing, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(GroupSeparatorControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterGroupSeparatorControlKind,
                    nullptr);
