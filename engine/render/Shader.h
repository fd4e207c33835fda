#pragma once
// Shaders: a resource that draws the current shader input arrays (ShaderInputs.h) with a set of arguments.
// A shader is a record of four functions and two argument sets of its own argument class. Its setup
// function, given to the constructor, installs the init and state functions and creates the default and the
// scratch set; the init function makes the shader's graphics objects and installs the render and release
// functions; the release function frees the graphics objects. The service that owns a shader builds it,
// calls its init function, and at its stop calls the release function and drops the reference:
//
//   Ptr<CShader> pshMine = memNew<CShader>(&SetupMine);
//   pshMine->sh_pfnInit(pshMine);
//   ...
//   ExecShader(pshMine, psaMine);
//   ...
//   pshMine->sh_pfnRelease();
//   pshMine = nullptr;
//
// Main thread only.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "engine/gfx/GfxFunctionTable.h"

class CShader;
class CShaderArgs;
class CTexture;

// What a shader reports of how it draws with a set of arguments. Callers set the defaults (the member
// initialisers) before asking, and the shader overwrites what differs.
struct CShaderState {
  BOOL ss_bOpaque = TRUE;             // no translucency: the object can be sorted as solid
  BOOL ss_bSingleSided = FALSE;
  BOOL ss_bUnlit = FALSE;
  FLOAT ss_fAlphaReference = 0.0f;
  GfuBlendType ss_btBlendType = GFU_BT_OPAQUE;
  GfxComp ss_dcDepthCompare = GFX_LESS_EQUAL;
  CTexture *ss_ptexAlpha = nullptr;   // the texture whose alpha cuts the shape out, if any
  IDENT ss_idAlphaUVMap;              // its texture coordinates
  FLOAT ss_fAlphaScaleU = 1.0f;
  FLOAT ss_fAlphaScaleV = 1.0f;
  FLOAT ss_fAlphaOffsetU = 0.0f;
  FLOAT ss_fAlphaOffsetV = 0.0f;
  INDEX ss_ctMaxBoneMatrices = 0;     // bones the vertex program can skin
};

// Draws the input arrays; answers the passes drawn, 0 when it failed, -1 when it drew nothing.
using FShaderRender = INDEX (*)(CShaderArgs *psa);
using FShaderInit = void (*)(CShader *psh);
using FShaderRelease = void (*)();
using FShaderGetState = void (*)(CShaderArgs *psa, CShaderState &ss);
using FShaderSetup = void (*)(CShader *psh);

class CShader : public CResource {
  MD_DECLARE_CLASS(CShader)
public:
  CShaderArgs *sh_psaDefault = nullptr; // owned; of the shader's own argument class
  CShaderArgs *sh_psaScratch = nullptr; // owned
  FShaderRender sh_pfnRender = nullptr;
  FShaderInit sh_pfnInit = nullptr;
  FShaderRelease sh_pfnRelease = nullptr;
  FShaderGetState sh_pfnGetState = nullptr;

  // A shader without functions or arguments (as the metadata makes one).
  CShader() = default;
  // Runs the setup function with the new shader.
  explicit CShader(FShaderSetup pfSetup);
  CShader(const CShader &) = delete;
  CShader &operator=(const CShader &) = delete;
  // Deletes the argument sets. The graphics objects are the owner's: it runs the release function first.
  ~CShader() override;
};

// Runs the shader's render function on the current input arrays with the arguments and answers its result.
// A set of another class than the shader's default set is replaced by the default set, so that a shader
// never reads a set it does not know. Nothing runs (answer 0) for a null shader or arguments or a shader
// without a render function.
INDEX ExecShader(CShader *psh, CShaderArgs *psa);

// Lets the shader fill the state record for the arguments (replaced as ExecShader replaces them); the
// caller has set the defaults. Nothing for a null shader or one without a state function.
void GetShaderState(CShader *psh, CShaderArgs *psa, CShaderState &ss);
