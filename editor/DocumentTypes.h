#pragma once
// The document-type registry: for each document type (an IDENT), the GUI object kind created as its document
// panel, its icon, whether it is listed in the standard document group, the resource class whose registered
// resource types give its file masks, one extra file mask, and the identifier under which the open-files
// browser keeps its state for the type.
//
// The registry answers which panel kind, icon, group and masks a type has, which types there are, and which
// type opens a file or a resource object. The editor registers no type itself: modules add theirs, and every
// question works (and answers its default) on an empty registry. A per-type question about a type that is not
// registered is reported once per kind of question for the whole run, then answered silently with its
// default. GUI thread only.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ResourceMasks.h"

class CObject;

// One registered document type; a new record has every field blank.
struct CDocumentTypeInfo {
  IDENT dti_idDocumentType; // the key of the registry
  IDENT dti_idPanelKind;    // the GUI object kind made as the document panel
  IDENT dti_idIcon;         // shown in the new-document dialog; empty stands for "Icon.BlankFile" there
  ULONG dti_ulGroup = 0;    // 0: listed in "DocumentGroup.Standard"; any other value keeps it out
  CString dti_strResourceClass;   // the resource class whose registrations give the file masks; "" for none
  CString dti_strMaskDescription; // the extra mask: its description,
  CString dti_strMaskPattern;     // its file patterns separated by ";",
  CString dti_strMaskClass;       // and its resource-class patterns separated by ";"
  CString dti_strBrowserDataID;   // the open-files browser's state identifier for the type
};

// The registry's table: records in registration order, keyed by dti_idDocumentType (compared by identity).
// Growing the table moves the records, so a record's address is good only until the next Add.
class CDocumentTypeTable : public CIndexedTable {
public:
  CStaticStackArray<CDocumentTypeInfo> dtt_adtiTypes;

  ~CDocumentTypeTable() override;
  void *Add() override;
  INDEX Count() const override;
  void *GetRecord(INDEX i) override;
  BOOL Differs(INDEX i, IDENT idKey) override;
  // Forgets every type: at exit, and for tests that need an empty registry.
  void Clear();
};

// The one registry of the process.
CDocumentTypeTable &guiGetDocumentTypeTable();

// A blank record at the end of the registry for the caller to fill; good until the next call.
CDocumentTypeInfo *guiAddDocumentType();

// The fields of a type's record; an unregistered type is reported (once per question) and gives the empty
// identifier, 0 or "".
IDENT guiGetDocumentTypePanelKind(IDENT idType);
IDENT guiGetDocumentTypeIcon(IDENT idType);
ULONG guiGetDocumentTypeGroup(IDENT idType);
CString guiGetDocumentTypeBrowserDataID(IDENT idType);
// The names other parts of the editor know the same questions by.
inline IDENT guiGetDocumentPanelClass(IDENT idType) { return guiGetDocumentTypePanelKind(idType); }
inline ULONG guiGetDocumentTypeGroupMarker(IDENT idType) { return guiGetDocumentTypeGroup(idType); }
inline CString guiGetDocumentTypeDescription(IDENT idType) { return guiGetDocumentTypeBrowserDataID(idType); }

// The file masks that a type accepts: the masks of its resource class's registration and of the registered
// classes derived from it (the class's own first, when it is registered or has no registered subclass), then
// the extra mask when it has a description and a file or class pattern. An unregistered type: reported once,
// no masks.
CStaticStackArray<ResourceMask> guiGetDocumentTypeMasks(IDENT idType);
// Appends every registered type, in registration order.
void guiGetDocumentTypes(CStaticStackArray<IDENT> &aidTypes);

// The first type, in registration order, one of whose masks (earlier masks first) has a file pattern that
// the whole name matches ("*" and "?", without case; each ";" piece trimmed of spaces); the empty identifier
// when none does. Not reported: the caller says that no type opens the file.
IDENT guiFindDocumentTypeForFile(const CString &strFileName);
IDENT guiFindDocumentTypeForFile(const VirtualResource &vr);
// The same with the object's class name against the masks' class patterns; the empty identifier for none and
// for a null object.
IDENT guiFindDocumentTypeForResource(CObject *pobj);
