/*
 * Gathers the canonical text of a macro program together with markers for the spans that the
 * editor colours and completes. A full write-back runs from BeginWrite to EndWrite: Append,
 * NewLine and AppendMarked add text, while the line, column and indentation counters give each
 * marker its span. AddMarker links a marker to its source, through which completion later reaches
 * the hinted variables, the edit interface and the owning program. The completion functions
 * rebuild their list from scratch, out of registered classes, flagged functions, event hints or
 * the program's functions.
 */
#include "engine/macro/MacroSource.h"

#include "engine/macro/MacroCode.h"
#include "engine/macro/MacroParse.h"
#include "engine/macro/MacroProgram.h"

#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"

#include <memory>

// Also drops the markers and the hinted variables, but keeps the owner, the edit interface and the
// writing flag.
void CMacroSource::Clear() {
  msrc_strSource.Clear();
  msrc_strPending.clear();
  msrc_cmsmMarkers.clear();
  msrc_ahvHintedVars.Clear();
  msrc_iCurrentLine = 0;
  msrc_iCurrentCharInLine = 0;
  msrc_iCurrentIndentation = 0;
  msrc_bNewLine = FALSE;
}

void CMacroSource::BeginWrite() {
  Clear();
  msrc_bWriting = TRUE;
}

// Does nothing without a BeginWrite before it, so a stray call cannot replace the source with
// empty pending text. Until this runs, msrc_strSource stays empty during a write-back.
void CMacroSource::EndWrite() {
  if (!msrc_bWriting) return;
  msrc_bWriting = FALSE;
  msrc_strSource = msrc_strPending.c_str();
  msrc_strPending = std::string();
}

void CMacroSource::AppendText(const char *str, INDEX ctBytes) {
  if (ctBytes <= 0) return;
  if (msrc_bWriting) {
    msrc_strPending.append(str, size_t(ctBytes));
  } else {
    // The bytes need not end in a zero, so a string of exactly ctBytes is built first.
    msrc_strSource += CString(str, ctBytes).ConstData();
  }
}

void CMacroSource::Append(const CString &strText) {
  // Indentation is put off until the first text of a line, so a changed indentation still applies
  // to a line already begun by NewLine. The indent gets a statement marker of its own: with an
  // indentation of 4 it covers columns 0 to 3, with 0 it is empty (0 to -1).
  if (msrc_bNewLine) {
    msrc_bNewLine = FALSE;
    auto *pmsm = memNew<CStatementSourceMarker>();
    pmsm->msm_iStartLine = msrc_iCurrentLine;
    pmsm->msm_iStartPos = msrc_iCurrentCharInLine;
    if (msrc_iCurrentIndentation > 0) {
      const std::string strIndent(size_t(msrc_iCurrentIndentation), ' ');
      AppendText(strIndent.data(), msrc_iCurrentIndentation);
      msrc_iCurrentCharInLine += msrc_iCurrentIndentation;
    }
    pmsm->msm_iEndLine = msrc_iCurrentLine;
    pmsm->msm_iEndPos = msrc_iCurrentCharInLine - 1;
    AddMarker(pmsm);
  }
  // Line breaks come only from NewLine, so the line counter stays true.
  const char *str = strText.ConstData();
  // Line breaks inside the text are dropped and not counted: "ab\ncd" adds "abcd" and moves the
  // column by 4.
  INDEX ctAppended = 0;
  for (const char *pch = str;; pch++) {
    if (*pch != '\n' && *pch != 0) continue;
    AppendText(str, INDEX(pch - str));
    ctAppended += INDEX(pch - str);
    if (*pch == 0) break;
    str = pch + 1;
  }
  msrc_iCurrentCharInLine += ctAppended;
}

void CMacroSource::NewLine() {
  AppendText("\n", 1);
  msrc_iCurrentLine++;
  msrc_iCurrentCharInLine = 0;
  msrc_bNewLine = TRUE;
}

void CMacroSource::BeginMarker(CMacroSourceMarker &msm) const {
  msm.msm_iStartLine = msrc_iCurrentLine;
  // After NewLine the indent is not written yet and the column is still 0, so the start is taken
  // from the indentation that Append is about to write.
  msm.msm_iStartPos = msrc_bNewLine ? msrc_iCurrentIndentation : msrc_iCurrentCharInLine;
}

