#pragma once
// Saving a resource file from the GUI: a name asked for with the file dialog when the file has none, the
// refusal to overwrite a file that another program changed since it was loaded or saved, a backup kept while
// the save runs, the wait cursor, the time taken in the log, and the saved name among the recent files.
//
// The file dialog, the document backup and the document registry belong to the layers above the core; each
// installs its function here at start-up. Without the file dialog no name can be chosen; without the backup
// or the registry a save goes on without a backup or without a recent-file entry.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/ResourceMasks.h"

class CResourceFile;

// The modal file dialog: the caption, the identifier under which it keeps its state per caller, the
// ResourceBrowserPurpose, the start path, the masks it offers, and the chosen names it appends; then whether
// it starts at the start path instead of its kept state, whether it lists the resources inside files, whether
// it chooses folders, and its size. TRUE when the user chose.
using FGuiBrowseFiles = BOOL (*)(const char *strCaption, IDENT idInstance, ULONG ulPurpose,
                                 const CString &strStartPath, const CStaticStackArray<ResourceMask> &arm,
                                 CStaticStackArray<VirtualResource> &avrChosen, BOOL bUseStartPath,
                                 BOOL bResourceList, BOOL bDirectoryMode, FLOAT fWidth, FLOAT fHeight);
FGuiBrowseFiles guiSetBrowseFilesFunction(FGuiBrowseFiles pfBrowse);
// Runs the installed file dialog; without one: reported once, nothing chosen, FALSE.
BOOL guiBrowseFiles(const char *strCaption, IDENT idInstance, ULONG ulPurpose, const CString &strStartPath,
                    const CStaticStackArray<ResourceMask> &arm, CStaticStackArray<VirtualResource> &avrChosen,
                    BOOL bUseStartPath, BOOL bResourceList, BOOL bDirectoryMode, FLOAT fWidth, FLOAT fHeight);

// The document backup around a save. Begin keeps the file on disk aside when a backup of it is wanted (and
// records which backup belongs to which file) and answers TRUE with the backup's path. End comes after every
// save that went well, with or without a backup (the path is empty then), just before the new file takes the
// old one's place: whatever recovery record there is goes, so that nothing offers an old file back over a good
// save. After a failed save (whatever it threw) Restore puts the backup back where the save changed the file,
// while the record is there; after the record went, only the last rename was left, which changed nothing, and
// Discard drops the backup. Either way a failed save ends without the backup it made: the backup may share
// the file's bytes on the disk, and a file left sharing them would carry into the backup whatever another
// program writes into the file.
struct CGuiDocumentBackup {
  BOOL (*db_pfBegin)(const CString &strFile, CString &strBackup) = nullptr;
  void (*db_pfEnd)(const CString &strBackup) = nullptr;
  void (*db_pfRestore)(const CString &strBackup) = nullptr;
  void (*db_pfDiscard)(const CString &strBackup) = nullptr;
};
// Installs the backup (null for none); the record must outlive its installation. Answers the one before.
const CGuiDocumentBackup *guiSetDocumentBackup(const CGuiDocumentBackup *pdb);

// The document registry's answer for a file name: the document type that opens it, the empty IDENT for none.
using FGuiDocumentTypeOfFile = IDENT (*)(const CString &strFileName);
FGuiDocumentTypeOfFile guiSetDocumentTypeReader(FGuiDocumentTypeOfFile pfReader);

// The one way the editor and the toolkit write a resource file: saves it under the name, which it takes. The
// backup's Begin keeps the old file aside; the new bytes go to a stand-in beside the file (name + ".saving"),
// are flushed to the disk and take the file's place in one rename, after the backup's End. The file's time on
// disk is remembered after every outcome. A failure anywhere is thrown as it came (the system's reason in the
// message, "No space left on device"), after the old file was left or put back byte for byte, the stand-in
// removed and the file object given back its name, its remembered time and its resources' changes; a file
// that nobody else changed since it was loaded or saved then still reads as unchanged on disk.
void guiSaveFileWithBackup(CResourceFile *prf, const CString &strName);

// Saves the file; FALSE when there is no file, when an unnamed file gets no name (it needs a default resource
// with a type, and exactly one name chosen in the file dialog), or when the file on disk changed since it was
// loaded or saved: "File '%1' was modified externally after it was last loaded or saved.\nIt should be
// reloaded before it may be saved.\n". A good save logs "'%1' saved successfully in %2 seconds.\n" and, when
// a document type opens the file, puts it among the recent files. The save is guiSaveFileWithBackup's, and
// its failure is thrown as that one throws it; an unnamed file keeps its placeholder name then.
BOOL guiSaveResourceFile(CResourceFile *prf);
