// Painting of the control: the gutter (line numbers, marks, the wrap glyph, the border) and the
// text rows (highlighter tokens merged into runs of equal colour and style, the selection in
// its three modes, the caret line, special line colours, visible blanks and the right edge).
// Every pixel of the clip rectangle is painted here; nothing is erased beforehand.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "editor/core/text_utils.h"
#include "editor/src_edit.h"
#include "platform/dc.h"

namespace {

// The three glyphs are drawn only when eoShowSpecialChars is set: kMiddleDot in place of each
// space, kPilcrow after a line's last character, and kTabGlyph once in each run of tab cells.
constexpr char kMiddleDot = static_cast<char>(183);
constexpr char kPilcrow = static_cast<char>(182);
constexpr char kTabGlyph = static_cast<char>(187);

// True when all n bytes are spaces; n = 0 gives true. AppendToTokenRun uses it to let blanks join
// a run whose foreground or non-underline style differs, since a space shows only its background.
bool AllSpaces(const char* s, int n) {
  for (int i = 0; i < n; ++i)
    if (s[i] != ' ') return false;
  return true;
}

}  // namespace

// Chosen in this order: the active line colour on the caret line when one is set, then the
// highlighter's default whitespace background when it has one, then the control's own colour. Used
// for the strip after the gutter, row fills, the area below the text and token runs without a
// background.
TColor TCustomSrcEdit::LineBackground(bool CurrentLine) const {
  if (fActiveLineColor != clNone && CurrentLine) return fActiveLineColor;
  if (fHighlighter) {
    TSrcHighlighterAttributes* ws = fHighlighter->GetDefaultAttribute(SRC_ATTR_DEFAULT_WHITESPACE);
    if (ws && ws->Background() != clNone) return ws->Background();
  }
  return Color();
}

// The state of one text paint: rows, columns, selection, colours and the token run.
class TSrcEditPainter {
public:
  TSrcEditPainter(TCustomSrcEdit& e, TCanvas* c) : E(e), Canvas(c) {}

  void PaintTextLines(const TRect& AClip, int FirstRow, int LastRow, int FirstCol, int LastCol);

private:
  // Columns are reckoned in 64 bits: the column after the widest line is the largest int, and
  // a run or a row's selection may end one or two further.
  struct TokenRun {
    // Bytes of adjacent tokens with equal drawing attributes; only the first Len are in use,
    // because Text is grown but never shrunk. CharsBefore is the count of columns before the run,
    // so the run's first column is CharsBefore + 1.
    std::vector<char> Text;
    int Len = 0;
    int64_t CharsBefore = 0;
    TColor FG = clNone, BG = clNone;
    TFontStyles Style;
  };

  int ColumnToPixelX(int64_t Col) const { return E.ColumnToPixelX(Col); }
  TColor LineBG() const { return E.LineBackground(CurrentLine); }
  // Fills AnySelection and the selection's bounds once per paint, for all rows.
  void ComputeSelection(int FirstLine, int LastLine);
  void PaintLines(int FirstLine, int LastLine);
  // Sets RowSelStart, RowSelEnd and ComplexRow for one row; called before each row is drawn.
  void RowSelection(int Row, int Line, int64_t Shift);
  void SelectDrawingColors(bool Selected);
  void DrawTokenPart(const char* Text, int Length, int64_t CharsBefore, int64_t First, int64_t Last);
  void AppendToTokenRun(const char* Token, int64_t CharsBefore, int Length, TFontStyles Style, TColor BG, TColor FG);
  // Draws the pending run split by the row's selection; with Fill it then paints the rest of the
  // row.
  void FlushTokenRun(bool Fill);
  int Overhang();
  void FillPart(int Right, bool Selected);

  TCustomSrcEdit& E;
  TCanvas* Canvas;
  // Clip is the text area (its left moved past the two-pixel strip after the gutter); RowRect is
  // the row being drawn; TokenRect is the part drawn next, and its Left advances after each draw.
  TRect Clip{}, RowRect{}, TokenRect{};
  // Display columns at the clip's left and right edges, the same for every row.
  int64_t FirstCol = 1, LastCol = 1;
  // The clip's rows; LastRowP is below FirstRowP when there are no text rows to paint.
  int FirstRowP = 1, LastRowP = 0;
  bool AnySelection = false;
  // Selection bounds in display coordinates, with SelStart before SelEnd; SelFirstLine and
  // SelLastLine are buffer lines.
  TDisplayCoord SelStart{}, SelEnd{};
  int SelFirstLine = 0, SelLastLine = -1;
  int SelLeft = 1, SelRight = 1;  // a column block's display columns
  bool CurrentLine = false, SpecialLine = false;
  // LineFG and LineBGc start as the line's colours and take each run's colours in FlushTokenRun;
  // on a special line SelFG and SelBG are the line's colours swapped.
  TColor LineFG = clNone, LineBGc = clNone, SelFG = clNone, SelBG = clNone;
  // The row's selection as columns [RowSelStart, RowSelEnd); RowSelStart 0 means nothing on the
  // row is selected. ComplexRow: the span starts or ends inside the visible columns, so the row is
  // drawn in parts. RowSelected: the whole visible row is selected.
  int64_t RowSelStart = 0, RowSelEnd = 0;
  bool ComplexRow = false, RowSelected = false;
  bool DoRightEdge = false;
  int RightEdgeX = 0;
  bool ShowSpecial = false;
  TokenRun Run;
  std::vector<char> PartBuf, RowBuf;
  static constexpr int kTokenBatch = 64;
  // Filled by the highlighter's NextTokens; a count of 0 marks the line's end.
  TSrcTokenSpan Tokens[kTokenBatch];
};

