// The skinned vertex-program builder: the block it inserts for each weight count, where it goes, which
// temporaries it takes and when it gives up.

#include "engine/render/SkinningPrograms.h"

#include "engine/gfx/GfxFunctionTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SkinningProgramsTest : public ::testing::Test {
protected:
  void SetUp() override {
    spt_ctSavedConstants = gfx_ctVertexProgramConstants;
    gfx_ctVertexProgramConstants = 96;
  }
  void TearDown() override { gfx_ctVertexProgramConstants = spt_ctSavedConstants; }

  static std::string Build(const char *strSource, INDEX ctWeights, const CSkinningRegisters &sr) {
    CString strOut;
    shaBuildSkinnedVertexProgram(strOut, strSource, ctWeights, sr);
    return strOut.ConstData();
  }

  // Palette from c20, indices in v4, weights in v3, position, normal and tangent in v0, v1 and v2.
  static CSkinningRegisters AllInputs() {
    CSkinningRegisters sr;
    sr.skr_iFirstBone = 20;
    sr.skr_iIndices = 4;
    sr.skr_iWeights = 3;
    sr.skr_iPosition = 0;
    sr.skr_iNormal = 1;
    sr.skr_iTangent = 2;
    return sr;
  }
  static CSkinningRegisters PositionOnly() {
    CSkinningRegisters sr = AllInputs();
    sr.skr_iNormal = -1;
    sr.skr_iTangent = -1;
    return sr;
  }

private:
  INDEX spt_ctSavedConstants = 0;
};

// With 96 constants the snippets' own constant is c95; the palette's rows are read at +20, +21 and +22.
const char *const BLEND_ONE = "def  c95, 1.0, 0.5, 0.0, 765.01 \n"
                              "D3D: mul  r0.x, v4.z, c95.w \n"
                              "OGL: mul  r0.x, v4.x, c95.w \n"
                              "mov  a0.x, r0.x \n"
                              "mov  r2, c[a0.x +20] \n"
                              "mov  r3, c[a0.x +21] \n"
                              "mov  r4, c[a0.x +22] \n";
const char *const BLEND_TWO = "def  c95, 1.0, 0.5, 0.0, 765.01 \n"
                              "D3D: mul  r0.xy, v4.zy, c95.w \n"
                              "OGL: mul  r0.xy, v4.xy, c95.w \n"
                              "D3D: mov  r1.x, v3.z \n"
                              "OGL: mov  r1.x, v3.x \n"
                              "add  r1.y, -r1.x, c95.x \n"
                              "mov  a0.x, r0.x \n"
                              "mul  r2, r1.x, c[a0.x +20] \n"
                              "mul  r3, r1.x, c[a0.x +21] \n"
                              "mul  r4, r1.x, c[a0.x +22] \n"
                              "mov  a0.x, r0.y \n"
                              "mad  r2, r1.y, c[a0.x +20], r2 \n"
                              "mad  r3, r1.y, c[a0.x +21], r3 \n"
                              "mad  r4, r1.y, c[a0.x +22], r4 \n";
const char *const BLEND_THREE = "def  c95, 1.0, 0.5, 0.0, 765.01 \n"
                                "D3D: mul  r0.xyz, v4.zyx, c95.w \n"
                                "OGL: mul  r0.xyz, v4.xyz, c95.w \n"
                                "D3D: mov  r1.xy, v3.zy \n"
                                "OGL: mov  r1.xy, v3.xy \n"
                                "add  r1.z,  r1.x,  r1.y \n"
                                "add  r1.z, -r1.z, c95.x \n"
                                "mov  a0.x, r0.x \n"
                                "mul  r2, r1.x, c[a0.x +20] \n"
                                "mul  r3, r1.x, c[a0.x +21] \n"
                                "mul  r4, r1.x, c[a0.x +22] \n"
                                "mov  a0.x, r0.y \n"
                                "mad  r2, r1.y, c[a0.x +20], r2 \n"
                                "mad  r3, r1.y, c[a0.x +21], r3 \n"
                                "mad  r4, r1.y, c[a0.x +22], r4 \n"
                                "mov  a0.x, r0.z \n"
                                "mad  r2, r1.z, c[a0.x +20], r2 \n"
                                "mad  r3, r1.z, c[a0.x +21], r3 \n"
                                "mad  r4, r1.z, c[a0.x +22], r4 \n";
