/*
 * Implements the texture bakers, which fill a target's ARGB texels from colours, textures,
 * gradients or the shape of a model seen from above. A Bake call first counts the target's texels
 * and returns if there are none, then either fills the whole buffer with one colour or computes
 * the first width × height plane texel by texel. The bakers that depend on the model first render
 * its top view into a depth array, from which they take height and slope. Combining bakers own
 * their sub-bakers, run them on the same target or on a second buffer, and share one global
 * nesting counter that bounds the recursion. Cloning goes through Copy, so a setting that Copy
 * leaves out is lost in clones.
 */
#include "engine/render/TextureBakers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/Box.h"
#include "core/base/Console.h"
#include "core/base/MathFunctions.h"
#include "core/base/Vector.h"
#include "core/meta/Registration.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/render/BitmapFilters.h"
#include "engine/render/RenderCallOuts.h"

MD_MODULE("Engine");

MD_BEGIN_ENUM(MixTexturesMode)
MD_VALUE(MTM_BLEND, "Blend")
MD_VALUE(MTM_SHADE, "Shade")
MD_VALUE(MTM_ADD, "Add")
MD_VALUE(MTM_MULTIPLY, "Multiply")
MD_VALUE(MTM_GRAYFADE, "GrayFade")
MD_VALUE(MTM_TEXTURE_1, "Texture 1")
MD_VALUE(MTM_TEXTURE_2, "Texture 2")
MD_END_ENUM();

MD_BEGIN_CLASS(CTextureBakerSimpleColor, CTextureBaker, 1, MDO_CREATABLE)
MD_MEMBER(tb_colColor, "1").Label("Color").Type("COLOR") MD_DISPLAY_NAME("Color") MD_END_CLASS();

MD_BEGIN_CLASS(CTextureBakerSimpleTexture, CTextureBaker, 1, MDO_CREATABLE)
MD_MEMBER(tb_colColor, "1")
    .Label("Color")
    .Type("COLOR") MD_MEMBER(tb_ptxTexture, "2")
    .Label("Texture")
    .Flags(SMF_NEW | SMF_NONE | SMF_BROWSE) MD_MEMBER(tb_fStretchU, "3")
    .Label("Stretch u") MD_MEMBER(tb_fStretchV, "4")
    .Label("Stretch v") MD_DISPLAY_NAME("Texture") MD_END_CLASS();

MD_BEGIN_CLASS(CGradientBaker, CTextureBaker, 1, MDO_CREATABLE)
MD_MEMBER(tb_grGradient, "1")
    .Label("Gradient") MD_MEMBER(tb_fDisplace, "2")
    .Label("Displace") MD_MEMBER(tb_fDisplaceStretch, "3")
    .Label("Displace stretch") MD_MEMBER(tb_ptxNoiseTexture, "4")
    .Label("Noise texture")
    .Flags(SMF_NEW | SMF_NONE | SMF_BROWSE) MD_DISPLAY_NAME("Gradient") MD_END_CLASS();

MD_BEGIN_CLASS(CHeightGradientBaker, CTextureBaker, 1, MDO_CREATABLE)
MD_MEMBER(tb_grGradient, "1")
    .Label("Height gradient") MD_MEMBER(tb_fDisplace, "2")
    .Label("Displace") MD_MEMBER(tb_fDisplaceStretch, "3")
    .Label("Displace stretch") MD_MEMBER(tb_ptxNoiseTexture, "4")
    .Label("Noise texture")
    .Flags(SMF_NEW | SMF_NONE | SMF_BROWSE) MD_DISPLAY_NAME("Height gradient") MD_END_CLASS();

// The quoted member numbers do not follow the listing order here: the surface is "1" although it
// is listed second.
MD_BEGIN_CLASS(CTextureBakerTerrainTexture, CTextureBaker, 2, MDO_CREATABLE)
MD_MEMBER(tb_bdcDestination, "2")
    .Label("Destination channel") MD_MEMBER(tb_ptsTerrainSurface, "1")
    .Label("Terrain surface")
    .Flags(SMF_NEW | SMF_DELETE | SMF_BROWSE) MD_DISPLAY_NAME("Distribution") MD_DESCRIBE(Describe)
        MD_END_CLASS();

