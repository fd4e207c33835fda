#pragma once
// Classes and helpers of the editor core's tests, registered with the metadata under "EditorCoreTest": a small
// resource class tree for the document masks, a stand-in that resolves to another resource, and "*.note"
// files whose file type saves one line of text and can be told to fail in several ways.

#include "core/base/String.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFileType.h"

#include <functional>
#include <string>

class CResourceFile;

// A resource class with two subclasses, and one outside that tree.
class CEcShape : public CResource {
  MD_DECLARE_CLASS(CEcShape)
};
class CEcCircle : public CEcShape {
  MD_DECLARE_CLASS(CEcCircle)
};
class CEcSquare : public CEcShape {
  MD_DECLARE_CLASS(CEcSquare)
};
class CEcSound : public CResource {
  MD_DECLARE_CLASS(CEcSound)
};

// Flagged for resolution, it gives its target; it counts how often it was asked.
class CEcStandIn : public CSmartObject {
  MD_DECLARE_CLASS(CEcStandIn)
public:
  CSmartObject *si_psoTarget = nullptr;
  INDEX si_ctResolved = 0;
  CEcStandIn() { so_ulFlags |= SOF_RESOLVE; }
  CSmartObject *GetActualObject() override {
    si_ctResolved++;
    return si_psoTarget;
  }
};

// One line of text.
class CEcNote : public CResource {
  MD_DECLARE_CLASS(CEcNote)
public:
  CString nt_strText;
};

// How a note's save ends.
enum ENoteSave {
  NS_WRITE,              // "NOTE\n" and the text
  NS_THROW_ENGINE,       // an engine exception before anything is written
  NS_THROW_OTHER,        // a standard exception before anything is written
  NS_HALF_THEN_THROW,    // half the bytes written to the file, then an engine exception
  NS_REPLACE_ITSELF,     // written to a file of its own beside the file, which then replaces the file
};

// "*.note" files: "NOTE\n" and the text of the note that is the file's default resource.
class CEcNoteFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CEcNoteFileType)
public:
  ENoteSave nft_eSave = NS_WRITE;
  INDEX nft_ctSaves = 0;
  // Runs at the start of every save (a test looks at the disk while the save runs).
  std::function<void()> nft_fnDuringSave;

  BOOL CanSave(CResourceFile *prf) override;
  void Save(CResourceFile *prf) override;
  BOOL MatchesFileName(const CString &strFileName) override;
  BOOL RecognizeStream(CStream &strm) override;
  CResourceFile *LoadFile(CStream &strm) override;
};

// The core's, the engine's and the GUI's metadata and this module's classes, once per process.
void ecRegisterClasses();
// A new file of one note at an engine path (not saved).
CResourceFile *ecNewNoteFile(const char *strPath, const char *strText);
void ecSetNoteText(CResourceFile *prf, const char *strText);
