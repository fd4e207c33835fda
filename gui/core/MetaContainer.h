#pragma once
// CMetaContainer: a list of typed objects that it owns, for property editors and browsers that edit several
// objects at once. Each object is destroyed through its own data type when the container goes, the last
// added first.

#include "core/base/StaticStackArray.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"
#include "core/meta/Object.h"

class CMetaContainer : public CObject {
  MD_DECLARE_CLASS(CMetaContainer)
public:
  CMetaContainer();
  ~CMetaContainer() override;
  CMetaContainer(const CMetaContainer &) = delete;
  CMetaContainer &operator=(const CMetaContainer &) = delete;

  // Takes the object; a pair without a type or an object is reported and not taken.
  void Add(const CMetaPointer &mp);
  INDEX Count() const { return mc_ampObjects.Count(); }
  const CMetaPointer &Get(INDEX i) const { return mc_ampObjects[i]; }

  CStaticStackArray<CMetaPointer> mc_ampObjects;
};
