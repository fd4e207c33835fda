#pragma once
// What the tests of the meta resource, pointer and array controls share: resource and object classes of their
// own, an owner whose members the controls edit through data paths from a source of one or more owners, files
// made in memory under chosen paths, the GUI started on an offscreen window, and readers of the open menu and
// of the newest log lines.

#include "core/base/DynamicContainer.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"
#include "gui/testing/GuiTestFixture.h"

#include <string>
#include <vector>

class CBaseControl;
class CResourceFile;
class IMenuPanel;

class CEmTexture : public CResource {
  MD_DECLARE_CLASS(CEmTexture)
public:
  INDEX et_iValue = 0;
};

// Another resource class, unrelated to textures.
class CEmSound : public CResource {
  MD_DECLARE_CLASS(CEmSound)
};

// Shapes: an abstract base with two concrete classes, the first of which has a display name.
class CEmShape : public CObject {
  MD_DECLARE_CLASS(CEmShape)
public:
  INDEX es_iTag = 0;
  static inline INDEX es_ctAlive = 0;
  CEmShape() { es_ctAlive++; }
  ~CEmShape() override { es_ctAlive--; }
};
class CEmCircle : public CEmShape {
  MD_DECLARE_CLASS(CEmCircle)
};
class CEmSquare : public CEmShape {
  MD_DECLARE_CLASS(CEmSquare)
};
// A class of its own line: nothing of it derives from shapes.
class CEmLamp : public CObject {
  MD_DECLARE_CLASS(CEmLamp)
};

struct CEmOwner {
  MD_DECLARE_STRUCT(CEmOwner)
public:
  CEmOwner() = default;
  CEmOwner(const CEmOwner &) = delete;
  CEmOwner &operator=(const CEmOwner &) = delete;
  ~CEmOwner();

  Ptr<CEmTexture> eo_ptexBrowse;   // new and browse
  Ptr<CEmTexture> eo_ptexFull;     // new, none, browse
  Ptr<CEmTexture> eo_ptexAuto;     // new, auto-shared
  Ptr<CEmTexture> eo_ptexNoSave;   // none, don't save
  CEmShape *eo_pshShape = nullptr; // new, none, delete (owned)
  CEmShape *eo_pshNewDelete = nullptr; // new and delete (owned)
  CEmLamp *eo_plmLamp = nullptr;   // new (owned)
  CStaticStackArray<INDEX> eo_aiStack;    // resize only
  CStaticArray<INDEX> eo_aiStatic;        // resize and rearrange
  CDynamicContainer<CEmShape> eo_cshShapes; // resize, rearrange, owned
  CDynamicContainer<CEmShape> eo_cshCircles; // resize; its "BaseClass" names the circle
  Handle<CEmShape> eo_hshShape;  // new, none, delete
  INDEX eo_iPlain = 0;
  INDEX eo_ctAnnounced = 0; // changes announced to the owner through a data path
};

// The owners as the source's objects; the file that owns them (null: none).
class CEmSource : public CDataSource {
public:
  std::vector<CEmOwner *> es_apeo;
  CResourceFile *es_prfOwner = nullptr;
  INDEX GetObjectCount() override { return INDEX(es_apeo.size()); }
  CMetaPointer GetObject(INDEX i) override;
  CResourceFile *GetResourceFile(INDEX i) override;
};

class CMetaControlTest : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // A control of the type under the root, bound to the member of the owners.
  CBaseControl *MakeBound(const char *strType, const char *strMember);
  CDataPath PathTo(const char *strMember);
  // A file registered under the path with resources of the given names (the first one is the default).
  CResourceFile *MakeFile(const char *strPath, std::initializer_list<const char *> astrNames);
  // The captions of the entries of a panel, joined by "|"; of the top menu, "(no menu)" without one.
  static std::string Captions(IMenuPanel *pimp);
  static std::string TopMenuCaptions();
  // A new menu panel filled by the function, read and destroyed.
  template <class F> static std::string FilledCaptions(F fFill);
  // Sends a message with the arguments (texts or INDEX values as given) to the control.
  static INDEX SendWithText(CBaseControl *pbc, const char *strMessage, const char *strArgument);
  static INDEX Send(CBaseControl *pbc, const char *strMessage);
  // Whether a console line since the last mark is of the level and contains the text.
  static void MarkLog();
  static bool Logged(ULONG ulLevel, const std::string &strPart);

  CEmOwner mct_aeo[3];
  CEmSource mct_es;
  std::vector<CResourceFile *> mct_aprfFiles;
};

IMenuPanel *emNewMenuPanel();
void emDestroyMenuPanel(IMenuPanel *pimp);

template <class F> std::string CMetaControlTest::FilledCaptions(F fFill) {
  IMenuPanel *pimp = emNewMenuPanel();
  if (pimp == nullptr) return "(no panel)";
  fFill(pimp);
  const std::string str = Captions(pimp);
  emDestroyMenuPanel(pimp);
  return str;
}