// ---------------------------------------------------------------------------- Paint

void TCustomSrcEdit::Paint(TCanvas* Canvas, const TRect& ClipRect) {
  TRect clip = ClipRect;
  int cw = fCharWidth, lh = fTextHeight;
  // Without a measured font there are no cells to reckon with, so the whole clip gets the
  // control's colour.
  if (cw <= 0 || lh <= 0) {
    Canvas->Brush()->SetColor(Color());
    Canvas->FillRect(clip);
    return;
  }
  // Columns and rows of the clip rectangle, reckoned in 64 bits (the view may stand at the
  // largest column or row) and held at the largest int, past which no line has a column.
  int64_t firstCol = fLeftChar;
  // The two pixels after the gutter come before column fLeftChar. Example: cw 8, gutter 30,
  // clip.Left 50 gives (50 - 32) / 8 = 2, so painting starts two columns after fLeftChar.
  if (clip.Left > fGutterWidth + 2) firstCol += (static_cast<int64_t>(clip.Left) - fGutterWidth - 2) / cw;
  // Rounded up so a partly covered column is included: Right 100, gutter 30, cw 8 gives (100 + 8 -
  // 33) / 8 = 9.
  int64_t lastCol = fLeftChar + (static_cast<int64_t>(clip.Right) + cw - fGutterWidth - 3) / cw;
  int64_t firstRow = std::max<int64_t>(fTopLine + static_cast<int64_t>(clip.Top) / lh, fTopLine);
  // Rows past the last display line are not painted as text; the area below them is filled by
  // PaintTextLines.
  int64_t lastRow = std::min<int64_t>(fTopLine + (static_cast<int64_t>(clip.Bottom) + lh - 1) / lh, DisplayLineCount());
  if (lastRow < 1) lastRow = 0;  // nothing to paint but the background
  // The painting stays inside the rectangle being painted, as a window's paint does.
  HDC dc = Canvas->Handle();
  // The saved state lets the clip intersection be undone before the paint events run.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.Left, clip.Top, clip.Right, clip.Bottom);
  // The caret is hidden for the whole paint; UpdateCaret brings it back on both the normal path
  // and the exception path.
  HideCaret();
  try {
    if (clip.Left < fGutterWidth) {
      TRect r = clip;
      r.Right = fGutterWidth;
      PaintGutter(Canvas, r, static_cast<int>(std::min<int64_t>(firstRow, INT_MAX)), static_cast<int>(lastRow));
    }
    if (clip.Right > fGutterWidth) {
      TRect r = clip;
      r.Left = std::max(r.Left, fGutterWidth);
      PaintTextLines(Canvas, r, static_cast<int>(std::min<int64_t>(firstRow, INT_MAX)), static_cast<int>(lastRow),
                     static_cast<int>(std::min<int64_t>(firstCol, INT_MAX)),
                     static_cast<int>(std::min<int64_t>(lastCol, INT_MAX)));
    }
    // Restored before the events so that they may draw on the whole canvas; saved is zeroed so the
    // handler below does not restore a second time.
    RestoreDC(dc, saved);
    saved = 0;
    DoOnPaint(Canvas);
    // fPaintCanvas is set only while the transient paint event runs and is cleared again on both
    // paths.
    fPaintCanvas = Canvas;
    DoOnPaintTransient(ttAfter);
    fPaintCanvas = nullptr;
  } catch (...) {
    fPaintCanvas = nullptr;
    if (saved) RestoreDC(dc, saved);
    UpdateCaret();
    throw;
  }
  UpdateCaret();
}

// ---------------------------------------------------------------------------- gutter

