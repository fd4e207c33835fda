/*
 * Registers the saved members of the material attributes and creates the one shared default set,
 * which the engine start-up reaches through a hook.
 */
#include "engine/render/MaterialAttributes.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/entry/EngineHooks.h"

MD_MODULE("Engine");

// The persistent IDs are those of the files: rolling friction was added after bounce.
MD_BEGIN_CLASS(CMaterialAttributes, CResource, 7, MDO_CREATABLE)
  MD_MEMBER(ma_fBuoyancyDensity, "1").Label("Buoyancy density")
  MD_MEMBER(ma_fFriction, "2").Label("Friction")
  MD_MEMBER(ma_fRollingFriction, "4").Label("Rolling friction")
  MD_MEMBER(ma_fBounce, "3").Label("Bounce")
MD_END_CLASS();

Ptr<CMaterialAttributes> mtrDefaultMaterial;

void mtrCreateDefaultMaterialAttributes() {
  if (mtrDefaultMaterial.Get() != nullptr) return;
  mtrDefaultMaterial = memNew<CMaterialAttributes>();
}

namespace {

// The initialiser runs for its side effect, filling the hook during static initialisation; the
// bool only gives it a variable to hang on.
const bool g_bHookFilled = [] {
  engGetHooks().eh_pfCreateDefaultMaterials = &mtrCreateDefaultMaterialAttributes;
  return true;
}();

} // namespace
