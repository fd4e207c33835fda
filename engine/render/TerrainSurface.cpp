/*
 * Computes the colour of a terrain point from a tree of layers, keeps that tree in step with the
 * members edited on the surface, and imports it from a chunked surface-map file. A layer's weight
 * comes from its coverage, its noise and four height and slope constraints; the layer blends its
 * colour over the one passed in and hands its weight to its children in the alpha byte. The
 * surface's main layer is the root and is rebuilt from the surface's own members after a change,
 * so an import has to write its result to both. Evaluating, copying and importing all stop at the
 * same nesting limit.
 */
#include "engine/render/TerrainSurface.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/MathFunctions.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/render/BitmapFilters.h"

MD_MODULE("Engine");

namespace {

// The C runtime's generator, held to the 0..32767 range that the saved values were always drawn from.
FLOAT DrawRandom() {
  // The mask keeps 15 bits because RAND_MAX differs between C runtimes; the factor is about
  // 1/32767, so the result runs from 0 to about 1, both ends included.
  return FLOAT(std::rand() & 0x7FFF) * 3.051851e-5f;
}

// It ignores which member was changed, so every change rebuilds the main layer.
INDEX SurfacePostChange(CDataType *, void *pObject, CDataType *, void *) {
  return static_cast<CTerrainSurface *>(pObject)->OnPostChange();
}

} // namespace

MD_BEGIN_ENUM(BakeDestinationChannel)
MD_VALUE(BDC_RGB, "RGB channels")
MD_VALUE(BDC_R, "R channel")
MD_VALUE(BDC_G, "G channel")
MD_VALUE(BDC_B, "B channel")
MD_VALUE(BDC_A, "A channel")
MD_END_ENUM();

MD_BEGIN_CLASS(CTerrainLayerConstraint, void, 2, MDO_CREATABLE)
MD_MEMBER(tlc_bApply, "1")
    .Label("Apply")
    .Type("BOOL") MD_MEMBER(tlc_fValue, "2")
    .Label("Value") MD_MEMBER(tlc_fFade, "3")
    .Label("Fade") MD_MEMBER(tlc_fNoise, "4")
    .Label("Noise") MD_MEMBER(tlc_fStretch, "6")
    .Label("Noise stretch") MD_MEMBER(tlc_fRandom, "5") MD_END_CLASS();

MD_BEGIN_CLASS(CTerrainLayer, void, 3, MDO_CREATABLE)
MD_MEMBER(tl_strName, "8")
    .Label("Name") MD_MEMBER(tl_colColor, "2")
    .Label("Color")
    .Type("COLOR") MD_MEMBER(tl_fCoverage, "10")
    .Label("Coverage") MD_MEMBER(tl_fNoise, "11")
    .Label("Noise") MD_MEMBER(tl_fNoiseStretch, "12")
    .Label("Noise stretch") MD_MEMBER(tl_ptxNoise, "13")
    .Label("Noise texture")
    .Flags(SMF_NEW | SMF_NONE | SMF_BROWSE) MD_MEMBER(tl_tlcMinHeight, "3")
    .Label("Min height") MD_MEMBER(tl_tlcMaxHeight, "4")
    .Label("Max height") MD_MEMBER(tl_tlcMinSlope, "5")
    .Label("Min slope") MD_MEMBER(tl_tlcMaxSlope, "6")
    .Label("Max slope") MD_MEMBER(tl_aChildren, "1")
    .Label("Child layers")
    .Flags(SMF_NEW | SMF_DELETE | SMF_RESIZE | SMF_REARRANGE) MD_MEMBER(tl_fRandom, "14") MD_END_CLASS();

MD_BEGIN_CLASS(CTerrainSurface, CResource, 4, MDO_CREATABLE)
MD_MEMBER(ts_tlMainTerrainLayer, "1")
MD_MEMBER(ts_strSurfaceName, "4")
    .Label("Surface name") MD_MEMBER(ts_colColor, "3")
    .Label("Base color")
    .Type("COLOR") MD_MEMBER(ts_atlRootTerrainLayers, "2")
    .Label("Child layers")
    .Flags(SMF_NEW | SMF_DELETE | SMF_RESIZE | SMF_REARRANGE) MD_MEMBER(ps_strImportSrf, "5")
    .Label("Import .srf")
    .Flags(SMF_BROWSE) MD_MEMBER(ps_strLastImportSrf, "6") MD_OPERATION(DTFN_POSTCHANGE, &SurfacePostChange)
        MD_END_CLASS();

