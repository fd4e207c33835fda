#pragma once
// Animation events: marks on frames of an animation at which something should happen. An animation owns its
// events through a holder; concrete events derive from CAnimEvent, and the objects that receive them derive
// from CAnimEventHandler (registered with a queue's active-event records).

#include "core/base/DynamicContainer.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

enum AnimEventFlags : ULONG {
  AEF_ONLY_FIRST_LOOP = 1,
  AEF_ONLY_FORWARD = 2,
  AEF_ONLY_REVERSE = 4,
};
MD_DECLARE_ENUM(AnimEventFlags);

class CAnimEvent : public CObject {
  MD_DECLARE_CLASS(CAnimEvent)
public:
  FLOAT ae_fFrame = 0.0f;
  ULONG ae_ulFlags = 0;     // AnimEventFlags
  BOOL ae_bOIFL_OLD = FALSE; // what files of earlier formats stored instead of the flags; read, never used

  // Empty here; concrete events describe themselves in editor trees.
  virtual CString GetDescription();
  // 0 here; concrete events answer for themselves.
  virtual INDEX Trigger(void *pContext, INDEX iArgument, FLOAT fArgument);
  // Nothing here.
  virtual void OnActivated(void *pContext, INDEX iArgument);

  // After a read: a file older than the flags carried the single first-loop flag.
  void AfterLoad();
};

struct CAnimEventHolder {
  MD_DECLARE_STRUCT(CAnimEventHolder)
public:
  CAnimEventHolder() = default;
  CAnimEventHolder(const CAnimEventHolder &) = delete;
  CAnimEventHolder &operator=(const CAnimEventHolder &) = delete;
  ~CAnimEventHolder() { aeh_caeEvents.DeleteAll(); }

  CDynamicContainer<CAnimEvent> aeh_caeEvents; // owned
};

class CAnimEventHandler : public CObject {
  MD_DECLARE_CLASS(CAnimEventHandler)
};
