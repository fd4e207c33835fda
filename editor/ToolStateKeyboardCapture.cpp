#include "editor/ToolStateKeyboardCapture.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/BaseEditor.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CEditorKeyboardCapture, CKeyboardCapture, 1, 0)
MD_END_CLASS();

INDEX CEditorKeyboardCapture::OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX /*iRepeat*/) {
  CBaseEditor *pbe = ekc_hbeEditor.Get();
  if (pbe == nullptr || CGuiObject::IsTerminating(pbe)) {
    DBG_CODEGUARD_ONCE();
    return TRUE;
  }
  pbe->OnViewKeyboard(ket, iKey);
  return TRUE;
}

void CEditorKeyboardCapture::OnCaptureReleased() { ekc_hbeEditor = nullptr; }

CEditorKeyboardCapture *edGetEditorKeyboardCapture() {
  // Made on first use and kept to the end of the process, as the GUI's other process-wide state.
  static CEditorKeyboardCapture *s_pekc = memNew<CEditorKeyboardCapture>();
  return s_pekc;
}
