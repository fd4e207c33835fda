#pragma once
// CText: an editable text document held as a resource. Plain text files ("*.txt") and script sources
// ("*.ssc") load as texts; the multi-line text control edits and draws them.
//
// A text is a list of hard lines (the lines as they stand in the file, line feed included, each with one
// attribute byte per byte of text), a table of character looks that the attribute bytes index (entry 0 is
// the default look), an optional colouriser that fills the attribute bytes, and the markers (caret,
// selection ends, ...) that point into it. Markers are also listed process-wide with the file name of their
// text, so that a marker survives its text being loaded again from the file.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"

class CText;

// One look of characters.
struct CAttributes {
  MD_DECLARE_STRUCT(CAttributes)
public:
  COLOR at_colPaper;
  COLOR at_colInk;
  BOOL at_bBold;
  BOOL at_bItalic;
  IDENT at_idFont;

  // Black on opaque white, neither bold nor italic, the default fixed-width font.
  CAttributes();
  bool operator==(const CAttributes &at) const;
};

// One line as it stands in the file, its line feed included when it had one.
struct CHardLine {
  MD_DECLARE_STRUCT(CHardLine)
public:
  CString hl_strLine;
  CStaticStackArray<UBYTE> hl_aubAttributes; // one index into the text's attribute table per byte

  CHardLine() = default;
  // The text with one attribute byte 0 per byte of it.
  explicit CHardLine(const CString &strLine);
};

// A position in a text: a hard line and a byte within it, both counted from 0.
struct CTextMarker {
  MD_DECLARE_STRUCT(CTextMarker)
public:
  Handle<CText> tm_htxtText; // a handle, so that a freed text leaves nothing dangling
  CString tm_strFileName;    // the file of the text; "" when the text belongs to no file
  INDEX tm_iHardLine;
  INDEX tm_iCharacter;

  CTextMarker();
  // At the start of a text; the text gets a handle if it has none yet.
  explicit CTextMarker(CText *ptxt);
  CTextMarker(const CTextMarker &tm) = default;
  CTextMarker &operator=(const CTextMarker &tm) = default;
  // A marker that goes away while it is registered leaves the lists first: nothing may keep its address.
  ~CTextMarker();

  // By hard line, then by character.
  bool operator<(const CTextMarker &tm) const;
  bool operator>(const CTextMarker &tm) const;
};

// Fills the attribute bytes of a text's lines. A colouriser is made on the engine heap under its class's
// statistics (memNew) and is owned by the text it is given to.
class CTextColorizer {
  MD_DECLARE_CLASS_COMMON_(CTextColorizer)
public:
  CTextColorizer() = default;
  CTextColorizer(const CTextColorizer &) = default;
  CTextColorizer &operator=(const CTextColorizer &) = default;
  virtual ~CTextColorizer();
  // The colouriser's registered class, whose statistics its memory is charged to.
  virtual CDataType *mdGetDataType() const { return md_pdtClassType; }
  // Colours the hard lines iFirstLine to iLastLine (inclusive) with indices of the text's attribute table,
  // adding entries to the table as it needs them.
  virtual void Colorize(CText &txt, INDEX iFirstLine, INDEX iLastLine) = 0;
};

class CText : public CResource {
  MD_DECLARE_CLASS(CText)
public:
  CDynamicContainer<CHardLine> txt_chlHardLines;      // owned; at least one line
  CStaticStackArray<CAttributes> txt_aatAttributes;   // entry 0 is the default look
  CDynamicContainer<CTextMarker> txt_ctmTextMarkers;  // the markers attached to the text; not owned
  CTextColorizer *txt_ptcTextColorizer;               // owned, or null

  // One empty hard line and the default look; the text enters the list of all texts.
  CText();
  CText(const CText &) = delete;
  CText &operator=(const CText &) = delete;
  // Leaves the list of all texts, deletes its lines and its colouriser; its markers stay where they are.
  ~CText() override;

  // Replaces the hard lines by the lines of a NUL-terminated text: each runs up to and including the next
  // line feed; carriage returns stay in the lines. Every attribute byte is 0. Attribute table, markers and
  // colouriser are not touched. Adds 1 to the modification stamp.
  void SetText(const char *strText);
  // Rebuilds the marker list from the registered markers whose file name is the text's (without case); a text
  // of no file has none. Each marker's handle is set to the text; its position stays.
  void AttachMarkers();
  // The same for the file name that a text being loaded is about to get.
  void AttachMarkersOfFile(const CString &strFileName);
  // Runs the colouriser over every line; nothing without one.
  void ColorizeAll();
  // No hard line, or one empty hard line.
  BOOL IsEmpty() const;
  // Gives the text a colouriser (null for none); the one it had is released.
  void SetColorizer(CTextColorizer *ptc);
};

// The process-wide marker list. Registering lists the marker once and attaches it to the text its handle
// names; unregistering takes it out of both. A marker whose handle is stale changes only the list.
void txtRegisterMarker(CTextMarker *ptm);
void txtUnregisterMarker(CTextMarker *ptm);
// Copies of the process-wide lists: the registered markers, and every text that exists.
CDynamicContainer<CTextMarker> txtGetMarkers();
CDynamicContainer<CText> txtGetTexts();

// Start and stop of "Service.Text": the row of CText in the resource-type registry.
void txtRegisterTextType();
void txtUnregisterTextType();
