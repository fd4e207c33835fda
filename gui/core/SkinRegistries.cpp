/*
 * Keeps the skin's named records in process-wide deques: registration appends a record, and a
 * lookup scans for its name and hands out the record's address or a value from it. Nearly all
 * lookups take the earliest record of a name, while fonts take the latest, so a repeated
 * registration replaces a font but not an icon or a value. Values, icons, fonts and the names of
 * unreadable files each have their own mutex. Addresses handed out end with guiClearSkinRegistries
 * or, for fonts, with guiClearFonts.
 */
#include "gui/core/SkinRegistries.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/meta/Registration.h"
#include "core/platform/Cursor.h"
#include "core/resources/ResourceStock.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TgaFile.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/GuiBorders.h"

#include <iterator>
#include <strings.h>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(RegisteredValue, void, 1, MDO_CREATABLE)
  MD_MEMBER(rval_fValue, "1").Label("Value")
  MD_MEMBER(rval_idValue, "2").Label("Name")
MD_END_CLASS();

namespace {

// Records live in deques: appending never moves a record, so what a lookup handed out stays valid until the
// registry is cleared.
template <class T> struct CRegistry {
  std::deque<T> r_a;
  CMutex r_mx;
};

// Scans from the front, so of several records with one name the earliest wins. pfKey picks the
// name out of a record, which lets one scan serve different record types. It takes no lock; where
// the registry has a mutex, the caller holds it.
template <class T, class FKey> T *FindFirst(std::deque<T> &a, IDENT id, FKey pfKey) {
  for (T &t : a) {
    if (pfKey(t) == id) return &t;
  }
  return nullptr;
}

CRegistry<RegisteredValue> &Values() {
  static CRegistry<RegisteredValue> s_r;
  return s_r;
}
CRegistry<CRegisteredIcon> &Icons() {
  static CRegistry<CRegisteredIcon> s_r;
  return s_r;
}
std::deque<CRegisteredCursor> &Cursors() {
  static std::deque<CRegisteredCursor> s_a;
  return s_a;
}

// Has no destructor on purpose of ownership: copies share ci_pcolPixels, and the cache frees it
// once for each entry.
struct CCursorImage {
  PIX ci_pixWidth = 0;
  PIX ci_pixHeight = 0;
  BOOL ci_bAlpha = FALSE;
  COLOR *ci_pcolPixels = nullptr;
  CString ci_strFileName;
};
// Clearing the skin registries doesn't touch this cache, so an image read once is reused by later
// registrations until the static is destroyed.
struct CCursorImageCache {
  std::deque<CCursorImage> cic_aci;
  ~CCursorImageCache() {
    for (CCursorImage &ci : cic_aci) memHeapFree(ci.ci_pcolPixels);
  }
};
CCursorImageCache &CursorImages() {
  static CCursorImageCache s_cic;
  return s_cic;
}

// The registry owns fr_pfi, but the record doesn't free it: whoever drops a record must delete the
// instance, as guiClearFonts does.
struct CFontRecord {
  IDENT fr_idName;
  CFontInstance *fr_pfi = nullptr;
};
CRegistry<CFontRecord> &Fonts() {
  static CRegistry<CFontRecord> s_r;
  return s_r;
}

// The fonts and cursors whose files could not be read.
CRegistry<IDENT> &Unreadable() {
  static CRegistry<IDENT> s_r;
  return s_r;
}

void ForgetUnreadable(IDENT idName) {
  CRegistry<IDENT> &r = Unreadable();
  CScopedLock sl(r.r_mx);
  // Erasing from a deque invalidates its iterators, so the loop goes on from the one erase
  // returns. Every match is removed, not just the first.
  for (auto it = r.r_a.begin(); it != r.r_a.end();) it = *it == idName ? r.r_a.erase(it) : std::next(it);
}

std::deque<CRegisteredControlType> &ControlTypes() {
  static std::deque<CRegisteredControlType> s_a;
  return s_a;
}
struct CControlLink {
  IDENT cl_idDataType;
  IDENT cl_idControlType;
};
std::deque<CControlLink> &ControlLinks() {
  static std::deque<CControlLink> s_a;
  return s_a;
}
std::deque<CRegisteredContextMenu> &ContextMenus() {
  static std::deque<CRegisteredContextMenu> s_a;
  return s_a;
}
std::deque<CRegisteredContextToolbar> &ContextToolbars() {
  static std::deque<CRegisteredContextToolbar> s_a;
  return s_a;
}
std::deque<CRegisteredTool> &Tools() {
  static std::deque<CRegisteredTool> s_a;
  return s_a;
}
std::deque<CRegisteredViewSettings> &ViewSettings() {
  static std::deque<CRegisteredViewSettings> s_a;
  return s_a;
}
std::deque<CRegisteredViewSettings> &EditorViewSettings() {
  static std::deque<CRegisteredViewSettings> s_a;
  return s_a;
}

// Reads an image file once and shares it between the cursors cut from it; names are compared
// without regard to case. A failure gives null and isn't cached, so the next registration tries
// the file again. The pointer stays good as the cache grows, because appending to a deque doesn't
// move its elements.
const CCursorImage *ObtainCursorImage(const char *strFile) {
  CCursorImageCache &cic = CursorImages();
  for (const CCursorImage &ci : cic.cic_aci) {
    if (strcasecmp(ci.ci_strFileName.ConstData(), strFile) == 0) return &ci;
  }
  CCursorImage ci;
  try {
    ci.ci_pcolPixels = texLoadTGA(CString(strFile), ci.ci_pixWidth, ci.ci_pixHeight, ci.ci_bAlpha);
  } catch (const CException &e) {
    conWarning("Error '%1' opening %2\n", e.GetMessage(), strFile);
    return nullptr;
  }
  ci.ci_strFileName = strFile;
  cic.cic_aci.push_back(ci);
  return &cic.cic_aci.back();
}

} // namespace

