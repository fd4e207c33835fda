#pragma once
// The info tip augment ("Augment.InfoTip") gives any node a tip without the node's class knowing about tips:
// it answers the node's tip request by asking for a node tip, and when the tip is due fills it from its plain
// text or, without one, from a registered tip kind. With neither it leaves "Message.CreateInfoTip" to others.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CInfoTipAugment : public CGNAugment {
  MD_DECLARE_CLASS(CInfoTipAugment)
public:
  CString ita_strSimple;
  IDENT ita_idRegistered;

  CInfoTipAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;
  // 1 when the augment supplied the tip.
  INDEX OnCreateInfoTip(CGuiNode *pgn);
};

class IInfoTipAugment : public IGNAugment {
  MD_DECLARE_CLASS(IInfoTipAugment)
public:
  // The text becomes the only source of the tip (an empty text leaves none); reported for a null or foreign
  // interface.
  static void SetSimpleText(IInfoTipAugment *piita, const char *strText);
};

IInfoTipAugment *guiFindInfoTipAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
IInfoTipAugment *guiAttachInfoTipAugment(CGuiNode *pgn);
// Registers the kind (once).
void guiRegisterInfoTipAugmentKind();
