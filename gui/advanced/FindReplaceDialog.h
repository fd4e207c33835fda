#pragma once
// The modeless "Replace" dialog of the text control: a search text, a replacement text, a direction check box
// and the buttons Find next, Replace, Replace all and Close. It works on one target text control, held by a
// handle, through the flat text-editor operations; at most one is open (its host has the identifier
// "Replace dialog") and a text control that opens it again retargets it.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"
#include "core/resources/Handle.h"
#include "gui/core/DataSource.h"
#include "gui/dialogs/Dialog.h"

#include <cstring>

class CTextControl;

// One value exposed as a data source whose only object is the value, so a control bound to it edits it in
// place. Polled on GUI idle steps: a value that differs from the copy seen last (strings without case) counts
// as a change of the source.
template <class T> class CValueHolder : public CDataSource {
public:
  CValueHolder(const char *strTypeName, const T &value)
      : vh_strTypeName(strTypeName), vh_value(value), vh_valueSeen(value) {}
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX i) override {
    return i == 0 ? CMetaPointer(vh_strTypeName, &vh_value) : CMetaPointer();
  }
  // TRUE when the value changed since the last poll.
  BOOL Poll() {
    if (Equal(vh_value, vh_valueSeen)) return FALSE;
    vh_valueSeen = vh_value;
    MarkChanged();
    return TRUE;
  }

  const char *vh_strTypeName;
  T vh_value;
  T vh_valueSeen;

private:
  static BOOL Equal(const CString &strA, const CString &strB) { return strA.EqualsNoCase(strB); }
  static BOOL Equal(SLONG slA, SLONG slB) { return slA == slB; }
};

class CFindReplaceDlg : public CDialog {
  MD_DECLARE_CLASS(CFindReplaceDlg)
public:
  CFindReplaceDlg() : CFindReplaceDlg("", TRUE) {}
  CFindReplaceDlg(const CString &strFind, BOOL bForward);
  using CDialog::OnClose;

  BOOL CreateControls() override;
  BOOL OnIdle() override;
  // Enter, the dialog's accept key, keeps it open.
  BOOL OnAccept() override { return FALSE; }

  void SetTarget(CTextControl *ptc);
  CTextControl *GetTarget();
  INDEX OnFindNext(CGuiObject *pgoSender);
  INDEX OnReplace(CGuiObject *pgoSender);
  INDEX OnReplaceAll(CGuiObject *pgoSender);
  INDEX OnClose(CGuiObject *pgoSender);

  Handle<CGuiNode> frd_hTarget;
  CValueHolder<CString> frd_vhFind;
  CValueHolder<CString> frd_vhReplace;
  CValueHolder<SLONG> frd_vhForward;

private:
  void Search(CTextControl *ptc);
};

// The open replace dialog, or null.
CFindReplaceDlg *guiFindReplaceDialog();
// Makes and shows the replace dialog with the search text, searching forward; null when its host cannot be
// made.
CFindReplaceDlg *guiOpenReplaceDialog(const CString &strFind);
// Makes the dialog the active one.
void guiActivateDialog(CDialog *pdlg);
