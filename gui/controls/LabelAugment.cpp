/*
 * Adds a text label beside any node. On attaching, the augment gives the node a holder decorator
 * with a label control inside; UpdateLabel later finds both by their identifiers, sets the text
 * and fits the holder to it. The setters of ILabelAugment change the fields of CLabelAugment and
 * then call UpdateLabel. A la_slSize of -1 means that the holder follows the measured text, while
 * other values are used as they are.
 */
#include "gui/controls/LabelAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/controls/LabelControl.h"
#include "gui/core/Decorators.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CLabelAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(la_bAutoCaption, "1").Type("BOOL")
  MD_MEMBER(la_slSize, "2")
  MD_MEMBER(la_strCaption, "3")
  MD_MEMBER(la_gnsSide, "4")
MD_END_CLASS();
MD_BEGIN_CLASS(ILabelAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The identifier is built on first use, so it is ready even for a caller that runs before this
// file's other statics are set up.
const IDENT &LabelKind() {
  static const IDENT s_id("Augment.Label");
  return s_id;
}
// These two names are the only link between OnAttachNode, which creates the nodes, and
// UpdateLabel, which searches for them; no pointers are kept.
const char *const LABEL_HOLDER = "Ident.LabelAugment_LabelHolder";
const char *const LABEL_CONTROL = "Ident.LabelAugment_LabelControl";
// Room between the measured text and the node.
const SLONG LABEL_PADDING = 6;

CLabelAugment *LabelOf(ILabelAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CLabelAugment::mdGetStaticType()) ? static_cast<CLabelAugment *>(pgo) : nullptr;
}

CGuiObject *CreateLabelAugment() { return memNew<CLabelAugment>(); }
IGuiObject *CreateLabelInterface() { return memNew<ILabelAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartLabelAugment() { guiRegisterLabelAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(LabelAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartLabelAugment, nullptr);

CLabelAugment::CLabelAugment() { goa_idIdentifier = LabelKind(); }

void CLabelAugment::OnAttachNode(CGuiNode *pgn) {
  CGNAugment::OnAttachNode(pgn);
  // Starts on the left with size 0, so the label takes no room until UpdateLabel has sized it.
  IHolderDecorator *pihd = IHolderDecorator::Attach(guiGetNodeInterface(pgn), GNS_LEFT, 0, IDENT(LABEL_HOLDER));
  if (pihd == nullptr) return;
  // Zero distance on all four sides, with right and bottom glued to the parent, keeps the label
  // control as large as its holder.
  const CGNodeRect rcFullParent(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0));
  guiCreateLabelControl(pihd->GetNode(), rcFullParent, IDENT(LABEL_CONTROL));
  guiMoveNodeInOrder(pihd->GetNode(), GUI_ORDER_FRONT);
}

void CLabelAugment::UpdateLabel() {
  CGuiNode *pgn = gna_pgnNode;
  IHolderDecorator *pihd =
      pgn == nullptr ? nullptr : IHolderDecorator::Find(guiGetNodeInterface(pgn), IDENT(LABEL_HOLDER), 0);
  ILabelControl *pilc = pihd == nullptr ? nullptr : guiFindChildInterface(pihd->GetNode(), IDENT(LABEL_CONTROL), 0);
  ICaptionAugment *picaLabel = pilc == nullptr ? nullptr : ICaptionAugment::Find(pilc->GetNode());
  // Each lookup above passes a null on, so a failure at any step ends here, reported once, before
  // anything has been changed.
  if (picaLabel == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }

  CString strText = la_strCaption;
  // The automatic caption copies the node's own caption as it is now; a later change there shows
  // only after another UpdateLabel.
  if (la_bAutoCaption) {
    ICaptionAugment *picaNode = ICaptionAugment::Find(pgn);
    strText = picaNode != nullptr ? picaNode->GetCaption() : CString("no label");
  }
  // Comes before the measuring below, as GetTextSize works on the text the caption augment holds.
  picaLabel->SetCaption(strText);

  SLONG slSize = la_slSize;
  if (la_slSize == -1) {
    const Vector2l vExtent = picaLabel->GetTextSize();
    // The text is aligned towards the node: right for a label on the left side, left for one on
    // the right. These sides need a width, the others a height: a text of 40 by 13 gives 40 + 6 =
    // 46 at the side, or 13 + 6 = 19 above or below.
    switch (IHolderDecorator::GetSide(pihd)) {
    case GNS_LEFT:
      pilc->SetAlignment(LTA_RIGHT);
      slSize = vExtent.x + LABEL_PADDING;
      break;
    case GNS_RIGHT:
      pilc->SetAlignment(LTA_LEFT);
      slSize = vExtent.x + LABEL_PADDING;
      break;
    default:
      pilc->SetAlignment(LTA_CENTER);
      slSize = vExtent.y + LABEL_PADDING;
      break;
    }
  }
  IHolderDecorator::SetSize(pihd, slSize);
}

void ILabelAugment::SetCaption(const char *strCaption) {
  CLabelAugment *pla = LabelOf(this);
  if (pla == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Null counts as an empty text. An explicit caption, even an empty one, also ends the automatic
  // copying from the node.
  pla->la_strCaption = strCaption != nullptr ? strCaption : "";
  pla->la_bAutoCaption = FALSE;
  if (pla->la_slSize == -1) pla->UpdateLabel();
}

void ILabelAugment::SetSize(SLONG slSize) {
  CLabelAugment *pla = LabelOf(this);
  if (pla == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pla->la_slSize = slSize;
  pla->UpdateLabel();
}

ILabelAugment *guiFindLabelAugment(CGuiNode *pgn) {
  return static_cast<ILabelAugment *>(guiFindAugmentOfKind(pgn, LabelKind(), ILabelAugment::mdGetStaticType()));
}

ILabelAugment *guiAttachLabelAugment(CGuiNode *pgn, const char *strCaption, SLONG slSize) {
  ILabelAugment *pi =
      static_cast<ILabelAugment *>(guiCreateAugmentOfKind(pgn, LabelKind(), ILabelAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  // The size is known before the text: a first text measured under the default size would leave a label of
  // fixed size right-aligned instead of in the label's own alignment.
  CLabelAugment *pla = LabelOf(pi);
  if (pla != nullptr) pla->la_slSize = slSize;
  pi->SetCaption(strCaption);
  // For a fixed size this call is the one that brings the text into the label, since SetCaption
  // updates only under -1.
  pi->SetSize(slSize);
  guiCompleteObject(pi);
  return pi;
}

void guiRegisterLabelAugmentKind() {
  // Makes repeated calls harmless, so the kind can be registered by hand before or after the
  // service has started.
  if (guiFindObjectKind(LabelKind()) != nullptr) return;
  guiRegisterObjectKind(LabelKind(), IDENT("Augment.Base"), &CreateLabelAugment, &CreateLabelInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