void TCustomSrcEdit::PaintGutter(TCanvas* Canvas, const TRect& AClip, int FirstRow, int LastRow) {
  const int lh = fTextHeight;
  int firstLine = RowToLine(FirstRow);
  // With no rows, lastLine is one less than firstLine, so each loop over lines below does nothing.
  int lastLine = LastRow >= FirstRow ? RowToLine(LastRow) : firstLine - 1;
  // Every fill in the gutter uses this brush, the gutter's colour.
  Canvas->Brush()->SetColor(fGutter->Color());
  if (fGutter->ShowLineNumbers()) {
    bool useFont = fGutter->UseFontStyle();
    if (useFont)
      fTextDrawer->SetBaseFont(fGutter->Font());
    else
      fTextDrawer->SelectStyle(TFontStyles{});
    fTextDrawer->BeginDraw(Canvas->Handle());
    try {
      fTextDrawer->SetForeground(useFont ? fGutter->Font()->Color() : fFont->Color());
      fTextDrawer->SetBackground(fGutter->Color());
      TRect rcLine = AClip;
      // The number's cell reaches at least fGutterWidth - 2, so its opaque background covers the
      // gutter up to the border.
      rcLine.Right = std::max(AClip.Right, fGutterWidth - 2);
      // rcLine.Bottom tracks the bottom of the last numbered row; starting it at the first row's
      // top makes the gap test below work for the first line too.
      rcLine.Bottom = RowToPixelY(FirstRow);
      int cell = fTextDrawer->CellWidth();
      for (int line = firstLine; line <= lastLine; ++line) {
        // A wrapped line may start far above the window.
        int y = RowToPixelY(LineToRow(line));
        // Only a line's first row gets a number, so the rows between it and the previous number
        // are filled with the gutter colour.
        if (fWordWrapPlugin && y > rcLine.Bottom) {
          // Continuation rows of the line before.
          TRect band{AClip.Left, rcLine.Bottom, AClip.Right, y};
          Canvas->FillRect(band);
        }
        rcLine.Top = y;
        rcLine.Bottom = y + lh;
        AnsiString s = fGutter->FormatLineNumber(line);
        // The event may replace the formatted number.
        CallEvent(OnGutterGetText, this, line, s);
        TSize ext{0, 0};
        GetTextExtentPoint32A(Canvas->Handle(), s.data(), static_cast<int>(s.size()), &ext);
        // Drawn in cells: the drawn width is what lines up with the gutter's right offset.
        int width = static_cast<int>(s.size()) * cell;
        // Right-aligned: with gutter 50, right offset 2, cell 8 and three characters, x = 50 - 2 -
        // 2 - 24 = 22.
        int x = fGutterWidth - fGutter->RightOffset() - 2 - width;
        // The text's height from GetTextExtentPoint32A centres it vertically in the row.
        fTextDrawer->TextOutCells(x, y + (lh - ext.cy) / 2, ETO_OPAQUE | ETO_CLIPPED, &rcLine, s.data(),
                                  static_cast<int>(s.size()));
      }
      // Rows after the last line, or a clip with no lines, get the gutter colour.
      if (rcLine.Bottom < AClip.Bottom) {
        TRect rest{AClip.Left, rcLine.Bottom, AClip.Right, AClip.Bottom};
        Canvas->FillRect(rest);
      }
    } catch (...) {
      fTextDrawer->EndDraw();
      if (useFont) fTextDrawer->SetBaseFont(fFont.get());
      throw;
    }
    fTextDrawer->EndDraw();
    if (useFont) fTextDrawer->SetBaseFont(fFont.get());
  } else {
    Canvas->FillRect(AClip);
  }

  // The glyph marks each row that is not the first row of its line.
  if (fWordWrapPlugin && fWordWrapGlyph->Visible()) {
    int x = fGutterWidth - fGutter->RightOffset() - fWordWrapGlyph->GlyphWidth() - 2;
    for (int row = FirstRow; row <= LastRow; ++row)
      if (LineToRow(RowToLine(row)) != row) fWordWrapGlyph->Draw(Canvas, x, RowToPixelY(row), lh);
  }

  // The border is drawn only when the clip reaches it. gbsMiddle draws a control-coloured line at
  // fGutterWidth - 2 and a gutter-coloured one at fGutterWidth - 1; other styles draw one
  // control-coloured line at fGutterWidth - 1.
  if (fGutter->BorderStyle() != gbsNone && AClip.Right >= fGutterWidth - 2) {
    TPen* pen = Canvas->Pen();
    pen->SetWidth(1);
    pen->SetColor(Color());
    if (fGutter->BorderStyle() == gbsMiddle) {
      Canvas->MoveTo(fGutterWidth - 2, AClip.Top);
      Canvas->LineTo(fGutterWidth - 2, AClip.Bottom);
      pen->SetColor(fGutter->Color());
    }
    Canvas->MoveTo(fGutterWidth - 1, AClip.Top);
    Canvas->LineTo(fGutterWidth - 1, AClip.Bottom);
  }

  auto rowTop = [&](int line) { return RowToPixelY(LineToRow(line)); };
  if (fBookMarkOpt->GlyphsVisible() && fMarkList->Count() > 0 && LastRow >= FirstRow) {
    // One x offset per painted row: where the next mark on that row goes.
    std::vector<int> offsets(static_cast<size_t>(LastRow - FirstRow + 1), 0);
    TImageList* images = fBookMarkOpt->BookmarkImages();
    // Marks of this kind are drawn in the first pass, the others in the second, so the others come
    // after them on a row.
    bool firstKind = fBookMarkOpt->DrawBookmarksFirst();
    auto drawMark = [&](TSrcEditMark* m) {
      int row = LineToRow(m->Line());
      if (row < FirstRow || row > LastRow) return;
      int& off = offsets[static_cast<size_t>(row - FirstRow)];
      int y = RowToPixelY(row);
      // A mark without an internal image is drawn from the image list when its index is in range;
      // otherwise indices 0 to 9 use the internal images.
      if (images && !m->InternalImage()) {
        if (m->ImageIndex() < 0 || m->ImageIndex() >= images->Count()) return;
        // A mark of the first kind is drawn at offset 0; a mark of the other kind starts one
        // Xoffset in when the row has nothing yet.
        if (m->IsBookmark() == firstKind)
          off = 0;
        else if (off == 0)
          off = fBookMarkOpt->Xoffset();
        images->Draw(Canvas, fBookMarkOpt->LeftMargin() + off, y, m->ImageIndex());
        off += fBookMarkOpt->Xoffset();
      } else if (m->ImageIndex() >= 0 && m->ImageIndex() <= 9) {
        // The ten internal images are loaded from the resource on first use and kept.
        if (!fInternalBookmarkImage)
          fInternalBookmarkImage = std::make_unique<TSrcInternalImage>(HInstance, kInternalImagesResource, 10);
        if (off == 0)
          fInternalBookmarkImage->DrawMark(Canvas, m->ImageIndex(), fBookMarkOpt->LeftMargin() + off, y, lh);
        off += fBookMarkOpt->Xoffset();
      }
    };
    // others records whether a second pass is needed at all.
    bool others = false;
    for (int i = 0; i < fMarkList->Count(); ++i) {
      TSrcEditMark* m = fMarkList->Items(i);
      if (!m->Visible() || m->Line() < firstLine || m->Line() > lastLine) continue;
      if (m->IsBookmark() == firstKind)
        drawMark(m);
      else
        others = true;
    }
    if (others)
      for (int i = 0; i < fMarkList->Count(); ++i) {
        TSrcEditMark* m = fMarkList->Items(i);
        if (!m->Visible() || m->Line() < firstLine || m->Line() > lastLine) continue;
        if (m->IsBookmark() != firstKind) drawMark(m);
      }
    // Each line's handler gets the offset left by its row's marks, or 0 when its first row is
    // outside the painted rows.
    if (OnGutterPaint.Assigned())
      for (int line = firstLine; line <= lastLine; ++line) {
        int row = LineToRow(line);
        int x = row >= FirstRow && row <= LastRow ? offsets[static_cast<size_t>(row - FirstRow)] : 0;
        OnGutterPaint(this, line, x, rowTop(line));
      }
  } else if (OnGutterPaint.Assigned()) {
    for (int line = firstLine; line <= lastLine; ++line) OnGutterPaint(this, line, 0, rowTop(line));
  }
}

