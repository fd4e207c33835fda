#pragma once
// Classes that the metadata writer tests save, declared the way every module declares its classes and
// registered in MetaWriterTestClasses.cpp under their own test module.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

#include <string>
#include <vector>

inline constexpr const char *MW_MODULE = "MetaWriterTest";

enum EMwMode : INDEX {
  MWM_OFF = 0,
  MWM_ON = 1,
  MWM_AUTO = 2,
};
MD_DECLARE_ENUM(EMwMode);

// Plain data: two floats.
struct CMwPoint {
  MD_DECLARE_STRUCT(CMwPoint)
public:
  FLOAT pt_fX = 0; // "1"
  FLOAT pt_fY = 0; // "2"
};

// Small objects that point at each other.
class CMwItem : public CObject {
  MD_DECLARE_CLASS(CMwItem)
public:
  INDEX it_iValue = 0;          // "1"
  CMwItem *it_pitNext = nullptr; // "2"
};

class CMwBase : public CObject {
  MD_DECLARE_CLASS(CMwBase)
public:
  INDEX ba_iCount = 0; // "1"
};

// Format 2; a value of every kind the writer stores.
class CMwScene : public CMwBase {
  MD_DECLARE_CLASS(CMwScene)
public:
  FLOAT sc_fScale = 0;                  // "1"
  CString sc_strTitle;                  // "2"
  IDENT sc_idKind;                      // "3"
  EMwMode sc_eMode = MWM_OFF;           // "4"
  CMwPoint sc_ptOrigin;                 // "5"
  INDEX sc_aiFixed[2] = {0, 0};         // "6"
  CStaticArray<CMwPoint> sc_aptPath;    // "7"
  CStaticStackArray<INDEX> sc_aiStack;  // "8"
  CMwItem *sc_pitFirst = nullptr;       // "9", SMF_OWNED (deleted by the holder)
  CMwItem *sc_pitShared = nullptr;      // "10", SMF_OWNED (deleted by the holder)
  CDynamicContainer<CMwItem> sc_citItems; // "11"
  FLOAT sc_fScratch = 0;                // "12", SMF_TEMPORARY
};

// A static array of floats alone.
class CMwFloats : public CObject {
  MD_DECLARE_CLASS(CMwFloats)
public:
  CStaticArray<FLOAT> fl_afValues; // "1"
};

// Editor-only objects (DTF_EDITONLY), and an object that refers to one.
class CMwNote : public CObject {
  MD_DECLARE_CLASS(CMwNote)
public:
  INDEX no_iLine = 0; // "1"
};

class CMwAnnotated : public CObject {
  MD_DECLARE_CLASS(CMwAnnotated)
public:
  INDEX an_iValue = 0;           // "1"
  CMwNote *an_pnoNote = nullptr; // "2"
};

// Stands for a resource of a resource file: the tests' resource hooks read its file and ID from it.
class CMwResource : public CObject {
  MD_DECLARE_CLASS(CMwResource)
public:
  INDEX rs_iID = -1;             // "1"
  CString rs_strFile;            // not registered: the hooks' view of the owner file
  void *rs_pFile = nullptr;      // not registered: the owner file as the hooks hand it out
};

// Refers to resources, one member of them as a proxy reference (MDR_PROXY).
class CMwUser : public CObject {
  MD_DECLARE_CLASS(CMwUser)
public:
  CMwResource *us_prsFirst = nullptr;  // "1"
  CMwResource *us_prsSecond = nullptr; // "2", MDR_PROXY
  CMwResource *us_prsThird = nullptr;  // "3", MDR_PROXY
};

// An installation record's shape: entries with texts that share a folder item, in an owned list.
class CMwEntry : public CObject {
  MD_DECLARE_CLASS(CMwEntry)
public:
  CString en_strName;               // "1"
  CString en_strNote;               // "2"
  CMwItem *en_pitFolder = nullptr;  // "3"
  INDEX en_iSize = 0;               // "4"
};

class CMwList : public CObject {
  MD_DECLARE_CLASS(CMwList)
public:
  CDynamicContainer<CMwEntry> li_cenEntries; // "1", SMF_OWNED (deleted by the holder)
  CString li_strTitle;                       // "2"
  CStaticStackArray<INDEX> li_aiMarks;       // "3"
};

// Records its save hooks.
class CMwHooked : public CObject {
  MD_DECLARE_CLASS(CMwHooked)
public:
  INDEX ho_iValue = 0; // "1"
  void OnPreSave();
  void OnPostSave();
  static std::vector<std::string> &Calls();
};
