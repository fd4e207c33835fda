#include "gui/core/MetaContainer.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CMetaContainer, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

CMetaContainer::CMetaContainer() { mc_ampObjects.ssa_ctGrowStep = 16; }

CMetaContainer::~CMetaContainer() {
  // The list shrinks with each object, so that a destructor that looks at the container sees only live ones.
  while (mc_ampObjects.Count() > 0) {
    const INDEX iLast = mc_ampObjects.Count() - 1;
    const CMetaPointer mp = mc_ampObjects[iLast];
    mc_ampObjects.Delete(iLast);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
  mc_ampObjects.Clear();
}

void CMetaContainer::Add(const CMetaPointer &mp) {
  if (!mp.IsValid()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  mc_ampObjects.Push(mp);
}
