#pragma once
// The one way the value controls register: a kind and a control type of the same name on "Control.Base",
// made by the create function, with the control's own interface being the plain control interface. The type
// initialiser runs at the control type's registration (null: none). A kind registered already is left as it
// is, so a restarted GUI registers nothing twice.

#include "core/base/Types.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"

void vcRegisterControlKind(const char *strKind, FCreateGuiObject pfCreate, FControlClassInit pfTypeInit);
