/*
 * Keeps the table of document groups by type, with the standard group that lists and creates
 * documents, and the current preferences of the macro compile log dialog. A start registration
 * enters the standard group and the preference page. Table, creation function and preferences each
 * live in a function's static variable, so they exist on first use whatever the order of start-up.
 * The table owns its groups and deletes them when they are replaced, unregistered or at its own
 * end.
 */
#include "editor/DocumentGroup.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/DocumentTypes.h"
#include "gui/core/EngineGui.h"
#include "gui/core/Preferences.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CDocumentGroup, CObject, 1, MDO_ABSTRACT)
  MD_MEMBER(dg_idType, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CStandardDocumentGroup, CDocumentGroup, 1, 0)
MD_END_CLASS();

MD_BEGIN_CLASS(CMacroCompileLogDlgPreferences, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(dlgp_bAutoShowAfterCompiling, "1").Label("Auto show dialog after compiling")
MD_END_CLASS();

namespace {

CDocumentGroupTable &Table() {
  static CDocumentGroupTable s_dgt;
  return s_dgt;
}

FCreateDocument &CreateFunction() {
  static FCreateDocument s_pf = nullptr;
  return s_pf;
}

CMacroCompileLogDlgPreferences *&CurrentPreferences() {
  static CMacroCompileLogDlgPreferences *s_pp = nullptr;
  return s_pp;
}

CBasePreferences *CreatePreferences() { return memNew<CMacroCompileLogDlgPreferences>(); }

// Takes ownership of the object and deletes the previous one. Passing the current object again
// must change nothing, or it would be deleted while still in use. Null, or an object of another
// class, leaves no current preferences.
void ApplyPreferences(CBasePreferences *pbp) {
  CMacroCompileLogDlgPreferences *&pp = CurrentPreferences();
  CMacroCompileLogDlgPreferences *ppNew = dynamic_cast<CMacroCompileLogDlgPreferences *>(pbp);
  if (pp == ppNew) return;
  if (pp != nullptr) memDeleteObject(pp);
  pp = ppNew;
}

void RegisterAtStart() {
  guiRegisterStandardDocumentGroup();
  guiRegisterMacroCompileLogPreferences();
}

// The comma expression runs the registration call while the variable is initialised and then
// yields true; the variable itself carries no information.
[[maybe_unused]] const bool g_bStartRegistration = (guiAddStartRegistration(&RegisterAtStart, TRUE), true);

} // namespace

void CStandardDocumentGroup::GetDocumentTypeIcon(IDENT &idIcon, IDENT idType) {
  idIcon = guiGetDocumentTypeIcon(idType);
}

void CStandardDocumentGroup::CreateDocument(IDENT idType) {
  FCreateDocument pf = CreateFunction();
  if (pf == nullptr) {
    conLog("No way to create documents is installed: \"%1\" is not created.\n", idType.ConstData());
    return;
  }
  pf(idType, nullptr);
}

// Appends to the array without emptying it, and takes only types whose group marker is 0.
void CStandardDocumentGroup::GetDocumentTypes(CStaticStackArray<IDENT> &aidTypes) {
  CStaticStackArray<IDENT> aidAll;
  guiGetDocumentTypes(aidAll);
  for (INDEX i = 0; i < aidAll.Count(); i++) {
    if (guiGetDocumentTypeGroupMarker(aidAll[i]) == 0) aidTypes.Push(aidAll[i]);
  }
}

CDocumentGroupTable::~CDocumentGroupTable() {
  for (INDEX i = 0; i < dgt_apdgGroups.Count(); i++) {
    if (dgt_apdgGroups[i] != nullptr) memDeleteObject(dgt_apdgGroups[i]);
  }
  dgt_apdgGroups.Clear();
}

// Returns the address of a new, empty slot, not a group. The caller must fill it at once, as a
// later change of the table may move the slots.
void *CDocumentGroupTable::Add() {
  dgt_apdgGroups.Push(nullptr);
  return &dgt_apdgGroups[dgt_apdgGroups.Count() - 1];
}

INDEX CDocumentGroupTable::Count() const { return dgt_apdgGroups.Count(); }

void *CDocumentGroupTable::GetRecord(INDEX i) { return &dgt_apdgGroups[i]; }

// An empty slot differs from every key, so a search never stops at one and the type is never read
// through null.
BOOL CDocumentGroupTable::Differs(INDEX i, IDENT idKey) {
  CDocumentGroup *pdg = dgt_apdgGroups[i];
  return pdg == nullptr || pdg->dg_idType != idKey;
}

// From here on the table owns the group. A null group or one without a type is refused and stays
// with the caller. Looking for the type first keeps one group per type.
void guiRegisterDocumentGroup(CDocumentGroup *pdg) {
  if (pdg == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pdg->dg_idType.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDocumentGroupTable &dgt = Table();
  CDocumentGroup **ppdg = static_cast<CDocumentGroup **>(dgt.Find(pdg->dg_idType));
  if (ppdg == nullptr) ppdg = static_cast<CDocumentGroup **>(dgt.Add());
  // The table owns its groups: the one replaced would otherwise be lost.
  if (*ppdg != nullptr && *ppdg != pdg) memDeleteObject(*ppdg);
  *ppdg = pdg;
}

CDocumentGroup *guiFindDocumentGroup(IDENT idType) {
  CDocumentGroup **ppdg = static_cast<CDocumentGroup **>(Table().Find(idType));
  return ppdg != nullptr ? *ppdg : nullptr;
}

// Appends the table's own pointers: they must not be deleted, and each ends when its group is
// replaced or unregistered.
void guiGetDocumentGroups(CStaticStackArray<CDocumentGroup *> &apdg) {
  CDocumentGroupTable &dgt = Table();
  for (INDEX i = 0; i < dgt.Count(); i++) apdg.Push(dgt.dgt_apdgGroups[i]);
}

void guiUnregisterDocumentGroup(IDENT idType) {
  CDocumentGroupTable &dgt = Table();
  for (INDEX i = 0; i < dgt.Count(); i++) {
    if (dgt.Differs(i, idType)) continue;
    CDocumentGroup *pdg = dgt.dgt_apdgGroups[i];
    // The slot goes before the object, so the table never holds a pointer to a deleted group.
    dgt.dgt_apdgGroups.Delete(i);
    memDeleteObject(pdg);
    return;
  }
}

void guiRegisterStandardDocumentGroup() {
  CStandardDocumentGroup *psdg = memNew<CStandardDocumentGroup>();
  psdg->dg_idType = IDENT("DocumentGroup.Standard");
  guiRegisterDocumentGroup(psdg);
}

// Returns the previous function so that a caller can put it back; null makes CreateDocument only
// log.
FCreateDocument guiSetCreateDocumentFunction(FCreateDocument pfCreate) {
  FCreateDocument pfOld = CreateFunction();
  CreateFunction() = pfCreate;
  return pfOld;
}

void guiRegisterMacroCompileLogPreferences() {
  guiRegisterPreferencePage(IDENT("Gui/MacroCompileLog"), "EngineGUI", &CreatePreferences, &ApplyPreferences,
                            nullptr);
}

// Null until preferences have been applied. Don't keep the pointer, because applying another
// object deletes this one.
CMacroCompileLogDlgPreferences *guiGetMacroCompileLogPreferences() { return CurrentPreferences(); }