const char *const BLEND_FOUR = "def  c95, 1.0, 0.5, 0.0, 765.01 \n"
                               "D3D: mul  r0, v4.zyxw, c95.w \n"
                               "OGL: mul  r0, v4.xyzw, c95.w \n"
                               "D3D: mov  r1.xyz, v3.zyx \n"
                               "OGL: mov  r1.xyz, v3.xyz \n"
                               "dp3  r1.w,  r1,   c95.x \n"
                               "add  r1.w, -r1.w, c95.x \n"
                               "mov  a0.x, r0.x \n"
                               "mul  r2, r1.x, c[a0.x +20] \n"
                               "mul  r3, r1.x, c[a0.x +21] \n"
                               "mul  r4, r1.x, c[a0.x +22] \n"
                               "mov  a0.x, r0.y \n"
                               "mad  r2, r1.y, c[a0.x +20], r2 \n"
                               "mad  r3, r1.y, c[a0.x +21], r3 \n"
                               "mad  r4, r1.y, c[a0.x +22], r4 \n"
                               "mov  a0.x, r0.z \n"
                               "mad  r2, r1.z, c[a0.x +20], r2 \n"
                               "mad  r3, r1.z, c[a0.x +21], r3 \n"
                               "mad  r4, r1.z, c[a0.x +22], r4 \n"
                               "mov  a0.x, r0.w \n"
                               "mad  r2, r1.w, c[a0.x +20], r2 \n"
                               "mad  r3, r1.w, c[a0.x +21], r3 \n"
                               "mad  r4, r1.w, c[a0.x +22], r4 \n";
// Position into r5, normal into r6, tangent into r7.
const char *const TRANSFORMS = "dp4  r5.x, v0, r2 \n"
                               "dp4  r5.y, v0, r3 \n"
                               "dp4  r5.z, v0, r4 \n"
                               "mov  r5.w, c95.x \n"
                               "dp3  r6.x, v1, r2 \n"
                               "dp3  r6.y, v1, r3 \n"
                               "dp3  r6.z, v1, r4 \n"
                               "dp3  r6.w, r6, r6 \n"
                               "rsq  r6.w, r6.w \n"
                               "mul  r6.xyz, r6, r6.w \n"
                               "dp3  r7.x, v2, r2 \n"
                               "dp3  r7.y, v2, r3 \n"
                               "dp3  r7.z, v2, r4 \n"
                               "mov  r7.w, v2.w \n"
                               "dp3  r0.w, r7, r7 \n"
                               "rsq  r0.w, r0.w \n"
                               "mul  r7.xyz, r7, r0.w \n";

const char *const PROGRAM_HEAD = "KR\n"
                                 "// transforms and lights\n"
                                 "def  c90, 0.0, 1.0, 2.0, 3.0 \n";
const char *const PROGRAM_BODY = "m4x4 oPos, v0, c0 \n"
                                 "dp3  r0.x, v1, c4 \n"
                                 "mov  oT0, v2 \n"
                                 "mov  oT1, v10 \n";
// The body reading the skinned temporaries; v10 is another input and keeps its name.
const char *const SKINNED_BODY = "m4x4 oPos, r5, c0 \n"
                                 "dp3  r0.x, r6, c4 \n"
                                 "mov  oT0, r7 \n"
                                 "mov  oT1, v10 \n";