// ---------------------------------------------------------------------------- text

void TCustomSrcEdit::PaintTextLines(TCanvas* Canvas, const TRect& AClip, int FirstRow, int LastRow, int FirstCol,
                                    int LastCol) {
  // The painter lives for one paint only; no state carries over between paints.
  TSrcEditPainter painter(*this, Canvas);
  painter.PaintTextLines(AClip, FirstRow, LastRow, FirstCol, LastCol);
}

void TSrcEditPainter::PaintTextLines(const TRect& AClip, int FirstRow, int LastRow, int AFirstCol, int ALastCol) {
  FirstCol = AFirstCol;
  LastCol = ALastCol;
  FirstRowP = FirstRow;
  LastRowP = LastRow;
  ShowSpecial = E.fOptions.Contains(eoShowSpecialChars);
  // With no rows, firstLine 1 and lastLine 0 skip the line painting, and only the background below
  // is filled.
  int firstLine = LastRow >= FirstRow ? E.RowToLine(FirstRow) : 1;
  int lastLine = LastRow >= FirstRow ? E.RowToLine(LastRow) : 0;
  Clip = AClip;
  if (E.fRightEdge > 0) {
    // The edge lies at the left of the column after fRightEdge: fRightEdge 80 draws it at column
    // 81's left pixel.
    RightEdgeX = ColumnToPixelX(static_cast<int64_t>(E.fRightEdge) + 1);
    if (RightEdgeX >= Clip.Left && RightEdgeX <= Clip.Right) {
      DoRightEdge = true;
      Canvas->Pen()->SetColor(E.fRightEdgeColor);
      Canvas->Pen()->SetWidth(1);
    }
  }
  // The two pixels between the gutter and the first column are filled with the line background,
  // and Clip starts after them.
  if (Clip.Left < E.fGutterWidth + 2) {
    TRect strip = Clip;
    strip.Left = std::max(Clip.Left, E.fGutterWidth);
    strip.Right = E.fGutterWidth + 2;
    if (E.fHighlighter) E.fHighlighter->ResetRange();
    Canvas->Brush()->SetColor(LineBG());
    Canvas->FillRect(strip);
    Clip.Left = E.fGutterWidth + 2;
  }
  if (lastLine >= firstLine) {
    ComputeSelection(firstLine, lastLine);
    // The base style is selected before drawing starts; each run then selects its own style.
    E.fTextDrawer->SelectStyle(E.fFont->Style());
    E.fTextDrawer->BeginDraw(Canvas->Handle());
    try {
      PaintLines(firstLine, lastLine);
    } catch (...) {
      E.fTextDrawer->EndDraw();
      throw;
    }
    E.fTextDrawer->EndDraw();
  }
  // Below the text: the caret line's colour belongs to the caret line only.
  CurrentLine = false;
  TRect below = Clip;
  // The top of the row after the last painted one. With no rows (FirstRow 1, LastRow 0) it is
  // max(0, 0) + 1 = row 1, so the whole text area is filled.
  below.Top = E.RowToPixelY(static_cast<int64_t>(std::max(LastRow, FirstRow - 1)) + 1);
  if (below.Top < below.Bottom) {
    Canvas->Brush()->SetColor(LineBG());
    Canvas->FillRect(below);
    if (DoRightEdge) {
      Canvas->Pen()->SetColor(E.fRightEdgeColor);
      Canvas->MoveTo(RightEdgeX, below.Top);
      // One pixel below the clip, as the line drawn after the text rows also reaches.
      Canvas->LineTo(RightEdgeX, below.Bottom + 1);
    }
  }
}

void TSrcEditPainter::ComputeSelection(int FirstLine, int LastLine) {
  AnySelection = false;
  // No selection is drawn when none exists, or when fHideSelection is set and the control lacks
  // focus.
  if ((E.fHideSelection && !E.Focused()) || !E.SelAvail()) return;
  TBufferCoord b = E.fBlockBegin, e = E.fBlockEnd;
  // Put in buffer order so that b is the selection's start.
  if (e.Line < b.Line || (e.Line == b.Line && e.Char < b.Char)) std::swap(b, e);
  // A selection wholly above or below the painted lines leaves AnySelection false.
  if (e.Line < FirstLine || b.Line > LastLine) return;
  // For a column block, b also takes the left character and e the right one.
  if (E.fSelectionMode == smColumn && e.Char < b.Char) std::swap(b.Char, e.Char);
  AnySelection = true;
  SelStart = E.BufferToDisplayPos(b);
  SelEnd = E.BufferToDisplayPos(e);
  SelFirstLine = b.Line;
  SelLastLine = e.Line;
  // SelLeft and SelRight are set only for a column block and used in RowSelection.
  if (E.fSelectionMode == smColumn) E.ColumnSelectionColumns(SelLeft, SelRight);
}

