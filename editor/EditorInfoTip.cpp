#include "editor/EditorInfoTip.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/BaseEditor.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CEditorInfoTip, CBaseInfoTip, 1, 0)
MD_END_CLASS();

namespace {

CBaseEditor *LiveEditor(const Handle<CBaseEditor> &hbe) {
  CBaseEditor *pbe = hbe.Get();
  return pbe != nullptr && !CGuiObject::IsTerminating(pbe) ? pbe : nullptr;
}

} // namespace

INDEX CEditorInfoTip::CreateInfoTip() {
  CBaseEditor *pbe = LiveEditor(eit_hbeEditor);
  return pbe != nullptr ? CGuiObject::SendMessage(pbe, IDENT("Message.CreateInfoTip")) : 0;
}

INDEX CEditorInfoTip::UpdateInfoTip() {
  CBaseEditor *pbe = LiveEditor(eit_hbeEditor);
  if (pbe == nullptr) return 0;
  CGuiObject::SendMessage(pbe, IDENT("Message.UpdateInfoTip"));
  return TRUE;
}

INDEX CEditorInfoTip::DestroyInfoTip() {
  CBaseEditor *pbe = LiveEditor(eit_hbeEditor);
  eit_hbeEditor = nullptr;
  return pbe != nullptr ? CGuiObject::SendMessage(pbe, IDENT("Message.DestroyInfoTip")) : 0;
}

BOOL CEditorInfoTip::IsSameInfoTip(CBaseInfoTip *pbitOther) {
  CEditorInfoTip *peit = dynamic_cast<CEditorInfoTip *>(pbitOther);
  return peit != nullptr && peit->eit_hbeEditor.Get() == eit_hbeEditor.Get();
}

void CEditorInfoTip::ReleaseInfoTip() { memDelete(this); }

void guiShowEditorInfoTip(CBaseEditor *pbe) {
  if (pbe == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CEditorInfoTip *peit = memNew<CEditorInfoTip>();
  peit->eit_hbeEditor = pbe;
  guiSetCurrentInfoTip(peit);
}