TEST_F(SkinningProgramsTest, EachWeightCountInsertsItsBlendAndTheTransformsAfterTheDefinitions) {
  struct Case {
    INDEX ctWeights;
    const char *strBlend;
  };
  const Case cases[] = {{1, BLEND_ONE}, {2, BLEND_TWO}, {3, BLEND_THREE}, {4, BLEND_FOUR}};
  const std::string strSource = std::string(PROGRAM_HEAD) + PROGRAM_BODY;
  for (const Case &c : cases) {
    const std::string strExpected = std::string(PROGRAM_HEAD) + c.strBlend + TRANSFORMS + SKINNED_BODY;
    EXPECT_EQ(Build(strSource.c_str(), c.ctWeights, AllInputs()), strExpected) << c.ctWeights << " weights";
  }
}

TEST_F(SkinningProgramsTest, TheSharedNameGivesTheSameProgram) {
  const std::string strSource = std::string(PROGRAM_HEAD) + PROGRAM_BODY;
  CString strBuilt;
  shaBuildSkinnedVertexProgram(strBuilt, strSource.c_str(), 2, AllInputs());
  EXPECT_STREQ(shaBuildSkinningProgram(strSource.c_str(), 2, AllInputs()).ConstData(), strBuilt.ConstData());
}

TEST_F(SkinningProgramsTest, TemporariesAreTheFirstFreeWholeRegisters) {
  struct Case {
    const char *strBody;
    const char *strPositionTemporary; // empty: the program cannot be skinned
  };
  const Case cases[] = {
      {"mov  r5, v0 \n", "r6"},
      {"mov  r5, v0 \nmov  r6, r5 \n", "r7"},
      // r50 and r5x name other things; r5 itself is still free.
      {"mov  r50, v0 \nmov  r5x, r50 \n", "r5"},
      {"add  r5, r6, r7 \nadd  r8, r9, r10 \nmov  r11, v0 \n", ""},
  };
  for (const Case &c : cases) {
    const std::string strSource = std::string("def  c90, 0.0, 0.0, 0.0, 0.0 \n") + c.strBody;
    const std::string strOut = Build(strSource.c_str(), 1, PositionOnly());
    if (c.strPositionTemporary[0] == 0) {
      EXPECT_EQ(strOut, "") << c.strBody;
      continue;
    }
    const std::string strPosition = std::string("dp4  ") + c.strPositionTemporary + ".x, v0, r2 \n";
    EXPECT_NE(strOut.find(strPosition), std::string::npos) << c.strBody;
    // The program's own reads of the position now read the temporary.
    EXPECT_EQ(strOut.find(" v0 \n"), std::string::npos) << c.strBody;
  }
}

TEST_F(SkinningProgramsTest, ANormalAndTangentTakeTheFreeRegistersAboveThePositions) {
  // r5 and r7 are taken: position r6, normal r8, tangent r9.
  const std::string strOut = Build("def c90, 0, 0, 0, 0\nmov r5, r7\n", 1, AllInputs());
  EXPECT_NE(strOut.find("dp4  r6.x, v0, r2 \n"), std::string::npos);
  EXPECT_NE(strOut.find("dp3  r8.x, v1, r2 \n"), std::string::npos);
  EXPECT_NE(strOut.find("dp3  r9.x, v2, r2 \n"), std::string::npos);
  // Only the position fits when two of three are left.
  EXPECT_EQ(Build("def c90, 0, 0, 0, 0\nmov r5, r6\nmov r7, r8\nmov r9, r10\n", 1, AllInputs()), "");
}

