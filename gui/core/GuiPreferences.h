#pragma once
// The user settings of the GUI itself: debugging switches of the editor tools, flags that are only stored,
// and the recently used files. One preference page ("Gui" of the module "EngineGUI"), so the settings are
// saved with the module's preference file; the active object is read through guiGetGuiPreferences.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/BasePreferences.h"

class CGuiPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CGuiPreferences)
public:
  CGuiPreferences();
  BOOL gp_bForceMDCodeNames = FALSE;
  BOOL gp_bUseMetaTreeModifiers = TRUE;
  BOOL gp_bUseDataPathRouters = TRUE;
  BOOL gp_bHighlightFocusedControl = FALSE;
  BOOL gp_bHighlightHoveredControl = FALSE;
  BOOL gp_bShowUnhandledCommands = FALSE;
  BOOL gp_bOpenLastFileOnStartup = FALSE;
  INDEX gp_ctMaxRecentlyUsedFiles = 10;
  BOOL gp_bUndoSelection = FALSE;
  CStaticStackArray<CString> gp_astrRecentFiles; // oldest first
  // A new object holds the defaults already.
  void SetDefaults() override {}
};

CBasePreferences *guiCreateGuiPreferences();
// Makes the object active, deleting the one active before (unless it is the same object).
void guiSetGuiPreferences(CGuiPreferences *pgp);
// The page "Gui"; also installs the effects of the three debugging toggles.
void guiRegisterGuiPreferences();

// Without an active object: the defaults.
BOOL guiGetForceMDCodeNames();
BOOL guiGetUseMetaTreeModifiers();
BOOL guiGetUseDataPathRouters();
BOOL guiGetShowUnhandledCommands();

// The recent files: a path moves to the end (with the letter case of this call) and the oldest entries go
// until the count is within the maximum, clamped to 0..255. Without an active object nothing happens.
void guiAddRecentFile(const CString &strPath);
// Removes every entry equal to the path without regard to case.
void guiRemoveRecentFile(const CString &strPath);
