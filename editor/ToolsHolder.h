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
  BOOL tho_bCurrent = FALSE; // the editor is current

  CToolsHolder() = default;
  virtual ~CToolsHolder() = default;
  CToolsHolder(const CToolsHolder &) = delete;
  CToolsHolder &operator=(const CToolsHolder &) = delete;

  virtual CToolsHandler *GetToolsHandler() { return &tho_thHandler; }
  // Marks itself current and switches the tools on; UnsetCurrent the reverse.
  virtual void SetCurrent();
  virtual void UnsetCurrent();
  // The property sheet becomes accessible; UnsetPrimary blocks it again.
  virtual void SetPrimary();
  virtual void UnsetPrimary();
  // The editor goes away: a current holder switches its tools off.
  virtual void Release();
};

// The current editor's tools holder; null without a current editor or when it has none.
CToolsHolder *guiGetCurrentToolsHolder();
