// The text box's editing commands: the handler "CommandHandler.EditControl", its default keys, and the
// router that brings them to a box.

#include "gui/controls/EditControlParts.h"

#include "core/platform/KeyboardState.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"

#include <cstring>

namespace {

// Builds one command function in the shape the handler's table expects. The context is turned into
// a box by edcEditControlOf; when that yields null the function returns 0 and leaves everything
// alone. Otherwise the body runs, the box is queued for repainting and 1 is returned, even if the
// body changed nothing, as with CursorLeft at index 0. The macro adds the closing semicolon, so a
// body may hold several statements, as CmdToggleWrap does. A comma in a body must stand inside
// round brackets, or the preprocessor splits the argument there.
#define EDIT_COMMAND(name, body)                                                                               \
  INDEX name(void *pContext) {                                                                                 \
    CEditControl *pec = edcEditControlOf(pContext);                                                               \
    if (pec == nullptr) return 0;                                                                              \
    body;                                                                                                      \
    pec->Invalidate();                                                                                         \
    return 1;                                                                                                  \
  }

// In the signed moves -1 means left or up and +1 right or down; in the edge moves TRUE means the
// end and FALSE the start. The plain moves finish with ClearSelection, so the Extend commands
// don't call them directly but hand the same move to ExtendSelection as a lambda. A change to a
// plain move therefore changes its Extend twin too. CmdToggleWrap also queues a resize, because
// wrapping changes the number of lines and with it the logical size.
EDIT_COMMAND(CmdDeleteLeft, pec->DeleteLeft())
EDIT_COMMAND(CmdDeleteRight, pec->DeleteRight())
EDIT_COMMAND(CmdCursorLeft, pec->CursorLeft())
EDIT_COMMAND(CmdCursorRight, pec->CursorRight())
EDIT_COMMAND(CmdCursorUp, pec->CursorVertical(-1))
EDIT_COMMAND(CmdCursorDown, pec->CursorVertical(+1))
EDIT_COMMAND(CmdWordLeft, pec->CursorWord(-1))
EDIT_COMMAND(CmdWordRight, pec->CursorWord(+1))
EDIT_COMMAND(CmdBOL, pec->CursorLineEdge(FALSE))
EDIT_COMMAND(CmdEOL, pec->CursorLineEdge(TRUE))
EDIT_COMMAND(CmdBOF, pec->CursorFileEdge(FALSE))
EDIT_COMMAND(CmdEOF, pec->CursorFileEdge(TRUE))
EDIT_COMMAND(CmdSelectAll, pec->SelectAll())
EDIT_COMMAND(CmdExtendLeft, pec->ExtendSelection([pec] { pec->CursorLeft(); }))
EDIT_COMMAND(CmdExtendRight, pec->ExtendSelection([pec] { pec->CursorRight(); }))
EDIT_COMMAND(CmdExtendWordLeft, pec->ExtendSelection([pec] { pec->CursorWord(-1); }))
EDIT_COMMAND(CmdExtendWordRight, pec->ExtendSelection([pec] { pec->CursorWord(+1); }))
EDIT_COMMAND(CmdExtendUp, pec->ExtendSelection([pec] { pec->CursorVertical(-1); }))
EDIT_COMMAND(CmdExtendDown, pec->ExtendSelection([pec] { pec->CursorVertical(+1); }))
EDIT_COMMAND(CmdExtendBOL, pec->ExtendSelection([pec] { pec->CursorLineEdge(FALSE); }))
EDIT_COMMAND(CmdExtendEOL, pec->ExtendSelection([pec] { pec->CursorLineEdge(TRUE); }))
EDIT_COMMAND(CmdExtendBOF, pec->ExtendSelection([pec] { pec->CursorFileEdge(FALSE); }))
EDIT_COMMAND(CmdExtendEOF, pec->ExtendSelection([pec] { pec->CursorFileEdge(TRUE); }))
EDIT_COMMAND(CmdToggleWrap, pec->SetWordWrap(!pec->ec_bWordWrap); guiQueueResize(pec))
EDIT_COMMAND(CmdCut, pec->CutOrCopy(TRUE))
EDIT_COMMAND(CmdCopy, pec->CutOrCopy(FALSE))
EDIT_COMMAND(CmdPaste, pec->Paste())
EDIT_COMMAND(CmdApply, pec->ApplyText(TRUE))
EDIT_COMMAND(CmdNewLine, pec->NewLine())

const ULONG KEY_BACKSPACE = 98, KEY_ENTER = 101, KEY_UP = 128, KEY_DOWN = 129, KEY_LEFT = 130, KEY_RIGHT = 131,
            KEY_DELETE = 133, KEY_HOME = 134, KEY_END = 135, KEY_NUM_ENTER = 165, KEY_A = 48, KEY_W = 33, KEY_X = 65,
            KEY_C = 66, KEY_V = 67;
// Modifier bits are joined to a key code with a bitwise or, so one ULONG in the table carries the
// whole combination, for example CTRL | SHIFT | KEY_LEFT.
const ULONG CTRL = KEY_MOD_CTRL, SHIFT = KEY_MOD_SHIFT;

// One row of the command table: what is needed both to register a command and to bind its default
// keys.
struct EditCommand {
  // The name ties the two steps together: the command is registered under it and the keys are
  // bound to it. The test for "DeleteRight" in edcEnsureCommandHandler compares this text as well,
  // so renaming that row means changing the test too.
  const char *ecm_strCommand;
  const char *ecm_strDescription;
  FCommandFunction ecm_pfExecute;
  // Zero marks an empty slot and is skipped when binding, so no command can have 0 as its key.
  ULONG ecm_aulKeys[2]; // 0: no second key
  // Applies to both keys of the row. Moves and deletions use the press-and-held event, while wrap,
  // the clipboard, Apply and the new line use the plain key press.
  CommandActivationEvent ecm_cae;
};

// A new row is enough to get a command registered and bound, since edcEnsureCommandHandler walks
// the whole table. Apply and EditNewLine fill both key slots, so that the main Enter key and the
// one on the number pad act alike. In a single-line box EditNewLine also applies the text, because
// CEditControl::NewLine turns to ApplyText there.
const EditCommand EDIT_COMMANDS[] = {
    {"DeleteLeft", "Delete one character to the left", &CmdDeleteLeft, {KEY_BACKSPACE, 0}, CAE_DIRECT_PRESSANDHELD},
    {"DeleteRight", "Delete one character to the right", &CmdDeleteRight, {KEY_DELETE, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorLeft", "Move cursor left", &CmdCursorLeft, {KEY_LEFT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorRight", "Move cursor right", &CmdCursorRight, {KEY_RIGHT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorUp", "Move cursor up", &CmdCursorUp, {KEY_UP, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorDown", "Move cursor down", &CmdCursorDown, {KEY_DOWN, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorWordLeft", "Cursor word left", &CmdWordLeft, {CTRL | KEY_LEFT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorWordRight", "Cursor word right", &CmdWordRight, {CTRL | KEY_RIGHT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorBOL", "Cursor BOL", &CmdBOL, {KEY_HOME, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorEOL", "Cursor EOL", &CmdEOL, {KEY_END, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorBOF", "Cursor BOF", &CmdBOF, {CTRL | KEY_HOME, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorEOF", "Cursor EOF", &CmdEOF, {CTRL | KEY_END, 0}, CAE_DIRECT_PRESSANDHELD},
    {"SelectAll", "Select all", &CmdSelectAll, {CTRL | KEY_A, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionLeft", "Extend selection left", &CmdExtendLeft, {SHIFT | KEY_LEFT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionRight", "Extend selection right", &CmdExtendRight, {SHIFT | KEY_RIGHT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendWordSelectionLeft", "Extend word selection left", &CmdExtendWordLeft, {CTRL | SHIFT | KEY_LEFT, 0},
     CAE_DIRECT_PRESSANDHELD},
    {"ExtendWordSelectionRight", "Extend word selection right", &CmdExtendWordRight, {CTRL | SHIFT | KEY_RIGHT, 0},
     CAE_DIRECT_PRESSANDHELD},
    {"ExtendLineSelectionUp", "Extend line selection up", &CmdExtendUp, {SHIFT | KEY_UP, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendLineSelectionDown", "Extend line selection down", &CmdExtendDown, {SHIFT | KEY_DOWN, 0},
     CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionBOL", "Extend selection BOL", &CmdExtendBOL, {SHIFT | KEY_HOME, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionEOL", "Extend selection EOL", &CmdExtendEOL, {SHIFT | KEY_END, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionBOF", "Extend selection BOF", &CmdExtendBOF, {CTRL | SHIFT | KEY_HOME, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionEOF", "Extend selection EOF", &CmdExtendEOF, {CTRL | SHIFT | KEY_END, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ToggleWordWrap", "Toggle word wrap", &CmdToggleWrap, {CTRL | KEY_W, 0}, CAE_DIRECT_KEYPRESS},
    {"Cut", "Cut text to clipboard", &CmdCut, {CTRL | KEY_X, 0}, CAE_DIRECT_KEYPRESS},
    {"Copy", "Copy text to clipboard", &CmdCopy, {CTRL | KEY_C, 0}, CAE_DIRECT_KEYPRESS},
    {"Paste", "Paste text from clipboard", &CmdPaste, {CTRL | KEY_V, 0}, CAE_DIRECT_KEYPRESS},
    {"Apply", "Apply text", &CmdApply, {KEY_ENTER, KEY_NUM_ENTER}, CAE_DIRECT_KEYPRESS},
    {"EditNewLine", "New line", &CmdNewLine, {CTRL | KEY_ENTER, CTRL | KEY_NUM_ENTER}, CAE_DIRECT_KEYPRESS},
};

} // namespace

void edcEnsureCommandHandler() {
  // Makes repeated calls harmless: once a handler with this name can be found, nothing is
  // registered or bound a second time.
  if (guiFindCommandHandler(IDENT(EDC_HANDLER_NAME)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(EDC_HANDLER_NAME));
  for (const EditCommand &ecm : EDIT_COMMANDS) {
    CCommandHandler::RegisterCommand(pch, ecm.ecm_strCommand, ecm.ecm_strDescription, ecm.ecm_pfExecute, nullptr);
  }
  // A second pass, so each command is already registered under its name when a key is bound to it.
  for (const EditCommand &ecm : EDIT_COMMANDS) {
    // The DeleteRight row is the one that passes a shortcut name, "Delete"; the other rows pass an
    // empty one and are told apart by their key code.
    const char *strShortcut = std::strcmp(ecm.ecm_strCommand, "DeleteRight") == 0 ? "Delete" : "";
    for (ULONG ulKey : ecm.ecm_aulKeys) {
      // Apply yields two bindings here, for 101 and 165, while CursorLeft yields one, for 130, and
      // its zero is passed over.
      if (ulKey != 0) CCommandHandler::BindShortcut(pch, ecm.ecm_strCommand, strShortcut, ulKey, ecm.ecm_cae, nullptr);
    }
  }
}

// Gives the box's router augment a router to the handler idHandler unless it already has one. A
// second call with the same handler changes nothing, so the first priority stays in force even if
// iPriority differs.
void guiEditControlAddRouter(CGuiNode *pgn, ICommandRouterAugment *picra, IDENT idHandler, INDEX iPriority) {
  if (picra == nullptr) return;
  // The cast is unchecked: picra must come from a CCommandRouterAugment, whose router list is read
  // directly below.
  CCommandRouterAugment *pcra = static_cast<CCommandRouterAugment *>(IGuiObject::GetObject(picra));
  BOOL bHas = FALSE;
  for (INDEX i = 0; i < pcra->cra_cncrRouters.Count(); i++) {
    bHas |= pcra->cra_cncrRouters[i]->ncr_idCommandHandler == idHandler;
  }
  // Under a node with routers of its own the box hangs below the nearest; a box without such an ancestor
  // (straight under the root) hangs on the global router, or its keys would reach no command.
  CCommandRouter *pcrTarget = guiGetGlobalCommandRouter();
  // The search starts at the parent, so an augment on the box itself doesn't count as an ancestor.
  // What is found serves just as a yes or no: the target becomes null, and the ancestor itself
  // isn't passed on.
  for (CGuiNode *pgnUp = guiGetParent(pgn); pgnUp != nullptr; pgnUp = guiGetParent(pgnUp)) {
    if (guiFindCommandRouterAugment(pgnUp) != nullptr) {
      pcrTarget = nullptr;
      break;
    }
  }
  if (!bHas) picra->AddRouter(pcrTarget, iPriority, FALSE, idHandler, TRUE);
}
