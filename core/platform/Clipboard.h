#pragma once
// The system clipboard for text, as the engine's code expects the Windows one: opened by one user at a time,
// emptied, given UTF-16 text (the unicode-text format), read back, and counted by a sequence number that
// rises with every change. Here it is the process's own clipboard; a host clipboard can stand behind the
// same calls later. Every call may come from any thread.

#include "core/base/String.h"
#include "core/base/Types.h"

// FALSE when it is open already (by another user).
BOOL sysOpenClipboard();
void sysCloseClipboard();
// The following need the clipboard open; otherwise they do nothing and report FALSE or no text.
BOOL sysEmptyClipboard();
BOOL sysSetClipboardText(const CWideString &wstrText);
BOOL sysIsClipboardTextAvailable();
BOOL sysGetClipboardText(CWideString &wstrText);
// Rises with every emptying and every text set, whether or not the clipboard is open now.
ULONG sysGetClipboardSequenceNumber();
