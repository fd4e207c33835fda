/*
 * Implements the journalling objects and augments, their registration and the code-guard counter.
 * The overridden handlers write through NoteObject into one journal shared by the whole process,
 * so the entries of several objects stand in the order of the calls. A test calls
 * gtRegisterClasses before it relies on the class types or on the kind "Test.Object".
 */
#include "GuiTestSupport.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/tests/CoreTestHelpers.h"

// The module name has to match the one gtRegisterClasses passes to mdRunRegistrations.
MD_MODULE("GuiCoreTest");

MD_BEGIN_CLASS(CGtObject, CGuiObject, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CGtOtherObject, CGuiObject, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IGtObject, IGuiObject, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CGtAugment, CGuiObjectAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CGtPickyAugment, CGtAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

// The list is created at the first call and lives until the process ends. It is not emptied here,
// so a test that compares the whole journal has to clear it first.
std::vector<std::string> &gtJournal() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

namespace {
// With the default name, a termination reads "obj:OnTerminate".
void NoteObject(const std::string &strName, const std::string &strWhat) {
  gtJournal().push_back(strName + ":" + strWhat);
}

CGuiObject *CreateGtObject() { return memNew<CGtObject>(); }
IGuiObject *CreateGtInterface() {
  return memNew<IGtObject>();
}
} // namespace

INDEX CGtObject::HandleMessage(IDENT idMessage) {
  NoteObject(gto_strName, idMessage.ConstData());
  return gto_iAnswer;
}
void CGtObject::OnPreTerminate() {
  NoteObject(gto_strName, "OnPreTerminate");
}
void CGtObject::OnTerminate() {
  NoteObject(gto_strName, "OnTerminate");
}
void CGtObject::OnDestroyed() {
  NoteObject(gto_strName, "OnDestroyed");
}

CGtAugment::CGtAugment(const char *strIdentifier, const char *strName) : gta_strName(strName) {
  // Assigned in the body because the field belongs to a base class and cannot stand in the
  // initializer list.
  goa_idIdentifier = IDENT(strIdentifier);
}
INDEX CGtAugment::HandleMessage(IDENT idMessage) {
  NoteObject(gta_strName, idMessage.ConstData());
  return 0;
}
void CGtAugment::AttachTo(CGuiObject *) {
  NoteObject(gta_strName, "AttachTo");
}
void CGtAugment::DetachFrom(CGuiObject *) {
  NoteObject(gta_strName, "DetachFrom");
}

// Decides by the owner's class, so a CGtObject is refused although it is a CGuiObject too.
BOOL CGtPickyAugment::AcceptsOwner(CGuiObject *pgoOwner) {
  return guiIsOfClass(pgoOwner, CGtOtherObject::mdGetStaticType());
}

// Goes from the base up: the classes of this module derive from GUI core classes, so their module
// runs last, and the kind follows once its classes are known.
void gtRegisterClasses() {
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("EngineGui");
  mdRunRegistrations("GuiCoreTest");
  guiRegisterObjectKind(IDENT("Test.Object"), IDENT("Test.Base"), &CreateGtObject, &CreateGtInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
}

// The log watch is a member and so is already listening when the guards are rearmed. Rearming lets
// a call site that reported earlier in the process report again and be counted.
CCodeGuardWatch::CCodeGuardWatch() { dbgRearmCodeGuards(); }

int CCodeGuardWatch::Count() const { return cgw_lw.CountContaining("Code guard was activated"); }