// ---- constraint -----------------------------------------------------------------------------------------

CTerrainLayerConstraint::CTerrainLayerConstraint() : tlc_fRandom(DrawRandom()) {}

// Scales fFactor down or leaves it as it is, never raises it. The fade lies inside the allowed
// range: a minimum of 0.2 with a fade of 0.1 gives 0 up to 0.2, half at 0.25 and the full factor
// from 0.3; a maximum of 0.8 with a fade of 0.2 gives half at 0.7 and 0 from 0.8.
void CTerrainLayerConstraint::Apply(BOOL bMinimum, FLOAT fU, FLOAT fV, FLOAT fMeasure, FLOAT &fFactor) const {
  if (!tlc_bApply) return;
  // Subtracting 0.5 lets the noise move the limit both ways. It is added to the measure for a
  // minimum and subtracted for a maximum, so a positive displacement loosens either limit.
  const FLOAT fDisplace = (rasSampleNoise(fU, fV, tlc_fRandom, tlc_fStretch, nullptr) - 0.5f) * tlc_fNoise;
  // The edges are tested before the ramp is divided, so a fade of 0 is a hard edge.
  if (bMinimum) {
    const FLOAT fX = fMeasure + fDisplace;
    const FLOAT fLo = tlc_fValue, fHi = tlc_fValue + tlc_fFade;
    if (fX <= fLo) {
      fFactor = 0.0f;
    } else if (fX < fHi) {
      fFactor *= (fX - fLo) / (fHi - fLo);
    }
  } else {
    const FLOAT fX = fMeasure - fDisplace;
    const FLOAT fHi = tlc_fValue, fLo = tlc_fValue - tlc_fFade;
    if (fX >= fHi) {
      fFactor = 0.0f;
    } else if (fX > fLo) {
      fFactor *= (fHi - fX) / (fHi - fLo);
    }
  }
}

// ---- layer ----------------------------------------------------------------------------------------------

CTerrainLayer::CTerrainLayer() : tl_fRandom(DrawRandom()) {}

// The default constructor draws a random value first, and the copy then overwrites it with the
// source's, so the copy shows the same noise pattern.
CTerrainLayer::CTerrainLayer(const CTerrainLayer &tl) : CTerrainLayer() {
  CopyTree(tl, TER_MAX_LAYER_LEVELS);
}

CTerrainLayer::CTerrainLayer(CTerrainLayer &&tl) noexcept = default;

CTerrainLayer &CTerrainLayer::operator=(const CTerrainLayer &tl) {
  if (&tl == this) return *this;
  // Built aside first: the source may be a layer of this layer's own subtree.
  CTerrainLayer tlCopy;
  tlCopy.CopyTree(tl, TER_MAX_LAYER_LEVELS);
  *this = std::move(tlCopy);
  return *this;
}

CTerrainLayer &CTerrainLayer::operator=(CTerrainLayer &&tl) noexcept = default;

// Copies everything except the children, including the random value that selects the noise. A
// member added to the layer must be added here too, or copies and imports lose it.
void CTerrainLayer::CopyOwnMembers(const CTerrainLayer &tl) {
  tl_strName = tl.tl_strName;
  tl_colColor = tl.tl_colColor;
  tl_fCoverage = tl.tl_fCoverage;
  tl_fNoise = tl.tl_fNoise;
  tl_fNoiseStretch = tl.tl_fNoiseStretch;
  tl_ptxNoise = tl.tl_ptxNoise;
  tl_tlcMinHeight = tl.tl_tlcMinHeight;
  tl_tlcMaxHeight = tl.tl_tlcMaxHeight;
  tl_tlcMinSlope = tl.tl_tlcMinSlope;
  tl_tlcMaxSlope = tl.tl_tlcMaxSlope;
  tl_fRandom = tl.tl_fRandom;
}

