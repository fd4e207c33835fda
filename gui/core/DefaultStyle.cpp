/*
 * Fills the GUI's skin registries with a built-in look: a border style, cursors, colours, numeric
 * values, icons, control types and the links from data types to controls. Nearly all of the data
 * sits in constant tables, and for each table one function walks the rows and hands them to the
 * registry under their names. guiRegisterDefaultStyle runs these functions in a fixed order, as
 * the start of the service declared at the end. Some colours are computed from colours registered
 * earlier in the same pass, so the order of rows matters there. Control types are made indirectly:
 * each row gets its own small factory, which looks up the object kind of the same name when a
 * control is wanted, so those kinds must be registered before this code runs.
 */
#include "gui/core/DefaultStyle.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Ident.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/BorderPainters.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"

#include <array>
#include <cstring>
#include <utility>

MD_MODULE("EngineGui");

namespace {

// One cursor cut from the shared sheet. The origin is the corner of its picture in the sheet, and
// the hot spot is counted from that corner: Cursor.Hand has its hot spot at 8, 3 while its picture
// begins at x 256.
struct CCursorRow {
  const char *cr_strName;
  SLONG cr_aslHotSpot[2];
  SLONG cr_aslOrigin[2];
};

// The pictures stand in one row, 32 apart in x and at y 0, so the thirteenth, Cursor.DragMove,
// begins at 12 * 32 = 384. The sheet's name is not part of a row, so a cursor from another image
// can't be added here without changing the loop that registers them.
const CCursorRow g_acrCursors[] = {
    {"Cursor.Arrow", {8, 6}, {0, 0}},        {"Cursor.Wait", {12, 14}, {32, 0}},
    {"Cursor.IBeam", {11, 12}, {64, 0}},     {"Cursor.SizeNS", {11, 13}, {96, 0}},
    {"Cursor.SizeWE", {14, 11}, {128, 0}},   {"Cursor.SizeNWSE", {11, 11}, {160, 0}},
    {"Cursor.SizeSWNE", {10, 11}, {192, 0}}, {"Cursor.SizeAll", {13, 13}, {224, 0}},
    {"Cursor.Hand", {8, 3}, {256, 0}},       {"Cursor.Forbid", {15, 16}, {288, 0}},
    {"Cursor.DragLink", {4, 3}, {320, 0}},   {"Cursor.DragCopy", {4, 3}, {352, 0}},
    {"Cursor.DragMove", {4, 3}, {384, 0}},
};

struct CValueRow {
  const char *vr_strName;
  FLOAT vr_fValue;
};

// The names are the keys the values are registered under. Keep their spelling, odd ones included,
// because a corrected name would be a different key.
const CValueRow g_avrValues[] = {
    {"Value.PanelTitleDecorator_NormalSize", 17.0f},
    {"Value.PanelTitleDecorator_DockedSize", 13.0f},
    {"ActiveNormalScrollSize", 14.0f},
    {"MinimumScrollSize", 8.0f},
    {"BitFieldPopupHeight", 140.0f},
    {"DefaultIconWidth", 15.0f},
    {"DefaultIconHeight", 15.0f},
    {"Value.CtrlSpliterDecorator_Size", 3.0f},
};

// The shade index, 0 to 6, is shared by this table, the two channel tables below and the fixed
// shades of CFixedHueRow, so all four must keep the same order and length. The empty name at index
// 3 marks the pure hue, which is registered without a suffix.
const char *const g_astrShades[7] = {"VeryDark", "Dark", "MediumDark", "", "MediumLight", "Light", "VeryLight"};
// The level of a hue's own channels. It climbs to full at the pure shade, index 3, and stays
// there, so the shades before that are the hue darkened towards black.
const ULONG g_aulHueChannel[7] = {0x3F, 0x7F, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF};
// The level of the channels that are not the hue's own. It stays at zero up to the pure shade and
// then climbs, which lightens the hue towards white. Red at Dark is thus 0xFF7F0000, and at Light
// 0xFFFF7F7F.
const ULONG g_aulOtherChannel[7] = {0x00, 0x00, 0x00, 0x00, 0x3F, 0x7F, 0xBF};

// A hue made only of fully lit channels, so its seven shades can be computed instead of listed.
// Yellow is 6, that is 4 + 2, red and green. The bit number is also the number of the channel's
// byte in a COLOR, counted from the lowest.
struct CHueRow {
  const char *hr_strHue;
  ULONG hr_ulChannels; // bit 2 red, bit 1 green, bit 0 blue: the hue's own channels
};
const CHueRow g_ahrPrimaryHues[] = {
    {"Red", 4}, {"Green", 2}, {"Blue", 1}, {"Cyan", 3}, {"Magenta", 5}, {"Yellow", 6},
};

// A hue whose seven shades are written out, in the order of g_astrShades.
struct CFixedHueRow {
  const char *fhr_strHue;
  COLOR fhr_acolShades[7];
};
// These can't come from the channel tables, which give a shade at most two different levels. Plain
// Orange, 0xFFFF7F3F, has three, and plain Pink uses 0xC8 and 0x78, which neither table holds.
const CFixedHueRow g_afhrOtherHues[] = {
    {"Orange", {0xFF5F1F00, 0xFF7F3F00, 0xFF9F5F00, 0xFFFF7F3F, 0xFFFF9F5F, 0xFFFFBF7F, 0xFFFFFF9F}},
    {"Brown", {0xFF3F1F00, 0xFF5F3F0F, 0xFF7F5F1F, 0xFF8C2717, 0xFFBF3F0F, 0xFFBF7F1F, 0xFFBFBF3F}},
    {"Pink", {0xFF9A5454, 0xFFAA6464, 0xFFBA7474, 0xFFC87878, 0xFFD67C7C, 0xFFE68C8C, 0xFFF68C8C}},
};

// An interface colour under its registered name. When cr_strDerivedFrom is set, the registration
// doesn't read cr_colDefault: the colour follows whatever value its source has in the registry.
struct CColorRow {
  const char *cr_strName;
  COLOR cr_colDefault;
  const char *cr_strDerivedFrom; // null for a constant; else halfway from that colour's value to white
};

// A derived row must stand after the row it names, because its source is read back from the
// registry while this table is being walked. The constants in the derived rows equal what Lighten
// gives for the sources' defaults: 0xFFFFF7E1 becomes 0xFFFFFBF0. Keep them in step when a
// source's default changes.
const CColorRow g_acrInterfaceColors[] = {
    {"Color.Text_Normal", 0xFF000000, nullptr},
    {"Color.Text_Inverted", 0xFFFFFFFF, nullptr},
    {"Color.Text_Hovered", 0xFF0000FF, nullptr},
    {"Color.Text_Selected", 0xFF000000, nullptr},
    {"Color.Text_Disabled", 0xFF7F7F7F, nullptr},
    {"Color.AccentChar_Normal", 0xFF2427DC, nullptr},
    {"Color.AccentChar_Selected", 0xFF2427DC, nullptr},
    {"Color.Back_Normal", 0xFFD4D0C8, nullptr},
    {"Color.Back_Inverted", 0xFF2D1F27, nullptr},
    {"Color.Back_Accent", 0xFFFFFFFF, nullptr},
    {"Color.Back_Menu", 0xFFD4D0C8, nullptr},
    {"Color.Back_PushedButton", 0xFFFFF5B8, nullptr},
    {"Color.Back_Grayed", 0xFFC8C8C8, nullptr},
    {"Color.Back_Hoverted", 0xFFD4D0C8, nullptr},
    {"Color.Back_Selected", 0xFFFFF9EB, nullptr},
    {"Color.Holder_Normal", 0xFFD4D0C8, nullptr},
    {"Color.View_Foreground", 0xFF000000, nullptr},
    {"HoveredBorderColor", 0xFF0A246A, nullptr},
    {"SelectedBorderColor", 0xFF0A246A, nullptr},
    {"ToolTipBackgroundColor", 0xFFFFFFE1, nullptr},
    {"NormalScrollHolderColor", 0xFFD4D0C8, nullptr},
    {"NormalScrollSliderColor", 0xFFEAE8E4, nullptr},
    {"EnabledCheckBoxFillColor", 0xFFFFFFFF, nullptr},
    {"DisabledCheckBoxFillColor", 0xFFD4D0C8, nullptr},
    {"EnabledEditFillColor", 0xFFFFFFFF, nullptr},
    {"DisabledEditFillColor", 0xFFD4D0C8, nullptr},
    {"ActiveNormalTitleTextColor", 0xFFFFFFFF, nullptr},
    {"ActiveNormalTitleBackColor1", 0xFF0A246A, nullptr},
    {"ActiveNormalTitleBackColor2", 0xFFA6CAF0, nullptr},
    {"InactiveNormalTitleTextColor", 0xFFD4D0C8, nullptr},
    {"InactiveNormalTitleBackColor1", 0xFF808080, nullptr},
    {"InactiveNormalTitleBackColor2", 0xFFC0C0C0, nullptr},
    {"ActiveDockedTitleTextColor", 0xFFFFFFFF, nullptr},
    {"ActiveDockedTitleBackColor1", 0xFF0A246A, nullptr},
    {"ActiveDockedTitleBackColor2", 0xFFA6CAF0, nullptr},
    {"InactiveDockedTitleTextColor", 0xFFD4D0C8, nullptr},
    {"InactiveDockedTitleBackColor1", 0xFF808080, nullptr},
    {"InactiveDockedTitleBackColor2", 0xFFC0C0C0, nullptr},
    {"TreeGrid.TextColor", 0xFF000000, nullptr},
    {"TreeGrid.SelectedTextColor", 0xFF000000, nullptr},
    {"TreeGrid.BackColor", 0xFFFFFFFF, nullptr},
    {"TreeGrid.SelectedBackColor", 0xFFFFF7E1, nullptr},
    {"TreeGrid.FocusedBackColor", 0xFFDCE2F0, nullptr},
    {"TreeGrid.FocusedAndSelectedBackColor", 0xFFF9EACA, nullptr},
    {"TreeGrid.BackColorNoInput", 0xFFFFFFFF, nullptr},
    {"TreeGrid.SelectedBackColorNoInput", 0xFFFFFBF0, "TreeGrid.SelectedBackColor"},
    {"TreeGrid.FocusedBackColorNoInput", 0xFFEDF0F7, "TreeGrid.FocusedBackColor"},
    {"TreeGrid.FocusedAndSelectedBackColorNoInput", 0xFFFCF4E4, "TreeGrid.FocusedAndSelectedBackColor"},
    {"TreeGrid.GridColor", 0xFFD4D0C8, nullptr},
    {"TreeGrid.SelectedGridColor", 0xFFD4D0C8, nullptr},
    {"TreeGrid.FocusedGridColor", 0xFF95928C, nullptr},
    {"TreeGrid.FocusedAndSelectedGridColor", 0xFF95928C, nullptr},
    {"TreeGrid.GridColorNoInput", 0xFFE9E7E3, "TreeGrid.GridColor"},
    {"TreeGrid.SelectedGridColorNoInput", 0xFFE9E7E3, "TreeGrid.SelectedGridColor"},
    {"TreeGrid.FocusedGridColorNoInput", 0xFFCAC8C5, "TreeGrid.FocusedGridColor"},
    {"TreeGrid.FocusedAndSelectedGridColorNoInput", 0xFFCAC8C5, "TreeGrid.FocusedAndSelectedGridColor"},
    {"ListControl.FocusedBackColor", 0xFFE6E6E6, nullptr},
    {"ListControl.SelectedAndFocusedBackColor", 0xFFF0F0F0, nullptr},
    {"ListControl.SelectedBackColor", 0xFFFFFAE6, nullptr},
    {"ListControl.StringItemColor", 0xFF000000, nullptr},
    {"ListControl.StringItemSelectedColor", 0xFFFF0000, nullptr},
    {"ListControl.NoInputFocusedBackColor", 0xFFFAFAFA, nullptr},
    {"ListControl.NoInputSelectedAndFocusedBackColor", 0xFFFCFCFC, nullptr},
    {"ListControl.NoInputSelectedBackColor", 0xFFFFFFF5, nullptr},
    {"ListControl.NoInputStringItemColor", 0xFFDFDFDF, nullptr},
    {"ListControl.NoInputStringItemSelectedColor", 0xFF7F7F7F, nullptr},
    {"FilePanel.SelectedListBackColor", 0xFFA6CAF0, nullptr},
    {"Separator.Color1", 0xFF808080, nullptr},
    {"Separator.Color2", 0xFFFFFFFF, nullptr},
    {"View.BackColor", 0xFF808080, nullptr},
    {"Color.InfoTip_Back", 0xFFFFFFE1, nullptr},
    {"Color.StatusLine_BackEntity", 0xFFB2D2FF, nullptr},
    {"Color.StatusLine_BackMesh", 0xFFD0FFC1, nullptr},
    {"Color.StatusLine_BackGrid", 0xFFB9B9B4, nullptr},
    {"Color.StatusLine_Warning", 0xFFFFFFC0, nullptr},
    {"Color.StatusLine_Error", 0xFFFFC0C0, nullptr},
};

// One icon as a rectangle of an image file: left, top, width and height. Rows may share a
// rectangle, as the .exe and .com icons do.
struct CIconRow {
  const char *ir_strName;
  const char *ir_strFile;
  SLONG ir_slX, ir_slY, ir_slWidth, ir_slHeight;
};

// Keep the rows of one image together. The registration remembers only the image it checked last,
// so a row placed among those of another image would cause further disk checks, and a missing
// image would be reported more than once.
const CIconRow g_airIcons[] = {
    {"Icon.Direction.Down_Enabled", GUI_DEFAULT_ICON_SHEET, 0, 0, 8, 4},
    {"Icon.Direction.Up_Enabled", GUI_DEFAULT_ICON_SHEET, 8, 0, 8, 4},
    {"Icon.Direction.Right_Enabled", GUI_DEFAULT_ICON_SHEET, 16, 0, 4, 8},
    {"Icon.Direction.Left_Enabled", GUI_DEFAULT_ICON_SHEET, 24, 0, 4, 8},
    {"Icon.Direction.Down_Disabled", GUI_DEFAULT_ICON_SHEET, 0, 8, 7, 4},
    {"Icon.Direction.Up_Disabled", GUI_DEFAULT_ICON_SHEET, 8, 8, 7, 4},
    {"Icon.Direction.Right_Disabled", GUI_DEFAULT_ICON_SHEET, 16, 8, 4, 7},
    {"Icon.Direction.Left_Disabled", GUI_DEFAULT_ICON_SHEET, 24, 8, 4, 7},
    {"Icon.Direction.Down_Selected", GUI_DEFAULT_ICON_SHEET, 0, 16, 7, 4},
    {"Icon.Direction.Up_Selected", GUI_DEFAULT_ICON_SHEET, 8, 16, 7, 4},
    {"Icon.Direction.Right_Selected", GUI_DEFAULT_ICON_SHEET, 16, 16, 4, 7},
    {"Icon.Direction.Left_Selected", GUI_DEFAULT_ICON_SHEET, 24, 16, 4, 7},
    {"Icon.Close_Enabled", GUI_DEFAULT_ICON_SHEET, 64, 0, 8, 7},
    {"Icon.Maximize_Enabled", GUI_DEFAULT_ICON_SHEET, 80, 0, 8, 8},
    {"Icon.Minimize_Enabled", GUI_DEFAULT_ICON_SHEET, 96, 0, 10, 10},
    {"Icon.Check_Enabled", GUI_DEFAULT_ICON_SHEET, 112, 0, 10, 10},
    {"Icon.Close_Disabled", GUI_DEFAULT_ICON_SHEET, 64, 16, 8, 7},
    {"Icon.Maximize_Disabled", GUI_DEFAULT_ICON_SHEET, 80, 16, 10, 10},
    {"Icon.Minimize_Disabled", GUI_DEFAULT_ICON_SHEET, 96, 16, 10, 10},
    {"Icon.Check_Disabled", GUI_DEFAULT_ICON_SHEET, 112, 16, 10, 10},
    {"Icon.Expand_Normal", GUI_DEFAULT_ICON_SHEET, 0, 32, 11, 11},
    {"Icon.Colapse_Normal", GUI_DEFAULT_ICON_SHEET, 16, 32, 11, 11},
    {"Icon.Expand_Selected", GUI_DEFAULT_ICON_SHEET, 32, 32, 11, 11},
    {"Icon.Colapse_Selected", GUI_DEFAULT_ICON_SHEET, 48, 32, 11, 11},
    {"Icon.Browse_Enabled", GUI_DEFAULT_ICON_SHEET, 64, 32, 10, 10},
    {"Icon.Add_Enabled", GUI_DEFAULT_ICON_SHEET, 80, 32, 8, 8},
    {"Icon.Delete_Enabled", GUI_DEFAULT_ICON_SHEET, 88, 32, 8, 8},
    {"Icon.MoveDown_Enabled", GUI_DEFAULT_ICON_SHEET, 80, 40, 8, 8},
    {"Icon.MoveUp_Enabled", GUI_DEFAULT_ICON_SHEET, 88, 40, 8, 8},
    {"Icon.ValueChange", GUI_DEFAULT_ICON_SHEET, 0, 48, 16, 16},
    {"Icon.ValueChangeHoverted", GUI_DEFAULT_ICON_SHEET, 16, 48, 16, 16},
    {"Icon.Warning", GUI_DEFAULT_ICON_SHEET, 0, 96, 32, 32},
    {"Icon.Question", GUI_DEFAULT_ICON_SHEET, 32, 96, 32, 32},
    {"Icon.Stop", GUI_DEFAULT_ICON_SHEET, 64, 96, 32, 32},
    {"Icon.Info", GUI_DEFAULT_ICON_SHEET, 96, 96, 32, 32},
    {"Icon.Graph", GUI_DEFAULT_ICON_SHEET, 64, 48, 16, 16},
    {"Icon.EFCPGraph", GUI_DEFAULT_ICON_SHEET, 48, 48, 16, 16},
    {"Icon.SwapColors", GUI_DEFAULT_ICON_SHEET, 80, 48, 16, 16},
    {"Icon.ColorPicker", GUI_DEFAULT_ICON_SHEET, 96, 48, 16, 16},
    {"Icon.Brush", GUI_DEFAULT_ICON_SHEET, 112, 48, 16, 16},
    {"Icon.Eraser", GUI_DEFAULT_ICON_SHEET, 0, 64, 16, 16},
    {"Icon.Smudge", GUI_DEFAULT_ICON_SHEET, 16, 64, 16, 16},
    {"Icon.GreenCheck", GUI_DEFAULT_ICON_SHEET, 64, 64, 10, 10},
    {"Icon.Breakpoint", GUI_DEFAULT_ICON_SHEET, 96, 64, 16, 16},
    {"Icon.Bookmark", GUI_DEFAULT_ICON_SHEET, 112, 64, 16, 16},
    {"Icon.Clock", GUI_DEFAULT_ICON_SHEET, 0, 80, 16, 16},
    {"Icon.Root", GUI_DEFAULT_ICON_SHEET, 16, 80, 12, 12},
    {"Icon.OneLevelUp", GUI_DEFAULT_ICON_SHEET, 28, 80, 12, 12},
    {"Icon.NewDirectory", GUI_DEFAULT_ICON_SHEET, 40, 80, 12, 12},
    {"Icon.Previous", GUI_DEFAULT_ICON_SHEET, 52, 80, 12, 12},
    {"Icon.Next", GUI_DEFAULT_ICON_SHEET, 64, 80, 12, 12},
    {"Icon.SmallClock", GUI_DEFAULT_ICON_SHEET, 76, 80, 12, 12},
    {"Icon.List", GUI_DEFAULT_ICON_SHEET, 88, 80, 12, 12},
    {"Icon.Find", GUI_DEFAULT_ICON_SHEET, 100, 80, 12, 12},
    {"Icon.Favorites", GUI_DEFAULT_ICON_SHEET, 112, 80, 12, 12},
    {"DrivesIcon", GUI_DEFAULT_FILE_ICONS, 80, 16, 16, 16},
    {"DrivesIconChecked", GUI_DEFAULT_FILE_ICONS, 96, 16, 16, 16},
    {"DirectoryIcon", GUI_DEFAULT_FILE_ICONS, 0, 0, 16, 16},
    {"DirectoryIconChecked", GUI_DEFAULT_FILE_ICONS, 32, 16, 16, 16},
    {"VirtualTreeIcon", GUI_DEFAULT_FILE_ICONS, 0, 16, 16, 16},
    {"VirtualTreeIconChecked", GUI_DEFAULT_FILE_ICONS, 48, 16, 16, 16},
    {"VirtualTreeReadOnlyIcon", GUI_DEFAULT_FILE_ICONS, 16, 16, 16, 16},
    {"VirtualTreeReadOnlyIconChecked", GUI_DEFAULT_FILE_ICONS, 64, 16, 16, 16},
    {"Icon.BlankFile", GUI_DEFAULT_FILE_ICONS, 48, 0, 16, 16},
    {"Icon.InvalidFile", GUI_DEFAULT_FILE_ICONS, 64, 0, 16, 16},
    {".exe icon", GUI_DEFAULT_FILE_ICONS, 16, 0, 16, 16},
    {".com icon", GUI_DEFAULT_FILE_ICONS, 16, 0, 16, 16},
    {".txt icon", GUI_DEFAULT_FILE_ICONS, 32, 0, 16, 16},
    {"Icon.Patern_Diagonal", GUI_DEFAULT_PATTERN, 0, 0, 16, 16},
};

// Names the control type linked to a data type. Both sides are plain names, so a misspelled one is
// not noticed at compile time.
struct CLinkRow {
  const char *lr_strDataType;
  const char *lr_strControlType;
};

// Each control named here also has a row in g_actrControlTypes. When a control is renamed there,
// its links must be renamed here too, since nothing in this code compares the two tables.
const CLinkRow g_alrControlLinks[] = {
    {"BOOL", "Control.CheckBox"},
    {"COLOR", "Control.Color"},
    {"CString", "Control.TextBox_Naked_SL"},
    {"INDEX", "Control.TextBox_Naked_SL_VC"},
    {"IDENT", "Control.TextBox_Naked_SL"},
    {"PIX", "Control.TextBox_Naked_SL_VC"},
    {"UBYTE", "Control.TextBox_Naked_SL_VC"},
    {"SBYTE", "Control.TextBox_Naked_SL_VC"},
    {"UWORD", "Control.TextBox_Naked_SL_VC"},
    {"SWORD", "Control.TextBox_Naked_SL_VC"},
    {"ULONG", "Control.TextBox_Naked_SL_VC"},
    {"SLONG", "Control.TextBox_Naked_SL_VC"},
    {"FLOAT", "Control.TextBox_Naked_SL_VC"},
    {"DOUBLE", "Control.TextBox_Naked_SL_VC"},
    {"BFLAGS", "Control.BitField_Naked"},
    {"WFLAGS", "Control.BitField_Naked"},
    {"LFLAGS", "Control.BitField_Naked"},
    {"QFLAGS", "Control.BitField_Naked"},
    {"ENUM", "Control.DropDown_Naked"},
    {"Meta resource", "Control.MetaResource_Naked"},
    {"CStaticArray", "Control.MetaArray"},
    {"CStaticStackArray", "Control.MetaArray"},
    {"CDynamicContainer", "Control.MetaArray"},
    {"*", "Control.MetaPointer"},
    {"Undefined type", "Control.Label"},
    {"*CGraph", "Control.GraphInvoker"},
    {"CGraphHolder", "Control.GraphHolder"},
    {"CGradient", "Control.Gradient"},
    {"Quaternion4f", "Control.Quaternion"},
    {"CText", "Control.Text"},
};

// Every channel halfway to white, rounding down.
COLOR Lighten(COLOR col) {
  COLOR colResult = 0;
  // Takes the four bytes in turn, alpha among them. An opaque colour stays opaque, since 255 + 0 /
  // 2 is 255, but an alpha of 0 would come out as 127.
  for (INDEX iShift = 0; iShift < 32; iShift += 8) {
    const ULONG ul = (col >> iShift) & 0xFF;
    // Half of the distance to 255 is added, so the sum can't pass 255 and spill into the next
    // channel. For 0xD4 this is 212 + 43 / 2 = 212 + 21 = 233, or 0xE9.
    colResult |= (ul + (255 - ul) / 2) << iShift;
  }
  return colResult;
}

} // namespace

