#pragma once
// The flat control API's forwarders to the controls: one function per operation, taking the control's
// interface as a plain pointer, as installer pages, dialogs and editors call them. The node-level half of the
// flat API (legacy coordinates, creation, show and hide, geometry) is in gui/core/FlatControlApi.h; these
// reach the control classes, so they live with them.
//
// Every forwarder resolves the interface to its control and tests the control's class first. A null
// interface, an object of another class, or a control of a family whose class this toolkit does not have
// yet (metadata tree, resource browser, texture display, text editor, value change, view control, document
// panel) is reported once per function through the code guard, and the call does nothing, answering
// 0, FALSE, null, the empty string or the empty identifier.
//
// The check box's state and auto-caption forwarders are in CheckBoxControl.h, the drop-down's in
// DropDownControl.h, guiExecuteControl in BaseControl.h, and the lock group "LockGroup.DisableState"
// (guiEnableNode, guiDisableNode, guiIsNodeEnabled) in gui/augments/LockerAugment.h.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/controls/ColorControls.h"
#include "gui/controls/EditControl.h"
#include "gui/controls/LabelControl.h"
#include "gui/core/FlatControlApi.h"

class CBaseControl;
class CDataPath;
class CDataSource;
class CGuiNode;
class CTexture;
class IGuiObject;
// A tree grid's row (gui/advanced/TreeGridControl.h).
class CTreeGridNode;
using CTreeGridItem = CTreeGridNode;
struct VirtualResource;
struct ResourceMask;

// ---- Finding and general control operations ----

// guiFindNodeByIdentifier, answering the node only when it is a control.
// A control of a registered control type under the parent: made with its type's styles (base first), its
// parent, rectangle and identifier set, its own style for the type applied, then initialised. Null, with one
// report, when the type makes no control (an unregistered type is also logged by name).
CBaseControl *guiCreateControl(CGuiNode *pgnParent, IDENT idType, const CGNodeRect &rc, IDENT idIdentifier);
// The same with the rectangle as four legacy coordinate values.
CBaseControl *guiCreateControlLegacy(CGuiNode *pgnParent, IDENT idType, const SLONG aslRect[4], IDENT idIdentifier);

CBaseControl *guiFindControl(CGuiNode *pgn, IDENT id, BOOL bRecursive, BOOL bHidden);
// Recursively, hidden children included.
CBaseControl *guiFindControl(CGuiNode *pgn, IDENT id);
void guiSetControlCaption(IGuiObject *pibc, const CString &strCaption);
// The empty intent sets every image the control has ("IconIntent.Normal", "IconIntent.Pushed" for a button).
void guiSetControlIcon(IGuiObject *pibc, IDENT idIntent, IDENT idIcon);
void guiSetControlCommand(IGuiObject *pibc, IDENT idCommand, const CString &strArgument);
// The control's type, e.g. "Control.Label".
IDENT guiGetControlIdent(IGuiObject *pibc);
void guiControlSetDataPath(IGuiObject *pibc, const CDataPath &dp, IDENT idMember);
// Binds the control to the data source's objects with an empty path.
void guiControlSetDataPath(IGuiObject *pibc, CDataSource *pdsRoot, IDENT idMember);
void guiControlClearDataPath(IGuiObject *pibc);
// The internal (document) and external (shell) link under a point of the control's coordinates.
void guiGetControlLinksAt(IGuiObject *pibc, CString &strInternal, CString &strExternal,
                          const Vector2l &vPoint);
