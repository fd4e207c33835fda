#pragma once
// The built-in skin, registered at every GUI start before the application adds its own: border styles and the
// line border "Border.LayoutTest", cursors, colours, values, icons, control types and control links. The
// images come from "Content/TelmoraEditor2/Gui/Default/" (drawn by tools/GuiSkinImages).

// All of it, in the order of the functions below.
void guiRegisterDefaultStyle();
void guiRegisterDefaultBorderStyles();
void guiRegisterDefaultCursors();
void guiRegisterDefaultColors();
void guiRegisterDefaultValues();
void guiRegisterDefaultIcons();
// Registers the control types whose classes exist; see the notes at the table.
void guiRegisterDefaultControlTypes();
void guiRegisterDefaultControlLinks();

// The image files of the style.
#define GUI_DEFAULT_CURSOR_SHEET "Content/TelmoraEditor2/Gui/Default/Cursors/Cursors.tga"
#define GUI_DEFAULT_ICON_SHEET "Content/TelmoraEditor2/Gui/Default/NewGuiIcons.tga"
#define GUI_DEFAULT_FILE_ICONS "Content/TelmoraEditor2/Gui/Default/FileIcons.tex"
#define GUI_DEFAULT_PATTERN "Content/TelmoraEditor2/Gui/Default/Patterns/Pattern01.tga"
