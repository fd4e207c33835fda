#pragma once
// The base of every preferences class: an object that the preference holder stores in a section of a
// module's preference file and can put back to its defaults.

#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

class CBasePreferences : public CObject {
  MD_DECLARE_CLASS(CBasePreferences)
public:
  // Puts the object back to its default values; the base has none.
  virtual void SetDefaults() {}
};
