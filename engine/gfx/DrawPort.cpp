/*
 * Works out the rectangle and clip box of draw ports and keeps the stack that lets nested drawing
 * return to its parent. A push stores the current draw port's address and the three matrices from
 * gfx_scState; a pop selects that address again and puts the matrices back. The stack holds
 * addresses, not copies, so a draw port must stay alive until the pop that returns to it.
 */
#include "engine/gfx/DrawPort.h"

#include <algorithm>
#include <cstdint>

#include "core/base/Projection.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/GfxStateCache.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CDrawPort, void, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CScriptCurrentDrawPort, void, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

struct CDrawPortStackEntry {
  CDrawPort *dpse_pdp = nullptr;
  Matrix34f dpse_mModel;
  Matrix34f dpse_mView;
  Matrix44f dpse_mProjection;
};

CStaticStackArray<CDrawPortStackEntry> &DrawPortStack() {
  static CStaticStackArray<CDrawPortStackEntry> s_aStack;
  return s_aStack;
}

// The CRC-32 of IEEE 802.3 (reflected, initial value all ones, final inversion).
struct CCrcTable {
  ULONG ct_aulEntries[256];
  CCrcTable() {
    for (ULONG ul = 0; ul < 256; ul++) {
      ULONG ulValue = ul;
      for (INDEX iBit = 0; iBit < 8; iBit++) {
        // One bit is divided out per step: entry 128 shifts seven times down to 1, and the eighth
        // step leaves 0xEDB88320.
        ulValue = (ulValue & 1) != 0 ? (ulValue >> 1) ^ 0xEDB88320UL : ulValue >> 1;
      }
      ct_aulEntries[ul] = ulValue;
    }
  }
};

// Feeds a value of ctBytes bytes from its most significant byte down.
ULONG CrcValue(ULONG ulCrc, UQUAD uqValue, INDEX ctBytes) {
  static const CCrcTable s_ct;
  for (INDEX iByte = ctBytes - 1; iByte >= 0; iByte--) {
    const UBYTE ub = UBYTE(uqValue >> (iByte * 8));
    ulCrc = s_ct.ct_aulEntries[(ulCrc ^ ub) & 0xFF] ^ (ulCrc >> 8);
  }
  return ulCrc;
}

// Coordinates are summed in 64 bits and held to the 32-bit range, so that a box far out cannot wrap around.
SLONG AddClamped(SLONG sl1, SLONG sl2) {
  const SQUAD sq = SQUAD(sl1) + sl2;
  return SLONG(std::clamp<SQUAD>(sq, INT32_MIN, INT32_MAX));
}

Box2l MoveBox(const Box2l &box, SLONG slDX, SLONG slDY) {
  // Both corners get the same shift and the same clamp, so an ordered box that reaches the limit
  // shrinks but does not turn inside out.
  return {AddClamped(box.x0, slDX), AddClamped(box.y0, slDY), AddClamped(box.x1, slDX),
          AddClamped(box.y1, slDY)};
}

// The model and view matrices of an entry; the products that depend on them are dropped by the setters.
void RestoreMatrices(const Matrix34f &mModel, const Matrix34f &mView) {
  gfxSetModelMatrix(mModel);
  gfxSetViewMatrix(mView);
}

} // namespace

CDrawPort::CDrawPort(CCanvas *pCanvas) : dp_pCanvas(pCanvas) {
  if (pCanvas == nullptr) return;
  dp_boxRect = {0, 0, pCanvas->cv_pixWidth, pCanvas->cv_pixHeight};
  dp_boxClip = dp_boxRect;
}

CDrawPort::~CDrawPort() {
  // The test is by address, so destroying a copy leaves the current draw port selected.
  if (gfx_scState.sc_pCurrentDrawPort == this) {
    gfx_scState.sc_pCurrentDrawPort = nullptr;
    gfx_scState.sc_iDrawPortKey = 0;
  }
  dp_pCanvas = nullptr;
}

ULONG CDrawPort::GetKey() const {
  // The canvas pointer goes in at its full width, so that two canvases never share a key through the lower
  // half of their addresses.
  ULONG ulCrc = 0xFFFFFFFFUL;
  ulCrc = CrcValue(ulCrc, UQUAD(std::uintptr_t(dp_pCanvas)), INDEX(sizeof(void *)));
  const SLONG aslWords[8] = {dp_boxRect.x0, dp_boxRect.y0, dp_boxRect.x1, dp_boxRect.y1,
                             dp_boxClip.x0, dp_boxClip.y0, dp_boxClip.x1, dp_boxClip.y1};
  for (SLONG sl : aslWords) {
    ulCrc = CrcValue(ulCrc, ULONG(sl), 4);
  }
  return ~ulCrc;
}

