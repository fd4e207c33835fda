#include "engine/render/LightSource.h"

void CPointLightSource::BakeLightMap(CTextureBakeTarget *ptbt, CTextureBakerLightMap *ptb) {
  (void)ptbt;
  (void)ptb;
}