// Both sub-bakers carry SMF_OWNED, in line with the destructor and Copy, which delete and clone
// them. Textures and terrain surfaces in the other bakers are held through Ptr and go without that
// flag.
MD_BEGIN_CLASS(CTextureBakerMixTextures, CTextureBaker, 3, MDO_CREATABLE)
MD_MEMBER(tb_mtmMixMode, "1")
    .Label("Mix mode") MD_MEMBER(tb_fOpacity, "2")
    .Label("Opacity") MD_MEMBER(tb_strSwizzle1, "3")
    .Label("RGBA Swizzle 1") MD_MEMBER(tb_strSwizzle2, "4")
    .Label("RGBA Swizzle 2") MD_MEMBER(tb_strMask, "5")
    .Label("RGBA mask") MD_MEMBER(tb_ptbTextureBaker1, "6")
    .Label("Mix baker 1")
    .Flags(SMF_NEW | SMF_DELETE | SMF_OWNED) MD_MEMBER(tb_ptbTextureBaker2, "7")
    .Label("Mix baker 2")
    .Flags(SMF_NEW | SMF_DELETE | SMF_OWNED) MD_DISPLAY_NAME("Mix textures") MD_END_CLASS();

MD_BEGIN_CLASS(CArrayBaker, CTextureBaker, 1, MDO_CREATABLE)
MD_MEMBER(tb_ctbBakers, "1")
    .Label("Bakers")
    .Flags(SMF_NEW | SMF_DELETE | SMF_RESIZE | SMF_REARRANGE | SMF_OWNED) MD_DISPLAY_NAME("Array")
        MD_END_CLASS();

