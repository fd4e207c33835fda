#pragma once
// The menu augment ("Augment.Menu") gives a node its pop-up menus. A node may own several, each known by an
// identifier ("Menu.Default" for most controls). A menu opens on request, when the node is executed, or on
// chosen mouse presses with chosen modifier keys, at the mouse cursor or over the node; its entries come from
// the menu's filler or from the node itself ("Message.FillMenuPanel" with the new panel). The node hears
// "Message.MenuSpawned" when a menu is up and "Message.MenuTerminated" when it is gone; one menu of a node is
// open at a time.
//
//   IMenuAugment *pima = guiAttachMenuAugment(pgnList, IDENT("Menu.Default"));
//   pima->EnableAutoSpawn(IDENT("Menu.Default"));     // a plain right press opens it
//   pima->SetMenuFiller(&filler, IDENT("Menu.Default"));
//
// Operations naming a menu the augment does not hold report once and do nothing; so does every operation on
// a null or foreign interface.

#include "core/base/Box.h"
#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/GuiEventTypes.h"
#include "gui/core/NodeAugment.h"

class CMenuFiller;
class IMenuPanel;

struct CMenuAutoSpawnEvent {
  MD_DECLARE_STRUCT(CMenuAutoSpawnEvent)
public:
  ULONG mase_ulKeyStates = 0; // modifier bits held, exactly (Ctrl 31, Alt 30, Shift 29, Space 28)
  MouseEventType mase_met = MET_LMOUSE_DOWN;
};

struct CMenuEntry {
  MD_DECLARE_STRUCT(CMenuEntry)
public:
  IDENT me_idIdent;
  BOOL me_bAutoSpawn = FALSE;
  BOOL me_bSpawnAtCursor = TRUE;
  BOOL me_bSpawnOnExecute = FALSE;
  CMenuFiller *me_pmfFiller = nullptr; // owned
  CStaticStackArray<CMenuAutoSpawnEvent> me_maseEvents;

  CMenuEntry();
  CMenuEntry(const CMenuEntry &) = delete;
  CMenuEntry &operator=(const CMenuEntry &) = delete;
  ~CMenuEntry();
};

class CMenuAugment : public CGNAugment {
  MD_DECLARE_CLASS(CMenuAugment)
public:
  IDENT ma_idMenu;                            // the menu open now
  Handle<IMenuPanel> ma_hmpiMenu;             // its panel
  CDynamicContainer<CMenuEntry> ma_cmeMenuEntries; // owned, in the order added

  CMenuAugment();
  ~CMenuAugment() override;
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;

  // The first entry of the identifier, or null.
  CMenuEntry *FindEntry(IDENT idMenu);
  void SpawnMenu(IDENT idMenu, const Box2l *pbox);
  void DestroyOpenMenu();
};

class IMenuAugment : public IGNAugment {
  MD_DECLARE_CLASS(IMenuAugment)
public:
  void AddMenuEntry(IDENT idMenu);
  // The entry keeps a clone (null: none).
  void SetMenuFiller(const CMenuFiller *pmf, IDENT idMenu);
  void SetMenuFiller(IDENT idMenu, const CMenuFiller *pmf) { SetMenuFiller(pmf, idMenu); }
  void EnableAutoSpawn(IDENT idMenu);
  void EnableSpawnOnExecute(IDENT idMenu);
  void DisableSpawnAtCursor(IDENT idMenu);
  void AddAutoSpawnEvent(ULONG ulKeyStates, MouseEventType met, IDENT idMenu);
  void AddAutoSpawnEvent(IDENT idMenu, ULONG ulKeyStates, MouseEventType met) {
    AddAutoSpawnEvent(ulKeyStates, met, idMenu);
  }
  // At the box (window coordinates) when given; else at the cursor or over the node, as the menu says.
  void SpawnMenu(IDENT idMenu, const Box2l *pbox);
  // Destroys the open menu; reported when none is open.
  void TerminateMenu();
  IMenuPanel *GetMenuPanel();
  IDENT GetOpenMenu();
  // The same under the names other callers use.
  IMenuPanel *GetMenu() { return GetMenuPanel(); }
  IDENT GetMenuIdent() { return GetOpenMenu(); }
  void CloseMenu() { TerminateMenu(); }
};

IMenuAugment *guiFindMenuAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has a menu augment already; a non-empty identifier adds that
// menu.
IMenuAugment *guiAttachMenuAugment(CGuiNode *pgn, IDENT idMenu);
void guiRegisterMenuAugmentKind();