// Shift: the columns of the line before the row (a wrapped line's earlier rows).
void TSrcEditPainter::RowSelection(int Row, int Line, int64_t Shift) {
  RowSelStart = RowSelEnd = 0;
  ComplexRow = false;
  if (!AnySelection) return;
  bool column = E.fSelectionMode == smColumn;
  // A column block holds every row of its lines; the others run from row to row.
  if (column ? Line < SelFirstLine || Line > SelLastLine : Row < SelStart.Row || Row > SelEnd.Row) return;
  // By default the whole visible width is selected: [FirstCol, LastCol + 1).
  RowSelStart = FirstCol;
  RowSelEnd = LastCol + 1;
  int64_t selStart = SelStart.Column, selEnd = SelEnd.Column;
  if (column) {
    // The columns of the characters the block holds on this line, as they are taken.
    std::string_view text = E.fLines->Line(Line - 1);
    // The block's display columns are mapped to the characters of this line, then back to columns
    // and moved by Shift onto this row.
    TColumnSpan span = ColumnBlockSpan(text, SelLeft, SelRight, E.fTabWidth);
    selStart = CharIndexToColumn(span.First, E.fTabWidth, text) - Shift;
    selEnd = CharIndexToColumn(span.Last, E.fTabWidth, text) - Shift;
    // A line shorter than the block's left edge gives an empty span and no selection on it.
    if (selEnd <= selStart) {
      RowSelStart = RowSelEnd = 0;
      return;
    }
  }
  // A column block's rows, and a normal selection's first row, start the span at selStart. With
  // FirstCol 1, LastCol 80: selStart 10 gives RowSelStart 10 and a complex row; selStart 90 clears
  // the row.
  if (column || (E.fSelectionMode == smNormal && Row == SelStart.Row)) {
    if (selStart > LastCol) {
      RowSelStart = RowSelEnd = 0;
    } else if (selStart > FirstCol) {
      RowSelStart = selStart;
      ComplexRow = true;
    }
  }
  // Likewise for the end: selEnd 30 gives RowSelEnd 30, so with the start above columns [10, 30)
  // are selected. Rows of a line selection, and the middle rows of a normal selection, keep the
  // whole width.
  if (column || (E.fSelectionMode == smNormal && Row == SelEnd.Row)) {
    if (selEnd < FirstCol) {
      RowSelStart = RowSelEnd = 0;
    } else if (selEnd < LastCol) {
      RowSelEnd = selEnd;
      ComplexRow = true;
    }
  }
  // A cleared span leaves the row drawn unselected, in one part.
  if (RowSelStart == 0) ComplexRow = false;
}

