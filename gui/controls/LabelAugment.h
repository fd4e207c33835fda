#pragma once
// The label augment ("Augment.Label") puts a text label beside its node: a holder decorator
// ("Ident.LabelAugment_LabelHolder") takes a strip on the node's left and holds a label control
// ("Ident.LabelAugment_LabelControl") that fills it. The strip is either of a fixed size or, with size -1,
// measured from the text (its width plus 6, the text right-aligned against the node).
//
//   guiAttachLabelAugment(pgnField, "Shortcut:", 110);   // a column of labelled fields, 110 pixels wide
//
// The holder and the label belong to the node's decoration and go with the node. The kind lives with the
// controls because it makes a label control.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeCoordinates.h"

class CLabelAugment : public CGNAugment {
  MD_DECLARE_CLASS(CLabelAugment)
public:
  BOOL la_bAutoCaption = FALSE; // show the node's own caption ("no label" without one) instead of la_strCaption
  SLONG la_slSize = -1;         // the strip's extent; -1 measures it from the text
  CString la_strCaption;
  GNodeSide la_gnsSide = GNS_LEFT; // kept with the data: the strip lies where its holder was made (left)

  CLabelAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  // Shows the text in the label and sizes the strip.
  void UpdateLabel();
};

class ILabelAugment : public IGNAugment {
  MD_DECLARE_CLASS(ILabelAugment)
public:
  // A null or foreign interface is reported once per call site and changes nothing.
  // The text is shown at once while the strip is measured from it; a fixed-size strip shows it at the next
  // update (SetSize).
  void SetCaption(const char *strCaption);
  void SetSize(SLONG slSize);
};

ILabelAugment *guiFindLabelAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
ILabelAugment *guiAttachLabelAugment(CGuiNode *pgn, const char *strCaption, SLONG slSize);
void guiRegisterLabelAugmentKind();