namespace {

// The copy walk; whether levels past the limit were left out.
BOOL CopyLevels(CTerrainLayer &tlDest, const CTerrainLayer &tlSource, INDEX ctLevels) {
  // ctLevels counts this layer as well: with 1 left only its own members are copied, and any
  // children it has are reported as cut.
  tlDest.CopyOwnMembers(tlSource);
  tlDest.tl_aChildren.Clear();
  tlDest.tl_aChildren.ssa_ctGrowStep = tlSource.tl_aChildren.ssa_ctGrowStep;
  const INDEX ctChildren = tlSource.tl_aChildren.Count();
  // Tested before the limit, so a layer without children on the last level does not count as a
  // cut.
  if (ctChildren == 0) return FALSE;
  if (ctLevels <= 1) return TRUE;
  BOOL bCut = FALSE;
  for (INDEX i = 0; i < ctChildren; i++) {
    // An empty layer is pushed and then filled in place, so one level count runs through the whole
    // copy. The reference is taken after the push, and the recursion pushes only into the child's
    // own array, so it stays valid.
    tlDest.tl_aChildren.Push(CTerrainLayer());
    CTerrainLayer &tlChild = tlDest.tl_aChildren[tlDest.tl_aChildren.Count() - 1];
    if (CopyLevels(tlChild, tlSource.tl_aChildren[i], ctLevels - 1)) bCut = TRUE;
  }
  return bCut;
}

} // namespace

void CTerrainLayer::CopyTree(const CTerrainLayer &tl, INDEX ctLevels) {
  // One warning covers the whole copy, however many branches were cut.
  if (CopyLevels(*this, tl, ctLevels)) {
    conWarning("Terrain layers nested deeper than %1 levels were left out of a copy.\n", ctLevels);
  }
}

void CTerrainLayer::Apply(FLOAT fHeight, FLOAT fSlope, FLOAT fU, FLOAT fV, COLOR &col) const {
  ApplyAtLevel(fHeight, fSlope, fU, fV, col, 1);
}

void CTerrainLayer::ApplyAtLevel(FLOAT fHeight, FLOAT fSlope, FLOAT fU, FLOAT fV, COLOR &col,
                                 INDEX iLevel) const {
  // The alpha byte is an input, the weight granted by the parent, and not part of the colour; it
  // is put back at the end, so the caller sees only the colour change.
  const COLOR colAlpha = col & 0xFF000000;
  const FLOAT fWeightIn = FLOAT(col >> 24) * 0.003921569f;
  if (fWeightIn == 0.0f) return;

  const FLOAT fNoise = rasSampleNoise(fU, fV, tl_fRandom, tl_fNoiseStretch, tl_ptxNoise.Get());
  // Without noise the factor is the coverage alone. A noise sample of 0.25 also gives just the
  // coverage, whatever tl_fNoise is; with coverage, noise and sample all 0.5 the sum is 0.5 + 0.25
  // = 0.75. Larger sums are held to 1.
  FLOAT fFactor =
      mthClampF(4.0f * tl_fNoise * tl_fCoverage * fNoise + (1.0f - tl_fNoise) * tl_fCoverage, 0.0f, 1.0f);
  // The four constraints multiply, so their order does not matter: two that each stand halfway in
  // their fade leave a quarter of the factor.
  tl_tlcMinHeight.Apply(TRUE, fU, fV, fHeight, fFactor);
  tl_tlcMaxHeight.Apply(FALSE, fU, fV, fHeight, fFactor);
  tl_tlcMinSlope.Apply(TRUE, fU, fV, fSlope, fFactor);
  tl_tlcMaxSlope.Apply(FALSE, fU, fV, fSlope, fFactor);

  // A measure that is no number leaves a factor that is none either: it counts as 0.
  const FLOAT fWeight255 = mthClampF(fFactor * fWeightIn, 0.0f, 1.0f) * 255.0f;
  // This layer's blend uses the rounded weight and its children the truncated one: 127.5 blends
  // with 128 but is passed on as 127. Merging the two would shift colours by a step.
  const INDEX iRounded = std::min<INDEX>(255, INDEX(std::lround(fWeight255)));
  const INDEX iTruncated = std::min<INDEX>(255, INDEX(fWeight255));
  COLOR colNew = colLerp(col, tl_colColor, iRounded);

  if (iLevel < TER_MAX_LAYER_LEVELS) {
    for (INDEX i = 0; i < tl_aChildren.Count(); i++) {
      // Each child starts from the colour its earlier siblings left, so later ones cover earlier
      // ones. The alpha is set afresh to this layer's weight, which is therefore an upper bound
      // for the child's; at 0 the child returns at once.
      COLOR colChild = (colNew & 0x00FFFFFF) | (COLOR(iTruncated) << 24);
      tl_aChildren[i].ApplyAtLevel(fHeight, fSlope, fU, fV, colChild, iLevel + 1);
      colNew = colChild;
    }
  }
  col = (colNew & 0x00FFFFFF) | colAlpha;
}

// ---- surface --------------------------------------------------------------------------------------------

