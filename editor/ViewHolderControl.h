#pragma once
// The view holder: the control that holds the views of one document panel and can let one of them fill it
// over the others. The panel's layout code fills the list of views and sets the panel; the holder owns
// neither. Maximising remembers the view's rectangle exactly, so restoring puts it back where it was.

#include "core/base/DynamicContainer.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/NodeRect.h"

class CDocumentPanel;

class CViewHolderControl : public CBaseControl {
  MD_DECLARE_CLASS(CViewHolderControl)
public:
  INDEX vhc_iCurrentLayout = -1;                 // the view layout in use; -1 for none
  CBaseControl *vhc_pbcMaximizedView = nullptr;  // not owned
  CGNodeRect vhc_rcRelPhysicalRect;              // the maximised view's rectangle before it was maximised
  CDocumentPanel *vhc_pdcpDocumentPanel = nullptr; // not owned
  CDynamicContainer<CBaseControl> vhc_cbcViews;  // not owned, in order

  CViewHolderControl() = default;
  ~CViewHolderControl() override;

  IDENT GetControlIdent() override { return IDENT("Control.ViewHolder"); }
  // Scrolls its contents on demand in both directions.
  void ApplyStyle(IDENT idStyle) override;

  virtual void SetDocumentPanel(CDocumentPanel *pdcp) { vhc_pdcpDocumentPanel = pdcp; }
  virtual void ClearDocumentPanel() { vhc_pdcpDocumentPanel = nullptr; }
  // Hides the other held views and lets this one fill the holder. A view already maximised is restored
  // first, so that its rectangle is never lost; null is reported and ignored.
  virtual void MaximizeView(CBaseControl *pbcView);
  // Shows the hidden views and gives the maximised one its rectangle back; nothing without one.
  virtual void RestoreViews();
  virtual CBaseControl *GetMaximizedView() { return vhc_pbcMaximizedView; }
  virtual INDEX GetCurrentLayout() { return vhc_iCurrentLayout; }
};
