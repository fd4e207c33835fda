#include "engine/render/Shader.h"

#include "core/meta/Registration.h"
#include "engine/render/ShaderArgs.h"

#include <typeinfo>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CShader, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The set a shader may read: the caller's when it is of the class of the shader's default set.
CShaderArgs *ArgumentsFor(CShader *psh, CShaderArgs *psa) {
  if (psh->sh_psaDefault == nullptr || typeid(*psa) == typeid(*psh->sh_psaDefault)) return psa;
  return psh->sh_psaDefault;
}

} // namespace

CShader::CShader(FShaderSetup pfSetup) {
  if (pfSetup != nullptr) pfSetup(this);
}

CShader::~CShader() {
  memDeleteObject(sh_psaDefault);
  memDeleteObject(sh_psaScratch);
}

INDEX ExecShader(CShader *psh, CShaderArgs *psa) {
  if (psh == nullptr || psa == nullptr || psh->sh_pfnRender == nullptr) return 0;
  return psh->sh_pfnRender(ArgumentsFor(psh, psa));
}

void GetShaderState(CShader *psh, CShaderArgs *psa, CShaderState &ss) {
  if (psh == nullptr || psh->sh_pfnGetState == nullptr) return;
  psh->sh_pfnGetState(psa != nullptr ? ArgumentsFor(psh, psa) : psh->sh_psaDefault, ss);
}
