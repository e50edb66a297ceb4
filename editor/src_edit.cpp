// The control: construction, metrics, options, status reporting, invalidation, the reaction to
// the line store, caret shapes, focus, brackets and token queries.
#include "editor/src_edit.h"

#include <chrono>

#include <algorithm>
#include <climits>
#include <cmath>

#include "editor/core/text_utils.h"
#include "platform/clipboard.h"
#include "platform/dc.h"

// Multiplies in 64 bits so that the product cannot overflow before the division, and returns -1
// when Denominator is 0. The quotient rounds half away from zero: MulDiv(7, 3, 2) gives (21 + 1) /
// 2 = 11, and MulDiv(-7, 3, 2) gives -11.
int MulDiv(int Number, int Numerator, int Denominator) {
  if (Denominator == 0) return -1;
  long long p = static_cast<long long>(Number) * Numerator;
  long long d = Denominator;
  // Rounded half away from zero.
  long long q = (p >= 0) == (d > 0) ? (std::llabs(p) + std::llabs(d) / 2) / std::llabs(d)
                                    : -((std::llabs(p) + std::llabs(d) / 2) / std::llabs(d));
  return static_cast<int>(q);
}

// The function-local static registers the format on the first call only; every later call returns
// that same number.
TClipboardFormat SrcEditClipboardFormat() {
  static const TClipboardFormat format = RegisterClipboardFormat(SRCEDIT_CLIPBOARD_FORMAT_NAME);
  return format;
}

namespace {
// Registered when the module starts, so every editor of the program shares the number.
const TClipboardFormat kRegisteredAtStart = SrcEditClipboardFormat();

// An empty rectangle counts as nothing, so a rectangle of all zeros can be used as the start of an
// accumulation: UnionOf({0,0,0,0}, {10,20,30,40}) is {10,20,30,40}. Otherwise the result is the
// bounding box of both.
TRect UnionOf(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}
}  // namespace

// ---------------------------------------------------------------------------- construction

TCustomSrcEdit::TCustomSrcEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  (void)kRegisteredAtStart;
  // The line store reports every change through these six events, and the List* and Lines*
  // handlers further down react to them. The store's range hook is set separately, below.
  fLines = std::make_unique<TSrcEditStringList>();
  fLines->OnChanging = TNotifyEvent(this, &TCustomSrcEdit::LinesChanging);
  fLines->OnChange = TNotifyEvent(this, &TCustomSrcEdit::LinesChanged);
  fLines->OnCleared = TNotifyEvent(this, &TCustomSrcEdit::ListCleared);
  fLines->OnDeleted = TStringListChangeEvent(this, &TCustomSrcEdit::ListDeleted);
  fLines->OnInserted = TStringListChangeEvent(this, &TCustomSrcEdit::ListInserted);
  fLines->OnPutted = TStringListChangeEvent(this, &TCustomSrcEdit::ListPutted);
  fFontDummy = std::make_unique<TFont>();
  // Both lists report new records to UndoRedoAdded, which tells them apart by Sender.
  fUndoList = std::make_unique<TSrcEditUndoList>();
  fUndoList->OnAddedUndo = TNotifyEvent(this, &TCustomSrcEdit::UndoRedoAdded);
  fRedoList = std::make_unique<TSrcEditUndoList>();
  fRedoList->OnAddedUndo = TNotifyEvent(this, &TCustomSrcEdit::UndoRedoAdded);
  fUndoList->SetGroupUndo(fOptions.Contains(eoGroupUndo));
  fRedoList->SetGroupUndo(fOptions.Contains(eoGroupUndo));
  fActiveLineColor = clNone;
  fSelectedColor = std::make_unique<TSrcSelectedColor>();
  fSelectedColor->OnChange = TNotifyEvent(this, &TCustomSrcEdit::SelectedColorsChanged);
  fBookMarkOpt = std::make_unique<TSrcBookMarkOpt>(this);
  fBookMarkOpt->OnChange = TNotifyEvent(this, &TCustomSrcEdit::BookMarkOptionsChanged);
  fRightEdge = 80;
  fGutter = std::make_unique<TSrcGutter>();
  fGutter->OnChange = TNotifyEvent(this, &TCustomSrcEdit::GutterChanged);
  // The text starts 2 pixels to the right of the gutter. SetGutterWidth and ListCleared use the
  // same gutter + 2 formula, here with the first column in view.
  fGutterWidth = fGutter->Width();
  fWordWrapGlyph = std::make_unique<TSrcGlyph>(HInstance, "SrcEditWrapped", clLime);
  fWordWrapGlyph->OnChange = TNotifyEvent(this, &TCustomSrcEdit::WordWrapGlyphChanged);
  fTextOffset = fGutterWidth + 2;
  SetBounds(Left(), Top(), 200, 150);
  SetCursor(crIBeam);
  SetColor(clWindow);
  fFontDummy->SetName("Courier New");
  fFontDummy->SetSize(10);
  fFontDummy->SetCharset(1);
  // The text drawer measures and draws cells for the editor font; RecalcCharExtent reads the cell
  // size from it.
  fTextDrawer = std::make_unique<TheTextDrawer>(TFontStyles{fsBold}, fFontDummy.get());
  fFont = std::make_unique<TFont>();
  // The working font is copied from the dummy before its OnChange is hooked. The metrics are
  // computed by the explicit FontChanged call at the end of the constructor.
  fFont->Assign(fFontDummy.get());
  fFont->OnChange = TNotifyEvent(this, &TCustomSrcEdit::FontChanged);
  fInserting = true;
  fMaxScrollWidth = 1024;
  fScrollBars = ssBoth;
  SetBorderStyle(bsSingle);
  fInsertCaret = ctVerticalLine;
  fOverwriteCaret = ctBlock;
  fSelectionMode = smNormal;
  fKbdHandler = std::make_unique<TSrcEditKbdHandler>();
  fKeyStrokes = std::make_unique<TSrcEditKeyStrokes>(this);
  fMarkList = std::make_unique<TSrcEditMarkList>(this);
  fMarkList->OnChange = TNotifyEvent(this, &TCustomSrcEdit::MarkListChanged);
  SetDefaultKeystrokes();
  fRightEdgeColor = clSilver;
  fImeCount = 0;
  fTrailByteShift = false;
  fWantReturns = true;
  fWantTabs = false;
  fTabWidth = 8;
  fLines->SetTabWidth(8);
  fLeftChar = fTopLine = fCaretX = fKeptCaretX = fCaretY = 1;
  fBlockBegin = fBlockEnd = BufferCoord(1, 1);
  fOptions = TSrcEditorOptions::FromBits(SRCEDIT_DEFAULT_OPTIONS);
  // The scroll timer fires every 100 ms while enabled. The range timer's 1 ms interval makes an
  // idle scan run as soon as messages allow; only ScheduleRangeScan enables it, and
  // RangeTimerHandler disables it once no range is out of date.
  fScrollTimer = std::make_unique<TTimer>(nullptr);
  fScrollTimer->SetEnabled(false);
  fScrollTimer->SetInterval(100);
  fScrollTimer->OnTimer = TNotifyEvent(this, &TCustomSrcEdit::ScrollTimerHandler);
  fRangeTimer = std::make_unique<TTimer>(nullptr);
  fRangeTimer->SetEnabled(false);
  fRangeTimer->SetInterval(1);
  fRangeTimer->OnTimer = TNotifyEvent(this, &TCustomSrcEdit::RangeTimerHandler);
  // Readers of a line's range that is still out of date go through RangeNeeded, which scans up to
  // that line first.
  fLines->OnRangeNeeded = TMethod<void(int)>(this, &TCustomSrcEdit::RangeNeeded);
  fScrollHintColor = clInfoBk;
  fScrollHintFormat = shfTopLineOnly;
  // SizeOrFontChanged returns early until a window handle exists, so this call mainly fixes the
  // character cell size; CreateWnd finishes the work.
  FontChanged(nullptr);
}