TEST_F(SkinningProgramsTest, TheBlockGoesBeforeTheFirstLineAfterTheDefinitionsOrAtTheEnd) {
  const std::string strBlock = std::string(BLEND_ONE) + "dp4  r5.x, v0, r2 \n"
                                                        "dp4  r5.y, v0, r3 \n"
                                                        "dp4  r5.z, v0, r4 \n"
                                                        "mov  r5.w, c95.x \n";
  struct Case {
    const char *strBefore; // the source is the two halves; the block goes between them
    const char *strAfter;
  };
  const Case cases[] = {
      // Blank lines, comments and more definitions (in any case, indented) do not end the search.
      {"vs.1.1\ndef c90, 1, 1, 1, 1\n\n  // a note\n  DEF\tc91, 0, 0, 0, 0  \n", "mov oPos, r1\n"},
      // Lines before the first definition are passed over; "define" and "def5" are not definitions.
      {"define things\ndef5 c1\nvs.1.1\ndef c90, 1, 1, 1, 1\n", "def5 c1\n"},
      // A line of blanks after the definitions is where the block goes.
      {"def c90, 1, 1, 1, 1\n", "   \nmov oPos, r1\n"},
      // No line after the definitions, or the last line without a line feed: at the end.
      {"def c90, 1, 1, 1, 1\nmov oPos, r1", ""},
      {"mov oPos, r1\nmov oD0, c1\n", ""},
      {"", ""},
  };
  for (const Case &c : cases) {
    const std::string strSource = std::string(c.strBefore) + c.strAfter;
    EXPECT_EQ(Build(strSource.c_str(), 1, PositionOnly()), std::string(c.strBefore) + strBlock + c.strAfter)
        << strSource;
  }
}

TEST_F(SkinningProgramsTest, InputRegistersAreRenamedAsWholeTokens) {
  CSkinningRegisters sr = PositionOnly();
  sr.skr_iPosition = 1;
  const std::string strOut =
      Build("def c90, 0, 0, 0, 0\nadd r0, v1, v10\nmov r1, v1.xyz\nmov r2, v11\n", 1, sr);
  EXPECT_NE(strOut.find("add r0, r5, v10\nmov r1, r5.xyz\nmov r2, v11\n"), std::string::npos) << strOut;
}

TEST_F(SkinningProgramsTest, UnusableCountsAndRegistersGiveTheProgramOrNothing) {
  const char *strSource = "def c90, 0, 0, 0, 0\nmov oPos, v0\n";
  // Fewer than one weight: nothing to skin.
  EXPECT_EQ(Build(strSource, 0, AllInputs()), strSource);
  EXPECT_EQ(Build(strSource, -3, AllInputs()), strSource);
  struct Case {
    INDEX ctWeights;
    INDEX CSkinningRegisters::*pRegister;
    INDEX iValue;
  };
  const Case cases[] = {
      {5, &CSkinningRegisters::skr_iPosition, 0},      {2, &CSkinningRegisters::skr_iWeights, -1},
      {1, &CSkinningRegisters::skr_iIndices, -1},      {1, &CSkinningRegisters::skr_iPosition, -1},
      {1, &CSkinningRegisters::skr_iFirstBone, -2},    {1, &CSkinningRegisters::skr_iNormal, -7},
      {1, &CSkinningRegisters::skr_iTangent, 1 << 30}, {1, &CSkinningRegisters::skr_iFirstBone, 0x7FFFFFFF},
  };
  for (const Case &c : cases) {
    CSkinningRegisters sr = AllInputs();
    sr.*c.pRegister = c.iValue;
    EXPECT_EQ(Build(strSource, c.ctWeights, sr), "") << c.ctWeights << " " << c.iValue;
  }
  // One weight needs no weight input.
  CSkinningRegisters sr = AllInputs();
  sr.skr_iWeights = -1;
  EXPECT_NE(Build(strSource, 1, sr), "");
  // Without constants there is no register for the snippets' own constant.
  gfx_ctVertexProgramConstants = 0;
  EXPECT_EQ(Build(strSource, 1, AllInputs()), "");
}

TEST_F(SkinningProgramsTest, TheSnippetGlobalsHoldTheBuildersTexts) {
  shaMakeSkinningSnippets();
  for (INDEX i = 0; i < SHA_SKINNING_SNIPPETS; i++) {
    EXPECT_STREQ(shaSkinningSnippets[i].ConstData(), shaGetSkinningSnippet(i)) << i;
  }
  EXPECT_STREQ(shaGetSkinningSnippet(SHA_SKINNING_SNIPPETS), "");
  shaFreeSkinningSnippets();
  EXPECT_TRUE(shaSkinningSnippets[0].IsEmpty());
}

} // namespace
