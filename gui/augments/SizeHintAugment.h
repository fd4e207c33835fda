#pragma once
// The size-hint augment ("Augment.SizeHint") says how much room its node wants in a row of composed
// coordinates (gui/core/NodeCoordinates.h): a fixed number of pixels, or a weighted share of what the fixed
// siblings leave free. It only stores the hint; setting one queues no layout. A row of three 78-pixel buttons
// between two spacers of weight 1.0 centres the buttons:
//
//   ISizeHintAugment::Attach(pgnSpacer, 0)->SetWeight(1.0f);
//   ISizeHintAugment::Attach(pgnButton, 78);
//
// A null or foreign interface is reported once per call site; the setters then change nothing and the
// getters answer -1.

#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

enum SizeHintType : INDEX {
  SHT_FIXED = 0,
  SHT_WEIGHTED = 1,
  SHT_AUTO = 2, // takes no part in the row; only a stored hint carries it
};
MD_DECLARE_ENUM(SizeHintType);

class CSizeHintAugment : public CGNAugment {
  MD_DECLARE_CLASS(CSizeHintAugment)
public:
  SizeHintType sha_shtType = SHT_FIXED;
  SLONG sha_slFixedSize = 0;
  FLOAT sha_fWeightSize = 0.0f;

  CSizeHintAugment();
};

class ISizeHintAugment : public IGNAugment {
  MD_DECLARE_CLASS(ISizeHintAugment)
public:
  static ISizeHintAugment *Find(CGuiNode *pgn);
  // A fixed hint of the size; null (reported) for a null node or one that has a hint already.
  static ISizeHintAugment *Attach(CGuiNode *pgn, SLONG slFixedSize);

  void SetFixedSize(SLONG slSize);
  void SetWeight(FLOAT fWeight);
  INDEX GetHintType();
  // 0, reported, when the hint is not of that type.
  SLONG GetFixedSize();
  FLOAT GetWeight();
};

// Registers the kind (once) and makes composed coordinates read the hints.
void guiRegisterSizeHintAugmentKind();