// The internal (document) and external (shell) link of the control under the mouse, asked at the mouse's
// point in the control's coordinates; both empty when the node under the mouse is no control.
void guiGetLinksUnderMouse(CString &strInternal, CString &strExternal);
// Opens the link under the mouse. Internal: a non-empty internal link opens as a document (the installed
// document opener opens it and activates its panel); FALSE when no document opens, and, reported once, while
// no opener is installed. External: a non-empty external link goes to the desktop's opener as one item
// (guiOpenExternalLink), FALSE when it is refused. TRUE when there is no link to open. The controls layer
// installs it as the GUI's shell-open function, which the commands "ShellOpenInternal" and
// "ShellOpenExternal" run.
BOOL guiShellOpen(BOOL bInternal);
// The document layer's opener: opens the resource as a document and activates its panel; TRUE when a
// document opened. Answers the opener installed before.
using FGuiOpenDocument = BOOL (*)(const VirtualResource &vr);
FGuiOpenDocument guiSetDocumentOpenFunction(FGuiOpenDocument pfOpen);
// Select or deselect the control in "SelectionGroup.SelectedControl" through its selection augment.
void guiSelectControl(IGuiObject *pibc);
void guiDeselectControl(IGuiObject *pibc);

// ---- Check box ----

// Stores the caption's alignment (CheckBoxAlignment), then repaints.
void guiCheckBoxSetStyle(IGuiObject *pibc, INDEX iValue);

// ---- Radio buttons ----

// Select or deselect a radio button within its radio control (the group), which repaints.
void guiRadioSelect(IGuiObject *pibc);
void guiRadioDeselect(IGuiObject *pibc);
// Sets or clears control flag 8 (BCF_CANHAVEFOCUS) of a radio button or radio control.
void guiRadioSetFlag8(IGuiObject *pibc, BOOL bOn);

// ---- Text box ----

INDEX guiEditGetCursorPosition(IGuiObject *pibc);
void guiEditSetCursorPosition(IGuiObject *pibc, INDEX iPosition);
// A new typed value, shown as its text.
void guiEditSetValue(IGuiObject *pibc, const EditValue &ev);
// A text value, shown as it is.
void guiEditSetValueText(IGuiObject *pibc, const CString &strValue);
// The current value as text ("%1" of a number, the identifier's text); "" without a value.
CString guiEditGetText(IGuiObject *pibc);
// The current value as a FLOAT (an integer value converted); 0 for a text, an identifier or no value.
FLOAT guiEditGetNumber(IGuiObject *pibc);
// The text as edited, whether or not it was applied.
CString guiEditGetEnteredText(IGuiObject *pibc);
// The label text of a labelled style; another style is reported once.
void guiEditSetLabel(IGuiObject *pibc, const CString &strLabel);
// A non-zero mode makes the box read-only (it takes no typed text).
void guiEditSetMode(IGuiObject *pibc, INDEX iMode);
// The width of the label's holder in a labelled style, -1 for the label's preferred width; relays out.
void guiEditSetLabelWidth(IGuiObject *pibc, INDEX pixWidth);

// ---- Colour ----

COLOR guiColorGetColor(IGuiObject *pibc);
void guiColorSetColor(IGuiObject *pibc, COLOR col);
// Only the low four bits (ColorControlFlags) are kept.
void guiColorSetChannelMask(IGuiObject *pibc, ULONG ulMask);
// The two components a "Control.ColorSpectrum" shows across and down.
void guiColorSpectrumSetComponents(IGuiObject *pibc, ColorComponent ccX, ColorComponent ccY);

// ---- Label ----

void guiLabelSetAlignment(IGuiObject *pibc, LabelTextAlignment lta);

// ---- List ----

// The text of the focused item's first cell that has one; "" without a focused item.
CString guiListGetFocusedItemText(IGuiObject *pibc);
INDEX guiListGetSelectedCount(IGuiObject *pibc);

// ---- Families whose controls this toolkit does not have yet: each refuses with one report ----

// Value change: the drag's last movement (across, down), which listeners of "Value change event" read.
Vector2f guiValueChangeGetRange(IGuiObject *pibc);

