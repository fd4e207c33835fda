#pragma once
// The work panel ("Panel.Work"): the application's main window. Exactly one is made, by guiCreateWorkPanel,
// as a child of the GUI root; it owns the main OS window and its canvas, and closing that window asks the
// whole root to close. The installer's pages live inside it.

#include "core/base/Box.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/BasePreferences.h"
#include "gui/dialogs/Panel.h"

// Creation flags (guiCreateWorkPanel).
inline constexpr ULONG WPF_NAKED = 0x1;     // a plain popup: no caption, border or system menu
inline constexpr ULONG WPF_CANVAS = 0x2;    // a rendering canvas; without it the platform paints the background
inline constexpr ULONG WPF_MAXIMIZED = 0x4; // shown maximised at once
inline constexpr ULONG WPF_FIXEDSIZE = 0x8; // no sizing border

class CWorkPanel : public CPanel {
  MD_DECLARE_CLASS(CWorkPanel)
public:
  // Behind the root's other children.
  INDEX GetPriority() override { return 100; }
};

class IWorkPanel : public IBasePanel {
  MD_DECLARE_CLASS(IWorkPanel)
};

// The preference page "Gui/WorkPanel" of the module "EngineGUI".
class CWorkPanelPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CWorkPanelPreferences)
};
CWorkPanelPreferences *guiGetWorkPanelPreferences();

// The work panel at a box (left, top, right, bottom in screen pixels) with a title; null (reported) when one
// exists already.
IWorkPanel *guiCreateWorkPanel(const Box2l &box, const CString &strTitle, ULONG ulFlags);
// The work panel; null before it is made and after it is destroyed.
IWorkPanel *guiGetWorkPanel();
// The window flags of the work panel's main window for its creation flags.
ULONG guiWorkPanelWindowFlags(ULONG ulFlags);
void guiRegisterWorkPanelKind();
