#pragma once
// The canonical text of a macro program and the markers that the macro editor colours it by. Parsed
// statements and expressions write themselves back here; a marker covers the span of text one code segment
// produced and tells the editor its syntax colour and what may be completed at that place.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "engine/macro/MacroOwned.h"

#include <memory>
#include <string>
#include <vector>

class CDataType;
class CMacroSource;
class CMacroProgram;
class CVariant;

// Function flags: a function macros may call, and one that takes time (completion marks it with a clock).
inline constexpr ULONG MAC_FUNCTION_FLAG = 0x4000;
inline constexpr ULONG MAC_LATENT_FLAG = 0x8000;

// One entry of an editor completion list.
struct CMacroCompletionItem {
  CString mci_strShown;
  CString mci_strInserted;
  IDENT mci_idIcon;
};

class CMacroSourceMarker : public CObject {
  MD_DECLARE_CLASS(CMacroSourceMarker)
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
    MD_DECLARE_CLASS(Class)                                                                                    \
  public:                                                                                                      \
    Class() : CMacroSourceMarker(iAttribute) {}                                                                \
    const char *GetClassName() const override { return #Class; }                                               \
  };

MAC_SIMPLE_MARKER(CCommentSourceMarker, 1)
MAC_SIMPLE_MARKER(CStringSourceMarker, 7)
MAC_SIMPLE_MARKER(CStatementErrorMarker, 15)

class CStatementSourceMarker : public CMacroSourceMarker {
  MD_DECLARE_CLASS(CStatementSourceMarker)
public:
  CStatementSourceMarker() : CMacroSourceMarker(2) { msm_bDeleteEOL = TRUE; }
  const char *GetClassName() const override { return "CStatementSourceMarker"; }
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
};

class CBoolExpressionSourceMarker : public CMacroSourceMarker {
  MD_DECLARE_CLASS(CBoolExpressionSourceMarker)
public:
  CBoolExpressionSourceMarker() : CMacroSourceMarker(3) {}
  const char *GetClassName() const override { return "CBoolExpressionSourceMarker"; }
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
};

class CVarSourceMarker : public CMacroSourceMarker {
  MD_DECLARE_CLASS(CVarSourceMarker)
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
  MD_DECLARE_CLASS(CErrorVarSourceMarker)
public:
  CErrorVarSourceMarker() { msm_iSyntaxAttribute = 9; }
  explicit CErrorVarSourceMarker(IDENT idVar) : CVarSourceMarker(idVar) { msm_iSyntaxAttribute = 9; }
  const char *GetClassName() const override { return "CErrorVarSourceMarker"; }
};

// Markers that complete the functions or events of a class.
class CFunctionSourceMarker : public CMacroSourceMarker {
  MD_DECLARE_CLASS(CFunctionSourceMarker)
public:
  CDataType *fsm_pdtType = nullptr;
  CFunctionSourceMarker() : CMacroSourceMarker(10) {}
  const char *GetClassName() const override { return "CFunctionSourceMarker"; }
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
};

class CEventSourceMarker : public CMacroSourceMarker {
  MD_DECLARE_CLASS(CEventSourceMarker)
public:
  CDataType *esm_pdtType = nullptr;
  CEventSourceMarker() : CMacroSourceMarker(12) {}
  const char *GetClassName() const override { return "CEventSourceMarker"; }
  // The events the class and its bases declare: their "Event" hints, in order.
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
};

class CMacroProgramSourceMarker : public CMacroSourceMarker {
  MD_DECLARE_CLASS(CMacroProgramSourceMarker)
public:
  CMacroProgramSourceMarker() : CMacroSourceMarker(11) {}
  const char *GetClassName() const override { return "CMacroProgramSourceMarker"; }
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
};

// Completes the functions of the class that "This" refers to in the function being parsed.
class CThisHintSourceMarker : public CMacroSourceMarker {
  MD_DECLARE_CLASS(CThisHintSourceMarker)
public:
  CThisHintSourceMarker() : CMacroSourceMarker(13) {}
  const char *GetClassName() const override { return "CThisHintSourceMarker"; }
  void GetCompletionList(std::vector<CMacroCompletionItem> &aItems) const override;
};

class CObjectExpressionSourceMarker : public CMacroSourceMarker {
  MD_DECLARE_CLASS(CObjectExpressionSourceMarker)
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

// The short name of a macro class: what the editor's completion lists show for it; "" for none.
const char *macGetShortName(const CDataType *pdt);

struct CMSHintedVar {
  MD_DECLARE_STRUCT(CMSHintedVar)
public:
  CString mshv_strSource;
  IDENT mshv_idHintedDataType;
};

class CMacroSource {
  MD_DECLARE_STRUCT(CMacroSource)
public:
  CString msrc_strSource;
  INDEX msrc_iCurrentLine = 0;
  INDEX msrc_iCurrentCharInLine = 0;
  INDEX msrc_iCurrentIndentation = 0;
  CMacroOwnedList<CMacroSourceMarker> msrc_cmsmMarkers;
  BOOL msrc_bNewLine = FALSE;
  CStaticStackArray<CMSHintedVar> msrc_ahvHintedVars;
  CMacroProgramEditInterface *msrc_pmpeiEditInterface = nullptr; // not owned
  CMacroProgram *msrc_pmpOwner = nullptr;
  // Between BeginWrite and EndWrite the text gathers here and msrc_strSource takes it once at the end: the
  // engine string keeps no spare room, so appending to it piece by piece copies the whole text every time.
  std::string msrc_strPending;
  BOOL msrc_bWriting = FALSE;

  void Clear();
  // A whole write-back: clears the source, and EndWrite makes the gathered text msrc_strSource.
  void BeginWrite();
  void EndWrite();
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
  // Bytes as they are, to the pending text while writing, else to msrc_strSource; no line counting.
  void AppendText(const char *str, INDEX ctBytes);

  void ClearHintedVars() { msrc_ahvHintedVars.Clear(); }
  void AddHintedVar(const CString &strName);
  void SetHintedVarType(const CString &strName, IDENT idType);
  CDataType *GetHintedVarType(const CString &strName) const;
  BOOL HasHintedVarType(const CString &strName) const { return GetHintedVarType(strName) != nullptr; }
};
