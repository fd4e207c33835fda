#pragma once
// The colours of the GUI, named and registered with a default, and the font preferences that steer how
// accelerator letters are drawn. The colour registry lives inside a preferences object, so that the
// preference holder saves a user's customised colours with the GUI module's preferences and hands them back
// at the next start; a registration then renews only the default and keeps the user's value.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/BasePreferences.h"

struct RegisteredColor {
  MD_DECLARE_STRUCT(RegisteredColor)
public:
  COLOR rcol_colColor = 0xFFFFFFFF;   // current, possibly customised
  COLOR rcol_colDefault = 0xFFFFFFFF; // as the last registration gave it
  IDENT rcol_idColor;
};

class CGuiColorPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CGuiColorPreferences)
public:
  CGuiColorPreferences();
  CStaticStackArray<RegisteredColor> cp_arcolColors;
  // Every colour back to its default.
  void SetDefaults() override;
};

class CGuiFontPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CGuiFontPreferences)
public:
  BOOL fp_bHighlightAcclr = TRUE;
  BOOL fp_bUnderlineAcclr = FALSE;
  BOOL fp_bLargeFonts = FALSE;
  void SetDefaults() override;
};

// Preference pages that exist in the type table only.
class CGuiControlLinkPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CGuiControlLinkPreferences)
};
class CGuiContextMenus : public CBasePreferences {
  MD_DECLARE_CLASS(CGuiContextMenus)
};
class CGuiToolbars : public CBasePreferences {
  MD_DECLARE_CLASS(CGuiToolbars)
};
class CGuiCommandBars : public CBasePreferences {
  MD_DECLARE_CLASS(CGuiCommandBars)
};

// Registers a colour in the active colour preferences: a known name gets only its default renewed, a new one
// starts at its default. Before any colour preferences are active, an empty set is made active.
void guiRegisterColor(IDENT idName, COLOR colDefault);
// Unregistered (or nothing active): "Color %1 isn't registered.\n" and opaque red.
COLOR guiGetColor(IDENT idName);

// Makes the object active, deleting the one active before (unless it is the same object).
void guiSetColorPreferences(CGuiColorPreferences *pcp);
CGuiColorPreferences *guiGetColorPreferences();
void guiSetFontPreferences(CGuiFontPreferences *pfp);
CGuiFontPreferences *guiGetFontPreferences();

// Without active font preferences: the defaults (TRUE, FALSE).
BOOL guiGetHighlightAccelerators();
BOOL guiGetUnderlineAccelerators();
// Without active font preferences: reported, the value is dropped.
void guiSetHighlightAccelerators(BOOL b);
void guiSetUnderlineAccelerators(BOOL b);

// The create functions of the two pages.
CBasePreferences *guiCreateColorPreferences();
CBasePreferences *guiCreateFontPreferences();

// The pages "Skins/Custom/Colors" and "Skins/Custom/Fonts" of the module "EngineGUI"; applying one makes its
// object active.
void guiRegisterColorPreferences();
void guiRegisterFontPreferences();
