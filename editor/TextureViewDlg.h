#pragma once
// The texture view: one texture in up to six texture displays, each showing chosen colour channels, laid out
// by one of nine modes, with tiling and synchronised panning and zooming. One dialog at a time (its host has
// the identifier "Texture view dialog"); showing another texture retargets it. It is the "View" action of
// texture resources, and a texture file dragged onto it is shown too.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/SmartObject.h"
#include "gui/advanced/FindReplaceDialog.h"
#include "gui/core/FlatControlApi.h"
#include "gui/dialogs/Dialog.h"

class CTexture;
class CTextureDisplayControl;

// A 32-bit value that check boxes edit through its data source, telling its owners when it changed. The change
// is seen when the value is polled (on the GUI's idle steps); owners are called in the order they were added,
// and one whose call is running is skipped, so an owner that sets the value from its own callback is not
// called into again.
class CBoundValue : public CValueHolder<SLONG> {
public:
  using FOwner = void (*)(void *pArgument);
  CBoundValue() : CValueHolder<SLONG>("BOOL", 0) {}
  virtual ~CBoundValue() = default;
  CBoundValue(const CBoundValue &) = delete;
  CBoundValue &operator=(const CBoundValue &) = delete;

  // Sets the value, taking it as the one already seen; bNotify: owners hear of later changes.
  void Bind(SLONG slValue, BOOL bNotify);
  void AddOwner(void *pArgument, FOwner pfOwner);
  // Polls the value; a change calls the change notification. TRUE on a change.
  BOOL CheckChange();
  virtual void OnChange();

  ULONG bv_ulFlags = 0; // bit 0: owners are told
  struct Owner {
    void *o_pArgument;
    FOwner o_pfOwner;
    BOOL o_bBusy;
  };
  CStaticStackArray<Owner> bv_aoOwners;
};

class CTextureViewDlg : public CDialog {
  MD_DECLARE_CLASS(CTextureViewDlg)
public:
  static constexpr INDEX CELLS = 6;
  static constexpr INDEX MODES = 9;
  struct Layout {
    INDEX l_ctColumns, l_ctRows;
    TextureChannels l_atc[CELLS];
  };
  static const Layout &GetLayout(INDEX iMode);

  CTextureViewDlg();
  ~CTextureViewDlg() override;

  BOOL CreateControls() override;
  BOOL OnLogicalSizeChanged() override;
  BOOL OnIdle() override;
  BOOL OnMouse(MouseEventType met, Vector2l vPoint) override;
  BOOL OnDropData() override;

  void SetTexture(CTexture *ptx);
  void SetMode(INDEX iMode);
  void ApplyMode();
  void LayOutCells();
  // The display and label of cell i, or null.
  CTextureDisplayControl *GetDisplay(INDEX i);
  CBaseControl *GetLabel(INDEX i);

  INDEX OnModeChanged(CGuiObject *pgoSender);
  INDEX OnViewChanged(CGuiObject *pgoSender);
  void OnTilingChanged();
  void OnSyncChanged();

  Ptr<CTexture> tvd_ptxTexture;
  CBoundValue tvd_bvTiling;
  CBoundValue tvd_bvSync;
  INDEX tvd_iMode = 0;
  SLONG tvd_slRowHeight = 17;
  SQUAD tvd_sqLastModification = 0;
  // How many repaints the dialog asked for; the idle step's repaint can be told from none.
  INDEX tvd_ctRepaints = 0;

private:
  void Repaint();
  BOOL tvd_bSynchronising = FALSE;
  SLONG tvd_slLaidWidth = -1;
  SLONG tvd_slLaidHeight = -1;
};

// Shows the texture in the open texture view, else in a new one; a null texture changes nothing.
void guiShowTextureView(CTexture *ptx);
// The open texture view, or null.
CTextureViewDlg *guiFindTextureView();
// The "View" action of texture resources; the GUI's start runs it.
void guiRegisterTextureViewAction();
