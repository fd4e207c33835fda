/*
 * Forwards an info tip's create, update and destroy calls to an editor as messages, so the editor
 * supplies the content while the tip holds nothing but a handle. Each tip enters a shared list in
 * its constructor and leaves it in its destructor. Withdrawing an editor hides its tips in the
 * shown and pending slots, then walks that list to clear the handle in the rest.
 */
#include "editor/EditorInfoTip.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/BaseEditor.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CEditorInfoTip, CBaseInfoTip, 1, 0)
MD_END_CLASS();

namespace {

// The handle may still resolve while the editor is shutting down, so a terminating editor counts
// as gone too.
CBaseEditor *LiveEditor(const Handle<CBaseEditor> &hbe) {
  CBaseEditor *pbe = hbe.Get();
  return pbe != nullptr && !CGuiObject::IsTerminating(pbe) ? pbe : nullptr;
}

// A function-local static is built on first use, so even the earliest tip finds the list ready.
CStaticStackArray<CEditorInfoTip *> &LiveTips() {
  static CStaticStackArray<CEditorInfoTip *> s_apeit;
  return s_apeit;
}

// The tip when it is an editor tip of the editor.
CEditorInfoTip *TipOfEditor(CBaseInfoTip *pbit, CBaseEditor *pbe) {
  CEditorInfoTip *peit = dynamic_cast<CEditorInfoTip *>(pbit);
  return peit != nullptr && peit->eit_hbeEditor.Get() == pbe ? peit : nullptr;
}

} // namespace

CEditorInfoTip::CEditorInfoTip() { LiveTips().Push(this); }

CEditorInfoTip::~CEditorInfoTip() {
  CStaticStackArray<CEditorInfoTip *> &apeit = LiveTips();
  for (INDEX i = 0; i < apeit.Count(); i++) {
    if (apeit[i] == this) {
      apeit.Delete(i);
      break;
    }
  }
}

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
  // The editor is fetched before the handle is cleared because the message still needs it; a
  // second call finds no editor and returns 0.
  CBaseEditor *pbe = LiveEditor(eit_hbeEditor);
  eit_hbeEditor = nullptr;
  return pbe != nullptr ? CGuiObject::SendMessage(pbe, IDENT("Message.DestroyInfoTip")) : 0;
}

BOOL CEditorInfoTip::IsSameInfoTip(CBaseInfoTip *pbitOther) {
  if (pbitOther == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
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
  // The handle is set before the offer, since guiSetCurrentInfoTip may release the tip at once;
  // peit must not be used after that call.
  peit->eit_hbeEditor = pbe;
  guiSetCurrentInfoTip(peit);
}

void edWithdrawEditorInfoTips(CBaseEditor *pbe) {
  if (pbe == nullptr) return;
  CEditorInfoTip *peitShown = TipOfEditor(guiGetShownInfoTip(), pbe);
  if (peitShown != nullptr) guiHideInfoTip(peitShown);
  CEditorInfoTip *peitPending = TipOfEditor(guiGetPendingInfoTip(), pbe);
  if (peitPending != nullptr) guiHideInfoTip(peitPending);
  // A tip still offered or held elsewhere must not reach the editor once it is gone.
  CStaticStackArray<CEditorInfoTip *> &apeit = LiveTips();
  for (INDEX i = 0; i < apeit.Count(); i++) {
    if (apeit[i]->eit_hbeEditor.Get() == pbe) apeit[i]->eit_hbeEditor = nullptr;
  }
}

INDEX edCountEditorInfoTips() { return LiveTips().Count(); }
