#pragma once
// The engine class that the script tests' entity classes extend: an engine object with the data-type and
// state members of script objects, so that handles refer to its objects and the engine can delete them as
// its own. Registered with the metadata module "ScriptClassTestGlobals".

#include "core/base/Types.h"
#include "core/meta/Object.h"

class CSvActor : public CObject {
  MD_DECLARE_CLASS(CSvActor)
public:
  CDataType *ena_ulDataType = nullptr;
  INDEX ena_iCurrentState = 0;
};
