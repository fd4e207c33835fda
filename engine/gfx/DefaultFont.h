#pragma once
// The built-in default font: a small fixed-pitch font of 5 x 9 pixel cells covering the printable ASCII
// characters, carried in the code so that text stays readable without any font file. The "Font" service
// registers the font resource type and makes this font the replacement of every font that cannot be loaded.

class CFont;

// A new default font with a new glyph texture, owned by whoever takes the first reference (no name, no file).
// Every call builds a new one.
CFont *fntCreateDefaultFont();

// Start and stop of "Service.Font": the resource type "CFont" of "*.fnt" files, and the default font as the
// replacement creator of "CFont".
void fntRegisterFontType();
void fntUnregisterFontType();
