#pragma once
// The registries that make up the GUI's look: named values, icons, cursors, fonts, control types with their
// factories, links from data types to control types, context-menu and context-toolbar fillers, tools and
// the kinds of stored view settings. Controls keep only the name and look it up each time they need it, so a
// skin is nothing but a set of registrations.
//
// Every key is an IDENT. A lookup scans in registration order and the earliest record of a name wins, except
// for fonts, where the latest wins. Records stay where they are until their registry is cleared, so a
// pointer that a lookup handed out survives later registrations. Values, icons and fonts each have their own
// recursive lock, held for one registration or lookup.
//
// The command handlers and shortcuts live in CommandRegistry.h; colours in SkinPreferences.h; borders in
// GuiBorders.h.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/SmartObject.h"

#include <deque>

class CGuiObject;
class CTexture;
class CTool;
struct CFontInstance;

struct RegisteredValue {
  MD_DECLARE_STRUCT(RegisteredValue)
public:
  FLOAT rval_fValue = 0.0f;
  IDENT rval_idValue;
};

struct CRegisteredIcon {
  SLONG ri_slX0 = 0, ri_slY0 = 0, ri_slX1 = 0, ri_slY1 = 0; // the box in pixels of the texture
  Ptr<CTexture> ri_ptoTexture;
  IDENT ri_idName;
};

struct CRegisteredCursor {
  IDENT rc_idName;
  ULONG rc_ulCursor = 0; // the platform's cursor
};

using FCreateControl = CGuiObject *(*)();
using FControlClassInit = INDEX (*)(IDENT idType);
using FDecorateControl = void (*)(IDENT idType, CGuiObject *pgo);

struct CRegisteredControlType {
  IDENT rct_idType;
  IDENT rct_idBaseType; // empty for a root
  FCreateControl rct_pfCreate = nullptr;
  FControlClassInit rct_pfClassInit = nullptr;
  FDecorateControl rct_pfDecorate = nullptr;
};

using FFillContextMenu = void (*)(ULONG ulData, CGuiObject *pgoMenu);
struct CRegisteredContextMenu {
  IDENT rcm_idName;
  ULONG rcm_ulData = 0;
  FFillContextMenu rcm_pfFill = nullptr;
};
struct CRegisteredContextToolbar {
  IDENT rctb_idName;
  ULONG rctb_ulData = 0;
  FFillContextMenu rctb_pfFill = nullptr;
};

// Tools are the editor framework's own objects (CTool), not GUI objects.
using FCreateTool = CTool *(*)();
using FSetUpTool = void (*)(IDENT idTool, CTool *ptlTool);
struct CRegisteredTool {
  IDENT rt_idName;
  FCreateTool rt_pfCreate = nullptr;
  FSetUpTool rt_pfSetUp = nullptr;
};

// The creator of a settings kind; the settings classes have no common root, so it answers an untyped object.
using FCreateViewSettings = void *(*)();
using FViewSettingsClassInit = INDEX (*)(IDENT idName);
using FViewSettingsFurther = void (*)();
using FApplyViewSettings = void (*)(void *pViewData, INDEX iIndex, INDEX iFurther);
struct CRegisteredViewSettings {
  IDENT rvs_idName;
  IDENT rvs_idBase;
  FCreateViewSettings rvs_pfCreate = nullptr;
  FViewSettingsClassInit rvs_pfClassInit = nullptr;
  FViewSettingsFurther rvs_pfFurther = nullptr;
  FApplyViewSettings rvs_pfApply = nullptr;
};

// Values (sizes in pixels).
void guiRegisterValue(IDENT idName, FLOAT fValue);
RegisteredValue *guiFindValue(IDENT idName);
// Sets the first record of the name; an unregistered name is ignored.
void guiSetValue(IDENT idName, FLOAT fValue);
// Unregistered: "ERROR: Unregistered value '%1'\n" and 0.
FLOAT guiGetValue(IDENT idName);

// Icons: a box of a texture. The texture file is obtained through the resource stock; its failure passes
// out as the stock's exception, leaving the record named but without a texture.
void guiRegisterIcon(IDENT idName, const CString &strTexture, SLONG slX, SLONG slY, SLONG slWidth,
                     SLONG slHeight);