// Tree grid. The tree grid's layer fills these hooks in at start-up; until it has, every tree-grid forwarder
// is refused as a missing family. The forwarders without a hook (clearing the columns, "flag 1", expanding
// on click) are refused always: the tree grid has no such operation.
struct CTreeGridFlatHooks {
  void (*tgfh_pfAddColumn)(IGuiObject *pibc, const CString &strCaption, IDENT idTag, FLOAT fWidthRatio,
                           IDENT idColumn) = nullptr;
  CTreeGridItem *(*tgfh_pfAddItem)(IGuiObject *pibc, CTreeGridItem *ptgiParent, BOOL bExpandable, BOOL bAutoExpand,
                                   BOOL bResident, IDENT idItem) = nullptr;
  void (*tgfh_pfSetItemText)(CTreeGridItem *ptgi, IDENT idColumn, const CString &strText) = nullptr;
  CString (*tgfh_pfGetItemText)(CTreeGridItem *ptgi, IDENT idColumn) = nullptr;
  CBaseControl *(*tgfh_pfSetItemControl)(CTreeGridItem *ptgi, IDENT idColumn, IDENT idControlType) = nullptr;
  CBaseControl *(*tgfh_pfGetItemControl)(CTreeGridItem *ptgi, IDENT idColumn) = nullptr;
  void (*tgfh_pfGetChildItems)(IGuiObject *pibc, CTreeGridItem *ptgiParent,
                               CStaticStackArray<CTreeGridItem *> &aptgi) = nullptr;
  CTreeGridItem *(*tgfh_pfGetSibling)(CTreeGridItem *ptgi, BOOL bNext) = nullptr;
  // The row's user-data word, and its identifier.
  ULONG *(*tgfh_pfItemData)(CTreeGridItem *ptgi) = nullptr;
  IDENT (*tgfh_pfItemIdent)(CTreeGridItem *ptgi) = nullptr;
  // 0 clear, 1 rebuild, 2 lay the columns out.
  void (*tgfh_pfTreeOperation)(IGuiObject *pibc, INDEX iOperation) = nullptr;
  // 0 select, 1 deselect, 2 focus; an answer only for 3 (whether the row is selected).
  BOOL (*tgfh_pfItemOperation)(IGuiObject *pibc, CTreeGridItem *ptgi, INDEX iOperation) = nullptr;
  CTreeGridItem *(*tgfh_pfGetFocusedItem)(IGuiObject *pibc) = nullptr;
  void (*tgfh_pfGetSelectedItems)(IGuiObject *pibc, CStaticStackArray<CTreeGridItem *> &aptgi) = nullptr;
  // 0 the grid lines, 1 the expand icon.
  void (*tgfh_pfSetFlag)(IGuiObject *pibc, INDEX iFlag, BOOL bOn) = nullptr;
};
CTreeGridFlatHooks &guiGetTreeGridFlatHooks();

void guiTreeGridAddColumn(IGuiObject *pibc, const CString &strCaption, IDENT idTag, FLOAT fWidthRatio,
                          IDENT idColumn);
void guiTreeGridClearColumns(IGuiObject *pibc);
CTreeGridItem *guiTreeGridAddItem(IGuiObject *pibc, CTreeGridItem *ptgiParent, BOOL bA, BOOL bB, BOOL bC,
                                  IDENT idItem);
// The last argument is accepted and not used.
void guiTreeGridSetItemText(CTreeGridItem *ptgi, IDENT idColumn, const CString &strText, ULONG ulData);
CString guiTreeGridGetItemText(CTreeGridItem *ptgi, IDENT idColumn);
// The new control has no identifier: idItem is accepted and not used.
CBaseControl *guiTreeGridSetItemControl(CTreeGridItem *ptgi, IDENT idColumn, IDENT idControlType,
                                        IDENT idItem);
CBaseControl *guiTreeGridGetItemControl(CTreeGridItem *ptgi, IDENT idColumn);
void guiTreeGridSetItemData(CTreeGridItem *ptgi, ULONG ulData);
ULONG guiTreeGridGetItemData(CTreeGridItem *ptgi);
IDENT guiGetItemIdentifier(CTreeGridItem *ptgi);
void guiTreeGridGetChildItems(IGuiObject *pibc, CTreeGridItem *ptgiParent,
                              CStaticStackArray<CTreeGridItem *> &aptgi);