namespace {

// The texels a baker fills: W × H for the per-texel rules, W × H × depth × layers for the whole buffer. A
// target without texels or with sizes that are not positive has none.
struct CTexelCounts {
  INDEX tc_pixWidth = 0;
  INDEX tc_pixHeight = 0;
  SQUAD tc_sqPlane = 0;
  SQUAD tc_sqAll = 0;
};

// Callers test tc_sqAll against 0 before they touch the texels. The early returns leave every
// count at 0, so that one test covers a null target, a null buffer and a size below 1.
CTexelCounts CountTexels(const CTextureBakeTarget *ptbt) {
  CTexelCounts tc;
  if (ptbt == nullptr || ptbt->tbt_pulTexels == nullptr) return tc;
  if (ptbt->tbt_pixWidth < 1 || ptbt->tbt_pixHeight < 1) return tc;
  tc.tc_pixWidth = ptbt->tbt_pixWidth;
  tc.tc_pixHeight = ptbt->tbt_pixHeight;
  // One factor is widened before the multiplication, so the product is formed in SQUAD and not in
  // the narrower INDEX.
  tc.tc_sqPlane = SQUAD(tc.tc_pixWidth) * tc.tc_pixHeight;
  // A depth or layer count below 1 counts as 1, so a plain 2D target that leaves them at 0 still
  // has its one plane: 256 × 256 with depth 0 and 0 layers gives 65536 texels.
  const SQUAD sqDepth = std::max<SQUAD>(1, ptbt->tbt_ctDepth),
              sqLayers = std::max<SQUAD>(1, ptbt->tbt_ctLayers);
  tc.tc_sqAll = tc.tc_sqPlane * sqDepth * sqLayers;
  return tc;
}

void FillTexels(ULONG *pul, SQUAD ct, COLOR col) {
  std::fill(pul, pul + ct, ULONG(col));
}

// A value that is no finite number counts as 0.
FLOAT Finite(FLOAT f) {
  return std::isfinite(f) ? f : 0.0f;
}

// The per-byte rules work on the four channels at these shifts.
constexpr INDEX CHANNEL_SHIFTS[4] = {24, 16, 8, 0};
ULONG Channel(COLOR col, INDEX iShift) {
  return (col >> iShift) & 0xFF;
}

// Makes a default object and lets the type's own Copy fill it. The caller owns the result.
template <class T> T *CloneAs(const T &tb) {
  T *ptb = memNew<T>();
  ptb->Copy(tb);
  return ptb;
}

// Combining bakers that bake nested deeper than the limit leave their part out.
INDEX g_ctNestedBakes = 0;
// Counts one running Bake of a combining baker for as long as the object lives. The destructor
// takes the count back on every way out of Bake, including the early return after TooDeep. Copying
// is deleted because a copy would lower the counter once more than it was raised. The counter is a
// plain global, so bakes must not run on several threads at once.
class CNestedBake {
public:
  CNestedBake() { g_ctNestedBakes++; }
  ~CNestedBake() { g_ctNestedBakes--; }
  CNestedBake(const CNestedBake &) = delete;
  CNestedBake &operator=(const CNestedBake &) = delete;
  BOOL TooDeep() const {
    // The constructor has already counted the current bake, so with a limit of 32 the 32nd nested
    // level still bakes and the 33rd is the first to be refused.
    if (g_ctNestedBakes <= TB_MAX_NESTED_BAKES) return FALSE;
    conWarning("Texture bakers are nested deeper than %1 levels; the deeper ones are left out.\n",
               TB_MAX_NESTED_BAKES);
    return TRUE;
  }
};

// The top view of the target's model as depths (1 − height), and the model's box. Without model information
// nothing is drawn and every depth is 1.
void RenderTopView(const CTextureBakeTarget &tbt, std::vector<FLOAT> &afDepths, Box3f &boxModel) {
  const SQUAD sqPlane = SQUAD(tbt.tbt_pixWidth) * tbt.tbt_pixHeight;
  // Filled before the first early return, so callers can index every texel of the plane whether or
  // not a model is drawn. The box is likewise set to empty first, which the terrain baker tests.
  afDepths.assign(size_t(sqPlane), 1.0f);
  boxModel = Box3f::Empty();
  const CRenderCallOuts &rco = renGetCallOuts();
  CRenderModelInfo rmi;
  if (tbt.tbt_pmiModel == nullptr || rco.rco_pfGetModelInfo == nullptr) return;
  if (!rco.rco_pfGetModelInfo(tbt.tbt_pmiModel, rmi)) return;
  boxModel = rmi.rmi_boxBounds;
  terRenderHeightField(tbt.tbt_mModelPlacement, tbt.tbt_pixWidth, tbt.tbt_pixHeight, boxModel,
                       afDepths.data());
}

// The gradient's colour at a ratio displaced by noise (shared by the gradient and height-gradient bakers).
COLOR DisplacedGradientColor(const CGradient &gr, FLOAT fDisplace, FLOAT fStretch, CTexture *ptxNoise,
                             FLOAT fU, FLOAT fV, FLOAT fRatio) {
  // The caller must have run rasEnsureNoiseTexture before, since a null ptxNoise stands for the
  // shared noise texture.
  const FLOAT fNoise = rasSampleNoise(fU, fV, 0.0f, Finite(fStretch), ptxNoise);
  // Noise of 0.5 displaces nothing; values above it push the ratio up and values below pull it
  // down. With noise 0.75, displace 0.4 and ratio 0.5 the gradient is read at 0.25 × 0.4 + 0.5 =
  // 0.6. The clamp keeps strong displacement from leaving the gradient's 0 to 1 range.
  return gr.GetColor(mthClampF((fNoise - 0.5f) * Finite(fDisplace) + Finite(fRatio), 0.0f, 1.0f));
}

// The slope at a texel of the top view: 0 level, 1 vertical. The normals of the four triangles around the
// texel are averaged; the ones that vanish at the border (a neighbour clamped onto the texel itself) are left
// out of the average, so level ground reads level up to the edge.
FLOAT SlopeAt(const std::vector<FLOAT> &afDepths, INDEX pixWidth, INDEX pixHeight, const Vector3f &vSize,
              INDEX x, INDEX y) {
  // Turns a neighbour's texel position and depth into a point in the model's units by scaling with
  // the box size; without that scale the slope would depend on the resolution and the box's
  // proportions. Coordinates are clamped, so a neighbour outside the plane falls back onto the
  // border texel.
  auto Point = [&](INDEX dx, INDEX dy) {
    const INDEX xs = std::clamp<INDEX>(x + dx, 0, pixWidth - 1);
    const INDEX ys = std::clamp<INDEX>(y + dy, 0, pixHeight - 1);
    const FLOAT fDepth = afDepths[size_t(SQUAD(ys) * pixWidth + xs)];
    return Vector3f{FLOAT(xs) / FLOAT(pixWidth) * vSize.x, fDepth * vSize.y,
                    FLOAT(ys) / FLOAT(pixHeight) * vSize.z};
  };
  const Vector3f c = Point(0, 0);
  const Vector3f vUp = c - Point(0, -1), vLeft = c - Point(-1, 0), vRight = c - Point(1, 0),
                 vDown = c - Point(0, 1);
  // The operand order goes round the texel so that the y part of all four normals is positive on
  // level ground. Swapping a pair would turn its normal downwards and make it cancel the others in
  // the sum.
  const Vector3f av[4] = {mthCross(vUp, vLeft), mthCross(vRight, vUp), mthCross(vDown, vRight),
                          mthCross(vLeft, vDown)};
  Vector3f vSum{0, 0, 0};
  INDEX ctNormals = 0;
  for (const Vector3f &v : av) {
    const Vector3f vNormal = mthSafeNormalize(v);
    // A zero normal must not be counted. In a corner only one of the four triangles is left, and
    // dividing its y of 1 by 4 would read level ground as a slope of 0.75.
    if (vNormal.x == 0.0f && vNormal.y == 0.0f && vNormal.z == 0.0f) continue;
    vSum += vNormal;
    ctNormals++;
  }
  // Reached when all four triangles vanish, for example with a box size of zero: the texel then
  // counts as level.
  if (ctNormals == 0) return 0.0f;
  // The slope is 1 minus the y of the averaged normal, not an angle: an even 45 degree incline has
  // a normal with y of about 0.71 and so gives about 0.29.
  return 1.0f - mthClampF(vSum.y / FLOAT(ctNormals), 0.0f, 1.0f);
}

} // namespace