CTerrainSurface::CTerrainSurface() {
  // Full coverage without noise gives a factor of 1 ahead of the constraints, so the base colour
  // itself is neither thinned nor broken up.
  ts_tlMainTerrainLayer.tl_fCoverage = 1.0f;
  ts_tlMainTerrainLayer.tl_fNoise = 0.0f;
}

INDEX CTerrainSurface::OnPostChange() {
  ts_tlMainTerrainLayer.tl_strName = ts_strSurfaceName;
  ts_tlMainTerrainLayer.tl_colColor = ts_colColor;
  // The root layers sit one level below the main layer.
  CTerrainLayer tlRoots;
  // Hanging the roots under a temporary layer makes the copy count the main layer as level 1. A
  // root tree that uses all the permitted levels by itself therefore loses its deepest one here.
  tlRoots.tl_aChildren = ts_atlRootTerrainLayers;
  CTerrainLayer tlCopy;
  tlCopy.CopyTree(tlRoots, TER_MAX_LAYER_LEVELS);
  ts_tlMainTerrainLayer.tl_aChildren = std::move(tlCopy.tl_aChildren);

  // The import comes after the rebuild, which would otherwise overwrite its result. The path is
  // remembered even when the import fails, as failures are caught inside it, so a bad file is not
  // tried again at every later change.
  if (ps_strImportSrf.DiffersNoCase(ps_strLastImportSrf.ConstData())) {
    terImportSurfMap(*this, ps_strImportSrf);
    ps_strLastImportSrf = ps_strImportSrf;
  }
  return 0;
}

// ---- surface-map import ---------------------------------------------------------------------------------

namespace {

// Reads the chunks of one file. Every count is checked against the bytes left in the file before anything
// is read or skipped by it, so a count never drives a read or an allocation past the file.
class CSurfMapReader {
public:
  explicit CSurfMapReader(CStream &strm) : smr_strm(strm), smr_sqSize(strm.GetSize()) {}

  void ReadMagic() {
    if (!ReadMagicWord("TERRAGEN")) errThrowF("Can import only terragen surface type.");
    if (!ReadMagicWord("SURFMAP2")) errThrowF("Can't import surfaces that are not of SURFMAP2 type.");
  }

  // The top-level chunks into the layer, to the end of the file.
  void ReadTopLevel(CTerrainLayer &tl) {
    // Every top-level layer chunk is read into the same layer: a later one overwrites the members
    // it sets and appends its children.
    while (smr_strm.GetPos() < smr_sqSize) {
      CChunkID cid;
      ULONG ulCount = 0;
      ReadHeader(cid, ulCount);
      if (cid == CChunkID("SRFL")) {
        ReadLayer(tl, ulCount, 1);
      } else {
        smr_strm.SeekRelative(ulCount);
      }
    }
  }

private:
  BOOL ReadMagicWord(const char *strExpected) {
    char ach[8];
    smr_strm.Read(ach, 8);
    for (INDEX i = 0; i < 8; i++) {
      // The file's letters are raised to upper case, so strExpected must be given in upper case.
      // The cast matters because toupper is undefined for negative char values.
      if (std::toupper(static_cast<unsigned char>(ach[i])) != strExpected[i]) return FALSE;
    }
    return TRUE;
  }

  SQUAD BytesLeft() { return smr_sqSize - smr_strm.GetPos(); }

  void ReadHeader(CChunkID &cid, ULONG &ulCount) {
    smr_strm.ReadID(cid);
    ulCount = smr_strm.ReadULONG();
    // The count is compared in the wider signed type with what is left behind the header; the
    // skips and reads that follow rely on this check.
    if (SQUAD(ulCount) > BytesLeft()) {
      smr_strm.Throw("Chunk \"%1\" runs past the end of the surface-map file.", CString(cid));
    }
  }

  // A sub-chunk of a fixed content must hold at least that content; what it holds beyond is skipped.
  void CheckSize(const CChunkID &cid, ULONG ulCount, ULONG ulNeeded) {
    if (ulCount < ulNeeded)
      smr_strm.Throw("Chunk \"%1\" of the surface-map file is too short.", CString(cid));
  }
  // CheckSize must have passed first, since the unsigned difference would wrap if fewer bytes were
  // there than were read. A colour chunk of 8 bytes skips 2.
  void SkipRest(ULONG ulCount, ULONG ulRead) { smr_strm.SeekRelative(SQUAD(ulCount - ulRead)); }