CTreeGridItem *guiTreeGridGetPreviousItem(CTreeGridItem *ptgi);
CTreeGridItem *guiTreeGridGetNextItem(CTreeGridItem *ptgi);
void guiTreeGridClear(IGuiObject *pibc);
void guiTreeGridRebuild(IGuiObject *pibc);
void guiTreeGridSelectItem(IGuiObject *pibc, CTreeGridItem *ptgi);
void guiTreeGridDeselectItem(IGuiObject *pibc, CTreeGridItem *ptgi);
BOOL guiTreeGridIsItemSelected(IGuiObject *pibc, CTreeGridItem *ptgi);
void guiTreeGridSetFocusedItem(IGuiObject *pibc, CTreeGridItem *ptgi);
CTreeGridItem *guiTreeGridGetFocusedItem(IGuiObject *pibc);
void guiTreeGridGetSelectedItems(IGuiObject *pibc, CStaticStackArray<CTreeGridItem *> &aptgi);
void guiTreeGridSetFlag1(IGuiObject *pibc, BOOL bOn);
void guiTreeGridSetExpandOnClick(IGuiObject *pibc, BOOL bOn);
// Lay the column bar out; set or clear the grid lines and the expand icon.
void guiTreeGridLayoutColumns(IGuiObject *pibc);
void guiTreeGridShowGrid(IGuiObject *pibc, BOOL bOn);
void guiTreeGridUseExpandIcon(IGuiObject *pibc, BOOL bOn);

// Metadata tree.
void guiMetaTreeGetSelectedPaths(IGuiObject *pibc, CStaticStackArray<CDataPath> &adp);
// The editor's meta tree installs the operation behind guiMetaTreeGetSelectedPaths; until it has, the
// forwarder is refused as a missing family. Returns the operation installed before.
using FMetaTreeSelectedPaths = void (*)(IGuiObject *pibc, CStaticStackArray<CDataPath> &adp);
FMetaTreeSelectedPaths guiSetMetaTreeSelectedPathsFunction(FMetaTreeSelectedPaths pf);

