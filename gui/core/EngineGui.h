#pragma once
// The EngineGui service: the GUI's process-wide state (application name, content folder, windowless mode, the
// root node, the three event controllers, the modal nesting count and the quit request), its start and stop
// as a whole, the modal loop, the step that long work calls to keep the window alive, and the lists of
// callbacks that the window layer runs on every update, pre-idle and idle pass.
//
// A modal dialog repeats guiRunModalLoop and guiStepGui(TRUE) until it ends. Closing the root node requests
// the quit; the outermost guiRunModalLoop then posts the quit message.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"

class CGuiNode;
class CGuiPreferences;
class CDataType;
class IMouseController;
class IKeyboardController;
class ICommandController;

extern BOOL gui_bWindowlessMode;

// Starts the GUI: raises "Group.EngineGUI" to 10 and 20, makes the root node, the controllers, and registers
// the built-in commands on the super and global handlers.
void guiStartEngineGui(const char *strApplicationName);
// Terminates the root, destroys the controllers, deletes destroyed objects, stops the group's services.
void guiStopEngineGui();
CString guiGetApplicationName();
void guiSetContentPath(const CString &strPath);
// The override when one was set, else "Content/<program name>/".
CString guiGetContentPath();
BOOL guiIsWindowless();
CGuiNode *guiGetRootNode();
IMouseController *guiGetMouseController();
IKeyboardController *guiGetKeyboardController();
ICommandController *guiGetCommandController();
CGuiPreferences *guiGetGuiPreferences();
void guiSetActiveGuiPreferences(CGuiPreferences *pgp);

// One pass of the message pump: 0 when the quit message came, 1 otherwise. The outermost call posts the quit
// message when a quit was requested meanwhile.
INDEX guiRunModalLoop();
// How many guiRunModalLoop calls run now.
INDEX guiGetModalLoopDepth();
void guiRequestQuit();
BOOL guiIsQuitRequested();
// Any thread.
void guiWakeMessageLoop();
// Resize and reorder queues; the idle work (windowless: the scheduled phases 1, 2, 0 round the root's idle
// pass, and the idle callbacks; otherwise one platform idle step, waiting with bWait); the repaint queue.
void guiStepGui(BOOL bWait);

// Callback lists: run front to back over the count at entry; removal moves the last pair into the gap.
using FGuiCallback = void (*)(void *pArgument);
using FDataChangeListener = void (*)(void *pArgument, CDataType *pdtParent, void *pParent, CDataType *pdtMember,
                                     void *pMember);
void guiAddUpdateCallback(FGuiCallback pfFunction, void *pArgument);
void guiAddPreIdleCallback(FGuiCallback pfFunction, void *pArgument);
void guiAddIdleCallback(FGuiCallback pfFunction, void *pArgument);
void guiRemoveUpdateCallback(FGuiCallback pfFunction, void *pArgument);
void guiRemovePreIdleCallback(FGuiCallback pfFunction, void *pArgument);
void guiRemoveIdleCallback(FGuiCallback pfFunction, void *pArgument);
void guiRunUpdateCallbacks();
void guiRunPreIdleCallbacks();
void guiRunIdleCallbacks();
INDEX guiCountIdleCallbacks();
void guiAddDataPreChangeListener(FDataChangeListener pfFunction, void *pArgument);
void guiAddDataPostChangeListener(FDataChangeListener pfFunction, void *pArgument);
void guiRemoveDataPreChangeListener(FDataChangeListener pfFunction, void *pArgument);
void guiRemoveDataPostChangeListener(FDataChangeListener pfFunction, void *pArgument);
void guiRunDataPreChangeListeners(CDataType *pdtParent, void *pParent, CDataType *pdtMember, void *pMember);
void guiRunDataPostChangeListeners(CDataType *pdtParent, void *pParent, CDataType *pdtMember, void *pMember);

// "%1 - [%2]" with the low 32 bits of the current time as eight upper-case hexadecimal digits.
CString guiMakeTimeStampedName(const CString &strName);

// What the built-in commands reach in layers above the core; each is installed by its layer, and a command
// whose hook is missing does nothing. The shell-open function opens the link under the mouse (internal: as a
// document) and answers FALSE when an internal link opens no document.
using FGuiShellOpen = BOOL (*)(BOOL bInternal);
FGuiShellOpen guiSetShellOpenFunction(FGuiShellOpen pfShellOpen);
// Opens one external link (an address or a document path) through the desktop. The link travels to the
// desktop's opener as a single argument, never through a shell line; a link that holds a double quote or a
// control character could not be told apart from several items and is refused (FALSE, with a warning).
BOOL guiOpenExternalLink(const CString &strLink);
using FGuiAction = void (*)();
// The effects of built-in commands that belong to layers above the core (the debug flags of the preferences,
// the control highlights, the main work panel); each layer installs its own, and a command whose effect is
// missing does nothing but say so once. "Command.DestroyApplication" runs its effect (the dialogs' layer
// destroys the main work panel) before it terminates the root.
FGuiAction guiSetBuiltInCommandEffect(IDENT idCommand, FGuiAction pfEffect);
// What "SaveAllDocuments" runs, installed by the document layer: TRUE when every open document was saved. The
// command answers handled only then; without the function it answers not handled and says so once.
using FGuiSaveAll = BOOL (*)();
FGuiSaveAll guiSetSaveAllDocumentsFunction(FGuiSaveAll pfSaveAll);
// Logs the format with the name as its one argument, once per name from one start of the GUI to the next: a
// hook or kind that an upper layer provides and this build lacks shows in the log without flooding it.
void guiReportMissingOnce(const char *strName, const char *strFormat);
// How many modal dialogs run; the dialogs' layer installs it. Destroyed objects are deleted at idle only while
// none runs.
using FGetModalDepth = INDEX (*)();
FGetModalDepth guiSetModalDepthReader(FGetModalDepth pfReader);
// The registration functions of the other GUI layers, called in step order by guiStartEngineGui: those before
// the controllers are made, and those after.
void guiAddStartRegistration(FGuiAction pfRegister, BOOL bAfterControllers);