// Doesn't look for an existing record. Registering a name with 1 and then with 2 leaves both, and
// guiGetValue still gives 1; a change has to go through guiSetValue.
void guiRegisterValue(IDENT idName, FLOAT fValue) {
  CRegistry<RegisteredValue> &r = Values();
  CScopedLock sl(r.r_mx);
  RegisteredValue rv;
  rv.rval_fValue = fValue;
  rv.rval_idValue = idName;
  r.r_a.push_back(rv);
}

// An unknown name gives null without a message, unlike guiGetValue. The lock covers the search,
// not the later use of the record through the pointer.
RegisteredValue *guiFindValue(IDENT idName) {
  CRegistry<RegisteredValue> &r = Values();
  CScopedLock sl(r.r_mx);
  return FindFirst(r.r_a, idName, [](const RegisteredValue &rv) { return rv.rval_idValue; });
}

// An unknown name is ignored silently; no record is created for it.
void guiSetValue(IDENT idName, FLOAT fValue) {
  CRegistry<RegisteredValue> &r = Values();
  CScopedLock sl(r.r_mx);
  RegisteredValue *prv = FindFirst(r.r_a, idName, [](const RegisteredValue &rv) { return rv.rval_idValue; });
  if (prv != nullptr) prv->rval_fValue = fValue;
}

// The value is copied out under the lock and the error is printed after its release. An unknown
// name gives 0.
FLOAT guiGetValue(IDENT idName) {
  BOOL bFound = FALSE;
  FLOAT fValue = 0.0f;
  {
    CRegistry<RegisteredValue> &r = Values();
    CScopedLock sl(r.r_mx);
    const RegisteredValue *prv =
        FindFirst(r.r_a, idName, [](const RegisteredValue &rv) { return rv.rval_idValue; });
    if (prv != nullptr) {
      bFound = TRUE;
      fValue = prv->rval_fValue;
    }
  }
  if (!bFound) conError("ERROR: Unregistered value '%1'\n", idName.ConstData());
  return fValue;
}

void guiRegisterIcon(IDENT idName, const CString &strTexture, SLONG slX, SLONG slY, SLONG slWidth,
                     SLONG slHeight) {
  CRegistry<CRegisteredIcon> &r = Icons();
  CScopedLock sl(r.r_mx);
  CRegisteredIcon ri;
  ri.ri_slX0 = slX;
  ri.ri_slY0 = slY;
  // The right and bottom edges are one past the last pixel: x 32 with width 16 gives 32 to 48.
  ri.ri_slX1 = slX + slWidth;
  ri.ri_slY1 = slY + slHeight;
  ri.ri_idName = idName;
  r.r_a.push_back(ri);
  // The record is already in the registry here. If obtaining the texture throws, the lock is
  // released on the way out and the icon stays registered with its rectangle but without this
  // texture.
  const Ptr<CResource> pres = resObtainResource(CTexture::md_pdtClassType, strTexture, "");
  r.r_a.back().ri_ptoTexture = static_cast<CTexture *>(pres.Get());
}