void guiRegisterDefaultBorderStyles() {
  // Stands before the early return, so the painters are registered at every start and not only at
  // the first one.
  guiRegisterDefaultBorderPainters();
  // Line borders outlive the GUI: at a second start the border is there already, with its lines.
  if (guiGetBorder(IDENT("Border.LayoutTest")) != nullptr) return;
  CGuiBorder *pgb = guiRegisterBorder(IDENT("Border.LayoutTest"));
  // The same dark grey line goes on each of the four sides, so the order in which the sides are
  // numbered doesn't matter here.
  for (INDEX iSide = 0; iSide < 4; iSide++) CGuiBorder::AddLine(pgb, iSide, 0xFF2D2D2D);
}

void guiRegisterDefaultCursors() {
  // Every cursor is cut from the one sheet: a missing sheet is one error that names it, not a failed read and
  // two warnings for each cursor; the cursors are then the system's.
  if (!filFileExists(CString(GUI_DEFAULT_CURSOR_SHEET))) {
    conError("Missing cursor image '%1'\n", GUI_DEFAULT_CURSOR_SHEET);
    // Takes the cursors' identifiers, not the path of the sheet: each cursor is noted under the
    // name by which it would have been registered.
    for (const CCursorRow &cr : g_acrCursors) guiNoteUnreadableSkinFile(IDENT(cr.cr_strName));
    return;
  }
  // Reached only when the sheet exists, so the table is either handed over for registration in
  // full or not at all.
  for (const CCursorRow &cr : g_acrCursors) {
    guiRegisterCursor(cr.cr_strName, GUI_DEFAULT_CURSOR_SHEET, cr.cr_aslHotSpot, cr.cr_aslOrigin);
  }
}

