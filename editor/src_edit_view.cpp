// The view on the text: first visible column and row, scroll bars, keeping the caret visible
// and the conversions between client pixels and display positions.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "editor/src_edit.h"

namespace {
// When a scroll extent is larger than this, the scroll bar positions and page sizes in
// UpdateScrollBars are scaled into the range 0 to this value instead of counting columns or rows.
constexpr int kMaxScrollPos = 0x7FFF;

// Holds a 64-bit pixel offset within plus or minus kFarPixel so that it fits an int: a column or
// row far outside the view lands well off the window instead of wrapping round.
int ClampPixel(int64_t Pixel) {
  return static_cast<int>(std::clamp<int64_t>(Pixel, -TCustomSrcEdit::kFarPixel, TCustomSrcEdit::kFarPixel));
}

// A column or row reckoned wide, as the int that every position is.
int ClampPosition(int64_t Position) { return static_cast<int>(std::clamp<int64_t>(Position, 1, INT_MAX)); }

// Rounds toward minus infinity for a positive b. For example, a = -1 and b = 8 give -((1 + 7) / 8)
// = -1, where plain -1 / 8 gives 0, so a pixel just left of the text maps to the column before
// fLeftChar.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

// Column fLeftChar starts 2 pixels right of the gutter. For example, with gutter 30, width 8 and
// fLeftChar 5, column 7 maps to 30 + 2 + 2 * 8 = 48; columns to the left of the view give smaller
// or negative values.
int TCustomSrcEdit::ColumnToPixelX(int64_t Column) const {
  return ClampPixel(fGutterWidth + 2 + (Column - fLeftChar) * fCharWidth);
}

// Row fTopLine is at y 0; rows above it give negative pixels before clamping.
int TCustomSrcEdit::RowToPixelY(int64_t Row) const { return ClampPixel((Row - fTopLine) * fTextHeight); }

// With eoScrollPastEol the extent is never below fMaxScrollWidth; otherwise it is at least 1, so
// an empty text still has one column.
int TCustomSrcEdit::ScrollWidth() const {
  int longest = fLines->LengthOfLongestLine();
  return fOptions.Contains(eoScrollPastEol) ? std::max(fMaxScrollWidth, longest) : std::max(longest, 1);
}

void TCustomSrcEdit::SetLeftChar(int Value) {
  int maxVal;
  if (fOptions.Contains(eoScrollPastEol)) {
    // Auto-sizing leaves the left column almost unbounded, but keeps fLeftChar + fCharsInWindow
    // within an int for the width check below.
    maxVal = fOptions.Contains(eoAutoSizeMaxScrollWidth) ? INT_MAX - fCharsInWindow
                                                         : ScrollWidth() - fCharsInWindow + 1;
  } else {
    int longest = fLines->LengthOfLongestLine();
    // For example, a longest line of 100 in an 80-column window allows left column 21, which puts
    // column 100 at the right edge.
    maxVal = longest > fCharsInWindow ? longest - fCharsInWindow + 1 : 1;
  }
  if (fWordWrapPlugin) Value = 1;
  // The upper bound is applied first, so the lower bound of 1 wins when maxVal drops below 1.
  Value = std::max(std::min(Value, maxVal), 1);
  if (Value == fLeftChar) return;
  int delta = fLeftChar - Value;
  fLeftChar = Value;
  // Pixel x of column 1, worked out in 64 bits; it is negative once the view has scrolled right.
  fTextOffset = fGutterWidth + 2 - static_cast<int64_t>(fLeftChar - 1) * fCharWidth;
  if (HandleAllocated()) {
    // A shift smaller than the window moves the pixels already drawn and spares the gutter,
    // because the rectangle starts at fGutterWidth; a larger jump repaints every line.
    if (std::abs(delta) < fCharsInWindow) {
      TRect r{fGutterWidth, 0, ClientWidth(), ClientHeight()};
      ScrollText(delta * fCharWidth, 0, &r);
    } else {
      InvalidateLines(-1, -1);
    }
  }
  // Auto-sizing widens the maximum scroll width whenever the view's right end passes it; otherwise
  // the bars are refreshed here.
  if (fOptions.Contains(eoAutoSizeMaxScrollWidth) && fOptions.Contains(eoScrollPastEol) &&
      fMaxScrollWidth < fLeftChar + fCharsInWindow)
    SetMaxScrollWidth(fLeftChar + fCharsInWindow);
  else
    UpdateScrollBars();
  StatusChanged(scLeftChar);
}

void TCustomSrcEdit::ScrollText(int dx, int dy, const TRect* R) {
  // A pending invalid rectangle is passed to InvalidateRect and reset before the window contents
  // move.
  if (!fInvalidateRect.IsEmpty()) {
    InvalidateRect(fInvalidateRect, false);
    fInvalidateRect = TRect{0, 0, 0, 0};
  }
  ScrollWindow(dx, dy, R);
}

void TCustomSrcEdit::SetTopLine(int Value) {
  int rows = DisplayLineCount();
  // Past-EOF scrolling lets the last row become the top row; otherwise it stays at the bottom. For
  // example, 50 rows in a 20-row window give an upper limit of 31.
  int upper = fOptions.Contains(eoScrollPastEof) ? rows : rows - fLinesInWindow + 1;
  Value = std::max(std::min(Value, upper), 1);
  if (Value == fTopLine) return;
  int delta = fTopLine - Value;
  fTopLine = Value;
  if (HandleAllocated()) {
    if (std::abs(delta) < fLinesInWindow)
      ScrollText(0, fTextHeight * delta);
    else
      Invalidate();
  }
  UpdateScrollBars();
  StatusChanged(scTopLine);
}

void TCustomSrcEdit::UpdateScrollBars() {
  // Without a handle or under a paint lock, the work is only flagged as pending with
  // sfScrollBarsUpdatePending.
  if (!HandleAllocated() || fPaintLock != 0) {
    IncludeState(sfScrollBarsUpdatePending);
    return;
  }
  ExcludeState(sfScrollBarsUpdatePending);
  bool hideShow = fOptions.Contains(eoHideShowScrollbars);
  bool disableArrows = fOptions.Contains(eoDisableScrollArrows);
  if (fScrollBars == ssNone) {
    ShowScrollBar(SB_BOTH, false);
    return;
  }
  TScrollInfo si;
  si.fMask = SIF_ALL;
  // Unless the hide/show option is set, a bar that has nothing to scroll stays visible and is
  // disabled.
  if (!hideShow) si.fMask |= SIF_DISABLENOSCROLL;

  // Horizontal bar.
  if ((fScrollBars == ssBoth || fScrollBars == ssHorizontal) && !fWordWrapPlugin) {
    int extent = ScrollWidth();
    // For example, an extent of 65534 with 80 columns and fLeftChar 32768 gives a page of
    // MulDiv(32767, 80, 65534) = 40 and a position of 16384.
    bool scaled = extent > kMaxScrollPos;
    if (scaled) {
      si.nMin = 0;
      si.nMax = kMaxScrollPos;
      si.nPage = static_cast<unsigned>(std::max(MulDiv(kMaxScrollPos, fCharsInWindow, extent), 0));
      si.nPos = MulDiv(kMaxScrollPos, fLeftChar, extent);
    } else {
      si.nMin = 1;
      si.nMax = extent;
      si.nPage = static_cast<unsigned>(std::max(fCharsInWindow, 0));
      si.nPos = fLeftChar;
    }
    si.nTrackPos = si.nPos;
    // A bar is hidden only with the hide/show option, at unscaled size, and when the page covers
    // the whole range.
    bool show = !(hideShow && !scaled && static_cast<int>(si.nPage) >= si.nMax);
    ShowScrollBar(SB_HORZ, show);
    SetScrollInfo(SB_HORZ, si);
    // The window's right end is reckoned wide: a window widened after it scrolled to the
    // largest column reaches past the largest int.
    const int64_t rightEnd = static_cast<int64_t>(fLeftChar) + fCharsInWindow;
    if (disableArrows || fCharsInWindow >= extent) {
      // Some arrow still has work while the view is past column 1 or its last column is short of
      // the extent; only the dead direction is disabled.
      if (fLeftChar > 1 || rightEnd - 1 < extent) {
        EnableScrollBar(SB_HORZ, ESB_ENABLE_BOTH);
        if (fLeftChar <= 1)
          EnableScrollBar(SB_HORZ, ESB_DISABLE_LEFT);
        else if (rightEnd > extent)
          EnableScrollBar(SB_HORZ, ESB_DISABLE_RIGHT);
      } else {
        EnableScrollBar(SB_HORZ, ESB_DISABLE_BOTH);
      }
    } else {
      EnableScrollBar(SB_HORZ, ESB_ENABLE_BOTH);
    }
  } else {
    ShowScrollBar(SB_HORZ, false);
  }

  // Vertical bar.
  if (fScrollBars == ssBoth || fScrollBars == ssVertical) {
    int rows = DisplayLineCount();
    // Rows past the end are reckoned wide and held at the largest int.
    int extent = rows;
    if (fOptions.Contains(eoScrollPastEof))
      extent = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(rows) + std::max(fLinesInWindow - 1, 0), INT_MAX));
    bool scaled = extent > kMaxScrollPos;
    if (scaled) {
      si.nMin = 0;
      si.nMax = kMaxScrollPos;
      si.nPage = static_cast<unsigned>(std::max(MulDiv(kMaxScrollPos, fLinesInWindow, extent), 0));
      si.nPos = MulDiv(kMaxScrollPos, fTopLine, extent);
    } else {
      si.nMin = 1;
      si.nMax = std::max(1, extent);
      si.nPage = static_cast<unsigned>(std::max(fLinesInWindow, 0));
      si.nPos = fTopLine;
    }
    si.nTrackPos = si.nPos;
    bool show = !(hideShow && !scaled && static_cast<int>(si.nPage) >= si.nMax);
    ShowScrollBar(SB_VERT, show);
    SetScrollInfo(SB_VERT, si);
    if (disableArrows || fLinesInWindow >= extent) {
      if (fTopLine > 1 || fLinesInWindow < extent) {
        EnableScrollBar(SB_VERT, ESB_ENABLE_BOTH);
        if (fTopLine <= 1)
          EnableScrollBar(SB_VERT, ESB_DISABLE_UP);
        else if (static_cast<int64_t>(fTopLine) + fLinesInWindow - 1 == rows)
          EnableScrollBar(SB_VERT, ESB_DISABLE_DOWN);
      } else {
        EnableScrollBar(SB_VERT, ESB_DISABLE_BOTH);
      }
    } else {
      EnableScrollBar(SB_VERT, ESB_ENABLE_BOTH);
    }
  } else {
    ShowScrollBar(SB_VERT, false);
  }
}