// ---- simple colour --------------------------------------------------------------------------------------

void CTextureBakerSimpleColor::Copy(const CTextureBaker &tbOther) {
  const auto *ptb = dynamic_cast<const CTextureBakerSimpleColor *>(&tbOther);
  // A baker of another class is ignored and this one keeps its settings; the other Copy methods
  // follow the same rule.
  if (ptb == nullptr) return;
  tb_colColor = ptb->tb_colColor;
}

CTextureBaker *CTextureBakerSimpleColor::Clone() const {
  return CloneAs(*this);
}

void CTextureBakerSimpleColor::Bake(CTextureBakeTarget *ptbt) {
  const CTexelCounts tc = CountTexels(ptbt);
  if (tc.tc_sqAll == 0) return;
  FillTexels(ptbt->tbt_pulTexels, tc.tc_sqAll, tb_colColor);
}

// ---- simple texture -------------------------------------------------------------------------------------

void CTextureBakerSimpleTexture::Copy(const CTextureBaker &tbOther) {
  const auto *ptb = dynamic_cast<const CTextureBakerSimpleTexture *>(&tbOther);
  if (ptb == nullptr) return;
  tb_colColor = ptb->tb_colColor;
  tb_ptxTexture = ptb->tb_ptxTexture;
  tb_fStretchU = ptb->tb_fStretchU;
  tb_fStretchV = ptb->tb_fStretchV;
}

CTextureBaker *CTextureBakerSimpleTexture::Clone() const {
  return CloneAs(*this);
}

// Resamples the texture straight into the target and then multiplies it by the colour in place.
// Without a texture, with an empty one or when its pixels cannot be locked, the whole buffer gets
// the plain colour instead.
void CTextureBakerSimpleTexture::Bake(CTextureBakeTarget *ptbt) {
  const CTexelCounts tc = CountTexels(ptbt);
  if (tc.tc_sqAll == 0) return;
  CTexture *ptx = tb_ptxTexture.Get();
  const PIX pixWidth = ptx != nullptr ? ptx->GetWidth() : 0;
  const PIX pixHeight = ptx != nullptr ? ptx->GetHeight() : 0;
  const COLOR *pcolSource = pixWidth > 0 && pixHeight > 0 ? ptx->LockPixels(TRUE) : nullptr;
  if (pcolSource == nullptr) {
    FillTexels(ptbt->tbt_pulTexels, tc.tc_sqAll, tb_colColor);
    return;
  }
  ULONG *pulTexels = ptbt->tbt_pulTexels;
  texResampleBitmap(pcolSource, reinterpret_cast<COLOR *>(pulTexels), pixWidth, pixHeight, tb_fStretchU,
                    tb_fStretchV, tc.tc_pixWidth, tc.tc_pixHeight);
  for (SQUAD i = 0; i < tc.tc_sqPlane; i++) {
    COLOR colTexel = 0;
    for (INDEX iShift : CHANNEL_SHIFTS) {
      // The shift by 7 makes 0x80 the neutral factor: a texel byte of 200 stays 200 × 128 >> 7 =
      // 200, while the default 0x7F gives 198. A colour byte of 0xFF nearly doubles it to 398,
      // which is why the result is cut at 255 before it is shifted into place; a larger value
      // would spill into the next channel.
      const ULONG ul =
          std::min<ULONG>(255, (Channel(pulTexels[i], iShift) * Channel(tb_colColor, iShift)) >> 7);
      colTexel |= ul << iShift;
    }
    pulTexels[i] = colTexel;
  }
}

// ---- gradients ------------------------------------------------------------------------------------------

void CGradientBaker::Copy(const CTextureBaker &tbOther) {
  const auto *ptb = dynamic_cast<const CGradientBaker *>(&tbOther);
  if (ptb == nullptr) return;
  tb_grGradient = ptb->tb_grGradient;
  tb_fDisplace = ptb->tb_fDisplace;
  tb_fDisplaceStretch = ptb->tb_fDisplaceStretch;
  tb_ptxNoiseTexture = ptb->tb_ptxNoiseTexture;
}

CTextureBaker *CGradientBaker::Clone() const {
  return CloneAs(*this);
}