TCustomSrcEdit::~TCustomSrcEdit() {
  // Marks the control as being destroyed, so the SetHighlighter call below skips
  // HighlighterAttrChanged and SetAlwaysShowCaret does nothing.
  BeginDestroy();
  WithdrawPrimarySelection(this);
  SetHighlighter(nullptr);
  // The window goes first: its messages must not reach half-destroyed members.
  if (HandleAllocated()) DestroyHandle();
  // Handlers are cleared before any member is freed, so events raised while the store and the
  // lists shut down cannot reach the control. The line store itself is freed last.
  fLines->OnChanging = nullptr;
  fLines->OnChange = nullptr;
  fLines->OnCleared = nullptr;
  fLines->OnDeleted = nullptr;
  fLines->OnInserted = nullptr;
  fLines->OnPutted = nullptr;
  fLines->OnRangeNeeded = nullptr;
  // A pending idle scan must not fire into a control whose members are going away.
  fRangeTimer->SetEnabled(false);
  fUndoList->OnAddedUndo = nullptr;
  fRedoList->OnAddedUndo = nullptr;
  fFont->OnChange = nullptr;
  fHookedCommandHandlers.reset();
  fMarkList.reset();
  fBookMarkOpt.reset();
  fKeyStrokes.reset();
  fKbdHandler.reset();
  fSelectedColor.reset();
  fUndoList.reset();
  fRedoList.reset();
  fGutter.reset();
  fWordWrapGlyph.reset();
  fTextDrawer.reset();
  fFontDummy.reset();
  fLines.reset();
}

void TCustomSrcEdit::SetDefaultKeystrokes() { fKeyStrokes->ResetDefaults(); }

// ---------------------------------------------------------------------------- window

void TCustomSrcEdit::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Without these class styles, resizing does not by itself repaint the whole client area.
  Params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
  // Child windows are left out of the control's painting.
  Params.Style |= WS_CLIPCHILDREN;
  if (BorderStyle() == bsSingle) {
    // New-style controls draw a sunken client edge instead of a plain border.
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  }
}

// Drag-and-drop acceptance belongs to a window handle, so it is registered here and withdrawn in
// DestroyWnd. SizeOrFontChanged(false) can only now compute the characters and lines in view,
// since it needs the client size.
void TCustomSrcEdit::CreateWnd() {
  TCustomControl::CreateWnd();
  if (fOptions.Contains(eoDropFiles)) DragAcceptFiles(true);
  SizeOrFontChanged(false);
  UpdateScrollBars();
}

void TCustomSrcEdit::DestroyWnd() {
  if (fOptions.Contains(eoDropFiles) && HandleAllocated()) DragAcceptFiles(false);
  // Clearing the flag lets ShowCaret show a caret again once a new handle exists.
  if (fStateFlags & sfCaretShown) ExcludeState(sfCaretShown);
  TCustomControl::DestroyWnd();
}

// GutterChanged skips its work during loading, so it runs here once every loaded property is in
// place.
void TCustomSrcEdit::Loaded() {
  TCustomControl::Loaded();
  GutterChanged(this);
  UpdateScrollBars();
}

void TCustomSrcEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Only removals matter: each reference to a component that is going away is dropped so that it
  // is never used afterwards.
  if (Operation != opRemove || AComponent == nullptr) return;
  if (AComponent == fHighlighter) SetHighlighter(nullptr);
  if (AComponent == fBookMarkOpt->BookmarkImages()) fBookMarkOpt->SetBookmarkImages(nullptr);
  if (AComponent == fSearchEngine) fSearchEngine = nullptr;
}

void TCustomSrcEdit::SetEditBorderStyle(TBorderStyle Value) {
  if (BorderStyle() == Value) return;
  SetBorderStyle(Value);
  // The border is applied in CreateParams, so an existing window has to be recreated for the
  // change to show.
  if (HandleAllocated()) RecreateWnd();
}

// ---------------------------------------------------------------------------- metrics

void TCustomSrcEdit::RecalcCharExtent() {
  // The index is 1 for italic plus 2 for bold, so bold alone is slot 2 and bold italic is slot 3.
  bool used[4] = {false, false, false, false};  // none, italic, bold, bold+italic
  auto mark = [&](TFontStyles s) {
    int i = (s.Contains(fsItalic) ? 1 : 0) + (s.Contains(fsBold) ? 2 : 0);
    used[i] = true;
  };
  // With a highlighter that has attributes, only the attributes' styles are measured and the
  // font's own style is not.
  if (fHighlighter && fHighlighter->GetAttribCount() > 0) {
    for (int i = 0; i < fHighlighter->GetAttribCount(); ++i) mark(fHighlighter->GetAttribute(i)->Style());
  } else {
    mark(fFont->Style());
  }
  fTextHeight = 0;
  fCharWidth = 0;
  fTextDrawer->SetBaseFont(fFont.get());
  static const TFontStyles styles[4] = {TFontStyles{}, TFontStyles{fsItalic}, TFontStyles{fsBold},
                                        TFontStyles{fsBold, fsItalic}};
  // Only the styles in use are measured. Taking the maximum over them makes one cell fit the
  // widest and tallest of them, so bold text never needs more room than the cell.
  for (int i = 0; i < 4; ++i) {
    if (!used[i]) continue;
    fTextDrawer->SetMeasureStyle(styles[i]);
    fTextHeight = std::max(fTextHeight, fTextDrawer->CellHeight());
    fCharWidth = std::max(fCharWidth, fTextDrawer->CellWidth());
  }
  // The extra spacing may be negative. The floor of 1 keeps the divisions by fTextHeight in
  // SizeOrFontChanged and elsewhere defined.
  fTextHeight += fExtraLineSpacing;
  if (fTextHeight <= 0) fTextHeight = 1;
}

void TCustomSrcEdit::FontChanged(TObject*) {
  RecalcCharExtent();
  SizeOrFontChanged(true);
}

void TCustomSrcEdit::SizeOrFontChanged(bool bFont) {
  // Without a handle there is no client size, and a zero character width would divide by zero.
  if (!HandleAllocated() || fCharWidth == 0) return;
  // Counts whole columns right of the gutter and its 2-pixel margin: a 660-pixel client with a
  // 30-pixel gutter and 8-pixel cells gives (660 - 30 - 2) / 8 = 78.
  fCharsInWindow = std::max(ClientWidth() - fGutterWidth - 2, 0) / fCharWidth;
  fLinesInWindow = ClientHeight() / fTextHeight;
  if (fWordWrapPlugin) {
    fWordWrapPlugin->DisplayChanged();
    Invalidate();
  }
  // A new font changes the character width, and with it the gutter width when line numbers are
  // shown, as well as the caret size. Both are rebuilt, and the whole window is repainted.
  if (bFont) {
    if (fGutter->ShowLineNumbers())
      GutterChanged(this);
    else
      UpdateScrollBars();
    InitializeCaret();
    ExcludeState(sfCaretUpdatePending);
    Invalidate();
  } else {
    UpdateScrollBars();
  }
  ExcludeState(sfScrollBarsUpdatePending);
  // Left character and top line are re-clamped against the new window size when scrolling past the
  // line end or the file end is off.
  if (!fOptions.Contains(eoScrollPastEol)) SetLeftChar(fLeftChar);
  if (!fOptions.Contains(eoScrollPastEof)) SetTopLine(fTopLine);
}

