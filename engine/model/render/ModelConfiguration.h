#pragma once
// Model configurations ("*.mdl"): what a model is made of. A skeleton, meshes with optional per-surface
// material overrides, an animation host with the model's animation sets, physics templates, child models
// attached to bones, game data, a bounding box, and the distances at which the model fades out and stops
// being drawn. A configuration is shared read-only data; instances (ModelInstance.h) carry the run-time
// state. The distances are derived after the configuration has been filled in (load, clone):
//
//   mdlComputeFadeDistances(pmc);     // also run by the metadata after a load
//   CShaderPreset *psp = mdlGetMeshModifierMaterial(pmc, 0, IDENT("LOD0"), IDENT("Body"));
//
// A loaded file whose box, stretches or child offsets are not usable numbers is refused through the metadata
// reader; references to it then get the replacement model.

#include "core/base/Box.h"
#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Quaternion.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/resources/Resource.h"
#include "engine/model/AnimQueue.h"
#include "engine/model/Skeleton.h"
#include "engine/model/render/Mesh.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/render/ShaderPreset.h"

class CModelConfiguration;

// Physics' template holders: referred to and released here, never called. Until physics describes them to
// the metadata, files store the references as references to resources of any class.
class CMechanismTemplateHolder;
class CDestructionHolder;
// Physics describes both holders; this area lies below physics, so a configuration holds them as the
// resources they are, and programs without physics still read and write configurations.
MD_DECLARE_TYPE_NAME(CMechanismTemplateHolder, "CResource");
MD_DECLARE_TYPE_NAME(CDestructionHolder, "CResource");

// One material override of a mesh: empty names match every surface and every mesh LOD.
struct CMeshModifier {
  MD_DECLARE_STRUCT(CMeshModifier)
public:
  IDENT mm_idSurface;
  IDENT mm_idMeshLOD;
  EPlatform mm_ulPlatforms = EPlatform(-1);
  Ptr<CShaderPreset> mm_pmtrMaterial;

  // "LOD:surface", each "<any>" when empty.
  CString Describe() const;
};

struct CMeshModifierList {
  MD_DECLARE_STRUCT(CMeshModifierList)
public:
  CStaticStackArray<CMeshModifier> mml_ammModifiers;
};

// One mesh of a model; owns its modifier list.
struct CMeshInstance {
  MD_DECLARE_STRUCT(CMeshInstance)
public:
  CMeshInstance() = default;
  CMeshInstance(const CMeshInstance &mshi);
  CMeshInstance &operator=(const CMeshInstance &mshi);
  CMeshInstance(CMeshInstance &&mshi) noexcept;
  CMeshInstance &operator=(CMeshInstance &&mshi) noexcept;
  ~CMeshInstance();

  Ptr<CMesh> mshi_spMesh;
  CMeshModifierList *mshi_pmmlModifiers = nullptr; // owned
};

// A child model attached to a bone of the parent's skeleton.
class CModelConfigChild {
  MD_DECLARE_STRUCT(CModelConfigChild)
public:
  // The name, with " (hidden)" when hidden.
  CString Describe() const;

  IDENT mcc_idName = IDENT("Unnamed");
  BOOL mcc_bHidden = FALSE;
  IDENT mcc_idTargetBone;
  QuatVect mcc_qvTargetOffset = QuatVect::Identity();
  CModelInstance mcc_miChild;
};

// The base of game-specific data that a configuration may carry; games derive from it.
class CCustomModelData : public CObject {
  MD_DECLARE_CLASS(CCustomModelData)
public:
  ~CCustomModelData() override;
};

// Editing data of a configuration; its content belongs to an editor. Null at run time.
class CEditModelConfig : public CObject {
  MD_DECLARE_CLASS(CEditModelConfig)
public:
  ~CEditModelConfig() override;
};

// The configuration's animation host: its modifications count as the configuration's.
class CModelAnimHost : public CAnimHost {
  MD_DECLARE_CLASS(CModelAnimHost)
public:
  void OnModified(INDEX ctModifications) override;
  CResource *GetOwnerResource() override;

  CModelConfiguration *mah_pmcOwner = nullptr; // not saved
};

class CModelConfiguration : public CResource {
  MD_DECLARE_CLASS(CModelConfiguration)
public:
  CModelConfiguration();
  CModelConfiguration(const CModelConfiguration &) = delete;
  CModelConfiguration &operator=(const CModelConfiguration &) = delete;
  ~CModelConfiguration() override;

  // A row of "ModelRelated.csv".
  CResourceStatistics GetStatistics() override;
  // The meshes' sources, as quoted ".lwo" names separated by spaces, then the own file.
  void GetSourceFiles(CStaticStackArray<CString> &astrFiles, BOOL bFlag) override;
  // Drops the mesh modifiers that no platform of the mask uses.
  void Finalize(EPlatform ePlatform, BOOL bFlag) override;

  Ptr<CSkeleton> mc_psklSkeletion;
  CStaticArray<CMeshInstance> mc_amshMeshes;
  CModelAnimHost *mc_pmahAnimHost = nullptr; // owned; always present
  Ptr<CMechanismTemplateHolder> mc_pmthMechanisms;
  Ptr<CDestructionHolder> mc_pdhDestructions;
  CDynamicContainer<CModelConfigChild> mc_cmiChildren; // owned
  CCustomModelData *mc_pcmdCustomData = nullptr;       // owned
  Box3f mc_boxBoundingBox{-0.55f, -0.55f, -0.55f, 0.55f, 0.55f, 0.55f};
  FLOAT mc_fFadeOutStart = 3e38f; // derived
  FLOAT mc_fFadeOutEnd = 3e38f;   // derived
  FLOAT mc_fMaxDistance = 3e38f;  // derived
  CEditModelConfig *mc_pemcEdit = nullptr; // owned; null at run time
};

// The material of the first modifier of the mesh instance that matches the LOD and surface names (an
// empty name matches all); null when none matches or the match has no material. A mesh index out of range
// is reported once and gives null.
CShaderPreset *mdlGetMeshModifierMaterial(CModelConfiguration *pmc, INDEX iMesh, IDENT idMeshLOD, IDENT idSurface);
// Derives the fade and cull distances of the meshes and of the configuration, children included. A child
// whose configuration is already being computed (a cycle) is skipped with a warning.
void mdlComputeFadeDistances(CModelConfiguration *pmc);

// The "ModelConfig" service: the resource type of "*.mdl" and its replacement creator.
void mdlRegisterModelType();
void mdlUnregisterModelType();
// A new configuration, with one mesh instance of the replacement mesh when there is one.
CResource *mdlCreateReplacementModel();