void CMacroSource::EndMarker(CMacroSourceMarker &msm) const {
  msm.msm_iEndLine = msrc_iCurrentLine;
  // End positions are inclusive: "Wait" written at column 4 spans 4 to 7, and an empty text ends
  // one before its start.
  msm.msm_iEndPos = msrc_iCurrentCharInLine - 1;
}

void CMacroSource::AddMarker(CMacroSourceMarker *pmsm) {
  pmsm->msm_pmsrcOwner = this;
  msrc_cmsmMarkers.emplace_back(pmsm);
}

void CMacroSource::AppendMarked(CMacroSourceMarker *pmsm, const CString &strText) {
  // Holds the marker until AddMarker takes it over, so an exception while appending does not leak
  // it.
  CMacroOwned<CMacroSourceMarker> pKeep(pmsm);
  BeginMarker(*pmsm);
  Append(strText);
  EndMarker(*pmsm);
  AddMarker(pKeep.release());
}

// Names compare without case. A name already present keeps its entry and its type; a new one
// starts with an empty type.
void CMacroSource::AddHintedVar(const CString &strName) {
  for (const CMSHintedVar &hv : msrc_ahvHintedVars) {
    if (hv.mshv_strSource.EqualsNoCase(strName)) return;
  }
  msrc_ahvHintedVars.Push(CMSHintedVar{strName, IDENT()});
}

// A name that was not added before is ignored, so AddHintedVar has to come first.
void CMacroSource::SetHintedVarType(const CString &strName, IDENT idType) {
  for (CMSHintedVar &hv : msrc_ahvHintedVars) {
    if (hv.mshv_strSource.EqualsNoCase(strName)) hv.mshv_idHintedDataType = idType;
  }
}

// Null means either an unknown name or a name whose type has not been set.
CDataType *CMacroSource::GetHintedVarType(const CString &strName) const {
  for (const CMSHintedVar &hv : msrc_ahvHintedVars) {
    if (hv.mshv_strSource.EqualsNoCase(strName)) {
      return hv.mshv_idHintedDataType.IsEmpty() ? nullptr : mdtFindType(hv.mshv_idHintedDataType);
    }
  }
  return nullptr;
}

INDEX CVarSourceMarker::GetSyntaxAttribute() const {
  CMacroProgramEditInterface *pmpei = msm_pmsrcOwner != nullptr ? msm_pmsrcOwner->msrc_pmpeiEditInterface : nullptr;
  // A marked variable takes colour 16 only while the host's selection is active; otherwise the
  // marker's own colour stands, 8 for a plain variable or 9 for an error one.
  if (pmpei != nullptr && pmpei->IsSelectionActive() && pmpei->IsVariableMarked(vsm_idVar)) return 16;
  return msm_iSyntaxAttribute;
}

void CVarSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  aItems.clear();
  aItems.push_back({"This", "This", IDENT()});
  aItems.push_back({"NULL", "NULL", IDENT()});
  if (msm_pmsrcOwner == nullptr) return;
  for (const CMSHintedVar &hv : msm_pmsrcOwner->msrc_ahvHintedVars) {
    aItems.push_back({hv.mshv_strSource, hv.mshv_strSource, IDENT()});
  }
}

void CObjectExpressionSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  // A temporary variable marker with the same owner supplies the list, so both kinds of place
  // offer the same entries.
  CVarSourceMarker msmVars;
  msmVars.msm_pmsrcOwner = msm_pmsrcOwner;
  msmVars.GetCompletionList(aItems);
}

