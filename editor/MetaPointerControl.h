#pragma once
// The meta pointer control ("Control.MetaPointer"): the value cell of a property row whose value is a plain
// pointer or a handle to an object. One line tells what it points at ("(none)" or the object's description)
// with a drop-down arrow; its menu ("Menu.Default") creates a new object of any concrete class that fits,
// clears the pointer or deletes the object. The pointed object can be dragged away and an object of a fitting
// class dropped on it; Ctrl+Alt gestures hand the object to "Command.PointObject".
//
// The control reads and writes its data path in the source's object 0, announcing every change on that
// object; clearing is the one operation that goes over every object of the source. Other controls derive
// from it (the graph invoker), reusing its menu and UpdateFromData.

#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/controls/BaseControl.h"

class CMetaContainer;
class IMenuPanel;

enum MetaPointerControlFlags : ULONG {
  MPCF_ALLOW_NEW = 1,
  MPCF_ALLOW_NONE = 2,
  MPCF_ALLOW_DELETE = 4,
};
MD_DECLARE_ENUM(MetaPointerControlFlags);

class CMetaPointerControl : public CBaseControl {
  MD_DECLARE_CLASS(CMetaPointerControl)
public:
  CMetaPointerControl();
  ~CMetaPointerControl() override;

  INDEX HandleMessage(IDENT idMessage) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.MetaPointer"); }
  void ApplyStyle(IDENT idStyle) override;
  void LoadFromData() override;
  BOOL UpdateFromData() override;
  BOOL OnBeginDataDrag() override;
  BOOL OnEndDataDrag() override;
  BOOL OnDropData() override;

  // The pointer's own (data type, value) pair in object 0 when it is a pointer or a handle, else the empty
  // pair; and the (referenced class, object) it points at.
  CMetaPointer GetPointerValue();
  CMetaPointer GetPointedObject();
  // Fills "Menu.Default": "New", "None", "Delete" as the flags allow.
  virtual void FillDefaultMenu(IMenuPanel *pimp);
  // Fills the "New" sub-menu: every concrete class that derives from the referenced class.
  void FillNewMenu(IMenuPanel *pimp);

  ULONG mpc_ulFlags;
  Vector2l m_vDragStartMousePos; // where the left button last went down: a drag starts from there

private:
  // Caption and flags from the data; TRUE when either changed.
  BOOL RefreshState();
  void CreateObject();
  void DeleteObject();
  void ClearPointers();

  CMetaContainer *mpc_pmcDragData = nullptr; // what the running drag from here carries, owned
};

// The kind and control type "Control.MetaPointer".
void edRegisterMetaPointerControlKind();
