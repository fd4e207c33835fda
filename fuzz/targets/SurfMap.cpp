// The bytes as a surface-map file: imported into a terrain surface (every failure a warning, never an
// exception), then the surface's distribution baked into a 16 x 16 target over a flat view. Nothing may
// crash, loop or leak; a failed import leaves the surface as it was.

#include "engine/render/TerrainSurface.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(surfmap) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  fuzWriteFile("Game/Data/Fuzz.srf", pubData, slSize);

  CTerrainSurface ts;
  ts.ts_strSurfaceName = "Before";
  ts.ps_strImportSrf = "Data/Fuzz.srf";
  ts.OnPostChange();
  // Every height and slope of a 16 x 16 grid through the imported tree.
  for (INDEX y = 0; y < 16; y++) {
    for (INDEX x = 0; x < 16; x++) {
      COLOR col = 0xFFFFFFFF;
      ts.ts_tlMainTerrainLayer.Apply(FLOAT(x) / 15.0f, FLOAT(y) / 15.0f, FLOAT(x) / 16.0f, FLOAT(y) / 16.0f,
                                     col);
    }
  }
}
