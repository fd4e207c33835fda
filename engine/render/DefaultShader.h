#pragma once
// The default shader: the engine's own general-purpose shader and the fallback for every missing or failing
// one. It draws a surface in up to four passes (back faces filled, back wire, front faces filled, front
// wire), each in its own colour, optionally lit by the object's nine lighting coefficients, textured through
// a named set of texture coordinates and tinted by a named vertex-colour array, skinning one bone a vertex.
// It is the built-in resource "Default" (ID 1001) of "Bin/Engine.module"; the "DefaultShader" service of the
// graphics group makes or finds it, and ExecShader runs it for a null shader:
//
//   CDefaultShaderArgs *pdsa = memNew<CDefaultShaderArgs>();
//   pdsa->dsa_colFrontFill.value = 0xFF3F7FFF;
//   pdsa->dsa_colFrontWire.value = 0;   // an alpha of 0 switches a pass off
//   ExecShader(shaDefaultShader, pdsa);
//
// Main thread only.

#include "core/base/Types.h"
#include "core/resources/SmartObject.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderArgs.h"

// The arguments are not metadata members: they are neither saved with a preset nor supplied by inputs.
class CDefaultShaderArgs : public CShaderArgs {
  MD_DECLARE_CLASS(CDefaultShaderArgs)
public:
  CDefaultShaderArgs();

  CShaderArgValCOLOR dsa_colFrontWire; // 0xFFEEEEEE
  CShaderArgValCOLOR dsa_colFrontFill; // 0xFFAAAAAA
  CShaderArgValCOLOR dsa_colBackWire;  // 0
  CShaderArgValCOLOR dsa_colBackFill;  // 0
  CShaderArgValBOOL dsa_bUnlit;        // TRUE
  CShaderArgValColorMap dsa_idColorMap; // the vertex colours; none
  CShaderArgValTexture dsa_ptexTexture; // none
  CShaderArgValUVMap dsa_idUVMap;       // the texture coordinates; none
  CShaderArgValFLOAT dsa_fScaleU;       // 1
  CShaderArgValFLOAT dsa_fScaleV;       // 1
  CShaderArgValFLOAT dsa_fOffsetU;      // 0
  CShaderArgValFLOAT dsa_fOffsetV;      // 0

  void Copy(const CShaderArgs &sa) override;
  CShaderArgs *Clone() const override;
};

// The shader and the set that ExecShader draws it with for a null shader, while the service runs; null
// otherwise.
extern Ptr<CShader> shaDefaultShader;
extern CDefaultShaderArgs *shaDefaultShaderArgs;

// The resource ID and name of the shader in "Bin/Engine.module".
inline constexpr INDEX SHA_DEFAULT_SHADER_ID = 1001;

// Start and stop of "Service.DefaultShader".
void shaStartDefaultShader();
void shaEndDefaultShader();

// The shader's functions (Shader.h).
void shaDefaultShaderSetup(CShader *psh);
void shaDefaultShaderInit(CShader *psh);
INDEX shaDefaultShaderRender(CShaderArgs *psa);
void shaDefaultShaderRelease();
void shaDefaultShaderGetState(CShaderArgs *psa, CShaderState &ss);

// The depth bias of the passes drawn next (0: none); fill passes are pushed back behind their wire.
void shaSetDepthBias(FLOAT fBias);
