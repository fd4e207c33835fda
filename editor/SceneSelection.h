#pragma once
// The selection of scene objects that an editor owns. The editor switches it on and off with its own
// activation; classes that select something of their own hear of it through OnActivated and OnDeactivated.

#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

enum SceneSelectionFlags : ULONG {
  SSF_ACTIVE = 1, // "Scene selection is active"
};
MD_DECLARE_ENUM(SceneSelectionFlags);

class CSceneSelection : public CObject {
  MD_DECLARE_CLASS(CSceneSelection)
public:
  ULONG ssf_ulFlags = 0;

  // Set or clear SSF_ACTIVE, then tell the selection; neither looks at the flag first, so a second call
  // tells it again.
  void Activate();
  void Deactivate();
  BOOL IsActive() const { return (ssf_ulFlags & SSF_ACTIVE) != 0; }

  virtual void OnActivated() {}
  virtual void OnDeactivated() {}
};
