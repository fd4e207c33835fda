/*
 * Keeps each light listed in at most one rendering domain and hands point lights to the software
 * renderer as spot lights. Initialize enters the current domain, OnPlacementChanged reports moves
 * to the domain that holds the light, and Activate and the destructor leave it. All of them but
 * Initialize go by ls_prdDomain, which this code reads but never writes.
 */
#include "engine/render/LightSource.h"

#include <cmath>

#include "core/base/Matrix.h"
#include "core/base/Quaternion.h"
#include "core/meta/Registration.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderingDomain.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CLightSource, CAspect, 4, MDO_ABSTRACT)
  MD_MEMBER(ls_colDiffuse, "1").Type("COLOR")
  MD_MEMBER(ls_colAmbient, "2").Type("COLOR")
  MD_MEMBER(ls_bDarkLight, "3").Type("BOOL")
  MD_MEMBER(ls_bDontCastShadows, "4").Type("BOOL")
  MD_MEMBER(ls_bLightMap, "5").Type("BOOL")
  MD_MEMBER(ls_fDynamic, "6")
  MD_MEMBER(ls_iEntry, "7")
MD_END_CLASS();

MD_BEGIN_CLASS(CPointLightSource, CLightSource, 8, MDO_CREATABLE)
  MD_MEMBER(ls_fHotSpot, "1")
  MD_MEMBER(ls_fFallOff, "2")
  MD_MEMBER(ls_fConeAngle, "6")
  MD_MEMBER(ls_fSoftAngle, "7")
MD_END_CLASS();

// Fixed-point scaling with 8 fraction bits: a factor of 1.5 becomes 384, so a channel of 127 gives
// 127 × 384 >> 8 = 190, while 200 would give 300 and is held at 255.
COLOR renScaleLightColor(COLOR col, FLOAT fFactor) {
  if (fFactor == 1.0f) return col;
  // A factor that is no number, negative or huge must not reach the integer conversion as such.
  const FLOAT fScaled = fFactor * 256.0f;
  // NaN fails the first comparison and ends as 0. The cap of 65536 loses nothing, since it already
  // lifts a channel of 1 to 256, past saturation.
  const SLONG slK = fScaled > 0.0f ? (fScaled < 65536.0f ? SLONG(fScaled) : 65536) : 0;
  COLOR colOut = 0;
  for (INDEX iShift = 0; iShift <= 16; iShift += 8) {
    const SQUAD sqChannel = SQUAD((col >> iShift) & 0xFF);
    const SQUAD sqScaled = (sqChannel * slK) >> 8;
    colOut |= COLOR(sqScaled < 255 ? sqScaled : 255) << iShift;
  }
  return colOut;
}

CLightSource::~CLightSource() {
  if (ls_prdDomain != nullptr) ls_prdDomain->RemoveLight(this);
}

void CLightSource::Activate(CDataType *pdt, void *pObject) {
  if (ls_prdDomain != nullptr) ls_prdDomain->RemoveLight(this);
  ls_iEntry = -1;
  CAspect::Activate(pdt, pObject);
}

void CLightSource::Initialize() {
  CAspect::Initialize();
  if (CRenderingDomain *prd = renGetCurrentDomain()) prd->AddLight(this);
}

void CLightSource::OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) {
  // MoveLight takes the new placement first, the reverse of this method's own parameters.
  if (ls_prdDomain != nullptr) ls_prdDomain->MoveLight(this, pqvNew, pqvOld);
  CAspect::OnPlacementChanged(pqvOld, pqvNew);
}

Box3f &CPointLightSource::GetBoundingBox(Box3f &boxOut) {
  const FLOAT f = ls_fFallOff;
  boxOut = Box3f{-f, -f, -f, f, f, f};
  return boxOut;
}

void CPointLightSource::ApplyLighting() {
  COLOR colDiffuse = ls_colDiffuse;
  COLOR colAmbient = ls_colAmbient;
  if (ls_fDynamic != 1.0f) {
    colDiffuse = renScaleLightColor(colDiffuse, ls_fDynamic);
    colAmbient = renScaleLightColor(colAmbient, ls_fDynamic);
  }
  Matrix34f m;
  mthMatrixFromPlacement(m, as_qvAbsPlacement);
  // The light shines along its −Z axis; the renderer takes the axis that points back towards the light.
  const Vector3f vBack = {m.m02, m.m12, m.m22};
  renAddSpotLight(colDiffuse, colAmbient, m.GetTranslation(), vBack, ls_fHotSpot, ls_fFallOff, ls_fConeAngle,
                  ls_fSoftAngle, ls_bDarkLight);
}
