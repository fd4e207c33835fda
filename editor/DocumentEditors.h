#pragma once
// The selection-list model and its editor form, the choice list of a document panel's editors.
//
// A selection list is a numbered list of items of which some are selected, in the order they were selected.
// Two versions count the changes of the items and of the selection; callbacks hear of each change, and two
// data sources (the items, the selected items) expose the list to data paths. The same list is the source of
// the selection drop-down, which shows and changes it.
//
// The editor choice list holds editor names: the document panel switches its current editor to the first
// selected name whenever the selection changes (editor/DocumentPanel.h). Main thread only.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"
#include "editor/ObjectListSources.h"
#include "gui/core/SDDSelectionSource.h"

class CDataSource;

using FSelectionListCallback = void (*)(void *pArgument);
struct CSelectionListCallback {
  void *slc_pArgument = nullptr;
  FSelectionListCallback slc_pfCallback = nullptr;
};

enum SelectionListFlags : ULONG {
  SLF_SELECTION_REQUIRED = 1,
  SLF_SELECT_FIRST_ONCE = 2,
  SLF_FIRST_SELECTED = 4, // the first item was selected once
};

// The first object list is the items, the second the selected items; the resolvers of CObjectListOwner turn
// an item into its resource.
class ISelectionList : public ISDDSelectionSource, public CObjectListOwner {
public:
  ULONG sl_ulFlags = 0;
  ULONG sl_ulSelectionVersion = 0;
  ULONG sl_ulItemsVersion = 0;
  CStaticStackArray<CSelectionListCallback> sl_aslcItemsChanged;
  CStaticStackArray<CSelectionListCallback> sl_aslcSelectionChanged;
  CStaticStackArray<CSelectionListCallback> sl_aslcOther;

  ISelectionList();
  ~ISelectionList() override;

  virtual INDEX GetItemCount() = 0;
  // A typed reference to the item; the empty pair outside the items.
  virtual CMetaPointer GetItem(INDEX iItem) = 0;
  INDEX GetSelectedCount() override = 0;
  virtual CMetaPointer GetSelectedItem(INDEX iPosition) = 0;
  virtual ULONG GetItemsVersion() { return sl_ulItemsVersion; }
  virtual ULONG GetSelectionVersion() { return sl_ulSelectionVersion; }
  virtual IDENT GetItemCaption(INDEX iItem) = 0;
  // The item index at that position of the selection order.
  virtual INDEX GetSelectedIndex(INDEX iPosition) = 0;
  virtual void SelectItem(INDEX iItem) = 0;
  virtual void DeselectItem(INDEX iItem) = 0;
  virtual void SelectAll();
  void DeselectAll() override;
  virtual void StoreSelection() = 0;
  virtual void RestoreSelection() = 0;
  // With SLF_SELECTION_REQUIRED: selects item 0 when nothing is selected, only once with SLF_SELECT_FIRST_ONCE.
  virtual void EnsureSelection();
  virtual BOOL IsItemSelected(INDEX iItem) = 0;
  virtual CDataSource *GetItemsDataSource() { return &olo_dsFirst; }
  virtual CDataSource *GetSelectionDataSource() { return &olo_dsSecond; }

  void AddItemsChangedCallback(void *pArgument, FSelectionListCallback pfCallback);
  void AddSelectionChangedCallback(void *pArgument, FSelectionListCallback pfCallback);

  // The drop-down's view of the list.
  SLONG GetObjectCount() override { return GetItemCount(); }
  SLONG GetChangeCounter() override { return SLONG(sl_ulItemsVersion); }
  SLONG GetSecondChangeCounter() override { return SLONG(sl_ulSelectionVersion); }
  IDENT GetObjectName(INDEX iObject) override { return GetItemCaption(iObject); }
  INDEX GetSelectedObject(INDEX iSelected) override { return GetSelectedIndex(iSelected); }
  void SelectObject(INDEX iObject) override { SelectItem(iObject); }
  void DeselectObject(INDEX iObject) override { DeselectItem(iObject); }
  BOOL IsObjectSelected(INDEX iObject) override { return IsItemSelected(iObject); }

  // The data sources' view of the list.
  INDEX GetFirstListCount() override { return GetItemCount(); }
  CMetaPointer GetFirstListObject(INDEX i) override { return GetItem(i); }
  INDEX GetSecondListCount() override { return GetSelectedCount(); }
  CMetaPointer GetSecondListObject(INDEX i) override { return GetSelectedItem(i); }

protected:
  // Raise the version, call the callbacks in order, then mark the data source changed.
  void NotifySelectionChanged();
  void NotifyItemsChanged();
};

enum EditorChoiceItemFlags : ULONG {
  ECIF_SELECTED = 1,
};

class CEditorChoiceList : public ISelectionList {
public:
  CStaticStackArray<IDENT> ecl_aidItems;
  CStaticStackArray<ULONG> ecl_aulFlags;
  CStaticStackArray<IDENT> ecl_aidCaptions;
  CStaticStackArray<INDEX> ecl_aiSelected; // in the order of selection
  CStaticStackArray<IDENT> ecl_aidRemembered;

  CEditorChoiceList();

  INDEX GetItemCount() override { return ecl_aidItems.Count(); }
  CMetaPointer GetItem(INDEX iItem) override;
  INDEX GetSelectedCount() override { return ecl_aiSelected.Count(); }
  CMetaPointer GetSelectedItem(INDEX iPosition) override;
  IDENT GetItemCaption(INDEX iItem) override;
  INDEX GetSelectedIndex(INDEX iPosition) override;
  // An item that is selected already stays as it is: nothing changes and nobody is told.
  void SelectItem(INDEX iItem) override;
  void DeselectItem(INDEX iItem) override;
  void StoreSelection() override;
  void RestoreSelection() override;
  BOOL IsItemSelected(INDEX iItem) override;

  // Appends an item, not selected.
  void AddItem(IDENT idItem, IDENT idCaption);
  // Deselects the item when it is selected, removes it keeping the order of the others, and keeps the
  // selection on the same identifiers.
  void RemoveItem(INDEX iItem);
  // The first item with the identifier, or -1.
  INDEX FindItem(IDENT idItem);

private:
  BOOL IsValid(INDEX iItem);
};
