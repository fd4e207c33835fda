#pragma once
// File masks of resource classes, as file dialogs offer them, and the names that file dialogs answer.

#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/meta/ClassDeclaration.h"

class CDataType;

struct ResourceMask {
  MD_DECLARE_STRUCT(ResourceMask)
public:
  CString rm_strCaption;  // "Textures"
  CString rm_strFileMask; // wildcards separated by ";": "*.tex;*.tga"
  CString rm_strClasses;  // the classes to create for it, separated by ";"
  CString rm_strText;     // shown instead of the wildcards when not empty ("<...>" for combined masks)

  ResourceMask() = default;
  // A mask of its own: nothing shown instead of the wildcards.
  ResourceMask(const CString &strCaption, const CString &strFileMask, const CString &strClasses)
      : rm_strCaption(strCaption), rm_strFileMask(strFileMask), rm_strClasses(strClasses) {}
  // A mask with the text shown in its place (combined masks).
  ResourceMask(const CString &strCaption, const CString &strFileMask, const CString &strClasses,
               const CString &strText)
      : rm_strCaption(strCaption), rm_strFileMask(strFileMask), rm_strClasses(strClasses), rm_strText(strText) {}

  // The wildcards, or the class names, each trimmed of spaces, appended in order; an empty text or an empty
  // piece after the last ";" appends nothing.
  void GetFilePatterns(CStaticStackArray<CString> &astrPatterns) const;
  void GetTypeNames(CStaticStackArray<CString> &astrTypes) const;
};

// The ordered masks that a file dialog or a resource browser offers, in the order it lists them. It is an
// array of masks, so guiBrowseFiles takes it as it is. Comparisons of the mask texts ignore letter case.
class ResourceFilter : public CStaticStackArray<ResourceMask> {
  MD_DECLARE_STRUCT(ResourceFilter)
public:
  ResourceFilter() = default;
  explicit ResourceFilter(const ResourceMask &rm);
  ResourceFilter(const CString &strCaption, const CString &strFileMask, const CString &strClasses);
  ResourceFilter(const ResourceFilter &rf) = default;
  ResourceFilter &operator=(const ResourceFilter &rf) = default;
  ResourceFilter &operator=(const CStaticStackArray<ResourceMask> &arm);
  ResourceFilter &operator=(const CStaticArray<ResourceMask> &arm);

  // Appends a mask of the three texts (nothing shown in its place), or a copy of a mask.
  void AddMask(const CString &strCaption, const CString &strFileMask, const CString &strClasses);
  void AddMask(const ResourceMask &rm);
  // The slot for a new mask at the index: within the masks, every mask from the index on moves up one place
  // and the slot, still holding its old copy, is the caller's to overwrite; any other index appends a slot.
  ResourceMask &InsertMask(INDEX iMask);
  // A copy of the mask before all others.
  void AddMaskFirst(const ResourceMask &rm);
  // Appends the other filter's masks that have a caption and wildcards or classes, without their shown text.
  void AddFilter(const ResourceFilter &rfOther);
  // Removes one mask; the later ones move down one place. An index outside the masks changes nothing.
  void RemoveMask(INDEX iMask);
  // Removes every mask whose caption, wildcards and classes equal those of an earlier one; the shown text
  // does not count.
  void RemoveDuplicates();
  // Storage for exactly ct masks, keeping those that fit; 0 frees it.
  void SetAllocation(INDEX ct);
};

// TRUE when the name matches none of the patterns; a name without an extension is tried with "." appended, so
// that "readme" matches "*.*". No patterns exclude nothing.
BOOL guiIsNameExcludedByMasks(const CString &strName, const CStaticStackArray<CString> &astrPatterns);
// TRUE when no entry is "*", the type or one of its bases. No entries exclude every type: unlike names, a
// mask that names no type admits none.
BOOL guiIsTypeExcludedByMasks(const CString &strType, const CStaticStackArray<CString> &astrTypes);
// The same three as the browsers' filters name them; the first appends the wildcards of every mask.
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
  MD_DECLARE_STRUCT(VirtualResource)
public:
  CString vr_strFileName;
  CString vr_strResourceName;

  VirtualResource() = default;
  VirtualResource(const CString &strFileName, const CString &strResourceName)
      : vr_strFileName(strFileName), vr_strResourceName(strResourceName) {}
};

VirtualResource guiMakeVirtualResource(const CString &strFileName, const CString &strResourceName);
