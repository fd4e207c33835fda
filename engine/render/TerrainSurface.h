#pragma once
// Terrain surfaces: how colour is laid over a terrain model. A surface holds a tree of layers; each layer
// lays its colour where its coverage, its noise and four height and slope limits allow, and a child layer
// acts only where its parent does. Heights and slopes are fractions: height 0 is the bottom and 1 the top of
// the model's box, slope 0 is level ground and 1 a vertical wall.
//
// The main layer is the root of the distribution; the surface's visible members (name, base colour, root
// layers) are views of it, copied into it after every edit. A surface can also be filled from a surface-map
// file ("SURFMAP2"). Main thread only.
//
// Layer trees are at most TER_MAX_LAYER_LEVELS deep, the main layer counting as the first level: an import
// of a deeper file fails, a copy leaves the deeper levels out with a warning and Apply does not descend
// further.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/Texture.h"

inline constexpr INDEX TER_MAX_LAYER_LEVELS = 32;

// Where a terrain distribution bake writes: the colour, or the colour's red byte into one channel.
enum BakeDestinationChannel : INDEX {
  BDC_RGB = 0,
  BDC_R = 1,
  BDC_G = 2,
  BDC_B = 3,
  BDC_A = 4,
};
MD_DECLARE_ENUM(BakeDestinationChannel);

// A ramp on one measure (a height or a slope) with a noisy edge.
class CTerrainLayerConstraint {
  MD_DECLARE_STRUCT(CTerrainLayerConstraint)
public:
  CTerrainLayerConstraint();

  // Multiplies the factor by the ramp at the measure: a minimum lets through what lies above the value (full
  // from value + fade on), a maximum what lies below it (full up to value − fade). Nothing when not applied.
  void Apply(BOOL bMinimum, FLOAT fU, FLOAT fV, FLOAT fMeasure, FLOAT &fFactor) const;

  BOOL tlc_bApply = FALSE;
  FLOAT tlc_fValue = 0.0f;
  FLOAT tlc_fFade = 0.1f;
  FLOAT tlc_fNoise = 0.1f;
  FLOAT tlc_fStretch = 1.0f;
  FLOAT tlc_fRandom; // drawn at construction; saved and passed to the noise sampler, which ignores it
};

class CTerrainLayer {
  MD_DECLARE_STRUCT(CTerrainLayer)
public:
  CTerrainLayer();
  // Copies every member, the children as a tree of copies (down to the level limit) and the noise texture as
  // a counted reference.
  CTerrainLayer(const CTerrainLayer &tl);
  CTerrainLayer(CTerrainLayer &&tl) noexcept;
  CTerrainLayer &operator=(const CTerrainLayer &tl);
  CTerrainLayer &operator=(CTerrainLayer &&tl) noexcept;
  ~CTerrainLayer() = default;

  // Lays the layer and its subtree over one texel. On entry the colour holds the colour so far in red, green
  // and blue and, in alpha, the weight (0..255) with which this layer may still act; on return red, green and
  // blue hold the new colour and alpha is what it was on entry.
  void Apply(FLOAT fHeight, FLOAT fSlope, FLOAT fU, FLOAT fV, COLOR &col) const;

  // Every member but the children from another layer (the children stay).
  void CopyOwnMembers(const CTerrainLayer &tl);
  // A copy of another layer's tree with at most ctLevels levels (this layer being the first).
  void CopyTree(const CTerrainLayer &tl, INDEX ctLevels);

  CString tl_strName;
  COLOR tl_colColor = 0xFFFFFFFF;
  FLOAT tl_fCoverage = 0.5f;
  FLOAT tl_fNoise = 0.5f;
  FLOAT tl_fNoiseStretch = 1.0f;
  Ptr<CTexture> tl_ptxNoise; // null: the shared random-noise texture
  CTerrainLayerConstraint tl_tlcMinHeight;
  CTerrainLayerConstraint tl_tlcMaxHeight;
  CTerrainLayerConstraint tl_tlcMinSlope;
  CTerrainLayerConstraint tl_tlcMaxSlope;
  CStaticStackArray<CTerrainLayer> tl_aChildren;
  FLOAT tl_fRandom; // drawn at construction, as the constraints'

private:
  void ApplyAtLevel(FLOAT fHeight, FLOAT fSlope, FLOAT fU, FLOAT fV, COLOR &col, INDEX iLevel) const;
};

class CTerrainSurface : public CResource {
  MD_DECLARE_CLASS(CTerrainSurface)
public:
  CTerrainSurface();
  ~CTerrainSurface() override = default;

  // After any edit: the main layer is rebuilt from the visible members, and a newly chosen import path is
  // imported once (compared without regard to letter case). Returns 0.
  INDEX OnPostChange();

  CTerrainLayer ts_tlMainTerrainLayer;
  CString ts_strSurfaceName;
  COLOR ts_colColor = 0xFFFFFFFF;
  CStaticStackArray<CTerrainLayer> ts_atlRootTerrainLayers;
  CString ps_strImportSrf;
  CString ps_strLastImportSrf;
};

// Fills the surface from a surface-map file. Failures are logged as warnings and leave the surface as it
// was; nothing is thrown.
void terImportSurfMap(CTerrainSurface &ts, const CString &strPath);
