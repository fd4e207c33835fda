/*
 * Fills menus and toolbars on demand, either through a function looked up by registered name or
 * through a callback stored with its data word. A holder calls Clone() to get its own copy, which
 * creates an object of the same class and passes the field copying to CopyFrom(). Fill() later
 * runs the function on the panel or toolbar being opened. A missing function is reported and
 * leaves the target unfilled.
 */
#include "gui/panels/MenuFillers.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/core/GuiObject.h"
#include "gui/core/SkinRegistries.h"
#include "gui/panels/MenuPanel.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CMenuFiller, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CContextMenuFiller, CMenuFiller, 1, MDO_CREATABLE)
  MD_MEMBER(cmf_idContextMenu, "1")
MD_END_CLASS();
// The callback and its data word are not declared as members here; CopyFrom() carries them from
// one filler to another.
MD_BEGIN_CLASS(CCustomMenuFiller, CMenuFiller, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CToolbarFiller, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CContextToolbarFiller, CToolbarFiller, 1, MDO_CREATABLE)
  MD_MEMBER(ctf_idContextToolbar, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CCustomToolbarFiller, CContextToolbarFiller, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Checks the run-time class before the static cast. On a mismatch it reports and returns null, and
// the CopyFrom() methods then leave their fields untouched.
template <class T, class B> const T *SameClass(const B &b) {
  if (!guiIsOfClass(&b, T::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<const T *>(&b);
}

} // namespace

void CContextMenuFiller::CopyFrom(const CMenuFiller &mf) {
  if (const CContextMenuFiller *pcmf = SameClass<CContextMenuFiller>(mf)) cmf_idContextMenu = pcmf->cmf_idContextMenu;
}

CMenuFiller *CContextMenuFiller::Clone() const {
  CContextMenuFiller *pcmf = memNew<CContextMenuFiller>();
  pcmf->CopyFrom(*this);
  return pcmf;
}

// The name is resolved at each fill rather than when the filler is made, so a menu registered in
// the meantime is found.
void CContextMenuFiller::Fill(IMenuPanel *pimp) {
  const CRegisteredContextMenu *prcm = cmf_idContextMenu.IsEmpty() ? nullptr : guiGetContextMenu(cmf_idContextMenu);
  if (prcm == nullptr || prcm->rcm_pfFill == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A registered function takes the panel's object, whereas a custom callback takes its interface,
  // hence the unwrapping.
  prcm->rcm_pfFill(prcm->rcm_ulData, IGuiObject::GetObject(pimp));
}

void CCustomMenuFiller::CopyFrom(const CMenuFiller &mf) {
  if (const CCustomMenuFiller *pcmf = SameClass<CCustomMenuFiller>(mf)) {
    cmf_ulData = pcmf->cmf_ulData;
    cmf_pfFill = pcmf->cmf_pfFill;
  }
}

CMenuFiller *CCustomMenuFiller::Clone() const {
  CCustomMenuFiller *pcmf = memNew<CCustomMenuFiller>();
  pcmf->CopyFrom(*this);
  return pcmf;
}

void CCustomMenuFiller::Fill(IMenuPanel *pimp) {
  if (cmf_pfFill == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  cmf_pfFill(cmf_ulData, pimp);
}

void CContextToolbarFiller::CopyFrom(const CToolbarFiller &tf) {
  if (const CContextToolbarFiller *pctf = SameClass<CContextToolbarFiller>(tf)) {
    ctf_idContextToolbar = pctf->ctf_idContextToolbar;
  }
}

CToolbarFiller *CContextToolbarFiller::Clone() const {
  CContextToolbarFiller *pctf = memNew<CContextToolbarFiller>();
  pctf->CopyFrom(*this);
  return pctf;
}

void CContextToolbarFiller::Fill(CGuiObject *pgoToolbar) {
  const CRegisteredContextToolbar *prct =
      ctf_idContextToolbar.IsEmpty() ? nullptr : guiGetContextToolbar(ctf_idContextToolbar);
  if (prct == nullptr || prct->rctb_pfFill == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  prct->rctb_pfFill(prct->rctb_ulData, pgoToolbar);
}

// Copies the inherited name as well, because the base CopyFrom() is not called. A field added to
// the base class must be added here too.
void CCustomToolbarFiller::CopyFrom(const CToolbarFiller &tf) {
  if (const CCustomToolbarFiller *pctf = SameClass<CCustomToolbarFiller>(tf)) {
    ctf_idContextToolbar = pctf->ctf_idContextToolbar;
    ctf_ulData = pctf->ctf_ulData;
    ctf_pfFill = pctf->ctf_pfFill;
  }
}

CToolbarFiller *CCustomToolbarFiller::Clone() const {
  CCustomToolbarFiller *pctf = memNew<CCustomToolbarFiller>();
  pctf->CopyFrom(*this);
  return pctf;
}

// Replaces the lookup by name of the base class: the stored callback alone decides what is filled.
void CCustomToolbarFiller::Fill(CGuiObject *pgoToolbar) {
  if (ctf_pfFill == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ctf_pfFill(ctf_ulData, pgoToolbar);
}
