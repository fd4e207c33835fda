#pragma once
// CObjectListDataSource: a data source over a list of objects that someone else owns (nodes and augments shown
// by a debugging view, the objects an editor has selected). Each object is offered with its own metadata type,
// so a bound view shows the members of the most derived class. The list says so when it changes: the change
// counter and stamp move and the bound controls load their values again at once, instead of waiting for
// their idle pass, because an index may now name another object altogether.
//
// The list holds the objects by handle, not by address: an object destroyed while it is listed keeps its place
// and reads as gone (the empty pair), so a view that outlives what it shows never reaches freed memory. Handles
// name objects on the engine heap only, as every GUI object and every object of a registered class is made.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"
#include "core/resources/Handle.h"
#include "gui/core/DataSource.h"

class CObject;

class CObjectListDataSource : public CDataSource {
public:
  // The change counter and stamp move by one, then every bound control loads its value again.
  void MarkChanged() override;
  INDEX GetObjectCount() override { return ols_ahObjects.Count(); }
  // (the object's own type, the object); the empty pair outside 0..count - 1 and for an object destroyed since.
  CMetaPointer GetObject(INDEX i) override;

  // Appends the object (not taken over; on the engine heap) and announces the change; a null object is
  // reported and left out.
  void Add(CObject *po);
  // Forgets every object and frees the list; announces the change only when it held anything.
  void Empty();

  CStaticStackArray<Handle<CObject>> ols_ahObjects;
};
