#pragma once
// Shell links: ".lnk" files in the binary format that the Windows shell reads (a 76-byte header, the link
// information with the target's local path, then the counted UTF-16 strings: description, relative path,
// working folder, arguments, icon location, and the terminal block), written and read back field by field,
// little-endian. Paths inside a link are Windows-shaped ("C:\Program Files\Game\Game.exe"), made from host
// paths through the drive table.
//
// A link that lies in the prefix's Start Menu or on its Desktop also gets a freedesktop ".desktop" entry beside
// it (same name, extension ".desktop"), so that a Linux desktop that looks into those folders shows it; the
// installer removes the entry together with the link.

#include "core/base/String.h"
#include "core/base/Types.h"

#include <string>

struct CShellLinkData {
  CString sld_strTarget;       // host path of the target
  CString sld_strArguments;    // command-line arguments; empty: none
  CString sld_strWorkingDir;   // host path of the working folder; empty: none
  CString sld_strIconFile;     // host path of the icon file; empty: no icon location
  INDEX sld_iIcon = 0;         // icon number in the icon file
  CString sld_strDescription;  // written also when empty
  CString sld_strRelativePath; // read back only: the target relative to the link's folder (".\x", "..\x")
};

// Writes the link (replacing any file there) and, when it belongs there, its desktop entry; each file is
// written atomically. Returns the empty text on success, else the host's error text.
CString sysWriteShellLink(const CString &strLinkHostPath, const CShellLinkData &sld);
// The bytes that sysWriteShellLink writes for the link, and for its desktop entry (empty when none belongs
// beside it): a caller that must note what it is about to write does so before the first byte.
void sysGetShellLinkBytes(const CString &strLinkHostPath, const CShellLinkData &sld, std::string &strLink,
                          std::string &strEntry);
// Writes the bytes of one shortcut file (a link, its desktop entry, or an internet shortcut, ".url", which is
// plain text) as sysWriteShellLink writes each of its files: beside its place under a stand-in's name, renamed
// into place when whole. Returns the empty text on success, else the host's error text.
CString sysWriteShortcutFile(const CString &strHostPath, const std::string &strBytes);
// Deletes what a write of the link (and of its desktop entry), or of an internet shortcut, left beside it when
// its process was killed before the rename (a process that still runs is left to finish its own).
void sysRemoveShellLinkStandIns(const CString &strLinkHostPath);
// Reads a link written by any shell: false when the file is missing or not a shell link. The target and the
// icon come back Windows-shaped as stored (a target given only as an item list comes back empty).
BOOL sysReadShellLink(const CString &strLinkHostPath, CShellLinkData &sld);
// The host path of the desktop entry that belongs beside a link, the empty text when the link lies neither in
// the prefix's Start Menu nor on its Desktop.
CString sysGetShellLinkDesktopEntry(const CString &strLinkHostPath);
// The Windows shape of a host path: "C:\..." below the prefix, "Z:\..." elsewhere.
CString sysGetWindowsPath(const CString &strHostPath);
