/*
 * Renders the shadow casters seen along a directional light into a 16-bit depth image, then dims
 * lit objects at run time by a filtered lookup in that image. Bake stores the texels, their size
 * and the world-to-clip matrix together, and ShadowFactor reads all three back once HasContent
 * agrees. The matrix ends in clip space, not in texels, so shrinking the image after a load or for
 * a console leaves it valid. Baking works through the global pass matrices, the shared depth
 * buffer and the rasteriser's targets, so two bakes must not overlap.
 */
#include "engine/render/DirectionalLight.h"

#include <algorithm>
#include <cmath>

#include "core/base/Console.h"
#include "core/base/Projection.h"
#include "core/base/Quaternion.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderMath.h"
#include "engine/render/RenderingDomain.h"

MD_MODULE("Engine");

// The post-load hook leads to LimitSize, so a loaded buffer is cut to the console variable's limit
// without its users asking.
MD_BEGIN_CLASS(CShadowBuffer, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(sb_pixWidth, "1")
  MD_MEMBER(sb_pixHeight, "2")
  MD_MEMBER(sb_mLightProjection, "3")
  MD_MEMBER(sb_auwContent, "4")
  MD_HOOK(DTFN_POSTLOAD, OnPostLoad)
MD_END_CLASS();

MD_BEGIN_CLASS(CCubeGISHC, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(gi_avSHC, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CDirectionalLightSource, CLightSource, 13, MDO_CREATABLE)
  MD_MEMBER(ls_boxInfluence, "1")
  MD_MEMBER(ls_fDiffuseBias, "16")
  MD_MEMBER(ls_ptxGICube, "7").Flags(SMF_EDIT)
  MD_MEMBER(ls_fGIScale, "9")
  MD_MEMBER(ls_sqCubeChanges, "8").Flags(SMF_TEMPORARY)
  MD_MEMBER(ls_fGINormalSkew, "10")
  MD_MEMBER(ls_psbDepth, "15")
  MD_MEMBER(ls_pcgiSHC, "19")
MD_END_CLASS();

// The baker registers no members: Bake takes the box, the placement and the target buffer from the
// parent light.
MD_BEGIN_CLASS(CShadowBufferBaker, CRenderable, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The most texels a side of a shadow buffer may have on a platform other than the PC.
constexpr INDEX CONSOLE_SHADOW_BUFFER_SIZE = 256;

} // namespace

INDEX renClampMaxOcclusionMapSize() {
  bkr_iMaxOcclusionMapSize = std::clamp(bkr_iMaxOcclusionMapSize, INDEX(128), INDEX(2048));
  return bkr_iMaxOcclusionMapSize;
}

// ------------------------------------------------------------------------------------------ shadow buffer

void CShadowBuffer::Clear() {
  sb_pixWidth = 0;
  sb_pixHeight = 0;
  sb_mLightProjection = Matrix44f{};
  sb_auwContent.Clear();
}

BOOL CShadowBuffer::HasContent() const {
  // The product is widened before multiplying, so that very large sides cannot wrap round to a
  // number that happens to match the count.
  return sb_pixWidth > 0 && sb_pixHeight > 0 && sb_auwContent.sa_ctCount > 0 &&
         SQUAD(sb_pixWidth) * sb_pixHeight == SQUAD(sb_auwContent.sa_ctCount);
}

void CShadowBuffer::LimitSize() {
  const INDEX iMax = renClampMaxOcclusionMapSize();
  if (sb_pixWidth > iMax || sb_pixHeight > iMax) Downsample(iMax);
}

void CShadowBuffer::Finalize(EPlatform ePlatform, BOOL bFlag) {
  CResource::Finalize(ePlatform, bFlag);
  renClampMaxOcclusionMapSize();
  if (ePlatform == PLA_PC) return;
  if (sb_pixWidth > CONSOLE_SHADOW_BUFFER_SIZE || sb_pixHeight > CONSOLE_SHADOW_BUFFER_SIZE) {
    Downsample(CONSOLE_SHADOW_BUFFER_SIZE);
  }
}

void CShadowBuffer::Downsample(INDEX iMaximum) {
  if (sb_pixWidth <= 0 || sb_pixHeight <= 0 || iMaximum <= 0) return;
  // The smaller of the two factors fits both sides: 1024 × 512 with a maximum of 256 gives 0.25,
  // hence 256 × 128. A factor of 1 or more returns below, so a buffer is never enlarged.
  const FLOAT fScale = std::min(FLOAT(iMaximum) / FLOAT(sb_pixHeight), FLOAT(iMaximum) / FLOAT(sb_pixWidth));
  if (!(fScale < 1.0f)) return;
  // The products are taken exactly: the factor, rounded to a FLOAT, lies a hair below its real value, and
  // 3000 × (2048 / 3000) must truncate to 2047, not round to 2048 first. At least one texel a side: a very
  // thin buffer must not end up with no size and a division by it.
  const INDEX pixW = std::max(INDEX(1), INDEX(DOUBLE(sb_pixWidth) * DOUBLE(fScale)));
  const INDEX pixH = std::max(INDEX(1), INDEX(DOUBLE(sb_pixHeight) * DOUBLE(fScale)));
  // Content that does not match the size is no image to sample: the buffer keeps only its new size.
  if (!HasContent()) {
    sb_auwContent.Clear();
    sb_pixWidth = pixW;
    sb_pixHeight = pixH;
    return;
  }
  // The steps come from the truncated sizes, not from the factor, so that the new rows and columns
  // span the whole old image.
  const FLOAT fStepX = FLOAT(sb_pixWidth) / FLOAT(pixW);
  const FLOAT fStepY = FLOAT(sb_pixHeight) / FLOAT(pixH);
  CStaticArray<UWORD> auwNew;
  auwNew.New(pixW * pixH);
  for (INDEX r = 0; r < pixH; r++) {
    const INDEX rOld = std::min(INDEX(FLOAT(r) * fStepY), sb_pixHeight - 1);
    for (INDEX c = 0; c < pixW; c++) {
      const INDEX cOld = std::min(INDEX(FLOAT(c) * fStepX), sb_pixWidth - 1);
      // One old depth is copied, not a mean of several: averaging a near and a far depth would
      // give a surface that exists nowhere.
      auwNew.sa_pElements[r * pixW + c] = sb_auwContent.sa_pElements[rOld * sb_pixWidth + cOld];
    }
  }
  // The sides change only after the loop, which still needs the old width to find its source rows.
  sb_auwContent = std::move(auwNew);
  sb_pixWidth = pixW;
  sb_pixHeight = pixH;
}

CCubeGISHC::~CCubeGISHC() {
  for (Vector4f &v : gi_avSHC) v = Vector4f{};
}

// ------------------------------------------------------------------------------------------ the light

CDirectionalLightSource::~CDirectionalLightSource() {
  ls_pcgiSHC = nullptr;
  ls_psbDepth = nullptr;
  ls_ptxGICube = nullptr;
}

Box3f &CDirectionalLightSource::GetBoundingBox(Box3f &boxOut) {
  boxOut = ls_boxInfluence;
  return boxOut;
}

FLOAT CDirectionalLightSource::ShadowFactor(const CShadowBuffer &sb, const Vector3f &vPoint) {
  if (!sb.HasContent()) return 1.0f;
  const Matrix44f &m = sb.sb_mLightProjection;
  const FLOAT x = m.m00 * vPoint.x + m.m01 * vPoint.y + m.m02 * vPoint.z + m.m03;
  const FLOAT y = m.m10 * vPoint.x + m.m11 * vPoint.y + m.m12 * vPoint.z + m.m13;
  const FLOAT z = m.m20 * vPoint.x + m.m21 * vPoint.y + m.m22 * vPoint.z + m.m23;
  const FLOAT w = m.m30 * vPoint.x + m.m31 * vPoint.y + m.m32 * vPoint.z + m.m33;
  // A point at or behind the projection's eye plane cannot be placed in the image; nor can one that is no
  // number.
  if (!(w > 0.0f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w)) {
    return 1.0f;
  }
  // The clip test allows a small tolerance, so that points exactly on the border do not drop out
  // through rounding.
  const FLOAT fLimit = std::fabs(w + 0.0001f);
  if (std::fabs(x) > fLimit || std::fabs(y) > fLimit || std::fabs(z) > fLimit) return 1.0f;

  const INDEX pixW = sb.sb_pixWidth, pixH = sb.sb_pixHeight;
  // Joins the division by w with the halving that maps −1..1 to 0..1: x = 0.5 with w = 1 and 256
  // columns gives u = 192. The vertical coordinate is flipped because row 0 lies at clip y = +1.
  const FLOAT q = 0.5f / w;
  const FLOAT u = (x * q + 0.5f) * FLOAT(pixW);
  const FLOAT v = (1.0f - (y * q + 0.5f)) * FLOAT(pixH);
  // The tolerance of the test above lets a coordinate fall a hair outside the image: it takes the edge.
  const INDEX x0 = std::clamp(INDEX(u), INDEX(0), pixW - 1);
  const INDEX y0 = std::clamp(INDEX(v), INDEX(0), pixH - 1);
  // In the last column or row both neighbours are the same texel, so the four weights still add up
  // to 1.
  const INDEX x1 = std::min(x0 + 1, pixW - 1);
  const INDEX y1 = std::min(y0 + 1, pixH - 1);
  const FLOAT fx = u - FLOAT(x0), fy = v - FLOAT(y0);
  const FLOAT fDepth = std::clamp((z * q + 0.5f) * 65535.0f, 0.0f, 65535.0f);
  // Truncated just as Bake truncates its words, so both sides of the comparisons lose their
  // fraction alike. A depth equal to the stored one counts as shadowed.
  const UWORD uwDepth = UWORD(fDepth);
  const UWORD *auw = sb.sb_auwContent.sa_pElements;
  FLOAT fLit = 0.0f;
  if (auw[y0 * pixW + x0] > uwDepth) fLit += (1.0f - fx) * (1.0f - fy);
  if (auw[y0 * pixW + x1] > uwDepth) fLit += fx * (1.0f - fy);
  if (auw[y1 * pixW + x0] > uwDepth) fLit += (1.0f - fx) * fy;
  if (auw[y1 * pixW + x1] > uwDepth) fLit += fx * fy;
  // With half the weight lit the result is 0.5 × 0.9 + 0.1 = 0.55.
  return fLit * 0.9f + 0.1f;
}

void CDirectionalLightSource::ApplyLighting() {
  FLOAT fDiffuse = ls_fDynamic, fAmbient = ls_fDynamic;
  if (ls_psbDepth.Get() != nullptr && ls_psbDepth->HasContent()) {
    Matrix34f mObject;
    Box3f boxObject;
    renGetLitObject(mObject, boxObject);
    // One lookup serves the whole object, so it darkens evenly, not along a shadow's edge.
    const FLOAT s = ShadowFactor(*ls_psbDepth, mObject.GetTranslation() + boxObject.GetCenter());
    fDiffuse *= s;
    // Ambient light fades only in deep shadow, and from zero at 0.2, so there is no jump: a factor
    // of 0.1 with a dynamic value of 1 leaves 0.9.
    if (s < 0.2f) fAmbient = std::max(0.0f, fAmbient + s - 0.2f);
  }
  COLOR colDiffuse = ls_colDiffuse, colAmbient = ls_colAmbient;
  if (fDiffuse != 1.0f) {
    colDiffuse = renScaleLightColor(colDiffuse, fDiffuse);
    colAmbient = renScaleLightColor(colAmbient, fAmbient);
  }
  Matrix34f m;
  mthMatrixFromPlacement(m, as_qvAbsPlacement);
  const Vector3f vDirection = {-m.m02, -m.m12, -m.m22};
  renAddBoxLight(colDiffuse, colAmbient, vDirection, m.GetTranslation(), ls_boxInfluence);
  if (ls_pcgiSHC.Get() != nullptr) renAddObjectSH(ls_pcgiSHC->gi_avSHC);
}

// ------------------------------------------------------------------------------------------ baker

Box3f &CShadowBufferBaker::GetBoundingBox(Box3f &boxOut) {
  boxOut = Box3f{-1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f, 1000000.0f};
  return boxOut;
}

void CShadowBufferBaker::Bake() {
  CAspect *pasParent = as_pasParent;
  if (pasParent == nullptr ||
      !mdtIsDerivedFrom(pasParent->mdGetDataType(), CDirectionalLightSource::md_pdtClassType)) {
    return;
  }
  auto *pdl = static_cast<CDirectionalLightSource *>(pasParent);
  CShadowBuffer *psb = pdl->ls_psbDepth.Get();
  if (psb == nullptr) return;
  // Dropping only the content makes ShadowFactor answer 1, while the width stays for a later bake
  // to start from. The negated test also catches a dynamic value that is no number.
  if (pdl->ls_bDontCastShadows || !(pdl->ls_fDynamic > 0.0f)) {
    psb->sb_auwContent.Clear();
    return;
  }
  const Box3f &box = pdl->ls_boxInfluence;
  // Inverted, flat or unbounded boxes give no projection to render through.
  if (!renIsFiniteBox(box) || !(box.x1 > box.x0) || !(box.y1 > box.y0) || !(box.z1 > box.z0)) {
    conWarning("Warning! A directional light's influence box is empty or flat: its shadow buffer is not "
               "baked.\n");
    return;
  }
  Matrix44f mProjection;
  // The light looks down its negative Z axis, so the box's z1 is the near side: z from −50 to −2
  // gives distances 2 to 50.
  mthOrthoProjection(mProjection, box.x0, box.x1, box.y1, box.y0, -box.z1, -box.z0);
  Matrix34f mLight, mView;
  mthMatrixFromPlacement(mLight, pdl->as_qvAbsPlacement);
  mthMatrix34Inverse(mView, mLight);

  // The height follows the box's shape, not the stored height: 512 columns over a 20 × 10 box ask
  // for 256 rows.
  const FLOAT fHeight = (box.y1 - box.y0) * FLOAT(psb->sb_pixWidth) / (box.x1 - box.x0);
  const INDEX pixW =
      renClampedSize(FLOAT(psb->sb_pixWidth), REN_MIN_SHADOW_BUFFER_SIZE, REN_MAX_SHADOW_BUFFER_SIZE);
  const INDEX pixH = renClampedSize(fHeight, REN_MIN_SHADOW_BUFFER_SIZE, REN_MAX_SHADOW_BUFFER_SIZE);
  // Nothing in the shadow buffer has changed yet, so a refused size leaves the earlier image with
  // its matching size and matrix.
  if (!renSetDepthBufferSize(pixW, pixH, 1)) return;
  psb->sb_mLightProjection = mProjection * Matrix44f::FromMatrix34(mView);
  psb->sb_pixWidth = pixW;
  psb->sb_pixHeight = pixH;
  // The depth shader draws with these globals, so they must be set before the casters are
  // rendered.
  renPassProjectionMatrix = mProjection;
  renPassViewMatrix = mView;
  // The block may be one kept from an earlier pass; 1.0 is the far end, so untouched texels end up
  // as 65535.
  renClearDepthBuffer();
  rasSetBuffers(nullptr, reinterpret_cast<ULONG *>(ren_pfDepthBuffer), pixW, pixH);
  rasSetViewport(0, 0, pixW, pixH);
  renRenderShadowCasters();
  // Detached before the block is freed below, so that the rasteriser keeps no pointer into
  // released memory.
  rasSetBuffers(nullptr, nullptr, 0, 0);

  psb->sb_auwContent.Clear();
  psb->sb_auwContent.New(pixW * pixH);
  for (INDEX i = 0; i < pixW * pixH; i++) {
    // Written so that a depth that is no number counts as nothing covered.
    const FLOAT f = ren_pfDepthBuffer[i];
    const FLOAT fDepth = std::isnan(f) ? 1.0f : std::clamp(f, 0.0f, 1.0f);
    // Truncated, not rounded: a depth of 0.5 is stored as 32767.
    psb->sb_auwContent.sa_pElements[i] = UWORD(fDepth * 65535.0f);
  }
  renFreeDepthBuffer();
}
