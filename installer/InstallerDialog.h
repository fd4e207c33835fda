#pragma once
// CInstallerDialog: the base of every page of the installer's wizard, a dialog of the GUI. The dialog loop of
// the installer instance creates a page by the class name that its section gives, hands it its section name
// and the instance, lets it build its host (CreateHost), runs it (Run) and reads what it left: the result
// code and, after Next or Back, the name of the page to follow. Close takes the host down again.
//
// The host is a holder that fills the work panel (the main window), without border or title bar, and runs
// modally. Accepting or rejecting never closes a page by itself: Enter presses the focused button, and
// Escape, the Cancel button and a close of the window all reach the reject handler, which sets the result
// "cancelled" (a wizard page asks the user first).
//
// Result codes: 0 no result (the loop runs the page again), 1 Next, 2 Back, 3 Finish, 4 failed, 5 cancelled.
//
// A page's keys are the instance's variables "<page name>.<key>".

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/dialogs/Dialog.h"

class CInstallerInstance;

enum : INDEX {
  IDR_NONE = 0,
  IDR_NEXT = 1,
  IDR_BACK = 2,
  IDR_FINISH = 3,
  IDR_FAILED = 4,
  IDR_CANCELLED = 5,
};

// The creation flags of a page's host: modal, fixed size, no border and no title bar.
inline constexpr ULONG INS_PAGE_HOST_FLAGS = DCF_MODAL | DCF_FIXEDSIZE;

class CInstallerDialog : public CDialog {
  MD_DECLARE_CLASS(CInstallerDialog)
public:
  CInstallerDialog() = default;
  ~CInstallerDialog() override = default;
  CInstallerDialog(const CInstallerDialog &) = delete;
  CInstallerDialog &operator=(const CInstallerDialog &) = delete;

  // The dialog's create-controls step is the page's BuildControls.
  BOOL CreateControls() final { return BuildControls(); }
  // Enter: executes the focused control when it is a button.
  BOOL OnAccept() override;
  // Escape and every close of the host reach the reject handler.
  BOOL OnReject() override { return Cancel(); }
  // Runs the reject handler and refuses the close: the page's run decides when its host goes.
  BOOL OnAllowClose() override;
  // While the page's own run is the innermost modal run, its host takes back the activation that a
  // question or another dialog took from it, so that Enter and Escape reach the page again.
  BOOL OnIdle() override;

  // Every page's BuildControls calls its base class's first. The base turns off the dialog's own closing,
  // lets the host take part in "ActivationGroup.ActiveHolder" and makes the "&" letters of captions work.
  virtual BOOL BuildControls();
  // The result 5 (cancelled); a modal run ends.
  virtual BOOL Cancel();
  // The page's modal run: sets the result to 0, activates the host, runs until a handler ends the run and
  // leaves the result (and for Next and Back the next page's name). The host is gone when it returns.
  virtual void Run();
  // Called once the host and its controls exist, and before the host goes; empty in every page class.
  virtual void OnHostCreated() {}
  virtual void OnHostDestroying() {}

  // Builds the page's host in the work panel (under the root when there is none), then calls OnHostCreated.
  void CreateHost();
  // Takes the host down when it still exists (OnHostDestroying first).
  void Close();
  BOOL HasHost() { return GetHost() != nullptr; }

  // The variable "<page name>.<key>"; empty when unset.
  CString GetKey(const CString &strKey) const;
  void SetKey(const CString &strKey, const CString &strValue);
  // The page key when it is not empty (its name is then "<page name>.<key>"), else the global variable of
  // the same name when that is not empty (its name is the key). FALSE, with both results untouched, when
  // neither is set.
  BOOL LookUpKey(const CString &strKey, CString &strValue, CString &strName) const;
  // An image named by a key whose value is "<file>,<width>x<height>": its icon identifier is the name under
  // which the key was found, registered on first use as the rectangle (0, 0, width, height) of the file.
  // The empty identifier when the key is set nowhere.
  IDENT GetImage(const CString &strKey) const;
  // A font named by a key whose value is a font file: registered on first use under the name the key was
  // found under, with its characters drawn 10 units closer.
  IDENT GetFont(const CString &strKey) const;
  // A colour named by a key: a colour identifier ("Color.White") as it is, or "0x" and hexadecimal digits,
  // registered under the name the key was found under. Six digits or fewer give an opaque colour; a value
  // that does not scan gives opaque black. The empty identifier when the key is set nowhere.
  IDENT GetColor(const CString &strKey) const;

  CString dlg_strName;                           // the page's name, also its ini section
  INDEX dlg_iResult = IDR_NONE;                  // the result code
  CString dlg_strNextDialog;                     // the page after Next or Back
  CInstallerInstance *dlg_pinInstance = nullptr; // not owned

protected:
  // OnHostDestroying, then the host goes without counting as an answer of the dialog.
  void DestroyHost();

private:
  // The modal depth of the page's own run while it lasts, else -1.
  INDEX dlg_iRunDepth = -1;
};

// The colour value of a "0x" key value (see GetColor); FALSE when it does not scan.
BOOL insScanColor(const CString &strValue, COLOR &col);