// The row alone sets the undisplaced ratio, which is y / height: four rows read the gradient at 0,
// 0.25, 0.5 and 0.75, so the very end of the gradient is reached only through displacement.
void CGradientBaker::Bake(CTextureBakeTarget *ptbt) {
  const CTexelCounts tc = CountTexels(ptbt);
  if (tc.tc_sqAll == 0) return;
  rasEnsureNoiseTexture();
  CTexture *ptxNoise = tb_ptxNoiseTexture.Get();
  for (INDEX y = 0; y < tc.tc_pixHeight; y++) {
    const FLOAT fV = FLOAT(y) / FLOAT(tc.tc_pixHeight);
    for (INDEX x = 0; x < tc.tc_pixWidth; x++) {
      const FLOAT fU = FLOAT(x) / FLOAT(tc.tc_pixWidth);
      // fV is passed twice, once as the noise coordinate and once as the ratio to displace.
      ptbt->tbt_pulTexels[SQUAD(y) * tc.tc_pixWidth + x] =
          DisplacedGradientColor(tb_grGradient, tb_fDisplace, tb_fDisplaceStretch, ptxNoise, fU, fV, fV);
    }
  }
}

void CHeightGradientBaker::Copy(const CTextureBaker &tbOther) {
  const auto *ptb = dynamic_cast<const CHeightGradientBaker *>(&tbOther);
  if (ptb == nullptr) return;
  tb_grGradient = ptb->tb_grGradient;
  tb_fDisplace = ptb->tb_fDisplace;
  tb_fDisplaceStretch = ptb->tb_fDisplaceStretch;
  tb_ptxNoiseTexture = ptb->tb_ptxNoiseTexture;
}

CTextureBaker *CHeightGradientBaker::Clone() const {
  return CloneAs(*this);
}

// Works like the plain gradient, but takes the ratio from the top view. Without model information
// every depth is 1, so the undisplaced ratio is 0 over the whole plane.
void CHeightGradientBaker::Bake(CTextureBakeTarget *ptbt) {
  const CTexelCounts tc = CountTexels(ptbt);
  if (tc.tc_sqAll == 0) return;
  rasEnsureNoiseTexture();
  std::vector<FLOAT> afDepths;
  Box3f boxModel;
  RenderTopView(*ptbt, afDepths, boxModel);
  CTexture *ptxNoise = tb_ptxNoiseTexture.Get();
  for (INDEX y = 0; y < tc.tc_pixHeight; y++) {
    const FLOAT fV = FLOAT(y) / FLOAT(tc.tc_pixHeight);
    for (INDEX x = 0; x < tc.tc_pixWidth; x++) {
      const FLOAT fU = FLOAT(x) / FLOAT(tc.tc_pixWidth);
      const SQUAD i = SQUAD(y) * tc.tc_pixWidth + x;
      // The depth array has the target's width and height in the same row order, so one index
      // serves both.
      ptbt->tbt_pulTexels[i] = DisplacedGradientColor(tb_grGradient, tb_fDisplace, tb_fDisplaceStretch,
                                                      ptxNoise, fU, fV, 1.0f - afDepths[size_t(i)]);
    }
  }
}

// ---- terrain distribution -------------------------------------------------------------------------------

void CTextureBakerTerrainTexture::Copy(const CTextureBaker &tbOther) {
  const auto *ptb = dynamic_cast<const CTextureBakerTerrainTexture *>(&tbOther);
  if (ptb == nullptr) return;
  tb_bdcDestination = ptb->tb_bdcDestination;
  tb_ptsTerrainSurface = ptb->tb_ptsTerrainSurface;
}

CTextureBaker *CTextureBakerTerrainTexture::Clone() const {
  return CloneAs(*this);
}

CString CTextureBakerTerrainTexture::Describe() const {
  switch (tb_bdcDestination) {
  case BDC_RGB:
    return "RGB distribution";
  case BDC_R:
    return "'R' distribution";
  case BDC_G:
    return "'G' distribution";
  case BDC_B:
    return "'B' distribution";
  case BDC_A:
    return "'A' distribution";
  }
  // Reached for a value outside the listed channels.
  return "Distribution";
}