  // Up to the next multiple of 4 of the bytes consumed since sqStart, as far as the file goes.
  void Pad(SQUAD sqStart) {
    // Counted from the start of the container's content, not of the file: 14 bytes consumed give a
    // pad of 2, and 16 give none. The limit to the bytes left allows a file that ends without its
    // last padding.
    const SQUAD sqConsumed = smr_strm.GetPos() - sqStart;
    const SQUAD sqPad = std::min((4 - sqConsumed % 4) % 4, BytesLeft());
    if (sqPad > 0) smr_strm.SeekRelative(sqPad);
  }

  // The sub-chunks of a container chunk of ulCount bytes, read until that many bytes have been consumed.
  template <class FSubChunk> void ReadSubChunks(ULONG ulCount, FSubChunk fSubChunk) {
    const SQUAD sqStart = smr_strm.GetPos();
    // The padding after the last sub-chunk can carry the position past ulCount, so the test is for
    // less and not for equality.
    while (smr_strm.GetPos() - sqStart < SQUAD(ulCount)) {
      CChunkID cid;
      ULONG ulSubCount = 0;
      ReadHeader(cid, ulSubCount);
      // The handler must consume exactly ulSubCount bytes; otherwise the next header is read from
      // the wrong place.
      fSubChunk(cid, ulSubCount);
      Pad(sqStart);
    }
  }

  void ReadLayer(CTerrainLayer &tl, ULONG ulCount, INDEX iLevel) {
    // The depth of the recursion is set by the file, so it is bounded here. Unlike a copy, which
    // drops the deeper levels, this abandons the whole import.
    if (iLevel > TER_MAX_LAYER_LEVELS) {
      smr_strm.Throw("Surface layers are nested deeper than %1 levels.", TER_MAX_LAYER_LEVELS);
    }
    ReadSubChunks(ulCount, [&](const CChunkID &cid, ULONG ulSubCount) {
      if (cid == CChunkID("SRFL")) {
        tl.tl_aChildren.Push(CTerrainLayer());
        ReadLayer(tl.tl_aChildren[tl.tl_aChildren.Count() - 1], ulSubCount, iLevel + 1);
      } else if (cid == CChunkID("NAME")) {
        ReadName(tl, ulSubCount);
      } else if (cid == CChunkID("TERM")) {
        ReadAppearance(tl, ulSubCount);
      } else if (cid == CChunkID("DENS")) {
        ReadDistribution(tl, ulSubCount);
      } else {
        smr_strm.SeekRelative(ulSubCount);
      }
    });
  }

  void ReadName(CTerrainLayer &tl, ULONG ulCount) {
    // The extra zero byte ends the text when the file's name has no terminator; a zero inside the
    // name cuts it short there.
    std::vector<char> ach(size_t(ulCount) + 1, '\0');
    if (ulCount > 0) smr_strm.Read(ach.data(), SLONG(ulCount));
    tl.tl_strName = CString(ach.data());
  }

  void ReadAppearance(CTerrainLayer &tl, ULONG ulCount) {
    ReadSubChunks(ulCount, [&](const CChunkID &cid, ULONG ulSubCount) {
      if (cid != CChunkID("DIFC")) {
        smr_strm.SeekRelative(ulSubCount);
        return;
      }
      CheckSize(cid, ulSubCount, 6);
      auto Channel = [&]() {
        // The 16-bit value is read as signed and held to a byte: 0xFFFF is -1 and becomes 0, while
        // 300 becomes 255.
        const SLONG sl = SLONG(SWORD(smr_strm.ReadUWORD()));
        return COLOR(sl < 0 ? 0 : sl > 255 ? 255 : sl);
      };
      // Declarators in one declaration are initialized from left to right, so the three reads
      // follow the file's order of red, green and blue.
      const COLOR colRed = Channel(), colGreen = Channel(), colBlue = Channel();
      tl.tl_colColor = 0xFF000000 | colRed << 16 | colGreen << 8 | colBlue;
      SkipRest(ulSubCount, 6);
    });
  }

  void ReadDistribution(CTerrainLayer &tl, ULONG ulCount) {
    ReadSubChunks(ulCount, [&](const CChunkID &cid, ULONG ulSubCount) {
      // The first group carries one float and the second two, the minimum's value before the
      // maximum's. Anything else is skipped whole.
      const BOOL bOne = cid == CChunkID("VARI") || cid == CChunkID("COVR");
      const BOOL bPair = cid == CChunkID("ALTE") || cid == CChunkID("ALTL") || cid == CChunkID("ALTF") ||
                         cid == CChunkID("SLPE") || cid == CChunkID("SLPL") || cid == CChunkID("SLPF");
      if (!bOne && !bPair) {
        smr_strm.SeekRelative(ulSubCount);
        return;
      }
      const ULONG ulNeeded = bOne ? 4 : 8;
      CheckSize(cid, ulSubCount, ulNeeded);
      const FLOAT fA = smr_strm.ReadFLOAT();
      const FLOAT fB = bOne ? 0.0f : smr_strm.ReadFLOAT();
      ApplyDistribution(tl, cid, fA, fB);
      SkipRest(ulSubCount, ulNeeded);
    });
  }

