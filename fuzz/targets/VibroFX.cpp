// A vibration effect: the bytes read as a "*.vfx" through the stock from the game root; both motor curves are
// evaluated over the effect's duration, and the file is freed again.

#include "core/io/FileSystem.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/meta/TypeTable.h"
#include "engine/model/Graph.h"
#include "engine/sound/Vibration.h"
#include "fuzz/FuzzTarget.h"

#include <cmath>

namespace {

void FreeEveryFile() {
  const CDynamicContainer<CResourceFile> crf = resGetFiles();
  for (INDEX i = crf.Count() - 1; i >= 0; i--) memDeleteObject(crf[i]);
}

// A few samples of a curve, as a player would take them over the effect.
void Sample(CGraph *pg, FLOAT fDuration) {
  if (pg == nullptr) return;
  const FLOAT fEnd = std::isfinite(fDuration) ? fDuration : 1.0f;
  FLOAT fSum = 0.0f;
  for (INDEX i = 0; i <= 8; i++) fSum += pg->GetValue(fEnd * FLOAT(i) / 8.0f);
  (void)fSum;
}

} // namespace

TELMORA_FUZZ_TARGET(vibro_fx) {
  static const bool s_bStarted = [] {
    fuzStartGameRoot();
    fuzRegisterMetadata();
    resCreateResourceTypeRegistry();
    resRegisterResourceFileType();
    vfxRegisterVibroFXType();
    return true;
  }();
  (void)s_bStarted;
  fuzWriteFile("Game/Data/Fuzz.vfx", pubData, slSize);
  try {
    CResourceFile *prf = resObtainFile("Data/Fuzz.vfx");
    for (CResource *prs : prf->rf_crsShared) {
      auto *pvfx = dynamic_cast<CXboxVibroFX *>(prs);
      if (pvfx == nullptr) continue;
      Sample(pvfx->xvfx_pgMotorLow, pvfx->xvfx_fDuration);
      Sample(pvfx->xvfx_pgMotorHigh, pvfx->xvfx_fDuration);
    }
  } catch (...) {
    FreeEveryFile();
    throw;
  }
  FreeEveryFile();
}
