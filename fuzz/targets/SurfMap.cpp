// The bytes as a surface-map file: imported into a terrain surface (every failure a warning, never an
// exception), then the surface's distribution baked into a 16 x 16 target and laid over a grid of heights
// and slopes. Nothing may crash, loop or leak.

#include "core/resources/SmartObject.h"
#include "engine/render/TerrainSurface.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/render/TextureBakers.h"
#include "fuzz/FuzzTarget.h"

#include <vector>

TELMORA_FUZZ_TARGET(surfmap) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  fuzWriteFile("Game/Data/Fuzz.srf", pubData, slSize);

  Ptr<CTerrainSurface> pts = memNew<CTerrainSurface>();
  pts->ts_strSurfaceName = "Before";
  pts->ps_strImportSrf = "Data/Fuzz.srf";
  pts->OnPostChange();

  std::vector<ULONG> aulTexels(16 * 16, 0x12345678);
  CTextureBakeTarget tbt;
  tbt.tbt_pixWidth = 16;
  tbt.tbt_pixHeight = 16;
  tbt.tbt_pulTexels = aulTexels.data();
  CTextureBakerTerrainTexture tb;
  tb.tb_ptsTerrainSurface = pts;
  tb.Bake(&tbt);

  for (INDEX y = 0; y < 16; y++) {
    for (INDEX x = 0; x < 16; x++) {
      COLOR col = 0xFFFFFFFF;
      pts->ts_tlMainTerrainLayer.Apply(FLOAT(x) / 15.0f, FLOAT(y) / 15.0f, FLOAT(x) / 16.0f, FLOAT(y) / 16.0f,
                                       col);
    }
  }
}
