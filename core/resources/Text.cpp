/*
 * Keeps editable texts as lists of lines and ties them to the markers that point into them.
 * Lists() holds every text and every registered marker of the process behind one mutex: a CText
 * enters and leaves with its own lifetime, while a CTextMarker enters only through
 * txtRegisterMarker. When a file is loaded again, AttachMarkersOfFile finds its markers by file
 * name and points them at the new text. SetText only replaces lines, so attaching markers and
 * running the colouriser are separate calls.
 */
#include "core/resources/Text.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"

#include <algorithm>
#include <mutex>
#include <new>

MD_MODULE("Core");

MD_BEGIN_CLASS(CAttributes, void, 2, MDO_CREATABLE)
MD_MEMBER(at_colPaper, "1").Label("Paper").Type("COLOR")
MD_MEMBER(at_colInk, "2").Label("Ink").Type("COLOR")
MD_MEMBER(at_bBold, "3").Label("Bold").Type("BOOL")
MD_MEMBER(at_bItalic, "4").Label("Italic").Type("BOOL")
MD_MEMBER(at_idFont, "5").Label("Font")
MD_END_CLASS();

MD_BEGIN_CLASS(CHardLine, void, 1, MDO_CREATABLE)
MD_MEMBER(hl_strLine, "1")
MD_MEMBER(hl_aubAttributes, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CTextMarker, void, 3, MDO_CREATABLE)
MD_MEMBER(tm_htxtText, "5")
MD_MEMBER(tm_strFileName, "4")
MD_MEMBER(tm_iHardLine, "2")
MD_MEMBER(tm_iCharacter, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CTextColorizer, void, 1, MDO_ABSTRACT)
MD_END_CLASS();

namespace {

// A text from a file keeps what every text has: a line, and the default look as entry 0 of its table.
void TextLoaded(CDataType *, void *pObject) {
  // The untyped pointer is read as a CObject first and only then cast down, so that the compiler
  // can adjust the address from base to CText.
  CText *ptxt = static_cast<CText *>(static_cast<CObject *>(pObject));
  if (ptxt->txt_chlHardLines.Count() == 0) ptxt->txt_chlHardLines.Add(memNew<CHardLine>());
  if (ptxt->txt_aatAttributes.Count() == 0) ptxt->txt_aatAttributes.Push(CAttributes());
}

} // namespace

MD_BEGIN_CLASS(CText, CResource, 4, MDO_CREATABLE)
MD_MEMBER(txt_chlHardLines, "1").Flags(SMF_OWNED)
MD_MEMBER(txt_aatAttributes, "2")
MD_MEMBER(txt_ctmTextMarkers, "3")
MD_MEMBER(txt_ptcTextColorizer, "5").Flags(SMF_OWNED)
MD_OPERATION(DTFN_POSTLOAD, &TextLoaded)
MD_END_CLASS();

SVC_DECLARE_SERVICE(Text, Application, 11, 100, SST_AUTOMATIC, txtRegisterTextType,
                    txtUnregisterTextType);

namespace {

constexpr INDEX TXT_GROW_STEP = 16;
constexpr INDEX TXT_MIN_LINE_STEP = 40;
constexpr INDEX TXT_BYTES_PER_LINE_STEP = 50;

// The texts and the registered markers of the process. Texts may be made by a load on the loader thread
// while the main thread registers markers, so both lists are changed under one lock.
struct CTextLists {
  // Not recursive: code that holds it must not call a function here that locks it again, nor
  // destroy a CTextMarker, whose destructor takes it too.
  std::mutex tl_mx;
  CDynamicContainer<CText> tl_ctxtTexts;
  CDynamicContainer<CTextMarker> tl_ctmMarkers;
};

// Built on first use and never destroyed: markers that are statics leave the lists while statics go away.
CTextLists &Lists() {
  alignas(CTextLists) static unsigned char s_aubStorage[sizeof(CTextLists)];
  // The initialisation of a local static runs once even when two threads arrive together, so both
  // get the same lists.
  static CTextLists *s_ptl = new (s_aubStorage) CTextLists();
  return *s_ptl;
}

IDENT DefaultFont() {
  // Made on the first call, so a CAttributes built during the start-up of another static still
  // finds its font.
  static const IDENT s_idFont("Font.Default_Fixed");
  return s_idFont;
}

void RemoveIfPresent(CDynamicContainer<CTextMarker> &ctm, CTextMarker *ptm) {
  if (ctm.GetIndex(ptm) >= 0) ctm.Remove(ptm);
}

// A colouriser has no owner but its text: its memory leaves the statistics of its own class.
void ReleaseColorizer(CTextColorizer *ptc) {
  if (ptc == nullptr) return;
  // Yields the start of the whole object, whatever its derived class. This and the statistics must
  // be fetched before the destructor runs, since both depend on the object's dynamic type.
  void *pBlock = dynamic_cast<void *>(ptc);
  CAllocationStats *pStats = mdtGetStats(ptc->mdGetDataType());
  ptc->~CTextColorizer();
  memReportFree(pBlock, pStats);
  memFree(pBlock);
}

} // namespace