void TCustomSrcEdit::EnsureCursorPosVisibleEx(bool ForceToMiddle) {
  // The paint lock defers the scroll bar updates that the setters request; the catch releases it
  // before rethrowing, so an exception does not leave it held.
  IncPaintLock();
  try {
    TDisplayCoord d = DisplayXY();
    int x = d.Column;
    // A window that was never measured holds no columns or rows: there is nothing to keep
    // the caret inside, and scrolling by its zero size would push the view past the caret.
    if (fCharsInWindow <= 0) {
    } else if (x < fLeftChar)
      SetLeftChar(x);
    else if (x < static_cast<int64_t>(fLeftChar) + fCharsInWindow)
      SetLeftChar(fLeftChar);
    else
      SetLeftChar(x - fCharsInWindow + 1);
    int y = d.Row;
    int L = fLinesInWindow;
    if (L <= 0) {
    } else if (ForceToMiddle) {
      // For example, L = 20 and y = 100 give v = 90 and a top line of 91; a negative v pins the
      // top to 1.
      if (y < fTopLine - 1) {
        int v = y - L / 2;
        SetTopLine(v < 0 ? 1 : v + 1);
      } else if (y > static_cast<int64_t>(fTopLine) + L - 2) {
        // For example, L = 20 and y = 100 give 100 - 19 + 10 = 91, the same top line as scrolling
        // up to the caret.
        SetTopLine(y - (L - 1) + L / 2);
      }
    } else {
      if (y < fTopLine)
        SetTopLine(y);
      else if (y > static_cast<int64_t>(fTopLine) + std::max(1, L) - 1)
        SetTopLine(y - L + 1);
      else
        SetTopLine(fTopLine);
    }
  } catch (...) {
    DecPaintLock();
    throw;
  }
  DecPaintLock();
}

