#pragma once
// The meta array control ("Control.MetaArray"): the value cell of a property row whose value is a
// CStaticArray, a CStaticStackArray or a CDynamicContainer. A row of small flat buttons at its right end adds
// an element, deletes the elements selected in the surrounding meta tree, or moves them up or down; which
// buttons show follows the member's SMF_RESIZE and SMF_REARRANGE flags (all of them while the GUI shows code
// names). Adding to a container whose element class has several concrete classes opens "Menu.Default" with
// one item per class.
//
// The control works on the data source's object 0 and announces each change for it. Deleting and moving need
// the control to sit in a meta tree: the rows selected there name the elements.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/controls/BaseControl.h"

class IMenuPanel;

enum MetaArrayFlags : ULONG {
  MAF_ALLOW_RESIZE = 1,
  MAF_ALLOW_REARRANGE = 2,
};
MD_DECLARE_ENUM(MetaArrayFlags);

class CMetaArrayControl : public CBaseControl {
  MD_DECLARE_CLASS(CMetaArrayControl)
public:
  CMetaArrayControl();

  INDEX HandleMessage(IDENT idMessage) override;
  IDENT GetControlIdent() override { return IDENT("Control.MetaArray"); }
  void ApplyStyle(IDENT idStyle) override;
  void LoadFromData() override;
  BOOL UpdateFromData() override;

  // The button actions.
  void AddElement();
  void DeleteSelected();
  void MoveSelected(BOOL bUp);
  // Fills "Menu.Default": one item per concrete class the container may hold.
  void FillDefaultMenu(IMenuPanel *pimp);

  ULONG mac_ulResourceFlags;

private:
  void DestroyButtons();
  void CreateButtons();
  // The class the add button creates for a container value: the member's "BaseClass" when it names a class,
  // else the container's element class.
  CDataType *ClassToCreate(CDataType *pdtContainer);
  // The element indices of this control's value that the selected rows of the parent tree name, in the tree's
  // selection order, each once; FALSE (after the warning) when the control is not in a meta tree.
  BOOL GetSelectedElements(CStaticStackArray<INDEX> &aiElements);
  void CreateInContainer(const CString &strClass);

  BOOL mac_bShowingAll = FALSE; // the buttons were made while every one is shown
};

// The kind and control type "Control.MetaArray".
void edRegisterMetaArrayControlKind();
