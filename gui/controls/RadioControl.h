#pragma once
// The radio control ("Control.Radio") and its radio buttons ("Control.RadioButton"). A radio button is one
// option: an on/off image and a caption; a click or its accelerator letter makes it ask for the selection
// with "Message.RequestSelection" - it never selects itself. The radio control owns a column of buttons,
// answers their requests, keeps one of them (or none) on, moves the selection with Home, End and the arrow
// keys while focused, and binds the selection to a 4-byte enum member: each item stands for one value, and
// an enum bound through the data path builds the items from its declaration.
//
// A button is on while its node is selected in "SelectionGroup.RadioOn". Every change of the selection is
// announced to the control's subscribers with "Message.SelectionChanged".

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/FlatControlApi.h"

class IRadioButton;

struct RadioItem {
  MD_DECLARE_STRUCT(RadioItem)
public:
  IDENT ri_idIdent;            // unique within the control
  INDEX ri_iValue = 0;         // the enum value the item stands for
  Handle<IRadioButton> ri_hrbButton;
};

class CRadioControl : public CBaseControl {
  MD_DECLARE_CLASS(CRadioControl)
public:
  IDENT rc_idSelected; // empty when none is selected
  CStaticStackArray<RadioItem> rc_ariItems;

  CRadioControl();

  Vector2l GetPreferredSize() override;
  void OnDataPathSet(const CDataPath &dp) override;
  void LoadFromData() override;
  void StoreToData() override;
  BOOL UpdateFromData() override;

  // A new button at the end of the column; an empty identifier gets "GNR_RadioButtonID_<n>" with the
  // smallest free n. Returns the item's identifier (empty when the button could not be made).
  IDENT AddItem(const CString &strCaption, INDEX iValue, IDENT idItem);
  void RemoveItem(IDENT idItem);
  // Selects the item (none for the empty identifier), writing the bound member when bStore. An identifier
  // that names no item is reported and the selection stays as it was.
  void SelectItem(IDENT idItem, BOOL bStore);
  // Index of the item, -1 when there is none.
  INDEX FindItem(IDENT idItem) const;
  INDEX FindItemOfValue(INDEX iValue) const;
  // Stacks the buttons from the top, each as high as it prefers (16 when it has no preference).
  void LayOutItems();
  // The answer to a button's "Message.RequestSelection".
  INDEX OnRequestSelection(CGuiObject *pgoSender);
  // The keyboard commands: the first, last, next or previous item (wrapping), selected and stored.
  void SelectStep(INDEX iWhich);

private:
  // The bound 4-byte enum member of object 0, or null.
  SLONG *BoundMember();
};

class CRadioButton : public CBaseControl {
  MD_DECLARE_CLASS(CRadioButton)
public:
  Vector2l GetPreferredSize() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnAccelerate() override;
  IDENT GetControlIdent() override { return IDENT("Control.RadioButton"); }
  BOOL IsOn();
};

class IRadioControl : public IBaseControl {
  MD_DECLARE_CLASS(IRadioControl)
public:
  // Each resolves the interface to its control first; another object is reported and gets the neutral answer.
  IDENT AddItem(const CString &strCaption, INDEX iValue, IDENT idItem);
  void Select(IDENT idItem);
  IDENT GetSelected();
  IDENT FindItemByValue(INDEX iValue);

  static IRadioControl *Create(IGuiNode *piParent, const CGNodeRect &rc, IDENT idIdentifier);
};

class IRadioButton : public IBaseControl {
  MD_DECLARE_CLASS(IRadioButton)
public:
  static IRadioButton *Create(IGuiNode *piParent, const CGNodeRect &rc, IDENT idIdentifier);
};

CRadioControl *guiGetRadioControl(IGuiObject *pi);

void guiRegisterRadioControlKind();
void guiRegisterRadioButtonKind();
