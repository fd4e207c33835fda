#pragma once
// What the rasteriser tests share: target buffers with guard words before and after them, a fixture that
// puts the rasteriser and the render state back to their start-up values, a projection that takes positions
// in pixels, and pixel functions that record what the scan converter hands them.

#include "engine/gfx/swr/Rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

// A picture of a target, one string a row, one character a pixel.
using Picture = std::vector<std::string>;

inline constexpr SLONG RAS_TEST_GUARD_WORDS = 256;
inline constexpr ULONG RAS_TEST_GUARD_VALUE = 0xDEADBEEF;

inline ULONG FloatBits(FLOAT f) {
  return std::bit_cast<ULONG>(f);
}
inline FLOAT BitsFloat(ULONG ul) {
  return std::bit_cast<FLOAT>(ul);
}

// A colour and a depth buffer of width × height words, each with a band of guard words on both sides that no
// draw may touch (writes beyond the band are AddressSanitizer's to catch).
class CRasterTarget {
public:
  CRasterTarget(SLONG slWidth, SLONG slHeight, COLOR colFill = 0, FLOAT fDepth = 1.0f)
      : rt_slWidth(slWidth), rt_slHeight(slHeight),
        rt_aulColor(size_t(slWidth * slHeight + 2 * RAS_TEST_GUARD_WORDS), RAS_TEST_GUARD_VALUE),
        rt_aulDepth(rt_aulColor.size(), RAS_TEST_GUARD_VALUE) {
    std::fill(ColorBuffer(), ColorBuffer() + slWidth * slHeight, colFill);
    std::fill(DepthBuffer(), DepthBuffer() + slWidth * slHeight, FloatBits(fDepth));
  }

  COLOR *ColorBuffer() { return rt_aulColor.data() + RAS_TEST_GUARD_WORDS; }
  ULONG *DepthBuffer() { return rt_aulDepth.data() + RAS_TEST_GUARD_WORDS; }
  COLOR &Color(SLONG slX, SLONG slY) { return ColorBuffer()[slY * rt_slWidth + slX]; }
  ULONG &Depth(SLONG slX, SLONG slY) { return DepthBuffer()[slY * rt_slWidth + slX]; }
  FLOAT DepthF(SLONG slX, SLONG slY) { return BitsFloat(Depth(slX, slY)); }
  SLONG Width() const { return rt_slWidth; }
  SLONG Height() const { return rt_slHeight; }

  // Makes this the rasteriser's target with the viewport over all of it.
  void Bind() {
    rasSetBuffers(ColorBuffer(), DepthBuffer(), rt_slWidth, rt_slHeight);
    rasSetViewport(0, 0, rt_slWidth, rt_slHeight);
  }

  bool GuardsIntact() const {
    for (const std::vector<ULONG> *pv : {&rt_aulColor, &rt_aulDepth}) {
      const auto itBody = pv->begin() + RAS_TEST_GUARD_WORDS;
      const auto itTail = itBody + rt_slWidth * rt_slHeight;
      const auto isGuard = [](ULONG ul) { return ul == RAS_TEST_GUARD_VALUE; };
      if (!std::all_of(pv->begin(), itBody, isGuard) || !std::all_of(itTail, pv->end(), isGuard))
        return false;
    }
    return true;
  }

  // The pixels of a colour, as a picture of '#' (that colour) and '.' (any other), one string per row.
  std::vector<std::string> Picture(COLOR col) {
    std::vector<std::string> astr;
    for (SLONG slY = 0; slY < rt_slHeight; slY++) {
      std::string str;
      for (SLONG slX = 0; slX < rt_slWidth; slX++)
        str += Color(slX, slY) == col ? '#' : '.';
      astr.push_back(str);
    }
    return astr;
  }

private:
  SLONG rt_slWidth;
  SLONG rt_slHeight;
  std::vector<ULONG> rt_aulColor;
  std::vector<ULONG> rt_aulDepth;
};

