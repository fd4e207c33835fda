// Bytes as a register record and a vertex program: the first byte gives the weights a vertex (-2 to 5), the
// next six the registers (signed bytes, -1 for an absent input) and the constant count, the rest is the
// program text. The result is the text unchanged below one weight, else empty or the text with one skinning
// block inserted.

#include "engine/gfx/GfxFunctionTable.h"
#include "engine/render/SkinningPrograms.h"
#include "fuzz/FuzzTarget.h"

#include <cstdlib>
#include <string>

namespace {

// How often the blocks' first line stands in the text.
size_t CountBlocks(const std::string &strText, const std::string &strFirstLine) {
  size_t ct = 0;
  for (size_t i = strText.find(strFirstLine); i != std::string::npos; i = strText.find(strFirstLine, i + 1)) {
    ct++;
  }
  return ct;
}

} // namespace

TELMORA_FUZZ_TARGET(skinning_program) {
  constexpr SLONG HEADER = 8;
  if (slSize < HEADER) return;
  const INDEX ctWeights = INDEX(pubData[0] % 8) - 2;
  CSkinningRegisters sr;
  sr.skr_iFirstBone = INDEX(SBYTE(pubData[1]));
  sr.skr_iIndices = INDEX(SBYTE(pubData[2]));
  sr.skr_iWeights = INDEX(SBYTE(pubData[3]));
  sr.skr_iPosition = INDEX(SBYTE(pubData[4]));
  sr.skr_iNormal = INDEX(SBYTE(pubData[5]));
  sr.skr_iTangent = INDEX(SBYTE(pubData[6]));
  const INDEX ctSavedConstants = gfx_ctVertexProgramConstants;
  gfx_ctVertexProgramConstants = INDEX(pubData[7]);
  // The builder reads the text up to its first NUL, as a C string.
  const std::string strSource = fuzText(pubData + HEADER, slSize - HEADER).c_str();

  CString strOut;
  shaBuildSkinnedVertexProgram(strOut, strSource.c_str(), ctWeights, sr);
  const std::string strResult = strOut.ConstData();
  const std::string strFirstLine =
      "def  c" + std::to_string(gfx_ctVertexProgramConstants - 1) + ", 1.0, 0.5, 0.0, 765.01 \n";
  gfx_ctVertexProgramConstants = ctSavedConstants;
  if (ctWeights < 1) {
    if (strResult != strSource) std::abort();
    return;
  }
  if (strResult.empty()) return;
  if (CountBlocks(strResult, strFirstLine) != CountBlocks(strSource, strFirstLine) + 1) std::abort();
}
