#pragma once
// Shader modifiers and shader inputs. A modifier computes one argument value at draw time and publishes it
// under a name as a shader input. Inputs live in a stack of input frames; each frame starts as a copy of the
// one below it, so what an outer list publishes stays visible to the inner ones until the inner frame is
// popped. An argument set takes its values from the top frame (CShaderArgs::FetchInputs):
//
//   shaPushInputs(&psa->sa_smlModifiers);   // a frame, and the list's modifiers applied to it
//   psa->FetchInputs();
//   shaPopInputs();
//
// Inputs point at values they do not own: a frame is popped before the values it names are destroyed.
// Main thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "engine/model/AnimClock.h"
#include "engine/model/Gradient.h"
#include "engine/render/ShaderArgs.h"

class CDataType;
class CGraph;
class CModelInstance;
class CShaderArgumentValue;

// The base of the modifiers. The platforms a modifier is meant for are kept for the tools that prepare
// files; applying a list does not consult them.
class CShaderModifier : public CObject {
  MD_DECLARE_CLASS(CShaderModifier)
public:
  ULONG sm_ulPlatforms = 0xFFFFFFFF; // every platform

  // Copies the modifier's own members from another modifier of the same class (not the platforms).
  virtual void Copy(const CShaderModifier &smOther) = 0;
  // A new modifier of the same class, copied from this one, owned by the caller; its platforms are all.
  virtual CShaderModifier *Clone() const = 0;
  // Publishes the modifier's output in the top input frame.
  virtual void Apply() = 0;
  // Run for every modifier of a model instance's list when its model is prepared, with the instance's 3x4
  // placement; nothing for the modifiers that compute their values at draw time.
  virtual void Bake(CModelInstance *pmi, const FLOAT afPlacement[12]);
};

// A modifier with a source name passes an input of that name and of its value's class through under the
// destination name when the frame has one, and supplies its own value only when it has not.

// Publishes a fixed value (nothing while it has none).
class CConstantShaderModifier : public CShaderModifier {
  MD_DECLARE_CLASS(CConstantShaderModifier)
public:
  IDENT csm_idSrc;
  IDENT csm_idDst;
  CShaderArgumentValue *csm_psav = nullptr; // owned

  CConstantShaderModifier() = default;
  CConstantShaderModifier(const CConstantShaderModifier &) = delete;
  CConstantShaderModifier &operator=(const CConstantShaderModifier &) = delete;
  ~CConstantShaderModifier() override;
  void Copy(const CShaderModifier &smOther) override;
  CShaderModifier *Clone() const override;
  void Apply() override;
};

// Publishes a graph's value over a loop of the animation time (at 0 without a positive period).
class CFloatGraphShaderModifier : public CShaderModifier {
  MD_DECLARE_CLASS(CFloatGraphShaderModifier)
public:
  IDENT fgsm_idSrc;
  IDENT fgsm_idDst;
  CGraph *fgsm_pgrGraph = nullptr; // owned; a constant 0 graph when made
  FLOAT fgsm_fLoopPeriod = 0.0f;
  CShaderArgValFLOAT fgsm_savfValue; // the output, recomputed by every Apply

  CFloatGraphShaderModifier();
  CFloatGraphShaderModifier(const CFloatGraphShaderModifier &) = delete;
  CFloatGraphShaderModifier &operator=(const CFloatGraphShaderModifier &) = delete;
  ~CFloatGraphShaderModifier() override;
  void Copy(const CShaderModifier &smOther) override;
  CShaderModifier *Clone() const override;
  void Apply() override;
};

// Publishes a gradient's colour over a loop of the animation time.
class CGradientShaderModifier : public CShaderModifier {
  MD_DECLARE_CLASS(CGradientShaderModifier)
public:
  IDENT gsm_idSrc;
  IDENT gsm_idDst;
  CGradient gsm_gradGradient{0xFFFFFFFF};
  FLOAT gsm_fLoopPeriod = 0.0f;
  CShaderArgValCOLOR gsm_savcColor; // the output, recomputed by every Apply

  void Copy(const CShaderModifier &smOther) override;
  CShaderModifier *Clone() const override;
  void Apply() override;
};

// Where in a loop of the period the time lies, in [0, 1); 0 for a period that is not a positive finite
// number. The fraction and the two halves of the whole seconds are reduced separately, so that single
// precision keeps the fraction's detail however long the clock has run.
FLOAT shaLoopParameter(Time tm, FLOAT fPeriod);


struct CShaderInput {
  IDENT si_idName;
  CShaderArgumentValue *si_psavValue = nullptr; // not owned
  CDataType *si_pdtType = nullptr;              // the value's class
};

// Pushes a frame holding the inputs of the frame below (an empty one on an empty stack) and applies the
// list's modifiers to it in order; the list may be null. Every push is paired with one pop.
void shaPushInputs(CShaderModifierList *psml);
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