namespace {

// The classes the editor offers at a place: every creatable class derived from the place's base class that
// has a short name, shown by it and inserting its template (a temporary object is asked for it).
void AddClassesOf(CDataType *pdtBase, std::vector<CMacroCompletionItem> &aItems) {
  aItems.clear();
  if (pdtBase == nullptr) return;
  // The array belongs to this function and is deleted at the end; the types in it do not.
  CStaticStackArray<CDataType *> *papdt = mdtGetCreatableDerivedTypes(pdtBase);
  for (CDataType *pdt : *papdt) {
    const char *strShort = macGetShortName(pdt);
    if (!pdt->IsStruct() || strShort[0] == 0) continue;
    const CMetaPointer mp = mdtNewObject(CTypePtr(pdt));
    if (mp.mp_pObject == nullptr) continue;
    // Every macro class starts with its CObject part.
    CObject *pob = static_cast<CObject *>(mp.mp_pObject);
    auto *pmcs = dynamic_cast<CMacroCodeSegment *>(pob);
    const CString strTemplate = pmcs != nullptr ? pmcs->GetTemplate() : CString();
    // A class without a template, or one that is not a code segment, inserts its short name.
    aItems.push_back({strShort, strTemplate.IsEmpty() ? CString(strShort) : strTemplate, IDENT()});
    memDeleteObject(pob);
  }
  memDelete(papdt);
}

BOOL HasItem(const std::vector<CMacroCompletionItem> &aItems, const CString &strText) {
  for (const CMacroCompletionItem &mci : aItems) {
    if (mci.mci_strShown.EqualsNoCase(strText)) return TRUE;
  }
  return FALSE;
}

// The functions a macro may call on a class: those flagged for macros (0x4000) or as latent (0x8000), of
// the class and then of each base; a derived class's function hides a base's of the same text.
void AddFunctionsOf(CDataType *pdt, std::vector<CMacroCompletionItem> &aItems) {
  aItems.clear();
  for (CDataType_Struct *pdts = pdt != nullptr ? pdt->AsStruct() : nullptr; pdts != nullptr;
       pdts = pdts->GetBase()) {
    for (INDEX iFunction = 0; iFunction < pdts->dst_ctFunctions; iFunction++) {
      CDataType *pdtFunction = pdts->dst_ptpFunctions[iFunction].GetType();
      if (pdtFunction == nullptr || pdtFunction->dt_eKind != DTT_FUNCTION) continue;
      if ((pdtFunction->dt_ulFlags & (MAC_FUNCTION_FLAG | MAC_LATENT_FLAG)) == 0) continue;
      auto *pdtf = static_cast<CDataType_Function *>(pdtFunction);
      // Arguments are stored last first.
      CString strText = CString(pdtf->GetNameText()) + "(";
      // With two arguments, index 1 is the first and index 0 the last, so counting down restores
      // the written order and the comma follows every argument but index 0.
      for (INDEX iArgument = pdtf->df_ctArguments - 1; iArgument >= 0; iArgument--) {
        const CDataType_FunctionArgument &fa = pdtf->df_pArguments[iArgument];
        CDataType *pdtArgument = fa.fa_tpType.GetType();
        strText += CString(pdtArgument != nullptr ? pdtArgument->GetNameText() : "") + " " + fa.fa_strName;
        if (iArgument > 0) strText += ", ";
      }
      strText += ")";
      // The whole text is compared, arguments included, so functions of one name with different
      // arguments are both listed.
      if (HasItem(aItems, strText)) continue;
      const BOOL bLatent = (pdtFunction->dt_ulFlags & MAC_LATENT_FLAG) != 0;
      aItems.push_back({strText, strText, bLatent ? IDENT("Icon.Clock") : IDENT()});
    }
  }
}

} // namespace

void CStatementSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  AddClassesOf(CMacroStatement::md_pdtClassType, aItems);
}

void CBoolExpressionSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  AddClassesOf(CBoolMacroExpression::md_pdtClassType, aItems);
}

void CFunctionSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  AddFunctionsOf(fsm_pdtType, aItems);
}

// The class is asked for at the moment of the call, so the list follows the current hint class and
// not one stored in the marker.
void CThisHintSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  AddFunctionsOf(macGetHintClass(), aItems);
}

void CEventSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  aItems.clear();
  // An abstract class offers no events, not even those of its bases.
  if (esm_pdtType == nullptr || mdtIsAbstract(esm_pdtType)) return;
  for (CDataType_Struct *pdts = esm_pdtType->AsStruct(); pdts != nullptr; pdts = pdts->GetBase()) {
    for (INDEX iHint = 0; iHint < pdts->dst_ctHints; iHint++) {
      const CDataType_Hint &h = pdts->dst_pHints[iHint];
      if (h.h_strName.EqualsNoCase("Event")) aItems.push_back({h.h_strValue, h.h_strValue, IDENT()});
    }
  }
}

void CMacroProgramSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  aItems.clear();
  if (msm_pmsrcOwner == nullptr || msm_pmsrcOwner->msrc_pmpOwner == nullptr) return;
  for (const auto &pmf : msm_pmsrcOwner->msrc_pmpOwner->mp_cmfFunctions) {
    // Kept comments, blank lines and unparsable text sit in the same list and are passed over.
    if (!pmf->IsRealFunction()) continue;
    const char *strName = pmf->mf_idName.ConstData();
    aItems.push_back({strName, strName, IDENT()});
  }
}
