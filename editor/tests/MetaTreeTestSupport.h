#pragma once
// What the meta tree and stock viewer tests share: the GUI on an offscreen window with the baked test font,
// a small family of reflected classes (members with and without labels, a base, pointers, smart pointers to
// resources, an array of structures, bit flags and an enumeration), a data source over any number of such
// objects, and stand-ins for the editor kinds that another layer may not have registered.

#include "core/base/Box.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <memory>
#include <string>
#include <vector>

class CBaseControl;
class CGuiNode;
class CMetaTreeControl;
class CResourceFile;
class CTreeGridNode;

enum MtTestMode : INDEX { MTTM_FIRST = 0, MTTM_SECOND = 1 };
MD_DECLARE_ENUM(MtTestMode);
enum MtTestFlags : UWORD { MTTF_RED = 1, MTTF_GREEN = 2 };
MD_DECLARE_ENUM(MtTestFlags);

class CMtTestTexture : public CResource {
  MD_DECLARE_CLASS(CMtTestTexture)
public:
  INDEX mtt_iSize = 0;
};

class CMtTestSound : public CResource {
  MD_DECLARE_CLASS(CMtTestSound)
public:
  INDEX mts_iRate = 0;
};

class CMtTestTarget : public CObject {
  MD_DECLARE_CLASS(CMtTestTarget)
public:
  FLOAT mtt_fWeight = 0.0f;
  INDEX mtt_iTag = 0;
};

class CMtTestDerivedTarget : public CMtTestTarget {
  MD_DECLARE_CLASS(CMtTestDerivedTarget)
public:
  INDEX mtdt_iExtra = 0;
};

struct CMtTestItem {
  MD_DECLARE_STRUCT(CMtTestItem)
public:
  FLOAT mti_fValue = 0.0f;
};

// One member copied, one left out of clipboard copies.
struct CMtTestPair {
  MD_DECLARE_STRUCT(CMtTestPair)
public:
  FLOAT mtp_fKept = 0.0f;
  FLOAT mtp_fPrivate = 0.0f;
};

struct CMtTestOne {
  MD_DECLARE_STRUCT(CMtTestOne)
public:
  INDEX mto_iInner = 0;
};

class CMtTestBase : public CObject {
  MD_DECLARE_CLASS(CMtTestBase)
public:
  INDEX mtb_iBase = 0;
};

class CMtTestObject : public CMtTestBase {
  MD_DECLARE_CLASS(CMtTestObject)
public:
  FLOAT mto_fSpeed = 0.0f;
  FLOAT mto_fOther = 0.0f;
  INDEX mto_iCount = 0;
  INDEX mto_iHidden = 0; // no label
  CMtTestTarget *mto_ptNull = nullptr;
  CMtTestTarget *mto_ptSet = nullptr;
  Ptr<CMtTestTexture> mto_prsTexture;
  Ptr<CResource> mto_prsAny;
  Ptr<CMtTestSound> mto_prsSound;
  CStaticStackArray<CMtTestItem> mto_aItems;
  MtTestFlags mto_eFlags = MTTF_RED;
  MtTestMode mto_eMode = MTTM_FIRST;
  CMtTestPair mto_pair;
};

// A member that shows its owner's name.
struct CMtTestOwned {
  MD_DECLARE_STRUCT(CMtTestOwned)
public:
  INDEX mtow_iValue = 0;
};

// A link of a chain that opens by itself as far as it goes.
class CMtTestChain : public CObject {
  MD_DECLARE_CLASS(CMtTestChain)
public:
  CMtTestChain *mtc_pNext = nullptr;
};

// Members that only show with the meta-tree modifiers on, and references that lead back.
class CMtTestRouting : public CObject {
  MD_DECLARE_CLASS(CMtTestRouting)
public:
  CMtTestOne mtr_oneRouted;   // auto-routed, one child
  CMtTestPair mtr_pairRouted; // auto-routed, two children
  CMtTestRouting *mtr_pSelf = nullptr;   // auto-expanding
  CMtTestRouting *mtr_pRouted = nullptr; // auto-routed and auto-expanding
  INDEX mtr_iOwned = 0;                  // shows its owner's name
  CMtTestOwned mtr_owned;
};

// A value whose copy throws when its destination is the one the test names.
struct CMtTestFragile {
  MD_DECLARE_STRUCT(CMtTestFragile)
public:
  INDEX mtf_iValue = 0;
};
extern const void *mtt_pFragileFailsAt;

class CMtTestFragileHolder : public CObject {
  MD_DECLARE_CLASS(CMtTestFragileHolder)
public:
  CMtTestFragile mtfh_fragile;
};

// Edits any number of objects, each of its own class; an object may live in a resource file.
class CMtTestSource : public CDataSource {
public:
  std::vector<CMetaPointer> mts_ampObjects;
  std::vector<CResourceFile *> mts_aprfFiles; // by object; missing or null for none

  INDEX GetObjectCount() override { return INDEX(mts_ampObjects.size()); }
  CMetaPointer GetObject(INDEX i) override;
  CResourceFile *GetResourceFile(INDEX i) override;
  void Add(CObject *po);
};

// Registers the test classes once.
void mttRegisterTestTypes();

class CMetaTreeTest : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;
  // A meta tree made through its control type under the page, bound to the source.
  CMetaTreeControl *MakeTree(CDataSource *pds, const Box2l &box = Box2l{0, 0, 300, 400});
  // Lays out and paints the root into the canvas.
  void PaintAll();

  std::unique_ptr<CTestFont> mtt_ptf;
  CGuiNode *mtt_pgnPage = nullptr;
};

// A row's cell text (a control cell reads as "<control>", an empty one as "<empty>").
std::string mttCell(CMetaTreeControl *pmtc, CTreeGridNode *ptgn, INDEX iColumn);
// The control type of the row's value control, "" for a text cell.
std::string mttEditorOf(CTreeGridNode *ptgn);
// The child of a row (or a root for null) whose name cell reads so; null when none.
CTreeGridNode *mttChild(CMetaTreeControl *pmtc, CTreeGridNode *ptgnParent, const char *strName);
// "A, B, C": the name cells of a row's children (the roots for null).
std::string mttChildNames(CMetaTreeControl *pmtc, CTreeGridNode *ptgnParent);

// Scan codes.
inline constexpr INDEX MTT_SC_CTRL = 0x1D, MTT_SC_SHIFT = 0x2A, MTT_SC_C = 0x2E, MTT_SC_V = 0x2F;
