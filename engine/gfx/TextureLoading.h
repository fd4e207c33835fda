#pragma once
// The content side of a texture's life in files: the checks and conversions when it is read from a ".tex"
// metadata file, reloading released content, preparing it for saving and for a target platform, and the
// source picture that the editor shows. A texture resource calls these from its operations of the same
// names, with a TexContentView on its members (TextureContent.h):
//
//   Read:           texBeginRead, the generic member reader, texPrepareLoadedContent, then the upload task
//   ReloadContent:  texReloadContent          PrepareSave:  texPrepareSaveContent
//   Finalize:       texFinalizeContent        GetSourceFiles: texGetSourceFiles

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/CoreTypes.h"
#include "engine/gfx/TextureContent.h"

// Before the members are read: refuses a stored format number below 4 (CFileException naming the stream),
// then records the content position (the stream position where the object's data begins) and the number.
void texBeginRead(const TexContentView &tcv, INDEX iStoredFormat, SLONG slContentPos, const CString &strName);
// After the members are read: checks and converts the content and prints the lint reports. FALSE for an empty
// texture (a warning; nothing to upload); TRUE when the upload is to be posted, with TXF_RELEASE set. Throws
// a CFileException naming the stream for data it refuses.
BOOL texPrepareLoadedContent(const TexContentView &tcv, const CString &strName);

// Brings released content back: from the texture's file at its content position, or, without a position,
// from a ".tga" picture of the texture's size. TRUE when the content is present afterwards. Never throws: a
// failure empties the content, forgets the content position and gives FALSE.
BOOL texReloadContent(const TexContentView &tcv, BOOL bForce, const CString &strFileName);

// Before saving: takes the resident copy back into the content when it was written to, and packs the
// content unless TXF_DONTPACK asks otherwise. pcolResident may be null.
void texPrepareSaveContent(const TexContentView &tcv, const COLOR *pcolResident);
// Prepares the content for a platform; only PLA_XBOX changes it (fewer top levels, block compression,
// unpacked for the next save). pcolResident may be null.
void texFinalizeContent(const TexContentView &tcv, EPlatform ePlatform, const CString &strFileName,
                        const COLOR *pcolResident);

// Appends the texture's source picture, in double quotes, to the list: for a ".tex" file the picture of the
// same name with ".psd" when there is one, else with ".tga"; for any other file the file itself.
void texGetSourceFiles(const CString &strFileName, CString &strList);
