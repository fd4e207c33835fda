/*
 * Draws lens flares as chains of additive textured quads and registers their types and resource.
 * Prepare culls the renderable, wraps it in a CFlareRenCmd and, for a nested view, moves that
 * command to the outermost view's list. When the command runs, Execute calls Render, which leads
 * through RenderLensFlares to DrawFlare. There the previous occlusion result is read, a new test
 * is issued, and the parts are drawn with the measured visibility. Strong flares near the view's
 * centre also add to the shared renFrameGlareColor.
 */
#include "engine/render/LensFlares.h"

#include <algorithm>
#include <cmath>

#include "core/base/MathFunctions.h"
#include "core/base/ProfileScope.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxSettings.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/TextureUpload.h"
#include "engine/render/RenderCommands.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShaderFog.h"

MD_MODULE("Engine");

MD_BEGIN_FLAGS(FlareFlags)
  MD_VALUE(FLF_FADEBYSIZE, "Fade by size")
  MD_VALUE(FLF_FADEBYINTENSITY, "Fade by intensity")
  MD_VALUE(FLF_FADEOFFCENTER, "Off-center fade")
MD_END_ENUM();

MD_BEGIN_CLASS(CFlarePart, void, 2, MDO_CREATABLE)
  MD_MEMBER(fp_ptxTexture, "1").Label("Texture").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  MD_MEMBER(fp_colColor, "10").Label("Color").Type("COLOR")
  MD_MEMBER(fp_fOffset, "2").Label("Offset")
  MD_MEMBER(fp_fSizeOverScreen, "3").Label("Size")
  MD_MEMBER(fp_fSizeXOverSizeY, "4").Label("Aspect")
  MD_MEMBER(fp_fLightAmplification, "5").Label("Light amplification")
  MD_MEMBER(fp_fLightDesaturation, "6").Label("Light desaturation")
  MD_MEMBER(fp_fFallOffFactor, "7").Label("Falloff factor")
  MD_MEMBER(fp_fRotationFactor, "8").Label("Rotation factor")
  MD_MEMBER(fp_ulFlags, "9").Label("Flags")
  MD_HOOK(DTFN_POSTLOAD, OnLoaded)
MD_END_CLASS();

MD_BEGIN_CLASS(CFlareConfiguration, CResource, 2, MDO_CREATABLE)
  MD_MEMBER(fc_afpParts, "1").Label("Parts").Flags(SMF_RESIZE | SMF_REARRANGE)
  MD_DISPLAY_NAME("Flare")
MD_END_CLASS();

MD_BEGIN_CLASS(CFlareRenderable, CRenderable, 4, MDO_CREATABLE)
  MD_MEMBER(re_pfcConfig, "1").Label("Configuration")
  MD_MEMBER(re_colColor, "2").Label("Color").Type("COLOR")
  MD_MEMBER(re_fHotSpot, "4").Label("Hot spot")
  MD_MEMBER(re_fFallOff, "5").Label("Fall off")
  MD_MEMBER(re_fCoverage, "6").Label("Coverage")
  MD_MEMBER(re_fGlaring, "7").Label("Glaring")
MD_END_CLASS();

SVC_DECLARE_SERVICE(FlareConfiguration, Application, 11, 100, SST_AUTOMATIC, renRegisterFlareType,
                    renUnregisterFlareType);

COLOR renFrameGlareColor = 0;

namespace {

// Rounds to the nearest integer within 0 to 255. The negated comparison also sends a value that is
// no number to 0, and both range checks come before the rounding, so lround sees only small
// values.
INDEX ClampByte(FLOAT f) {
  if (!(f > 0.0f)) return 0;
  if (f >= 255.0f) return 255;
  return INDEX(std::lround(f));
}

// Does the perspective divide itself. A point with w of 0 gives an infinite or undefined result,
// which DrawFlare catches when it tests k.
FLOAT NdcX(const Matrix44f &mProjection, const Vector3f &v) {
  const Vector4f vClip = mProjection * Vector4f{v.x, v.y, v.z, 1.0f};
  return vClip.x / vClip.w;
}

// Expects four corners in order round the quad. The occlusion square passes null for avTex because
// its shader takes positions alone.
void DrawQuad(const Vector3f *av, const Vector2f *avTex) {
  gfxResetStreams();
  gfxSetStream(GFU_SSI_POS, av, GFX_FLOAT3, SLONG(4 * sizeof(Vector3f)), SLONG(sizeof(Vector3f)));
  if (avTex != nullptr) {
    gfxSetStream(GFU_SSI_TEX, avTex, GFX_FLOAT2, SLONG(4 * sizeof(Vector2f)), SLONG(sizeof(Vector2f)));
  }
  gfxDrawPrimitives(GFX_QUADS, 1, 0);
}

} // namespace

