#pragma once
// The constants of the metadata file formats that the writers and the readers share: the signature, the
// version numbers and what each of them brought, the chunk IDs of the binary form with the names of the
// same blocks and lists in the text form, the reference flags and the limits.
//
// The binary form, field by field, every number a 32-bit little-endian integer:
//   "KRKV" "META", cookie 0x1234ABCD, version (8), version text (string: 32-bit byte count, UTF-8 bytes)
//   INFO  EditDataStripped, ResourceFiles, Idents, Types, Objects
//   RFIL  count, per file: File (index), Flags, FileName (string)
//   IDNT  count, per ident: Ident (index), Name (string)
//   EXTY  count, per external type: Type (index), Name (string)
//   INTY  count, per internal type: DTTY DataType, Name, Format, Type (kind), the kind's fields
//           simple: Bytes, LBE; enum: Bytes; pointer, smart pointer, handle: To; static array, stack array,
//           container: Of; fixed array: Of, ADIM count (1), dimension; struct: Base (-1 none), STMB count,
//           per member: Name (string: persistent ID, else member name), Type; typedef: For
//   EXOB  count, per external object: Object, File (RFIL index or -1), ResID, Type
//   OBTY  count, per internal object: Object, Type
//   EDTY  count, per edit object: Object, Type
//   OBJS  count, per internal object: Object, Type, data
//   EDOB  count, per edit object: Object, Type, data
//   "META" "END "
// A list is its chunk ID and a count; a block without a chunk ID (a struct's "Struct" block, a member's
// block, a fixed array's "Array" block, an object's unnamed data block) writes nothing in the binary form.
//
// Data of a value by kind: simple and enum: its bytes (below); pointer and handle: Ptr (object index, -1
// null); smart pointer: SmartPtr; struct: the base's data first, then per own stored member its data;
// container: DCON count, Ptr per element; static array: STAR count, elements; stack array: SSAR used
// count, elements; fixed array: the elements, as many as the dimension; typedef: the aliased type's data.
//
// Bytes of plain data. A value of a type marked DTF_RAWDATA is stored as its fields one after the other,
// each scalar in the width that its type description gives (Bytes), little-endian, with no padding: a
// struct is its base's fields then its own members', a fixed array its elements. A static or stack array
// of plain-data elements in the binary form is one run of count such element images. The update pass marks
// a struct plain only when its members' sizes add up to its size, so for those types the run is also the
// memory image; the bytes stay the same on 32-bit and 64-bit builds.
//
// Values that the core writes through operations of their own (agreed between the writers and readers):
// - CString: a string field named "CString" (the string encoding above; text form: CString: "...").
// - IDENT: an integer field named "IDENT", the ident's index in the file's IDNT table (-1 for an ident
//   that was not collected). The ident's collect operation adds it to the table.
// Their Bytes in a type description is the width of the value on a 32-bit build (one pointer: 4), so that a
// 64-bit build writes the same descriptions; readers never read such a value by its Bytes.
// - SLONG, ULONG: a raw field of 4 bytes named with the scalar's name, as plain data is stored.
// - CTransString: a block "CTransString" with the chunk ID "DTRS" holding the strings "ts_strHeader" and
//   "ts_strValue".
// - CTypePtr: an integer field named "CTypePtr", the type's index in the file's type table (-1 for none).
// (core/meta/CoreFileOperations.h.)

#include "core/base/Types.h"

// Signature and byte order.
inline constexpr const char *MDF_ID_MAGIC1 = "KRKV";
inline constexpr const char *MDF_ID_MAGIC2 = "META";
inline constexpr ULONG MDF_ENDIANNESS_COOKIE = 0x1234ABCDUL;
inline constexpr ULONG MDF_SWAPPED_COOKIE = 0xCDAB3412UL; // the cookie of a file of the other byte order
// The trailer.
inline constexpr const char *MDF_ID_END1 = "META";
inline constexpr const char *MDF_ID_END2 = "END ";

// The version written, and the first version that has each feature.
inline constexpr INDEX MDF_VERSION_CURRENT = 8;
inline constexpr INDEX MDF_VERSION_VERSIONTEXT = 2;      // the program's version text after the version
inline constexpr INDEX MDF_VERSION_TRAILER = 3;          // "META" "END " at the end
inline constexpr INDEX MDF_VERSION_EDITOBJECTS = 4;      // EDTY and EDOB
inline constexpr INDEX MDF_VERSION_MEMBERNAMES = 5;      // member Name instead of a numeric ID
inline constexpr INDEX MDF_VERSION_ARRAYBLOCK = 6;       // fixed arrays as a block, not an ARRY list
inline constexpr INDEX MDF_VERSION_FILEFLAGS = 7;        // RFIL Flags
inline constexpr INDEX MDF_VERSION_EDITDATASTRIPPED = 8; // INFO EditDataStripped

