#pragma once
// Joint templates: the parts of a mechanism template that describe a joint and create it, drawn and picked
// in the editor at their placement.
//
// The virtual operations keep this order: the destructor, mdGetDataType, CreateJoint, Render, HitTest,
// GetBox.

#include "core/base/Box.h"
#include "core/base/Quaternion.h"
#include "core/base/Ray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CDataType;
class CJoint;

// The colour in which the base draws every template, whatever colour it is given.
inline constexpr COLOR PHY_JOINT_TEMPLATE_COLOR = 0xFF00FF00UL;

class CJointTemplate {
  MD_DECLARE_CLASS_COMMON_(CJointTemplate)
public:
  CJointTemplate() = default;
  CJointTemplate(const CJointTemplate &) = delete;
  CJointTemplate &operator=(const CJointTemplate &) = delete;

  virtual ~CJointTemplate() = default;
  virtual CDataType *mdGetDataType() const = 0;
  // A new joint of the kind, without bodies or placements.
  virtual CJoint *CreateJoint() = 0;
  // The base ignores the colour and draws a green sphere 0.2 across at the placement.
  virtual void Render(const QuatVect &qvPlacement, COLOR col);
  // Tests a world-space picking ray against a sphere 0.025 across at the placement; an accepted hit shortens
  // the ray query.
  virtual BOOL HitTest(const QuatVect &qvPlacement, const Ray3f &ray);
  // The base: the cube of +-0.01.
  virtual Box3f &GetBox(Box3f &boxOut);

  QuatVect jt_qvRelPlacement = QuatVect::Identity(); // "1" "Rel. placement"

protected:
  // The box that several kinds share instead of the base's: that of a sphere 0.025 across.
  static Box3f &GetSphereBox(Box3f &boxOut);
};

// Deletes a template through its most-derived class's statistics (null does nothing).
void memDeleteObject(CJointTemplate *pjt);
