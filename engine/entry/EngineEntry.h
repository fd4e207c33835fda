#pragma once
// The engine's entry: an application's WinMain hands its own main function to engEntry, with the command
// line, the show flag and its option words; the engine comes up around it and goes down after it:
//
//   return engEntry(insMain, strCommandLine, iShowFlag, "nozips attachedzip norootdir");
//
// Between engine start-up and the user main, "Group.Application" stands at run level 20; after the user main
// it is lowered to 10, and the core lowers it to -1 on its way down.

#include "core/base/Types.h"
#include "core/startup/CoreEntry.h"

#include <string>

// Keeps the user main and enters the core with the engine's application main. Returns 0.
INDEX engEntry(FApplicationMain pfUserMain, const char *strCommandLine, INDEX iShowFlag, const char *strOptions);
// The command line as the system hands it to a Windows program, built from a host main's arguments: the
// arguments after the program's name, separated by spaces, each quoted when it is empty or holds a space or a
// line feed; a double quote is escaped with a backslash, and the backslashes before it or before a closing
// quote are doubled, so that the core's splitter gives back every argument as the host gave it.
std::string engJoinArguments(int ctArgs, char **astrArgs);
// The engine's application main: engine start-up, the user main, engine shutdown.
void engAppMain();
// Brings the engine up: built-in resources and file types, the "Core" and "Engine" metadata modules, the
// application's services up to level 20, graphics and the other subsystems, and the machine report.
void engStartup();
// Registers the "Engine" metadata module.
void engRegisterMetadata();
