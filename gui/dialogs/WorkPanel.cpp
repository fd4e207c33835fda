/*
 * Registers the "Panel.Work" object kind and builds its single instance together with the main OS
 * window. The service at the end names guiRegisterWorkPanelKind, which hands over the factories,
 * the set-up function and the preference page; guiCreateWorkPanel makes its object through that
 * registration, so the kind must be registered first. A weak handle is the shared state: creation
 * refuses while it resolves, and lookup and destruction go through it. The applied preferences
 * live apart from the panel, in a static pointer.
 */
#include "gui/dialogs/WorkPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/Handle.h"
#include "gui/augments/WindowAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Preferences.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CWorkPanel, CPanel, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IWorkPanel, IBasePanel, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CWorkPanelPreferences, CBasePreferences, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &WorkPanelKind() {
  static const IDENT s_id("Panel.Work");
  return s_id;
}

// A weak handle: the work panel's destruction leaves it resolving to null.
Handle<IWorkPanel> &WorkPanelHandle() {
  static Handle<IWorkPanel> s_h;
  return s_h;
}

// Returns the pointer itself by reference so that ApplyPreferences can replace it; null until
// preferences are first applied.
CWorkPanelPreferences *&CurrentPreferences() {
  static CWorkPanelPreferences *s_pwpp = nullptr;
  return s_pwpp;
}

CGuiObject *CreateWorkPanel() { return memNew<CWorkPanel>(); }
IGuiObject *CreateWorkPanelInterface() { return memNew<IWorkPanel>(); }

// The kind's own set-up; kinds do not run their base kind's, so a work panel takes no panel window and does
// not join the panels' activation group.
void SetUpWorkPanel(IDENT, IGuiObject *pgoi) {
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  // The casts below are unchecked, so an object of another class, or none, has to be turned away
  // here.
  if (!guiIsOfClass(pgo, CWorkPanel::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ICaptionAugment::Attach(static_cast<CWorkPanel *>(pgo), "Work panel");
  guiGetCursorAugment(static_cast<CWorkPanel *>(pgo), IDENT("Cursor.Arrow"));
}

CBasePreferences *CreatePreferences() { return memNew<CWorkPanelPreferences>(); }
// Takes ownership of pbp and deletes the object applied before it, so a pointer from
// guiGetWorkPanelPreferences must not be kept across an apply. The cast relies on the page's
// objects coming from CreatePreferences.
void ApplyPreferences(CBasePreferences *pbp) {
  memDeleteObject(CurrentPreferences());
  CurrentPreferences() = static_cast<CWorkPanelPreferences *>(pbp);
}

void RegisterPreferencePage() {
  guiRegisterPreferencePage(IDENT("Gui/WorkPanel"), "EngineGUI", &CreatePreferences, &ApplyPreferences, nullptr);
}

void OpenMainWindow(CGuiNode *pgn, const Box2l &box, ULONG ulFlags) {
  IWindowAugment *piwa = IWindowAugment::Attach(pgn);
  if (piwa == nullptr) return;
  piwa->SetExternalControl();
  CSystemWindow *psw = piwa->OpenWindow(guiWorkPanelWindowFlags(ulFlags), "Main", FALSE);
  // The platform's main-window registration installs its own handler; the augment's replaces it.
  if (psw != nullptr) sysSetMainWindow(psw);
  piwa->InstallEventHandler();
  piwa->SetWindowBox(box);
  if (ulFlags & WPF_CANVAS) piwa->CreateCanvas();
  if (psw != nullptr && (ulFlags & WPF_MAXIMIZED)) psw->Maximize();
  piwa->SetBackColor(IDENT("Color.Blue_VeryDark"));
}

// The work panel's part of "Command.DestroyApplication": the main window goes with its panel before the root
// is terminated, so nothing of the program stays on the screen.
void DestroyWorkPanel() {
  IWorkPanel *piwp = WorkPanelHandle().Get();
  CGuiNode *pgn = piwp != nullptr ? piwp->GetNode() : nullptr;
  // The handle can still resolve while the node is already terminated; such a node is not
  // destroyed a second time.
  if (pgn != nullptr && !guiIsTerminated(pgn)) guiDestroyNode(pgn);
}

} // namespace

// WPF_NAKED | WPF_CANVAS (0x3) gives SWF_APPWINDOW | SWF_NOCAPTION, while 0 gives SWF_APPWINDOW |
// SWF_SYSTEMPAINTED, since the canvas test is inverted. WPF_MAXIMIZED adds nothing here:
// OpenMainWindow acts on it once the window exists.
ULONG guiWorkPanelWindowFlags(ULONG ulFlags) {
  ULONG ulWindow = SWF_APPWINDOW;
  if (ulFlags & WPF_NAKED) ulWindow |= SWF_NOCAPTION;
  if (!(ulFlags & WPF_CANVAS)) ulWindow |= SWF_SYSTEMPAINTED;
  if (ulFlags & WPF_FIXEDSIZE) ulWindow |= SWF_FIXEDSIZE;
  return ulWindow;
}

CWorkPanelPreferences *guiGetWorkPanelPreferences() { return CurrentPreferences(); }

IWorkPanel *guiCreateWorkPanel(const Box2l &box, const CString &strTitle, ULONG ulFlags) {
  // The handle is weak, so a new panel can be made once the previous one is destroyed.
  if (WorkPanelHandle().Get() != nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IGuiObject *pgoi = guiCreateObject(WorkPanelKind());
  if (pgoi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pgoi);
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  // Interface and object come from separate factories and both are cast statically below, so each
  // is checked.
  if (!guiIsOfClass(pgoi, IWorkPanel::mdGetStaticType()) || !guiIsOfClass(pgo, CWorkPanel::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    guiCompleteObject(pgoi);
    return nullptr;
  }
  IWorkPanel *piwp = static_cast<IWorkPanel *>(pgoi);
  CWorkPanel *pwp = static_cast<CWorkPanel *>(pgo);
  guiPreInitializeNode(pwp);
  guiSetParent(pwp, guiGetRootNode());
  guiSetRelativeBox(pwp, box);
  pwp->SetTitle(strTitle);
  // Set before the window opens, so code that runs during the remaining steps already finds the
  // panel through guiGetWorkPanel.
  WorkPanelHandle() = Handle<IWorkPanel>(piwp);
  OpenMainWindow(pwp, box, ulFlags);
  guiInitializeNode(pwp);
  guiCompleteObject(piwp);
  return piwp;
}

IWorkPanel *guiGetWorkPanel() { return WorkPanelHandle().Get(); }

void guiRegisterWorkPanelKind() {
  // The effect is installed before any panel exists; DestroyWorkPanel does nothing when the handle
  // is empty.
  guiSetBuiltInCommandEffect(IDENT("Command.DestroyApplication"), &DestroyWorkPanel);
  guiRegisterObjectKind(WorkPanelKind(), IDENT("Panel.Base"), &CreateWorkPanel, &CreateWorkPanelInterface,
                        &SetUpWorkPanel, nullptr, &RegisterPreferencePage);
}

SVC_DECLARE_SERVICE(WorkPanel, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterWorkPanelKind, nullptr);
