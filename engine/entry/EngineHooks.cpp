#include "engine/entry/EngineHooks.h"

#include "core/resources/TGAFileType.h"
#include "core/resources/TextFileType.h"
#include "core/resources/WAVFileType.h"

namespace {

// The built-in handlers belong to the resource layer below the engine; creating one registers it, and a
// second call finds the one already made.
void RegisterTGAFileType() { resCreateTGAFileType(); }
void RegisterTextFileType() { resCreateTextFileType(); }
void RegisterWaveFileType() { resCreateWaveFileType(); }

CEngineHooks DefaultHooks() {
  CEngineHooks eh;
  eh.eh_pfRegisterTGAFileType = &RegisterTGAFileType;
  eh.eh_pfRegisterTextFileType = &RegisterTextFileType;
  eh.eh_pfRegisterWaveFileType = &RegisterWaveFileType;
  return eh;
}

} // namespace

CEngineHooks &engGetHooks() {
  static CEngineHooks s_eh = DefaultHooks();
  return s_eh;
}
