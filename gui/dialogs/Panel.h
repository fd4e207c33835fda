#pragma once
// Panels: nodes that stand in an OS window of their own ("Panel.Base"). A panel carries a window, a caption
// that becomes its window title, and takes part in the activation group "ActivationGroup.ActivePanel"; it is
// told when it becomes active or inactive. Dialogs with the host style "Panel.Base" and message boxes are
// panels.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/NodeInterface.h"

class CPanel : public CGuiNode {
  MD_DECLARE_CLASS(CPanel)
public:
  // "Event.Activate" calls OnActivate and "Event.Deactivate" OnDeactivate with the node that becomes active
  // when it is a panel (else null); both answer 1.
  INDEX HandleMessage(IDENT idMessage) override;

  // The title is the caption of the panel's caption augment; without one each reports and does nothing.
  virtual void SetTitle(const CString &strTitle);
  virtual void AddTitleModifier(const CString &strText, IDENT idModifier, INDEX iPriority, BOOL bPrefix);
  virtual void RemoveTitleModifier(IDENT idModifier);
  virtual CString GetTitle();
  virtual BOOL OnActivate() { return TRUE; }
  // pnlActivated: the panel that becomes active, null when the new active node is not a panel.
  virtual BOOL OnDeactivate(CPanel * /*pnlActivated*/) { return TRUE; }
};

class IBasePanel : public IGuiNode {
  MD_DECLARE_CLASS(IBasePanel)
public:
  // Activates the panel in its default activation group ("ActivationGroup.ActivePanel").
  void Activate();
  void SetTitle(const CString &strTitle);
  CString GetTitle();
};

// The set-up of every "Panel.Base" object: its window (popup, canvas, handler), and the augments of a panel.
void guiSetUpPanel(CGuiNode *pgn);
// Attaches an augment of a kind that another layer registers (holder, close, carrier...) with its defaults, once
// that layer has registered the kind; before that nothing is attached and the missing kind is logged once.
void guiAttachRegisteredAugment(CGuiNode *pgn, const char *strKind);
void guiRegisterBasePanelKind();