void TSrcEditPainter::PaintLines(int FirstLine, int LastLine) {
  const int lh = E.fTextHeight;
  TSrcCustomHighlighter* hl = E.fHighlighter;
  TSrcEditStringList* lines = E.fLines.get();
  TSrcHighlighterAttributes* wsAttr = hl ? hl->GetDefaultAttribute(SRC_ATTR_DEFAULT_WHITESPACE) : nullptr;
  TSrcHighlighterAttributes* comAttr = hl ? hl->GetDefaultAttribute(SRC_ATTR_DEFAULT_COMMENT) : nullptr;
  bool wrap = E.fWordWrapPlugin != nullptr;
  RowRect = Clip;
  // RowRect.Bottom starts at the first row's top; each row moves it down by the text height.
  RowRect.Bottom = E.RowToPixelY(FirstRowP);
  const int FirstRowTop = RowRect.Bottom;
  // The run buffer is made at least as wide as the window, with 128 as the least, before it is
  // grown as needed.
  size_t want = static_cast<size_t>(std::max(128, E.fCharsInWindow));
  if (Run.Text.size() < want) Run.Text.resize(want);
  AnsiString expanded;  // a line with tabs, expanded
  for (int line = FirstLine; line <= LastLine; ++line) {
    // expanded holds the line's storage when it had tabs, so it must outlive sLine.
    const std::string_view sLine = lines->ExpandedView(line - 1, expanded);
    const int lineLen = static_cast<int>(sLine.size());
    CurrentLine = line == E.fCaretY;
    LineFG = E.fFont->Color();
    LineBGc = LineBG();
    // The event may change both colours; a special line's selection is drawn with them swapped.
    SpecialLine = E.DoOnSpecialLineColors(line, LineFG, LineBGc);
    if (SpecialLine) {
      SelFG = LineBGc;
      SelBG = LineFG;
    } else {
      SelFG = E.fSelectedColor->Foreground();
      SelBG = E.fSelectedColor->Background();
    }
    // The rows of this line that lie inside the clip; the row before the next line's first row is
    // this line's last.
    int rowFirst = std::max(E.LineToRow(line), FirstRowP);
    int rowLast = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(E.LineToRow(line + 1)) - 1, LastRowP));
    // The scanner runs once over the line, handing its tokens over a batch at a time; a token
    // that crosses into the next row is kept for it.
    bool started = false, eol = false;
    int tokCount = 0, tokIndex = 0;
    for (int row = rowFirst; row <= rowLast; ++row) {
      // With word wrap the view stands at column 1 and the columns are a window's width.
      int64_t firstChar = FirstCol, lastChar = LastCol;
      if (wrap) {
        firstChar = E.fWordWrapPlugin->DisplayToBufferPos(TDisplayCoord{hl ? static_cast<int>(FirstCol) : 1, row}).Char;
        lastChar = E.fWordWrapPlugin->DisplayToBufferPos(TDisplayCoord{static_cast<int>(LastCol), row}).Char;
      }
      // The shift passed is the count of columns on the line's earlier rows, 0 without word wrap.
      RowSelection(row, line, wrap ? E.fWordWrapPlugin->DisplayToBufferPos(TDisplayCoord{1, row}).Char - 1 : 0);
      RowRect.Top = RowRect.Bottom;
      RowRect.Bottom += lh;
      RowSelected = !ComplexRow && RowSelStart > 0;
      TokenRect = RowRect;
      if (hl) {
        if (!started) {
          if (line == 1)
            hl->ResetRange();
          else
            hl->SetRange(reinterpret_cast<TSrcRange>(lines->GetRange(line - 2)));
          hl->SetLineText(sLine, line - 1);
          started = true;
        }
        Run.Len = 0;
        // Maps a token's 0-based position to the columns before it on this row. Without word wrap
        // firstChar equals FirstCol and the shift is 0; with FirstCol 1 and a row starting at
        // character 81 it is -80, so position 80 lands in column 1.
        int64_t shift = FirstCol - firstChar;
        TSrcHighlighterAttributes* lastAttr = nullptr;
        while (!eol) {
          // An empty batch marks the end of the line; eol then stops the loop for this and later
          // rows.
          if (tokIndex == tokCount) {
            tokCount = hl->NextTokens(Tokens, kTokenBatch);
            tokIndex = 0;
            eol = tokCount == 0;
            continue;
          }
          const TSrcTokenSpan& tok = Tokens[tokIndex];
          // Tokens ending before the row's first character are passed over.
          if (static_cast<int64_t>(tok.Pos) + tok.Len < firstChar) {
            ++tokIndex;
            continue;
          }
          // A token starting at or after lastChar is left unconsumed for the next row.
          if (static_cast<int64_t>(tok.Pos) + 1 >= lastChar) break;
          int len = tok.Len;
          // A token crossing lastChar is shortened and also left for the next row. Example:
          // position 75, length 10, lastChar 80 keeps 80 - 75 - 1 = 4 characters.
          bool cut = static_cast<int64_t>(tok.Pos) + len >= lastChar;
          if (cut) len = static_cast<int>(lastChar - tok.Pos - 1);
          // A token is the line's text from its position on.
          const char* text = sLine.data() + tok.Pos;
          if (TSrcHighlighterAttributes* a = tok.Attr)
            AppendToTokenRun(text, tok.Pos + shift, len, a->Style(), a->Background(), a->Foreground());
          else
            AppendToTokenRun(text, tok.Pos + shift, len, E.fFont->Style(), LineBGc, LineFG);
          lastAttr = tok.Attr;
          if (cut) break;
          ++tokIndex;
        }
        // The line-end mark takes the comment colours when the line ends in a comment, else the
        // whitespace colours.
        if (ShowSpecial && eol) {
          TSrcHighlighterAttributes* a = lastAttr && lastAttr == comAttr ? comAttr : wsAttr;
          AppendToTokenRun(&kPilcrow, lineLen + shift, 1, TFontStyles{}, a ? a->Background() : clNone,
                           a ? a->Foreground() : clNone);
        }
        // Draws the last run and fills the row after it.
        FlushTokenRun(true);
      } else {
        const char* text = sLine.data();
        int n = lineLen;
        if (wrap) {
          // With word wrap only the row's slice of the line, clamped to the line, is drawn.
          int a = static_cast<int>(std::min<int64_t>(std::max<int64_t>(firstChar - 1, 0), lineLen));
          int b = static_cast<int>(std::min<int64_t>(std::max<int64_t>(lastChar - 1, a), lineLen));
          text += a;
          n = b - a;
        }
        // DrawTokenPart uses PartBuf for each part: the row's text is kept apart.
        std::vector<char>& part = RowBuf;
        part.assign(text, text + n);
        // The line-end mark is added only when the line's end falls within the visible columns.
        if (ShowSpecial && (wrap ? lineLen < lastChar : lineLen + 1 < LastCol + 1)) part.push_back(kPilcrow);
        n = static_cast<int>(part.size());
        // A complex row is drawn in three parts: unselected before, unselected after, then the
        // selected middle, each bounded by its own TokenRect.
        if (ComplexRow) {
          SelectDrawingColors(false);
          TokenRect.Left = std::max(RowRect.Left, ColumnToPixelX(FirstCol));
          TokenRect.Right = std::min(RowRect.Right, ColumnToPixelX(RowSelStart));
          // CharsBefore 0 because the columns count from the part's first byte.
          DrawTokenPart(part.data(), n, 0, FirstCol, RowSelStart - 1);
          TokenRect.Left = std::max(RowRect.Left, ColumnToPixelX(RowSelEnd));
          TokenRect.Right = RowRect.Right;
          DrawTokenPart(part.data(), n, 0, RowSelEnd, LastCol);
          SelectDrawingColors(true);
          TokenRect.Left = std::max(RowRect.Left, ColumnToPixelX(RowSelStart));
          TokenRect.Right = std::min(RowRect.Right, ColumnToPixelX(RowSelEnd));
          DrawTokenPart(part.data(), n, 0, RowSelStart, RowSelEnd - 1);
        } else {
          // A row without parts is drawn in one colour pair, selected or not.
          SelectDrawingColors(RowSelected);
          TokenRect.Right = RowRect.Right;
          DrawTokenPart(part.data(), n, 0, FirstCol, LastCol);
        }
      }
    }
  }
  // The right edge over every row painted, from the first row's top to one pixel below the last
  // row: what a line after each row gives (the pixel below a row is the next row's, which its own
  // line covers again), drawn once after the text so that it does not interrupt the text's
  // batching.
  if (DoRightEdge && RowRect.Bottom > FirstRowTop) {
    Canvas->Pen()->SetColor(E.fRightEdgeColor);
    Canvas->MoveTo(RightEdgeX, FirstRowTop);
    Canvas->LineTo(RightEdgeX, RowRect.Bottom + 1);
  }
}

