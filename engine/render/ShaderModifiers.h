#pragma once
// Shader inputs: named argument values published for the shader about to draw. They live in a stack of
// input frames; each frame starts as a copy of the one below it, so what an outer level publishes stays
// visible to the inner ones until the inner frame is popped. An argument set takes its values from the top
// frame (CShaderArgs::FetchInputs):
//
//   shaPushInputs();
//   shaSetInput(IDENT(), IDENT("Tint"), &savcMine);
//   psa->FetchInputs();
//   shaPopInputs();
//
// Inputs point at values they do not own: a frame is popped before the values it names are destroyed.
// Main thread only.

#include "core/base/Ident.h"
#include "core/base/Types.h"

class CDataType;
class CShaderArgumentValue;

struct CShaderInput {
  IDENT si_idName;
  CShaderArgumentValue *si_psavValue = nullptr; // not owned
  CDataType *si_pdtType = nullptr;              // the value's class
};

// Pushes a frame holding the inputs of the frame below, or an empty one on an empty stack.
void shaPushInputs();
// Pops the top frame; nothing on an empty stack.
void shaPopInputs();
// Publishes a value in the top frame under the destination name. With a source name, an input of that name
// and of the value's class is renamed to the destination instead (the first such input; the given value is
// then not used). Nothing without a frame or a value.
void shaSetInput(IDENT idSource, IDENT idDestination, CShaderArgumentValue *psav);

// The frames pushed, and the inputs of the top frame (none on an empty stack).
INDEX shaGetInputFrameCount();
INDEX shaGetInputCount();
const CShaderInput &shaGetInput(INDEX iInput);
