#pragma once
// The menus of the value controls and of the property rows above them: entries of the control's menu
// augment ("Menu.Default", "Menu.Additional") whose fillers call a function of the control. A filler's data
// word cannot carry a pointer, so the bound filler holds the control by handle: a filler that outlives its
// control fills nothing.
//
//   IMenuAugment *pima = vcAddControlMenu(this, IDENT("Menu.Default"), &FillMyMenu);
//   pima->EnableAutoSpawn(IDENT("Menu.Default"));     // FillMyMenu(CBaseControl *pbc, IMenuPanel *pimp)

#include "core/base/Ident.h"
#include "core/base/Types.h"

class CBaseControl;
class CMenuFiller;
class IMenuAugment;
class IMenuPanel;

using FFillControlMenu = void (*)(CBaseControl *pbc, IMenuPanel *pimp);

// A new filler that calls the function with the control; the caller deletes it (memDeleteObject) once it has
// handed it over.
CMenuFiller *vcNewControlMenuFiller(CBaseControl *pbc, FFillControlMenu pfFill);
// The control's menu augment (attached when missing) with an entry of the identifier filled by the function;
// how the entry opens is the caller's to set. Null when no augment can be attached.
IMenuAugment *vcAddControlMenu(CBaseControl *pbc, IDENT idMenu, FFillControlMenu pfFill);
// A sub-menu of an open menu filled by the function with the control.
void vcAddControlSubMenu(IMenuPanel *pimp, const char *strCaption, CBaseControl *pbc,
                         FFillControlMenu pfFill);
// The panel of the control's open menu when that menu is the one of the identifier, else null.
IMenuPanel *vcGetOpenControlMenu(CBaseControl *pbc, IDENT idMenu);
