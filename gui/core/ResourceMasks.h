#pragma once
// File masks of resource classes, as file dialogs offer them, and the names that file dialogs answer.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"

class CDataType;

struct ResourceMask {
  CString rm_strCaption;  // "Textures"
  CString rm_strFileMask; // wildcards separated by ";": "*.tex;*.tga"
  CString rm_strClasses;  // the classes to create for it, separated by ";"
  CString rm_strText;     // shown instead of the wildcards when not empty

  // The wildcards, or the class names, each trimmed of spaces, appended in order; an empty text or an empty
  // piece after the last ";" appends nothing.
  void GetFilePatterns(CStaticStackArray<CString> &astrPatterns) const;
  void GetTypeNames(CStaticStackArray<CString> &astrTypes) const;
};
// What a browser filters its items by is a mask.
using ResourceFilter = ResourceMask;

// TRUE when the name matches none of the patterns; a name without an extension is tried with "." appended, so
// that "readme" matches "*.*". No patterns exclude nothing.
BOOL guiIsNameExcludedByMasks(const CString &strName, const CStaticStackArray<CString> &astrPatterns);
// TRUE when no entry is "*", the type or one of its bases. No entries exclude every type: unlike names, a
// mask that names no type admits none.
BOOL guiIsTypeExcludedByMasks(const CString &strType, const CStaticStackArray<CString> &astrTypes);
// The same three as the browsers' filters name them.
void guiFillMasksFromFilter(const ResourceFilter &rf, CStaticStackArray<CString> &astrPatterns);
BOOL guiFailsMaskFilter(const CString &strName, const CStaticStackArray<CString> &astrPatterns);
BOOL guiFailsClassFilter(const CString &strType, const CStaticStackArray<CString> &astrTypes);

// The mask of the class's own resource-type registration (else of the latest registration of a base class,
// else the registry's catch-all row), then one per registered type derived from the class. With more than
// one, an "All known types" entry joining all of them comes first.
CStaticStackArray<ResourceMask> guiGetResourceFileMasks(CDataType *pdtClass);

// One resource named by a file dialog or a link: a file and, inside it, a resource; the resource name is empty
// for the file's default resource or a plain file.
struct VirtualResource {
  CString vr_strFileName;
  CString vr_strResourceName;

  VirtualResource() = default;
  VirtualResource(const CString &strFileName, const CString &strResourceName)
      : vr_strFileName(strFileName), vr_strResourceName(strResourceName) {}
};
