#pragma once
// Mechanisms: one physical object in a world, as parts that each carry a joint to the parent part, a body
// and a main collision hull, together with the model renderable that shows the object and the motion handler
// that poses the model's skeleton from the bodies. A mechanism owns everything its parts point to and deletes
// it when it goes.
//
// Mechanisms decide which other mechanisms their hulls do not collide with: a mechanism and the one it
// belongs to, and mechanisms that list each other as ignored. The lists are kept mutual, so that a mechanism
// that goes can take itself out of every list that holds it.
//
// The motion handler replaces the animated pose of each bone that has a part of the same name by the
// placement of that part's body, blending in from the animation over the first 0.2 seconds after physics
// took over.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Quaternion.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"
#include "core/resources/SmartObject.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/physics/MechanismTemplate.h"
#include "engine/render/MaterialAttributes.h"
#include "engine/render/ModelRenderable.h"

class CBody;
class CHull;
class CJoint;
class CMechanismMotionHandler;

// One part of a mechanism. The part does not delete what it points to: its mechanism does.
struct CMechanismPart {
  MD_DECLARE_STRUCT(CMechanismPart)
public:
  IDENT mp_idPartName;
  CJoint *mp_pjoJoint = nullptr;  // owned by the mechanism
  CBody *mp_pboBody = nullptr;    // owned by the mechanism; the root of the part's aspect tree
  INDEX mp_iParent = -1;          // index of the parent part; -1 for the root
  CHull *mp_phuHull = nullptr;    // owned by the mechanism
  QuatVect mp_qvAspectOffset = QuatVect::Identity();
  CMechanismPartParameters *mp_pmppParameters = nullptr; // owned by the mechanism
  BOOL mp_bDisableMotionHandler = FALSE;
};

// How the mass of a part is spread; made and destroyed, read by nothing here.
struct CMechanismPartMassProperties {
  MD_DECLARE_STRUCT(CMechanismPartMassProperties)
public:
  CMechanismPartMassProperties() { mpmp_afShapeMass.ssa_ctGrowStep = 16; }

  CStaticStackArray<FLOAT> mpmp_afShapeMass;
  FLOAT mpmp_fMass = 0.0f;
  Vector3f mpmp_vInertia = {0, 0, 0};
  QuatVect mpmp_qvOffset = QuatVect::Identity();
  CMechanismPartTemplate *mpmp_pmpTemplate = nullptr;
};

class CMechanism : public CObject {
  MD_DECLARE_CLASS(CMechanism)
public:
  CMechanism();
  CMechanism(const CMechanism &) = delete;
  CMechanism &operator=(const CMechanism &) = delete;
  // Detaches the renderable, deletes the parts' objects (last part first), takes the motion handler out of
  // the model's queue and deletes it, leaves every ignore list that holds it, then frees its arrays.
  ~CMechanism() override;

  // The part of that name (the first one), or null.
  CMechanismPart *FindPart(IDENT idName);
  // The part at mp_iParent, or null when that is out of range.
  CMechanismPart *GetParentPart(const CMechanismPart &mp);
  // The absolute placement of the part's body (else its main hull, else the identity) composed with the
  // inverse of the part's aspect offset, with a normalised rotation.
  static QuatVect GetPartPlacement(const CMechanismPart &mp);
  // Whether the hulls of two mechanisms ignore each other.
  static BOOL IgnoresCollisionWith(CMechanism *pmchA, CMechanism *pmchB);
  // Lists another mechanism as ignored, and this one in its list (each once).
  void AddIgnoredMechanism(CMechanism *pmch);
  // The model renderable, or null when the handle resolves to nothing.
  CModelRenderable *GetRenderable() const;

  CStaticStackArray<CMechanismPart> mch_aptMechanismParts;
  QuatVect mch_qvRenderableOrg = QuatVect::Identity();
  CMechanismMotionHandler *mch_pmmhMotionHandler = nullptr; // owned
  FLOAT mch_fMass = 0.0f;
  Handle<CMechanism> mch_hmchParentMechanism;
  Handle<CModelRenderable> mch_hre;
  Ptr<CMaterialAttributes> mch_pma;
  CStaticStackArray<UBYTE> mch_aubIntercollisionTable;
  IDENT mch_idMechanismName;
  Vector3f mch_vVelocity = {0, 0, 0};
  CDynamicContainer<CMechanism> mch_cmechIgnoreList;

private:
  // After a read and before the parts go: the lists of the parts' bodies, of the bodies in the parts' trees
  // and of the bodies the parts' joints name are cut before joints that do not name their body, and a
  // joint's reference to a body whose list does not hold it is dropped.
  void MendJointLinks();
  // After a read: the joints and bodies are made to agree, and the mechanism enters the ignore list of each
  // mechanism it lists, so the lists are mutual.
  void MakeIgnoreListsMutual();
};

// The blend from the animation into the physics pose lasts this long, in seconds.
inline constexpr FLOAT PHY_MECHANISM_BLEND_TIME = 0.2f;

class CMechanismMotionHandler : public CMotionHandler {
  MD_DECLARE_CLASS(CMechanismMotionHandler)
public:
  // The pose: each bone with a part of its name takes the part's placement, blended in from the animated
  // pose while the blend lasts. Bit 0 of the answer is set when a bone changed.
  BOOL Evaluate(CEvaluationQuery &eq) override;
  // How far the blend has gone at the animation clock: 0 at the start time, 1 from 0.2 seconds on.
  FLOAT GetBlendFactor() const;

  CMechanism *mmh_pmchMechanism = nullptr;
  Time mmh_timStartTime = {0};
  BOOL mmh_bEvaluatingAnim = FALSE;
};