// Registers the plain colours first, then the hues with their shades, and the interface colours
// last. Within the last group the derived colours read the registry, so their sources must be in
// it by then.
void guiRegisterDefaultColors() {
  // Its alpha is zero, unlike the three colours after it, which are opaque.
  guiRegisterColor(IDENT("none color"), 0x00000000);
  guiRegisterColor(IDENT("Color.Black"), 0xFF000000);
  guiRegisterColor(IDENT("Color.White"), 0xFFFFFFFF);
  guiRegisterColor(IDENT("Color.Gray"), 0xFF7F7F7F);
  // Six hues with seven shades each give 42 colours.
  for (const CHueRow &hr : g_ahrPrimaryHues) {
    for (INDEX iShade = 0; iShade < 7; iShade++) {
      // Starts as opaque black. The loop below only adds bits to the three lower bytes, so alpha
      // stays at 0xFF.
      COLOR col = 0xFF000000;
      for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
        // Channel 0 is blue, 1 green and 2 red, which matches both the bits of hr_ulChannels and
        // the bytes of a COLOR. For Cyan, 3, at MediumLight, blue and green take 0xFF and red
        // takes 0x3F, which gives 0xFF3FFFFF.
        const BOOL bOwn = (hr.hr_ulChannels >> iChannel) & 1;
        col |= (bOwn ? g_aulHueChannel[iShade] : g_aulOtherChannel[iShade]) << (8 * iChannel);
      }
      CString strName;
      // The pure shade has an empty name and must not leave a trailing underscore: index 3 of Red
      // gives "Color.Red", index 1 gives "Color.Red_Dark".
      if (g_astrShades[iShade][0] == 0) strName.PrintF("Color.%1", hr.hr_strHue);
      else strName.PrintF("Color.%1_%2", hr.hr_strHue, g_astrShades[iShade]);
      guiRegisterColor(IDENT(strName.ConstData()), col);
    }
  }
  for (const CFixedHueRow &fhr : g_afhrOtherHues) {
    // Names are built by the same rule as for the computed hues, so both groups are looked up in
    // the same way: "Color.Brown", "Color.Brown_Light".
    for (INDEX iShade = 0; iShade < 7; iShade++) {
      CString strName;
      if (g_astrShades[iShade][0] == 0) strName.PrintF("Color.%1", fhr.fhr_strHue);
      else strName.PrintF("Color.%1_%2", fhr.fhr_strHue, g_astrShades[iShade]);
      guiRegisterColor(IDENT(strName.ConstData()), fhr.fhr_acolShades[iShade]);
    }
  }
  for (const CColorRow &cr : g_acrInterfaceColors) {
    // Reads the source's present value from the registry, not its default in the table, so a
    // source that holds another value passes it on to the derived colour. The result is worked out
    // once, at this point; a later change of the source doesn't recompute it.
    const COLOR col = cr.cr_strDerivedFrom != nullptr ? Lighten(guiGetColor(IDENT(cr.cr_strDerivedFrom)))
                                                      : cr.cr_colDefault;
    guiRegisterColor(IDENT(cr.cr_strName), col);
  }
}

