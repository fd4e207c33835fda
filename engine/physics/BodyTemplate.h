#pragma once
// Body templates: the parts of a mechanism template that describe a body and create it. The editor draws and
// picks them as small shapes: a sphere for a kinematic body, a cylinder for a hybrid one, a cube for a
// dynamic one.
//
// The virtual operations keep this order: the destructor, mdGetDataType, IsHybrid, IsDynamic, IsKinematic,
// CreateBody, Render, HitTest, GetBox.

#include "core/base/Box.h"
#include "core/base/Quaternion.h"
#include "core/base/Ray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CBody;
class CDataType;

class CBodyTemplate {
  MD_DECLARE_CLASS_COMMON_(CBodyTemplate)
public:
  CBodyTemplate() = default;
  CBodyTemplate(const CBodyTemplate &) = delete;
  CBodyTemplate &operator=(const CBodyTemplate &) = delete;

  virtual ~CBodyTemplate() = default;
  virtual CDataType *mdGetDataType() const = 0;
  virtual BOOL IsHybrid() = 0;
  virtual BOOL IsDynamic() = 0;
  virtual BOOL IsKinematic() = 0;
  // A new body of the kind with the mass (and, for a dynamic body, the inertia) given.
  virtual CBody *CreateBody(const Vector3f &vI, FLOAT fMass) = 0;
  // The base draws nothing.
  virtual void Render(const QuatVect &qvPlacement, COLOR col);
  // Tests a world-space picking ray against the kind's shape at the placement (the base: never a hit).
  virtual BOOL HitTest(const QuatVect &qvPlacement, const Ray3f &ray);
  virtual Box3f &GetBox(Box3f &boxOut);

  BOOL bot_bUseRandomizedFriction = TRUE; // "1" "Random friction"
  FLOAT bot_fBounceMultiplier = 1.0f;     // "2" "Bounce multiplier"
  FLOAT bot_fFrictionMultiplier = 1.0f;   // "3" "Friction multiplier"

protected:
  // What every kind's CreateBody does to its new body.
  void SetUpBody(CBody *pbo, FLOAT fMass) const;
};

class CKinematicBodyTemplate : public CBodyTemplate {
  MD_DECLARE_CLASS(CKinematicBodyTemplate)
public:
  BOOL IsHybrid() override { return FALSE; }
  BOOL IsDynamic() override { return FALSE; }
  BOOL IsKinematic() override { return TRUE; }
  // Copies neither multiplier: the body keeps 1.0 and a zero inertia.
  CBody *CreateBody(const Vector3f &vI, FLOAT fMass) override;
  void Render(const QuatVect &qvPlacement, COLOR col) override;
  BOOL HitTest(const QuatVect &qvPlacement, const Ray3f &ray) override;
};

class CHibridBodyTemplate : public CBodyTemplate {
  MD_DECLARE_CLASS(CHibridBodyTemplate)
public:
  BOOL IsHybrid() override { return TRUE; }
  BOOL IsDynamic() override { return FALSE; }
  BOOL IsKinematic() override { return FALSE; }
  CBody *CreateBody(const Vector3f &vI, FLOAT fMass) override;
  void Render(const QuatVect &qvPlacement, COLOR col) override;
  BOOL HitTest(const QuatVect &qvPlacement, const Ray3f &ray) override;
  Box3f &GetBox(Box3f &boxOut) override;
};

class CDynamicBodyTemplate : public CBodyTemplate {
  MD_DECLARE_CLASS(CDynamicBodyTemplate)
public:
  BOOL IsHybrid() override { return FALSE; }
  BOOL IsDynamic() override { return TRUE; }
  BOOL IsKinematic() override { return FALSE; }
  CBody *CreateBody(const Vector3f &vI, FLOAT fMass) override;
  void Render(const QuatVect &qvPlacement, COLOR col) override;
  BOOL HitTest(const QuatVect &qvPlacement, const Ray3f &ray) override;
  Box3f &GetBox(Box3f &boxOut) override;
};

// Deletes a template through its most-derived class's statistics (null does nothing).
void memDeleteObject(CBodyTemplate *pbot);
