#pragma once
// What the files of the text box share among themselves; other areas include EditControl.h alone.

#include "gui/controls/EditControl.h"

#include <utility>

// The holder of the "..." button: a load that finds it does not attach a second button.
inline constexpr const char *EDC_BROWSE_HOLDER = "@@ Edit control browse decorator @@";
inline constexpr const char *EDC_HANDLER_NAME = "CommandHandler.EditControl";

// The text box behind a callback's context, or null.
CEditControl *edcEditControlOf(void *pContext);
// Makes the handler of the editing commands when the registry lacks it (it is emptied when the GUI stops).
void edcEnsureCommandHandler();

template <class F> void CEditControl::ExtendSelection(F fMove) {
  const INDEX s = ec_iSelStart, e = ec_iSelEnd, c = ec_iCursor;
  fMove();
  const INDEX c2 = ec_iCursor;
  ec_iSelStart = s;
  ec_iSelEnd = e;
  if (c != s) {
    ec_iSelEnd = c2;
    if (c != e) ec_iSelStart = c;
  } else {
    ec_iSelStart = c2;
  }
  if (ec_iSelStart > ec_iSelEnd) std::swap(ec_iSelStart, ec_iSelEnd);
  Invalidate();
}