void TSrcEditPainter::SelectDrawingColors(bool Selected) {
  TColor fg = Selected ? SelFG : LineFG;
  TColor bg = Selected ? SelBG : LineBGc;
  E.fTextDrawer->SetForeground(fg);
  E.fTextDrawer->SetBackground(bg);
  // The brush is set too so that FillPart fills with the same background.
  Canvas->Brush()->SetColor(bg);
}

void TSrcEditPainter::DrawTokenPart(const char* Text, int Length, int64_t CharsBefore, int64_t First, int64_t Last) {
  // Nothing is drawn and TokenRect is not advanced when the range is empty or the rectangle has no
  // width.
  if (Last < First || TokenRect.Right <= TokenRect.Left) return;
  const int cw = E.fCharWidth;
  int x = ColumnToPixelX(First);
  // Example: CharsBefore 10 and First 12 start at byte 2 of Text.
  const int64_t start64 = First - CharsBefore;  // 1-based in Text
  int count = 0;
  const char* p = nullptr;
  // Columns outside the text get only an opaque fill of TokenRect.
  if (start64 >= 1 && start64 <= Length) {
    int start = static_cast<int>(start64);
    // When the first byte is the trail of a double-byte character, drawing starts at its lead byte
    // one cell further left, so the whole character shows, clipped to TokenRect.
    if (start > 1 && IsLeadByte(Text[start - 2]) &&
        ByteType(std::string_view(Text, static_cast<size_t>(start)), static_cast<size_t>(start - 1)) == mbTrailByte) {
      --start;
      x -= cw;
    }
    // Limited by both the column range and the bytes left in Text.
    count = static_cast<int>(std::min<int64_t>(Last - First + 1, Length - start + 1));
    PartBuf.assign(Text + start - 1, Text + start - 1 + count);
    bool tabs = false;
    // Tabs become spaces, whose cells already hold the tab's width; spaces become dots when
    // special characters are shown.
    for (char& c : PartBuf) {
      if (c == '\t') {
        c = ' ';
        tabs = true;
      } else if (c == ' ' && ShowSpecial) {
        c = kMiddleDot;
      }
    }
    p = PartBuf.data();
    E.fTextDrawer->TextOutCells(x, TokenRect.Top, ETO_OPAQUE | ETO_CLIPPED, &TokenRect, p, count);
    if (tabs && ShowSpecial) {
      // One glyph in the middle of each run of tab cells; a run ends at a tab stop.
      const int tw = E.fTabWidth;
      int i = start - 1;  // 0-based in Text
      int end = start - 1 + count;
      // Back to the start of the run the part begins in.
      while (i > 0 && Text[i] == '\t' && Text[i - 1] == '\t' && (i + CharsBefore) % tw != 0) --i;
      while (i < end) {
        if (Text[i] != '\t') {
          ++i;
          continue;
        }
        int runStart = i;
        int64_t col = i + CharsBefore;  // 0-based column
        // Cells from col to the next tab stop: tab width 4 at column 5 gives 4 - 5 % 4 = 3.
        int h = static_cast<int>(tw - col % tw);
        int runEnd = std::min(runStart + h, Length);
        int j = runStart;
        while (j < runEnd && Text[j] == '\t') ++j;
        h = j - runStart;
        // Centred on the run: an odd count puts the glyph on the middle cell, an even count
        // straddles the two middle cells by half a cell each.
        int gx = ColumnToPixelX(col + 1 + h / 2 - 1) + (h % 2 ? cw : cw / 2);
        // The glyph is clipped to the part being drawn, so a run split across parts shows only its
        // visible half.
        TRect cell{std::max(gx, TokenRect.Left), TokenRect.Top, std::min(gx + cw, TokenRect.Right), TokenRect.Bottom};
        if (cell.Right > cell.Left) E.fTextDrawer->TextOutCells(gx, TokenRect.Top, ETO_OPAQUE | ETO_CLIPPED, &cell, &kTabGlyph, 1);
        i = j;
      }
    }
  } else {
    E.fTextDrawer->TextOutCells(x, TokenRect.Top, ETO_OPAQUE | ETO_CLIPPED, &TokenRect, nullptr, 0);
  }
  // The next part starts where this one ended.
  TokenRect.Left = TokenRect.Right;
}

void TSrcEditPainter::AppendToTokenRun(const char* Token, int64_t CharsBefore, int Length, TFontStyles Style, TColor BG,
                                       TColor FG) {
  // A token cut at the row's edge may have no length left.
  if (Length <= 0) return;
  // Missing colours fall back to the line's, and on the caret line the active line colour
  // overrides any token background.
  if (BG == clNone || (E.fActiveLineColor != clNone && CurrentLine)) BG = LineBG();
  if (FG == clNone) FG = E.fFont->Color();
  bool spaces = AllSpaces(Token, Length);
  bool canJoin = false;
  // Runs join when their style matches, or when the new token is blanks and neither is underlined;
  // then colours must match, blanks may differ in foreground, and on a selected row or a special
  // line without eoSpecialLineDefaultFg colours are not checked, since those set the colours of
  // the whole row.
  if (Run.Len > 0 &&
      (Run.Style == Style ||
       (!Run.Style.Contains(fsUnderline) && !Style.Contains(fsUnderline) && spaces))) {
    canJoin = (SpecialLine && !E.fOptions.Contains(eoSpecialLineDefaultFg)) || RowSelected ||
              (Run.BG == BG && (Run.FG == FG || spaces));
  }
  // The token must also start at the column right after the run.
  if (canJoin && Run.CharsBefore + Run.Len == CharsBefore) {
    size_t need = static_cast<size_t>(Run.Len + Length);
    // Grown with 32 bytes of slack so that joining a few more tokens need not grow it again.
    if (Run.Text.size() < need) Run.Text.resize(need + 32);
    std::copy(Token, Token + Length, Run.Text.begin() + Run.Len);
    Run.Len += Length;
    return;
  }
  // An unjoinable token draws the pending run without filling the row, then starts a new run.
  FlushTokenRun(false);
  size_t need = static_cast<size_t>(Length);
  if (Run.Text.size() < need) Run.Text.resize(need + 32);
  std::copy(Token, Token + Length, Run.Text.begin());
  Run.Len = Length;
  Run.CharsBefore = CharsBefore;
  Run.FG = FG;
  Run.BG = BG;
  Run.Style = Style;
}

