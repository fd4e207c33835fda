#include "engine/render/ShaderModifiers.h"

#include "core/base/CodeGuard.h"
#include "engine/render/ShaderArgs.h"

#include <vector>

namespace {

using CInputFrame = std::vector<CShaderInput>;

std::vector<CInputFrame> &Frames() {
  static std::vector<CInputFrame> s_afr;
  return s_afr;
}

} // namespace

void shaPushInputs() {
  std::vector<CInputFrame> &afr = Frames();
  CInputFrame frNew;
  if (!afr.empty()) frNew = afr.back();
  afr.push_back(std::move(frNew));
}

void shaPopInputs() {
  if (!Frames().empty()) Frames().pop_back();
}

void shaSetInput(IDENT idSource, IDENT idDestination, CShaderArgumentValue *psav) {
  if (Frames().empty() || psav == nullptr) return;
  CInputFrame &fr = Frames().back();
  CDataType *pdt = psav->mdGetDataType();
  if (!idSource.IsEmpty()) {
    for (CShaderInput &si : fr) {
      if (si.si_idName == idSource && si.si_pdtType == pdt) {
        si.si_idName = idDestination;
        return;
      }
    }
  }
  fr.push_back(CShaderInput{idDestination, psav, pdt});
}

INDEX shaGetInputFrameCount() { return INDEX(Frames().size()); }

INDEX shaGetInputCount() { return Frames().empty() ? 0 : INDEX(Frames().back().size()); }

const CShaderInput &shaGetInput(INDEX iInput) {
  static const CShaderInput s_siNone;
  if (iInput < 0 || iInput >= shaGetInputCount()) {
    DBG_CODEGUARD_ONCE();
    return s_siNone;
  }
  return Frames().back()[size_t(iInput)];
}
