/*
 * Holds the active colour set and the active font preferences in one shared state and answers the
 * GUI's questions from them. Each of the two preference pages is registered with a create function
 * and an apply function; applying passes the object to the matching setter, which takes ownership
 * and deletes the object it replaces. Colour registration, colour lookup and the change of the
 * colour set run under one mutex. Registrations go into whichever colour set is active at that
 * moment.
 */
#include "gui/core/SkinPreferences.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CBasePreferences, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(RegisteredColor, void, 1, MDO_CREATABLE)
  MD_MEMBER(rcol_colColor, "1").Type("COLOR").Label("Color")
  MD_MEMBER(rcol_colDefault, "2").Type("COLOR")
  MD_MEMBER(rcol_idColor, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CGuiColorPreferences, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(cp_arcolColors, "1").Label("Colors")
MD_END_CLASS();

MD_BEGIN_CLASS(CGuiFontPreferences, CBasePreferences, 2, MDO_CREATABLE)
  MD_MEMBER(fp_bHighlightAcclr, "2").Type("BOOL").Label("Colorize accelerators")
  MD_MEMBER(fp_bUnderlineAcclr, "3").Type("BOOL").Label("Underline accelerators")
  MD_MEMBER(fp_bLargeFonts, "1").Type("BOOL").Label("Use large fonts")
MD_END_CLASS();

MD_BEGIN_CLASS(CGuiControlLinkPreferences, CBasePreferences, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CGuiContextMenus, CBasePreferences, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CGuiToolbars, CBasePreferences, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CGuiCommandBars, CBasePreferences, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Owns both active objects. The mutex guards the colour pointer together with the list of colours
// behind it.
struct CSkinPreferencesState {
  CGuiColorPreferences *sp_pcpActive = nullptr;
  CGuiFontPreferences *sp_pfpActive = nullptr;
  CMutex sp_mxColors;
};

// A function-local static is constructed at the first call, so callers don't depend on the order
// in which source files are initialised.
CSkinPreferencesState &State() {
  static CSkinPreferencesState s_sp;
  return s_sp;
}

// Linear search in registration order; no active set counts as not found. It takes no lock: both
// callers hold sp_mxColors and finish with the returned pointer before they release it.
RegisteredColor *FindColor(CGuiColorPreferences *pcp, IDENT idName) {
  if (pcp == nullptr) return nullptr;
  for (INDEX i = 0; i < pcp->cp_arcolColors.Count(); i++) {
    if (pcp->cp_arcolColors[i].rcol_idColor == idName) return &pcp->cp_arcolColors[i];
  }
  return nullptr;
}

} // namespace

CGuiColorPreferences::CGuiColorPreferences() { cp_arcolColors.ssa_ctGrowStep = 16; }

void CGuiColorPreferences::SetDefaults() {
  for (INDEX i = 0; i < cp_arcolColors.Count(); i++) {
    cp_arcolColors[i].rcol_colColor = cp_arcolColors[i].rcol_colDefault;
  }
}

void CGuiFontPreferences::SetDefaults() {
  fp_bHighlightAcclr = TRUE;
  fp_bUnderlineAcclr = FALSE;
  fp_bLargeFonts = FALSE;
}

void guiRegisterColor(IDENT idName, COLOR colDefault) {
  CSkinPreferencesState &sp = State();
  CScopedLock sl(sp.sp_mxColors);
  // A colour registered before the colour page is applied still needs a home; the page's object replaces
  // this one later.
  if (sp.sp_pcpActive == nullptr) sp.sp_pcpActive = memNew<CGuiColorPreferences>();
  RegisteredColor *prc = FindColor(sp.sp_pcpActive, idName);
  if (prc != nullptr) {
    // Example: a colour with default white was customised to blue and is registered again with
    // default grey. guiGetColor still gives blue, and only SetDefaults turns it grey.
    prc->rcol_colDefault = colDefault;
    return;
  }
  RegisteredColor rc;
  rc.rcol_colColor = colDefault;
  rc.rcol_colDefault = colDefault;
  rc.rcol_idColor = idName;
  sp.sp_pcpActive->cp_arcolColors.Push(rc);
}

COLOR guiGetColor(IDENT idName) {
  BOOL bFound = FALSE;
  // This value is what an unknown name gets back.
  COLOR col = 0xFFFF0000;
  {
    CSkinPreferencesState &sp = State();
    CScopedLock sl(sp.sp_mxColors);
    const RegisteredColor *prc = FindColor(sp.sp_pcpActive, idName);
    if (prc != nullptr) {
      bFound = TRUE;
      col = prc->rcol_colColor;
    }
  }
  // The colour was copied under the lock, and the warning waits until that lock is released, so
  // the console code doesn't run while the registry is held.
  if (!bFound) conWarning("Color %1 isn't registered.\n", idName.ConstData());
  return col;
}

// Nothing is copied from the old set to the new one: from here on the colours in pcp are the ones
// that count, and pointers to the old set are dead.
void guiSetColorPreferences(CGuiColorPreferences *pcp) {
  CSkinPreferencesState &sp = State();
  CGuiColorPreferences *pcpOld = nullptr;
  {
    CScopedLock sl(sp.sp_mxColors);
    if (sp.sp_pcpActive == pcp) return;
    pcpOld = sp.sp_pcpActive;
    sp.sp_pcpActive = pcp;
  }
  // The old set was unlinked under the lock, so a lookup that takes the lock now can no longer
  // reach it.
  memDeleteObject(pcpOld);
}

CGuiColorPreferences *guiGetColorPreferences() { return State().sp_pcpActive; }

// Takes ownership of pfp. The early return keeps an object that is applied a second time from
// being deleted while active.
void guiSetFontPreferences(CGuiFontPreferences *pfp) {
  CSkinPreferencesState &sp = State();
  if (sp.sp_pfpActive == pfp) return;
  CGuiFontPreferences *pfpOld = sp.sp_pfpActive;
  sp.sp_pfpActive = pfp;
  memDeleteObject(pfpOld);
}

CGuiFontPreferences *guiGetFontPreferences() { return State().sp_pfpActive; }

// The fallback is written out here, in the field's initialiser and in SetDefaults; change all
// three together. The same goes for the underline setting below.
BOOL guiGetHighlightAccelerators() {
  const CGuiFontPreferences *pfp = State().sp_pfpActive;
  return pfp != nullptr ? pfp->fp_bHighlightAcclr : TRUE;
}

BOOL guiGetUnderlineAccelerators() {
  const CGuiFontPreferences *pfp = State().sp_pfpActive;
  return pfp != nullptr ? pfp->fp_bUnderlineAcclr : FALSE;
}

void guiSetHighlightAccelerators(BOOL b) {
  CGuiFontPreferences *pfp = State().sp_pfpActive;
  if (pfp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pfp->fp_bHighlightAcclr = b;
}

void guiSetUnderlineAccelerators(BOOL b) {
  CGuiFontPreferences *pfp = State().sp_pfpActive;
  if (pfp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pfp->fp_bUnderlineAcclr = b;
}

// The set starts empty, so unlike the font page there are no defaults to apply; guiRegisterColor
// fills it once it is active.
CBasePreferences *guiCreateColorPreferences() { return memNew<CGuiColorPreferences>(); }

CBasePreferences *guiCreateFontPreferences() {
  CGuiFontPreferences *pfp = memNew<CGuiFontPreferences>();
  pfp->SetDefaults();
  return pfp;
}

namespace {
// The cast is unchecked. It holds because the page registration pairs this function with
// guiCreateColorPreferences; the font page relies on the same pairing.
void ApplyColorPreferences(CBasePreferences *pbp) {
  guiSetColorPreferences(static_cast<CGuiColorPreferences *>(pbp));
}
void ApplyFontPreferences(CBasePreferences *pbp) { guiSetFontPreferences(static_cast<CGuiFontPreferences *>(pbp)); }
} // namespace

void guiRegisterColorPreferences() {
  guiRegisterPreferencePage(IDENT("Skins/Custom/Colors"), "EngineGUI", &guiCreateColorPreferences,
                            &ApplyColorPreferences, nullptr);
}

void guiRegisterFontPreferences() {
  guiRegisterPreferencePage(IDENT("Skins/Custom/Fonts"), "EngineGUI", &guiCreateFontPreferences,
                            &ApplyFontPreferences, nullptr);
}

// The fonts have a service of their own: guiClearSkinRegistries leaves them alone, so
// guiClearFonts at stop is what frees the font instances.
SVC_DECLARE_SERVICE(GuiFonts, EngineGUI, 0, 10, SST_AUTOMATIC, guiRegisterFontPreferences, guiClearFonts);
// The skin's share of the GUI's main service: the colour page at start, the registries emptied at stop.
SVC_DECLARE_SERVICE(GuiSkin, EngineGUI, 0, 100, SST_AUTOMATIC, guiRegisterColorPreferences, guiClearSkinRegistries);
