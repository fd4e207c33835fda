#pragma once
// The keyboard focus augment ("Augment.KeyboardFocus") hands every keyboard event to its node first while the
// node is active: "Event.Activate" installs a high-priority global keyboard regulator aimed at the node and
// "Event.Deactivate" removes it again. Text boxes and lists carry it, so that they get keys before shortcuts.
// The regulator belongs to the augment: when the augment goes (its node destroyed while still active), the
// regulator leaves the keyboard controller with it instead of staying behind aimed at a dead node.

#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/EventRegulator.h"
#include "gui/core/NodeAugment.h"

class CFocusKeyboardRegulator : public CKeyboardRegulator {
  MD_DECLARE_CLASS(CFocusKeyboardRegulator)
public:
  Handle<CGuiNode> fkr_hgnTarget;

  // The target's keyboard dispatch when the keyboard controller allows the target, else 0.
  INDEX PreKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
};

class CKeyboardFocusAugment : public CGNAugment {
  MD_DECLARE_CLASS(CKeyboardFocusAugment)
public:
  CFocusKeyboardRegulator *kfa_pfkrRegulator = nullptr; // set exactly while installed

  CKeyboardFocusAugment();
  ~CKeyboardFocusAugment() override;
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;
  // Installs the regulator; a second activation is reported and returns 0.
  INDEX OnActivate(CGuiNode *pgn);
  // Removes the regulator; reported (0) when none is installed or it aims at another node.
  INDEX OnDeactivate(CGuiNode *pgn);

private:
  void RemoveRegulator();
};

class IKeyboardFocusAugment : public IGNAugment {
  MD_DECLARE_CLASS(IKeyboardFocusAugment)
};

IKeyboardFocusAugment *guiFindKeyboardFocusAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
IKeyboardFocusAugment *guiAttachKeyboardFocusAugment(CGuiNode *pgn);
// Registers the kind (once).
void guiRegisterKeyboardFocusAugmentKind();
