// The skinned vertex-program builder: the block it inserts for each weight count, where it goes, which
// temporaries it takes and when it gives up.

#include "engine/render/SkinningPrograms.h"

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/GfxFunctionTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compares the builder's output as plain text. The position of the block and the constant it
// claims depend on the global count of vertex-program constants, so the fixture pins that global
// for each test and puts the old value back afterwards.
class SkinningProgramsTest : public ::testing::Test {
protected:
  void SetUp() override {
    spt_ctSavedConstants = gfx_ctVertexProgramConstants;
    // With 96 registers, c0 to c95, the block takes the highest one. The expected texts below
    // spell out c95, so another count here would break them.
    gfx_ctVertexProgramConstants = 96;
  }
  // One test sets the global to 0 part-way through; restoring it here keeps that from reaching
  // tests that run later in the same process.
  void TearDown() override { gfx_ctVertexProgramConstants = spt_ctSavedConstants; }

  // Returns a std::string so that the text outlives the local CString and can be compared and
  // searched by value.
  static std::string Build(const char *strSource, INDEX ctWeights, const CSkinningRegisters &sr) {
    CString strOut;
    shaBuildSkinnedVertexProgram(strOut, strSource, ctWeights, sr);
    return strOut.ConstData();
  }

  // Palette from c20, indices in v4, weights in v3, position, normal and tangent in v0, v1 and v2.
  static CSkinningRegisters AllInputs() {
    // The register numbers are all different, so a mix-up between two inputs shows in the text: a
    // normal read from v2 instead of v1 would fail the comparison.
    CSkinningRegisters sr;
    sr.skr_iFirstBone = 20;
    sr.skr_iIndices = 4;
    sr.skr_iWeights = 3;
    sr.skr_iPosition = 0;
    sr.skr_iNormal = 1;
    sr.skr_iTangent = 2;
    return sr;
  }
  // The value -1 marks an input the program does not have. The block then ends after the four
  // position lines, and no temporaries are needed for the normal and tangent.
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
// There is one address register, so a0.x is loaded again before each bone's three rows are read.
// The first bone starts r2 to r4 with mul and the next adds to them with mad. Only one weight is
// read; the other is 1 minus it, so the weights sum to 1.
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
// r1.z first holds the sum of the two weights read and is then turned into 1 minus that sum.
// Weights of 0.5 and 0.25 leave 0.25 for the third bone.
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
// The swizzle c95.x repeats 1.0 in every component, so the dp3 adds up the three weights read. The
// next line turns the sum into the fourth weight. The D3D lines read x and z swapped, for the
// weights as for the indices.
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

// The lines before the definition must come out untouched, and the def is the last line here, so
// the block belongs exactly between this text and the body.
const char *const PROGRAM_HEAD = "KR\n"
                                 "// transforms and lights\n"
                                 "def  c90, 0.0, 1.0, 2.0, 3.0 \n";
// The body writes r0, which the block uses too. That does no harm, because the block runs first
// and is done with r0 to r4 by the time the body starts.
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
  // The transforms are the same for every count: whatever the number of bones, the blended matrix
  // ends up in r2 to r4.
  const Case cases[] = {{1, BLEND_ONE}, {2, BLEND_TWO}, {3, BLEND_THREE}, {4, BLEND_FOUR}};
  const std::string strSource = std::string(PROGRAM_HEAD) + PROGRAM_BODY;
  for (const Case &c : cases) {
    // The whole program is compared, so a change outside the block and the renamed inputs fails as
    // well.
    const std::string strExpected = std::string(PROGRAM_HEAD) + c.strBlend + TRANSFORMS + SKINNED_BODY;
    EXPECT_EQ(Build(strSource.c_str(), c.ctWeights, AllInputs()), strExpected) << c.ctWeights << " weights";
  }
}

// Two entry points, one filling a string passed in and one returning it, have to agree on the same
// source and registers.
TEST_F(SkinningProgramsTest, TheSharedNameGivesTheSameProgram) {
  const std::string strSource = std::string(PROGRAM_HEAD) + PROGRAM_BODY;
  CString strBuilt;
  shaBuildSkinnedVertexProgram(strBuilt, strSource.c_str(), 2, AllInputs());
  EXPECT_STREQ(shaBuildSkinningProgram(strSource.c_str(), 2, AllInputs()).ConstData(), strBuilt.ConstData());
}

