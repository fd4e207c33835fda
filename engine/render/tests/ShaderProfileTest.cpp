// Shader execution and state queries are timed in profile sections that close however the shader leaves.

#include "engine/render/Shader.h"
#include "engine/render/ShaderModifiers.h"

#include "core/base/Profiler.h"
#include "engine/gfx/tests/GfxRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Written by the plain callback functions below, which can't capture test state. SetUp() empties
// both strings, so a callback that never ran can't pass for one that saw the right section.
std::string _strSectionInRender;
std::string _strSectionInState;
BOOL _bThrow = FALSE;

// The section name is stored before the throw, so the throwing pass can check it as well.
INDEX ProfiledRender(CShaderArgs *) {
  _strSectionInRender = prfGetCurrentNode()->prn_strID;
  if (_bThrow) throw std::runtime_error("render failed");
  return 1;
}

void ProfiledState(CShaderArgs *, CShaderState &) {
  _strSectionInState = prfGetCurrentNode()->prn_strID;
}

// The entries of the child section of that name, 0 while it does not exist.
INDEX EntriesOf(const CProfileNode *pprnParent, const char *strName) {
  // Looks at direct children only and compares names by text; a section nested one level deeper
  // counts as 0.
  for (const CProfileNode *pprn = pprnParent->prn_pprnFirstChild; pprn != nullptr;
       pprn = pprn->prn_pprnNextSibling) {
    if (std::strcmp(pprn->prn_strID, strName) == 0) return pprn->prn_ctEntries;
  }
  return 0;
}

class ShaderProfileTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    spt_bSavedShow = prf_bShowProfiler;
    _bThrow = FALSE;
    _strSectionInRender.clear();
    _strSectionInState.clear();
  }
  void TearDown() override {
    prf_bShowProfiler = spt_bSavedShow;
    // Input frames still pushed when a test ends are popped before the base fixture shuts down.
    while (shaGetInputFrameCount() > 0)
      shaPopInputs();
    GfxRecorderFixture::TearDown();
  }

private:
  BOOL spt_bSavedShow = FALSE;
};

TEST_F(ShaderProfileTest, RenderingRunsInsideItsSectionAndEveryWayOutClosesThem) {
  CShader sh;
  sh.sh_pfnRender = &ProfiledRender;
  sh.sh_pfnGetState = &ProfiledState;
  prf_bShowProfiler = TRUE;
  // Serves as the parent whose children are counted and as the node that must be current again
  // after each call.
  CProfileNode *pprnStart = prfGetCurrentNode();
  for (const BOOL bThrow : {FALSE, TRUE}) {
    SCOPED_TRACE(bThrow ? "throwing" : "returning");
    // Counts carry over between passes, so each pass compares with its own start: from 0, the
    // returning pass ends at 1 and the throwing one at 2.
    const INDEX ctPrepare = EntriesOf(pprnStart, "PrepareShaderParams()");
    const INDEX ctExec = EntriesOf(pprnStart, "ExecShader()");
    _bThrow = bThrow;
    if (bThrow) {
      EXPECT_THROW(ExecShader(&sh, nullptr), std::runtime_error);
    } else {
      EXPECT_EQ(ExecShader(&sh, nullptr), 1);
    }
    EXPECT_EQ(_strSectionInRender, "ExecShader()");
    EXPECT_EQ(prfGetCurrentNode(), pprnStart);
    // The clean-up re-enters the preparation's section without counting a second entry.
    EXPECT_EQ(EntriesOf(pprnStart, "PrepareShaderParams()"), ctPrepare + 1);
    EXPECT_EQ(EntriesOf(pprnStart, "ExecShader()"), ctExec + 1);
  }

  // Read after the loop, so that only the direct call below can add to it.
  const INDEX ctState = EntriesOf(pprnStart, "GetShaderState()");
  CShaderState ss;
  GetShaderState(&sh, nullptr, ss);
  EXPECT_EQ(_strSectionInState, "GetShaderState()");
  EXPECT_EQ(prfGetCurrentNode(), pprnStart);
  EXPECT_EQ(EntriesOf(pprnStart, "GetShaderState()"), ctState + 1);
}

TEST_F(ShaderProfileTest, WithProfilingOffNoSectionIsOpened) {
  CShader sh;
  sh.sh_pfnRender = &ProfiledRender;
  prf_bShowProfiler = FALSE;
  CProfileNode *pprnStart = prfGetCurrentNode();
  EXPECT_EQ(ExecShader(&sh, nullptr), 1);
  // With no section opened, the callback still sees the node that was current before the call.
  EXPECT_EQ(_strSectionInRender, pprnStart->prn_strID);
}

} // namespace
