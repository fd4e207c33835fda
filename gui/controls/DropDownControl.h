#pragma once
// CDropDownControl: shows the name of one member of a list of named members with a down arrow at its right.
// Bound to a member of an enumeration type it builds the list from the enumeration's entries (display names,
// or code names while the GUI shows code names) and writes the chosen value back; unbound, code fills the
// list. Members are referred to by their key.
//
// Two entries of one enumeration may share a display name: each still gets a key of its own, so choosing
// the second writes the second's value. The popup list belongs to the menus, which this toolkit does not
// have yet: opening it is refused with a warning, and a choice is made through "Message.SelectDropDownItem"
// (what the popup's entries send) or SelectMember.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

struct DropDownMember {
  MD_DECLARE_STRUCT(DropDownMember)
public:
  CString ddm_strName;
  INDEX ddm_iValue = 0;
  INDEX ddm_iPriority = 0;
  IDENT ddm_idMember;
};

class CDropDownControl : public CBaseControl {
  MD_DECLARE_CLASS(CDropDownControl)
public:
  CDropDownControl();

  INDEX HandleMessage(IDENT idMessage) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  IDENT GetControlIdent() override { return IDENT("Control.DropDown"); }
  void ApplyStyle(IDENT idStyle) override;
  void OnDataPathSet(const CDataPath &dp) override;
  void LoadFromData() override;
  void StoreToData() override;
  BOOL UpdateFromData() override;
  BOOL OnExecute() override;

  void AddMember(const CString &strName, INDEX iValue, IDENT idKey, INDEX iPriority);
  void SelectMember(IDENT idKey, BOOL bStore, BOOL bNotify);
  INDEX FindMember(IDENT idKey) const;
  IDENT FindMemberByValue(INDEX iValue) const;
  // The shown text (the caption augment's).
  CString GetShownText();

  IDENT ddc_idSelected;
  INDEX ddc_iOBIAge = 0;
  CStaticStackArray<DropDownMember> ddc_addmMembers;
  BOOL ddc_bStyled = FALSE;

private:
  void SetShownText(const CString &strText);
  // The bound enumeration member and its type, or FALSE.
  BOOL ResolveEnum(CMetaPointer &mp) const;
  // Opening the popup: refused, there is no menu to open.
  BOOL RefusePopup();
};

class IDropDownControl : public IBaseControl {
  MD_DECLARE_CLASS(IDropDownControl)
};

CDropDownControl *guiGetDropDownControl(IGuiObject *pgoi);
// The flat functions over a drop-down; a null or foreign interface is reported and does nothing.
void guiDropDownAddItem(IGuiObject *pgoi, const CString &strName, INDEX iValue, IDENT idKey);
void guiDropDownSelect(IGuiObject *pgoi, IDENT idKey);
IDENT guiDropDownGetSelection(IGuiObject *pgoi);
INDEX guiDropDownGetItemData(IGuiObject *pgoi, IDENT idKey);

// Reads an enumeration member of 1, 2, 4 or 8 bytes (sign-extended as stored) and writes one.
SQUAD guiReadEnumValue(const CMetaPointer &mp);
void guiWriteEnumValue(const CMetaPointer &mp, SQUAD sqValue);

void guiRegisterDropDownKinds();