const CRegisteredIcon *guiFindIcon(IDENT idName) {
  CRegistry<CRegisteredIcon> &r = Icons();
  CScopedLock sl(r.r_mx);
  return FindFirst(r.r_a, idName, [](const CRegisteredIcon &ri) { return ri.ri_idName; });
}

// Never returns null: an unknown icon is reported and answered with one shared default record, so
// callers need no test. Use guiFindIcon to ask whether an icon exists.
const CRegisteredIcon *guiGetIcon(IDENT idName) {
  static const CRegisteredIcon s_riDefault;
  const CRegisteredIcon *pri = guiFindIcon(idName);
  if (pri != nullptr) return pri;
  conError("Usage of unregistered icon '%1'\n", idName.ConstData());
  return &s_riDefault;
}

// Cuts a 32 by 32 block out of an image and makes a system cursor of it. The hot spot counts from
// the block's corner, so it must lie in 0 to 31; the origin is the block's corner in the image.
// Each failure returns before the record is added, so a registered cursor has a nonzero handle.
void guiRegisterCursor(const char *strName, const char *strImageFile, const SLONG aslHotSpot[2],
                       const SLONG aslOrigin[2]) {
  if (aslHotSpot[0] < 0 || aslHotSpot[0] >= 32) {
    conWarning("Cursor '%1' has invalid offset X\n", strName);
    return;
  }
  if (aslHotSpot[1] < 0 || aslHotSpot[1] >= 32) {
    conWarning("Cursor '%1' has invalid offset Y\n", strName);
    return;
  }
  const CCursorImage *pci = ObtainCursorImage(strImageFile);
  if (pci == nullptr) {
    conWarning("Cursor '%1' has invalid image '%2'\n", strName, strImageFile);
    // Only a file that could not be read is noted; a bad hot spot or origin is just reported.
    guiNoteUnreadableSkinFile(IDENT(strName));
    return;
  }
  if (pci->ci_pcolPixels == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Both bounds: a negative origin would read before the image as surely as a large one reads past it.
  if (aslOrigin[0] < 0 || aslOrigin[0] > pci->ci_pixWidth - 32) {
    conWarning("Cursor '%1' has invalid offset X\n", strName);
    return;
  }
  if (aslOrigin[1] < 0 || aslOrigin[1] > pci->ci_pixHeight - 32) {
    conWarning("Cursor '%1' has invalid offset Y\n", strName);
    return;
  }
  ULONG aulBlock[32 * 32];
  // The image is stored row by row. With a width of 64 and the origin at (32, 0), block pixel (0,
  // 1) comes from index 1 * 64 + 32 = 96.
  for (INDEX y = 0; y < 32; y++) {
    const COLOR *pcolRow = pci->ci_pcolPixels + size_t(aslOrigin[1] + y) * size_t(pci->ci_pixWidth);
    for (INDEX x = 0; x < 32; x++) aulBlock[y * 32 + x] = pcolRow[aslOrigin[0] + x];
  }
  const ULONG ulCursor = sysCreateCursor(aulBlock, Vector2l{aslHotSpot[0], aslHotSpot[1]});
  if (ulCursor == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  Cursors().push_back({IDENT(strName), ulCursor});
  // A success wipes out an earlier failure noted under the same name.
  ForgetUnreadable(IDENT(strName));
}

const CRegisteredCursor *guiFindCursor(IDENT idName) {
  return FindFirst(Cursors(), idName, [](const CRegisteredCursor &rc) { return rc.rc_idName; });
}

// Counts the distinct files read successfully, not the cursors; clearing the registries doesn't
// lower it.
INDEX guiCountCachedCursorImages() { return INDEX(CursorImages().cic_aci.size()); }

// The registry owns the returned instance, which lives until guiClearFonts. A file that can't be
// loaded is noted as unreadable and the exception goes on to the caller.
CFontInstance *guiRegisterFont(IDENT idName, const char *strFontFile) {
  CRegistry<CFontRecord> &r = Fonts();
  // Both the failure and the success path take the mutex of the unreadable names while this one is
  // held. Code that holds that mutex must therefore not call into the font registry, or the two
  // could deadlock.
  CScopedLock sl(r.r_mx);
  // The font comes first, so that a file that cannot be loaded leaves no record behind.
  Ptr<CResource> pres;
  try {
    pres = resObtainResource(CFont::md_pdtClassType, CString(strFontFile), "");
  } catch (const CException &) {
    guiNoteUnreadableSkinFile(idName);
    throw;
  }
  CFontInstance *pfi = memNew<CFontInstance>();
  pfi->fi_pfFont = static_cast<CFont *>(pres.Get());
  r.r_a.push_back({idName, pfi});
  ForgetUnreadable(idName);
  return pfi;
}

void guiNoteUnreadableSkinFile(IDENT idName) {
  // The test locks the same mutex itself, so it has to come before the lock below.
  if (guiIsUnreadableSkinFile(idName)) return;
  CRegistry<IDENT> &r = Unreadable();
  CScopedLock sl(r.r_mx);
  r.r_a.push_back(idName);
}

BOOL guiIsUnreadableSkinFile(IDENT idName) {
  CRegistry<IDENT> &r = Unreadable();
  CScopedLock sl(r.r_mx);
  for (const IDENT &id : r.r_a) {
    if (id == idName) return TRUE;
  }
  return FALSE;
}

// Searches from the back, so the latest registration of a name wins. The instances of earlier ones
// stay alive for those who still hold them. An unknown name gives null without a message.
CFontInstance *guiGetFont(IDENT idName) {
  CRegistry<CFontRecord> &r = Fonts();
  CScopedLock sl(r.r_mx);
  for (auto it = r.r_a.rbegin(); it != r.r_a.rend(); ++it) {
    if (it->fr_idName == idName) return it->fr_pfi;
  }
  return nullptr;
}

void guiClearFonts() {
  std::deque<CFontRecord> afr;
  {
    CRegistry<CFontRecord> &r = Fonts();
    CScopedLock sl(r.r_mx);
    // The records are moved out under the lock and the instances deleted after it, so the
    // deletions don't run with the registry held and a lookup in the meantime finds it empty.
    afr.swap(r.r_a);
  }
  for (CFontRecord &fr : afr) memDelete(fr.fr_pfi);
}

INDEX guiRegisterControlType(IDENT idType, IDENT idBaseType, FCreateControl pfCreate,
                             FControlClassInit pfClassInit, FDecorateControl pfDecorate) {
  // The record goes in before the class initialiser runs, so the initialiser can already look its
  // type up. Its result is passed on, or 0 when there is none.
  ControlTypes().push_back({idType, idBaseType, pfCreate, pfClassInit, pfDecorate});
  return pfClassInit != nullptr ? pfClassInit(idType) : 0;
}

const CRegisteredControlType *guiFindControlType(IDENT idType) {
  return FindFirst(ControlTypes(), idType, [](const CRegisteredControlType &rct) { return rct.rct_idType; });
}

void guiRegisterControlLink(IDENT idDataType, IDENT idControlType) {
  ControlLinks().push_back({idDataType, idControlType});
}

IDENT guiGetControlLink(IDENT idDataType) {
  const CControlLink *pcl =
      FindFirst(ControlLinks(), idDataType, [](const CControlLink &cl) { return cl.cl_idDataType; });
  // A data type without a link gets a default-constructed IDENT and no message.
  return pcl != nullptr ? pcl->cl_idControlType : IDENT();
}

void guiRegisterContextMenu(IDENT idName, ULONG ulData, FFillContextMenu pfFill) {
  ContextMenus().push_back({idName, ulData, pfFill});
}

// Never returns null: an unknown name gets one shared default record, silently.
// guiGetContextToolbar works the same way.
const CRegisteredContextMenu *guiGetContextMenu(IDENT idName) {
  static const CRegisteredContextMenu s_rcmDefault;
  const CRegisteredContextMenu *prcm =
      FindFirst(ContextMenus(), idName, [](const CRegisteredContextMenu &rcm) { return rcm.rcm_idName; });
  return prcm != nullptr ? prcm : &s_rcmDefault;
}

void guiRegisterContextToolbar(IDENT idName, ULONG ulData, FFillContextMenu pfFill) {
  ContextToolbars().push_back({idName, ulData, pfFill});
}

const CRegisteredContextToolbar *guiGetContextToolbar(IDENT idName) {
  static const CRegisteredContextToolbar s_rctbDefault;
  const CRegisteredContextToolbar *prctb = FindFirst(
      ContextToolbars(), idName, [](const CRegisteredContextToolbar &rctb) { return rctb.rctb_idName; });
  return prctb != nullptr ? prctb : &s_rctbDefault;
}

void guiRegisterTool(IDENT idName, FCreateTool pfCreate, FSetUpTool pfSetUp) {
  Tools().push_back({idName, pfCreate, pfSetUp});
}

// Unlike the menus and toolbars, an unknown tool gives null after the error, so callers must test
// the result.
const CRegisteredTool *guiGetTool(IDENT idName) {
  const CRegisteredTool *prt = FindFirst(Tools(), idName, [](const CRegisteredTool &rt) { return rt.rt_idName; });
  if (prt == nullptr) conError("ERROR: Unregistered tool '%1'\n", idName.ConstData());
  return prt;
}

INDEX guiRegisterViewSettings(IDENT idName, IDENT idBase, FCreateViewSettings pfCreate,
                              FViewSettingsClassInit pfClassInit, FViewSettingsFurther pfFurther,
                              FApplyViewSettings pfApply) {
  // As with control types, the record is added before the initialiser is called. The editor's view
  // settings have a separate list, so one name can stand in both without a clash.
  ViewSettings().push_back({idName, idBase, pfCreate, pfClassInit, pfFurther, pfApply});
  return pfClassInit != nullptr ? pfClassInit(idName) : 0;
}

INDEX guiRegisterEditorViewSettings(IDENT idName, IDENT idBase, FCreateViewSettings pfCreate,
                                    FViewSettingsClassInit pfClassInit, FViewSettingsFurther pfFurther,
                                    FApplyViewSettings pfApply) {
  EditorViewSettings().push_back({idName, idBase, pfCreate, pfClassInit, pfFurther, pfApply});
  return pfClassInit != nullptr ? pfClassInit(idName) : 0;
}

const CRegisteredViewSettings *guiFindViewSettings(IDENT idName) {
  return FindFirst(ViewSettings(), idName, [](const CRegisteredViewSettings &r) { return r.rvs_idName; });
}

const CRegisteredViewSettings *guiFindEditorViewSettings(IDENT idName) {
  return FindFirst(EditorViewSettings(), idName, [](const CRegisteredViewSettings &r) { return r.rvs_idName; });
}

// These are the live lists, not copies. Registering another kind while iterating over one
// invalidates the iterators.
const std::deque<CRegisteredViewSettings> &guiGetViewSettingsKinds() { return ViewSettings(); }
const std::deque<CRegisteredViewSettings> &guiGetEditorViewSettingsKinds() { return EditorViewSettings(); }

// Every call empties and refills the same static array, so a result holds only until the next
// call; copy it to keep it.
CStaticStackArray<IDENT> *guiGetCommandsForKey(ULONG ulKeyCode) {
  static CStaticStackArray<IDENT> s_aid;
  s_aid.ssa_ctUsed = 0;
  guiGetShortcutNames(ulKeyCode, s_aid);
  return &s_aid;
}

// After this, record pointers from the lookups here are dead, except fonts. The fonts, the names
// of unreadable files and the cached cursor images are kept.
void guiClearSkinRegistries() {
  guiClearBorderStyles();
  {
    // Each lock lives in its own block, so it is released before the next registry is cleared.
    CScopedLock sl(Values().r_mx);
    Values().r_a.clear();
  }
  ControlTypes().clear();
  ControlLinks().clear();
  guiClearCommandHandlers();
  ViewSettings().clear();
  EditorViewSettings().clear();
  {
    CScopedLock sl(Icons().r_mx);
    Icons().r_a.clear();
  }
  Cursors().clear();
  guiClearShortcuts();
  Tools().clear();
  ContextMenus().clear();
  ContextToolbars().clear();
}
