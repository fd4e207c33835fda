#pragma once
// Classes that the metadata file tests read files into, declared the way every module declares its classes
// and registered in MetaFileTestClasses.cpp under their own test module.

#include "core/base/DynamicContainer.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/io/LocaleTables.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

#include <set>

inline constexpr const char *MF_MODULE = "MetaFileTest";

enum EMfMode : INDEX {
  MFM_OFF = 0,
  MFM_ON = 1,
  MFM_AUTO = 2,
};
MD_DECLARE_ENUM(EMfMode);

enum EMfShort : UWORD {
  MFS_NONE = 0,
  MFS_SOME = 3,
};
MD_DECLARE_ENUM(EMfShort);

// Plain data: two floats, no padding.
struct CMfPoint {
  MD_DECLARE_STRUCT(CMfPoint)
public:
  FLOAT pt_fX = 0;
  FLOAT pt_fY = 0;
};

// Format 3; every kind of value a file stores. Members keep recognisable defaults.
class CMfItem : public CObject {
  MD_DECLARE_CLASS(CMfItem)
public:
  INDEX it_iCount = 7;                // "1"
  FLOAT it_fWeight = 0.5f;            // "2"
  CString it_strName;                 // "3"
  EMfMode it_eMode = MFM_OFF;         // "4"
  INDEX it_iAdded = 42;               // "5"
  CMfPoint it_ptSpot;                 // "6"
  INDEX it_aiFour[4] = {-1, -2, -3, -4}; // "7"
  CStaticArray<INDEX> it_aiValues;    // "8"
  CStaticArray<CMfPoint> it_aptPoints; // "9"
  CStaticStackArray<FLOAT> it_afStack; // "10"
  INDEX it_iScratch = 5;              // "11", SMF_TEMPORARY
  INDEX it_iEditOnly = 6;             // "12", SMF_EDIT
  static inline INDEX s_ctLive = 0;
  static inline std::set<CMfItem *> s_setLive;

  CMfItem() {
    s_ctLive++;
    s_setLive.insert(this);
  }
  ~CMfItem() override {
    s_ctLive--;
    s_setLive.erase(this);
  }
};

// Objects that refer to others: the owned ones it deletes itself.
class CMfNode : public CObject {
  MD_DECLARE_CLASS(CMfNode)
public:
  INDEX nd_iValue = 0;                  // "1"
  CMfNode *nd_pndChild = nullptr;       // "2", SMF_OWNED
  CMfItem *nd_pitItem = nullptr;        // "3", SMF_OWNED
  CMfItem *nd_pitLink = nullptr;        // "4", not owned
  CDynamicContainer<CMfItem> nd_citItems; // "5", SMF_OWNED
  static inline INDEX s_ctLive = 0;
  static inline std::set<CMfNode *> s_setLive;

  CMfNode() {
    s_ctLive++;
    s_setLive.insert(this);
  }
  ~CMfNode() override;
};

// Lists of items, only one of which owns what it lists.
class CMfList : public CObject {
  MD_DECLARE_CLASS(CMfList)
public:
  CDynamicContainer<CMfItem> li_citLinks; // "1", not owned
  CDynamicContainer<CMfItem> li_citSlots; // "2", not owned, SMF_NONE: an entry may be null
  CDynamicContainer<CMfItem> li_citOwned; // "3", SMF_OWNED
  ~CMfList() override;
};

// A hierarchy whose shape the files of older programs differ from.
class CMfBase : public CObject {
  MD_DECLARE_CLASS(CMfBase)
public:
  INDEX ba_iBase = 0; // "1"
};

class CMfMiddle : public CMfBase {
  MD_DECLARE_CLASS(CMfMiddle)
public:
  INDEX mi_iMiddle = 0; // "1"
};

class CMfLeaf : public CMfMiddle {
  MD_DECLARE_CLASS(CMfLeaf)
public:
  INDEX le_iLeaf = 0; // "1"
};

// Members whose stored types the conversions change.
class CMfConvert : public CObject {
  MD_DECLARE_CLASS(CMfConvert)
public:
  EMfMode cv_eFromBool = MFM_OFF;   // "1"
  EMfMode cv_eWide = MFM_OFF;       // "2"
  EMfShort cv_eNarrow = MFS_NONE;   // "3"
  CTransString cv_tsText;           // "4"
  INDEX cv_iFromFloat = 99;         // "5"
  INDEX cv_aiSix[6] = {10, 20, 30, 40, 50, 60}; // "6"
  INDEX cv_aiTwo[2] = {7, 8};       // "7"
  CMfItem *cv_pitItem = nullptr;    // "8", SMF_OWNED
  void *cv_psoHeld = nullptr;       // "9", a smart pointer to CMfItem (registered by hand)
  ~CMfConvert() override;
};
