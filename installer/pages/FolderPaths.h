#pragma once
// What the destination folder page reckons with folders and sizes, apart from its controls: the required
// space of the configuration, the megabyte figures of its labels, the check of a folder the user typed, and
// the folder that the folder chooser opens at and the one a choice in it gives.
//
// Folders here are engine paths (core/io/FileSystem.h) that end in "/"; what the user types and sees is the
// system notation.

#include "core/base/String.h"
#include "core/base/Types.h"

// "RequiredSpace": a whole number of bytes, optionally followed by "MB" (x 1048576) or "kB" (x 1024) in any
// case. A value that does not scan requires 0 bytes; one too large for 64 bits requires the most there is.
SQUAD insParseRequiredSpace(const CString &strValue);

// Bytes as mebibytes with two decimals: 1572864 gives "1.50".
CString insFormatMegabytes(SQUAD sqBytes);

// The path with "/" appended when it does not end in one; the empty path stays empty.
CString insFolderWithSlash(const CString &strPath);

// A folder the user typed (system notation, "\" or "/"): TRUE with its engine path ending in "/", or FALSE
// with the message that tells the user why it cannot be the destination: an empty text, a network path
// ("\\server\share\"), a character that no folder name can hold ('"', "*", ":" past the drive, "<", ">",
// "?", "|" or a control character), a path that is not absolute, a path whose ".." climbs above its drive's
// root, a folder name of dots and spaces only, a path on no known drive, or the root of a drive. "." and ".."
// folders are taken out of the path ("C:\Games\..\Game" is "$C:/Game/"), and the dots and spaces that end a
// folder's name are dropped ("C:\Games\Game.\" is "$C:/Games/Game/"), as the emulated system drops them. An
// engine path ("$C:/Games/Game/") is taken as the drive path it names.
BOOL insCheckDestinationFolder(const CString &strTyped, CString &strFolder, CString &strError);

// "DestinationFolder" as the installation takes it (a custom ini gives it to an unattended run, which has
// no folder page to check it): TRUE when it is empty or a folder that insCheckDestinationFolder takes, else
// FALSE with the message that names the value and what is wrong with it.
BOOL insCheckDestinationVariable(const CString &strValue, CString &strError);

// "DestinationFolder" as a tag file (a custom ini) may give it, made the engine path that the installation
// uses: the system notations ("C:\Games\Game\", "C:/Games/Game", a host path "/home/...") become engine
// paths, and every folder ends in "/" so that the files named after it ("Installation.log") land inside it.
// A value that still holds variable references, or that is no absolute folder, stays as it is.
CString insNormaliseDestinationFolder(const CString &strValue);

// The value of a key that names a file or a folder (a shortcut's link, target and icon, a program to run, a
// registry string's path), after expansion, made the engine path that the installation uses: the same
// notations as insNormaliseDestinationFolder takes ("\" or "/" between folders, a drive path, a host path, an
// engine path on a drive), its trailing "/" kept as written; a path below the engine's root that reaches the
// disk stays as it is. The empty value stays empty. FALSE, with the message that names the key, the value and
// why, when the value names no place on this computer: the installation must not write a link to nowhere.
// An address ("https://...", any scheme) names no file either.
BOOL insPathKeyToEnginePath(const CString &strKey, const CString &strValue, CString &strPath, CString &strError);
// The refusal of a key's value: "Cannot use <key> = <value>: <why>.", the value in the notation the user writes
// (an engine path on a drive as its drive path with "\").
CString insPathKeyMessage(const CString &strKey, const CString &strValue, const CString &strWhy);

// The folder chooser opens at the parent of the destination, and the destination's own name (its leaf)
// survives the choice: for "$C:/Program Files/Game/" the start is "$C:/Program Files/" and the leaf "Game".
// A drive root or "/" has no leaf; it is its own start.
void insSplitFolderLeaf(const CString &strFolder, CString &strStart, CString &strLeaf);

// The destination after choosing a folder (an engine path, with or without a trailing "/"): the chosen
// folder, then the leaf, ending in "/". Choosing a drive root gives "$D:/Game/", never a double slash.
CString insJoinChosenFolder(const CString &strChosen, const CString &strLeaf);
