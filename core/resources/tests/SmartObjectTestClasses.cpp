/*
 * Registers the smart-object test classes and defines how they report destruction, survive count
 * zero and resolve to a target.
 */
#include "SmartObjectTestClasses.h"

#include "core/meta/Registration.h"

MD_MODULE("ResourcesTest");

MD_BEGIN_CLASS(CSoCounted, CSmartObject, 1, MDO_CREATABLE)
  MD_MEMBER(co_iValue, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CSoKept, CSmartObject, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CSoProxy, CSoCounted, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CSoHolder, CSoCounted, 1, MDO_CREATABLE)
  MD_MEMBER(ho_pcoCounted, "1")
  MD_MEMBER(ho_hcoCounted, "2")
MD_END_CLASS();

CSoCounted::~CSoCounted() {
  // An object made by the default constructor has no counter.
  if (co_pctDestroyed != nullptr) (*co_pctDestroyed)++;
}

// Leaving out any deletion here is what keeps the object alive.
void CSoKept::OnZeroReferences() { ke_ctZeroReferences++; }

CSoProxy::CSoProxy(std::atomic<INDEX> *pctDestroyed, CSmartObject *psoTarget)
    : CSoCounted(pctDestroyed), px_psoTarget(psoTarget) {
  so_ulFlags |= SOF_RESOLVE;
}

CSmartObject *CSoProxy::GetActualObject() { return px_psoTarget; }
