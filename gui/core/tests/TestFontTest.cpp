// The baked test font cleans up after itself only: the stock's files that were there before it stay.

#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "engine/gfx/Texture.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

namespace {

// Registers a texture file by hand, lets a scoped test font come and go, then looks both up by
// name.
class TestFontTest : public CGuiTestFixture {};

// Null means no file of that name was found; the mapped name is dropped.
CResourceFile *FindFile(const char *strName) {
  CString strMapped;
  return resFindFile(CString(strName), strMapped);
}

} // namespace

TEST_F(TestFontTest, ItsEndDeletesItsOwnFileAndLeavesTheFilesMadeBeforeIt) {
  CResourceFile *prfBefore = memNew<CResourceFile>();
  prfBefore->SetFileName("Before.tex");
  CStaticTexture *ptx = memNew<CStaticTexture>();
  prfBefore->AddResource(ptx, -1);
  const INDEX iID = ptx->rs_iID;
  {
    // The inner scope destroys the font before the checks below.
    const CTestFont tf("Font.Test");
    EXPECT_NE(FindFile("Font.Test.fnt"), nullptr);
  }
  EXPECT_EQ(FindFile("Font.Test.fnt"), nullptr);
  // Fatal on failure, because the next line dereferences prfBefore, which would dangle had the
  // font deleted it.
  ASSERT_EQ(FindFile("Before.tex"), prfBefore);
  EXPECT_EQ(prfBefore->GetResourceByID(iID).Get(), ptx);
  memDeleteObject(prfBefore);
}
