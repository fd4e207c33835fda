#pragma once
// Data paths. A path names one value inside the objects that a GUI edits: it starts at a data source and
// descends through reflected members, pointers, smart pointers, handles and the elements of arrays and
// containers. Paths are values, compared element by element, and resolved anew on each use: no pointer into
// the edited objects is kept, so a path survives reallocated arrays and replaced objects as long as the named
// members and indices still exist. Resolution never throws: a failed step gives the empty pair.

#include "core/base/DynamicContainer.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"

class CDataSource;
class CResourceFile;

// One step of a path.
struct CDataPathElement {
  MD_DECLARE_STRUCT(CDataPathElement)
public:
  // The kind of the value this step descends from: DTT_STRUCT (a member), DTT_POINTER, DTT_SMARTPOINTER or
  // DTT_HANDLE (through a reference), DTT_ARRAY, DTT_STATICARRAY, DTT_STATICSTACKARRAY or
  // DTT_DYNAMICCONTAINER (an element).
  ULONG dpe_ulKind = DTT_STRUCT;
  INDEX dpe_iElement = 0;     // member index within the declaring class, or element index; 0 for a reference
  CString dpe_strClassName;   // a member's declaring class
  CString dpe_strEditorName;  // a member's label, "[i]" for an element
  CString dpe_strCodeName;    // a member's name, "[i]" for an element
  ULONG dpe_ulFlags = 0;      // a member's flags (SMF_*)

  // Kind, index and flags equal, the texts equal without regard to case.
  bool operator==(const CDataPathElement &dpe) const;
  bool operator!=(const CDataPathElement &dpe) const { return !(*this == dpe); }
};

class CDataPath {
  MD_DECLARE_STRUCT(CDataPath)
public:
  CDataSource *dp_pdsSource; // null for an unbound path
  CStaticArray<CDataPathElement> dp_adpeElements;

  explicit CDataPath(CDataSource *pds = nullptr);
  CDataPath(const CDataPath &dp) = default;
  // The parent path with one element appended.
  CDataPath(const CDataPath &dpParent, const CDataPathElement &dpe);
  CDataPath &operator=(const CDataPath &dp) = default;
  // The same source, the same number of elements and equal elements.
  bool operator==(const CDataPath &dp) const;
  bool operator!=(const CDataPath &dp) const { return !(*this == dp); }

  BOOL HasRoot() const { return dp_pdsSource != nullptr; }
  CDataSource *GetRoot() const { return dp_pdsSource; }
  INDEX GetElementCount() const { return dp_adpeElements.Count(); }

  // The number of objects the source edits; 0 without a source.
  INDEX GetObjectCount() const;
  // The pair reached by the first (count - skip) elements from edited object iObject; the empty pair without
  // a source, for a skip beyond the elements, or when a step fails. A null address on the way ends the walk.
  CMetaPointer Resolve(INDEX iObject, INDEX iSkip = 0) const;
  // With iUp 0: the last element's flags, or the source's flags word of the object for a path without
  // elements; with iUp > 0, the flags of the element that many places above the last (0 above the first).
  ULONG GetFlags(INDEX iObject, INDEX iUp = 0) const;
  // The file of the deepest resource on the path that lies in a file, else the source's file of the object.
  CResourceFile *GetResourceFile(INDEX iObject) const;

  // The children of the value on edited object 0: a class's members (all, or those with an editor label
  // unless the code-name preference is on), an array's or container's elements, and through a pointer,
  // smart pointer or handle the children of its target, below one reference element.
  INDEX GetChildCount() const;
  INDEX GetVisibleChildCount() const;
  // Appends new child paths, which the caller deletes.
  void GetChildren(CStaticStackArray<CDataPath *> &apdp) const;
  void GetVisibleChildren(CStaticStackArray<CDataPath *> &apdp) const;
  // Depth first: each child's subtree is searched before the child itself is compared by its code name
  // (without regard to case). A reference that leads back to an object already on the way is not followed
  // again, so graphs that refer to themselves end the search.
  BOOL FindByCodeName(CDataPath &dpOut, const char *strCodeName) const;
  // The path one member further: the member of that code name of the class that the path names on edited
  // object 0 (through a pointer, smart pointer or handle, the class of its target), its own members before its
  // bases'. FALSE, and dpOut left alone, when the path resolves to no class or the class has no such member.
  BOOL AppendMember(CDataPath &dpOut, const char *strMember) const;
  // Removes the last element; FALSE when there is none.
  BOOL ToParent();

  // Announce a change of the value the path names in edited object iObject, walking from the value up
  // through every object that holds it: the data-change listeners hear of each level, and the holders'
  // reflected change hooks run. A pre-change hook that answers non-zero ends the walk above it. After the
  // change the nearest resource on the way (else the source's resource of the object) gains one modification.
  static INDEX PreChange(const CDataPath &dp, INDEX iObject);
  static INDEX PostChange(const CDataPath &dp, INDEX iObject);
  static INDEX NotifyPreChange(const CDataPath &dp, INDEX iObject);
  static INDEX NotifyPostChange(const CDataPath &dp, INDEX iObject);
};

// The child has exactly one element more and its others equal the parent's (sources are not compared).
BOOL guiIsChildDataPath(const CDataPath &dpParent, const CDataPath &dpChild);
// Deletes every path of the array and empties it.
void guiDeleteDataPathArray(CStaticStackArray<CDataPath *> &apdp);
// Deletes every path of the container and frees its storage.
void guiDeleteDataPathContainer(CDynamicContainer<CDataPath> &cdp);

// Whether every member counts as visible (the GUI preference that shows members by their code names).
// The preferences install the query; without one nothing is forced. Returns the previous query.
using FDataPathCodeNamesQuery = BOOL (*)();
FDataPathCodeNamesQuery guiSetDataPathCodeNamesQuery(FDataPathCodeNamesQuery pfQuery);