void TCustomSrcEdit::SetFont(TFont* Value) {
  if (!Value) return;
  // Reads the metrics of the requested font on a screen device context, restoring the old font
  // object before releasing the context.
  HDC dc = GetDC(nullptr);
  HFONT old = SelectObject(dc, Value->Handle());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // A difference between the average and the maximum character width marks a proportional font.
  if (tm.tmAveCharWidth != tm.tmMaxCharWidth) {
    // A proportional font becomes the fixed-pitch font of the same name, size and style.
    fFontDummy->SetColor(Value->Color());
    fFontDummy->SetPitch(fpFixed);
    fFontDummy->SetSize(Value->Size());
    fFontDummy->SetStyle(Value->Style());
    fFontDummy->SetName(Value->Name());
    fFont->Assign(fFontDummy.get());
  } else {
    fFont->Assign(Value);
  }
  // Gutter digits are measured with the new font, so the gutter width is recomputed.
  if (fGutter->ShowLineNumbers()) GutterChanged(this);
}

void TCustomSrcEdit::SetExtraLineSpacing(int Value) {
  // There is no equality check, so every call recomputes the metrics and the layout.
  fExtraLineSpacing = Value;
  FontChanged(this);
}

void TCustomSrcEdit::GutterChanged(TObject*) {
  // During loading, Loaded makes this call once loading is over.
  if (ComponentState() & csLoading) return;
  // The digit count follows the line count, so for example 1000 lines need four digits.
  if (fGutter->ShowLineNumbers() && fGutter->AutoSize()) fGutter->AutoSizeDigitCount(fLines->Count());
  int w = fGutter->RealGutterWidth(fCharWidth);
  if (w == fGutterWidth)
    InvalidateGutter();
  else
    SetGutterWidth(w);
}

void TCustomSrcEdit::SetGutterWidth(int Value) {
  // Negative widths become 0.
  Value = std::max(Value, 0);
  if (fGutterWidth == Value) return;
  fGutterWidth = Value;
  // fTextOffset is the pixel x of column 1, shifted left by the columns scrolled out of view: a
  // 30-pixel gutter, left char 5 and 8-pixel cells give 30 + 2 - 32 = 0.
  fTextOffset = fGutterWidth + 2 - static_cast<int64_t>(fLeftChar - 1) * fCharWidth;
  if (HandleAllocated()) {
    // The column count is refreshed only when the character width is known, which avoids dividing
    // by zero.
    if (fCharWidth > 0) fCharsInWindow = std::max(ClientWidth() - fGutterWidth - 2, 0) / fCharWidth;
    if (fWordWrapPlugin) fWordWrapPlugin->DisplayChanged();
    UpdateScrollBars();
    Invalidate();
  }
}

void TCustomSrcEdit::SetGutter(TSrcGutter* Value) {
  // Copies the settings into the control's own gutter; the control keeps its object and its change
  // hook.
  if (Value) fGutter->Assign(Value);
}

void TCustomSrcEdit::SetLines(TStrings* Value) {
  if (Value) fLines->Assign(Value);
}

void TCustomSrcEdit::SetKeystrokes(TSrcEditKeyStrokes* Value) {
  // A nil value clears every keystroke instead of copying.
  if (Value)
    fKeyStrokes->Assign(Value);
  else
    fKeyStrokes->Clear();
}

void TCustomSrcEdit::SetWordWrapGlyph(TSrcGlyph* Value) {
  if (Value) fWordWrapGlyph->Assign(Value);
}

void TCustomSrcEdit::WordWrapGlyphChanged(TObject*) {
  if (!(ComponentState() & csLoading)) InvalidateGutter();
}

// ---------------------------------------------------------------------------- options, properties

void TCustomSrcEdit::SetOptions(TSrcEditorOptions Value) {
  if (Value == fOptions) return;
  // Re-clamped under the old set before the new one takes effect.
  if (!fOptions.Contains(eoScrollPastEol)) SetLeftChar(fLeftChar);
  if (!fOptions.Contains(eoScrollPastEof)) SetTopLine(fTopLine);
  constexpr uint32_t kScrollMask = 0x30208;
  // Any option bit under kScrollMask that differs between the old and new sets makes the scroll
  // bars update at the end.
  bool bUpdateScroll = ((fOptions.Bits() ^ Value.Bits()) & kScrollMask) != 0;
  bool dropChanged = fOptions.Contains(eoDropFiles) != Value.Contains(eoDropFiles);
  fOptions = Value;
  // The undo lists count their steps as Undo takes them.
  fUndoList->SetGroupUndo(fOptions.Contains(eoGroupUndo));
  fRedoList->SetGroupUndo(fOptions.Contains(eoGroupUndo));
  // Setting the caret to where it already is applies the new options' caret rules to it.
  InternalSetCaretXY(CaretXY());
  if (fOptions.Contains(eoScrollPastEol)) {
    // With scrolling past the line end now on, both selection ends are set again through their
    // setters.
    TBufferCoord anchor = fBlockBegin, end = fBlockEnd;
    SetBlockBegin(anchor);
    SetBlockEnd(end);
  }
  // Drag acceptance is switched only when that option changed and a window exists to carry it.
  if (dropChanged && HandleAllocated()) DragAcceptFiles(fOptions.Contains(eoDropFiles));
  if (fOptions.Contains(eoShowSpecialChars) != fSpecialCharsShown) {
    fSpecialCharsShown = fOptions.Contains(eoShowSpecialChars);
    Invalidate();
  }
  if (bUpdateScroll) UpdateScrollBars();
}

void TCustomSrcEdit::SetReadOnly(bool Value) {
  if (fReadOnly == Value) return;
  fReadOnly = Value;
  StatusChanged(scReadOnly);
}

void TCustomSrcEdit::SetInsertMode(bool Value) {
  if (fInserting == Value) return;
  fInserting = Value;
  // The caret shape depends on the insert mode; no caret is created at design time.
  if (!(ComponentState() & csDesigning)) InitializeCaret();
  StatusChanged(scInsertMode);
}

void TCustomSrcEdit::SetInsertCaret(TSrcEditCaretType Value) {
  if (fInsertCaret == Value) return;
  fInsertCaret = Value;
  InitializeCaret();
}

void TCustomSrcEdit::SetOverwriteCaret(TSrcEditCaretType Value) {
  if (fOverwriteCaret == Value) return;
  fOverwriteCaret = Value;
  InitializeCaret();
}

void TCustomSrcEdit::SetMaxScrollWidth(int Value) {
  // Clamped to 1..INT_MAX-1. Only with scrolling past the line end does the width feed the scroll
  // bars, so only then do they update.
  Value = ClampValue(Value, 1, INT_MAX - 1);
  if (fMaxScrollWidth == Value) return;
  fMaxScrollWidth = Value;
  if (fOptions.Contains(eoScrollPastEol)) UpdateScrollBars();
}

void TCustomSrcEdit::SetTabWidth(int Value) {
  // Clamped to 1..256. The store is set before the field, so a width the store refuses leaves the
  // control unchanged.
  Value = ClampValue(Value, 1, 256);
  if (fTabWidth == Value) return;
  // The store refuses a tab width that would make a line too wide, before anything changes.
  fLines->SetTabWidth(Value);
  fTabWidth = Value;
  Invalidate();
  // Wrapped rows depend on how tabs expand, so the wrap layout is rebuilt and the gutter redrawn.
  if (fWordWrapPlugin) {
    fWordWrapPlugin->Reset();
    InvalidateGutter();
  }
}

void TCustomSrcEdit::SetRightEdge(int Value) {
  if (fRightEdge == Value) return;
  fRightEdge = Value;
  Invalidate();
}

void TCustomSrcEdit::SetRightEdgeColor(TColor Value) {
  if (fRightEdgeColor == Value) return;
  fRightEdgeColor = Value;
  if (HandleAllocated()) {
    // The edge is drawn at the left of column fRightEdge + 1; only the 2-pixel strip around that x
    // is repainted.
    int x = ColumnToPixelX(static_cast<int64_t>(fRightEdge) + 1);
    InvalidateRect(TRect{x - 1, 0, x + 1, Height()}, false);
  }
}

