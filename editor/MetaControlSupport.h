#pragma once
// What the meta resource, pointer and array controls share beside their menus
// (gui/valuecontrols/ValueMenus.h): the "New" lists of concrete classes and the caption-and-arrow look of a
// drop-down row.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"

class CBaseControl;
class CDrawPort;
class CGuiObject;
class IMenuPanel;

// A class's caption in menus: its display name when it has one, else its type name.
CString edClassCaption(CDataType *pdt);
// One item per registered non-abstract class derived from the base (the base included), in the type table's
// order, each sending the message with the class name to the target.
void edAddClassItems(IMenuPanel *pimp, CDataType *pdtBase, CGuiObject *pgoTarget, IDENT idMessage);
// The number of those classes, and the first of them (null for none).
INDEX edCountConcreteClasses(CDataType *pdtBase, CDataType **ppdtFirst);

// The class a pointer, handle or smart pointer type refers to (typedefs followed); null for other kinds.
CDataType *edReferencedClass(CDataType *pdtValue);
// The class name in argument 0 of the current message: a non-empty text, else "" with the error flag cleared.
CString edClassNameArgument();

// The drop-down look of the three controls: caption augment with room for the arrow, the arrow as the icon of
// "DropDown.Icon", the arrow painted 4 pixels in from the right edge, vertically centred.
void edStyleDropDownRow(CBaseControl *pbc);
void edPaintDropDownRow(CBaseControl *pbc, CDrawPort *pdp, BOOL bCaption);
// Sets the caption when it differs; TRUE when it changed (and the control was invalidated).
BOOL edSetCaptionIfChanged(CBaseControl *pbc, const CString &strCaption);
CString edGetCaption(CBaseControl *pbc);
