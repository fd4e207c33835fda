#include "engine/macro/MacroSource.h"

#include "engine/macro/MacroCode.h"
#include "engine/macro/MacroProgram.h"

#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"

#include <memory>

void CMacroSource::Clear() {
  msrc_strSource.Clear();
  msrc_cmsmMarkers.clear();
  msrc_ahvHintedVars.clear();
  msrc_iCurrentLine = 0;
  msrc_iCurrentCharInLine = 0;
  msrc_iCurrentIndentation = 0;
  msrc_bNewLine = FALSE;
}

void CMacroSource::Append(const CString &strText) {
  // Line breaks come only from NewLine, so the line counter stays true.
  CString strCopy = strText;
  strCopy.ReplaceSubstr("\n", "");
  if (msrc_bNewLine) {
    msrc_bNewLine = FALSE;
    auto *pmsm = new CStatementSourceMarker;
    pmsm->msm_iStartLine = msrc_iCurrentLine;
    pmsm->msm_iStartPos = msrc_iCurrentCharInLine;
    if (msrc_iCurrentIndentation > 0) msrc_strSource += CString(msrc_iCurrentIndentation, ' ').ConstData();
    msrc_iCurrentCharInLine += msrc_iCurrentIndentation > 0 ? msrc_iCurrentIndentation : 0;
    pmsm->msm_iEndLine = msrc_iCurrentLine;
    pmsm->msm_iEndPos = msrc_iCurrentCharInLine - 1;
    AddMarker(pmsm);
  }
  msrc_strSource += strCopy.ConstData();
  msrc_iCurrentCharInLine += strCopy.Length();
}

void CMacroSource::NewLine() {
  msrc_strSource += "\n";
  msrc_iCurrentLine++;
  msrc_iCurrentCharInLine = 0;
  msrc_bNewLine = TRUE;
}

void CMacroSource::BeginMarker(CMacroSourceMarker &msm) const {
  msm.msm_iStartLine = msrc_iCurrentLine;
  msm.msm_iStartPos = msrc_bNewLine ? msrc_iCurrentIndentation : msrc_iCurrentCharInLine;
}

void CMacroSource::EndMarker(CMacroSourceMarker &msm) const {
  msm.msm_iEndLine = msrc_iCurrentLine;
  msm.msm_iEndPos = msrc_iCurrentCharInLine - 1;
}

void CMacroSource::AddMarker(CMacroSourceMarker *pmsm) {
  pmsm->msm_pmsrcOwner = this;
  msrc_cmsmMarkers.emplace_back(pmsm);
}

void CMacroSource::AppendMarked(CMacroSourceMarker *pmsm, const CString &strText) {
  std::unique_ptr<CMacroSourceMarker> pKeep(pmsm);
  BeginMarker(*pmsm);
  Append(strText);
  EndMarker(*pmsm);
  AddMarker(pKeep.release());
}

void CMacroSource::AddHintedVar(const CString &strName) {
  for (const CMSHintedVar &hv : msrc_ahvHintedVars) {
    if (hv.mshv_strSource.EqualsNoCase(strName)) return;
  }
  msrc_ahvHintedVars.push_back({strName, IDENT()});
}

void CMacroSource::SetHintedVarType(const CString &strName, IDENT idType) {
  for (CMSHintedVar &hv : msrc_ahvHintedVars) {
    if (hv.mshv_strSource.EqualsNoCase(strName)) hv.mshv_idHintedDataType = idType;
  }
}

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
  CVarSourceMarker msmVars;
  msmVars.msm_pmsrcOwner = msm_pmsrcOwner;
  msmVars.GetCompletionList(aItems);
}

namespace {

// The statement and condition kinds the editor offers, with the text it inserts.
template <class T> void AddTemplate(std::vector<CMacroCompletionItem> &aItems, const char *strShown) {
  T obj;
  CString strTemplate = obj.GetTemplate();
  aItems.push_back({strShown, strTemplate.IsEmpty() ? CString(strShown) : strTemplate, IDENT()});
}

} // namespace

void CStatementSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  aItems.clear();
  AddTemplate<CMacroStatementComment>(aItems, "Comment");
  AddTemplate<CMacroStatementRunMacro>(aItems, "Run");
  AddTemplate<CMacroStatementRunAsyncMacro>(aItems, "RunAsync");
  AddTemplate<CObjectActionStatement>(aItems, "Action");
  AddTemplate<CObjectActionAsyncStatement>(aItems, "ActionAsync");
  AddTemplate<CMacroStatementWait>(aItems, "Wait");
  AddTemplate<CMacroStatementNotify>(aItems, "Send event");
  AddTemplate<CMacroStatementPrint>(aItems, "Print");
  AddTemplate<CMacroStatementIf>(aItems, "If");
  AddTemplate<CMacroStatementForeach>(aItems, "foreach");
  AddTemplate<CMacroStatementFor>(aItems, "for");
  AddTemplate<CMacroStatementBreak>(aItems, "Break");
  AddTemplate<CMacroStatementExitThread>(aItems, "ExitThread");
  AddTemplate<CMacroStatementExitAllThreads>(aItems, "ExitAllThreads");
  AddTemplate<CVarTypeHintStatement>(aItems, "Var Type Hint");
  AddTemplate<CVarAssignmentStatement>(aItems, "Var =");
}

void CBoolExpressionSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  aItems.clear();
  AddTemplate<CAndBoolMacroExpression>(aItems, "? And ?");
  AddTemplate<CAndThenBoolMacroExpression>(aItems, "? And then ?");
  AddTemplate<COrBoolMacroExpression>(aItems, "? Or ?");
  AddTemplate<CNotBoolMacroExpression>(aItems, "Not ?");
  AddTemplate<CTrueMacroExpression>(aItems, "TRUE");
  AddTemplate<CFalseMacroExpression>(aItems, "FALSE");
  AddTemplate<CTimeMacroExpression>(aItems, "? sec");
  AddTemplate<CCounterMacroExpression>(aItems, "? times ?");
  AddTemplate<COnceMacroExpression>(aItems, "once ?");
  AddTemplate<CEveryMacroExpression>(aItems, "every ? times ?");
  AddTemplate<CEventBoolExpression>(aItems, "event Object.Event");
  AddTemplate<CObjectAdapterBoolExpression>(aItems, "Object");
}

void CMacroProgramSourceMarker::GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const {
  aItems.clear();
  if (msm_pmsrcOwner == nullptr || msm_pmsrcOwner->msrc_pmpOwner == nullptr) return;
  for (const auto &pmf : msm_pmsrcOwner->msrc_pmpOwner->mp_cmfFunctions) {
    if (!pmf->IsRealFunction()) continue;
    const char *strName = pmf->mf_idName.ConstData();
    aItems.push_back({strName, strName, IDENT()});
  }
}
