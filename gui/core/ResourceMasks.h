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
};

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