// ------------------------------------------------------------------------------------------------ parts

void CFlarePart::OnLoaded() {
  fp_fOffset = mthClampF(fp_fOffset, -2.0f, 2.0f);
  fp_fSizeOverScreen = mthClampF(fp_fSizeOverScreen, 0.01f, 2.0f);
  // DrawFlare divides the half width by this value, so the low bound keeps it away from zero.
  fp_fSizeXOverSizeY = mthClampF(fp_fSizeXOverSizeY, 0.01f, 100.0f);
  fp_fLightAmplification = mthClampF(fp_fLightAmplification, 0.01f, 10.0f);
  fp_fLightDesaturation = mthClampF(fp_fLightDesaturation, 0.0f, 1.0f);
  fp_fFallOffFactor = mthClampF(fp_fFallOffFactor, 0.01f, 10.0f);
  fp_fRotationFactor = mthClampF(fp_fRotationFactor, 0.0f, 720.0f);
  // The faded strength reaches the picture only through these two flags. With neither set, a part
  // would stay at full size and brightness however far away or hidden the light is, and the
  // off-center flag alone would change nothing.
  if (!(fp_ulFlags & (FLF_FADEBYSIZE | FLF_FADEBYINTENSITY))) {
    fp_ulFlags = FlareFlags(fp_ulFlags | FLF_FADEBYINTENSITY);
  }
}

// Registration and unregistration pass the same five arguments; change them together.
void renRegisterFlareType() {
  resRegisterResourceType("CFlareConfiguration", "Flare", "*.lfx", "CFlareConfiguration", "Flare");
}

void renUnregisterFlareType() {
  resUnregisterResourceType("CFlareConfiguration", "Flare", "*.lfx", "CFlareConfiguration", "Flare");
}

// -------------------------------------------------------------------------------------------- renderable

CFlareRenderable::~CFlareRenderable() { re_pfcConfig = nullptr; }

// A cube round the light, sized by the measured square and not by the drawn parts, which may lie
// far across the screen.
Box3f &CFlareRenderable::GetBoundingBox(Box3f &boxOut) {
  const FLOAT c = re_fCoverage;
  boxOut = {-c, -c, -c, c, c, c};
  return boxOut;
}

void CFlareRenderable::Prepare() {
  // The clamped value is written back to the setting itself. Quality 0 makes no commands, below 2
  // only parts at the light are drawn, and 3 adds the glare.
  efx_iLensFlareQuality = std::clamp(efx_iLensFlareQuality, INDEX(0), INDEX(3));
  if (re_pfcConfig.Get() == nullptr || efx_iLensFlareQuality == 0) return;
  if (!renIsFlagSet(RSF_FLARES)) return;
  if (renCurrentView == nullptr) return;

  auto *pcmd = new CFlareRenCmd;
  if (!ObjectCulling(pcmd, this, re_fFallOff, TRUE)) {
    renDiscardCommand(pcmd);
    return;
  }
  pcmd->rc_ulKey = RCK_FLARE;
  pcmd->frc_pvwCollected = pcmd->rc_pvwView;

  // Flares of a sub-view (a background, say) are drawn with the outermost view, after its other
  // commands; views nest no deeper than the bound, which also bounds this walk.
  CViewRenCmd *pvwOuter = pcmd->rc_pvwView;
  for (INDEX i = 0; pvwOuter != nullptr && pvwOuter->rc_pvwView != nullptr && i <= REN_MAX_VIEW_NESTING; i++) {
    pvwOuter = pvwOuter->rc_pvwView;
  }
  CViewRenCmd *pvwOwn = pcmd->rc_pvwView;
  // A command already in the outermost view stays where it is. A null own view leaves pvwOuter
  // null too, so the first test guards the dereferences after it.
  if (pvwOuter == nullptr || pvwOuter == pvwOwn || pvwOwn->vw_pacmdCommands == nullptr ||
      pvwOuter->vw_pacmdCommands == nullptr) {
    return;
  }
  CRenCmdList &acmdOwn = *pvwOwn->vw_pacmdCommands;
  // The command is moved only if it is the last entry of its own list, so that dropping the last
  // entry removes this command and no other. It then stands in one list only.
  if (acmdOwn.ssa_ctUsed == 0 || acmdOwn[acmdOwn.ssa_ctUsed - 1] != pcmd) return;
  acmdOwn.ssa_ctUsed--;
  pvwOuter->vw_pacmdCommands->Push(pcmd);
  pcmd->rc_pvwView = pvwOuter;
}

