#pragma once
// The tools holder: the object that carries an editor's tools handler (CBaseEditor::GetToolsHolder). The base
// editor tells it when the editor becomes current or primary and when the editor goes away; the holder passes
// that on to its handler. A concrete editor keeps one (or a derived one, which may also show the tools'
// property sheet) and hands it out from GetToolsHolder.

#include "core/base/Types.h"
#include "editor/ToolsHandler.h"

class CToolsHolder {
public:
  CToolsHandler tho_thHandler;
  ULONG tho_ulFlags = 0; // THF_CURRENT while the editor is current
  static constexpr ULONG THF_CURRENT = 1;

  CToolsHolder() = default;
  virtual ~CToolsHolder() = default;
  CToolsHolder(const CToolsHolder &) = delete;
  CToolsHolder &operator=(const CToolsHolder &) = delete;

  virtual CToolsHandler *GetToolsHandler() { return &tho_thHandler; }
  // Marks itself current, tells OnEditorCurrent and switches on the lead tool and then every modifier tool
  // that is not on yet; UnsetCurrent clears the mark, tells OnEditorNotCurrent and switches them off.
  virtual void SetCurrent();
  virtual void UnsetCurrent();
  // OnEditorPrimary, then the property sheet becomes accessible; UnsetPrimary blocks it again and then tells
  // OnEditorNotPrimary.
  virtual void SetPrimary();
  virtual void UnsetPrimary();
  // The editor goes away: a current holder switches its tools off.
  virtual void Release();
  BOOL IsCurrent() const { return (tho_ulFlags & THF_CURRENT) != 0 ? TRUE : FALSE; }

  // What a holder of a concrete editor adds to each change of its editor's standing; nothing here.
  virtual void OnEditorCurrent() {}
  virtual void OnEditorNotCurrent() {}
  virtual void OnEditorPrimary() {}
  virtual void OnEditorNotPrimary() {}
};

// The current editor's tools holder; null without a current editor or when it has none.
CToolsHolder *guiGetCurrentToolsHolder();
// The tool state of the active editor, which the views' tool dispatch reaches; null without one.
inline CToolsHolder *edGetActiveEditorTools() { return guiGetCurrentToolsHolder(); }
