#pragma once
// The canonical text of a macro program and the markers that the macro editor colours it by. Parsed
// statements and expressions write themselves back here; a marker covers the span of text one code segment
// produced and tells the editor its syntax colour and what may be completed at that place.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Ident.h"

#include <memory>
#include <vector>

class CDataType;
class CMacroSource;
class CMacroProgram;
class CVariant;

// One entry of an editor completion list.
struct CMacroCompletionItem {
  CString mci_strShown;
  CString mci_strInserted;
  IDENT mci_idIcon;
};

class CMacroSourceMarker {
public:
  INDEX msm_iStartLine = 0;
  INDEX msm_iEndLine = 0;
  INDEX msm_iStartPos = 0;
  INDEX msm_iEndPos = -1;
  INDEX msm_iSyntaxAttribute = -1;
  BOOL msm_bDeleteEOL = FALSE;
  CMacroSource *msm_pmsrcOwner = nullptr;

  CMacroSourceMarker() = default;
  explicit CMacroSourceMarker(INDEX iAttribute) : msm_iSyntaxAttribute(iAttribute) {}
  virtual ~CMacroSourceMarker() = default;
  virtual INDEX GetSyntaxAttribute() const { return msm_iSyntaxAttribute; }
  virtual void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const { aItems.clear(); }
  virtual IDENT GetIdentifier() const { return IDENT(); }
  // The class name, for tests and diagnostics.
  virtual const char *GetClassName() const { return "CMacroSourceMarker"; }
};

#define MAC_SIMPLE_MARKER(Class, iAttribute)                                                                   \
  class Class : public CMacroSourceMarker {                                                                    \
  public:                                                                                                      \
    Class() : CMacroSourceMarker(iAttribute) {}                                                                \
    const char *GetClassName() const override { return #Class; }                                               \
  };

MAC_SIMPLE_MARKER(CCommentSourceMarker, 1)
MAC_SIMPLE_MARKER(CStringSourceMarker, 7)
MAC_SIMPLE_MARKER(CStatementErrorMarker, 15)

class CStatementSourceMarker : public CMacroSourceMarker {
public:
  CStatementSourceMarker() : CMacroSourceMarker(2) { msm_bDeleteEOL = TRUE; }
  const char *GetClassName() const override { return "CStatementSourceMarker"; }
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
};

class CBoolExpressionSourceMarker : public CMacroSourceMarker {
public:
  CBoolExpressionSourceMarker() : CMacroSourceMarker(3) {}
  const char *GetClassName() const override { return "CBoolExpressionSourceMarker"; }
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
};

class CVarSourceMarker : public CMacroSourceMarker {
public:
  IDENT vsm_idVar;
  CVarSourceMarker() : CMacroSourceMarker(8) {}
  explicit CVarSourceMarker(IDENT idVar) : CMacroSourceMarker(8), vsm_idVar(idVar) {}
  const char *GetClassName() const override { return "CVarSourceMarker"; }
  INDEX GetSyntaxAttribute() const override;
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
  IDENT GetIdentifier() const override { return vsm_idVar; }
};

class CErrorVarSourceMarker : public CVarSourceMarker {
public:
  CErrorVarSourceMarker() { msm_iSyntaxAttribute = 9; }
  explicit CErrorVarSourceMarker(IDENT idVar) : CVarSourceMarker(idVar) { msm_iSyntaxAttribute = 9; }
  const char *GetClassName() const override { return "CErrorVarSourceMarker"; }
};

// Markers that complete the functions or events of a class.
class CFunctionSourceMarker : public CMacroSourceMarker {
public:
  CDataType *fsm_pdtType = nullptr;
  CFunctionSourceMarker() : CMacroSourceMarker(10) {}
  const char *GetClassName() const override { return "CFunctionSourceMarker"; }
};

class CEventSourceMarker : public CMacroSourceMarker {
public:
  CDataType *esm_pdtType = nullptr;
  CEventSourceMarker() : CMacroSourceMarker(12) {}
  const char *GetClassName() const override { return "CEventSourceMarker"; }
};

class CMacroProgramSourceMarker : public CMacroSourceMarker {
public:
  CMacroProgramSourceMarker() : CMacroSourceMarker(11) {}
  const char *GetClassName() const override { return "CMacroProgramSourceMarker"; }
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
};

MAC_SIMPLE_MARKER(CThisHintSourceMarker, 13)

class CObjectExpressionSourceMarker : public CMacroSourceMarker {
public:
  CObjectExpressionSourceMarker() : CMacroSourceMarker(14) {}
  const char *GetClassName() const override { return "CObjectExpressionSourceMarker"; }
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
  IDENT GetIdentifier() const override { return IDENT("?"); }
};

#undef MAC_SIMPLE_MARKER

// What an editing host may attach to a source to answer questions about the variables it knows. With none
// attached every query answers false or null and the setters do nothing.
class CMacroProgramEditInterface {
public:
  virtual ~CMacroProgramEditInterface() = default;
  virtual void SetVariableValue(IDENT idName, const CVariant &vnt) = 0;
  virtual void SetVariableType(IDENT idName, CDataType *pdt) = 0;
  virtual CDataType *GetVariableType(IDENT idName) = 0;
  virtual BOOL HasVariable(IDENT idName) = 0;
  virtual BOOL IsVariableMarked(IDENT idName) = 0;
  virtual BOOL IsVariableValid(IDENT idName) = 0;
  // Whether the host's selection is active (markers of marked variables then take the marked colour).
  virtual BOOL IsSelectionActive() = 0;
};

struct CMSHintedVar {
  CString mshv_strSource;
  IDENT mshv_idHintedDataType;
};

class CMacroSource {
public:
  CString msrc_strSource;
  INDEX msrc_iCurrentLine = 0;
  INDEX msrc_iCurrentCharInLine = 0;
  INDEX msrc_iCurrentIndentation = 0;
  std::vector<std::unique_ptr<CMacroSourceMarker>> msrc_cmsmMarkers;
  BOOL msrc_bNewLine = FALSE;
  std::vector<CMSHintedVar> msrc_ahvHintedVars;
  CMacroProgramEditInterface *msrc_pmpeiEditInterface = nullptr; // not owned
  CMacroProgram *msrc_pmpOwner = nullptr;

  void Clear();
  void Append(const CString &strText);
  void NewLine();
  void Indent() { msrc_iCurrentIndentation += 2; }
  void Unindent() { msrc_iCurrentIndentation -= 2; }
  void BeginMarker(CMacroSourceMarker &msm) const;
  void EndMarker(CMacroSourceMarker &msm) const;
  // Takes ownership.
  void AddMarker(CMacroSourceMarker *pmsm);
  // Create-begin-append-end-add in one step.
  void AppendMarked(CMacroSourceMarker *pmsm, const CString &strText);

  void ClearHintedVars() { msrc_ahvHintedVars.clear(); }
  void AddHintedVar(const CString &strName);
  void SetHintedVarType(const CString &strName, IDENT idType);
  CDataType *GetHintedVarType(const CString &strName) const;
  BOOL HasHintedVarType(const CString &strName) const { return GetHintedVarType(strName) != nullptr; }
};
