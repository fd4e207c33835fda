#pragma once
// CBitFieldControl: edits a member whose enumeration type is used as a set of flags. It looks like a drop-down
// box whose caption lists the names of the flags that are set, joined by commas ("(none)" when none is).
// Choosing a flag toggles it in the bound member ("Message.ToggleBitFieldItem" with the flag's value).
//
// The state is a 64-bit word, read and written by the member's size (1, 2, 4 or 8 bytes). A flag's value is
// sign-extended to 64 bits and tested against the whole word, so the flags of an 8-byte enumeration with the
// sign bit set reach the high half too. The check-item menu belongs to the menus, which this toolkit does not
// have yet: opening it is refused with a warning.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

struct BitFieldMember {
  MD_DECLARE_STRUCT(BitFieldMember)
public:
  CString bfm_strName;
  INDEX bfm_iBit = 0; // a mask: the enumeration value
};

class CBitFieldControl : public CBaseControl {
  MD_DECLARE_CLASS(CBitFieldControl)
public:
  INDEX HandleMessage(IDENT idMessage) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  IDENT GetControlIdent() override { return IDENT("Control.BitField"); }
  void ApplyStyle(IDENT idStyle) override;
  void OnDataPathSet(const CDataPath &dp) override;
  void LoadFromData() override;
  void StoreToData() override;
  BOOL UpdateFromData() override;
  BOOL OnExecute() override;

  void SetState(ULONG ulLow, ULONG ulHigh);
  void AddMember(const CString &strName, INDEX iBit);
  void RefreshCaption();
  // Toggles the flag of the value as the toggle message does.
  void Toggle(INDEX iBit);
  CString GetShownText();

  UQUAD bfc_uqBitsState = 0;
  CStaticStackArray<BitFieldMember> bfc_abfmMembers;
  BOOL bfc_bStyled = FALSE;

private:
  BOOL ResolveFlags(CMetaPointer &mp) const;
};

class IBitFieldControl : public IBaseControl {
  MD_DECLARE_CLASS(IBitFieldControl)
};

CBitFieldControl *guiGetBitFieldControl(IGuiObject *pgoi);
void guiRegisterBitFieldKinds();
