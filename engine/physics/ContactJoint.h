#pragma once
// The contact joint: one point of contact between a source body and a destination body, or the static world
// when there is no destination. It pushes the two apart along the contact normal (correcting penetration and
// bouncing), resists sliding along the contact plane and, when asked, rolling. Friction, rolling friction and
// bounce come from the materials of the two sides scaled by each body's multipliers. Whoever creates a
// contact fills its data and links it to its bodies before it is first asked for equations; it keeps no
// impulses from one step to the next.
//
// The joint holds a counted reference to each material it points at, so that a material released elsewhere
// cannot vanish under it: set them through SetMaterials; a read or a copy through the metadata takes the
// references itself.

#include "core/resources/SmartObject.h"
#include "engine/physics/Joint.h"
#include "engine/physics/JointTemplate.h"

class CMaterialAttributes;

class CContactJoint : public CJoint {
  MD_DECLARE_CLASS(CContactJoint)
public:
  CContactJoint();
  ~CContactJoint() override;

  // Unlinks the joint from its bodies without waking them (destroying it does wake them).
  void Detach() override;
  INDEX GetMaxEquations() override { return 5; }
  INDEX GetFixedEquations() override { return 0; }
  // The normal row, then the two friction rows, then the two rolling rows: 0, 1, 3 or 5 of them. 0 without a
  // source body, for an open contact, or without room for five rows.
  INDEX BuildEquations(CEquationSystem &eqs) override;

  // Points the joint at the materials of its two sides (either may be null), holding each while it does.
  void SetMaterials(CMaterialAttributes *pmaSrc, CMaterialAttributes *pmaDst);
  // Takes references to what the two material pointers name now and lets go of those held before.
  void HoldMaterials();

  Vector3f jo_vPosition;    // the contact point in the world; for reference only
  Vector3f jo_vNormal;      // unit world normal from the source towards the destination
  FLOAT jo_fDepth = 0.0f;   // penetration when the contact was recorded; positive when overlapping
  CMaterialAttributes *jo_pmaSrc = nullptr;
  CMaterialAttributes *jo_pmaDst = nullptr;
  Vector3f jo_vInSrc;       // contact point minus the source body's position, in world axes
  Vector3f jo_vInDst;       // contact point minus the destination body's position (the point itself without one)
  BOOL jo_bUseRollingFriction = FALSE;

private:
  Ptr<CMaterialAttributes> jo_pmaHeldSrc;
  Ptr<CMaterialAttributes> jo_pmaHeldDst;
};

class CContactJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CContactJointTemplate)
public:
  CJoint *CreateJoint() override;
};
