#pragma once
// Bodies: the aspects that carry the mass and the motion of one rigid piece of a mechanism. A kinematic body
// is moved from outside and counts as infinitely heavy, a hybrid body is a point mass that only translates,
// a dynamic body is a full rigid body. Joints connect bodies; collision hulls hang below them.
//
// A body registers with the physics domain of the current world: in the list of all bodies while it is
// initialised and in the active list while it is awake (ASF_ACTIVE is set exactly while it is listed there).
// It remembers the domain it joined and leaves that one, whichever world is current when it goes to sleep or
// is destroyed. Waking a body wakes every body joined to it, each once per wake-up.
//
// The virtual operations continue CAspect's: SetMass, GetInertiaTensor, GetInverseInertiaTensor, GetMass,
// GetInverseMassMatrix, SetVelocity, SetAngularVelocity, GetTorque, GetForce, SetTorque, SetForce, CanRotate,
// IsMovable, AddTorque, AddForce.

#include "core/base/Matrix.h"
#include "core/base/PrimitiveDesc.h"
#include "core/base/Time.h"
#include "engine/world/PlacementNode.h"

class CJoint;
class CPhysicsDomain;

enum BodyAspectFlags : ULONG {
  ASF_NOGRAVITY = 0x10000,
  ASF_CLUSTERACTIVATED = 0x20000, // reached by the current wake-up
  ASF_QUICKSLEEP = 0x40000,
  ASF_KINEMATIC = 0x80000,
  ASF_DAMPING = 0x100000,
  ASF_JUSTSLEPT = 0x200000,
  ASF_RANDOMFRICTION = 0x400000,
};
MD_DECLARE_ENUM(BodyAspectFlags);

class CBody : public CAspect {
  MD_DECLARE_CLASS(CBody)
public:
  CBody();
  // Detaches the joints (waking the bodies at their other ends), releases the hulls below and leaves the
  // domain's lists.
  ~CBody() override;

  void Activate(CDataType *pdt, void *pObject) override;
  void Initialize() override;
  void OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) override;
  void WakeUp() override;
  void Deactivate() override;

  virtual void SetMass(const CPrimitiveDesc *ppdShape, FLOAT fMass) = 0;
  virtual void GetInertiaTensor(Matrix33f &mOut) = 0;
  virtual void GetInverseInertiaTensor(Matrix33f &mOut) = 0;
  virtual FLOAT GetMass();
  virtual void GetInverseMassMatrix(Matrix33f &mOut) = 0;
  // Velocity changes smaller than 0.00316 are ignored; larger ones are stored and wake the body.
  virtual void SetVelocity(const Vector3f &v);
  virtual void SetAngularVelocity(const Vector3f &v);
  virtual Vector3f *GetTorque(Vector3f *pvOut);
  virtual Vector3f *GetForce(Vector3f *pvOut);
  virtual void SetTorque(const Vector3f &v);
  virtual void SetForce(const Vector3f &v);
  virtual BOOL CanRotate() = 0;
  virtual BOOL IsMovable();
  virtual void AddTorque(const Vector3f &v);
  virtual void AddForce(const Vector3f &v);

  void SetFrictionMultiplier(FLOAT f) { bo_fFrictionMultiplier = f; }
  void SetBounceMultiplier(FLOAT f) { bo_fBounceMultiplier = f; }
  INDEX GetDof() const { return bo_iDof; }

  CJoint *bo_pjoFirst = nullptr;        // "1"; the first joint of the body's list
  FLOAT bo_fMass = 1.0f;                // "5"
  Vector3f bo_vI;                       // "6"; principal moments of inertia (body axes)
  Vector3f bo_vVelocity;                // "7"; world axes
  Vector3f bo_vAngVelocity;             // "8"; world axes
  Vector3f bo_vForce;                   // "9"
  Vector3f bo_vTorque;                  // "10"
  INDEX bo_iDof = 6;                    // "11"
  Time bo_tmLastMove = {0};             // "12"
  FLOAT bo_fFrictionMultiplier = 1.0f;  // "13"
  FLOAT bo_fBounceMultiplier = 1.0f;    // "14"

  // Not saved: the body's row in the equation system of a step, -1 for none.
  INDEX bo_iSolverIndex = -1;
  // Not saved: the domain whose lists the body is in, null for none.
  CPhysicsDomain *bo_ppdDomain = nullptr;

protected:
  // Stores a velocity when it differs enough from the stored one, and wakes the body then.
  void ChangeVelocity(Vector3f &vStored, const Vector3f &vNew);

private:
  // The domain of the current world, which the body leaves its old one for; null without a current world.
  CPhysicsDomain *JoinCurrentDomain();
  void LeaveDomain();
  // The end of a wake-up for this body: it joins the domain's active list and wakes its child aspects.
  void JoinActiveList();
};

class CKinematicBody : public CBody {
  MD_DECLARE_CLASS(CKinematicBody)
public:
  CKinematicBody();
  Vector3f *GetVelocity(Vector3f *pvOut) override;
  Vector3f *GetAngularVelocity(Vector3f *pvOut) override;
  void SetMass(const CPrimitiveDesc *ppdShape, FLOAT fMass) override;
  void GetInertiaTensor(Matrix33f &mOut) override;
  void GetInverseInertiaTensor(Matrix33f &mOut) override;
  void GetInverseMassMatrix(Matrix33f &mOut) override;
  BOOL CanRotate() override { return TRUE; }
};

class CHybridBody : public CBody {
  MD_DECLARE_CLASS(CHybridBody)
public:
  CHybridBody();
  Vector3f *GetVelocity(Vector3f *pvOut) override;
  // A point mass does not turn: always the zero vector.
  Vector3f *GetAngularVelocity(Vector3f *pvOut) override;
  void SetMass(const CPrimitiveDesc *ppdShape, FLOAT fMass) override;
  void GetInertiaTensor(Matrix33f &mOut) override;
  void GetInverseInertiaTensor(Matrix33f &mOut) override;
  void GetInverseMassMatrix(Matrix33f &mOut) override;
  // Ignored.
  void SetAngularVelocity(const Vector3f &v) override;
  BOOL CanRotate() override { return FALSE; }
};

class CDynamicBody : public CBody {
  MD_DECLARE_CLASS(CDynamicBody)
public:
  CDynamicBody();
  Vector3f *GetVelocity(Vector3f *pvOut) override;
  Vector3f *GetAngularVelocity(Vector3f *pvOut) override;
  // The inertia follows the shape (a sphere, a box, or a capsule or cylinder taken as a cylinder); other
  // shapes, or none, keep the moments the body had.
  void SetMass(const CPrimitiveDesc *ppdShape, FLOAT fMass) override;
  void GetInertiaTensor(Matrix33f &mOut) override;
  void GetInverseInertiaTensor(Matrix33f &mOut) override;
  void GetInverseMassMatrix(Matrix33f &mOut) override;
  BOOL CanRotate() override { return TRUE; }
};
