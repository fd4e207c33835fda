#pragma once
// The command list: the commands of the handlers that the router tree reaches ("Active commands") and of
// every registered handler ("All commands") with their shortcuts and descriptions, and a result list that
// answers which commands contain a typed text and which commands a pressed key combination fires. The trees
// are filled once, when the dialog opens.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/core/Captures.h"
#include "gui/core/DataSource.h"
#include "gui/dialogs/Dialog.h"

class CCommandHandler;
class CCommandListDlg;
class CCommandRouter;
class CTreeGridControl;
class CTreeGridNode;
class ITabControl;

// While the shortcut box is active, every key goes here: a press becomes the key combination searched for.
class CCommandListKeyboardCapture : public CKeyboardCapture {
  MD_DECLARE_CLASS(CCommandListKeyboardCapture)
public:
  CCommandListDlg *clkc_pcldDialog = nullptr;

  INDEX OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  void OnCaptureReleased() override;
};

// The one object of the "Ignore modifiers" box's source: the dialog's flag.
class CCommandListFlagSource : public CDataSource {
public:
  BOOL *clfs_pbFlag = nullptr;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX i) override;
};

class CCommandListDlg : public CDialog {
  MD_DECLARE_CLASS(CCommandListDlg)
public:
  ITabControl *cld_pitcTabs = nullptr;
  CBaseControl *cld_pbcShortcutBox = nullptr;
  CBaseControl *cld_pbcCommandBox = nullptr;
  CTreeGridControl *cld_ptgcActive = nullptr;
  CTreeGridControl *cld_ptgcAll = nullptr;
  CTreeGridControl *cld_ptgcResult = nullptr;
  CCommandListKeyboardCapture *cld_pclkcCapture = nullptr;
  BOOL cld_bIgnoreModifiers = FALSE;
  CCommandListFlagSource cld_clfsFlag;

  CCommandListDlg();
  ~CCommandListDlg() override;

  BOOL CreateControls() override;
  BOOL OnHostTerminate() override;

  // Fills the tree from the router down: each handler the routers yield, depth first.
  void FillFromRouter(CTreeGridControl *ptgc, CCommandRouter *pcr, const CString &strType, INDEX iDepth);
  void AddHandler(CTreeGridControl *ptgc, CCommandHandler *pch, const CString &strText);
  // The tree of the active tab; null for any other tab.
  CTreeGridControl *GetSearchedTree();
  void SearchText(const CString &strText);
  void SearchKey(ULONG ulKeyCode);

  static INDEX OnCommandTextChanged(void *pContext, CGuiObject *pgoSender);
  static INDEX OnShortcutBoxActivated(void *pContext, CGuiObject *pgoSender);
  static INDEX OnShortcutBoxDeactivated(void *pContext, CGuiObject *pgoSender);
};

// The searches over any command tree, rows appended to the result list. An empty text matches nothing; with
// bIgnoreModifiers only the key bits are compared.
void guiCommandListSearchText(CTreeGridControl *ptgcTree, const CString &strText, CTreeGridControl *ptgcResult);
void guiCommandListSearchKey(CTreeGridControl *ptgcTree, ULONG ulKeyCode, BOOL bIgnoreModifiers,
                             CTreeGridControl *ptgcResult);
// The key code as the lists show it ("Ctrl+Shift+S").
CString guiCommandListKeyText(ULONG ulKeyCode);

// "Command.ShowCommandListDlg": opens the dialog modally, or closes the open one.
INDEX guiToggleCommandList(void *pContext);
CCommandListDlg *guiGetCommandListDlg();