void TCustomSrcEdit::SetActiveLineColor(TColor Value) {
  if (fActiveLineColor == Value) return;
  fActiveLineColor = Value;
  InvalidateLine(fCaretY);
}

void TCustomSrcEdit::SetScrollBars(TScrollStyle Value) {
  if (fScrollBars == Value) return;
  fScrollBars = Value;
  UpdateScrollBars();
  Invalidate();
}

void TCustomSrcEdit::SetHideSelection(bool Value) {
  if (fHideSelection == Value) return;
  fHideSelection = Value;
  InvalidateSelection();
}

void TCustomSrcEdit::SetMaxUndo(int Value) {
  // Negative limits are ignored; the undo and redo lists always share the same limit.
  if (Value < 0) return;
  fUndoList->SetMaxUndoActions(Value);
  fRedoList->SetMaxUndoActions(Value);
}

void TCustomSrcEdit::SetModified(bool Value) {
  // Typing after a save is a step of its own, so that the saved text stays one Undo away.
  if (!Value) EndTypingRun();
  // EndTypingRun has already run, so even a call that leaves the flag unchanged ends the current
  // typing run.
  if (Value == fModified) return;
  fModified = Value;
  // The undo list marks its current position as the saved one, and UpdateModifiedStatus later
  // derives the flag from that mark.
  fUndoList->SetInitialState(!Value);
  StatusChanged(scModified);
}

// Called for each new undo or redo record: the text counts as modified unless the undo list stands
// at its saved position.
void TCustomSrcEdit::UpdateModifiedStatus() { SetModified(!fUndoList->InitialState()); }

void TCustomSrcEdit::ClearUndo() {
  fTrimmed.clear();
  // The typing run is ended before the lists are emptied.
  EndTypingRun();
  fUndoList->Clear();
  fRedoList->Clear();
  // The emptied list stands for the text as it is now: the saved state only when unmodified, so a
  // later undo with nothing to take back cannot mark changed text as saved.
  fUndoList->SetInitialState(!fModified);
}

void TCustomSrcEdit::LockUndo() {
  // Both lists are locked together; nesting is counted, and Unlock never goes below zero.
  fUndoList->Lock();
  fRedoList->Lock();
}

void TCustomSrcEdit::UnlockUndo() {
  fUndoList->Unlock();
  fRedoList->Unlock();
}

// ---------------------------------------------------------------------------- highlighter

void TCustomSrcEdit::SetHighlighter(TSrcCustomHighlighter* Value) {
  if (Value == fHighlighter) return;
  if (fHighlighter) {
    // The old highlighter stops calling this control and stops reporting its own destruction to
    // it.
    fHighlighter->RemoveChangeHook(TNotifyEvent(this, &TCustomSrcEdit::HighlighterAttrChanged));
    fHighlighter->RemoveFreeNotification(this);
  }
  if (Value) {
    Value->AddChangeHook(TNotifyEvent(this, &TCustomSrcEdit::HighlighterAttrChanged));
    Value->FreeNotification(this);
  }
  fHighlighter = Value;
  // Passing the highlighter itself rescans every range; passing nil, when the highlighter is
  // removed, only repaints.
  if (!Destroying()) HighlighterAttrChanged(fHighlighter);
}

void TCustomSrcEdit::HighlighterAttrChanged(TObject* Sender) {
  RecalcCharExtent();
  // Only a call from the current highlighter rescans. The store's update bracket is closed on both
  // paths, including when the scan throws.
  if (Sender != nullptr && Sender == fHighlighter) {
    fLines->BeginUpdate();
    try {
      ScanRanges();
    } catch (...) {
      fLines->EndUpdate();
      throw;
    }
    fLines->EndUpdate();
  } else {
    Invalidate();
  }
  // Attribute styles change the character cell, so the layout follows as after a font change.
  SizeOrFontChanged(true);
}

void TCustomSrcEdit::ScanRanges() {
  // With nothing to highlight, every range counts as up to date, so no idle scan is scheduled.
  if (!fHighlighter || fLines->Count() == 0) {
    fLines->MarkRangesValid();
    return;
  }
  // Every line is scanned again: the visible ones now, the rest in idle time.
  fLines->SetRangesStale(0, fLines->Count() - 1);
  // Line indices here are 0-based; LastScanLine gives the last one in view.
  ScanFrom(0, LastScanLine(), true);
}

// A last line longer than this is scanned in idle time after a change (a 50 MB line takes a
// quarter of a second): the keystroke shows at once.
constexpr size_t kLongLastLine = size_t(1) << 20;

int TCustomSrcEdit::LastScanLine() const {
  int lastRow = fTopLine + std::max(fLinesInWindow, 0);
  int line = fWordWrapPlugin ? RowToLine(lastRow) : lastRow;
  return std::max(line, 0);
}

int TCustomSrcEdit::ScanFrom(int Index, int Limit, bool Visible) {
  int count = fLines->Count();
  // Index is 0-based, and the return value is the last line scanned or marked; an index past the
  // end is returned as it is.
  if (Index >= count) return Index;
  if (!fHighlighter) {
    fLines->MarkRangesValid();
    return Index;
  }
  // The start lies beyond the limit, so only that line is marked and the idle scan picks it up.
  if (Index > Limit) {
    // Out of sight: left for idle time (and for whoever reads the ranges first).
    fLines->MarkRangesStale(Index, Index);
    ScheduleRangeScan();
    return Index;
  }
  // The range the scan starts from must be up to date itself.
  if (Index == 0)
    fHighlighter->ResetRange();
  else
    fHighlighter->SetRange(reinterpret_cast<TSrcRange>(fLines->GetRange(Index - 1)));
  // The out-of-date bounds are read once before the loop, because MarkRangesValid inside it
  // changes them.
  int staleFrom = fLines->RangesStaleFrom(), staleTo = fLines->RangesStaleTo();
  for (;;) {
    // Only a visible scan defers a very long last line; an idle or on-demand scan goes through it.
    if (Visible && Index + 1 >= count && fLines->Line(Index).size() > kLongLastLine) {
      fLines->MarkRangesStale(Index, Index);
      ScheduleRangeScan();
      return Index;
    }
    intptr_t r = reinterpret_cast<intptr_t>(fHighlighter->ScanLineRange(fLines->Line(Index), Index));
    bool inStale = Index >= staleFrom;
    // An unchanged range ends the scan, except inside the part known to be out of date.
    if (fLines->RawRange(Index) == r && !(inStale && Index < staleTo)) {
      if (inStale) fLines->MarkRangesValid();
      return Index;
    }
    fLines->SetRawRange(Index, r);
    if (Index + 1 >= count) {
      if (inStale) fLines->MarkRangesValid();
      return Index;
    }
    if (Index >= Limit) {
      // The rest of the part already out of date stays so; the next line joins it.
      if (inStale) fLines->SetRangesStale(Index + 1, std::max(staleTo, Index + 1));
      else fLines->MarkRangesStale(Index + 1, Index + 1);
      ScheduleRangeScan();
      return Index;
    }
    ++Index;
  }
}

void TCustomSrcEdit::RangeNeeded(int Index) {
  // Scans from the first out-of-date line as far as Index (or until the ranges agree again).
  while (fHighlighter && Index >= fLines->RangesStaleFrom()) {
    int from = fLines->RangesStaleFrom();
    if (from >= fLines->Count()) break;
    ScanFrom(from, Index);
  }
  // Without a highlighter nothing could bring the ranges up to date, so they are declared valid.
  if (!fHighlighter) fLines->MarkRangesValid();
}

void TCustomSrcEdit::ScheduleRangeScan() {
  // The timer is enabled once; a scan already pending is left as it is.
  if (!fRangeTimer->Enabled()) fRangeTimer->SetEnabled(true);
}

