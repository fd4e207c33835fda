/*
 * Draws a two-tone line in one of two directions and registers an object kind for each direction,
 * both built on the same class. The kind's name travels from registration through
 * InitializeSeparator into ApplyStyle, which turns it into sc_stType. OnPaint and the preferred
 * sizes read that field, and until a style sets it the separator counts as horizontal.
 */
#include "gui/controls/SeparatorControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(SeparatorType)
  MD_VALUE(ST_HORIZONTAL, "Horizontal")
  MD_VALUE(ST_VERTICAL, "Vertical")
MD_END_ENUM();

MD_BEGIN_CLASS(CSeparatorControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(sc_stType, "1").Label("Type")
  MD_MEMBER(sc_idSeparatorColor1, "2")
  MD_MEMBER(sc_idSeparatorColor2, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(ISeparatorControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

CSeparatorControl::CSeparatorControl()
    : sc_idSeparatorColor1("Separator.Color1"), sc_idSeparatorColor2("Separator.Color2") {}

void CSeparatorControl::ApplyStyle(IDENT idStyle) {
  if (idStyle == IDENT("Control.Separator_Vertical")) {
    sc_stType = ST_VERTICAL;
  } else if (idStyle == IDENT("Control.Separator_Horizontal")) {
    sc_stType = ST_HORIZONTAL;
  }
}

// Integer halves put the first line at the middle and the second one unit further on: a horizontal
// separator in a box 100 by 6 draws at y = 3 and y = 4, from x = 0 to 100.
BOOL CSeparatorControl::OnPaint(CDrawPort *pdp) {
  const SLONG w = guiGetDrawPortWidth(pdp);
  const SLONG h = guiGetDrawPortHeight(pdp);
  if (sc_stType == ST_HORIZONTAL) {
    guiDrawLine(pdp, 0, h / 2, w, h / 2, sc_idSeparatorColor1);
    guiDrawLine(pdp, 0, h / 2 + 1, w, h / 2 + 1, sc_idSeparatorColor2);
  } else {
    guiDrawLine(pdp, w / 2, 0, w / 2, h, sc_idSeparatorColor1);
    guiDrawLine(pdp, w / 2 + 1, 0, w / 2 + 1, h, sc_idSeparatorColor2);
  }
  return FALSE;
}

namespace {

CGuiObject *CreateSeparator() { return memNew<CSeparatorControl>(); }
IGuiObject *CreateSeparatorInterface() { return memNew<ISeparatorControl>(); }
// Every creation path gets the kind's direction, not only those that apply the style themselves.
void InitializeSeparator(IDENT idKind, IGuiObject *pigo) {
  CGuiObject *pgo = pigo == nullptr ? nullptr : IGuiObject::GetObject(pigo);
  // The class test must precede the cast, because ApplyStyle writes a CSeparatorControl member.
  if (guiIsOfClass(pgo, CSeparatorControl::mdGetStaticType())) static_cast<CSeparatorControl *>(pgo)->ApplyStyle(idKind);
}
void ClassInitNothing() {}

} // namespace

void guiRegisterSeparatorControlKinds() {
  // These names must match the ones ApplyStyle compares with; a kind spelled differently would
  // keep the default horizontal direction.
  for (const char *strKind : {"Control.Separator_Horizontal", "Control.Separator_Vertical"}) {
    guiRegisterObjectKind(IDENT(strKind), IDENT("Control.Base"), &CreateSeparator, &CreateSeparatorInterface,
                          &InitializeSeparator, nullptr, &ClassInitNothing);
  }
}

SVC_DECLARE_SERVICE(SeparatorControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterSeparatorControlKinds, nullptr);