void guiRegisterDefaultValues() {
  for (const CValueRow &vr : g_avrValues) guiRegisterValue(IDENT(vr.vr_strName), vr.vr_fValue);
}

void guiRegisterDefaultIcons() {
  // The icons of one image follow each other in the table: the disk is asked about each image once, not once
  // per icon, and a missing image costs its icons, not the GUI start: the others go on.
  const char *strChecked = nullptr;
  // The answer for the image in strChecked. It is kept from one row to the next, so it holds for
  // all the following rows of that image.
  BOOL bExists = FALSE;
  for (const CIconRow &ir : g_airIcons) {
    // Compares the text and not the pointers, because equal string literals need not share one
    // address. The null test covers the first row, when no image has been checked yet.
    if (strChecked == nullptr || std::strcmp(strChecked, ir.ir_strFile) != 0) {
      strChecked = ir.ir_strFile;
      bExists = filFileExists(CString(ir.ir_strFile));
      if (!bExists) conError("Missing icon image '%1'\n", ir.ir_strFile);
    }
    // The error was already given once for the image, so its icons are passed over silently.
    if (!bExists) continue;
    // The try block is inside the loop so that an icon that fails to register costs only itself.
    // Only a CException is held back; an exception of an unrelated type would leave the function
    // and end the whole pass.
    try {
      guiRegisterIcon(IDENT(ir.ir_strName), CString(ir.ir_strFile), ir.ir_slX, ir.ir_slY, ir.ir_slWidth,
                      ir.ir_slHeight);
    } catch (const CException &e) {
      conError("Icon '%1' of '%2': %3\n", ir.ir_strName, ir.ir_strFile, e.GetMessage());
    }
  }
}

