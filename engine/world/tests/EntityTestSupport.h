#pragma once
// What the world tests share: the metadata registered once per process, a small entity class and its record
// class (registered under the module "EntityTest"), and a journal of the calls the world makes on them.

#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/meta/ClassDeclaration.h"
#include "engine/world/Entity.h"

#include <string>
#include <vector>

class CWtEntity : public CEntity {
  MD_DECLARE_CLASS(CWtEntity)
public:
  ENetBehavior we_eNet = NEB_NONE;
  void OnCreate(CEntityProperties *pep) override;
  void ApplyProperties(CEntityProperties *pep) override;
  void OnDelete() override;
  ENetBehavior GetNetBehavior() override { return we_eNet; }
};

// A record that may refer to another record.
class CWtProperties : public CEntityProperties {
  MD_DECLARE_CLASS(CWtProperties)
public:
  CEntityProperties *wp_pepTarget = nullptr;
  void FinalizeForPlatforms(ULONG ulMask) override;
};

// What happened, in order: "create NAME", "apply NAME", "delete NAME", "finalize NAME".
std::vector<std::string> &wtJournal();

// The animation clock as the last entity creation saw it; a record named "failing" makes its entity's
// creation throw after noting it.
Time &wtClockAtCreate();

// Registers the core's, the engine's and the test classes (once per process).
void wtRegisterMetadata();
// The entity class that pairs CWtEntity with CWtProperties (made once, kept for the process).
CEntityClass *wtGetClass();
// A new record of the test class with a name and a placement's position.
CWtProperties *wtNewRecord(const char *strName, FLOAT fX = 0.0f);
