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
class CShaderPreset;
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

  // A shader without functions or arguments (as the metadata makes one while reading a file); it is never
  // entered in the shader list.
  CShader() = default;
  // Enters the shader in the shader list, then runs the setup function with it.
  explicit CShader(FShaderSetup pfSetup);
  CShader(const CShader &) = delete;
  CShader &operator=(const CShader &) = delete;
  // Leaves the shader list and deletes the argument sets. The graphics objects are the owner's: it runs the
  // release function first.
  ~CShader() override;
};

// Console settings read by the material code: a debug rendering mode (negative renders normally) and a
// wire overlay drawn over every material.
extern INDEX sha_iRenderingMode;
extern BOOL sha_bWireOverlay;

// The shaders built with a setup function, in order of creation until one leaves (the last one then takes
// its place).
INDEX shaGetShaderCount();
CShader *shaGetShader(INDEX iShader);

// Make every listed shader's graphics objects (after storing the pixel program version in use) and free
// them again; the graphics start-up and shut-down call them through the hooks that the "Shader" service
// installs. A reload frees every shader's objects before any is made again.
void shaInitShaders();
void shaEndShaders();
void shaReloadShaders();

// The shader that runs for ExecShader with a null shader, and its arguments; the default shader's service
// sets them (both null until then: a null shader then draws nothing).
void shaSetDefaultShader(CShader *psh, CShaderArgs *psa);
CShader *shaGetDefaultShader();
CShaderArgs *shaGetDefaultShaderArgs();

// While a forced shader is set, every ExecShader runs it with its own set instead of what it was given
// (passes that draw every surface alike). A shader is forced together with a set; two nulls clear it.
void shaSetForcedShader(CShader *psh, CShaderArgs *psa);
CShader *shaGetForcedShader();
CShaderArgs *shaGetForcedShaderArgs();

// Runs a shader on the current input arrays and answers its render result (passes drawn, 0 when it failed,
// -1 when nothing was visible). The forced shader runs in its place when one is set; a null shader runs
// the default shader with its own set. The set's modifiers publish their inputs in a frame of their own,
// and the inputs of the top frame fill a working copy of the set; the frame is popped and the working copy
// restored on every way out, a throwing render function included. A set of another class than the
// shader's default set, or a null set, is replaced by the default set, so that a shader never reads a set
// it does not know. Nothing runs (answer 0) without a shader or for one without a render function.
INDEX ExecShader(CShader *psh, CShaderArgs *psa);

// Lets the shader fill the state record for the arguments (replaced as ExecShader replaces them, with the
// inputs already on the stack); the caller has set the defaults. Nothing for a null shader or one without a
// state function.
void GetShaderState(CShader *psh, CShaderArgs *psa, CShaderState &ss);

// Merges the states of a material preset's configurations (ShaderPreset.h) into the record, whose fields the
// caller has set to their defaults: single-sided if any is, unlit if all are, the smallest bone limit (0
// when none reports fewer than 999), and opaque once a configuration covers what lies behind it without an
// alpha test; the blend and alpha-test fields come from the configurations that decide. Nothing for a null
// preset or one without configurations.
void shaGetShaderPresetState(const CShaderPreset *psp, CShaderState &ss);

// The "Shader" service's start and stop: the resource type of shaders, and the graphics hooks above.
void shaRegisterShaderType();
void shaUnregisterShaderType();
