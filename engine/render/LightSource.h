#pragma once
// Light sources: aspects that light what the software renderer draws (ApplyLighting adds the light to the
// light set of the object being lit) and bake their light, with shadows, into a model's light map
// (BakeLightMap). An initialised light is in the rendering domain of the world that was current then: the
// domain lists it and keeps it in its light grid (LightGrid.h), and the light leaves that domain when it is
// destroyed, whatever world is current by then.
//
// The virtual operations continue those of CAspect in this order: GetBoundingBox, BakeLightMap,
// ApplyLighting.

#include "core/base/Box.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "engine/world/PlacementNode.h"

class CRenderingDomain;
class CTextureBakerLightMap;
struct CTextureBakeTarget;

class CLightSource : public CAspect {
  MD_DECLARE_CLASS_COMMON_(CLightSource)
public:
  CLightSource() = default;
  // Leaves the domain it is in.
  ~CLightSource() override;

  // Leaves the domain it is in and forgets its grid entry before the aspect is joined anew, so that
  // entering again never lists it twice.
  void Activate(CDataType *pdt, void *pObject) override;
  // Initialises the aspect, then enters the current world's domain; nothing more without a current world.
  void Initialize() override;
  // Tells its domain that it moved, then carries the children along.
  void OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) override;

  // The box, in the light's own space, outside which it has no effect.
  virtual Box3f &GetBoundingBox(Box3f &boxOut) = 0;
  // Renders the light's contribution into the texels of a light-map bake target.
  virtual void BakeLightMap(CTextureBakeTarget *ptbt, CTextureBakerLightMap *ptb) = 0;
  // Adds the light to the light set of the object the software renderer is lighting.
  virtual void ApplyLighting() = 0;

  COLOR ls_colDiffuse = 0;          // "1"
  COLOR ls_colAmbient = 0;          // "2"
  BOOL ls_bDarkLight = FALSE;       // "3"; darkens instead of lighting
  BOOL ls_bDontCastShadows = FALSE; // "4"; baking draws no shadow depth for it
  BOOL ls_bLightMap = TRUE;         // "5"; takes part in light-map baking
  FLOAT ls_fDynamic = 1.0f;         // "6"; intensity factor when lighting objects at run time
  INDEX ls_iEntry = -1;             // "7"; its entry in the domain's light grid, -1 for none

  // The domain whose lists hold it; null while it is in none.
  CRenderingDomain *ls_prdDomain = nullptr;
};

// A point light, or a spot light shining along the negative Z axis of its absolute orientation when its cone
// angle is below 2π. Angles are full cone angles in radians.
class CPointLightSource : public CLightSource {
  MD_DECLARE_CLASS(CPointLightSource)
public:
  CPointLightSource() { ls_colDiffuse = 0x7F7F7F; }

  // The cube of half side ls_fFallOff around the light.
  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void BakeLightMap(CTextureBakeTarget *ptbt, CTextureBakerLightMap *ptb) override;
  void ApplyLighting() override;

  FLOAT ls_fHotSpot = 0.0f;          // "1"; full strength up to here
  FLOAT ls_fFallOff = 10.0f;         // "2"; the light ends here
  FLOAT ls_fConeAngle = 6.2831855f;  // "6"; 2π or more: omnidirectional
  FLOAT ls_fSoftAngle = 6.2831855f;  // "7"; the outer, soft cone
};

// A colour scaled for a light's intensity factor: red, green and blue times trunc(factor × 256) / 256,
// saturated at 255, with alpha 0; a factor of exactly 1.0 keeps the colour as it is, alpha included.
COLOR renScaleLightColor(COLOR col, FLOAT fFactor);