CAttributes::CAttributes()
    : at_colPaper(0xFFFFFFFF), at_colInk(0xFF000000), at_bBold(FALSE), at_bItalic(FALSE), at_idFont(DefaultFont()) {}

bool CAttributes::operator==(const CAttributes &at) const {
  return at_colPaper == at.at_colPaper && at_colInk == at.at_colInk && at_bBold == at.at_bBold &&
         at_bItalic == at.at_bItalic && at_idFont == at.at_idFont;
}

CHardLine::CHardLine(const CString &strLine) : hl_strLine(strLine) {
  const INDEX ctBytes = strLine.Length();
  if (ctBytes == 0) return;
  // Storage in whole grow steps, as the array would have grown byte by byte; the new bytes are 0.
  hl_aubAttributes.Resize((ctBytes + TXT_GROW_STEP - 1) / TXT_GROW_STEP * TXT_GROW_STEP);
  // A line of 20 bytes gets (20 + 15) / 16 * 16 = 32 bytes of storage, of which 20 count as used.
  hl_aubAttributes.ssa_ctUsed = ctBytes;
}

CTextMarker::CTextMarker() : tm_iHardLine(0), tm_iCharacter(0) {}

CTextMarker::CTextMarker(CText *ptxt) : tm_htxtText(ptxt), tm_iHardLine(0), tm_iCharacter(0) {
  if (ptxt != nullptr && ptxt->IsInFile()) tm_strFileName = ptxt->GetFileName();
}

CTextMarker::~CTextMarker() {
  CTextLists &tl = Lists();
  std::lock_guard<std::mutex> lock(tl.tl_mx);
  // Markers are registered by address, so a copy of a registered marker is itself unregistered and
  // ends here.
  if (tl.tl_ctmMarkers.GetIndex(this) < 0) return;
  tl.tl_ctmMarkers.Remove(this);
  // Every text is searched, not just the one the handle names, because AttachMarkersOfFile adds a
  // marker to a new text without taking it off an older one.
  for (CText *ptxt : tl.tl_ctxtTexts) RemoveIfPresent(ptxt->txt_ctmTextMarkers, this);
}

bool CTextMarker::operator<(const CTextMarker &tm) const {
  if (tm_iHardLine != tm.tm_iHardLine) return tm_iHardLine < tm.tm_iHardLine;
  return tm_iCharacter < tm.tm_iCharacter;
}

bool CTextMarker::operator>(const CTextMarker &tm) const { return tm < *this; }

CTextColorizer::~CTextColorizer() = default;

CText::CText() : txt_ptcTextColorizer(nullptr) {
  txt_aatAttributes.Push(CAttributes());
  txt_chlHardLines.Add(memNew<CHardLine>());
  // Listed last, when the line and the default look are already in place for other threads to
  // find.
  CTextLists &tl = Lists();
  std::lock_guard<std::mutex> lock(tl.tl_mx);
  tl.tl_ctxtTexts.Add(this);
}

CText::~CText() {
  {
    CTextLists &tl = Lists();
    std::lock_guard<std::mutex> lock(tl.tl_mx);
    // Off the list before the members are torn down, so that a marker destroyed on another thread
    // no longer reaches this text.
    tl.tl_ctxtTexts.Remove(this);
    txt_ctmTextMarkers.Clear();
  }
  txt_chlHardLines.DeleteAll();
  ReleaseColorizer(txt_ptcTextColorizer);
  txt_ptcTextColorizer = nullptr;
  txt_aatAttributes.Clear();
}

