#pragma once
// CDataSource: the root of every data path (gui/core/DataPath.h). It exposes a numbered set of reflected
// objects and keeps the list of the controls currently bound to it. It is a second base class of whatever owns
// editable data (dialogs over their own fields, value controls, preference holders). It does not push changes
// to its controls, which poll their data; it only counts changes and unbinds its controls when it dies.
//
// The controls live in a library above this one: the list holds them as opaque pointers, and the unbinding
// goes through a hook that the control library installs.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"

class CBaseControl;
class CResource;
class CResourceFile;

class CDataSource {
public:
  SLONG ds_slChangeCount;                          // raised by MarkChanged
  ULONG ds_ulStamp;                                // 0 after construction, raised by MarkChanged
  CStaticStackArray<CBaseControl *> ds_apbcControls; // the controls whose path has this source as root

  CDataSource();
  virtual ~CDataSource();
  CDataSource(const CDataSource &) = delete;
  CDataSource &operator=(const CDataSource &) = delete;

  virtual void MarkChanged();
  // The number of objects the source exposes.
  virtual INDEX GetObjectCount() = 0;
  // The (data type, object) pair of object i; the empty pair for an index outside the objects.
  virtual CMetaPointer GetObject(INDEX i) = 0;
  // A flags word of object i; 0 here.
  virtual ULONG GetObjectTag(INDEX i);
  // The file of GetResource(i), or null.
  virtual CResourceFile *GetResourceFile(INDEX i);
  // The resource that object i lives in; null here.
  virtual CResource *GetResource(INDEX i);
  virtual ULONG GetStamp();
  virtual SLONG GetChangeCount();

  // Appends a control (no test for a duplicate).
  void AddControl(CBaseControl *pbc);
  // Removes the first entry of the control, moving the last one into its place; a stranger changes nothing.
  void RemoveControl(CBaseControl *pbc);
};

// What unbinds a control from its source when the source dies: the control library's "clear the paths that
// start at this source", which calls back RemoveControl for each. A control may hold more paths than its own
// (the colour swatches' storage), each registered with its root, so the hook is told which source dies. Null
// (the default) just forgets the controls. Returns the previous hook.
using FDataSourceUnbind = void (*)(CBaseControl *pbc, CDataSource *pdsDying);
FDataSourceUnbind guiSetDataSourceUnbindHook(FDataSourceUnbind pfUnbind);
