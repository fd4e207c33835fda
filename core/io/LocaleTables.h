#pragma once
// Locale tables: the locale folder and the current language, the "*.tbl" translation tables of a language
// loaded into one index that strTranslate (core/base/Translate.h) consults, and language variants of files
// (a read-me whose name ends in _ENU).
//
// A table file is text (UTF-8 with the signature EF BB BF, UTF-16 with a byte-order mark, or 7-bit text). Its
// first line is the number of entries (it only sizes the table); every further line "Key=Text" is one pair:
// the key is the text before the first "=", the text everything after it, and a backslash followed by n in the
// file is a line feed. Lines without "=" are skipped.
//
// Tables are loaded and unloaded on any one thread at a time (the main thread); strTranslate may be called
// from any thread meanwhile. A translated text that strTranslate returns stays valid for the rest of the run:
// the texts of every table ever loaded are kept, unloading only takes a table's keys out of the index.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"

// Console variables of the locale (the metadata declares them as such).
// The folder (engine path ending in "/") that holds one folder per language.
extern CString str_strLocaleDir;
// The current language's folder name ("Deu"), empty for none.
extern CString str_strCurrentLocale;
// Put in front of every translated text as a table loads (a marker that shows which texts come from tables).
extern CString str_strTransPrefix;

// One pair of a table: the key and its text.
class CTransString {
public:
  CString ts_strHeader;
  CString ts_strValue;

  CTransString() = default;
  CTransString(const CString &strHeader, const CString &strValue) : ts_strHeader(strHeader), ts_strValue(strValue) {}
  // A pair for a new translatable string: the header is 8 upper-case hexadecimal digits from the low 32 bits
  // of the clock time, the value empty.
  static CTransString MakeNew();
  void Clear();
};

// str_strLocaleDir when no language is current, else str_strLocaleDir + str_strCurrentLocale + "/".
CString strGetLocaleDir();
// Sets str_strCurrentLocale to the folder of str_strLocaleDir that fits the user's language: the first whose
// name is the language's abbreviation ("DEU"), else the first whose name begins with the abbreviation's first
// two letters; empty when none fits. Names compare without case.
void strSelectLocale();
// Loads every "*.tbl" of a folder, in listing order: of "Content/TelmoraKel2/Locales/" (also when strDir is
// empty) only the folder itself, of any other folder the whole tree below it.
void strLoadTransTablesFrom(const CString &strDir);
// Loads one table file; a file of the same name that is loaded already is not loaded again. A table whose
// first line is no number is reported and skipped; a missing file throws the stream's error. Of two tables
// that hold one key, the one loaded last translates it.
void strLoadTransTable(const CString &strFileName);
// Takes a loaded table's keys out of the index; a key that an earlier table also holds translates to that
// table's text again. The table is no longer counted as loaded.
void strUnloadTransTable(const CString &strFileName);
// Makes strLocale current, unloads every table and loads the tables of strGetLocaleDir().
void strReloadTransTables(const CString &strLocale);
// The file of the current language that stands for a path: "ReadMe_ENU.html" gives "ReadMe_DEU.html" of the
// same folder when the language is Deu and that file exists; the path itself when no variant fits.
CString strLocalizeFileName(const CString &strPath);
