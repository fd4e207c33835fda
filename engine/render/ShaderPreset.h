#pragma once
// Material presets ("*.mtr" files): an ordered list of shader configurations (a shader, its own argument
// set and the platforms it is meant for), plus the physical attributes of the surfaces that use it. The
// model renderer sets the input arrays (ShaderInputs.h) of a surface and hands its preset to
// PrepareShaderParams, which draws every configuration as one pass:
//
//   sha_ctMeshSurfaces = ctSurfaces;           // before the surfaces of a mesh
//   ...
//   shaClearInputArrays();
//   shaSetInputArray(0, nullptr, GFX_FLOAT3, avPositions, ...);
//   shaSetPrimitives(GFX_TRIANGLES, ctTriangles);
//   PrepareShaderParams(pspSurfacePreset);
//
// The same call draws the engine's debug rendering modes (sha_iRenderingMode) and the wire overlay
// (sha_bWireOverlay) with the default shader (DefaultShader.h). A configuration whose shader fails is drawn
// in pink. Which configurations a platform gets is chosen once, when the preset is prepared for it
// (Finalize). Main thread only.

#include "core/base/StaticArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "engine/render/Shader.h"

class CMaterialAttributes;
class CShaderArgs;

// Every platform: what a new configuration is meant for.
inline constexpr EPlatform PLA_ALL = EPlatform(INDEX(0xFFFFFFFF));

// One pass of a preset. It owns its argument set, which is of the class of its shader's default set (the
// editing operation keeps them matched).
class CShaderConfig {
  MD_DECLARE_STRUCT(CShaderConfig)
public:
  Ptr<CShader> sc_pshShader;
  CShaderArgs *sc_pspParams = nullptr; // owned
  EPlatform sc_plaPlatform = PLA_ALL;  // a mask of PLA_PC and PLA_XBOX

  CShaderConfig() = default;
  // A copy shares the shader and holds a copy of the argument set.
  CShaderConfig(const CShaderConfig &sc);
  CShaderConfig &operator=(const CShaderConfig &sc);
  CShaderConfig(CShaderConfig &&sc) noexcept;
  CShaderConfig &operator=(CShaderConfig &&sc) noexcept;
  // Releases the shader and deletes the argument set.
  ~CShaderConfig();

  // After the member at pMember was changed through the editor's data paths: a new shader brings a fresh
  // argument set of its own class holding its defaults; no shader leaves no argument set.
  void OnShaderChanged(void *pMember);
};

class CShaderPreset : public CResource {
  MD_DECLARE_CLASS(CShaderPreset)
public:
  CStaticArray<CShaderConfig> sc_ascShaderConfigs;
  Ptr<CMaterialAttributes> mtr_pmaAttributes;
  // The bone matrices per draw that the model renderer may pass with this material: 255, or fewer when a
  // configuration's shader skins fewer (known once the shaders are loaded).
  INDEX mtr_iMaxBoneMatrices = 0;

  CShaderPreset() = default;
  CShaderPreset(const CShaderPreset &) = delete;
  CShaderPreset &operator=(const CShaderPreset &) = delete;
  ~CShaderPreset() override = default;

  // Keeps the configurations meant for any of the target platforms, in their order.
  void Finalize(EPlatform ePlatform, BOOL bFlag) override;
  // Takes one configuration out; the later ones move down. An index outside the list is reported.
  void RemoveConfig(INDEX iConfig);

  // What loading and editing run: the bone limit starts over at 255 and takes the shaders' own limit
  // once their references are loaded.
  void AfterLoad();
  void AfterChange();
  // Applies the shaders' bone limit when it is still pending and every shader is loaded now.
  void UpdateMaxBoneMatrices();

  // Not saved: set while the bone limit waits for shaders that were not loaded when it was last set.
  BOOL mtr_bBoneLimitPending = FALSE;
};

// The number of surfaces of the mesh being drawn (1 at start); the model renderer sets it before it draws
// them, and the surface-count debug mode shows it.
extern INDEX sha_ctMeshSurfaces;

// Draws the current input arrays with a preset, or in the debug mode set; returns the passes drawn.
INDEX PrepareShaderParams(CShaderPreset *psp);

// The preset that PrepareShaderParams is drawing when it lets the forced or the default shader draw it
// alone; null otherwise.
CShaderPreset *shaGetCurrentShaderPreset();

// What stands in for a preset that cannot be loaded: one configuration of the default shader, white and
// textured with the replacement texture ten times over.
CResource *mtrCreateReplacementPreset();

// The start and stop of the "MaterialAttributes" service: the resource types of presets and attributes and
// the replacement creator of presets.
void mtrRegisterMaterialTypes();
void mtrUnregisterMaterialTypes();