// Passes the height and slope of each texel to the surface's main layer and stores the colour it
// yields, either whole or as a single channel. Without a surface the target keeps its content.
void CTextureBakerTerrainTexture::Bake(CTextureBakeTarget *ptbt) {
  CTerrainSurface *pts = tb_ptsTerrainSurface.Get();
  const CTexelCounts tc = CountTexels(ptbt);
  if (pts == nullptr || tc.tc_sqAll == 0) return;
  rasEnsureNoiseTexture();
  std::vector<FLOAT> afDepths;
  Box3f boxModel;
  RenderTopView(*ptbt, afDepths, boxModel);
  // An empty box gives a size of zero, for which SlopeAt reports level ground.
  const Vector3f vSize = boxModel.IsEmpty() ? Vector3f{0, 0, 0} : boxModel.GetSize();
  const CTerrainLayer &tlMain = pts->ts_tlMainTerrainLayer;

  for (INDEX y = 0; y < tc.tc_pixHeight; y++) {
    const FLOAT fV = FLOAT(y) / FLOAT(tc.tc_pixHeight);
    for (INDEX x = 0; x < tc.tc_pixWidth; x++) {
      const FLOAT fU = FLOAT(x) / FLOAT(tc.tc_pixWidth);
      const SQUAD i = SQUAD(y) * tc.tc_pixWidth + x;
      const FLOAT fHeight = Finite(1.0f - afDepths[size_t(i)]);
      const FLOAT fSlope = SlopeAt(afDepths, tc.tc_pixWidth, tc.tc_pixHeight, vSize, x, y);
      // The layer gets opaque white to work on, so a texel it leaves alone counts as fully
      // covered.
      COLOR col = 0xFFFFFFFF;
      tlMain.Apply(fHeight, fSlope, fU, fV, col);

      ULONG &ulTexel = ptbt->tbt_pulTexels[i];
      const ULONG ulRed = (col >> 16) & 0xFF;
      // The single-channel cases use the red byte as the coverage and keep the other three bytes.
      // Several of these bakers in a CArrayBaker can therefore fill one channel after the other.
      // With BDC_G, a texel 0x11223344 and a red byte of 0x80 the result is 0x11228044.
      switch (tb_bdcDestination) {
      case BDC_RGB:
        ulTexel = col | 0xFF000000;
        break;
      case BDC_R:
        ulTexel = (ulTexel & 0xFF00FFFF) | ulRed << 16;
        break;
      case BDC_G:
        ulTexel = (ulTexel & 0xFFFF00FF) | ulRed << 8;
        break;
      case BDC_B:
        ulTexel = (ulTexel & 0xFFFFFF00) | ulRed;
        break;
      case BDC_A:
        ulTexel = (ulTexel & 0x00FFFFFF) | ulRed << 24;
        break;
      }
    }
  }
}

// ---- mix ------------------------------------------------------------------------------------------------

namespace {

// A channel string of exactly four characters, else the fallback, turned from R, G, B, A order into the
// A, R, G, B order of the channel shifts.
CString ChannelString(const CString &str, const char *strFallback) {
  // The copy must stay a named local, because pch points into it.
  const CString strUsed = str.Length() == 4 ? str : CString(strFallback);
  const char *pch = strUsed.ConstData();
  const char ach[5] = {pch[3], pch[0], pch[1], pch[2], '\0'};
  return CString(ach);
}

// For each destination channel (A, R, G, B), the shift of its source channel, or −1 for 0.
struct CSwizzle {
  INDEX sw_aiSourceShift[4];

