#pragma once
// Translatable literals. Every user-visible and log text is written in the code as a key, "=", and the default
// (English) text: "VODOStream.LoadingGroupFiles=Loading group files...\n". strTranslate turns such a literal into
// the text to show. The locale tables that hold the translations are loaded above the base library; they answer
// through the lookup hook.

#include "core/base/Types.h"

// The text to show for a literal: the translation of its key when the loaded tables hold one (the newest loaded
// entry of that key), else the text after the first "=". The key is the text before the first "=" with a
// leading "DTRS", then "VODO", then "TTRS:" removed (each only when present, compared without case). A text
// without "=", and the text "=" itself, is returned as it is. The result points into the given literal or into
// the translation tables and stays valid while the tables stay loaded. Nothing is allocated.
const char *strTranslate(const char *strLiteral);

// Returns the translated text that the loaded tables hold for a key, or null when they hold none. The key is
// the ctKeyBytes bytes at strKey; it is not terminated (it points into the literal being translated). The
// locale tables install it when they load their first table; it may be called from any thread.
using FTranslationLookup = const char *(*)(const char *strKey, INDEX ctKeyBytes);
// Installs the lookup (null for none); returns the previous one.
FTranslationLookup strSetTranslationHook(FTranslationLookup pfLookup);