// The block itself works in r0 to r4, so the search for a free register starts at r5. The last row
// uses r5 to r11 and expects nothing back, so r12 is not offered as a way out.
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
    // One weight and no normal or tangent: the position is then the only input that needs a
    // temporary, and its number shows the choice directly.
    const std::string strOut = Build(strSource.c_str(), 1, PositionOnly());
    // For a program that cannot be skinned the whole output must be empty, so there is no position
    // line to look for.
    if (c.strPositionTemporary[0] == 0) {
      EXPECT_EQ(strOut, "") << c.strBody;
      continue;
    }
    const std::string strPosition = std::string("dp4  ") + c.strPositionTemporary + ".x, v0, r2 \n";
    // The block still reads v0, but with a comma after it. The search for v0 at the end of a line
    // therefore finds only reads in the program's own body.
    EXPECT_NE(strOut.find(strPosition), std::string::npos) << c.strBody;
    // The program's own reads of the position now read the temporary.
    EXPECT_EQ(strOut.find(" v0 \n"), std::string::npos) << c.strBody;
  }
}

TEST_F(SkinningProgramsTest, ANormalAndTangentTakeTheFreeRegistersAboveThePositions) {
  // r5 and r7 are taken: position r6, normal r8, tangent r9.
  const std::string strOut = Build("def c90, 0, 0, 0, 0\nmov r5, r7\n", 1, AllInputs());
  // r7 is only read by the body, never written, and still counts as taken. The three picks need
  // not be neighbours: the normal skips from r6 to r8.
  EXPECT_NE(strOut.find("dp4  r6.x, v0, r2 \n"), std::string::npos);
  EXPECT_NE(strOut.find("dp3  r8.x, v1, r2 \n"), std::string::npos);
  EXPECT_NE(strOut.find("dp3  r9.x, v2, r2 \n"), std::string::npos);
  // Only the position fits when two of three are left.
  EXPECT_EQ(Build("def c90, 0, 0, 0, 0\nmov r5, r6\nmov r7, r8\nmov r9, r10\n", 1, AllInputs()), "");
}

TEST_F(SkinningProgramsTest, TheBlockGoesBeforeTheFirstLineAfterTheDefinitionsOrAtTheEnd) {
  // None of the sources below mentions r5, so the position temporary is r5 in every case and one
  // block text serves them all.
  const std::string strBlock = std::string(BLEND_ONE) + "dp4  r5.x, v0, r2 \n"
                                                        "dp4  r5.y, v0, r3 \n"
                                                        "dp4  r5.z, v0, r4 \n"
                                                        "mov  r5.w, c95.x \n";
  // Splitting the source at the expected place states the position without counting characters.
  struct Case {
    const char *strBefore; // the source is the two halves; the block goes between them
    const char *strAfter;
  };
  // An empty line between definitions is passed over, whereas a line holding only spaces stops the
  // search and stays behind the block.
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
    // None of the sources reads v0, so no renaming takes place and both halves must come back
    // character for character.
    EXPECT_EQ(Build(strSource.c_str(), 1, PositionOnly()), std::string(c.strBefore) + strBlock + c.strAfter)
        << strSource;
  }
}

TEST_F(SkinningProgramsTest, InputRegistersAreRenamedAsWholeTokens) {
  CSkinningRegisters sr = PositionOnly();
  // With the position in v1, the other inputs v10 and v11 begin with the same text. A plain text
  // replacement would turn v10 into r50.
  sr.skr_iPosition = 1;
  const std::string strOut =
      Build("def c90, 0, 0, 0, 0\nadd r0, v1, v10\nmov r1, v1.xyz\nmov r2, v11\n", 1, sr);
  // The three lines are searched as one piece, which also checks that the swizzle .xyz stays on
  // the renamed register.
  EXPECT_NE(strOut.find("add r0, r5, v10\nmov r1, r5.xyz\nmov r2, v11\n"), std::string::npos) << strOut;
}

