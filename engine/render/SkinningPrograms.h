#pragma once
// Hardware skinning of vertex programs: a builder that rewrites a shader's vertex program so that it first
// blends the vertex's bone matrices and transforms its position, normal and tangent with the blend, the rest
// of the program then reading the skinned values from free temporaries. The blending and transforming code
// comes from seven fixed snippets in the engine's vertex-program dialect, whose lines marked "D3D: " and
// "OGL: " read the index and weight components in the order each API delivers them; both go to
// gfxCreateProgram, whose API module keeps its own.
//
//   CSkinningRegisters sr;
//   sr.skr_iFirstBone = 17;
//   sr.skr_iIndices = 4;
//   sr.skr_iWeights = 3;
//   sr.skr_iPosition = 0;
//   sr.skr_iNormal = 1;
//   CString strSkinned;
//   shaBuildSkinnedVertexProgram(strSkinned, strProgram, shaGetBoneWeightCount(), sr);
//
// Main thread only.

#include "core/base/String.h"
#include "core/base/Types.h"

// Where the builder finds the palette and the vertex inputs: a constant register, input registers (v<n>),
// -1 for an input that is absent. Position, indices and (from two weights on) weights must be given.
struct CSkinningRegisters {
  INDEX skr_iFirstBone = 0; // the palette's first constant register, three a bone
  INDEX skr_iIndices = -1;
  INDEX skr_iWeights = -1;
  INDEX skr_iPosition = -1;
  INDEX skr_iNormal = -1;
  INDEX skr_iTangent = -1;
};

// The snippets: blending for one to four bones (0 to 3), then transforming the position (4), the normal (5)
// and the tangent (6). Their placeholders: "vInIdx", "vInWgh", "vInPos", "vInNor", "vInTan" for input
// registers, "rOutPos", "rOutNor", "rOutTan" for the temporaries that receive the results, "cOfs0" to
// "cOfs2" for the palette's first register and the two after it, "cLast" for the last constant register.
inline constexpr INDEX SHA_SKINNING_SNIPPETS = 7;
extern CString shaSkinningSnippets[SHA_SKINNING_SNIPPETS];
// The "Shader" service fills the globals at its start and empties them at its stop; the builder reads the
// same texts whether they are filled or not.
void shaMakeSkinningSnippets();
void shaFreeSkinningSnippets();
// A snippet's text; empty outside 0..6.
const char *shaGetSkinningSnippet(INDEX iSnippet);

// The program with the skinning block inserted after its "def" lines (at the end when none is followed by
// another line), its input registers renamed as whole tokens to the temporaries. Temporaries are r5 to r11
// that the program does not name; when there are too few, or the registers are unusable, the result is
// empty and a warning is logged. Fewer than one weight give the program unchanged.
void shaBuildSkinnedVertexProgram(CString &strOut, const CString &strSource, INDEX ctWeights,
                                  const CSkinningRegisters &sr);
inline CString shaBuildSkinningProgram(const CString &strSource, INDEX ctWeights,
                                       const CSkinningRegisters &sr) {
  CString strOut;
  shaBuildSkinnedVertexProgram(strOut, strSource, ctWeights, sr);
  return strOut;
}
