#pragma once
// The tables of the metadata file being read, shared by the reading procedure, the type descriptions and
// the data reader (not used outside the metadata files' reading code). Every load has its own tables;
// nested loads push theirs on top.
//
// Every index read from a file goes through the accessors here, which check it against its table and
// report a bad one through the current reader, so that the message names the file.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/meta/DataType.h"

#include <unordered_map>
#include <utility>
#include <vector>

// One type index of the file.
struct CLoadTypeEntry {
  CDataType *lte_pdt = nullptr; // the file's description (internal), the registered type (external), or null
  CString lte_strName;          // the name the file gives the type
  bool lte_bFilled = false;     // an EXTY or INTY entry has named this index
  bool lte_bInternal = false;
  // Until the descriptions are linked: the index of the referenced type (target, element, base, alias;
  // -1 none) and of each struct member's type.
  INDEX lte_iReference = -1;
  std::vector<INDEX> lte_aiMemberTypes;
};

// How an object is taken from the table by a value that refers to it.
enum LoadObjectUse {
  LOU_PLAIN = 0,   // a pointer or container entry that does not own it
  LOU_OWNED = 1,   // a member flagged SMF_OWNED: the referrer deletes it
  LOU_COUNTED = 2, // a smart pointer: the referrer holds a counted reference
  LOU_LISTED = 3,  // an entry of a list that holds its elements: deleted with the object that has the list,
                   // whatever counted references to it say
  LOU_KEEPING = 4, // a handle, or a reference that a class's own reader takes: it does not own the object,
                   // but the object is kept while a kept object refers to it
};

// A reference from one object of the file to another, as the data of the referrer gave it.
struct CLoadReference {
  INDEX lr_iReferrer;
  INDEX lr_iReferred;
  LoadObjectUse lr_eUse;
};

// One object index of the file.
struct CLoadObjectEntry {
  CMetaPointer loe_mp;        // (file type, object) for internal objects; (type, object) for external ones
  bool loe_bFilled = false;   // an EXOB or OBTY entry has named this index
  bool loe_bInternal = false; // created by this load
  bool loe_bUsed = false;     // a read value refers to it (object 0: the result)
  bool loe_bOwned = false;    // a referrer owns it
  bool loe_bCounted = false;  // a smart pointer refers to it
  bool loe_bListed = false;   // a list that holds its elements has it
  bool loe_bRead = false;     // its data have been read
  INDEX loe_iOwner = -1;      // the object whose data own it
};

struct CMetaLoadTables {
  std::vector<CLoadTypeEntry> lt_aTypes;
  std::vector<CLoadObjectEntry> lt_aObjects;
  std::vector<IDENT> lt_aidIdents;
  // The object whose data are being read (-1 outside the objects' data), and every reference from one
  // object of the file to another.
  INDEX lt_iReading = -1;
  std::vector<CLoadReference> lt_aReferences;
  INDEX lt_iEditDataStripped = 0;
  BOOL lt_bChangedTypes = FALSE;
  // The least number of bytes that a value of a description occupies in the file, by description.
  std::unordered_map<const CDataType *, SLONG> lt_mapMinBytes;
};

// The tables of the innermost load; reading functions outside a load throw.
CMetaLoadTables &mdLoadTables();

// The type at an index: a bad index is reported; the type may be null (a type the program does not know).
CDataType *mdLoadGetType(INDEX iType);
// The object at an index for a value that refers to it: -1 (and any negative index) gives the empty pair;
// a bad index, an object owned twice, an owned root, an object that would own itself (through the objects
// that own it), or an object of this file whose class the place cannot hold (the place's target type;
// null checks nothing) is reported. Marks the object used and records the reference.
CMetaPointer mdLoadTakeObject(INDEX iObject, LoadObjectUse eUse, CDataType *pdtTarget);
// Whether a container of the object being read holds its elements (LOU_LISTED), as the resource layer says.
bool mdLoadListHoldsElements(const void *pList);

// The current read and reader, set by the procedure (MetaReader.cpp).
class CMetaReader;
class CStream;
void mdSetReadStream(CStream *pstrm);
void mdSetCurrentReader(CMetaReader *pmr);
void mdDeleteCurrentReader();
