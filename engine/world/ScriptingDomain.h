#pragma once
// The per-world home of the script language's state manager and of the entity steppers. Making a world
// current makes its domain's state manager the current one.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Handle.h"

class CEntity;
class CStateManager;

struct CEntityStepper {
  MD_DECLARE_STRUCT(CEntityStepper)
public:
  Handle<CEntity> es_henEntity;
  INDEX es_iPrecedence = 0;
};

struct CScriptingDomain {
  MD_DECLARE_STRUCT(CScriptingDomain)
public:
  CStaticStackArray<CEntityStepper> sd_aesSteppers;
  BOOL sd_bUpdateSteppers = 0;
  CStateManager *sd_pstmStateManager = nullptr; // owned

  CScriptingDomain();
  ~CScriptingDomain();
  CScriptingDomain(const CScriptingDomain &) = delete;
  CScriptingDomain &operator=(const CScriptingDomain &) = delete;
};

// Makes the domain's state manager the current one (a null domain: none).
void ActivateStateManager(CScriptingDomain *psd);
void DeactivateStateManager();
// The domain's state manager drops everything it holds for the entity.
void ForgetEntity(CScriptingDomain *psd, CEntity *pen);