void TCustomSrcEdit::RangeTimerHandler(TObject*) {
  // Slices of a few milliseconds, so that typing and painting go on meanwhile.
  auto start = std::chrono::steady_clock::now();
  // The first out-of-date line at entry is kept so that the lines scanned in this slice can be
  // repainted.
  int first = fLines->RangesStaleFrom(), last = first;
  while (fHighlighter && fLines->RangesStaleFrom() < fLines->Count()) {
    int from = fLines->RangesStaleFrom();
    // Each pass scans at most 1000 lines beyond its start before the time check runs.
    last = ScanFrom(from, from + 1000);
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(4)) break;
  }
  // The timer stops once no line is out of date, or when there is no highlighter.
  if (!fHighlighter || fLines->RangesStaleFrom() >= fLines->Count()) {
    fLines->MarkRangesValid();
    fRangeTimer->SetEnabled(false);
  }
  // Lines in sight are kept up to date at once; this only matters when the view moved meanwhile.
  if (first != TSrcEditStringList::kNoStaleRange && HandleAllocated()) InvalidateLines(first + 1, last + 1);
}

// ---------------------------------------------------------------------------- line-store events

void TCustomSrcEdit::LinesChanging(TObject*) { IncludeState(sfLinesChanging); }

void TCustomSrcEdit::LinesChanged(TObject*) {
  // With the changing flag gone, InvalidateOrPend repaints directly again. The rectangle gathered
  // while the flag was set is flushed just below.
  ExcludeState(sfLinesChanging);
  if (HandleAllocated()) {
    UpdateScrollBars();
    // Setting the block start to the caret collapses any selection onto the caret after a change
    // to the lines.
    SetBlockBegin(CaretXY());
    if (!fInvalidateRect.IsEmpty()) InvalidateRect(fInvalidateRect, false);
    // The pending rectangle is reset to empty, so the next change starts a new union.
    fInvalidateRect = TRect{0, 0, 0, 0};
    if (!fOptions.Contains(eoScrollPastEof)) SetTopLine(fTopLine);
  }
  // Also before the window exists: a document loaded before the control is shown must not
  // keep the gutter of the empty one.
  if (fGutter->ShowLineNumbers() && fGutter->AutoSize()) fGutter->AutoSizeDigitCount(fLines->Count());
}

void TCustomSrcEdit::ListCleared(TObject*) {
  // Clearing the text drops the wrap layout and the whole undo and redo history.
  if (fWordWrapPlugin) fWordWrapPlugin->Reset();
  ClearUndo();
  fInvalidateRect = TRect{0, 0, 0, 0};
  Invalidate();
  fCaretX = fCaretY = fKeptCaretX = 1;
  fBlockBegin = fBlockEnd = BufferCoord(1, 1);
  // The direct assignments that follow make the view 1 and the text offset that of column 1, even
  // where the setters return early.
  SetTopLine(1);
  SetLeftChar(1);
  fTopLine = 1;
  fLeftChar = 1;
  fTextOffset = fGutterWidth + 2;
  // Caret and scroll bars are brought up to date at the next chance, and every status change is
  // reported then.
  IncludeState(sfCaretUpdatePending | sfScrollBarsUpdatePending);
  fStatusChanges |= scAll;
}

void TCustomSrcEdit::ListDeleted(TObject*, int Index, int Count) {
  // Ranges are rescanned from the line that now takes the place of the deleted ones.
  if (fHighlighter && fLines->Count() > 0) ScanFrom(Index, LastScanLine(), true);
  if (fWordWrapPlugin) fWordWrapPlugin->LinesDeleted(Index, Count);
  // Index is 0-based, so Index + 1 is the first affected 1-based line. Everything below moved up,
  // so the repaint runs to the end.
  InvalidateLines(Index + 1, INT_MAX);
  InvalidateGutterLines(Index + 1, INT_MAX);
}

void TCustomSrcEdit::ListInserted(TObject*, int Index, int Count) {
  // The new lines are marked out of date from Index to Index + Count - 1 before the scan starts
  // there.
  if (fHighlighter && fLines->Count() > 0) {
    // The new lines are scanned whatever their stored ranges hold.
    fLines->MarkRangesStale(Index, Index + Count - 1);
    ScanFrom(Index, LastScanLine(), true);
  }
  if (fWordWrapPlugin) fWordWrapPlugin->LinesInserted(Index, Count);
  InvalidateLines(Index + 1, INT_MAX);
  InvalidateGutterLines(Index + 1, INT_MAX);
  // Only the first inserted line is measured for the automatic scroll width.
  if (fOptions.Contains(eoAutoSizeMaxScrollWidth) && Index < fLines->Count()) {
    int l = fLines->ExpandedStringLengths(Index);
    if (l > fMaxScrollWidth) SetMaxScrollWidth(l);
  }
}

void TCustomSrcEdit::ListPutted(TObject*, int Index, int Count) {
  int vEndLine = Index + std::max(Count, 1);
  if (fWordWrapPlugin) {
    // A nonzero result from the wrap layout means rows shifted, so the gutter and the text are
    // repainted to the end.
    if (fWordWrapPlugin->LinesPutted(Index, Count) != 0) vEndLine = INT_MAX;
    InvalidateGutterLines(Index + 1, vEndLine);
  }
  if (fHighlighter) {
    // Lines stored together are scanned whatever their stored ranges hold: a range that agrees
    // early must not end the scan before the last of them.
    if (Count > 1) fLines->MarkRangesStale(Index, Index + Count - 1);
    // ScanFrom returns the 0-based last line it scanned, so + 1 turns it into a 1-based line that
    // extends the repaint as far as the ranges changed.
    vEndLine = std::max(vEndLine, ScanFrom(Index, LastScanLine(), true) + 1);
  }
  InvalidateLines(Index + 1, vEndLine);
  if (fOptions.Contains(eoAutoSizeMaxScrollWidth) && Index < fLines->Count()) {
    // With several lines stored at once the longest line of the whole text is used; otherwise only
    // the changed line is measured.
    int l = Count > 1 ? fLines->LengthOfLongestLine() : fLines->ExpandedStringLengths(Index);
    if (l > fMaxScrollWidth) SetMaxScrollWidth(l);
  }
}

void TCustomSrcEdit::UndoRedoAdded(TObject* Sender) {
  // Only new undo records flush the trimmed lines.
  if (Sender == fUndoList.get()) FlushTrimmed();
  UpdateModifiedStatus();
  // A new undo record made outside a redo ends the redo history, except for a group break, which
  // changes no text.
  if (Sender == fUndoList.get() && !IsRedoRunning()) {
    TSrcEditUndoItem* item = fUndoList->PeekItem();
    if (item && item->fChangeReason != rcGroupBreak) fRedoList->Clear();
  }
  auto* list = static_cast<TSrcEditUndoList*>(Sender);
  // While a block is open in the reporting list, no OnChange is fired here.
  if (list->BlockCount() == 0) DoChange();
}

void TCustomSrcEdit::DoChange() { CallEvent(OnChange, this); }

// Count lines after FirstLine went away (their text, if any, joined to FirstLine): marks
// below them move up, marks on them go to FirstLine, marks on FirstLine and above stay.
void TCustomSrcEdit::DoLinesDeleted(int FirstLine, int Count) {
  for (int i = 0; i < fMarkList->Count(); ++i) {
    TSrcEditMark* m = fMarkList->Items(i);
    if (m->Line() >= FirstLine + Count)
      m->SetLine(m->Line() - Count);
    else if (m->Line() > FirstLine)
      m->SetLine(FirstLine);
  }
}

void TCustomSrcEdit::DoLinesInserted(int FirstLine, int Count) {
  for (int i = 0; i < fMarkList->Count(); ++i) {
    TSrcEditMark* m = fMarkList->Items(i);
    if (m->Line() >= FirstLine) m->SetLine(m->Line() + Count);
  }
}

// ---------------------------------------------------------------------------- paint lock, status

