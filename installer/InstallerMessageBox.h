#pragma once
// The installer's questions: a message box with a caption (empty for the application's name), a text, an
// icon and a row of buttons, answered with the index of the button chosen. Enter answers iEnter, Escape
// iEscape.
//
// The box is the GUI's basic message box unless another one is installed (tests answer through their own);
// with none installed no question can be asked, and the answer is -1 (no button), which every caller takes
// as "do not go on".

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

using FInstallerMessageBox = INDEX (*)(const CString &strCaption, const CString &strText, IDENT idIcon,
                                       const CStaticStackArray<CString> &astrButtons, INDEX iEnter, INDEX iEscape);

INDEX insShowMessageBox(const CString &strCaption, const CString &strText, IDENT idIcon,
                        const CStaticStackArray<CString> &astrButtons, INDEX iEnter, INDEX iEscape);
// Installs the box (null: none). Returns the previous one.
FInstallerMessageBox insSetMessageBox(FInstallerMessageBox pfMessageBox);
