#pragma once
// Material attributes: the physical side of a surface (how it floats, slides, rolls and bounces). Collision
// hulls and collision-mesh surfaces refer to them; a material preset (ShaderPreset.h) names the attributes
// of the surfaces drawn with it. The engine's start-up makes one default set that lives as long as the
// engine does:
//
//   mtrCreateDefaultMaterialAttributes();           // through the engine hook, at start-up
//   const FLOAT fFriction = mtrDefaultMaterial->ma_fFriction;
//
// Main thread only.

#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"

class CMaterialAttributes : public CResource {
  MD_DECLARE_CLASS(CMaterialAttributes)
public:
  FLOAT ma_fBuoyancyDensity = 1000.0f;
  FLOAT ma_fFriction = 0.707f;
  FLOAT ma_fRollingFriction = 0.1f;
  FLOAT ma_fBounce = 0.547722f; // about the square root of 0.3: a bounce keeps 30 % of the energy
};

// The default attributes once the engine has started; null before.
extern Ptr<CMaterialAttributes> mtrDefaultMaterial;

// Makes the default attributes (a second call keeps the ones made first). The engine start-up calls it
// through its hook for default materials, which this library fills when it is linked in.
void mtrCreateDefaultMaterialAttributes();