void TCustomSrcEdit::DecPaintLock() {
  // The lock never goes below zero. The steps guarded by fPaintLock == 0 run when the outermost
  // lock ends, and also on calls made while no lock is held.
  if (fPaintLock > 0) --fPaintLock;
  if (fPaintLock == 0) {
    FlushTrimmed();
    KeepSelectionInLines();
  }
  if (fPaintLock == 0 && HandleAllocated()) {
    if (fStateFlags & sfScrollBarsUpdatePending) UpdateScrollBars();
    // With word wrap, a caret that moved past the last column of its row is handled once painting
    // resumes.
    if (fWordWrapPlugin && (fStatusChanges & (scCaretX | scCaretY)) && fCharsInWindow > 0) {
      TDisplayCoord d = DisplayXY();
      if (d.Column > fCharsInWindow + 1) {
        // The row-end flag lets the caret stay past the row end for one move, and is cleared on
        // the way. Otherwise the caret is pulled back to the last column of the row.
        if (fCaretAtRowEnd) {
          fCaretAtRowEnd = false;
        } else {
          TBufferCoord b = DisplayToBufferPos(DisplayCoord(fCharsInWindow + 1, d.Row));
          fCaretX = b.Char;
          fStatusChanges |= scCaretX;
        }
        // The remembered column follows the new display column, so vertical moves keep it.
        fKeptCaretX = DisplayXY().Column;
        fTrailByteShift = false;
        IncludeState(sfCaretUpdatePending);
      }
    }
    if (fStateFlags & sfCaretUpdatePending) UpdateCaret();
  }
  if (fPaintLock == 0 && fStatusChanges != 0) DoOnStatusChange(fStatusChanges);
}

void TCustomSrcEdit::StatusChanged(TSrcStatusChanges Changes) {
  // Changes accumulate. They are reported now unless painting is locked, in which case
  // DecPaintLock reports the whole set at the end.
  fStatusChanges |= Changes;
  if (fPaintLock == 0) DoOnStatusChange(fStatusChanges);
}

void TCustomSrcEdit::DoOnStatusChange(TSrcStatusChanges Changes) {
  // A changed selection is offered before the handler hears of it.
  if (Changes & scSelection) OfferSelection();
  if (OnStatusChange.Assigned()) {
    OnStatusChange(this, Changes);
    // The accumulated changes are reset only when a handler received them; without one they keep
    // accumulating.
    fStatusChanges = 0;
  }
}

// ---------------------------------------------------------------------------- invalidation

void TCustomSrcEdit::InvalidateRect(const TRect& R, bool) {
  // The second parameter is ignored. A hidden control or one without a window is not repainted.
  if (!HandleAllocated() || !Visible()) return;
  TWinControl::InvalidateRect(R);
}

void TCustomSrcEdit::InvalidateOrPend(const TRect& R) {
  if (R.IsEmpty()) return;
  // While the lines are changing, rectangles are merged into one, and LinesChanged repaints it
  // once the change is done.
  if (fStateFlags & sfLinesChanging)
    fInvalidateRect = UnionOf(fInvalidateRect, R);
  else
    InvalidateRect(R, false);
}

void TCustomSrcEdit::InvalidateGutterLines(int FirstLine, int LastLine) {
  if (!HandleAllocated() || !Visible()) return;
  // -1, -1 stands for the whole gutter.
  if (FirstLine == -1 && LastLine == -1) {
    InvalidateOrPend(TRect{0, 0, fGutterWidth, ClientHeight()});
    return;
  }
  if (LastLine < FirstLine) std::swap(FirstLine, LastLine);
  if (fWordWrapPlugin) {
    FirstLine = LineToRow(FirstLine);
    // With word wrap, lines become rows; a last line past the text means all rows to the end.
    LastLine = LastLine > fLines->Count() ? INT_MAX : LineToRow(LastLine);
  }
  FirstLine = std::max(FirstLine, fTopLine);
  LastLine = std::min(LastLine, fTopLine + fLinesInWindow);
  if (LastLine < FirstLine) return;
  InvalidateOrPend(TRect{0, (FirstLine - fTopLine) * fTextHeight, fGutterWidth,
                         (LastLine - fTopLine + 1) * fTextHeight});
}

void TCustomSrcEdit::InvalidateLines(int FirstLine, int LastLine) {
  if (!HandleAllocated() || !Visible()) return;
  if (FirstLine == -1 && LastLine == -1) {
    InvalidateOrPend(TRect{fGutterWidth, 0, ClientWidth(), ClientHeight()});
    return;
  }
  // Both ends are raised to 1 and swapped into order. A last line at or past the line count means
  // everything to the end, since rows below it may have moved.
  FirstLine = std::max(FirstLine, 1);
  LastLine = std::max(LastLine, 1);
  if (LastLine < FirstLine) std::swap(FirstLine, LastLine);
  if (LastLine >= fLines->Count()) LastLine = INT_MAX;
  if (fWordWrapPlugin) {
    FirstLine = LineToRow(FirstLine);
    // With word wrap, a line's last row is the row before the first row of the next line.
    if (LastLine < fLines->Count()) LastLine = LineToRow(LastLine + 1) - 1;
  }
  FirstLine = std::max(FirstLine, fTopLine);
  LastLine = std::min(LastLine, fTopLine + fLinesInWindow);
  if (LastLine < FirstLine) return;
  InvalidateOrPend(TRect{fGutterWidth, (FirstLine - fTopLine) * fTextHeight, ClientWidth(),
                         (LastLine - fTopLine + 1) * fTextHeight});
}

void TCustomSrcEdit::InvalidateLine(int Line) {
  if (!HandleAllocated() || !Visible()) return;
  if (Line < 1 || Line > fLines->Count()) return;
  // A wrapped line may span several rows, so the range version maps it.
  if (fWordWrapPlugin) {
    InvalidateLines(Line, Line);
    return;
  }
  // Lines outside the view are skipped.
  if (Line < fTopLine || Line > fTopLine + fLinesInWindow) return;
  int y = (Line - fTopLine) * fTextHeight;
  InvalidateOrPend(TRect{fGutterWidth, y, ClientWidth(), y + fTextHeight});
}

void TCustomSrcEdit::InvalidateSelection() { InvalidateLines(BlockBegin().Line, BlockEnd().Line); }

// ---------------------------------------------------------------------------- caret display

void TCustomSrcEdit::InitializeCaret() {
  // The caret shape follows the mode: the insert shape while inserting, the overwrite shape
  // otherwise.
  TSrcEditCaretType ct = fInserting ? fInsertCaret : fOverwriteCaret;
  int cw = 0, ch = 0;
  switch (ct) {
    case ctHorizontalLine:
      cw = fCharWidth; ch = 2; fCaretOffset = TPoint{0, fTextHeight - 2};
      break;
    case ctHalfBlock:
      cw = fCharWidth; ch = (fTextHeight - 2) / 2; fCaretOffset = TPoint{0, ch};
      break;
    case ctBlock:
      cw = fCharWidth; ch = fTextHeight - 2; fCaretOffset = TPoint{0, 0};
      break;
    default:
      // The vertical line is 2 pixels wide and moved 1 pixel left, so it sits on the boundary
      // between two characters.
      cw = 2; ch = fTextHeight - 2; fCaretOffset = TPoint{-1, 0};
      break;
  }
  // The shown flag is cleared so that UpdateCaret's ShowCaret shows the newly made caret.
  ExcludeState(sfCaretShown);
  // A caret is made only for a focused control or one set to always show it.
  if (HandleAllocated() && (Focused() || fAlwaysShowCaret)) {
    CreateCaret(this, cw, ch);
    UpdateCaret();
  }
}

