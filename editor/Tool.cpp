/*
 * Gives the base tool its lifetime, its property source and its on-screen label, and registers it
 * with its enums in the meta system. The constructor makes a router that refers back to the tool,
 * and the destructor first takes the tool out of the drag adapters, then deletes what it owns. The
 * property source is made late and then kept, so each property tree filled for the tool shares it.
 * The label is painted in two steps: toolGetLabelLayout turns the text size into a box, and
 * PaintLabel fills, frames and letters it.
 */
#include "editor/Tool.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/ToolDataDrag.h"
#include "editor/ToolsHandler.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/controls/ObjectListDataSource.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/PaintingPrimitives.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(ToolType)
  MD_VALUE(TT_ACTION, "Action")
  MD_VALUE(TT_COMMAND, "Command")
  MD_VALUE(TT_MODIFIER, "Modifier")
MD_END_ENUM();

MD_BEGIN_ENUM(ToolFlags)
  MD_VALUE(TLF_ACTIVE, "Tool is active")
MD_END_ENUM();

MD_BEGIN_CLASS(CTool, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(tl_ulFlags, "1").Type("ToolFlags")
  MD_MEMBER(tl_idIdentifier, "2")
  MD_MEMBER(tl_pcmdhCommandHandler, "3")
  MD_MEMBER(tl_pcrCommandRouter, "4")
MD_END_CLASS();

namespace {

// Reads the handler through the virtual getter at the time of the call. CreateTool sets the
// handler field only after the constructor has made the router, so a value taken during
// construction would be null.
CCommandHandler *ToolHandlerOfRouter(void *pvData) {
  return pvData != nullptr ? static_cast<CTool *>(pvData)->GetCommandHandler() : nullptr;
}

const char *const LABEL_FONT = "Font.Default_Normal";
// The label's frame is a fixed colour, not a skin colour: it stays readable whatever the skin does to blues.
const COLOR LABEL_FRAME_COLOR = 0xFF00007F;
const SLONG LABEL_RIGHT_MARGIN = 6; // from the draw port's right edge to the text's right end
const SLONG LABEL_TOP = 4;          // the text's top
const SLONG LABEL_PADDING = 2;      // between the text and the frame, on every side

} // namespace

CTool::CTool() : tl_pcrCommandRouter(guiCreateCommandRouter(this, nullptr, &ToolHandlerOfRouter, nullptr)) {}

CTool::~CTool() {
  // The drag adapters hold plain pointers to the tool, so they must let go before its memory does.
  edForgetToolInDataDrag(this);
  guiDestroyCommandRouter(tl_pcrCommandRouter);
  tl_pcrCommandRouter = nullptr;
  if (tl_pdsProperties != nullptr) memDelete(tl_pdsProperties);
  tl_pdsProperties = nullptr;
}

CDataSource *CTool::GetPropertySource() {
  if (tl_pdsProperties == nullptr) {
    tl_pdsProperties = memNew<CObjectListDataSource>();
    tl_pdsProperties->Add(this);
  }
  return tl_pdsProperties;
}

void CTool::FillProperties(CGuiNode *pgnHolder) {
  if (pgnHolder == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDataSource *pds = GetPropertySource();
  const SLONG aslWhole[4] = {0, 0, 300000, 300000};
  CBaseControl *pbc = guiCreateControlLegacy(pgnHolder, IDENT("Control.MetaTree"), aslWhole, IDENT());
  if (pbc == nullptr) return; // reported by the creation
  guiControlSetDataPath(CGuiObject::GetInterface(pbc), pds, IDENT());
}

// The text is aligned to the right, so a longer name grows to the left. With a width of 800 and a
// text of 100 by 14, the text starts at 694, 4 and the box runs from 692, 2 to 796, 20. A null
// text is measured as an empty one.
CToolLabelLayout toolGetLabelLayout(const char *strText, SLONG slDrawPortWidth) {
  const Vector2l vSize = guiGetTextExtent(strText != nullptr ? strText : "", IDENT(LABEL_FONT));
  CToolLabelLayout tll;
  tll.tll_slTextX = slDrawPortWidth - LABEL_RIGHT_MARGIN - vSize.x;
  tll.tll_slTextY = LABEL_TOP;
  tll.tll_slX0 = tll.tll_slTextX - LABEL_PADDING;
  tll.tll_slY0 = LABEL_TOP - LABEL_PADDING;
  tll.tll_slX1 = slDrawPortWidth - LABEL_RIGHT_MARGIN + LABEL_PADDING;
  tll.tll_slY1 = LABEL_TOP + vSize.y + LABEL_PADDING;
  return tll;
}

BOOL CTool::PaintLabel(CDrawPort *pdp) {
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return TRUE;
  }
  // A default tool that leads without an action tool paints no label, since only the action slot
  // is compared.
  if (edGetActionTool() != this) return TRUE;
  const char *strText = tl_idIdentifier.ConstData();
  const CToolLabelLayout tll = toolGetLabelLayout(strText, pdp->GetWidth());
  const Box2l box{tll.tll_slX0, tll.tll_slY0, tll.tll_slX1, tll.tll_slY1};
  guiFillRect(pdp, IDENT("ToolTipBackgroundColor"), &box);
  CDrawPort dpFrame = pdp->GetSubDrawPort(box);
  gfuBeginDrawPort(&dpFrame, TRUE);
  // Four one-pixel bands, so that every corner pixel is the frame's.
  const FLOAT fW = FLOAT(box.GetWidth()), fH = FLOAT(box.GetHeight());
  // These coordinates are local to the box's own draw port, so they start at 0. For a box of 104
  // by 18 the bottom band covers row 17 and the right band column 103.
  const Box3f aboxEdges[4] = {{0, 0, 0, fW, 1, 0}, {0, fH - 1, 0, fW, fH, 0}, {0, 0, 0, 1, fH, 0}, {fW - 1, 0, 0, fW, fH, 0}};
  for (const Box3f &boxEdge : aboxEdges) {
    gfuFillRectangle(boxEdge, LABEL_FRAME_COLOR, LABEL_FRAME_COLOR, LABEL_FRAME_COLOR, LABEL_FRAME_COLOR);
  }
  gfuPopDrawPort();
  guiDrawText(pdp, tll.tll_slTextX, tll.tll_slTextY, IDENT(LABEL_FONT), strText, IDENT("Color.Blue_Dark"), TRUE);
  return TRUE;
}
