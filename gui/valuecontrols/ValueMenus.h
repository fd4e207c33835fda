#pragma once
// The context menus of the value controls, opened by the control itself at the mouse cursor and filled at
// once by a function of the control. A filler's data word cannot carry a pointer, so the control whose menu
// is open is kept here (by handle: a control that dies with its menu open fills nothing more); sub-menus that
// fill later find it the same way.
//
//   vcSpawnContextMenu(this, &FillMyMenu);       // FillMyMenu(CBaseControl *pbc, IMenuPanel *pimp)

#include "core/base/Types.h"

class CBaseControl;
class IMenuPanel;

using FFillControlMenu = void (*)(CBaseControl *pbc, IMenuPanel *pimp);

// The menu at the mouse cursor, opening to the right; null when the panel kind makes none.
IMenuPanel *vcSpawnContextMenu(CBaseControl *pbc, FFillControlMenu pfFill);
// The same beside the control's own box, below it.
IMenuPanel *vcSpawnControlMenu(CBaseControl *pbc, FFillControlMenu pfFill);
// A filler for a sub-menu of the menu that is open: the fill function gets the same control.
void vcAddControlSubMenu(IMenuPanel *pimp, const char *strCaption, FFillControlMenu pfFill);
// The control whose menu was opened last, while it lives.
CBaseControl *vcGetMenuControl();
// Closes the open menus when the control's menu is among them.
void vcCloseControlMenu(CBaseControl *pbc);
// The top menu when it is the control's, else null.
IMenuPanel *vcGetOpenControlMenu(CBaseControl *pbc);