// Resource browser. The browser lives in the editor, which installs these operations at start; until then,
// and for a control that is no browser (pfResolve answers null), every forwarder below is refused as a
// missing family. guiBrowserRemoveNamedEntry needs no control and runs as soon as it is installed.
struct CBrowserFlatOperations {
  void *(*bfo_pfResolve)(IGuiObject *pibc) = nullptr;
  // bFocused: the focused item only; else the selected ones (the focused one when none is selected).
  void (*bfo_pfGetResources)(void *pBrowser, CStaticStackArray<VirtualResource> &avr, BOOL bFocused) = nullptr;
  void (*bfo_pfStoreState)(void *pBrowser, IDENT idBrowser) = nullptr;
  BOOL (*bfo_pfRestoreState)(void *pBrowser, IDENT idBrowser) = nullptr;
  CString (*bfo_pfGetPath)(void *pBrowser) = nullptr;
  void (*bfo_pfSetPath)(void *pBrowser, const CString &strPath) = nullptr;
  void (*bfo_pfSelectPath)(void *pBrowser, const CString &strPath) = nullptr;
  void (*bfo_pfSetResourceMask)(void *pBrowser, const ResourceMask &rm) = nullptr;
  CString (*bfo_pfGetChosenNames)(void *pBrowser) = nullptr;
  BOOL (*bfo_pfRemoveNamedEntry)(const CString &strName) = nullptr;
  // 0 multiple selection, 1 folders only, 2 the sub-folder name (its text), 3 the typed filter (its text).
  void (*bfo_pfSetOption)(void *pBrowser, INDEX iOption, BOOL bOn, const CString &strText) = nullptr;
  // 0 folders only, 1 the selected count.
  INDEX (*bfo_pfGetCount)(void *pBrowser, INDEX iQuestion) = nullptr;
  // 0 the sub-folder name, 1 the filter text, 2 the focused item's path.
  CString (*bfo_pfGetText)(void *pBrowser, INDEX iQuestion) = nullptr;
  void (*bfo_pfGetItems)(void *pBrowser, CStaticStackArray<VirtualResource> &avr) = nullptr;
};
// Copies the table (null: none).
void guiSetBrowserFlatOperations(const CBrowserFlatOperations *pbfo);
void guiBrowserGetSelectedResources(IGuiObject *pibc, CStaticStackArray<VirtualResource> &avr);
void guiBrowserGetFocusedResources(IGuiObject *pibc, CStaticStackArray<VirtualResource> &avr);
void guiBrowserSetInstanceData(IGuiObject *pibc, IDENT idBrowser);
BOOL guiBrowserApplyInstanceData(IGuiObject *pibc, IDENT idBrowser);
CString guiBrowserGetPath(IGuiObject *pibc);
void guiBrowserSetPath(IGuiObject *pibc, const CString &strPath);
void guiBrowserSelectResource(IGuiObject *pibc, const CString &strPath);
void guiBrowserSetFileName(IGuiObject *pibc, const CString &strName);
void guiBrowserSetMask(IGuiObject *pibc, const ResourceMask &rm);
CString guiBrowserGetChosenNames(IGuiObject *pibc);
void guiBrowserRemoveNamedEntry(const CString &strName);
// The file dialog's settings of the browser: multiple selection, folder mode and the sub-folder name.
void guiBrowseListSetMultiSelect(IGuiObject *pibc, BOOL bOn);
void guiBrowseListSetDirectoryMode(IGuiObject *pibc, BOOL bOn);
BOOL guiBrowseListIsDirectoryMode(IGuiObject *pibc);
void guiBrowseListSetSubFolderName(IGuiObject *pibc, const CString &strName);
CString guiBrowseListGetSubFolderName(IGuiObject *pibc);
// What the file dialog further reads: selected count, the active filter, the typed filter, the focused
// item's path, and every file item as (file, resource).
INDEX guiBrowseListGetSelectedCount(IGuiObject *pibc);
CString guiBrowseListGetFilterText(IGuiObject *pibc);
void guiBrowseListSetUserFilter(IGuiObject *pibc, const CString &strFilter);
CString guiBrowseListGetFocusedName(IGuiObject *pibc);
void guiBrowseListGetItems(IGuiObject *pibc, CStaticStackArray<VirtualResource> &avr);

// Texture display.
// The texture display lives in a library above this one: it installs what the forwarders below call. Until
// it does, the forwarders report once and do nothing. pfResolve answers null for an interface that is no
// texture display.
struct CTextureDisplayForwarders {
  CBaseControl *(*tdf_pfResolve)(IGuiObject *pibc);
  void (*tdf_pfSetTexture)(CBaseControl *pbc, CTexture *ptex);
  void (*tdf_pfSetChannels)(CBaseControl *pbc, TextureChannels tc);
  TextureChannels (*tdf_pfGetChannels)(CBaseControl *pbc);
  void (*tdf_pfSetTiling)(CBaseControl *pbc, BOOL bOn);
  void (*tdf_pfSetZoom)(CBaseControl *pbc, FLOAT fZoom);
  void (*tdf_pfSetViewPosition)(CBaseControl *pbc, FLOAT fX, FLOAT fY);
  void (*tdf_pfResetView)(CBaseControl *pbc);
  void (*tdf_pfGetView)(CBaseControl *pbc, Vector2f &vPosition, FLOAT &fZoom);
};
void guiSetTextureDisplayForwarders(const CTextureDisplayForwarders *ptdf);
void guiTextureDisplaySetTexture(IGuiObject *pibc, CTexture *ptex);
void guiTextureDisplaySetChannels(IGuiObject *pibc, TextureChannels tc);
TextureChannels guiTextureDisplayGetChannels(IGuiObject *pibc);
void guiTextureDisplaySetTiling(IGuiObject *pibc, BOOL bOn);
void guiTextureDisplaySetZoom(IGuiObject *pibc, FLOAT fZoom);
void guiTextureDisplaySetViewPosition(IGuiObject *pibc, FLOAT fX, FLOAT fY);
void guiTextureDisplayResetView(IGuiObject *pibc);
void guiTextureDisplayGetView(IGuiObject *pibc, Vector2f &vPosition, FLOAT &fZoom);