const CRegisteredIcon *guiFindIcon(IDENT idName);
// Unregistered: "Usage of unregistered icon '%1'\n" and a record with a zero box and no texture.
const CRegisteredIcon *guiGetIcon(IDENT idName);

// Cursors: a 32 x 32 block of a 32-bit TGA image with its top-left corner at the origin. Images are read once
// per file name (without regard to case) and kept for the run. Failures are warnings and register nothing.
void guiRegisterCursor(const char *strName, const char *strImageFile, const SLONG aslHotSpot[2],
                       const SLONG aslOrigin[2]);
const CRegisteredCursor *guiFindCursor(IDENT idName);
// How many cursor images were read from their files so far.
INDEX guiCountCachedCursorImages();

// Fonts: the latest registration of a name wins. A font file that cannot be loaded passes the stock's
// exception out and leaves no record.
CFontInstance *guiRegisterFont(IDENT idName, const char *strFontFile);
CFontInstance *guiGetFont(IDENT idName);
// The fonts and cursors whose registration failed because their file could not be read (a configuration of
// the user's own may lack it): the failure was logged with the file's name, and a later use of the name is no
// fault of the code, where a name that was never registered is one. A registration that succeeds takes its
// name off the list.
void guiNoteUnreadableSkinFile(IDENT idName);
BOOL guiIsUnreadableSkinFile(IDENT idName);
// Empties the font registry, deleting its instances (the fonts service's stop).
void guiClearFonts();

// Control types. Registration calls the class initialiser with the type and returns its result.
INDEX guiRegisterControlType(IDENT idType, IDENT idBaseType, FCreateControl pfCreate,
                             FControlClassInit pfClassInit, FDecorateControl pfDecorate);
const CRegisteredControlType *guiFindControlType(IDENT idType);

// Control links from data type names; an unregistered name gives the empty IDENT.
void guiRegisterControlLink(IDENT idDataType, IDENT idControlType);
IDENT guiGetControlLink(IDENT idDataType);

void guiRegisterContextMenu(IDENT idName, ULONG ulData, FFillContextMenu pfFill);
// Unregistered: a record with the empty name, zero data and no filler.
const CRegisteredContextMenu *guiGetContextMenu(IDENT idName);
void guiRegisterContextToolbar(IDENT idName, ULONG ulData, FFillContextMenu pfFill);
const CRegisteredContextToolbar *guiGetContextToolbar(IDENT idName);

void guiRegisterTool(IDENT idName, FCreateTool pfCreate, FSetUpTool pfSetUp);
// Unregistered: "ERROR: Unregistered tool '%1'\n" and null.
const CRegisteredTool *guiGetTool(IDENT idName);

INDEX guiRegisterViewSettings(IDENT idName, IDENT idBase, FCreateViewSettings pfCreate,
                              FViewSettingsClassInit pfClassInit, FViewSettingsFurther pfFurther,
                              FApplyViewSettings pfApply);
INDEX guiRegisterEditorViewSettings(IDENT idName, IDENT idBase, FCreateViewSettings pfCreate,
                                    FViewSettingsClassInit pfClassInit, FViewSettingsFurther pfFurther,
                                    FApplyViewSettings pfApply);
const CRegisteredViewSettings *guiFindViewSettings(IDENT idName);
const CRegisteredViewSettings *guiFindEditorViewSettings(IDENT idName);
const std::deque<CRegisteredViewSettings> &guiGetViewSettingsKinds();
const std::deque<CRegisteredViewSettings> &guiGetEditorViewSettingsKinds();

// The commands bound to a key code, in registration order, in one static array that the next call empties.
CStaticStackArray<IDENT> *guiGetCommandsForKey(ULONG ulKeyCode);

// Empties, in this order, the border styles, values, control types, control links, command handlers, view
// settings kinds, editor view settings kinds, icons, cursors, shortcuts, tools, context menus and context
// toolbars. Colours, line borders, the cursor images and the fonts stay.
void guiClearSkinRegistries();