namespace {

// The style's control types with their base types, in registration order. The classes belong to the
// controls' layers, which register each class as an object kind of the same name; a type is made through
// its kind's object creator, so the core needs no control class. The classes' own set-up (preference pages,
// command handlers, borders) runs with their kinds' registration.
struct CControlTypeRow {
  const char *ctr_strType;
  const char *ctr_strBaseType;
};

// A row's position is also the template argument of its factory, and both come from this one
// table, so rows can be added or moved without touching anything else. A base need not come before
// the types built on it: Control.MetaTree stands above its base, Control.TreeGrid. The base is
// only passed on as an identifier, and this code doesn't look it up.
constexpr CControlTypeRow g_actrControlTypes[] = {
    {"Control.Base", ""},
    {"Control.Button", "Control.Base"},
    {"Control.Button_Flat", "Control.Base"},
    {"Control.Button_Push", "Control.Base"},
    {"Control.Label", "Control.Base"},
    {"Control.Holder", "Control.Base"},
    {"Control.Group", "Control.Base"},
    {"Control.Frame", "Control.Base"},
    {"Control.CheckBox", "Control.Base"},
    {"Control.ValueChange", "Control.Base"},
    {"Control.TextBox", "Control.Base"},
    {"Control.TextBox_SL", "Control.Base"},
    {"Control.TextBox_SL_VC", "Control.Base"},
    {"Control.TextBox_Naked", "Control.Base"},
    {"Control.TextBox_Naked_SL", "Control.Base"},
    {"Control.TextBox_Naked_SL_VC", "Control.Base"},
    {"Control.TextBox_Thin_SL", "Control.Base"},
    {"Control.TextBox_Labeled", "Control.Base"},
    {"Control.TextBox_Labeled_SL", "Control.Base"},
    {"Control.TextBox_Labeled_SL_VC", "Control.Base"},
    {"Control.ScriptEdit", "Control.TextBox"},
    {"Control.Color", "Control.Base"},
    {"Control.ColorSlider", "Control.Base"},
    {"Control.Swatches", "Control.Base"},
    {"Control.ColorSpectrum", "Control.Base"},
    {"Control.MetaTree", "Control.TreeGrid"},
    {"Control.TreeGrid", "Control.Base"},
    {"Control.TreeGrid_NC", "Control.Base"},
    {"Control.BitField", "Control.Base"},
    {"Control.BitField_Naked", "Control.Base"},
    {"Control.DropDown", "Control.Base"},
    {"Control.DropDown_Naked", "Control.Base"},
    {"Control.SelectionDropDown", "Control.Base"},
    {"Control.SelectionDropDown_MS", "Control.Base"},
    {"Control.ViewHolder", "Control.Base"},
    {"Control.View", "Control.Base"},
    {"Control.View3D", "Control.View"},
    {"Control.List", "Control.Base"},
    {"Control.ResourceBrowseList", "Control.List"},
    {"Control.ResourceBrowseListSystem", "Control.List"},
    {"Control.ResourceTree", "Control.TreeGrid"},
    {"Control.ResourceTree_MS", "Control.TreeGrid"},
    {"Control.ResourceList", "Control.TreeGrid"},
    {"Control.ResourceList_MS", "Control.TreeGrid"},
    {"Control.MetaResource", "Control.Base"},
    {"Control.MetaResource_Naked", "Control.Base"},
    {"Control.MetaArray", "Control.Base"},
    {"Control.MetaPointer", "Control.Base"},
    {"Control.Separator_Horizontal", "Control.Base"},
    {"Control.Separator_Vertical", "Control.Base"},
    {"Control.GroupSeparator", "Control.Base"},
    {"Control.CommandBar", "Control.Base"},
    {"Control.TextureDisplay", "Control.Base"},
    {"Control.GraphInvoker", "Control.MetaPointer"},
    {"Control.GraphHolder", "Control.Base"},
    {"Control.Graph", "Control.Base"},
    {"Control.GraphDirector", "Control.Base"},
    {"Control.Gradient", "Control.Base"},
    {"Control.Quaternion", "Control.Base"},
    {"Control.Text", "Control.Base"},
};
// Must be a compile-time constant, as it sizes the factory array and the index sequence. The
// registration loop uses it too, so the three can't drift apart.
constexpr size_t CT_CONTROL_TYPES = sizeof(g_actrControlTypes) / sizeof(g_actrControlTypes[0]);

// The kind is looked up at every creation and not kept, so the creator used is the one registered
// at that moment. Returns null when the kind is unknown or has no creator, and a caller must be
// ready for that.
CGuiObject *CreateOfKind(const char *strKind) {
  const CGuiObjectKind *pgok = guiFindObjectKind(IDENT(strKind));
  if (pgok == nullptr || pgok->gok_pfCreateObject == nullptr) return nullptr;
  return pgok->gok_pfCreateObject();
}

// A factory takes no arguments, so each row gets one of its own.
template <size_t iRow> CGuiObject *CreateOfRow() { return CreateOfKind(g_actrControlTypes[iRow].ctr_strType); }

// Turns the sequence 0, 1, 2 and so on into an array of function pointers, in which element i is
// CreateOfRow<i>. Element 1, for example, creates a Control.Button.
template <size_t... iRows>
constexpr std::array<FCreateControl, sizeof...(iRows)> RowFactories(std::index_sequence<iRows...>) {
  return {&CreateOfRow<iRows>...};
}

// Built at compile time, so it is ready before any service starts. The entries are plain function
// pointers: what each one creates is fixed by its template argument, not by stored state.
constexpr std::array<FCreateControl, CT_CONTROL_TYPES> g_apfControlFactories =
    RowFactories(std::make_index_sequence<CT_CONTROL_TYPES>());

// The init callback given to each type registered here. The classes have already done their set-up
// along with their kinds, so it ignores the identifier and answers 1 every time.
INDEX ControlTypeInitNothing(IDENT) { return 1; }

} // namespace

