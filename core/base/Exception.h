#pragma once
// The engine's exceptions. Handlers catch CException by reference and read GetMessage().

#include "core/base/FormatArgs.h"
#include "core/base/Types.h"

class CString;

class CException {
public:
  virtual ~CException() = default;
  // The message text, a NUL-terminated UTF-8 C string.
  virtual const char *GetMessage() const = 0;
};

// A formatted message.
class CSimpleException : public CException {
public:
  explicit CSimpleException(const char *strMessage);
  CSimpleException(const CSimpleException &other);
  CSimpleException &operator=(const CSimpleException &) = delete;
  ~CSimpleException() override;
  const char *GetMessage() const override;

private:
  CString *se_pstrMessage;
};

// A message about a file or stream: the full message is the text, " (", the file name and ")".
class CFileException : public CException {
public:
  CFileException(const char *strMessage, const CString &strFileName);
  CFileException(const CFileException &other);
  CFileException &operator=(const CFileException &) = delete;
  ~CFileException() override;
  const char *GetMessage() const override;
  const char *GetFileName() const;

private:
  struct Strings;
  Strings *fe_pStrings;
};

// Formats a message and throws it as a CSimpleException.
[[noreturn]] void errThrowV(const char *strFormat, const CFormatArgs &args);
template <class... Args> [[noreturn]] void errThrowF(const char *strFormat, const Args &...args) {
  errThrowV(strFormat, fmtPack(args...));
}
