#pragma once
// A list cell that shows one text, for any list control: left, centred or right in a details row, always
// centred in the icon views, and coloured by whether its row is marked and the list has the input. It sorts
// by its text without regard to case; lists below the editor read the text of such cells.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/ListControl.h"

class CStringSubItem : public CListControlSubItem {
  MD_DECLARE_CLASS(CStringSubItem)
public:
  CString ssi_strText;
  INDEX ssi_eAlign = 0; // 0 left, 1 centred, 2 right

  SLONG GetHeight() override;
  SLONG GetWidth() override;
  BOOL Paint(CDrawPort *pdp) override;
  INDEX Compare(CListControlSubItem *plcsOther, BOOL bAscending) override;
  BOOL GetTypeAheadText(CString &strText) override;
};

// A tie-break a higher layer may put before the texts: below zero when the first row goes before the second
// in an ascending sort, 0 when it has no opinion. The editor's browser orders rows with a preview by the
// user's choice this way.
using FStringCellRowOrder = INDEX (*)(CListControlItem *plciA, CListControlItem *plciB);
// Returns the order installed before.
FStringCellRowOrder guiSetStringCellRowOrder(FStringCellRowOrder pf);