// Pixels become columns and rows in 64 bits: a view far to the right or down, or a point far
// outside the window, gives a position past the largest int, which is held there.
TDisplayCoord TCustomSrcEdit::PixelsToRowColumn(int X, int Y) const {
  // A width or height of at least 1 keeps an unmeasured font from dividing by zero.
  int64_t cw = std::max(fCharWidth, 1), lh = std::max(fTextHeight, 1);
  return DisplayCoord(ClampPosition(FloorDiv(static_cast<int64_t>(X) - fGutterWidth - 2, cw) + fLeftChar),
                      ClampPosition(FloorDiv(Y, lh) + fTopLine));
}

TDisplayCoord TCustomSrcEdit::PixelsToNearestRowColumn(int X, int Y) const {
  int cw = std::max(fCharWidth, 1), lh = std::max(fTextHeight, 1);
  // Y is held inside the visible rows, so a drag above or below the window picks the first or last
  // visible row.
  Y = static_cast<int>(std::clamp<int64_t>(Y, 0, std::max<int64_t>(static_cast<int64_t>(fLinesInWindow) * lh - 1, 0)));
  // Rounding picks the nearest character boundary. For example, with gutter 30 and width 8, X = 37
  // gives 0.625, which rounds to 1, giving fLeftChar + 1.
  double f = (static_cast<double>(X) - fGutterWidth - 2) / cw;
  int64_t col = static_cast<int64_t>(std::nearbyint(f)) + fLeftChar;
  return DisplayCoord(ClampPosition(col), ClampPosition(static_cast<int64_t>(Y / lh) + fTopLine));
}

