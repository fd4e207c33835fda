#pragma once
// CInstallerDialog: the base of every page of the installer's wizard. The dialog loop of the installer
// instance creates a page by the class name that its section gives, hands it its section name and the
// instance, lets it build its host (CreateHost), runs it (Run) and reads what it left: the result code and,
// after Next or Back, the name of the page to follow. Close takes the host down again.
//
// Result codes: 0 no result (the loop runs the page again), 1 Next, 2 Back, 3 Finish, 4 failed, 5 cancelled.
//
// A page's keys are the instance's variables "<page name>.<key>".

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

class CInstallerInstance;

enum : INDEX {
  IDR_NONE = 0,
  IDR_NEXT = 1,
  IDR_BACK = 2,
  IDR_FINISH = 3,
  IDR_FAILED = 4,
  IDR_CANCELLED = 5,
};

class CInstallerDialog : public CObject {
  MD_DECLARE_CLASS(CInstallerDialog)
public:
  CInstallerDialog() = default;
  ~CInstallerDialog() override = default;
  CInstallerDialog(const CInstallerDialog &) = delete;
  CInstallerDialog &operator=(const CInstallerDialog &) = delete;

  // The page's modal run: sets the result to 0, runs until a handler ends it and leaves the result (and for
  // Next and Back the next page's name). The host is gone when it returns.
  virtual void Run();
  // Called once the host and its controls exist, and before the host goes; empty in every page class.
  virtual void OnHostCreated() {}
  virtual void OnHostDestroying() {}

  // Builds the page's host under the main window, then calls OnHostCreated.
  void CreateHost();
  // Takes the host down when it still exists (OnHostDestroying first).
  void Close();
  BOOL HasHost() const { return dlg_bHostCreated; }

  // The variable "<page name>.<key>"; empty when unset.
  CString GetKey(const CString &strKey) const;
  void SetKey(const CString &strKey, const CString &strValue);
  // The page key when it is not empty (its name is then "<page name>.<key>"), else the global variable of
  // the same name when that is not empty (its name is the key). FALSE, with both results untouched, when
  // neither is set.
  BOOL LookUpKey(const CString &strKey, CString &strValue, CString &strName) const;

  CString dlg_strName;                         // the page's name, also its ini section
  INDEX dlg_iResult = IDR_NONE;                // the result code
  CString dlg_strNextDialog;                   // the page after Next or Back
  CInstallerInstance *dlg_pinInstance = nullptr; // not owned

private:
  BOOL dlg_bHostCreated = FALSE;
};
