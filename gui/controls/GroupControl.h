#pragma once
// The group control ("Control.Group"): a row of push buttons of which one or none is pushed, bound through
// its data path to an enum member, one button for each value of the enum in declaration order. Pushing a
// button writes its value; the member changing elsewhere pushes its button, even while the group has the
// focus. The buttons share the width evenly and overlap their neighbours by one pixel.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

struct GroupMember {
  MD_DECLARE_STRUCT(GroupMember)
public:
  INDEX gm_iValue = 0;
  INDEX gm_iPriority = 0; // kept, not read
  IDENT gm_idMember;      // also its button's node identifier
  CBaseControl *gm_pbcControl = nullptr; // the member's push button
};

class CGroupControl : public CBaseControl {
  MD_DECLARE_CLASS(CGroupControl)
public:
  IDENT gc_idActiveNormalHolderColor; // empty: no background
  IDENT gm_idPushedMember;            // empty: none pushed
  CStaticStackArray<GroupMember> gc_agmMembers;

  CGroupControl();
  void OnPreTerminate() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  IDENT GetControlIdent() override { return IDENT("Control.Group"); }
  void OnDataPathSet(const CDataPath &dp) override;
  void LoadFromData() override;
  void StoreToData() override;
  BOOL UpdateFromData() override;

  // A new push button for the value, its node identified by the member identifier.
  void AddMember(const CString &strCaption, INDEX iValue, IDENT idMember, IDENT idIcon, INDEX iPriority);
  // Pushes the member's button and releases the previous one; with bStore the value is written. Sends
  // "State changed event" when the pushed member changed. The empty identifier releases the pushed member
  // without an event; an identifier that no member has is reported and keeps the pushed member. TRUE when
  // the member is pushed afterwards.
  BOOL SetPushedMember(IDENT idMember, BOOL bStore);
  void RemoveAllMembers();
  // The member standing for the value, or -1.
  INDEX FindMemberOfValue(INDEX iValue) const;

private:
  void LayoutMembers();
  // The enum behind the bound path and the member's address, or FALSE.
  BOOL ResolveEnum(const class CDataType_ValueField *&pdtvf, void *&pData);
};

class IGroupControl : public IBaseControl {
  MD_DECLARE_CLASS(IGroupControl)
};

void guiRegisterGroupControlKind();