void CDrawPort::ClipToBox(const Box2l &box) {
  const Box2l &c = dp_boxClip;
  // std::clamp needs an ordered clip box, which the max below preserves. With a clip of 0 to 100,
  // a box of 150 to 200 gives 100 to 100, and an inverted one of 80 to 20 gives 80 to 80.
  const SLONG x0 = std::clamp(box.x0, c.x0, c.x1);
  const SLONG y0 = std::clamp(box.y0, c.y0, c.y1);
  const SLONG x1 = std::max(std::clamp(box.x1, c.x0, c.x1), x0);
  const SLONG y1 = std::max(std::clamp(box.y1, c.y0, c.y1), y0);
  dp_boxClip = {x0, y0, x1, y1};
}

void CDrawPort::EncloseBox(const Box2l &box) {
  const Box2l &c = dp_boxClip;
  dp_boxRect = {std::min(box.x0, c.x0), std::min(box.y0, c.y0), std::max(box.x1, c.x1),
                std::max(box.y1, c.y1)};
}

void CDrawPort::SetRelativeBox(const Box2l &box) {
  EncloseBox(MoveBox(box, dp_boxRect.x0, dp_boxRect.y0));
}

CDrawPort CDrawPort::GetSubDrawPort(const Box2l &box) const {
  CDrawPort dp(*this);
  const Box2l boxMoved = MoveBox(box, dp_boxRect.x0, dp_boxRect.y0);
  const Box2l boxOrdered = {std::min(boxMoved.x0, boxMoved.x1), std::min(boxMoved.y0, boxMoved.y1),
                            std::max(boxMoved.x0, boxMoved.x1), std::max(boxMoved.y0, boxMoved.y1)};
  // Clipping comes first because EncloseBox reads the clip box. With a parent of 0 to 100 and a
  // box of 80 to 130, the clip becomes 80 to 100 and the rectangle 80 to 130; the other way round
  // the rectangle would grow to 0 to 130.
  dp.ClipToBox(boxOrdered);
  dp.EncloseBox(boxOrdered);
  return dp;
}

CScriptCurrentDrawPort::~CScriptCurrentDrawPort() {
  gfuPopDrawPort();
}

void gfuPushDrawPort() {
  CStaticStackArray<CDrawPortStackEntry> &aStack = DrawPortStack();
  // The entry is reused in place: without a draw port to save, its matrices stay as they were.
  if (aStack.ssa_ctUsed == aStack.ssa_ctAllocated) {
    aStack.Resize(aStack.ssa_ctAllocated + aStack.ssa_ctGrowStep);
  }
  // The reference is taken after the resize, which may move the entries. The count rises even with
  // no current draw port, so that the matching pop has an entry to remove.
  CDrawPortStackEntry &dpse = aStack.ssa_pElements[aStack.ssa_ctUsed++];
  dpse.dpse_pdp = gfxGetCurrentDrawPort();
  if (dpse.dpse_pdp == nullptr) return;
  dpse.dpse_mModel = gfx_scState.sc_mModel;
  dpse.dpse_mView = gfx_scState.sc_mView;
  dpse.dpse_mProjection = gfx_scState.sc_mProjection;
}

void gfuPopDrawPort() {
  CStaticStackArray<CDrawPortStackEntry> &aStack = DrawPortStack();
  if (aStack.ssa_ctUsed == 0) {
    gfxSelectDrawPort(nullptr);
    return;
  }
  const CDrawPortStackEntry &dpse = aStack.ssa_pElements[aStack.ssa_ctUsed - 1];
  gfxSelectDrawPort(dpse.dpse_pdp);
  if (gfxGetCurrentDrawPort() != nullptr) {
    RestoreMatrices(dpse.dpse_mModel, dpse.dpse_mView);
    gfxSetProjectionMatrix(&dpse.dpse_mProjection.m00);
    // Products cached under the other draw port's projection must not count as valid after the
    // restore.
    gfx_scState.sc_ulValidProducts &= ~(GFX_PV_VALID | GFX_PVM_VALID);
  }
  aStack.ssa_ctUsed--;
}

void gfuBeginDrawPort(CDrawPort *pdp, BOOL bOrtho) {
  gfuPushDrawPort();
  // Selecting before the push would save pdp itself instead of the draw port to return to.
  gfxSelectDrawPort(pdp);
  if (bOrtho) gfuSetOrthoProjection();
}

void gfuSetOrthoProjection() {
  const CDrawPort *pdp = gfxGetCurrentDrawPort();
  if (pdp == nullptr) return;
  Matrix44f mProjection;
  // The size is that of the full rectangle, not the clip box, so a partly clipped draw port keeps
  // one unit per pixel.
  mthOrthoProjection(mProjection, 0.0f, FLOAT(pdp->GetWidth()), 0.0f, FLOAT(pdp->GetHeight()), 0.0f, -1.0f);
  gfxSetProjectionMatrix(&mProjection.m00);
  RestoreMatrices(Matrix34f::Identity(), Matrix34f::Identity());
  gfx_scState.sc_ulValidProducts = 0;
}

INDEX gfuGetDrawPortStackDepth() {
  return DrawPortStack().Count();
}
