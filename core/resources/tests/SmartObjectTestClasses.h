#pragma once
// Smart-object classes for the tests, registered with the metadata under the module "ResourcesTest".

#include "core/resources/Handle.h"
#include "core/resources/SmartObject.h"

#include <atomic>

// A plain smart object that counts its destructions in a counter of the test's.
class CSoCounted : public CSmartObject {
  MD_DECLARE_CLASS(CSoCounted)
public:
  std::atomic<INDEX> *co_pctDestroyed = nullptr;
  INDEX co_iValue = 0;

  CSoCounted() = default;
  explicit CSoCounted(std::atomic<INDEX> *pctDestroyed) : co_pctDestroyed(pctDestroyed) {}
  ~CSoCounted() override;
};

// Keeps itself when its count reaches zero, as a resource does; counts how often that happened.
class CSoKept : public CSmartObject {
  MD_DECLARE_CLASS(CSoKept)
public:
  std::atomic<INDEX> ke_ctZeroReferences{0};
  void OnZeroReferences() override;
};

// Stands in for another object: flagged for resolution, it gives its target (null until set).
class CSoProxy : public CSoCounted {
  MD_DECLARE_CLASS(CSoProxy)
public:
  CSmartObject *px_psoTarget = nullptr;

  CSoProxy() = default;
  CSoProxy(std::atomic<INDEX> *pctDestroyed, CSmartObject *psoTarget);
  CSmartObject *GetActualObject() override;
};

// Holds a counted reference and a handle: the members whose metadata types the tests read.
class CSoHolder : public CSoCounted {
  MD_DECLARE_CLASS(CSoHolder)
public:
  Ptr<CSoCounted> ho_pcoCounted;
  Handle<CSoCounted> ho_hcoCounted;

  CSoHolder() = default;
  using CSoCounted::CSoCounted;
};

// The registrations of these classes run with the other resource test classes' (rtRegisterTestClasses,
// ResourceTestSupport.h): they are one test module, "ResourcesTest".
