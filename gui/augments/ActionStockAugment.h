#pragma once
// The action stock augment ("Augment.ActionStock"): the standard actions a node offers to whatever frames it
// (close, maximize and the like). Each action has an identifier (its key in the stock), a caption, an icon and
// either a command or a message sent to the node, with an argument list. Action stock bars show them as flat
// buttons and the title bar runs the default one on a double click.
//
// The stock has an age that every change of its actions raises, so that a viewer rebuilds only when the age
// differs from the one it built from. Actions are only added and changed, never removed.
//
//   IActionStockAugment *pias = guiObtainActionStockAugment(pgnPanel);
//   pias->AddAction("&Close", IDENT("Message.CloseRequest"), nullptr, IDENT("Icon.Close_Enabled"),
//                   IDENT("StockAction.CloseNodeRequest"));

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

struct CCmdArgList;
class CGuiNode;

// One action of a stock. A non-empty command wins over the message wherever the action is used.
class CStockAction {
  MD_DECLARE_STRUCT(CStockAction)
public:
  IDENT sa_idIcon;
  IDENT sa_idAction;
  IDENT sa_idCommand;
  IDENT sa_idMessage; // sent to the augment's node
  CString sa_strCaption; // "&" before the shortcut letter
  CCmdArgList *sa_pcalArgList = nullptr; // owned

  CStockAction() = default;
  // A copy holds its own copy of the argument list.
  CStockAction(const CStockAction &sa);
  CStockAction &operator=(const CStockAction &sa);
  ~CStockAction();
};

class CActionStockAugment : public CGNAugment {
  MD_DECLARE_CLASS(CActionStockAugment)
public:
  ULONG asa_ulAge = 0; // wraps around after 2^32 changes
  IDENT asa_idDefaultAction;
  CDynamicContainer<CStockAction> asa_csaActionList; // owned, in the order of addition

  CActionStockAugment();
  ~CActionStockAugment() override;

  // The first action of the identifier in stock order, or null.
  CStockAction *FindAction(IDENT idAction);
};

// Operations naming an action the stock does not hold report once per operation and change nothing; the
// getters then answer the empty value. A null or foreign interface is reported the same way.
class IActionStockAugment : public IGNAugment {
  MD_DECLARE_CLASS(IActionStockAugment)
public:
  // Appends an action, then sets its caption, message, arguments and icon in that order and raises the age
  // once more (five raises in all). An older action of the same identifier keeps answering lookups.
  void AddAction(const CString &strCaption, IDENT idMessage, const CCmdArgList *pcalArgs, IDENT idIcon,
                 IDENT idAction);
  void SetCaption(IDENT idAction, const CString &strCaption);
  // Empties the command as well.
  void SetMessage(IDENT idAction, IDENT idMessage);
  // The command slot that buttons and execution prefer over the message (the message stays, unused while a
  // command is set); raises the age.
  void SetCommand(IDENT idAction, IDENT idCommand);
  void SetIcon(IDENT idAction, IDENT idIcon);
  // Keeps a copy of the list (null stays null).
  void SetArgList(IDENT idAction, const CCmdArgList *pcalArgs);
  CString GetCaption(IDENT idAction);
  IDENT GetCommand(IDENT idAction);
  IDENT GetMessage(IDENT idAction);
  IDENT GetIcon(IDENT idAction);
  // The action's own list, not a copy; null when it has none.
  CCmdArgList *GetArgList(IDENT idAction);
  // The command when there is one (TRUE when it was executed), else the message to the node (TRUE when the
  // node's handlers answered non-zero); FALSE for an action with neither.
  BOOL ExecuteAction(IDENT idAction);
  // The same under the names other layers call.
  BOOL Execute(IDENT idAction) { return ExecuteAction(idAction); }
  static IActionStockAugment *Find(CGuiNode *pgn);
  // Changes no age: viewers need not rebuild for it.
  void SetDefaultAction(IDENT idAction);
  IDENT GetDefaultAction();
  ULONG GetAge();
  // Appends the identifiers of the actions in stock order.
  void GetActionIdents(CStaticStackArray<IDENT> &aidActions);
};

// Null for a node without the kind (a null node is reported).
IActionStockAugment *guiFindActionStockAugment(CGuiNode *pgn);
// The node's augment, attached when it has none; null (reported) for a null node.
IActionStockAugment *guiObtainActionStockAugment(CGuiNode *pgn);
// Registers the kind (once) and lets the title bar reach the node's default action.
void guiRegisterActionStockAugmentKind();
