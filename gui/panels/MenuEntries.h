#pragma once
// The rows of a menu panel, each a control of its own kind: a sub-menu spawner, a separator, a section title,
// an item that runs a command (or sends a message) and closes the menus, and a check entry that flips its mark
// and runs its command. Entries highlight themselves when hovered; the highlighted one paints in the selected
// colours with a frame. Items and checks show their command's shortcut at the right end.
//
// The interface operations report a null or foreign interface once per call site and do nothing (FALSE).

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/NodeRect.h"

class CCmdArgList;
class CMenuFiller;

class CMenuSpawner : public CBaseControl {
  MD_DECLARE_CLASS(CMenuSpawner)
public:
  BOOL ms_bAutoSpawn = FALSE;       // opens the sub-menu when hovered
  SLONG ms_slTextOffset = 15;       // left margin of the caption, right margin of the arrow
  BOOL ms_bShowShawnIcon = TRUE;    // the arrow at the right end
  GNodeSide ms_gnsSpawnDir = GNS_RIGHT;
  CMenuFiller *ms_pmfFiller = nullptr; // owned

  ~CMenuSpawner() override;
  INDEX HandleMessage(IDENT idMessage) override;
  Vector2l GetPreferredSize() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;

  // Asks the menu panel that holds the entry to open the sub-menu; outside any panel a stand-alone menu
  // opens under the root.
  void SpawnSubMenu(BOOL bSelectFirst);
  void SetFiller(const CMenuFiller *pmf);
};

class CMenuSeparator : public CBaseControl {
  MD_DECLARE_CLASS(CMenuSeparator)
public:
  Vector2l GetPreferredSize() override;
  BOOL OnPaint(CDrawPort *pdp) override;
};

class CMenuSection : public CBaseControl {
  MD_DECLARE_CLASS(CMenuSection)
public:
  Vector2l GetPreferredSize() override;
  BOOL OnPaint(CDrawPort *pdp) override;
};

class CMenuItem : public CBaseControl {
  MD_DECLARE_CLASS(CMenuItem)
public:
  IDENT mi_idIcon;                    // drawn in the left margin
  IDENT mic_idCommand;                // kept for persistence; the command augment holds the bound action
  CCmdArgList *mic_pcalArgList = nullptr;
  BOOL mi_bShortShortcuts = TRUE;     // "cs" + short key name rather than "Ctrl+Shift+S"
  SLONG mi_slTextOffset = 15;
  BOOL mi_bPressedOver = FALSE;       // a held press is over the item

  ~CMenuItem() override;
  INDEX HandleMessage(IDENT idMessage) override;
  Vector2l GetPreferredSize() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  // Runs the action after the current event, then collapses the menus.
  void ExecuteItem();
};

class CMenuCheck : public CBaseControl {
  MD_DECLARE_CLASS(CMenuCheck)
public:
  BOOL mic_bChecked = FALSE;
  IDENT mic_idCommand;
  CCmdArgList *mic_pcalArgList = nullptr;
  BOOL mcc_bShortShortcuts = TRUE;
  SLONG mcc_slTextOffset = 15;
  BOOL mcc_bPressedOver = FALSE;

  ~CMenuCheck() override;
  INDEX HandleMessage(IDENT idMessage) override;
  Vector2l GetPreferredSize() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  // Flips the mark and runs the action at once; the menus stay.
  void Toggle();
};

class IMenuSpawner : public IBaseControl {
  MD_DECLARE_CLASS(IMenuSpawner)
public:
  void EnableAutoSpawn(BOOL bEnable);
  void SetFiller(const CMenuFiller *pmf);
  void SetSpawnDirection(GNodeSide gns);
  void ShowSpawnIcon(BOOL bShow);
};
class IMenuSeparator : public IBaseControl {
  MD_DECLARE_CLASS(IMenuSeparator)
};
class IMenuSection : public IBaseControl {
  MD_DECLARE_CLASS(IMenuSection)
};
class IMenuItem : public IBaseControl {
  MD_DECLARE_CLASS(IMenuItem)
public:
  void SetIcon(IDENT idIcon);
  void SetCommand(IDENT idCommand, const CCmdArgList *pcalArgs);
  void SetMessage(CGuiObject *pgoTarget, IDENT idMessage, const CCmdArgList *pcalArgs);
  void UseLongShortcuts(BOOL bLong);
};
class IMenuCheck : public IBaseControl {
  MD_DECLARE_CLASS(IMenuCheck)
public:
  void SetCommand(IDENT idCommand, const CCmdArgList *pcalArgs);
  void SetMessage(CGuiObject *pgoTarget, IDENT idMessage, const CCmdArgList *pcalArgs);
  void UseLongShortcuts(BOOL bLong);
  void Check();
  void Uncheck();
  BOOL IsChecked();
};

IMenuSpawner *guiCreateMenuSpawner(CGuiNode *pgnParent, const CGNodeRect &rc, const CMenuFiller *pmf,
                                   IDENT idIdentifier);
IMenuSeparator *guiCreateMenuSeparator(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
IMenuSection *guiCreateMenuSection(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
IMenuItem *guiCreateMenuItem(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
IMenuCheck *guiCreateMenuCheck(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
// The shown child of that identifier when it is a check entry, else null.
IMenuCheck *guiFindMenuCheck(CGuiNode *pgnParent, IDENT idIdentifier);

void guiRegisterMenuEntryKinds();
