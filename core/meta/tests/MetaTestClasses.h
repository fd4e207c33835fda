#pragma once
// A small class hierarchy and an enumeration declared the way every module declares its classes; registered
// in MetaTestClasses.cpp under the test module.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticArray.h"
#include "core/base/String.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

enum EMtColor {
  MTC_RED = 1,
  MTC_GREEN = 2,
  MTC_BLUE = 4,
};
MD_DECLARE_ENUM(EMtColor);

// Abstract in C++ and in the metadata.
class CMtShape : public CObject {
  MD_DECLARE_CLASS(CMtShape)
public:
  INDEX sh_iLayer = 0;
  CString sh_strName;
  virtual FLOAT Area() const = 0;
};

class CMtCircle : public CMtShape {
  MD_DECLARE_CLASS(CMtCircle)
public:
  FLOAT ci_fRadius = 1.0f;
  BOOL ci_bFilled = FALSE;
  EMtColor ci_eColor = MTC_RED;
  CMtShape *ci_pNext = nullptr;
  FLOAT ci_afCenter[2] = {0, 0};
  CStaticArray<INDEX> ci_aiTags;
  CDynamicContainer<CMtShape> ci_cNeighbours;
  static inline INDEX s_ctLive = 0;

  CMtCircle() { s_ctLive++; }
  ~CMtCircle() override { s_ctLive--; }
  FLOAT Area() const override { return 3.0f * ci_fRadius * ci_fRadius; }
  IDENT GetSecret() const { return ci_idSecret; }

private:
  IDENT ci_idSecret;
};

class CMtRing : public CMtCircle {
  MD_DECLARE_CLASS(CMtRing)
public:
  FLOAT ri_fInner = 0.5f;
  CString GetDescription() const { return CString("ring"); }
};

// Concrete in C++ but declared with neither option: deletable and most-derived-class only (like CObject).
class CMtTag : public CObject {
  MD_DECLARE_CLASS(CMtTag)
public:
  INDEX tg_iValue = 0;
};

// Plain records: the raw-data rule sees them as they are laid out.
struct CMtRawPair {
  MD_DECLARE_STRUCT(CMtRawPair)
public:
  FLOAT rp_fX = 0;
  FLOAT rp_fY = 0;
};

struct CMtPadded {
  MD_DECLARE_STRUCT(CMtPadded)
public:
  UBYTE pd_ubSmall = 0;
  INDEX pd_iLarge = 0; // three bytes of padding before it
};

struct CMtNamed {
  MD_DECLARE_STRUCT(CMtNamed)
public:
  FLOAT nm_fValue = 0;
  CString nm_strName;
};

struct CMtTemporary {
  MD_DECLARE_STRUCT(CMtTemporary)
public:
  FLOAT tm_fKept = 0;
  FLOAT tm_fScratch = 0; // SMF_TEMPORARY
};

// Classes whose hooks record the order in which mdtNotify reaches them.
struct CMtPart {
  MD_DECLARE_STRUCT(CMtPart)
public:
  INDEX pa_iId = 0;
  void OnPostLoad();
};

class CMtHolderBase : public CObject {
  MD_DECLARE_CLASS(CMtHolderBase)
public:
  CMtPart hb_paBase;
};

class CMtHolder : public CMtHolderBase {
  MD_DECLARE_CLASS(CMtHolder)
public:
  CMtPart ho_paFirst;
  CMtPart ho_apaPair[2];
  CStaticArray<CMtPart> ho_apaMore;
  CMtPart *ho_ppaOutside = nullptr; // behind a pointer: not visited
  void OnPostLoad();
};
