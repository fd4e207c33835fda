#pragma once
// ISDDSelectionSource: the source of the selection drop-down, a numbered list of named objects of which some
// are selected, kept by its owner (an editor's selection of scene objects, a document's editors) and shown and
// changed by controls that do not own it. Objects are addressed by their index in the list, from 0. The two change counters move whenever the
// objects or their selection change, so that a control notices by comparing them with the values it saw.

#include "core/base/Ident.h"
#include "core/base/Types.h"

class ISDDSelectionSource {
public:
  virtual ~ISDDSelectionSource() = default;

  virtual SLONG GetObjectCount() = 0;
  virtual SLONG GetSelectedCount() = 0;
  virtual SLONG GetChangeCounter() = 0;
  virtual SLONG GetSecondChangeCounter() = 0;
  // The object's name, possibly empty.
  virtual IDENT GetObjectName(INDEX iObject) = 0;
  // The index of the k-th selected object.
  virtual INDEX GetSelectedObject(INDEX iSelected) = 0;
  virtual void SelectObject(INDEX iObject) = 0;
  virtual void DeselectObject(INDEX iObject) = 0;
  virtual void DeselectAll() = 0;
  virtual BOOL IsObjectSelected(INDEX iObject) = 0;
};