TPoint TCustomSrcEdit::RowColumnToPixels(const TDisplayCoord& P) const {
  return TPoint{ColumnToPixelX(P.Column), RowToPixelY(P.Row)};
}

void TCustomSrcEdit::ComputeCaret(int X, int Y) {
  TDisplayCoord d = PixelsToNearestRowColumn(X, Y);
  // The caret row is also held to the rows that exist, with at least 1.
  d.Row = std::clamp(d.Row, 1, std::max(1, DisplayLineCount()));
  SetInternalDisplayXY(d);
}

void TCustomSrcEdit::ComputeScroll(int X, int Y) {
  // Auto-scrolling runs only during mouse capture or a drag; otherwise the timer is stopped.
  if (!MouseCapture() && !fDragRunning) {
    fScrollTimer->SetEnabled(false);
    return;
  }
  TRect r{fGutterWidth, 0, fGutterWidth + fCharsInWindow * fCharWidth, fLinesInWindow * fTextHeight};
  if (BorderStyle() == bsNone) {
    r.Left += 2;
    r.Top += 2;
    r.Right -= 2;
    r.Bottom -= 2;
  }
  int cw = std::max(fCharWidth, 1), lh = std::max(fTextHeight, 1);
  // The delta grows with the distance outside the text area. For example, with width 8, 1 pixel
  // left gives 0 - 1 = -1, and 20 pixels left gives -2 - 1 = -3.
  if (X < r.Left)
    fScrollDeltaX = (X - r.Left) / cw - 1;
  else if (X >= r.Right)
    fScrollDeltaX = (X - r.Right) / cw + 1;
  else
    fScrollDeltaX = 0;
  if (Y < r.Top)
    fScrollDeltaY = (Y - r.Top) / lh - 1;
  else if (Y >= r.Bottom)
    fScrollDeltaY = (Y - r.Bottom) / lh + 1;
  else
    fScrollDeltaY = 0;
  // The timer runs only while the pointer is outside the text area on some axis.
  fScrollTimer->SetEnabled(fScrollDeltaX != 0 || fScrollDeltaY != 0);
}
