#pragma once
// What the resource browser's units share among themselves and nobody else uses.

#include "core/base/String.h"
#include "core/base/StaticStackArray.h"
#include "gui/core/BrowserPaths.h"

#include <string>

class CResourceBrowserControl;
struct VirtualResource;

// The kinds: the full browser and the one of the system's file dialogs.
inline constexpr const char *RBC_FULL_STYLE = "Control.ResourceBrowseList";
inline constexpr const char *RBC_SYSTEM_STYLE = "Control.ResourceBrowseListSystem";
inline constexpr const char *RBC_HANDLER = "CommandHandler.ResourceBrowserControl";
// The drives' drop-down and the toolbar's holder.
inline constexpr const char *RBC_DRIVES = "Drives";
inline constexpr const char *RBC_HOLDER = "Ident.ResourceBrowserToolbar";

inline std::string rbcStr(const CString &str) { return str.ConstData(); }
inline CString rbcText(const std::string &str) { return CString(str.c_str()); }
inline BOOL rbcSamePath(const CString &str1, const CString &str2) { return str1.EqualsNoCase(str2.ConstData()); }
inline BOOL rbcEndsWithBar(const CString &str) { return str.Length() > 0 && str.GetChar(str.Length() - 1) == '|'; }
inline BOOL rbcEndsWithSlash(const CString &str) { return str.Length() > 0 && str.GetChar(str.Length() - 1) == '/'; }
inline BOOL rbcKeepBrowsable(const CString &strPath) { return strPath.Length() > 0 && guiIsBrowsableDirectory(strPath); }

// The browser a callback was registered with, null for any other context.
CResourceBrowserControl *rbcBrowserOf(void *pContext);
// "CommandHandler.ResourceBrowserControl" with its commands, when the registry lacks it (a GUI stop empties it).
void rbcEnsureBrowserHandler();
// The resources of the paths, without directories, drives and the top paths.
void rbcAppendResources(const CStaticStackArray<CString> &astr, CStaticStackArray<VirtualResource> &avr);
