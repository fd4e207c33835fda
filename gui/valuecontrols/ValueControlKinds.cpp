/*
 * Enters one name in two registries, object kinds and control types, with callbacks that do
 * nothing in the slots a value control leaves unused.
 */
#include "gui/valuecontrols/ValueControlKinds.h"

#include "core/base/Memory.h"
#include "gui/core/FlatControlApi.h"

namespace {

IGuiObject *CreateBaseInterface() { return memNew<IBaseControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}
INDEX TypeInitNothing(IDENT) { return 1; }

} // namespace

void vcRegisterControlKind(const char *strKind, FCreateGuiObject pfCreate, FControlClassInit pfTypeInit) {
  // Only the kind is looked up: a name found there skips the control type as well.
  if (guiFindObjectKind(IDENT(strKind)) != nullptr) return;
  guiRegisterObjectKind(IDENT(strKind), IDENT("Control.Base"), pfCreate, &CreateBaseInterface, &InitializeNothing,
                        nullptr, &ClassInitNothing);
  guiRegisterControlType(IDENT(strKind), IDENT("Control.Base"), pfCreate,
                         pfTypeInit != nullptr ? pfTypeInit : &TypeInitNothing, nullptr);
}