void CFlareRenderable::Render(CRenderableRenCmd *pcmd) {
  if (auto *pfc = dynamic_cast<CFlareRenCmd *>(pcmd)) RenderLensFlares(pfc);
}

// Render runs with this renderable as the current one; the previous one is put back afterwards, so
// nested execution keeps its state.
void CFlareRenCmd::Execute() {
  if (rrc_preRenderable == nullptr) return;
  CRenderable *prePrevious = renGetCurrentRenderable();
  renSetCurrentRenderable(rrc_preRenderable);
  rrc_preRenderable->Render(this);
  renSetCurrentRenderable(prePrevious);
}

// ------------------------------------------------------------------------------------------------ drawing

namespace {

// Everything between switching to the view of collection and back.
void DrawFlare(CFlareRenCmd &cmd, CFlareRenderable &fr, CViewRenCmd &vw) {
  const Vector3f P = cmd.rrc_qvPlacement.v;
  // All corners below are computed in world space, so the model matrix must be identity.
  gfxSetModelMatrix(Matrix34f::Identity());
  const Matrix34f &V = vw.vw_mView;
  const Vector3f vView = V * P;
  Matrix34f mInverse;
  mthInvertPlacement(mInverse, V);
  // C is the point on the view axis at the flare's depth. The line from C to P therefore runs
  // parallel to the screen, and parts spread along it all share one depth and one scale w.
  const Vector3f C = mInverse * Vector3f{0.0f, 0.0f, vView.z};
  const Vector3f R = {V.m00, V.m01, V.m02};
  const Vector3f U = {V.m10, V.m11, V.m12};

  // The width of one world unit at the flare's depth, in normalised device units, and world units per
  // pixel. A flare in the camera's plane, or a port without width, has no size on the screen.
  const FLOAT k = std::fabs(NdcX(vw.vw_mProjection, {0.5f, 0.0f, -vView.z}) -
                            NdcX(vw.vw_mProjection, {-0.5f, 0.0f, -vView.z}));
  CDrawPort *pdp = gfxGetCurrentDrawPort();
  const FLOAT W = pdp != nullptr ? FLOAT(pdp->GetWidth()) : 0.0f;
  // Device units span 2 across the port, hence the half. With W = 1000 and k = 0.1, one world unit
  // covers 50 pixels and w is 0.02.
  const FLOAT w = 1.0f / (W * k * 0.5f);
  if (!(k > 0.0f) || !std::isfinite(k) || !(W > 0.0f) || !std::isfinite(w)) return;

  // S is the square's side in pixels: a coverage of 0.5 with w = 0.02 gives 50. Smaller lights are
  // measured with a square of 3 pixels, so a distant one still has something to count.
  FLOAT S = 2.0f * fr.re_fCoverage / w;
  FLOAT c = fr.re_fCoverage;
  if (!(S >= 3.0f) || !std::isfinite(S)) {
    S = 3.0f;
    c = 1.5f * w;
  }
  const FLOAT A = S * S;

  // Named by the view it was collected in: a flare seen both in the main view and in a background has a
  // query in each, though both commands end up in the main view's list.
  CViewRenCmd *pvwList = cmd.rc_pvwView;
  cmd.rc_pvwView = &vw;
  const ULONG ulKey = cmd.GetQueryID();
  cmd.rc_pvwView = pvwList;
  ULONG ulPixels = 0;
  // Read before the new test starts under the same key. A result that is not available counts as
  // hidden.
  if (!gfxGetOcclusionResult(ulKey, &ulPixels, nullptr, FALSE)) ulPixels = 0;
  if (!gfxBeginOcclusionTest(ulKey, 1.0f, 0)) return;
  {
    const Vector3f av[4] = {P - R * c + U * c, P - R * c - U * c, P + R * c - U * c, P + R * c + U * c};
    gfxDisableBlend();
    gfxEnableDepthTest();
    gfxDisableDepthWrite();
    gfxDisableAlphaTest();
    // The square must be depth-tested to count its visible pixels but must leave no trace, so
    // colour and depth writes are off. Colour writes come back on before the parts are drawn.
    gfxColorMask(FALSE, FALSE, FALSE, FALSE);
    gfuSetSimpleShader(GFU_SHD_POS);
    DrawQuad(av, nullptr);
    gfxColorMask(TRUE, TRUE, TRUE, TRUE);
    gfxEndOcclusionTest();
  }
  // This return comes after the new test was issued, so a hidden flare keeps being measured and
  // can reappear.
  if (ulPixels < 1) return;
  if (cmd.rrc_pvgcParentGroup != nullptr) cmd.rrc_pvgcParentGroup->rc_ulKey |= RCF_MEMBER_DRAWN;

  const FLOAT d = mthLength(C - P) * k;
  const FLOAT r = vView.x * k;
  // T is the share of the square that already counts as fully visible, allowing for pixels lost
  // along the edges. For S = 50 it is 0.978, so 1250 of 2500 pixels give v = 0.51; for S = 3 it is
  // 0.633, so 6 of 9 pixels give 1.
  const FLOAT T = std::clamp(1.0f - 1.1f * std::ceil(S) / A, 0.5f, 1.0f);
  const FLOAT v = std::min(FLOAT(ulPixels) / A, T) / T;
  const FLOAT o = std::clamp(1.0f - 0.5f * d, 0.0f, 1.0f);
  const INDEX iQuality = efx_iLensFlareQuality;

  gfxDisableDepthTest();
  gfuSetBlendType(GFU_BT_ADD);
  gfuSetSimpleShader(GFU_SHD_POS_TEX);
  FLOAT afFog[4];
  shaPrepareFog(afFog);

  for (INDEX iPart = 0;; iPart++) {
    // Resolved for each part: drawing a texture may load, and a load may replace the configuration.
    CFlareConfiguration *pfc = fr.re_pfcConfig.Get();
    if (pfc == nullptr || iPart >= pfc->fc_afpParts.Count()) break;
    const CFlarePart &fp = pfc->fc_afpParts[iPart];
    if (iQuality < 2 && std::fabs(fp.fp_fOffset - 1.0f) > 0.001f) continue;
    const Vector3f X = C + (P - C) * fp.fp_fOffset;

    const FLOAT D = cmd.rrc_fLODDistance;
    const FLOAT H = fr.re_fHotSpot * fp.fp_fFallOffFactor;
    const FLOAT Fo = fr.re_fFallOff * fp.fp_fFallOffFactor;
    FLOAT f = 0.0f;
    // Linear fade: with H = 100 and Fo = 160, a distance of 130 gives 0.5. The division is reached
    // only when H < D < Fo, so it cannot be by zero.
    if (D <= H) {
      f = 1.0f;
    } else if (D < Fo) {
      f = (Fo - D) / (Fo - H);
    }
    FLOAT i = f * v;
    if (fp.fp_ulFlags & FLF_FADEOFFCENTER) i *= o;
    FLOAT e = 1.0f;
    if (fp.fp_ulFlags & FLF_FADEBYINTENSITY) {
      e = i;
      if (!(i >= 0.01f)) continue;
    }

    // The part turns as the light moves sideways: r = 0.5 with a factor of 90 gives 45 degrees,
    // converted here to radians.
    const FLOAT a = r * fp.fp_fRotationFactor * 0.017453292f;
    const Vector3f R2 = R * std::cos(a) + U * std::sin(a);
    const Vector3f U2 = U * std::cos(a) - R * std::sin(a);

    FLOAT sx = W * fp.fp_fSizeOverScreen;
    if (fp.fp_ulFlags & FLF_FADEBYSIZE) sx *= i;
    const FLOAT sy = sx / fp.fp_fSizeXOverSizeY;
    if (!(sx >= 2.0f) || !(sy >= 2.0f)) continue;

    UBYTE ubHue = 0, ubSaturation = 0, ubValue = 0;
    colRGBToHSV(fr.re_colColor, ubHue, ubSaturation, ubValue);
    // Amplification is clamped before the fade is applied: a value of 200 amplified by 2 becomes
    // 255, and a fade of 0.5 then gives 128, not 200.
    INDEX iValue = ClampByte(ubValue * fp.fp_fLightAmplification);
    iValue = ClampByte(iValue * e);
    const INDEX iSaturation = ClampByte((1.0f - fp.fp_fLightDesaturation) * ubSaturation);
    if (iValue < 2) continue;
    const COLOR col = colMultiply(colHSVToRGB(ubHue, iSaturation, iValue), fp.fp_colColor);

    // Back from pixels to world units: a half width of 100 pixels with w = 0.02 is 2 units.
    const FLOAT hx = sx * w, hy = sy * w;
    const Vector3f av[4] = {X - R2 * hx + U2 * hy, X - R2 * hx - U2 * hy, X + R2 * hx - U2 * hy,
                            X + R2 * hx + U2 * hy};
    const Vector2f avTex[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The last use of fp in this pass. Keep it so, since fp refers into a configuration that
    // drawing may replace.
    CTexture *ptx = fp.fp_ptxTexture.Get();
    if (ptx == nullptr) continue;
    gfuSetTexture(0, ptx, 0);
    gfxSetTextureFiltering(0, GfxTexFilter(0xCF), 1, 0.0f);
    gfxSetTextureWrapping(0, GFX_CLAMP, GFX_CLAMP, GFX_CLAMP);
    gfuSetSimpleShaderColor(col | 0xFF000000UL);
    DrawQuad(av, avTex);
  }

  fr.re_fGlaring = mthClampF(fr.re_fGlaring, 0.0f, 1.0f);
  if (iQuality == 3 && fr.re_fGlaring > 0.0f && d < 0.2f) {
    // Falls linearly to 0 at d = 0.2, so the glare does not jump at the limit. With d = 0.1, full
    // glaring and full visibility, g is 0.5, q is 128, and an opaque colour gives an alpha of 127.
    const FLOAT g = (1.0f - 5.0f * d) * fr.re_fGlaring * v;
    const ULONG q = ULONG(std::lround(255.0f * g));
    const ULONG ulAlpha = ((q * (fr.re_colColor >> 24)) / 256) & 0xFF;
    renFrameGlareColor = colAddSaturate(renFrameGlareColor, (fr.re_colColor & 0xFFFFFF) | ulAlpha << 24);
  }
}

} // namespace

void RenderLensFlares(CFlareRenCmd *pcmd) {
  CProfileScope ps("RenderLensFlares()");
  auto *pfr = dynamic_cast<CFlareRenderable *>(pcmd->rrc_preRenderable);
  CViewRenCmd *pvwOwn = pcmd->rc_pvwView;
  CViewRenCmd *pvwCollected = pcmd->frc_pvwCollected != nullptr ? pcmd->frc_pvwCollected : pvwOwn;
  if (pfr == nullptr || pvwCollected == nullptr) return;
  const BOOL bOtherView = pvwCollected != pvwOwn;
  if (bOtherView) {
    renResetViewState();
    pvwCollected->Apply();
  }
  DrawFlare(*pcmd, *pfr, *pvwCollected);
  // The switch back stands here, outside DrawFlare, so that each of its early returns still
  // restores the view for the commands that follow.
  if (bOtherView && pvwOwn != nullptr) {
    renResetViewState();
    pvwOwn->Apply();
  }
}
