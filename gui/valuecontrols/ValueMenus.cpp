/*
 * Binds a control and a fill function into one menu filler and hands such fillers to menu augments
 * and sub-menus. Each hand-over builds a temporary filler, passes it on and deletes it at once, so
 * a receiver must not keep that pointer; Clone makes a copy of its own. On filling, the handle is
 * resolved again and the function gets the control and the panel.
 */
#include "gui/valuecontrols/ValueMenus.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/resources/Handle.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/GuiObject.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"

MD_MODULE("EngineGui");

namespace {

class CControlMenuFiller : public CMenuFiller {
  MD_DECLARE_CLASS(CControlMenuFiller)
public:
  Handle<CGuiObject> cmf_hgoControl;
  FFillControlMenu cmf_pfFill = nullptr;

  void CopyFrom(const CMenuFiller &mf) override {
    // The cast below holds only for this class; any other filler leaves both fields unchanged.
    if (!guiIsOfClass(&mf, mdGetStaticType())) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    const CControlMenuFiller &cmf = static_cast<const CControlMenuFiller &>(mf);
    cmf_hgoControl = cmf.cmf_hgoControl;
    cmf_pfFill = cmf.cmf_pfFill;
  }
  CMenuFiller *Clone() const override {
    CControlMenuFiller *pcmf = memNew<CControlMenuFiller>();
    pcmf->CopyFrom(*this);
    return pcmf;
  }
  void Fill(IMenuPanel *pimp) override {
    CGuiObject *pgo = cmf_hgoControl.Get();
    // The class test also makes the downcast valid.
    if (cmf_pfFill == nullptr || !guiIsOfClass(pgo, CBaseControl::mdGetStaticType())) return;
    cmf_pfFill(static_cast<CBaseControl *>(pgo), pimp);
  }
};

} // namespace

MD_BEGIN_CLASS(CControlMenuFiller, CMenuFiller, 1, MDO_CREATABLE)
MD_END_CLASS();

CMenuFiller *vcNewControlMenuFiller(CBaseControl *pbc, FFillControlMenu pfFill) {
  CControlMenuFiller *pcmf = memNew<CControlMenuFiller>();
  pcmf->cmf_hgoControl = pbc;
  pcmf->cmf_pfFill = pfFill;
  return pcmf;
}

IMenuAugment *vcAddControlMenu(CBaseControl *pbc, IDENT idMenu, FFillControlMenu pfFill) {
  IMenuAugment *pima = guiFindMenuAugment(pbc);
  // An augment already attached is reused, so entries of several identifiers share it.
  if (pima == nullptr) pima = guiAttachMenuAugment(pbc, IDENT());
  if (pima == nullptr) return nullptr;
  pima->AddMenuEntry(idMenu);
  CMenuFiller *pmf = vcNewControlMenuFiller(pbc, pfFill);
  pima->SetMenuFiller(pmf, idMenu);
  memDeleteObject(pmf);
  return pima;
}

void vcAddControlSubMenu(IMenuPanel *pimp, const char *strCaption, CBaseControl *pbc,
                         FFillControlMenu pfFill) {
  CMenuFiller *pmf = vcNewControlMenuFiller(pbc, pfFill);
  pimp->AddSubMenu(strCaption, pmf);
  memDeleteObject(pmf);
}

IMenuPanel *vcGetOpenControlMenu(CBaseControl *pbc, IDENT idMenu) {
  IMenuAugment *pima = guiFindMenuAugment(pbc);
  // With "Menu.Additional" as the augment's current menu, asking for "Menu.Default" gives null.
  if (pima == nullptr || pima->GetMenuIdent() != idMenu) return nullptr;
  return pima->GetMenu();
}
