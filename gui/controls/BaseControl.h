#pragma once
// CBaseControl: the base of every control. A node that can be bound through a data path to one member of the
// objects of a data source, carries a word of control flags, and turns the messages that the core and the
// augments send to a node into calls of its own virtual operations, which concrete controls override.
//
// A bound control is never pushed new values: it polls its data in the idle pass (UpdateFromData), except
// while it has the focus, so the user's editing is not overwritten (BCF_SYNC_ALLWAYS polls regardless).

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/DataPath.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"

enum ControlFlags : ULONG {
  BCF_AUTOFOCUS = 0x1,
  BCF_STICKYFOCUS = 0x2,
  BCF_FIRSTCLICKACTIVATES = 0x4,
  BCF_CANHAVEFOCUS = 0x8,
  BCF_SELECTED = 0x10,
  BCF_ENABLED = 0x20,
  BCF_DISABLEDBYPARENT = 0x40,
  BCF_USE_SHORTCUTS = 0x80,
  BCF_SYNC_ALLWAYS = 0x100,
  BCF_HOLDER_CONTROL = 0x200,
  BCF_DELETED = 0x100000,
  BCF_HIDDEN = 0x200000,
};
MD_DECLARE_ENUM(ControlFlags);

class CBaseControl : public CGuiNode {
  MD_DECLARE_CLASS(CBaseControl)
public:
  CBaseControl();
  ~CBaseControl() override;

  INDEX HandleMessage(IDENT idMessage) override;
  void OnInitialize() override;
  Vector2l GetPreferredSize() override { return {GetPreferredWidth(), GetPreferredHeight()}; }
  BOOL Idle() override;

  virtual IDENT GetControlIdent() { return IDENT("Control.Base"); }
  // Called by the kind's creation with the kind under which the control was made.
  virtual void ApplyStyle(IDENT /*idStyle*/) {}
  // The label text is accepted and not used.
  virtual void SetDataPath(const CDataPath &dp, const CString &strLabel);
  virtual void ClearDataPath();
  virtual void OnDataPathSet(const CDataPath & /*dp*/) {}
  virtual void OnDataPathCleared() {}
  // A source that a path of the control starts at dies: the paths that start there are cleared, each taken
  // off the source's list. The control's own path here; a control with paths of its own adds them.
  virtual void OnDataSourceDestroyed(CDataSource *pds);
  virtual void LoadFromData() {}
  virtual void StoreToData() {}
  // Non-zero when the control refreshed itself.
  virtual BOOL UpdateFromData() { return FALSE; }
  virtual void RebindDataPath(INDEX /*iUnused*/) { SetDataPath(*bc_pdpDataPath, ""); }
  virtual CDataPath *GetDataPath() { return bc_pdpDataPath; }
  virtual void SetCaption(const CString &strCaption);
  virtual void SetImage(IDENT /*idIntent*/, IDENT /*idImage*/) {}
  virtual void SetFont(IDENT /*idKind*/, IDENT /*idFont*/) {}
  virtual void SetColor(IDENT /*idKind*/, IDENT /*idColor*/) {}
  virtual CString GetCaption();
  virtual void SetCommand(IDENT /*idCommand*/, const CString & /*strArgument*/) {}
  virtual CBaseControl *GetParentControl();
  virtual void Invalidate();
  virtual SLONG GetPreferredWidth() { return -1; }
  virtual SLONG GetPreferredHeight() { return -1; }
  virtual BOOL IsEnabled() {
    return (bc_ulControlFlags & BCF_ENABLED) && !(bc_ulControlFlags & BCF_DISABLEDBYPARENT);
  }
  virtual BOOL HasFocus();
  virtual BOOL IsHovered();
  // TRUE or FALSE, never the bit's own value.
  virtual BOOL IsHidden() { return (bc_ulControlFlags & BCF_HIDDEN) != 0 ? TRUE : FALSE; }
  virtual BOOL IsSelected();
  virtual BOOL OnActivate() { return FALSE; }
  virtual BOOL OnDeactivate() { return FALSE; }
  virtual BOOL OnHoverGained() { return FALSE; }
  virtual BOOL OnHoverLost() { return FALSE; }
  virtual BOOL OnSelected() { return FALSE; }
  virtual BOOL OnDeselected() { return FALSE; }
  virtual BOOL OnExecute() { return FALSE; }
  virtual BOOL OnAccelerate() { return FALSE; }
  virtual BOOL OnBeginDataDrag() { return FALSE; }
  virtual BOOL OnEndDataDrag() { return FALSE; }
  virtual BOOL OnDropData() { return FALSE; }
  virtual BOOL OnCreateInfoTip() { return FALSE; }
  virtual BOOL OnUpdateInfoTip() { return TRUE; }
  virtual BOOL OnDestroyInfoTip() { return TRUE; }
  // pMenuPanel: the menu panel's interface object.
  virtual BOOL OnFillMenuPanel(CObject * /*pMenuPanel*/, IDENT /*idMenu*/) { return FALSE; }
  virtual BOOL OnMenuSpawned(IDENT /*idMenu*/) { return FALSE; }
  virtual BOOL OnMenuTerminated(IDENT /*idMenu*/) { return FALSE; }
  virtual BOOL OnTimer(IDENT /*idTimer*/) { return FALSE; }
  // The source files of what the control shows, for the shell-open commands: controls over a resource pass
  // both arguments on to the resource's own GetSourceFiles. Nothing here.
  virtual BOOL GetSourceFiles(CStaticStackArray<CString> & /*astrFiles*/, BOOL /*bFlag*/) { return FALSE; }
  virtual void GetShellOpenLinks(CString & /*strInternal*/, CString & /*strExternal*/, const Vector2l & /*vPoint*/) {}

  // OnExecute, then "Execute event" to the subscribers; 0 at once when the control is not enabled.
  BOOL Execute();

  CDataPath *bc_pdpDataPath; // owned, never null
  ULONG bc_ulControlFlags;
};

// The control behind a control interface, or null (without a report) for a null interface or another object.
CBaseControl *guiGetControl(IGuiObject *pibc);
// The interface operations; an interface whose object is no control, or a control without the augment an
// operation needs, is reported once and the operation does nothing ("" for the caption).
void guiControlSetCaption(IGuiObject *pibc, const CString &strCaption);
CString guiControlGetCaption(IGuiObject *pibc);
void guiControlSetFont(IGuiObject *pibc, IDENT idFont);
void guiControlSetBackColor(IGuiObject *pibc, IDENT idColor);
void guiControlSetBackImage(IGuiObject *pibc, IDENT idImage);
void guiControlSelect(IGuiObject *pibc, IDENT idGroup);
void guiControlDeselect(IGuiObject *pibc, IDENT idGroup);

// Runs Execute of a control node; 0 for a node that is no control.
BOOL guiExecuteControl(CGuiNode *pgn);

// The kind "Control.Base" and the data source's unbinding hook; the service start calls it.
void guiRegisterBaseControlKind();
