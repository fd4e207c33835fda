#include "engine/render/RenderCallOuts.h"

CRenderCallOuts &renGetCallOuts() {
  // A function-local table, so that an area filling it from its own static initialiser never finds it
  // unconstructed.
  static CRenderCallOuts s_rco;
  return s_rco;
}
