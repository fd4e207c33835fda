#pragma once
// The colour picker: edits a COLOR member that a data path names, live. Every change made with its spectra,
// its component boxes or its swatches is written to the target at once, announced along the path, so that
// whatever shows the target follows; "OK" keeps the colour, "Cancel", Escape and a close write the starting
// colour back. Changes that other code makes to the target show in the picker on the next idle pass.
//
// Opened from inside a modal loop it runs modally; otherwise guiPickColor returns at once and the picker
// stays open beside the rest of the program.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/commondialogs/CommonDialog.h"
#include "gui/controls/ColorControls.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"

// The source that the picker's component controls are bound under: the listed records, each a
// CColorComponents.
class CColorComponentsSource : public CDataSource {
public:
  CStaticStackArray<CColorComponents *> ccs_apccObjects;

  CColorComponentsSource() { ccs_apccObjects.ssa_ctGrowStep = 16; }
  INDEX GetObjectCount() override { return ccs_apccObjects.Count(); }
  CMetaPointer GetObject(INDEX i) override;
};

class CColorPickerDlg : public CCommonDialog {
  MD_DECLARE_CLASS(CColorPickerDlg)
public:
  CDataPath cpd_dpTarget;
  CColorComponents cpd_ccComponents; // the working copy
  CColorComponentsSource cpd_ccsSource;

  CColorPickerDlg() = default;
  explicit CColorPickerDlg(const CDataPath &dpTarget);
  ~CColorPickerDlg() override;

  BOOL CreateControls() override;
  BOOL OnHostTerminate() override;
  // Follows the target when something else changed it.
  BOOL OnIdle() override;
  // Writes the starting colour back.
  BOOL OnReject() override;

  // A component changed through the working copy: the other half follows and the target takes the colour.
  void OnComponentChanged(void *pMember);

private:
  INDEX OnOkButton(CGuiObject *pgoSender);
  INDEX OnCancelButton(CGuiObject *pgoSender);
  // The target's COLOR, or null when the path no longer resolves.
  COLOR *TargetColor() const;
  void WriteTarget(COLOR col);
  BOOL cpd_bListening = FALSE;
};

// Opens the picker on the target (see above); nothing happens for a target without a root object.
void guiPickColor(const CDataPath &dpTarget);
