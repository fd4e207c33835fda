#pragma once
// What the value-control tests share: the GUI started on an offscreen window, an owner object whose graph,
// holder and gradient members the controls edit through data paths from a one-object source, and the
// controls made through their control types.

#include "core/base/Box.h"
#include "core/meta/ClassDeclaration.h"
#include "engine/model/Gradient.h"
#include "engine/model/Graph.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"
#include "gui/testing/GuiTestFixture.h"

class CBaseControl;
class CGuiNode;

struct CGraphOwner {
  MD_DECLARE_STRUCT(CGraphOwner)
public:
  CGraphOwner() = default;
  CGraphOwner(const CGraphOwner &) = delete;
  CGraphOwner &operator=(const CGraphOwner &) = delete;
  ~CGraphOwner();

  CGraph *go_pgrFirst = nullptr;  // owned
  CGraph *go_pgrSecond = nullptr; // owned
  CGraphHolder go_ghHolder;
  CGradient go_gradColors;
  INDEX go_ctAnnounced = 0; // changes announced to the owner through a data path
};

// The owner as the one object of the source.
class COwnerSource : public CDataSource {
public:
  CGraphOwner *os_pgo = nullptr;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX i) override;
};

class CValueControlTest : public CGuiTestFixture {
protected:
  // The GUI on a window of the size, the owner's type registered.
  void StartGui(PIX pixWidth, PIX pixHeight);
  // A control of the type under the root at the window box.
  CBaseControl *MakeControl(const char *strType, const Box2l &box, const char *strIdent = "");
  // The path from the source to a member of the owner.
  CDataPath PathTo(const char *strMember);
  // Lays the tree out and paints the root into the canvas.
  void PaintAll();

  CGraphOwner vct_go;
  COwnerSource vct_os;
};

// Scan codes of the keys the tests press, and a colour they paint and read back.
inline constexpr INDEX SCAN_CTRL = 0x1D, SCAN_SHIFT = 0x2A, SCAN_SPACE = 0x39;
inline constexpr COLOR RED = 0xFFFF0000;
