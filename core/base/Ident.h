#pragma once
// IDENT: an interned name. One global table keeps a single, never-freed copy of each distinct text; an
// IDENT is the address of that copy, so identifiers with the same text are the same pointer and compare,
// hash and copy as pointers. Texts are interned case-sensitively.
//
// The empty identifier is the address of one static empty text; a null IDENT (memory that was zeroed
// rather than constructed) reads, compares and hashes as the empty identifier.

#include "core/base/FormatArgs.h"
#include "core/base/Types.h"

#include <cstdint>
#include <functional>

// The text of the empty identifier.
inline constexpr char idt_strEmpty[1] = "";

class IDENT {
public:
  IDENT() : id_strText(idt_strEmpty) {}
  // The identifier of a text (idtFromString).
  IDENT(const char *str);

  // The interned text; the empty text for the empty identifier.
  const char *ConstData() const { return id_strText != nullptr ? id_strText : idt_strEmpty; }
  bool IsEmpty() const { return ConstData()[0] == 0; }

  friend bool operator==(const IDENT &id1, const IDENT &id2) { return id1.ConstData() == id2.ConstData(); }
  friend bool operator!=(const IDENT &id1, const IDENT &id2) { return id1.ConstData() != id2.ConstData(); }

private:
  struct CInterned {};
  IDENT(const char *strInterned, CInterned) : id_strText(strInterned) {}
  friend IDENT idtFromString(const char *str);
  friend IDENT idtFromConstant(const char *str);

  const char *id_strText;
};

// The identifier of a text; a new text is copied onto the heap. A null text is a broken expectation
// (reported once) and gives the empty identifier, as does an empty text.
IDENT idtFromString(const char *str);
// The same, but a new text is registered by its own address without copying: for texts that live for the
// whole run.
IDENT idtFromConstant(const char *str);
// The text of an identifier, never null.
inline const char *idtGetText(const IDENT &id) {
  return id.ConstData();
}

// Prints the table at the log level: a header, the count, and every text sorted without regard to case.
void dbgDumpIDENTs();

inline CFormatArg fmtArg(const IDENT &id) {
  return fmtMakePointerArg(FAT_TEXT, id.ConstData());
}

template <> struct std::hash<IDENT> {
  size_t operator()(const IDENT &id) const noexcept { return std::hash<const void *>()(id.ConstData()); }
};