int TSrcEditPainter::Overhang() {
  // Only a styled run can have a last character wider than its cell.
  if (Run.Len <= 0 || Run.Style == TFontStyles{}) return 0;
  unsigned char c = static_cast<unsigned char>(Run.Text[static_cast<size_t>(Run.Len - 1)]);
  HDC dc = Canvas->Handle();
  int w = 0;
  ABC abc{};
  if (GetCharABCWidthsA(dc, c, c, &abc)) {
    // A + B + C is the glyph's extent, with a negative C not counted; width 10 in 8-pixel cells
    // gives an overhang of 2.
    w = abc.abcA + static_cast<int>(abc.abcB) + (abc.abcC >= 0 ? abc.abcC : 0);
  } else {
    int cw = 0;
    if (GetCharWidth32A(dc, c, c, &cw)) w = cw;
  }
  return std::max(0, w - E.fCharWidth);
}

// Fills from TokenRect.Left up to Right within the row and moves TokenRect.Left there; a band
// already passed is skipped.
void TSrcEditPainter::FillPart(int Right, bool Selected) {
  Right = std::min(Right, RowRect.Right);
  if (TokenRect.Left >= Right) return;
  SelectDrawingColors(Selected);
  TRect r{TokenRect.Left, RowRect.Top, Right, RowRect.Bottom};
  Canvas->FillRect(r);
  TokenRect.Left = Right;
}

void TSrcEditPainter::FlushTokenRun(bool Fill) {
  // The run's visible columns [c1, c2): CharsBefore 4, Len 3, FirstCol 1, LastCol 80 give c1 5 and
  // c2 8.
  int64_t c1 = std::max(FirstCol, Run.CharsBefore + 1);
  int64_t c2 = std::min(LastCol, Run.CharsBefore + Run.Len + 1);
  bool before, inside, after, split;
  // Which parts of the run fall before, inside and after the row's selection.
  if (ComplexRow) {
    before = c1 < RowSelStart;
    inside = c1 < RowSelEnd && c2 >= RowSelStart;
    after = c2 >= RowSelEnd;
    split = inside && (before || after);
  } else {
    before = after = split = false;
    inside = RowSelected;
  }
  int overhang = 0;
  if (Run.Len > 0) {
    // The run's colours become the line's for SelectDrawingColors(false); on a special line the
    // line colours stay, except the foreground with eoSpecialLineDefaultFg.
    if (!SpecialLine) {
      LineFG = Run.FG;
      LineBGc = Run.BG;
    } else if (E.fOptions.Contains(eoSpecialLineDefaultFg)) {
      LineFG = Run.FG;
    }
    E.fTextDrawer->SelectStyle(Run.Style);
    // A bold or italic last character may reach past its cell: its part is widened so that the
    // overhang is drawn on its own background and the fill starts after it.
    if (Fill && c2 == Run.CharsBefore + Run.Len + 1) overhang = Overhang();
    auto rightOf = [&](int64_t col, bool last) {
      return std::min(RowRect.Right, ColumnToPixelX(col) + (last ? overhang : 0));
    };
    const char* text = Run.Text.data();
    if (split) {
      if (before) {
        SelectDrawingColors(false);
        TokenRect.Right = rightOf(RowSelStart, false);
        DrawTokenPart(text, Run.Len, Run.CharsBefore, c1, RowSelStart - 1);
      }
      SelectDrawingColors(true);
      int64_t e = std::min(RowSelEnd, c2);
      // The selected part takes the overhang only when nothing unselected follows it.
      TokenRect.Right = rightOf(e, !after);
      DrawTokenPart(text, Run.Len, Run.CharsBefore, std::max(RowSelStart, c1), e - 1);
      if (after) {
        SelectDrawingColors(false);
        TokenRect.Right = rightOf(c2, true);
        DrawTokenPart(text, Run.Len, Run.CharsBefore, RowSelEnd, c2 - 1);
      }
    } else {
      SelectDrawingColors(inside);
      TokenRect.Right = rightOf(c2, true);
      DrawTokenPart(text, Run.Len, Run.CharsBefore, c1, c2 - 1);
    }
  }
  if (Fill && TokenRect.Left < RowRect.Right) {
    // The row's remainder is filled with the line background rather than the last run's.
    if (!SpecialLine) LineBGc = LineBG();
    // The three bands follow the selection; each one TokenRect.Left already passed adds nothing.
    if (ComplexRow) {
      FillPart(ColumnToPixelX(RowSelStart), false);
      FillPart(ColumnToPixelX(RowSelEnd), true);
      FillPart(RowRect.Right, false);
    } else {
      FillPart(RowRect.Right, RowSelected);
    }
  }
}