// Depends on the object kinds being registered already. A row whose kind is not there yet is
// skipped without a message, and nothing here returns to it until the function runs again.
void guiRegisterDefaultControlTypes() {
  for (size_t i = 0; i < CT_CONTROL_TYPES; i++) {
    const CControlTypeRow &ctr = g_actrControlTypes[i];
    const IDENT idType(ctr.ctr_strType);
    // A type whose class does not exist yet stays unregistered, so naming it is the clear error of an
    // unregistered type rather than a factory that makes nothing. A type that its class registered itself
    // keeps that registration (and a later start does not add a second).
    if (guiFindObjectKind(idType) == nullptr || guiFindControlType(idType) != nullptr) continue;
    // The same index picks the row and its factory, so the name that is registered and the kind
    // that is created always agree. An empty base name, which only Control.Base has, is passed as
    // a default-constructed IDENT.
    guiRegisterControlType(idType, ctr.ctr_strBaseType[0] != 0 ? IDENT(ctr.ctr_strBaseType) : IDENT(), g_apfControlFactories[i], &ControlTypeInitNothing,
                           nullptr);
  }
}

// Links are registered whether or not their control type was. A type skipped in the step before
// still has its links, which then name a type that this code didn't register.
void guiRegisterDefaultControlLinks() {
  for (const CLinkRow &lr : g_alrControlLinks) {
    guiRegisterControlLink(IDENT(lr.lr_strDataType), IDENT(lr.lr_strControlType));
  }
}

// The steps run one after another with no handler around them. Apart from the icons, which catch a
// CException for each row, an exception in one step leaves this function, and the steps after it
// don't run.
void guiRegisterDefaultStyle() {
  guiRegisterDefaultBorderStyles();
  guiRegisterDefaultCursors();
  guiRegisterDefaultColors();
  guiRegisterDefaultValues();
  guiRegisterDefaultIcons();
  guiRegisterDefaultControlTypes();
  guiRegisterDefaultControlLinks();
}

// Each start of the service runs the whole pass again. The line border and the control types test
// for an earlier registration; the other steps call their registration functions anew with the
// same names.
SVC_DECLARE_SERVICE(DefaultGuiStyle, EngineGUI, 20, 100, SST_AUTOMATIC, guiRegisterDefaultStyle, nullptr);