// Text editor.
// The text editor lives in a layer above the controls: its kind installs these, and until then the four
// forwarders below answer as for a node of no family.
struct CTextEditorHooks {
  BOOL (*teh_pfFind)(IGuiObject *pibc, const CString &strText, BOOL bForward, BOOL bShowMessage) = nullptr;
  void (*teh_pfReplaceAll)(IGuiObject *pibc, const CString &strText, const CString &strReplacement) = nullptr;
  BOOL (*teh_pfInsertText)(IGuiObject *pibc, const CString &strText) = nullptr;
  CString (*teh_pfGetSelectedText)(IGuiObject *pibc) = nullptr;
};
void guiSetTextEditorHooks(const CTextEditorHooks &teh);
BOOL guiTextEditorFind(IGuiObject *pibc, const CString &strText, BOOL bFlag1, BOOL bFlag2);
void guiTextEditorReplaceAll(IGuiObject *pibc, const CString &strText, const CString &strReplacement);
BOOL guiTextEditorInsertText(IGuiObject *pibc, const CString &strText);
CString guiTextEditorGetSelectedText(IGuiObject *pibc);

// View control. The views live in the editor layer, which installs their operations; until then every node
// is "not a view": GetTarget answers the node itself, GetSettingsName the empty identifier; GetDocument,
// GetSettings and ApplySettings report once; the others do nothing. A view's settings are no CObject: they
// travel untyped and are the settings class of the view's kind.
struct CViewControlOperations {
  void (*vco_pfAttach)(CGuiNode *pgnView, CGuiNode *pgnDocument) = nullptr;
  void (*vco_pfDetach)(CGuiNode *pgnView, CGuiNode *pgnDocument) = nullptr;
  CGuiNode *(*vco_pfGetDocument)(CGuiNode *pgnView) = nullptr;
  CGuiNode *(*vco_pfGetTarget)(CGuiNode *pgn) = nullptr;
  IDENT (*vco_pfGetSettingsName)(CGuiNode *pgnView) = nullptr;
  void *(*vco_pfGetSettings)(CGuiNode *pgnView) = nullptr;
  void (*vco_pfApplySettings)(CGuiNode *pgnView, void *pSettings) = nullptr;
  void (*vco_pfSettingsApplied)(CGuiNode *pgnView) = nullptr;
  BOOL (*vco_pfBeginAction)(CGuiNode *pgnView) = nullptr;
  BOOL (*vco_pfEndAction)(CGuiNode *pgnView) = nullptr;
};
void guiSetViewControlOperations(const CViewControlOperations &vco);
void guiViewControlAttach(CGuiNode *pgnView, CGuiNode *pgnDocument);
void guiViewControlDetach(CGuiNode *pgnView, CGuiNode *pgnDocument);
CGuiNode *guiViewControlGetDocument(CGuiNode *pgnView);
CGuiNode *guiViewControlGetTarget(CGuiNode *pgn);
IDENT guiViewControlGetSettingsName(CGuiNode *pgnView);
void *guiViewControlGetSettings(CGuiNode *pgnView);
void guiViewControlApplySettings(CGuiNode *pgnView, void *pSettings);
void guiViewControlSettingsApplied(CGuiNode *pgnView);
BOOL guiViewControlBeginAction(CGuiNode *pgnView);
BOOL guiViewControlEndAction(CGuiNode *pgnView);

// Document panel: its selected node.
CGuiNode *guiGetDocumentSelectedNode(CGuiNode *pgnDocument);
