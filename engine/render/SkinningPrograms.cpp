/*
 * Turns a vertex program's text into a skinned one by pure string work, without parsing or
 * assembling it. The build goes in stages: the registers are checked, a free temporary is picked
 * for each input that is present, the program's reads of those inputs are renamed, and a block of
 * snippets with its placeholders filled in is inserted. Choosing before renaming and renaming
 * before inserting matter, because each stage searches the text that the one before it left. A
 * failure of the checks or of the temporaries gives an empty result and a logged warning. The
 * public snippet strings are filled from the same constant table that the builder reads directly.
 */
#include "engine/render/SkinningPrograms.h"

#include "core/base/Console.h"
#include "engine/gfx/GfxFunctionTable.h"

#include <algorithm>
#include <string>

// Copies for code outside; nothing below reads them back, so changing or clearing one has no
// effect on the programs built here.
CString shaSkinningSnippets[SHA_SKINNING_SNIPPETS];

namespace {

// Every line ends with a blank and a line feed.
const char *const SKINNING_SNIPPETS[SHA_SKINNING_SNIPPETS] = {
    // one bone
    "def  cLast, 1.0, 0.5, 0.0, 765.01 \n"
    "D3D: mul  r0.x, vInIdx.z, cLast.w \n"
    "OGL: mul  r0.x, vInIdx.x, cLast.w \n"
    "mov  a0.x, r0.x \n"
    "mov  r2, c[a0.x +cOfs0] \n"
    "mov  r3, c[a0.x +cOfs1] \n"
    "mov  r4, c[a0.x +cOfs2] \n",
    // two bones
    "def  cLast, 1.0, 0.5, 0.0, 765.01 \n"
    "D3D: mul  r0.xy, vInIdx.zy, cLast.w \n"
    "OGL: mul  r0.xy, vInIdx.xy, cLast.w \n"
    "D3D: mov  r1.x, vInWgh.z \n"
    "OGL: mov  r1.x, vInWgh.x \n"
    "add  r1.y, -r1.x, cLast.x \n"
    "mov  a0.x, r0.x \n"
    "mul  r2, r1.x, c[a0.x +cOfs0] \n"
    "mul  r3, r1.x, c[a0.x +cOfs1] \n"
    "mul  r4, r1.x, c[a0.x +cOfs2] \n"
    "mov  a0.x, r0.y \n"
    "mad  r2, r1.y, c[a0.x +cOfs0], r2 \n"
    "mad  r3, r1.y, c[a0.x +cOfs1], r3 \n"
    "mad  r4, r1.y, c[a0.x +cOfs2], r4 \n",
    // three bones
    "def  cLast, 1.0, 0.5, 0.0, 765.01 \n"
    "D3D: mul  r0.xyz, vInIdx.zyx, cLast.w \n"
    "OGL: mul  r0.xyz, vInIdx.xyz, cLast.w \n"
    "D3D: mov  r1.xy, vInWgh.zy \n"
    "OGL: mov  r1.xy, vInWgh.xy \n"
    "add  r1.z,  r1.x,  r1.y \n"
    "add  r1.z, -r1.z, cLast.x \n"
    "mov  a0.x, r0.x \n"
    "mul  r2, r1.x, c[a0.x +cOfs0] \n"
    "mul  r3, r1.x, c[a0.x +cOfs1] \n"
    "mul  r4, r1.x, c[a0.x +cOfs2] \n"
    "mov  a0.x, r0.y \n"
    "mad  r2, r1.y, c[a0.x +cOfs0], r2 \n"
    "mad  r3, r1.y, c[a0.x +cOfs1], r3 \n"
    "mad  r4, r1.y, c[a0.x +cOfs2], r4 \n"
    "mov  a0.x, r0.z \n"
    "mad  r2, r1.z, c[a0.x +cOfs0], r2 \n"
    "mad  r3, r1.z, c[a0.x +cOfs1], r3 \n"
    "mad  r4, r1.z, c[a0.x +cOfs2], r4 \n",
    // four bones
    "def  cLast, 1.0, 0.5, 0.0, 765.01 \n"
    "D3D: mul  r0, vInIdx.zyxw, cLast.w \n"
    "OGL: mul  r0, vInIdx.xyzw, cLast.w \n"
    "D3D: mov  r1.xyz, vInWgh.zyx \n"
    "OGL: mov  r1.xyz, vInWgh.xyz \n"
    "dp3  r1.w,  r1,   cLast.x \n"
    "add  r1.w, -r1.w, cLast.x \n"
    "mov  a0.x, r0.x \n"
    "mul  r2, r1.x, c[a0.x +cOfs0] \n"
    "mul  r3, r1.x, c[a0.x +cOfs1] \n"
    "mul  r4, r1.x, c[a0.x +cOfs2] \n"
    "mov  a0.x, r0.y \n"
    "mad  r2, r1.y, c[a0.x +cOfs0], r2 \n"
    "mad  r3, r1.y, c[a0.x +cOfs1], r3 \n"
    "mad  r4, r1.y, c[a0.x +cOfs2], r4 \n"
    "mov  a0.x, r0.z \n"
    "mad  r2, r1.z, c[a0.x +cOfs0], r2 \n"
    "mad  r3, r1.z, c[a0.x +cOfs1], r3 \n"
    "mad  r4, r1.z, c[a0.x +cOfs2], r4 \n"
    "mov  a0.x, r0.w \n"
    "mad  r2, r1.w, c[a0.x +cOfs0], r2 \n"
    "mad  r3, r1.w, c[a0.x +cOfs1], r3 \n"
    "mad  r4, r1.w, c[a0.x +cOfs2], r4 \n",
    // position
    "dp4  rOutPos.x, vInPos, r2 \n"
    "dp4  rOutPos.y, vInPos, r3 \n"
    "dp4  rOutPos.z, vInPos, r4 \n"
    "mov  rOutPos.w, cLast.x \n",
    // normal
    "dp3  rOutNor.x, vInNor, r2 \n"
    "dp3  rOutNor.y, vInNor, r3 \n"
    "dp3  rOutNor.z, vInNor, r4 \n"
    "dp3  rOutNor.w, rOutNor, rOutNor \n"
    "rsq  rOutNor.w, rOutNor.w \n"
    "mul  rOutNor.xyz, rOutNor, rOutNor.w \n",
    // tangent
    "dp3  rOutTan.x, vInTan, r2 \n"
    "dp3  rOutTan.y, vInTan, r3 \n"
    "dp3  rOutTan.z, vInTan, r4 \n"
    "mov  rOutTan.w, vInTan.w \n"
    "dp3  r0.w, rOutTan, rOutTan \n"
    "rsq  r0.w, r0.w \n"
    "mul  rOutTan.xyz, rOutTan, r0.w \n",
};

// The four blending snippets come first, so the one for n bones is at n - 1; the normal and the
// tangent follow the position at 5 and 6.
constexpr INDEX SNIPPET_POSITION = 4;
// One blending snippet exists for each count up to this one. From two bones on the last weight is
// not read from the vertex but computed as 1 minus the others: with 0.5, 0.3 and 0.1 given, the
// fourth bone gets 0.1.
constexpr INDEX MAX_WEIGHTS = 4;
// The snippets use r0 to r4 themselves: r0 for the indices, and its w for the tangent's length, r1
// for the weights, and r2 to r4 for the rows of the blended matrix. A temporary that must keep a
// skinned input has to lie above them.
constexpr INDEX FIRST_TEMPORARY = 5;
constexpr INDEX LAST_TEMPORARY = 11;
// Registers beyond any API's: a number above it is a damaged record, not a register.
constexpr INDEX MAX_REGISTER = 65535;

// A dot or a comma does not count, so "v1" is still found as a whole word in "v1.xyz" and the
// component suffix survives the renaming.
BOOL IsAlphaNumeric(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

// Where the token occurs from iFrom on as a whole word (no letter or digit right before or after it), or
// npos.
size_t FindToken(const std::string &strText, const std::string &strToken, size_t iFrom) {
  // After a match inside a longer word the search resumes one character further on, so a later
  // whole word is still found.
  for (size_t i = strText.find(strToken, iFrom); i != std::string::npos; i = strText.find(strToken, i + 1)) {
    const size_t iEnd = i + strToken.size();
    const BOOL bBefore = i > 0 && IsAlphaNumeric(strText[i - 1]);
    const BOOL bAfter = iEnd < strText.size() && IsAlphaNumeric(strText[iEnd]);
    if (!bBefore && !bAfter) return i;
  }
  return std::string::npos;
}

// Renames a register as a whole word only, so that renaming v1 leaves v10 alone.
void ReplaceToken(std::string &strText, const std::string &strToken, const std::string &strNew) {
  // Each search resumes behind the text just written, so a replacement is never examined again and
  // the loop ends even when the new name contains the old one.
  for (size_t i = FindToken(strText, strToken, 0); i != std::string::npos;
       i = FindToken(strText, strToken, i + strNew.size())) {
    strText.replace(i, strToken.size(), strNew);
  }
}

// Placeholders are the snippets' own words, replaced wherever they stand.
void ReplaceAll(std::string &strText, const std::string &strOld, const std::string &strNew) {
  for (size_t i = strText.find(strOld); i != std::string::npos; i = strText.find(strOld, i + strNew.size())) {
    strText.replace(i, strOld.size(), strNew);
  }
}

// A char plus a std::string is a concatenation, not arithmetic: 'r' and 5 give "r5".
std::string Register(char chBank, SQUAD sqNumber) {
  return chBank + std::to_string(sqNumber);
}

// Where the block goes: at the start of the first line after a "def" line that is neither blank-free empty,
// a comment nor another "def" line; at the end when the text runs out of line feeds first.
size_t InsertionPoint(const std::string &strSource) {
  BOOL bDefinitionSeen = FALSE;
  size_t iLine = 0;
  for (;;) {
    const size_t iFeed = strSource.find('\n', iLine);
    if (iFeed == std::string::npos) return strSource.size();
    // A line with no characters at all is stepped over; one that holds only blanks is not, and can
    // be the insertion point.
    if (iFeed > iLine) {
      size_t iFirst = iLine, iLast = iFeed;
      while (iFirst < iLast && (strSource[iFirst] == ' ' || strSource[iFirst] == '\t'))
        iFirst++;
      while (iLast > iFirst &&
             (strSource[iLast - 1] == ' ' || strSource[iLast - 1] == '\t' || strSource[iLast - 1] == '\r')) {
        iLast--;
      }
      const std::string strLine = strSource.substr(iFirst, iLast - iFirst);
      const BOOL bComment = strLine.compare(0, 2, "//") == 0;
      // Setting bit 0x20 lowers the case of ASCII letters, so "DEF" counts as well. The fourth
      // character must not be a letter or digit, which keeps a word such as "define" from
      // matching.
      const BOOL bDefinition = strLine.size() >= 3 && (strLine[0] | 0x20) == 'd' &&
                               (strLine[1] | 0x20) == 'e' && (strLine[2] | 0x20) == 'f' &&
                               (strLine.size() == 3 || !IsAlphaNumeric(strLine[3]));
      if (bDefinition) {
        bDefinitionSeen = TRUE;
      } else if (!bComment && bDefinitionSeen) {
        // The start of the untrimmed line is returned, so the block lands before the line's
        // indentation and does not split it.
        return iLine;
      }
    }
    iLine = iFeed + 1;
  }
}

// The lowest of r5..r11 above iAfter that the program does not name, or -1.
INDEX FreeTemporary(const std::string &strSource, INDEX iAfter) {
  // With iAfter at -1 the search starts at r5. For a program that names r5 and r7, three calls
  // that each pass on the last result give r6, r8 and r9.
  for (INDEX i = std::max(iAfter + 1, FIRST_TEMPORARY); i <= LAST_TEMPORARY; i++) {
    if (FindToken(strSource, Register('r', i), 0) == std::string::npos) return i;
  }
  return -1;
}

BOOL IsRegister(INDEX iRegister) {
  return iRegister >= 0 && iRegister <= MAX_REGISTER;
}
BOOL IsOptionalRegister(INDEX iRegister) {
  return iRegister == -1 || IsRegister(iRegister);
}

// Why the registers cannot be used, or null.
const char *CheckRegisters(INDEX ctWeights, const CSkinningRegisters &sr) {
  // This bounds the index into the snippet table; the caller has already dealt with counts below
  // 1.
  if (ctWeights > MAX_WEIGHTS) return "more than four weights a vertex";
  if (!IsRegister(sr.skr_iFirstBone)) return "no bone-matrix register";
  if (!IsRegister(sr.skr_iIndices)) return "no bone-index input";
  // The one-bone snippet reads no weights, so only from two weights on is the input required;
  // below that it may be -1, but a damaged number is still refused.
  if (ctWeights > 1 && !IsRegister(sr.skr_iWeights)) return "no weight input";
  if (!IsOptionalRegister(sr.skr_iWeights)) return "no weight input";
  if (!IsRegister(sr.skr_iPosition)) return "no position input";
  if (!IsOptionalRegister(sr.skr_iNormal)) return "a damaged normal input";
  if (!IsOptionalRegister(sr.skr_iTangent)) return "a damaged tangent input";
  // The block takes the last constant, whose number is this count minus 1, so the count must be at
  // least 1.
  if (gfx_ctVertexProgramConstants < 1) return "no vertex-program constants";
  return nullptr;
}

} // namespace

void shaMakeSkinningSnippets() {
  for (INDEX i = 0; i < SHA_SKINNING_SNIPPETS; i++) {
    shaSkinningSnippets[i] = SKINNING_SNIPPETS[i];
  }
}

void shaFreeSkinningSnippets() {
  for (CString &str : shaSkinningSnippets) {
    str.Clear();
  }
}

// The pointer is into the constant table, so it stays valid after shaFreeSkinningSnippets.
const char *shaGetSkinningSnippet(INDEX iSnippet) {
  if (iSnippet < 0 || iSnippet >= SHA_SKINNING_SNIPPETS) return "";
  return SKINNING_SNIPPETS[iSnippet];
}

void shaBuildSkinnedVertexProgram(CString &strOut, const CString &strSource, INDEX ctWeights,
                                  const CSkinningRegisters &sr) {
  if (ctWeights < 1) {
    strOut = strSource;
    return;
  }
  const char *strProblem = CheckRegisters(ctWeights, sr);
  if (strProblem != nullptr) {
    conWarning("A vertex program cannot be skinned: %1.\n", strProblem);
    strOut.Clear();
    return;
  }
  // Editing happens in a copy; strOut is written only once the program is complete.
  std::string strProgram(strSource.ConstData());

  // One row for each input that can be skinned. A negative register marks an absent input, which
  // gets neither a temporary nor a snippet.
  struct Input {
    INDEX in_iRegister;
    INDEX in_iSnippet;
    const char *in_strIn;
    const char *in_strOut;
    INDEX in_iTemporary;
  };
  Input ainInputs[3] = {
      {sr.skr_iPosition, SNIPPET_POSITION, "vInPos", "rOutPos", -1},
      {sr.skr_iNormal, SNIPPET_POSITION + 1, "vInNor", "rOutNor", -1},
      {sr.skr_iTangent, SNIPPET_POSITION + 2, "vInTan", "rOutTan", -1},
  };
  INDEX iLastTemporary = -1;
  for (Input &in : ainInputs) {
    if (in.in_iRegister < 0) continue;
    // The program does not name the chosen temporaries yet, so the text alone could not keep two
    // inputs apart; searching above the last choice does.
    in.in_iTemporary = FreeTemporary(strProgram, iLastTemporary);
    if (in.in_iTemporary < 0) {
      conWarning("A vertex program cannot be skinned: r%1 to r%2 are all taken.\n", FIRST_TEMPORARY,
                 LAST_TEMPORARY);
      strOut.Clear();
      return;
    }
    iLastTemporary = in.in_iTemporary;
  }

  std::string strBlock = SKINNING_SNIPPETS[ctWeights - 1];
  for (const Input &in : ainInputs) {
    if (in.in_iRegister < 0) continue;
    const std::string strInput = Register('v', in.in_iRegister);
    const std::string strTemporary = Register('r', in.in_iTemporary);
    // With the position in v0 and r5 free, "dp4 oPos.x, v0, c0" becomes "dp4 oPos.x, r5, c0". Only
    // the program is renamed here; the block must go on reading v0, since it is what fills r5.
    ReplaceToken(strProgram, strInput, strTemporary);
    strBlock += SKINNING_SNIPPETS[in.in_iSnippet];
    ReplaceAll(strBlock, in.in_strIn, strInput);
    ReplaceAll(strBlock, in.in_strOut, strTemporary);
  }
  // For a first bone register of 17 the three matrix rows are read from c[a0.x +17], +18 and +19;
  // a0.x adds the offset of the bone.
  ReplaceAll(strBlock, "cOfs0", std::to_string(SQUAD(sr.skr_iFirstBone)));
  ReplaceAll(strBlock, "cOfs1", std::to_string(SQUAD(sr.skr_iFirstBone) + 1));
  ReplaceAll(strBlock, "cOfs2", std::to_string(SQUAD(sr.skr_iFirstBone) + 2));
  // With 96 constants this is c95. The block defines it itself, so the program must not keep a
  // value of its own there.
  ReplaceAll(strBlock, "cLast", Register('c', SQUAD(gfx_ctVertexProgramConstants) - 1));
  if (sr.skr_iWeights >= 0) ReplaceAll(strBlock, "vInWgh", Register('v', sr.skr_iWeights));
  ReplaceAll(strBlock, "vInIdx", Register('v', sr.skr_iIndices));

  // Inserted last, so that the renaming above cannot touch the input registers that the block
  // reads.
  strProgram.insert(InsertionPoint(strProgram), strBlock);
  strOut = CString(strProgram.c_str(), INDEX(strProgram.size()));
}