void CText::SetText(const char *strText) {
  if (strText == nullptr) {
    DBG_CODEGUARD_ONCE();
    strText = "";
  }
  txt_chlHardLines.DeleteAll();
  const INDEX ctOldStep = txt_chlHardLines.ssa_ctGrowStep;
  // Long texts grow in larger steps: 10000 bytes give a step of 200 lines, and anything under 2050
  // bytes gives 40. The old step is put back at the end.
  txt_chlHardLines.ssa_ctGrowStep = std::max(TXT_MIN_LINE_STEP, strLen(strText) / TXT_BYTES_PER_LINE_STEP);

  const char *pchLine = strText;
  while (*pchLine != 0) {
    const char *pchEnd = pchLine;
    while (*pchEnd != 0 && *pchEnd != '\n') pchEnd++;
    // The line feed stays with its line, so "a\nb" gives "a\n" and "b", while "a\n" gives one line
    // and no empty one after it.
    if (*pchEnd == '\n') pchEnd++;
    txt_chlHardLines.Add(memNew<CHardLine>(CString(pchLine, INDEX(pchEnd - pchLine))));
    pchLine = pchEnd;
  }
  // An empty text never enters the loop, yet a text must keep at least one line.
  if (txt_chlHardLines.Count() == 0) txt_chlHardLines.Add(memNew<CHardLine>());

  txt_chlHardLines.ssa_ctGrowStep = ctOldStep;
  AddModification(1);
}

void CText::AttachMarkers() { AttachMarkersOfFile(IsInFile() ? GetFileName() : CString()); }

void CText::AttachMarkersOfFile(const CString &strFileName) {
  CTextLists &tl = Lists();
  std::lock_guard<std::mutex> lock(tl.tl_mx);
  // Cleared before the name is checked, so a text without a file ends with no markers.
  txt_ctmTextMarkers.Clear();
  if (strFileName.IsEmpty()) return;
  for (CTextMarker *ptm : tl.tl_ctmMarkers) {
    if (!ptm->tm_strFileName.EqualsNoCase(strFileName)) continue;
    ptm->tm_htxtText = this;
    txt_ctmTextMarkers.Add(ptm);
  }
}

void CText::ColorizeAll() {
  if (txt_ptcTextColorizer == nullptr) return;
  txt_ptcTextColorizer->Colorize(*this, 0, txt_chlHardLines.Count() - 1);
}

BOOL CText::IsEmpty() const {
  if (txt_chlHardLines.Count() == 0) return TRUE;
  // A single line holding just a line feed is not empty, because the line feed is part of
  // hl_strLine.
  return txt_chlHardLines.Count() == 1 && txt_chlHardLines[0]->hl_strLine.IsEmpty();
}

void CText::SetColorizer(CTextColorizer *ptc) {
  // Without this check, setting the current colouriser again would free it and then keep its
  // address.
  if (ptc == txt_ptcTextColorizer) return;
  ReleaseColorizer(txt_ptcTextColorizer);
  txt_ptcTextColorizer = ptc;
}

void txtRegisterMarker(CTextMarker *ptm) {
  if (ptm == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CTextLists &tl = Lists();
  std::lock_guard<std::mutex> lock(tl.tl_mx);
  if (tl.tl_ctmMarkers.GetIndex(ptm) >= 0) return;
  tl.tl_ctmMarkers.Add(ptm);
  CText *ptxt = ptm->tm_htxtText.Get();
  if (ptxt == nullptr) return;
  if (ptxt->txt_ctmTextMarkers.GetIndex(ptm) < 0) ptxt->txt_ctmTextMarkers.Add(ptm);
}

void txtUnregisterMarker(CTextMarker *ptm) {
  CTextLists &tl = Lists();
  std::lock_guard<std::mutex> lock(tl.tl_mx);
  if (ptm == nullptr || tl.tl_ctmMarkers.GetIndex(ptm) < 0) return;
  tl.tl_ctmMarkers.Remove(ptm);
  CText *ptxt = ptm->tm_htxtText.Get();
  if (ptxt != nullptr) RemoveIfPresent(ptxt->txt_ctmTextMarkers, ptm);
}

CDynamicContainer<CTextMarker> txtGetMarkers() {
  CTextLists &tl = Lists();
  std::lock_guard<std::mutex> lock(tl.tl_mx);
  // The copy is complete before the lock is released. It holds pointers only and does not keep the
  // markers alive.
  return tl.tl_ctmMarkers;
}

CDynamicContainer<CText> txtGetTexts() {
  CTextLists &tl = Lists();
  std::lock_guard<std::mutex> lock(tl.tl_mx);
  return tl.tl_ctxtTexts;
}

void txtRegisterTextType() { resRegisterResourceType("CText", "Text", "*.txt;*.ssc", "CText", "Text"); }

void txtUnregisterTextType() {
  resUnregisterResourceType("CText", "Text", "*.txt;*.ssc", "CText", "Text");
}