  // Needs at least four characters in A, R, G, B order, as ChannelString returns them. Letters
  // count in either case; anything else, such as '0', makes the destination channel 0.
  explicit CSwizzle(const CString &strARGB) {
    for (INDEX i = 0; i < 4; i++) {
      switch (strARGB.ConstData()[i]) {
      case 'A':
      case 'a':
        sw_aiSourceShift[i] = 24;
        break;
      case 'R':
      case 'r':
        sw_aiSourceShift[i] = 16;
        break;
      case 'G':
      case 'g':
        sw_aiSourceShift[i] = 8;
        break;
      case 'B':
      case 'b':
        sw_aiSourceShift[i] = 0;
        break;
      default:
        sw_aiSourceShift[i] = -1;
        break;
      }
    }
  }
  // The setting "BGRA" reaches the constructor as "ABGR" and swaps red and blue: 0xFF112233
  // becomes 0xFF332211.
  COLOR Apply(COLOR col) const {
    COLOR colOut = 0;
    for (INDEX i = 0; i < 4; i++) {
      if (sw_aiSourceShift[i] < 0) continue;
      colOut |= Channel(col, sw_aiSourceShift[i]) << CHANNEL_SHIFTS[i];
    }
    return colOut;
  }
};

// Takes the same reordered string as CSwizzle and puts 0xFF in the bytes to be written. The
// setting "1110" arrives as "0111" and gives 0x00FFFFFF, which protects alpha.
COLOR MaskWord(const CString &strARGB) {
  COLOR colMask = 0;
  for (INDEX i = 0; i < 4; i++) {
    const char ch = strARGB.ConstData()[i];
    if (ch == '1' || ch == '+') colMask |= COLOR(0xFF) << CHANNEL_SHIFTS[i];
  }
  return colMask;
}

// Each channel of a and b through a function of the two bytes, its result clamped into a byte.
template <class FChannel> COLOR PerChannel(COLOR colA, COLOR colB, FChannel fChannel) {
  COLOR colOut = 0;
  for (INDEX iShift : CHANNEL_SHIFTS) {
    // The bytes are passed as signed values because a mode may go below 0 or above 255 on the way;
    // the clamp must come before the shift so that neighbouring channels stay intact.
    const SLONG sl = fChannel(SLONG(Channel(colA, iShift)), SLONG(Channel(colB, iShift)));
    colOut |= COLOR(std::clamp<SLONG>(sl, 0, 255)) << iShift;
  }
  return colOut;
}

// Blend goes from the first colour to the second by the opacity. Shade, Add, Multiply and GrayFade
// instead pull the second colour towards a fixed one by 255 − iOpacity and then combine at full
// strength.
COLOR MixTexels(MixTexturesMode eMode, COLOR col1, COLOR col2, INDEX iOpacity) {
  switch (eMode) {
  case MTM_BLEND:
    return colLerp(col1, col2, iOpacity);
  case MTM_SHADE:
    // A second byte of 0x7F almost keeps the first: 200 × 127 >> 7 = 198. Brighter bytes lighten
    // and darker ones darken; 255 gives 398, which PerChannel cuts to 255.
    return PerChannel(col1, colLerp(col2, 0xFF7F7F7F, 255 - iOpacity),
                      [](SLONG a, SLONG b) { return (a * b) >> 7; });
  case MTM_ADD:
    return PerChannel(col1, colLerp(col2, 0xFF000000, 255 - iOpacity),
                      [](SLONG a, SLONG b) { return a + b; });
  case MTM_MULTIPLY:
    // The shift by 8 divides by 256, not 255, so even a white second colour takes a little away:
    // 200 × 255 >> 8 = 199.
    return PerChannel(col1, colLerp(col2, 0xFFFFFFFF, 255 - iOpacity),
                      [](SLONG a, SLONG b) { return (a * b) >> 8; });
  // Moves the first byte towards middle grey by the second one. With a second byte of 255, 200
  // becomes 200 − 72 = 128 and 0 becomes 127; a second byte of 0 keeps the first.
  case MTM_GRAYFADE:
    // The shift of a negative product rounds down, as an arithmetic shift does.
    return PerChannel(col1, colLerp(col2, 0xFFFFFFFF, 255 - iOpacity),
                      [](SLONG a, SLONG b) { return a + (((128 - a) * b) >> 8); });
  case MTM_TEXTURE_1:
    return col1;
  case MTM_TEXTURE_2:
    return col2;
  }
  // A mode outside the enum passes the first colour through.
  return col1;
}

} // namespace

// Both sub-bakers are deleted here, so one object must not sit in both slots or belong to a second
// owner.
CTextureBakerMixTextures::~CTextureBakerMixTextures() {
  renDeleteTextureBaker(tb_ptbTextureBaker1);
  renDeleteTextureBaker(tb_ptbTextureBaker2);
}

void CTextureBakerMixTextures::Copy(const CTextureBaker &tbOther) {
  const auto *ptb = dynamic_cast<const CTextureBakerMixTextures *>(&tbOther);
  if (ptb == nullptr || ptb == this) return;
  tb_mtmMixMode = ptb->tb_mtmMixMode;
  tb_fOpacity = ptb->tb_fOpacity;
  tb_strSwizzle1 = ptb->tb_strSwizzle1;
  tb_strSwizzle2 = ptb->tb_strSwizzle2;
  tb_strMask = ptb->tb_strMask;
  // Cloned before the own ones go: the other's bakers may sit below this one.
  CTextureBaker *ptb1 = renCloneTextureBaker(ptb->tb_ptbTextureBaker1);
  CTextureBaker *ptb2 = renCloneTextureBaker(ptb->tb_ptbTextureBaker2);
  renDeleteTextureBaker(tb_ptbTextureBaker1);
  renDeleteTextureBaker(tb_ptbTextureBaker2);
  tb_ptbTextureBaker1 = ptb1;
  tb_ptbTextureBaker2 = ptb2;
}

CTextureBaker *CTextureBakerMixTextures::Clone() const {
  CTextureBakerMixTextures *ptb = memNew<CTextureBakerMixTextures>();
  ptb->Copy(*this);
  return ptb;
}

