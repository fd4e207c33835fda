#pragma once
// Fillers build a menu (or a toolbar) at the moment it opens. Whoever wants a menu hands over a filler, not
// entries: a context filler names a context menu registered with the GUI, a custom filler carries a callback
// and a data word. Every holder keeps a clone of its own and owns it, so a filler built as a local object
// may go as soon as it has been handed over:
//
//   CCustomMenuFiller cmf(ULONG(iRow), &FillRowMenu);
//   pims->SetFiller(&cmf);

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

class CDataType;
class CGuiObject;
class IMenuPanel;

class CMenuFiller : public CObject {
  MD_DECLARE_CLASS(CMenuFiller)
public:
  ~CMenuFiller() override = default;
  // The most-derived metadata type, under which a filler travels as a command argument.
  CDataType *GetType() const { return mdGetDataType(); }
  // From another filler of the same class; one of another class is reported and nothing is copied.
  virtual void CopyFrom(const CMenuFiller &mf) = 0;
  // A new filler equal to this one, owned by the caller (engine heap: memDeleteObject).
  virtual CMenuFiller *Clone() const = 0;
  virtual void Fill(IMenuPanel *pimp) = 0;
};

class CContextMenuFiller : public CMenuFiller {
  MD_DECLARE_CLASS(CContextMenuFiller)
public:
  IDENT cmf_idContextMenu; // a registered context menu

  CContextMenuFiller() = default;
  explicit CContextMenuFiller(IDENT idContextMenu) : cmf_idContextMenu(idContextMenu) {}
  void CopyFrom(const CMenuFiller &mf) override;
  CMenuFiller *Clone() const override;
  // The first registration of the name fills; an empty or unregistered name is reported and fills nothing.
  void Fill(IMenuPanel *pimp) override;
};

using FFillCustomMenu = void (*)(ULONG ulData, IMenuPanel *pimp);

class CCustomMenuFiller : public CMenuFiller {
  MD_DECLARE_CLASS(CCustomMenuFiller)
public:
  ULONG cmf_ulData = 0;
  FFillCustomMenu cmf_pfFill = nullptr;

  CCustomMenuFiller() = default;
  CCustomMenuFiller(ULONG ulData, FFillCustomMenu pfFill) : cmf_ulData(ulData), cmf_pfFill(pfFill) {}
  void CopyFrom(const CMenuFiller &mf) override;
  CMenuFiller *Clone() const override;
  // A null callback is reported and fills nothing.
  void Fill(IMenuPanel *pimp) override;
};

// The same pattern for toolbars; the toolbar is handed to the fill function unchanged.
class CToolbarFiller : public CObject {
  MD_DECLARE_CLASS(CToolbarFiller)
public:
  ~CToolbarFiller() override = default;
  CDataType *GetType() const { return mdGetDataType(); }
  virtual void CopyFrom(const CToolbarFiller &tf) = 0;
  virtual CToolbarFiller *Clone() const = 0;
  virtual void Fill(CGuiObject *pgoToolbar) = 0;
};

class CContextToolbarFiller : public CToolbarFiller {
  MD_DECLARE_CLASS(CContextToolbarFiller)
public:
  IDENT ctf_idContextToolbar; // a registered context toolbar

  void CopyFrom(const CToolbarFiller &tf) override;
  CToolbarFiller *Clone() const override;
  void Fill(CGuiObject *pgoToolbar) override;
};

using FFillCustomToolbar = void (*)(ULONG ulData, CGuiObject *pgoToolbar);

// Derives from the context filler; its context name stays empty and is not used for filling.
class CCustomToolbarFiller : public CContextToolbarFiller {
  MD_DECLARE_CLASS(CCustomToolbarFiller)
public:
  ULONG ctf_ulData = 0;
  FFillCustomToolbar ctf_pfFill = nullptr;

  void CopyFrom(const CToolbarFiller &tf) override;
  CToolbarFiller *Clone() const override;
  void Fill(CGuiObject *pgoToolbar) override;
};
