#pragma once
// What the common dialogs share: the way they are run (a "Panel.Base" window of its own, modal, sized from
// the texts that its create-controls step measured and centred on the default reference) and the list of
// those that run now, for whoever must answer one from outside its nested loop.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/dialogs/Dialog.h"

// The creation flags of every common dialog: border, title bar, scroll decorator, modal, persistent placement
// and full-screen augment.
inline constexpr ULONG CDL_CREATION_FLAGS = 0x1271;

class CCommonDialog : public CDialog {
public:
  // The client size that the create-controls step worked out; (0, 0) keeps the box the dialog was made with.
  Vector2l cdl_vClientSize = {0, 0};

  // Creates the host over the box, sizes and centres it when a client size was worked out, activates it and
  // runs it modally. FALSE (reported) when no host could be made.
  BOOL RunModal(const CGNodeRect &rcHost, const CString &strCaption);
  // The modal run of a dialog whose host is made, listed as running meanwhile.
  void DoModalListed();
  // Lists the dialog as running, or takes it off the list (a dialog not listed is left alone).
  void ListRunning();
  void UnlistRunning();
};

// The innermost common dialog that runs now (modally, or open without blocking), or null.
CCommonDialog *guiGetRunningCommonDialog();

// The fractional extent of a text in "Font.Default_Normal", which every common dialog measures with; (0, 0)
// (reported once) when the font is missing.
Vector2f guiGetDialogTextExtent(const char *strText);