  // Maps -4 to 0, 14 to 0.5 and 32 to 1, without holding the result to that range.
  static FLOAT Height(FLOAT f) { return (f + 4.0f) * (1.0f / 36.0f); }
  // The slope angle of a gradient over 80 degrees.
  static FLOAT Slope(FLOAT f) {
    // The factor turns radians into degrees and divides by 80: a gradient of 1 is 45 degrees and
    // gives 0.5625. The comparisons below send negative gradients and values that are no number to
    // 0, and steeper slopes to 1.
    const FLOAT fSlope = std::atan(f) * 0.71619725f;
    return fSlope > 0.0f ? (fSlope < 1.0f ? fSlope : 1.0f) : 0.0f;
  }

  static void ApplyDistribution(CTerrainLayer &tl, const CChunkID &cid, FLOAT fA, FLOAT fB) {
    CTerrainLayerConstraint &tlcMinH = tl.tl_tlcMinHeight, &tlcMaxH = tl.tl_tlcMaxHeight;
    CTerrainLayerConstraint &tlcMinS = tl.tl_tlcMinSlope, &tlcMaxS = tl.tl_tlcMaxSlope;
    if (cid == CChunkID("VARI")) {
      tl.tl_fNoise = std::sqrt(fA) * 0.5f;
    } else if (cid == CChunkID("COVR")) {
      tl.tl_fCoverage = fA;
    } else if (cid == CChunkID("ALTE")) {
      // The switches are stored as floats, so they are compared with the midpoint between off and
      // on.
      tlcMinH.tlc_bApply = fA > 0.5f;
      tlcMaxH.tlc_bApply = fB > 0.5f;
    } else if (cid == CChunkID("ALTL")) {
      tlcMinH.tlc_fValue = Height(fA);
      tlcMaxH.tlc_fValue = Height(fB);
    } else if (cid == CChunkID("ALTF")) {
      tlcMinH.tlc_fFade = Height(fA);
      tlcMaxH.tlc_fFade = Height(fB);
    } else if (cid == CChunkID("SLPE")) {
      tlcMinS.tlc_bApply = fA > 0.5f;
      tlcMaxS.tlc_bApply = fB > 0.5f;
    } else if (cid == CChunkID("SLPL")) {
      tlcMinS.tlc_fValue = Slope(fA);
      tlcMaxS.tlc_fValue = Slope(fB);
    } else if (cid == CChunkID("SLPF")) {
      tlcMinS.tlc_fFade = Slope(fA);
      tlcMaxS.tlc_fFade = Slope(fB);
    }
  }

  // A reference: the stream must outlive the reader.
  CStream &smr_strm;
  SQUAD smr_sqSize;
};

} // namespace

void terImportSurfMap(CTerrainSurface &ts, const CString &strPath) {
  CTerrainLayer &tlMain = ts.ts_tlMainTerrainLayer;
  // The file is read aside, so that a failure leaves the main layer as it was.
  CTerrainLayer tlRead;
  // What the file does not set, such as the random value, stays as it was in the main layer. The
  // children are not taken over, so the imported ones replace the old ones.
  tlRead.CopyOwnMembers(tlMain);
  try {
    CStream strm;
    strm.Open(strPath, "r");
    CSurfMapReader smr(strm);
    smr.ReadMagic();
    smr.ReadTopLevel(tlRead);
    strm.Close();
  } catch (const CException &ex) {
    conWarning("%1\n", ex.GetMessage());
    return;
  }
  tlMain = std::move(tlRead);
  // OnPostChange rebuilds the main layer from these three members, so without writing them back
  // the next edit would undo the import.
  ts.ts_colColor = tlMain.tl_colColor;
  ts.ts_atlRootTerrainLayers = tlMain.tl_aChildren;
  ts.ts_strSurfaceName = tlMain.tl_strName;
  // The file may have set both on the main layer; they return to the values the surface's
  // constructor gives them.
  tlMain.tl_fCoverage = 1.0f;
  tlMain.tl_fNoise = 0.0f;
}
