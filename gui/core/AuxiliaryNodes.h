#pragma once
// The steps that every creation function of an auxiliary node kind (splitter, extender, action stock bar)
// takes, in one place: create the object of the kind and check its interface class, pre-initialise the node,
// parent and name it, apply the kind's own settings through its interface wrappers (each lays the node out
// as it does anywhere else), initialise and complete it.
//
//   ISplitterNode *pisn = guiCreateAuxiliaryNodeOf<ISplitterNode>(
//       IDENT("Node.Splitter"), pgnParent, idIdent, [&](ISplitterNode *pi) { ISplitterNode::SetRatio(pi, f); });
//   if (pisn == nullptr) DBG_CODEGUARD_ONCE(); // each creation function reports for its own call site
//
// The kinds that are only created by kind (status bar, shared holder, dock target, command bar) take the same
// steps from their creator, without settings.

#include "core/base/Ident.h"
#include "gui/core/NodeInterface.h"

class CDataType;

// Applies a kind's settings to the new node behind its interface.
using FApplyAuxiliarySettings = void (*)(IGuiNode *pin, const void *pvSettings);

// The new node's interface; null when the kind is not registered or its interface is not of the class
// pdtInterface (nothing is then parented or initialised, and the caller reports). pfSettings may be null.
IGuiNode *guiCreateAuxiliaryNode(IDENT idKind, const CDataType *pdtInterface, CGuiNode *pgnParent,
                                 IDENT idIdentifier, FApplyAuxiliarySettings pfSettings, const void *pvSettings);

template <class I, class F>
I *guiCreateAuxiliaryNodeOf(IDENT idKind, CGuiNode *pgnParent, IDENT idIdentifier, const F &fnSettings) {
  const FApplyAuxiliarySettings pfApply = [](IGuiNode *pin, const void *pvSettings) {
    (*static_cast<const F *>(pvSettings))(static_cast<I *>(pin));
  };
  return static_cast<I *>(
      guiCreateAuxiliaryNode(idKind, I::mdGetStaticType(), pgnParent, idIdentifier, pfApply, &fnSettings));
}
