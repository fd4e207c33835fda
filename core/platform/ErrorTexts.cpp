/*
 * Turns error codes into text by searching tables from the front until an entry with a null name.
 * One search serves both the fixed Win32 table here and the tables that callers pass in, and each
 * lookup supplies its own fallback when nothing is found. The tables are only read.
 */
#include "core/platform/ErrorTexts.h"

#include "core/base/Translate.h"

namespace {

// The system texts of the Win32 error codes that this layer reports (the file and disk operations map host
// errors onto these codes), as Windows words them.
const CErrorCode WIN32_ERRORS[] = {
    {0, "ERROR_SUCCESS", "The operation completed successfully."},
    {1, "ERROR_INVALID_FUNCTION", "Incorrect function."},
    {2, "ERROR_FILE_NOT_FOUND", "The system cannot find the file specified."},
    {3, "ERROR_PATH_NOT_FOUND", "The system cannot find the path specified."},
    {4, "ERROR_TOO_MANY_OPEN_FILES", "The system cannot open the file."},
    {5, "ERROR_ACCESS_DENIED", "Access is denied."},
    {6, "ERROR_INVALID_HANDLE", "The handle is invalid."},
    {8, "ERROR_NOT_ENOUGH_MEMORY", "Not enough storage is available to process this command."},
    {15, "ERROR_INVALID_DRIVE", "The system cannot find the drive specified."},
    {16, "ERROR_CURRENT_DIRECTORY", "The directory cannot be removed."},
    {17, "ERROR_NOT_SAME_DEVICE", "The system cannot move the file to a different disk drive."},
    {18, "ERROR_NO_MORE_FILES", "There are no more files."},
    {19, "ERROR_WRITE_PROTECT", "The media is write protected."},
    {21, "ERROR_NOT_READY", "The device is not ready."},
    {29, "ERROR_WRITE_FAULT", "The system cannot write to the specified device."},
    {30, "ERROR_READ_FAULT", "The system cannot read from the specified device."},
    {32, "ERROR_SHARING_VIOLATION",
     "The process cannot access the file because it is being used by another process."},
    {33, "ERROR_LOCK_VIOLATION",
     "The process cannot access the file because another process has locked a portion of the file."},
    {38, "ERROR_HANDLE_EOF", "Reached the end of the file."},
    {39, "ERROR_HANDLE_DISK_FULL", "The disk is full."},
    {80, "ERROR_FILE_EXISTS", "The file exists."},
    {82, "ERROR_CANNOT_MAKE", "The directory or file cannot be created."},
    {87, "ERROR_INVALID_PARAMETER", "The parameter is incorrect."},
    {112, "ERROR_DISK_FULL", "There is not enough space on the disk."},
    {123, "ERROR_INVALID_NAME", "The filename, directory name, or volume label syntax is incorrect."},
    {145, "ERROR_DIR_NOT_EMPTY", "The directory is not empty."},
    {183, "ERROR_ALREADY_EXISTS", "Cannot create a file when that file already exists."},
    {206, "ERROR_FILENAME_EXCED_RANGE", "The filename or extension is too long."},
    {267, "ERROR_DIRECTORY", "The directory name is invalid."},
    {0, nullptr, nullptr},
};

// pecTable must not be null, since the loop reads its first entry at once; callers that take a
// table from outside check it first.
const CErrorCode *FindCode(const CErrorCode *pecTable, SLONG slCode) {
  // The null name marks the end, not the code: WIN32_ERRORS begins and ends with code 0, so a
  // search for 0 stops at ERROR_SUCCESS, while a search for 7 runs to the end and gives null.
  for (const CErrorCode *pec = pecTable; pec->ec_strName != nullptr; pec++) {
    if (pec->ec_slCode == slCode) return pec;
  }
  return nullptr;
}

} // namespace

CString errGetWin32ErrorText(ULONG ulCode) {
  // A code above 0x7FFFFFFF turns negative in the cast and matches nothing, as the table's codes
  // run from 0 to 267. The fallback prints the unsigned value.
  const CErrorCode *pec = FindCode(WIN32_ERRORS, SLONG(ulCode));
  if (pec != nullptr) return pec->ec_strText;
  return strPrintF("Unknown error %1", ulCode);
}

const char *errGetCodeName(const CErrorCode *pecTable, SLONG slCode) {
  if (pecTable == nullptr) return "?";
  const CErrorCode *pec = FindCode(pecTable, slCode);
  // This is the table's own pointer, not a copy, so it lasts only as long as the table's strings.
  if (pec != nullptr) return pec->ec_strName;
  return strTranslate("VODOErrorReporting.VostrelUnknown=VOSTREL_UNKNOWN");
}

const char *errGetErrorText(const CErrorCode *pecTable, SLONG slCode) {
  // A missing table ends in the same fallback as an unknown code, unlike in errGetCodeName, which
  // tells the two apart.
  const CErrorCode *pec = pecTable != nullptr ? FindCode(pecTable, slCode) : nullptr;
  if (pec != nullptr) return pec->ec_strText;
  return strTranslate("VODOErrorReporting.Unknown=Unknown error");
}
