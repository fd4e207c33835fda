#pragma once
// Document groups: the new-document dialog lists the kinds of documents a user can create by group. A group
// names itself, gives its icon and its document types with their icons, and creates a document of one of
// them. The process keeps a table of the registered groups by identifier, which owns them: a group replaced
// under its identifier is deleted then, the rest when the program ends. Main thread only.
//
// The same start-up registers the preference page of the macro compile log dialog.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "gui/core/BasePreferences.h"
#include "gui/core/ObjectKinds.h"

class CGuiNode;

class CDocumentGroup : public CObject {
  MD_DECLARE_CLASS(CDocumentGroup)
public:
  IDENT dg_idType; // the group's identifier, the key of the table
  IDENT GetType() const { return dg_idType; }
  // The text of the group's node in the new-document dialog.
  virtual void GetName(CString &strName) = 0;
  // Empty: the dialog shows its folder icon.
  virtual void GetIcon(IDENT &idIcon) { idIcon = IDENT(); }
  // Empty: the dialog shows its blank-file icon.
  virtual void GetDocumentTypeIcon(IDENT &idIcon, IDENT /*idType*/) { idIcon = IDENT(); }
  virtual void CreateDocument(IDENT idType) = 0;
  // Appends the group's document types.
  virtual void GetDocumentTypes(CStaticStackArray<IDENT> &aidTypes) = 0;
};

// The registered document types whose group marker is 0; documents are made the standard way.
class CStandardDocumentGroup : public CDocumentGroup {
  MD_DECLARE_CLASS(CStandardDocumentGroup)
public:
  void GetName(CString &strName) override { strName = "Standard"; }
  void GetDocumentTypeIcon(IDENT &idIcon, IDENT idType) override;
  void CreateDocument(IDENT idType) override;
  void GetDocumentTypes(CStaticStackArray<IDENT> &aidTypes) override;
};

// The table of groups, keyed by dg_idType; it owns them.
class CDocumentGroupTable : public CIndexedTable {
public:
  CStaticStackArray<CDocumentGroup *> dgt_apdgGroups;
  CDocumentGroupTable() { dgt_apdgGroups.ssa_ctGrowStep = 16; }
  ~CDocumentGroupTable() override;
  void *Add() override;
  INDEX Count() const override;
  void *GetRecord(INDEX i) override;
  BOOL Differs(INDEX i, IDENT idKey) override;
};

// A null group or one without an identifier is reported; a group of a registered identifier takes over its
// slot (the old group is deleted), any other gets a new one. The table takes the group over.
void guiRegisterDocumentGroup(CDocumentGroup *pdg);
// The registered group of the identifier, or null.
CDocumentGroup *guiFindDocumentGroup(IDENT idType);
// Appends every registered group in registration order.
void guiGetDocumentGroups(CStaticStackArray<CDocumentGroup *> &apdg);
// Deletes the registered group of the identifier and frees its slot (the others keep their order); nothing
// when none is registered.
void guiUnregisterDocumentGroup(IDENT idType);
void guiRegisterStandardDocumentGroup();

// How the standard group makes a new document of a type: the opening code installs it. Returns the previous.
using FCreateDocument = void (*)(IDENT idType, CGuiNode *pgnParent);
FCreateDocument guiSetCreateDocumentFunction(FCreateDocument pfCreate);

class CMacroCompileLogDlgPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CMacroCompileLogDlgPreferences)
public:
  BOOL dlgp_bAutoShowAfterCompiling = FALSE;
  void SetDefaults() override {}
};
// The page "Gui/MacroCompileLog" of the module "EngineGUI".
void guiRegisterMacroCompileLogPreferences();
CMacroCompileLogDlgPreferences *guiGetMacroCompileLogPreferences();
