#include "gui/controls/HolderControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CHolderControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

CHolderControl::CHolderControl() { bc_ulControlFlags |= BCF_HOLDER_CONTROL; }

namespace {
CGuiObject *CreateHolder() { return memNew<CHolderControl>(); }
IGuiObject *CreateHolderInterface() { return memNew<IHolderControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}
} // namespace

void guiRegisterHolderControlKind() {
  guiRegisterObjectKind(IDENT("Control.Holder"), IDENT("Control.Base"), &CreateHolder, &CreateHolderInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(HolderControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterHolderControlKind, nullptr);
