#pragma once
// The user settings of the GUI itself: debugging switches of the editor tools, flags that are only stored,
// and the recently used files. One preference page ("Gui" of the module "EngineGUI"), so the settings are
// saved with the module's preference file; the active object is read through guiGetGuiPreferences.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/BasePreferences.h"

// How a resource browser lists its items.
enum BrowserViewStyle : INDEX {
  BVS_FILE = 0,
  BVS_THUMBNAILS_ONLY = 1,
  BVS_THUMBNAILS_DETAIL = 2,
  BVS_THUMBNAILS_MAX = 3,
};
MD_DECLARE_ENUM(BrowserViewStyle);

// The remembered state of one resource browser, kept per requester so that a browser opened again by the same
// requester comes back as the user left it.
class CResourceBrowserInstanceData {
  MD_DECLARE_STRUCT(CResourceBrowserInstanceData)
public:
  IDENT rbid_idBrowserID;
  CString rbid_strExtendedPath; // the root path followed by the folder it showed
  BrowserViewStyle rbid_vvsBrowserViewStyle = BVS_FILE;
  SLONG rbid_slIconWidth = 20;
  SLONG rbid_slIconHeight = 20;
};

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
  CStaticStackArray<CResourceBrowserInstanceData> gp_arbidBrowserInstanceData; // one per requester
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

// The browser's record, or null (also without an active object).
CResourceBrowserInstanceData *guiFindBrowserInstanceData(IDENT idBrowser);
// Replaces the record of the browser named in it, or appends one.
void guiSetBrowserInstanceData(const CResourceBrowserInstanceData &rbid);
// The same under the requester's name: the requester's record takes the fields of the given one (its
// requester becomes the given requester), else a copy is appended.
void guiStoreBrowserInstanceData(IDENT idRequester, const CResourceBrowserInstanceData &rbid);