void TCustomSrcEdit::UpdateCaret() {
  // While painting is locked, or when no caret may be shown, the move is left pending for
  // DecPaintLock or the next update.
  if (fPaintLock != 0 || !HandleAllocated() || !(Focused() || fAlwaysShowCaret)) {
    IncludeState(sfCaretUpdatePending);
    return;
  }
  ExcludeState(sfCaretUpdatePending);
  TPoint p = RowColumnToPixels(DisplayXY());
  p.X += fCaretOffset.X;
  p.Y += fCaretOffset.Y + 1;
  SetCaretPos(p.X, p.Y);
  TRect cr = ClientRect();
  cr.Left = fGutterWidth;
  // The caret is shown only over the text area, never over the gutter or outside the client area.
  if (cr.Contains(p))
    ShowCaret();
  else
    HideCaret();
}

void TCustomSrcEdit::ShowCaret() {
  // The flag keeps the system's counted show and hide calls balanced: each state change makes one
  // call.
  if (fOptions.Contains(eoNoCaret) || (fStateFlags & sfCaretShown)) return;
  ShowSystemCaret(this);
  IncludeState(sfCaretShown);
}

void TCustomSrcEdit::HideCaret() {
  if (!(fStateFlags & sfCaretShown)) return;
  HideSystemCaret(this);
  ExcludeState(sfCaretShown);
}

void TCustomSrcEdit::SetAlwaysShowCaret(bool Value) {
  if (fAlwaysShowCaret == Value) return;
  fAlwaysShowCaret = Value;
  // While the control is focused or being destroyed, only the flag changes.
  if (Destroying() || Focused()) return;
  if (Value) {
    InitializeCaret();
  } else {
    HideCaret();
    DestroyCaret();
  }
}

// ---------------------------------------------------------------------------- focus

void TCustomSrcEdit::AddFocusControl(TWinControl* AControl) { fFocusList.push_back(AControl); }

void TCustomSrcEdit::RemoveFocusControl(TWinControl* AControl) {
  // Removes the first occurrence only; a control that is not listed is ignored.
  auto it = std::find(fFocusList.begin(), fFocusList.end(), AControl);
  if (it != fFocusList.end()) fFocusList.erase(it);
}

void TCustomSrcEdit::SetFocus() {
  // Focus goes to the control added last; only an empty list focuses the editor itself.
  if (!fFocusList.empty())
    fFocusList.back()->SetFocus();
  else
    TCustomControl::SetFocus();
}

bool TCustomSrcEdit::CanFocus() const { return TCustomControl::CanFocus(); }

// ---------------------------------------------------------------------------- paint events

void TCustomSrcEdit::DoOnPaint(TCanvas* ACanvas) {
  if (!OnPaint.Assigned()) return;
  // A handler draws with the editor's font and background colour.
  ACanvas->Font()->Assign(fFont.get());
  ACanvas->Brush()->SetColor(Color());
  OnPaint(this, ACanvas);
}

void TCustomSrcEdit::DoOnPaintTransientEx(TTransientType TransientType, bool Lock) {
  bool fire = fTransientLock.Enter(TransientType, Lock);
  if (!fire || !OnPaintTransient.Assigned() || !HandleAllocated()) return;
  // Within a paint the handler draws with the paint; otherwise straight on the window.
  std::unique_ptr<TCanvas> own;
  // Inside a paint, the handler draws on the paint canvas; otherwise a canvas on the window is
  // made and freed when the call ends.
  TCanvas* canvas = fPaintCanvas;
  if (!canvas) {
    own = CreateControlCanvas(this);
    canvas = own.get();
  }
  canvas->Font()->Assign(fFont.get());
  canvas->Brush()->SetColor(Color());
  // The caret is hidden while the handler draws and shown again afterwards, even when the handler
  // throws.
  HideCaret();
  try {
    OnPaintTransient(this, canvas, TransientType);
  } catch (...) {
    ShowCaret();
    throw;
  }
  ShowCaret();
}

// ---------------------------------------------------------------------------- dispatchers

void TCustomSrcEdit::DoOnClearBookmark(TSrcEditMark*& Mark) { CallEvent(OnClearBookmark, this, Mark); }
void TCustomSrcEdit::DoOnPlaceBookmark(TSrcEditMark*& Mark) { CallEvent(OnPlaceBookmark, this, Mark); }

void TCustomSrcEdit::DoOnCommandProcessed(TSrcEditorCommand Command, char AChar, void* Data) {
  CallEvent(OnCommandProcessed, this, Command, AChar, Data);
}

void TCustomSrcEdit::DoOnProcessCommand(TSrcEditorCommand& Command, char& AChar, void* Data) {
  // Command numbers from ecUserFirst up go to the user-command handler; lower ones go to the
  // normal one.
  if (Command < ecUserFirst)
    CallEvent(OnProcessCommand, this, Command, AChar, Data);
  else
    CallEvent(OnProcessUserCommand, this, Command, AChar, Data);
}

TSrcReplaceAction TCustomSrcEdit::DoOnReplaceText(const AnsiString& ASearch, const AnsiString& AReplace, int Line,
                                                  int Column) {
  // Without a handler, or when the handler leaves it unchanged, the answer is raCancel.
  TSrcReplaceAction action = raCancel;
  CallEvent(OnReplaceText, this, ASearch, AReplace, Line, Column, action);
  return action;
}

bool TCustomSrcEdit::DoOnSpecialLineColors(int Line, TColor& Foreground, TColor& Background) {
  // A line is plain unless a handler marks it special.
  bool special = false;
  CallEvent(OnSpecialLineColors, this, Line, special, Foreground, Background);
  return special;
}

void TCustomSrcEdit::RegisterCommandHandler(const THookedCommandEvent& AHandler, void* AHandlerData) {
  if (!AHandler.Assigned()) return;
  // The handler list is created on the first registration, and handlers that are not assigned are
  // ignored.
  if (!fHookedCommandHandlers) fHookedCommandHandlers = std::make_unique<THookedCommandHandlers>();
  fHookedCommandHandlers->Register(AHandler, AHandlerData);
}

void TCustomSrcEdit::UnregisterCommandHandler(const THookedCommandEvent& AHandler) {
  if (!AHandler.Assigned() || !fHookedCommandHandlers) return;
  fHookedCommandHandlers->Unregister(AHandler);
}

int TCustomSrcEdit::FindHookedCommandHandler(const THookedCommandEvent& AHandler) const {
  // -1 when no list exists yet.
  return fHookedCommandHandlers ? fHookedCommandHandlers->Find(AHandler) : -1;
}

void TCustomSrcEdit::NotifyHookedCommandHandlers(bool AfterProcessing, TSrcEditorCommand& Command, char& AChar,
                                                 void* Data) {
  if (fHookedCommandHandlers) fHookedCommandHandlers->Notify(this, AfterProcessing, Command, AChar, Data);
}

// ---------------------------------------------------------------------------- brackets, tokens, words

