#pragma once
// Mechanism templates: the description of a whole articulated object (a vehicle, a ragdoll, a turret) as a
// tree of parts, each with a body template, the joint template that ties it to its parent part and its
// collision shapes, together with the total mass, the material and the flags its bodies get. The templates
// of one "*.mch" file live in a template holder, a resource shared by path.
//
// Templates are data only: every pointer member is owned and deleted with its holder, children before
// shapes. Part trees come from files, so a loaded tree deeper than PHY_MAX_PART_DEPTH is refused with a read
// error instead of being walked.
//
// The parameter sets keep their virtual operations in this order: mdGetDataType, the deleting destructor.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Quaternion.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/render/MaterialAttributes.h"

class CBodyTemplate;
class CDataType;
class CHullTemplate;
class CJointTemplate;

// How many levels a part tree may have below its root part.
inline constexpr INDEX PHY_MAX_PART_DEPTH = 64;

// One collision shape of a part.
struct CMechanismShapeTemplate {
  MD_DECLARE_STRUCT(CMechanismShapeTemplate)
public:
  CMechanismShapeTemplate() = default;
  CMechanismShapeTemplate(const CMechanismShapeTemplate &) = delete;
  CMechanismShapeTemplate &operator=(const CMechanismShapeTemplate &) = delete;
  // Moves trade contents, so that what the target held goes with the source.
  CMechanismShapeTemplate(CMechanismShapeTemplate &&other) noexcept { Swap(other); }
  CMechanismShapeTemplate &operator=(CMechanismShapeTemplate &&other) noexcept {
    Swap(other);
    return *this;
  }
  void Swap(CMechanismShapeTemplate &other) noexcept;
  // Deletes the hull template and releases the material.
  ~CMechanismShapeTemplate();

  BOOL mst_bCollision = TRUE;
  BOOL mst_bVirtual = FALSE;
  FLOAT mst_fRelativeDesity = 1.0f;
  CHullTemplate *mst_phtHull = nullptr; // owned
  Ptr<CMaterialAttributes> mst_pmaMaterial;
};

// The base of the per-part parameter sets.
class CMechanismPartParameters {
  MD_DECLARE_CLASS_COMMON_(CMechanismPartParameters)
public:
  CMechanismPartParameters() = default;
  CMechanismPartParameters(const CMechanismPartParameters &) = delete;
  CMechanismPartParameters &operator=(const CMechanismPartParameters &) = delete;

  virtual CDataType *mdGetDataType() const = 0;
  virtual ~CMechanismPartParameters() = default;
};

class CMechanismPartParametersWheel : public CMechanismPartParameters {
  MD_DECLARE_CLASS(CMechanismPartParametersWheel)
public:
  BOOL mppw_bDriving = FALSE;
  BOOL mppw_bSteering = FALSE;
  BOOL mppw_bInvertSteering = FALSE;
};

// Deletes a parameter set through its most-derived class's statistics (null does nothing).
void memDeleteObject(CMechanismPartParameters *pmpp);

// One part of the tree; the children are held by value, so a whole tree is one nested structure.
struct CMechanismPartTemplate {
  MD_DECLARE_STRUCT(CMechanismPartTemplate)
public:
  CMechanismPartTemplate();
  CMechanismPartTemplate(const CMechanismPartTemplate &) = delete;
  CMechanismPartTemplate &operator=(const CMechanismPartTemplate &) = delete;
  // Moves trade contents, so that what the target held goes with the source.
  CMechanismPartTemplate(CMechanismPartTemplate &&other) noexcept { Swap(other); }
  CMechanismPartTemplate &operator=(CMechanismPartTemplate &&other) noexcept {
    Swap(other);
    return *this;
  }
  void Swap(CMechanismPartTemplate &other) noexcept;
  // Deletes the body template, the joint template and the parameters, releases the material, then destroys
  // the children and after them the shapes.
  ~CMechanismPartTemplate();

  IDENT mpt_idPartName;
  QuatVect mpt_qvRelPlacement = QuatVect::Identity();
  CBodyTemplate *mpt_pbtBody = nullptr;   // owned
  CJointTemplate *mpt_pjtJoint = nullptr; // owned
  CStaticArray<CMechanismShapeTemplate> mpt_astShapes;
  CStaticArray<CMechanismPartTemplate> mpt_aptChildren;
  // Files always carry it; a template made new does not balance its centre of mass.
  BOOL mpt_bCenterOfMassInPartPosition = FALSE;
  Vector3f mpt_vMassCenterOffset = {0, 0, 0};
  FLOAT mpt_fRelativeMass = 1.0f;
  Ptr<CMaterialAttributes> mpt_pmaMaterial;
  BOOL mpt_bDisableMotionHandler = FALSE;
  CMechanismPartParameters *mpt_pmppParameters = nullptr; // owned
};

// One mechanism: its root part and what applies to all its parts.
struct CMechanismTemplate {
  MD_DECLARE_STRUCT(CMechanismTemplate)
public:
  CMechanismTemplate();
  CMechanismTemplate(const CMechanismTemplate &) = delete;
  CMechanismTemplate &operator=(const CMechanismTemplate &) = delete;
  // Frees the intercollision table, releases the material and destroys the part tree.
  ~CMechanismTemplate();

  IDENT mt_idTemplateName;
  FLOAT mt_fTotalMass = 100.0f;
  CMechanismPartTemplate mt_mptRoot;
  BOOL mt_bQuickSleep = FALSE;
  BOOL mt_bDamping = FALSE;
  BOOL mt_bForceSphereInertia = TRUE;
  Ptr<CMaterialAttributes> mt_pmaMaterial;
  CStaticStackArray<UBYTE> mt_aubIntercollisionTable;

private:
  // Refuses (read error) a loaded part tree deeper than PHY_MAX_PART_DEPTH.
  void CheckPartDepth();
};

// The editing state of a holder: an editor's type, only named here.
class CEditMechanismTemplateHolder : public CObject {
  MD_DECLARE_CLASS(CEditMechanismTemplateHolder)
};

// The resource of a "*.mch" file. It adds no virtual operations to CResource's.
class CMechanismTemplateHolder : public CResource {
  MD_DECLARE_CLASS(CMechanismTemplateHolder)
public:
  CMechanismTemplateHolder() = default;
  // Hands the editing state to the edit-release hook (or deletes it without one), then deletes every
  // template.
  ~CMechanismTemplateHolder() override;

  CDynamicContainer<CMechanismTemplate> mts_cmtMechanisms; // owned
  CEditMechanismTemplateHolder *mts_pemthEdit = nullptr;   // owned, editing only
};

// The hook an editor sets to take back the editing state of a holder that goes; nothing in the engine sets
// it.
using FReleaseMechanismEditData = void (*)(CEditMechanismTemplateHolder *pemth);
extern FReleaseMechanismEditData phy_pfReleaseMechanismEditData;

// The start and stop of the "MechanismTemplate" service: the resource type of "*.mch" files.
void phyRegisterMechanismTemplateType();
void phyUnregisterMechanismTemplateType();
