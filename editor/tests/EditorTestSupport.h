#pragma once
// The fixture of the tests of stored view layouts and editor view settings: the GUI's metadata, empty settings
// kind registries with the base editor view settings kind, and fresh view configuration preferences.

#include "core/base/Ident.h"
#include "editor/ViewConfigPreferences.h"
#include "gui/testing/GuiTestFixture.h"

#include <string>
#include <vector>

class CEditorSettingsFixture : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // Registers a view settings kind whose default is a CViewSettings, with AddMissingViewSettings as its
  // registration callback (as the views register theirs).
  static void RegisterTestViewKind(IDENT idKind);
  // The configuration of a holder type at an index, or null.
  static CViewConfiguration *Configuration(IDENT idHolder, INDEX iConfig);
  // The kinds of a stored view's entries in order: the view settings, then the editor view settings with
  // "E:" in front.
  static std::vector<std::string> Kinds(const CStoredViewData &svd);
  // The four sides: "fixed N", "glued N", "ratio R+N" or "null", joined with ", ".
  static std::string DescribeRect(const CGNodeRect &rc);
  // The current preferences written to the profile folder's "EngineGUI" preference file in their section
  // "Gui/View config", then replaced by what is read back from it; FALSE when that failed.
  static BOOL SaveViewConfigAndReadItBack(const char *strProfileFolder);

private:
  static BOOL SaveAndReadBack(const char *strProfileFolder);
};
