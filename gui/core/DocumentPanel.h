#pragma once
// The node class of document panels and their interface. The editor's panels derive from it; the GUI core
// tells a panel when it becomes the current document and when it stops being it (the stack of temporarily
// current documents, guiPushActiveDocument).

#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

class CBaseEditor;

class CDocumentPanel : public CGuiNode {
  MD_DECLARE_CLASS(CDocumentPanel)
public:
  virtual void OnBecomeCurrent() {}
  virtual void OnCeaseCurrent() {}
  // The editor the panel has made current (the editor framework's panels answer); none here.
  virtual CBaseEditor *GetCurrentEditor() { return nullptr; }
};

class IDocumentPanel : public IGuiNode {
  MD_DECLARE_CLASS(IDocumentPanel)
public:
  // The panel behind the interface, or null (reported) when it is none.
  CDocumentPanel *GetPanel();
};