// Bakes the first sub-baker into the target itself and the second into a buffer of the same size,
// then combines the two over all depth slices and layers. When the nesting limit is passed it
// returns before writing, so the target keeps its content.
void CTextureBakerMixTextures::Bake(CTextureBakeTarget *ptbt) {
  const CTexelCounts tc = CountTexels(ptbt);
  if (tc.tc_sqAll == 0) return;
  CNestedBake nb;
  if (nb.TooDeep()) return;
  constexpr COLOR COL_MISSING = 0xFFFF0000;
  if (tb_ptbTextureBaker1 != nullptr) {
    // The target is not cleared first, so channels this baker leaves alone keep what earlier
    // bakers wrote.
    tb_ptbTextureBaker1->Bake(ptbt);
  } else {
    FillTexels(ptbt->tbt_pulTexels, tc.tc_sqAll, COL_MISSING);
  }
  // The second target starts cleared, so that a baker writing only some channels leaves the others 0.
  std::vector<ULONG> aulSecond(size_t(tc.tc_sqAll), 0);
  // The copy shares the sizes, the model and its placement with the real target and differs only
  // in the texel pointer, so both sub-bakers see the same scene.
  CTextureBakeTarget tbtSecond = *ptbt;
  tbtSecond.tbt_pulTexels = aulSecond.data();
  if (tb_ptbTextureBaker2 != nullptr) {
    tb_ptbTextureBaker2->Bake(&tbtSecond);
  } else {
    FillTexels(aulSecond.data(), tc.tc_sqAll, COL_MISSING);
  }

  const CSwizzle sw1(ChannelString(tb_strSwizzle1, "RGBA")), sw2(ChannelString(tb_strSwizzle2, "RGBA"));
  const COLOR colMask = MaskWord(ChannelString(tb_strMask, "1111"));
  // An opacity that is not finite counts as 0, as it must not reach the clamp and the rounding.
  // The default 0.5 becomes 127.5 and rounds to 128; values outside 0 to 1 end at 0 or 255.
  const FLOAT fOpacity = std::isfinite(tb_fOpacity) ? tb_fOpacity * 255.0f : 0.0f;
  const INDEX iOpacity = INDEX(std::lround(std::clamp(fOpacity, 0.0f, 255.0f)));
  ULONG *pulTexels = ptbt->tbt_pulTexels;
  for (SQUAD i = 0; i < tc.tc_sqAll; i++) {
    const COLOR col1 = pulTexels[i];
    const COLOR colMixed =
        MixTexels(tb_mtmMixMode, sw1.Apply(col1), sw2.Apply(aulSecond[size_t(i)]), iOpacity);
    // Bytes outside the mask come from the first baker's texel as it was baked, before its
    // swizzle.
    pulTexels[i] = (colMixed & colMask) | (col1 & ~colMask);
  }
}

// ---- array ----------------------------------------------------------------------------------------------

CArrayBaker::~CArrayBaker() {
  for (INDEX i = 0; i < tb_ctbBakers.Count(); i++)
    renDeleteTextureBaker(tb_ctbBakers[i]);
  tb_ctbBakers.Clear();
}

void CArrayBaker::Copy(const CTextureBaker &tbOther) {
  const auto *ptb = dynamic_cast<const CArrayBaker *>(&tbOther);
  if (ptb == nullptr || ptb == this) return;
  // The clones are gathered in a separate list before the own bakers are deleted, because the
  // source array may itself sit somewhere below this one and would go with them.
  CDynamicContainer<CTextureBaker> ctbClones;
  for (INDEX i = 0; i < ptb->tb_ctbBakers.Count(); i++)
    ctbClones.Add(renCloneTextureBaker(ptb->tb_ctbBakers[i]));
  for (INDEX i = 0; i < tb_ctbBakers.Count(); i++)
    renDeleteTextureBaker(tb_ctbBakers[i]);
  tb_ctbBakers.Clear();
  for (INDEX i = 0; i < ctbClones.Count(); i++)
    tb_ctbBakers.Add(ctbClones[i]);
  // The pointers now belong to tb_ctbBakers; this list only carried them over and gives them up.
  ctbClones.Clear();
}

CTextureBaker *CArrayBaker::Clone() const {
  CArrayBaker *ptb = memNew<CArrayBaker>();
  ptb->Copy(*this);
  return ptb;
}

// Each baker finds in the target what the ones before it left, so the list order decides the
// picture: a baker that writes every texel hides all earlier ones. The target is not checked here
// because the bakers that write texels do that themselves.
void CArrayBaker::Bake(CTextureBakeTarget *ptbt) {
  CNestedBake nb;
  if (nb.TooDeep()) return;
  for (INDEX i = 0; i < tb_ctbBakers.Count(); i++) {
    // Empty entries are skipped, so a list with gaps still bakes the rest.
    if (tb_ctbBakers[i] != nullptr) tb_ctbBakers[i]->Bake(ptbt);
  }
}
