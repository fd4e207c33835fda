#pragma once
// The meta resource control ("Control.MetaResource", framed, and "Control.MetaResource_Naked"): edits one
// smart-pointer member that refers to a resource class, in the data source's object 0. One line tells what
// the member refers to: "(none)", "(local)" for a private resource, "(shared)" for one of the edited value's
// own file, else the resource's name or its file's name. Its menus create a new resource of a concrete
// class, pick one from a file, drop the reference, move the resource into the edited value's file or take a
// private copy, save it, and run the meta functions registered for its class. A resource path dropped from
// the resource browser ("file|name") sets the member too.
//
// Every change is announced for object 0. The control reloads fully when the source's stamp changes, so the
// menu follows the flags of a rebound member.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/controls/BaseControl.h"

class CResource;
class IMenuPanel;

enum ResourceControlFlags : ULONG {
  RCF_ALLOW_NEW = 1,
  RCF_ALLOW_NONE = 2,
  RCF_ALLOW_SHARING = 4,
  RCF_ALLOW_BROWSE = 8,
  RCF_DISABLE_SAVE = 16,
};
MD_DECLARE_ENUM(ResourceControlFlags);

class CMetaResourceControl : public CBaseControl {
  MD_DECLARE_CLASS(CMetaResourceControl)
public:
  CMetaResourceControl();

  INDEX HandleMessage(IDENT idMessage) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.MetaResource"); }
  void ApplyStyle(IDENT idStyle) override;
  void LoadFromData() override;
  BOOL UpdateFromData() override;
  BOOL OnDropData() override;
  BOOL OnCreateInfoTip() override;
  BOOL GetSourceFiles(CStaticStackArray<CString> &astrFiles, BOOL bFlag) override;

  // The member's resource in object 0 (a proxy replaced by its actual object); null when the value is no
  // smart pointer to a resource class, is null, or the source has no object.
  CResource *GetResource();
  // Stores the resource of the member's class obtained from the file (the named one, or the file's default
  // one for an empty name), under the wait cursor; a failure is logged and leaves the member unchanged.
  void AssignResourceFromFile(const CString &strFile, const CString &strName);

  void FillStandardMenu(IMenuPanel *pimp);
  void FillAdditionalMenu(IMenuPanel *pimp);
  void FillNewMenu(IMenuPanel *pimp);

  CString mrc_strResourceType;
  INDEX mrc_iOBIAge;
  ULONG mrc_ulResourceFlags;

private:
  // The member's (smart-pointer type, value) pair in object 0 when it refers to a resource class, else empty.
  CMetaPointer GetResourceValue();
  // The text that step of the idle refresh shows for the member now.
  CString ComputeCaption(CResource *prs);
  void CreateResource();
  void ClearResource();
  void ShareResource();
  void UnshareResource();
  void BrowseResource(BOOL bLocate);
  void SaveResource(BOOL bSaveAs);
  BOOL RunMetaFunction();
  // Stores the resource in the member between the change announcements, reference counted.
  void StoreResource(const CMetaPointer &mpValue, CResource *prs);
};

// The kinds and control types "Control.MetaResource" and "Control.MetaResource_Naked".
void edRegisterMetaResourceControlKinds();
