#include "engine/entry/EngineHooks.h"

CEngineHooks &engGetHooks() {
  static CEngineHooks s_eh;
  return s_eh;
}