TBufferCoord TCustomSrcEdit::GetMatchingBracketEx(const TBufferCoord& APoint) {
  // Partners sit next to each other, the opening one at an even index, so index ^ 1 gives the
  // other: ']' at 3 pairs with '[' at 2.
  static const char kBrackets[8] = {'(', ')', '[', ']', '{', '}', '<', '>'};
  // {0, 0} means no match: the point lies outside the text, is not on a bracket, or no partner
  // exists.
  TBufferCoord none{0, 0};
  if (APoint.Line < 1 || APoint.Line > fLines->Count()) return none;
  std::string_view line = fLines->Line(APoint.Line - 1);
  if (APoint.Char < 1 || APoint.Char > static_cast<int>(line.size())) return none;
  char test = line[static_cast<size_t>(APoint.Char - 1)];
  int idx = -1;
  for (int i = 0; i < 8; ++i)
    if (kBrackets[i] == test) idx = i;
  if (idx < 0) return none;
  // The bracket under the point raises the level, and its partner lowers it; the match is where
  // the level reaches 0.
  char bracketInc = kBrackets[idx];
  char bracketDec = kBrackets[idx ^ 1];
  TSrcHighlighterAttributes* strAttr = fHighlighter ? fHighlighter->GetDefaultAttribute(SRC_ATTR_DEFAULT_STRING) : nullptr;
  TSrcHighlighterAttributes* comAttr = fHighlighter ? fHighlighter->GetDefaultAttribute(SRC_ATTR_DEFAULT_COMMENT) : nullptr;
  // Brackets inside string or comment tokens are not counted; without a highlighter, or where no
  // token is found, every bracket counts.
  auto counts = [&](int ch, int ln) {
    if (!fHighlighter) return true;
    AnsiString tok;
    TSrcHighlighterAttributes* a = nullptr;
    if (!GetTokenAttributeAt(BufferCoord(ch, ln), tok, a)) return true;
    return !(a != nullptr && (a == strAttr || a == comAttr));
  };
  int level = 1;
  int y = APoint.Line;
  // From an opening bracket the search runs forward. Example: in "(a(b))" from column 1 the level
  // goes 2 at column 3, 1 at column 5 and 0 at column 6, which is returned.
  if ((idx & 1) == 0) {
    int x = APoint.Char;  // 1-based; search from the next character
    for (;;) {
      std::string_view s = fLines->Line(y - 1);
      int len = static_cast<int>(s.size());
      for (int i = x + 1; i <= len; ++i) {
        char c = s[static_cast<size_t>(i - 1)];
        // A lead byte and its trail byte are skipped together, so a trail byte is never taken for
        // a bracket.
        if (IsLeadByte(c)) {
          ++i;
          continue;
        }
        if ((c == bracketInc || c == bracketDec) && counts(i, y)) {
          level += c == bracketInc ? 1 : -1;
          if (level == 0) return BufferCoord(i, y);
        }
      }
      // The next line starts from x = 0, so its scan begins at column 1.
      if (++y > fLines->Count()) return none;
      x = 0;
    }
  } else {
    int x = APoint.Char;
    for (;;) {
      std::string_view s = fLines->Line(y - 1);
      for (int i = x - 1; i >= 1; --i) {
        // When the byte before column i is a lead byte, column i is its trail byte, and both are
        // skipped.
        if (i >= 2 && IsLeadByte(s[static_cast<size_t>(i - 2)])) {
          --i;
          continue;
        }
        char c = s[static_cast<size_t>(i - 1)];
        if ((c == bracketInc || c == bracketDec) && counts(i, y)) {
          level += c == bracketInc ? 1 : -1;
          if (level == 0) return BufferCoord(i, y);
        }
      }
      if (--y < 1) return none;
      // The line above is searched from x = length + 1, so its scan begins at its last column.
      x = static_cast<int>(fLines->Line(y - 1).size()) + 1;
    }
  }
}

TBufferCoord TCustomSrcEdit::GetMatchingBracket() { return GetMatchingBracketEx(CaretXY()); }

void TCustomSrcEdit::FindMatchingBracket() { InternalSetCaretXY(GetMatchingBracket()); }

bool TCustomSrcEdit::GetTokenInfoAt(const TBufferCoord& P, AnsiString& Token, int& TokenType, int& Start,
                                    TSrcHighlighterAttributes*& Attri) {
  Token.clear();
  Attri = nullptr;
  if (!fHighlighter || P.Line < 1 || P.Line > fLines->Count()) return false;
  std::string_view line = fLines->Line(P.Line - 1);
  if (P.Char < 1 || P.Char > static_cast<int>(line.size())) return false;
  // The highlighter starts from the range stored for the line above; P.Line - 2 is that line's
  // 0-based index.
  if (P.Line == 1)
    fHighlighter->ResetRange();
  else
    fHighlighter->SetRange(reinterpret_cast<TSrcRange>(fLines->GetRange(P.Line - 2)));
  fHighlighter->SetLineText(line, P.Line - 1);
  while (!fHighlighter->GetEol()) {
    Start = fHighlighter->GetTokenPos() + 1;
    AnsiString tok = fHighlighter->GetToken();
    // A token covers Start up to Start + length - 1: token position 4 with length 3 covers columns
    // 5..7.
    if (P.Char >= Start && P.Char < Start + static_cast<int>(tok.size())) {
      Token = tok;
      Attri = fHighlighter->GetTokenAttribute();
      TokenType = fHighlighter->GetTokenKind();
      return true;
    }
    fHighlighter->Next();
  }
  return false;
}

bool TCustomSrcEdit::GetTokenAttributeAt(const TBufferCoord& P, AnsiString& Token,
                                         TSrcHighlighterAttributes*& Attri) {
  int kind = 0, start = 0;
  return GetTokenInfoAt(P, Token, kind, start, Attri);
}

TSysCharSet TCustomSrcEdit::IdentChars() const {
  if (fHighlighter) return fHighlighter->GetIdentChars();
  // Without a highlighter, word characters are digits, ASCII letters, underscore and the Cyrillic
  // letters.
  TSysCharSet s = TSysCharSet::Range('0', '9');
  s.AddRange('A', 'Z').AddRange('a', 'z').Add('_');
  return s + CyrillicLetters();
}

AnsiString TCustomSrcEdit::GetWordAtRowCol(const TBufferCoord& P) {
  if (P.Line < 1 || P.Line > fLines->Count()) return AnsiString();
  std::string_view line = fLines->Line(P.Line - 1);
  int len = static_cast<int>(line.size());
  // Column length + 1, just after the last character, is allowed too.
  if (P.Char < 1 || P.Char > len + 1) return AnsiString();
  TSysCharSet ident = IdentChars();
  // The word grows right from P.Char and left from the character before it. In "foo bar", column 6
  // gives "bar", and column 4, the space just after "foo", gives "foo".
  int stop = P.Char;
  while (stop <= len && ident.Contains(line[static_cast<size_t>(stop - 1)])) ++stop;
  int start = P.Char;
  while (start > 1 && ident.Contains(line[static_cast<size_t>(start - 2)])) --start;
  if (stop <= start) return AnsiString();
  return AnsiString(line.substr(static_cast<size_t>(start - 1), static_cast<size_t>(stop - start)));
}

void TCustomSrcEdit::ColumnSelectionColumns(int& Left, int& Right) const {
  // Lines outside the text count as empty, so a block end past the last line still yields columns.
  auto line = [this](int l) { return l >= 1 && l <= fLines->Count() ? fLines->Line(l - 1) : std::string_view(); };
  // The block ends are turned into visual left and right columns, with tabs expanded at the
  // editor's tab width.
  ColumnBlockColumns(line(fBlockBegin.Line), fBlockBegin.Char, line(fBlockEnd.Line), fBlockEnd.Char, fTabWidth, Left,
                     Right);
}

TColumnSpan TCustomSrcEdit::ColumnSelectionChars(int Line) const {
  int left, right;
  ColumnSelectionColumns(left, right);
  // Maps the block's visual columns back to character positions on the given line.
  return ColumnBlockSpan(Line >= 1 && Line <= fLines->Count() ? fLines->Line(Line - 1) : std::string_view(), left, right,
                         fTabWidth);
}

bool TCustomSrcEdit::IsPointInSelection(const TBufferCoord& P) const {
  TBufferCoord b = BlockBegin(), e = BlockEnd();
  if (!SelAvail() || P.Line < b.Line || P.Line > e.Line) return false;
  switch (fSelectionMode) {
    case smLine:
      return true;
    case smColumn: {
      // In column mode a point is inside when its character falls in the line's half-open span
      // [First, Last).
      TColumnSpan span = ColumnSelectionChars(P.Line);
      return P.Char >= span.First && P.Char < span.Last;
    }
    default:
      // In normal mode the block begin is inside and the block end is not.
      if (P.Line == b.Line && P.Char < b.Char) return false;
      if (P.Line == e.Line && P.Char >= e.Char) return false;
      return true;
  }
}