// A projection that takes positions in viewport pixels (x right, y down) and keeps z as the clip depth, w
// = 1.
inline Matrix44f PixelProjection(SLONG slWidth, SLONG slHeight) {
  Matrix44f m = Matrix44f::Identity();
  m.m00 = 2.0f / FLOAT(slWidth);
  m.m03 = -1.0f;
  m.m11 = -2.0f / FLOAT(slHeight);
  m.m13 = 1.0f;
  return m;
}

// The pixel projection for positions (x · w, y · w, w), which land on pixel (x, y) with that w; clip z is 0.
inline Matrix44f PixelProjectionOverW(SLONG slWidth, SLONG slHeight) {
  Matrix44f m = PixelProjection(slWidth, slHeight);
  m.m02 = -1.0f;
  m.m03 = 0.0f;
  m.m12 = 1.0f;
  m.m13 = 0.0f;
  m.m22 = 0.0f;
  m.m32 = 1.0f;
  m.m33 = 0.0f;
  return m;
}

// Records of the pixel-function calls of a draw, by viewport-relative pixel.
struct CPixelRecorder {
  SLONG pr_slWidth = 0;
  std::vector<INDEX> pr_actCalls;
  std::vector<CRasterFragment> pr_arfFragments; // the last fragment of each pixel

  void Reset(SLONG slWidth, SLONG slHeight) {
    pr_slWidth = slWidth;
    pr_actCalls.assign(size_t(slWidth * slHeight), 0);
    pr_arfFragments.assign(pr_actCalls.size(), CRasterFragment());
  }
  INDEX Calls(SLONG slX, SLONG slY) const { return pr_actCalls[size_t(slY * pr_slWidth + slX)]; }
  const CRasterFragment &Fragment(SLONG slX, SLONG slY) const {
    return pr_arfFragments[size_t(slY * pr_slWidth + slX)];
  }
  INDEX TotalCalls() const {
    INDEX ct = 0;
    for (INDEX c : pr_actCalls)
      ct += c;
    return ct;
  }
  // The covered pixels as a picture of '#' (called once), '2' (twice or more) and '.' (never).
  std::vector<std::string> Picture() const {
    std::vector<std::string> astr;
    const SLONG slHeight = pr_slWidth > 0 ? SLONG(pr_actCalls.size()) / pr_slWidth : 0;
    for (SLONG slY = 0; slY < slHeight; slY++) {
      std::string str;
      for (SLONG slX = 0; slX < pr_slWidth; slX++) {
        const INDEX ct = Calls(slX, slY);
        str += ct == 0 ? '.' : (ct == 1 ? '#' : '2');
      }
      astr.push_back(str);
    }
    return astr;
  }
};

inline CPixelRecorder g_prRecorder;

// A pixel function that counts its calls per pixel and keeps the fragment. A call outside the recorder's
// area fails the test instead of writing past it.
inline void RecordPixel() {
  const CRasterFragment &rf = ras_rsState.rs_rfFragment;
  CPixelRecorder &pr = g_prRecorder;
  const SLONG slHeight = pr.pr_slWidth > 0 ? SLONG(pr.pr_actCalls.size()) / pr.pr_slWidth : 0;
  if (rf.rf_x < 0 || rf.rf_x >= pr.pr_slWidth || rf.rf_y < 0 || rf.rf_y >= slHeight) {
    ADD_FAILURE() << "pixel function called outside the viewport at " << rf.rf_x << ", " << rf.rf_y;
    return;
  }
  // The pixel index must name the same pixel as the fragment's x and y.
  EXPECT_EQ(rf.rf_y * ras_rsState.rs_slBufferWidth + rf.rf_x, ras_rsState.rs_slPixelIndex);
  const size_t i = size_t(rf.rf_y * pr.pr_slWidth + rf.rf_x);
  pr.pr_actCalls[i]++;
  pr.pr_arfFragments[i] = rf;
}

// Puts the rasteriser's and the render state back to their start-up values, so that no test sees another's
// bindings.
class CRasterFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ras_rsState = CRasterState();
    gfx_grsRenderState = CGfxRenderState();
  }
  void TearDown() override {
    ras_rsState = CRasterState();
    gfx_grsRenderState = CGfxRenderState();
  }
};
