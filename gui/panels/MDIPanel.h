#pragma once
// The MDI panel ("Panel.MDI"): the document area of an editor. Its children are document panels that behave as
// overlapping child windows through the shift manager the panel carries; the panel adds the commands that
// arrange them, browsing with Ctrl+Tab (Tab again while Ctrl stays down steps on, releasing Ctrl or Escape
// ends it), a double click on the empty area that asks for a document to open, and the save question before
// all documents or the application close.
//
//   IMDIPanel *pimdi = guiCreateMDIPanel(guiGetNodeInterface(pgnFrame), rcArea, IDENT("MDI"));
//   guiSetMDIPanel(pimdi);                      // what guiGetMDIPanel hands the editor from now on
//   guiSetAllowCloseAllDocumentsHook(&pfAsk);   // the editor's save question
//
// The interface operations report a null or foreign interface once per call site and do nothing.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/NodeRect.h"
#include "gui/dialogs/Panel.h"

class IMDIPanel : public IBasePanel {
  MD_DECLARE_CLASS(IMDIPanel)
public:
  // Appends the interfaces of the panel's document panels in child order (index 0 is the front one). The
  // document layer defines their interface class, which derives from IBasePanel; GetDocuments hands them out
  // typed where that class is known.
  void GetDocumentPanels(CStaticStackArray<IBasePanel *> &apidp);
  template <class TDocument> void GetDocuments(CStaticStackArray<TDocument *> &apidp) {
    CStaticStackArray<IBasePanel *> apbp;
    GetDocumentPanels(apbp);
    for (INDEX i = 0; i < apbp.Count(); i++) {
      if (guiIsOfClass(apbp[i], TDocument::mdGetStaticType())) apidp.Push(static_cast<TDocument *>(apbp[i]));
    }
  }
  // Each document panel's current editor steps aside, and back; the editor brackets its modal save question
  // with them.
  void SuspendDocumentEditors();
  void ResumeDocumentEditors();
};

class CMDIPanel2 : public CPanel {
  MD_DECLARE_CLASS(CMDIPanel2)
public:
  // "Message.AllowClose" asks the save question; the rest is a panel's.
  INDEX HandleMessage(IDENT idMessage) override;
  // Below the other children of its parent.
  INDEX GetPriority() override { return 2000; }
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;

  // The children that are shift clients and document panels with a panel's interface, in child order.
  void GetDocumentPanels(CStaticStackArray<IBasePanel *> &apidp);
  // Starts a browse (iDirection 1 forward, else backward) and makes its first step; FALSE, changing nothing,
  // while any capture is active or with fewer than two documents.
  BOOL Browse(INDEX iDirection);
  void BrowseStep(INDEX iDirection);
  void EndBrowse();
  // Non-overlapping tiles of the documents (iOrientation 0 or 1).
  void TileDocuments(INDEX iOrientation);
  // After the save question, every document from the last to the first; nothing when it is cancelled.
  void CloseAllDocuments();
};

// The editor's save question over the changed documents: TRUE to go on (saved or discarded), FALSE when the
// user cancels. Without a hook there is nothing to ask about and the answer is TRUE. Returns the previous hook.
using FAllowCloseAllDocuments = BOOL (*)();
FAllowCloseAllDocuments guiSetAllowCloseAllDocumentsHook(FAllowCloseAllDocuments pfHook);
BOOL guiAskToCloseAllDocuments();

// The application's MDI panel; null until one is set, and once it is gone.
IMDIPanel *guiGetMDIPanel();
void guiSetMDIPanel(IMDIPanel *pimdi);
// A new MDI panel under the parent; null (reported) when the kind gives none.
IMDIPanel *guiCreateMDIPanel(IGuiNode *pinParent, const CGNodeRect &rc, IDENT idIdentifier);
void guiRegisterMDIPanelKind();
