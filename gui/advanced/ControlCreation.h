#pragma once
// The creation order every control creator of this area keeps: the object of the kind, a test of its
// interface's and its object's classes (anything else is destroyed), the object initialised, the node
// pre-initialised, parent, identifier and rectangle set, the creator's own settings, the node initialised
// and the object completed.

#include "core/base/Ident.h"
#include "gui/core/NodeRect.h"

class CDataType;
class CGuiNode;
class IGuiObject;

// Null (reported once here) when the kind makes no object of the two classes. pfConfigure, when given, runs
// just before the node is initialised.
IGuiObject *gacCreateControl(IDENT idKind, const CDataType *pdtInterface, const CDataType *pdtClass,
                             CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier,
                             void (*pfConfigure)(IGuiObject *pgoi, void *pContext) = nullptr,
                             void *pContext = nullptr);
