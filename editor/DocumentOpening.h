#pragma once
// Opening and creating documents: a file, a loaded resource or a document type becomes a document panel, by
// default inside the application's MDI panel. The document-type registry (editor/DocumentTypes.h) decides the
// panel's kind; the panel's class loads the document through the engine's resource readers. A load that fails
// or throws leaves no panel behind: the caller gets null and the log says why.
//
// The start-up of the GUI registers the document commands (Ctrl+O opens files), the application window's
// context menu with the list of open documents, and installs the opener behind shell-open, the recent files
// and the standard document group. Main thread only.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"

class CGuiNode;
class CResource;
class IDocumentPanel;
class IMenuPanel;
struct VirtualResource;

// The panel that shows the file: one already open in the MDI panel (the names compared without case; not
// reloaded), else a new one of the type (empty: the registry's type for the file). A null parent means the
// MDI panel. Null when nothing opened.
IDocumentPanel *guiOpenDocument(const VirtualResource &vr, IDENT idType, CGuiNode *pgnParent);
// The same for a loaded resource; a file's default resource opens as its file.
IDocumentPanel *guiOpenResourceDocument(CResource *pres, IDENT idType, CGuiNode *pgnParent);
// Asks for files (only the type's masks when a type is given) and opens each; the panels that opened.
CStaticStackArray<IDocumentPanel *> guiBrowseAndOpenDocuments(IDENT idType, CGuiNode *pgnParent);
// A new, empty document of the type; null when the type cannot make one.
IDocumentPanel *guiCreateDocument(IDENT idType, CGuiNode *pgnParent);

// The global document commands that open and create documents, Ctrl+O, the context menu
// "ContextMenu.AppWindow", and the document opener of the controls layer (a start registration of the GUI).
void guiRegisterDocumentOpenCommands();
// The application window's menu: arranging, closing and the numbered list of the open documents.
void guiFillAppWindowMenu(IMenuPanel *pimp);
