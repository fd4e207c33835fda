#pragma once
// The accelerator augment ("Augment.Accelerator") gives a container node (a page, a panel, a menu, the root)
// a table of keyboard accelerators: a key with modifier keys, meant for a node inside the container, which is
// sent "Message.Accelerate" when the key reaches the container's command router. Captions register their
// "&" letters here. A container may hand its accelerators up to the nearest enclosing container, which then
// takes them with Alt held as well.
//
// Matching: an exact pass (the entry's modifiers are exactly those held) and then a loose pass in which every
// modifier of the entry must be held and only Shift may be held besides, or Shift and Alt for an entry without
// modifiers; nothing matches loosely while Space or a mouse button is held. So a bare accelerator fires on its
// key, on Shift or Alt with it, never under Ctrl, and a Ctrl+Alt accelerator never on Ctrl alone. Entries
// registered earlier win within a pass.
//
// Entries hold their nodes by handle and go when their node terminates.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/GuiEventTypes.h"
#include "gui/core/NodeAugment.h"

class CGuiNode;

// Key-state masks: the bits of the key code's modifiers and of guiGetModifierState.
inline constexpr ULONG AKS_CTRL = 0x80000000;
inline constexpr ULONG AKS_ALT = 0x40000000;
inline constexpr ULONG AKS_SHIFT = 0x20000000;
inline constexpr ULONG AKS_SPACE = 0x10000000;
inline constexpr ULONG AKS_MOUSE_BUTTONS = 0x0E000000;

struct CNodeAccelerator {
  MD_DECLARE_STRUCT(CNodeAccelerator)
public:
  INDEX na_iKID = 0;           // the key identifier
  ULONG na_ulKeyStates = 0;    // the modifier keys
  BOOL na_bForcedKeys = FALSE; // TRUE: the states as they are; FALSE: the augment's required states added
  IDENT na_idGroup;            // the group it was registered under, for removal
  Handle<CGuiNode> na_hgnNode; // the node that receives "Message.Accelerate"
};

class CAcceleratorAugment : public CGNAugment {
  MD_DECLARE_CLASS(CAcceleratorAugment)
public:
  BOOL aa_bInfiltrateInParent = FALSE;
  ULONG aa_ulRequiredKeyStates = 0;
  ULONG aa_ulForbidenKeyStates = AKS_SPACE | AKS_MOUSE_BUTTONS;
  ULONG aa_ulInfiltrateKeyStates = AKS_ALT;
  CStaticStackArray<CNodeAccelerator> aa_anaAccelerators; // in the order added

  CAcceleratorAugment();
  void OnDetachNode(CGuiNode *pgn) override;

  void AddAccelerator(CGuiNode *pgn, INDEX iKey, ULONG ulKeyStates, IDENT idGroup);
  void RemoveAccelerators(CGuiNode *pgn, IDENT idGroup);
  // The key test; TRUE when a node took the accelerator. Only a direct key press without a character counts.
  BOOL HandleKey(KeyboardEventType ket, INDEX iKey, INDEX iCharacter);

private:
  // The nodes whose termination this augment watches: those with entries here.
  void Watch(CGuiNode *pgn);
  void Unwatch(CGuiNode *pgn);
  CStaticStackArray<Handle<CGuiNode>> aa_ahgnWatched;
  friend INDEX guiOnAcceleratedNodeGone(void *pContext, CGuiObject *pgoSender);
};

class IAcceleratorAugment : public IGNAugment {
  MD_DECLARE_CLASS(IAcceleratorAugment)
public:
  // Null (reported) for a null node or one that has an accelerator augment already.
  static IAcceleratorAugment *Attach(CGuiNode *pgn);
  static IAcceleratorAugment *Find(CGuiNode *pgn);

  // An entry for the node; with infiltration on, also handed to the nearest ancestor's augment with the
  // infiltration states added, in the group "AccelerationGroup.AcceleratorInfiltration".
  void AddAccelerator(CGuiNode *pgn, INDEX iKey, ULONG ulKeyStates, IDENT idGroup);
  // The node's entries of the group (every entry of the node for the empty group); with infiltration on, all
  // of the node's entries handed up go as well.
  void RemoveAccelerators(CGuiNode *pgn, IDENT idGroup);
  // Entries added before are not handed up.
  void SetInfiltrateInParent(BOOL bInfiltrate);
  BOOL HandleKey(KeyboardEventType ket, INDEX iKey, INDEX iCharacter);
};

// Registers the kind (once).
void guiRegisterAcceleratorAugmentKind();
// The nearest augment above the node (its parent first), or null.
CAcceleratorAugment *guiFindAncestorAcceleratorAugment(CGuiNode *pgn);
