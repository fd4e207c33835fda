/*
 * Draws an etched frame whose top edge is broken by a caption, and makes it available as an object
 * kind. OnPaint does the main work: it measures the caption, derives its left end from the
 * alignment, strokes doubled lines around the gap and then writes the text into it. SetCaption
 * only stores the text and invalidates, so the gap is measured afresh when the frame is next
 * painted. The service at the end carries the registration function that names the factories.
 */
#include "gui/controls/FrameControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(FrameTextAlignment)
  MD_VALUE(FTA_LEFT, "Left")
  MD_VALUE(FTA_CENTER, "Center")
  MD_VALUE(FTA_RIGHT, "Right")
MD_END_ENUM();

MD_BEGIN_CLASS(CFrameControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IFrameControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

CFrameControl::CFrameControl()
    : fc_idFont("Font.Default_Normal"), fc_idTextColor("Color.Text_Normal"), fc_strCaption("Control.Frame"),
      fc_eTextAlignment(FTA_LEFT) {}

void CFrameControl::SetCaption(const CString &strCaption) {
  // Setting the same text again ends here and causes no repaint.
  if (fc_strCaption == strCaption) return;
  fc_strCaption = strCaption;
  Invalidate();
}

namespace {

constexpr COLOR COL_FRAME_GREY = 0xFF808080;
constexpr COLOR COL_FRAME_WHITE = 0xFFFFFFFF;

// Between pixel centres; the far end's pixel is not drawn.
void Line(SLONG slX0, SLONG slY0, SLONG slX1, SLONG slY1, COLOR col) {
  gfuDrawLine(Vector3f{FLOAT(slX0) + 0.5f, FLOAT(slY0) + 0.5f, 0.0f},
              Vector3f{FLOAT(slX1) + 0.5f, FLOAT(slY1) + 0.5f, 0.0f}, col, GFU_LINE_SOLID);
}

} // namespace

BOOL CFrameControl::OnPaint(CDrawPort *pdp) {
  const SLONG slW = guiGetDrawPortWidth(pdp);
  const SLONG slH = guiGetDrawPortHeight(pdp);
  const SLONG slTW = guiGetTextWidth(fc_strCaption.ConstData(), fc_idFont);
  const SLONG slTH = guiGetTextHeight(fc_strCaption.ConstData(), fc_idFont);
  SLONG slX = 0;
  switch (fc_eTextAlignment) {
  case FTA_LEFT: slX = 10; break;
  // In a frame 200 wide, a caption 50 wide starts at 10 on the left, at (200 - 50) * 0.5 = 75 in
  // the centre and at 200 - 50 - 10 = 140 on the right.
  case FTA_CENTER: slX = SLONG(FLOAT(slW - slTW) * 0.5f); break;
  case FTA_RIGHT: slX = slW - slTW - 10; break;
  default: slX = 0; break;
  }
  // The text is drawn from y 0, so half its height puts the edge through its middle: a height of
  // 13 gives row 6.
  const SLONG slTY = slTH / 2;

  gfuBeginDrawPort(pdp, TRUE);
  // The top edge in two pieces, leaving the caption's gap.
  Line(0, slTY, slX - 2, slTY, COL_FRAME_GREY);
  Line(1, slTY + 1, slX - 3, slTY + 1, COL_FRAME_WHITE);
  // With slX 10 and a text 50 wide, the grey pieces cover columns 0 to 7 and resume at 62, which
  // leaves two clear columns on either side of the text.
  Line(slX + slTW + 2, slTY, slW - 1, slTY, COL_FRAME_GREY);
  Line(slX + slTW + 3, slTY + 1, slW - 2, slTY + 1, COL_FRAME_WHITE);
  // Left.
  Line(0, slTY, 0, slH, COL_FRAME_GREY);
  Line(1, slTY + 1, 1, slH - 1, COL_FRAME_WHITE);
  // Bottom.
  Line(1, slH - 1, slW - 1, slH - 1, COL_FRAME_WHITE);
  Line(2, slH - 2, slW - 2, slH - 2, COL_FRAME_GREY);
  // Right.
  Line(slW - 1, slTY, slW - 1, slH, COL_FRAME_WHITE);
  Line(slW - 2, slTY + 1, slW - 2, slH - 1, COL_FRAME_GREY);
  gfuPopDrawPort();

  guiDrawText(pdp, slX, 0, fc_idFont, fc_strCaption.ConstData(), fc_idTextColor, TRUE);
  return TRUE;
}

namespace {

CGuiObject *CreateFrame() { return memNew<CFrameControl>(); }
IGuiObject *CreateFrameInterface() { return memNew<IFrameControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

} // namespace

void guiRegisterFrameControlKind() {
  guiRegisterObjectKind(IDENT("Control.Frame"), IDENT("Control.Base"), &CreateFrame, &CreateFrameInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(FrameControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterFrameControlKind, nullptr);