// Chunk IDs of the binary form.
inline constexpr const char *MDF_ID_INFO = "INFO";
inline constexpr const char *MDF_ID_RESOURCEFILES = "RFIL";
inline constexpr const char *MDF_ID_IDENTS = "IDNT";
inline constexpr const char *MDF_ID_EXTERNALTYPES = "EXTY";
inline constexpr const char *MDF_ID_INTERNALTYPES = "INTY";
inline constexpr const char *MDF_ID_DATATYPE = "DTTY";
inline constexpr const char *MDF_ID_STRUCTMEMBERS = "STMB";
inline constexpr const char *MDF_ID_DIMENSIONS = "ADIM";
inline constexpr const char *MDF_ID_EXTERNALOBJECTS = "EXOB";
inline constexpr const char *MDF_ID_INTERNALOBJECTTYPES = "OBTY";
inline constexpr const char *MDF_ID_EDITOBJECTTYPES = "EDTY";
inline constexpr const char *MDF_ID_INTERNALOBJECTS = "OBJS";
inline constexpr const char *MDF_ID_EDITOBJECTS = "EDOB";
inline constexpr const char *MDF_ID_CONTAINER = "DCON";
inline constexpr const char *MDF_ID_STATICARRAY = "STAR";
inline constexpr const char *MDF_ID_STATICSTACKARRAY = "SSAR";
inline constexpr const char *MDF_ID_OLDARRAY = "ARRY"; // fixed arrays before MDF_VERSION_ARRAYBLOCK

// Names of the blocks and lists (the keywords of the text form; the names passed to the reader and
// writer operations). Fields are named in the code that reads and writes them.
inline constexpr const char *MDF_NAME_INFO = "Info";
inline constexpr const char *MDF_NAME_RESOURCEFILES = "ResourceFiles";
inline constexpr const char *MDF_NAME_IDENTS = "Idents";
inline constexpr const char *MDF_NAME_EXTERNALTYPES = "ExternalTypes";
inline constexpr const char *MDF_NAME_INTERNALTYPES = "InternalTypes";
inline constexpr const char *MDF_NAME_DATATYPE = "DataType";
inline constexpr const char *MDF_NAME_STRUCTMEMBERS = "StructMembers";
inline constexpr const char *MDF_NAME_MEMBER = "Member";
inline constexpr const char *MDF_NAME_DIMENSIONS = "Dimensions";
inline constexpr const char *MDF_NAME_EXTERNALOBJECTS = "ExternalObjects";
inline constexpr const char *MDF_NAME_INTERNALOBJECTTYPES = "InternalObjectTypes";
inline constexpr const char *MDF_NAME_EDITOBJECTTYPES = "EditObjectTypes";
inline constexpr const char *MDF_NAME_INTERNALOBJECTS = "InternalObjects";
inline constexpr const char *MDF_NAME_EDITOBJECTS = "EditObjects";
inline constexpr const char *MDF_NAME_STRUCT = "Struct";
inline constexpr const char *MDF_NAME_ARRAY = "Array";
inline constexpr const char *MDF_NAME_CONTAINER = "Container";
inline constexpr const char *MDF_NAME_STATICARRAY = "StaticArray";
inline constexpr const char *MDF_NAME_STATICSTACKARRAY = "StaticStackArray";
inline constexpr const char *MDF_NAME_PTR = "Ptr";
inline constexpr const char *MDF_NAME_SMARTPTR = "SmartPtr";
// The field names of the core's own value writers.
inline constexpr const char *MDF_NAME_STRINGVALUE = "CString";
inline constexpr const char *MDF_NAME_IDENTVALUE = "IDENT";

// The text form's header line: "TelmoraEngine2 MetaData Version 8 {". Text files are UTF-8 without a
// byte-order mark, with CR LF line ends.
inline constexpr const char *MDF_TEXT_HEADER = "TelmoraEngine2 MetaData";
// Recognising a text file compares this many leading bytes with the header text.
inline constexpr INDEX MDF_TEXT_RECOGNISE_BYTES = 10;

// The words of the kinds 0 to 13 in the text form; "Invalid" for any other value.
inline constexpr const char *MDF_KIND_WORDS[14] = {
    "Simple",       "ValueField",        "Pointer",           "Reference", "Array", "Struct",
    "CStaticArray", "CStaticStackArray", "CDynamicContainer", "Function",  "Void",  "SmartPointer",
    "Handle",       "Typedef",
};
inline constexpr const char *MDF_KIND_INVALID = "Invalid";
inline constexpr const char *mdfKindWord(INDEX iKind) {
  return iKind >= 0 && iKind < 14 ? MDF_KIND_WORDS[iKind] : MDF_KIND_INVALID;
}

// Reference flags, in the member flags of a member that refers to resources, and in an RFIL entry's Flags
// when every reference into that file carried them: MDR_PROXY (the reader need not load the file and makes
// proxies), MDR_ONDEMAND (referenced on demand).
inline constexpr ULONG MDR_PROXY = 0x20000;
inline constexpr ULONG MDR_ONDEMAND = 0x40000;

// Limits a reader enforces.
inline constexpr INDEX MDF_MAX_MEMBERS = 64000;
inline constexpr INDEX MDF_SKIP_PIECE = 256; // skipping reads raw data in pieces of at most this many bytes