TEST_F(SkinningProgramsTest, UnusableCountsAndRegistersGiveTheProgramOrNothing) {
  const char *strSource = "def c90, 0, 0, 0, 0\nmov oPos, v0\n";
  // Fewer than one weight: nothing to skin.
  EXPECT_EQ(Build(strSource, 0, AllInputs()), strSource);
  // A negative count is treated like zero: the source comes back as it was, while the unusable
  // values below give an empty result.
  EXPECT_EQ(Build(strSource, -3, AllInputs()), strSource);
  struct Case {
    INDEX ctWeights;
    // A pointer to member lets each row spoil a single register of an otherwise valid set.
    INDEX CSkinningRegisters::*pRegister;
    INDEX iValue;
  };
  // The first row writes the position register's usual value, so only the count of five is at
  // fault. For the normal, -1 would mean absent, but -7 is refused. The largest first bone leaves
  // no room for the offsets of the second and third palette rows, which are 1 and 2 higher.
  const Case cases[] = {
      {5, &CSkinningRegisters::skr_iPosition, 0},      {2, &CSkinningRegisters::skr_iWeights, -1},
      {1, &CSkinningRegisters::skr_iIndices, -1},      {1, &CSkinningRegisters::skr_iPosition, -1},
      {1, &CSkinningRegisters::skr_iFirstBone, -2},    {1, &CSkinningRegisters::skr_iNormal, -7},
      {1, &CSkinningRegisters::skr_iTangent, 1 << 30}, {1, &CSkinningRegisters::skr_iFirstBone, 0x7FFFFFFF},
  };
  for (const Case &c : cases) {
    // A fresh copy for every row keeps the faults from piling up.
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
  // The block's constant is the last register, count minus one, which would be -1 here.
  EXPECT_EQ(Build(strSource, 1, AllInputs()), "");
}

TEST_F(SkinningProgramsTest, TheShaderServiceFillsTheSnippetGlobalsWithTheBuildersTexts) {
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  // The registry has to exist before the service starts, because starting it registers the shader
  // resource type.
  resCreateResourceTypeRegistry();
  CService *psvc = svcFindService(IDENT("Service.Shader"));
  ASSERT_NE(psvc, nullptr);
  svcStart(psvc);
  // The globals are filled by the service's start and hold the same texts the builder hands out by
  // index.
  for (INDEX i = 0; i < SHA_SKINNING_SNIPPETS; i++) {
    EXPECT_STREQ(shaSkinningSnippets[i].ConstData(), shaGetSkinningSnippet(i)) << i;
  }
  // The position snippet, for one: four lines, each ending in a blank and a line feed.
  EXPECT_STREQ(shaSkinningSnippets[4].ConstData(), "dp4  rOutPos.x, vInPos, r2 \n"
                                                   "dp4  rOutPos.y, vInPos, r3 \n"
                                                   "dp4  rOutPos.z, vInPos, r4 \n"
                                                   "mov  rOutPos.w, cLast.x \n");
  // The index one past the last snippet gives an empty text instead of reading beyond the table.
  EXPECT_STREQ(shaGetSkinningSnippet(SHA_SKINNING_SNIPPETS), "");
  svcStop(psvc);
  // Stopping the service empties every global again. The registry goes last, since the stop takes
  // the resource type back out of it.
  for (const CString &str : shaSkinningSnippets)
    EXPECT_TRUE(str.IsEmpty());
  resDeleteResourceTypeRegistry();
}

// ------------------------------------------------------------------------------------ what the block does

// Runs the lines of a program that the OpenGL module keeps (the "D3D: " lines dropped, the "OGL: " prefix
// taken off), for the instructions the skinning block uses, in double precision.
class CProgramRunner {
public:
  using Value = std::array<double, 4>;
  // Keyed by full register name, such as "c26" or "v0". The test puts in the palette and inputs
  // before Run and reads the results from here afterwards.
  std::map<std::string, Value> pr_mapRegisters;

  // FALSE with the line when an instruction is not understood.
  bool Run(const std::string &strProgram, std::string &strFailed) {
    std::istringstream iss(strProgram);
    std::string strLine;
    while (std::getline(iss, strLine)) {
      // Both variants of a line stand in the program one after the other. Running both would
      // execute the swapped D3D reads as well, so exactly one is kept.
      if (strLine.rfind("D3D: ", 0) == 0) continue;
      if (strLine.rfind("OGL: ", 0) == 0) strLine = strLine.substr(5);
      if (!Step(strLine)) {
        strFailed = strLine;
        return false;
      }
    }
    return true;
  }

private:
  // Kept apart from the map, already rounded down to a whole number, as it only serves to index
  // the palette.
  double pr_fAddress = 0.0;

  static std::string Trim(const std::string &str) {
    const size_t i0 = str.find_first_not_of(' '), i1 = str.find_last_not_of(' ');
    return i0 == std::string::npos ? "" : str.substr(i0, i1 - i0 + 1);
  }
  // Any letter other than x, y or z counts as w; there is no error for a bad swizzle.
  static INDEX Component(char ch) { return ch == 'x' ? 0 : ch == 'y' ? 1 : ch == 'z' ? 2 : 3; }

  Value Read(std::string strOperand) {
    const bool bNegate = strOperand[0] == '-';
    if (bNegate) strOperand = strOperand.substr(1);
    std::string strName = strOperand, strSwizzle = "xyzw";
    // The prefix is eight characters long, so the offset starts at 8. With the address at 6,
    // "c[a0.x +20]" becomes "c26". A swizzle after the bracket starts two characters on, past the
    // bracket and the dot.
    if (strOperand.rfind("c[a0.x +", 0) == 0) {
      const size_t iClose = strOperand.find(']');
      strName = "c" + std::to_string(INDEX(pr_fAddress) + std::stoi(strOperand.substr(8, iClose - 8)));
      if (iClose + 1 < strOperand.size()) strSwizzle = strOperand.substr(iClose + 2);
    } else if (strOperand.find('.') != std::string::npos) {
      strName = strOperand.substr(0, strOperand.find('.'));
      strSwizzle = strOperand.substr(strOperand.find('.') + 1);
    }
    // A short swizzle repeats its last letter: "x" becomes "xxxx" and "zy" becomes "zyyy". A
    // single component thus fills all four slots, which the scalar reads and the 1 minus sum lines
    // rely on.
    while (strSwizzle.size() < 4)
      strSwizzle += strSwizzle.back();
    // Reading a register nobody has written throws std::out_of_range, so a block that uses a value
    // before setting it fails the test.
    const Value &v = pr_mapRegisters.at(strName);
    Value vOut{};
    for (INDEX i = 0; i < 4; i++)
      vOut[size_t(i)] = (bNegate ? -1.0 : 1.0) * v[size_t(Component(strSwizzle[size_t(i)]))];
    return vOut;
  }

  // Only the components named in the mask change. The block builds r1 and r5 piece by piece and
  // needs the earlier parts kept.
  void Write(const std::string &strDestination, const Value &v) {
    const size_t iDot = strDestination.find('.');
    const std::string strName = strDestination.substr(0, iDot);
    const std::string strMask = iDot == std::string::npos ? "xyzw" : strDestination.substr(iDot + 1);
    if (strName == "a0") {
      // Slot 0 is enough: for "mov a0.x, r0.y" the read has already spread r0.y over all four
      // slots.
      pr_fAddress = std::floor(v[0]);
      return;
    }
    // The first write to a register creates it with zeros in the components outside the mask.
    Value &vReg = pr_mapRegisters[strName];
    for (char ch : strMask)
      vReg[size_t(Component(ch))] = v[size_t(Component(ch))];
  }

  bool Step(const std::string &strLine) {
    const std::string strTrimmed = Trim(strLine);
    if (strTrimmed.empty()) return true;
    const size_t iSpace = strTrimmed.find(' ');
    const std::string strOp = strTrimmed.substr(0, iSpace);
    std::vector<std::string> astrArgs;
    std::istringstream iss(strTrimmed.substr(iSpace + 1));
    // Commas separate the operands; the blank inside "c[a0.x +20]" is therefore harmless, and Trim
    // takes off the padding around each one.
    for (std::string strArg; std::getline(iss, strArg, ',');)
      astrArgs.push_back(Trim(strArg));
    // Scalar results go to all four slots so that the destination mask alone decides where they
    // land.
    const auto Scalar = [](double f) { return Value{f, f, f, f}; };
    if (strOp == "def" && astrArgs.size() == 5) {
      pr_mapRegisters[astrArgs[0]] = {std::stod(astrArgs[1]), std::stod(astrArgs[2]), std::stod(astrArgs[3]),
                                      std::stod(astrArgs[4])};
      return true;
    }
    if (strOp == "mov" && astrArgs.size() == 2) {
      Write(astrArgs[0], Read(astrArgs[1]));
      return true;
    }
    if (strOp == "rsq" && astrArgs.size() == 2) {
      // The operand names one component, for example r6.w, which the read has copied into slot 0.
      Write(astrArgs[0], Scalar(1.0 / std::sqrt(std::fabs(Read(astrArgs[1])[0]))));
      return true;
    }
    if ((strOp == "dp3" || strOp == "dp4") && astrArgs.size() == 3) {
      const Value v1 = Read(astrArgs[1]), v2 = Read(astrArgs[2]);
      double f = v1[0] * v2[0] + v1[1] * v2[1] + v1[2] * v2[2];
      if (strOp == "dp4") f += v1[3] * v2[3];
      Write(astrArgs[0], Scalar(f));
      return true;
    }
    if ((strOp == "mul" || strOp == "add") && astrArgs.size() == 3) {
      const Value v1 = Read(astrArgs[1]), v2 = Read(astrArgs[2]);
      Value v{};
      for (size_t i = 0; i < 4; i++)
        v[i] = strOp == "mul" ? v1[i] * v2[i] : v1[i] + v2[i];
      Write(astrArgs[0], v);
      return true;
    }
    if (strOp == "mad" && astrArgs.size() == 4) {
      const Value v1 = Read(astrArgs[1]), v2 = Read(astrArgs[2]), v3 = Read(astrArgs[3]);
      Value v{};
      for (size_t i = 0; i < 4; i++)
        v[i] = v1[i] * v2[i] + v3[i];
      Write(astrArgs[0], v);
      return true;
    }
    // Reached for an unknown instruction and also for a known one with the wrong number of
    // operands.
    return false;
  }
};

TEST_F(SkinningProgramsTest, TheBlockBlendsTheBonesByTheirWeightsTheLastOneMinusTheOthers) {
  // Four bones that move a point by 10 along X, Y and Z and by 100 along all three; the palette from c20.
  const double afMoves[4][3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {100, 100, 100}};
  struct Case {
    INDEX ctWeights;
    std::array<double, 3> afExpected; // where (1, 2, 3) goes
  };
  // Bone indices 2, 0, 1, 3 with weights 0.5, 0.25, 0.125: the fourth bone gets 1 - 0.875 = 0.125, so four
  // weights move the point by 0.25 (10, 0, 0) + 0.125 (0, 10, 0) + 0.5 (0, 0, 10) + 0.125 (100, 100, 100).
  // Fewer weights give the last bone used what the others leave: two weights 0.5 to bone 2, 0.5 to bone 0.
  const Case cases[] = {
      {1, {1, 2, 13}},
      {2, {6, 2, 8}},
      {3, {1 + 2.5, 2 + 2.5, 3 + 5}},
      {4, {1 + 2.5 + 12.5, 2 + 1.25 + 12.5, 3 + 5 + 12.5}},
  };
  for (const Case &c : cases) {
    // The source is a lone definition, so the program run is just that line and the block, with
    // the results in r5, r6 and r7.
    const std::string strProgram = Build("def  c90, 0.0, 0.0, 0.0, 0.0 \n", c.ctWeights, AllInputs());
    CProgramRunner pr;
    for (INDEX iBone = 0; iBone < 4; iBone++) {
      for (INDEX iRow = 0; iRow < 3; iRow++) {
        // Each bone is three rows of an identity matrix with its move in w. A dp4 with a point
        // whose w is 1 adds the move: for bone 2 the third row gives 3 + 10 = 13.
        CProgramRunner::Value v{0, 0, 0, afMoves[iBone][iRow]};
        v[size_t(iRow)] = 1.0;
        // Three registers per bone: bone 2 starts at c26, which is 20 + 3 * 2.
        pr.pr_mapRegisters["c" + std::to_string(20 + 3 * iBone + iRow)] = v;
      }
    }
    // Indices arrive as bytes scaled to 0..1. Multiplying by 765.01 gives three rows per bone: 2 /
    // 255 * 765.01 is about 6.00008, which rounds down to 6. The small excess keeps rounding
    // errors from dropping it to 5.
    pr.pr_mapRegisters["v4"] = {2.0 / 255.0, 0.0, 1.0 / 255.0, 3.0 / 255.0};
    // The fourth weight is left at 0 on purpose: the block must work it out as 0.125 and not read
    // it.
    pr.pr_mapRegisters["v3"] = {0.5, 0.25, 0.125, 0.0};
    pr.pr_mapRegisters["v0"] = {1, 2, 3, 1};
    // The normal has length 3 and the tangent length 2, so a missing normalisation would show. The
    // dp3 ignores w, which keeps the bones' moves out of both.
    pr.pr_mapRegisters["v1"] = {0, 3, 0, 0};
    pr.pr_mapRegisters["v2"] = {2, 0, 0, -1};
    std::string strFailed;
    ASSERT_TRUE(pr.Run(strProgram, strFailed)) << strFailed;
    const CProgramRunner::Value &vPosition = pr.pr_mapRegisters.at("r5");
    for (size_t i = 0; i < 3; i++)
      EXPECT_NEAR(vPosition[i], c.afExpected[i], 1e-9) << c.ctWeights << " weights, axis " << i;
    // Compared exactly, since w is copied from the constant 1.0 and not computed.
    EXPECT_EQ(vPosition[3], 1.0);
    // Moving bones leave directions alone; normal and tangent come out normalised, the tangent's w kept.
    const CProgramRunner::Value &vNormal = pr.pr_mapRegisters.at("r6"),
                                &vTangent = pr.pr_mapRegisters.at("r7");
    EXPECT_NEAR(vNormal[0], 0.0, 1e-9);
    EXPECT_NEAR(vNormal[1], 1.0, 1e-9);
    EXPECT_NEAR(vTangent[0], 1.0, 1e-9);
    EXPECT_EQ(vTangent[3], -1.0);
  }
}

} // namespace
