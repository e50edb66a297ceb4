// Caret motion with and without selection, Home, Tab and Shift+Tab, block indentation, case
// changes, bookmarks and the word positions the caret and delete commands use.
#include <algorithm>
#include <climits>
#include <memory>

#include "editor/core/text_utils.h"
#include "editor/src_edit.h"

namespace {

// Finds word boundaries and moves the caret through the text buffer, then builds the Tab,
// Shift+Tab, indent, unindent, case-change and bookmark commands on top of those moves. Lines and
// characters are 1-based while the line store is indexed from 0, so every access subtracts one.
// Every word-position function takes its identifier and white sets from GetWordCharSets. Caret
// moves extend or collapse the selection through MoveCaretAndSelect. Edits are wrapped in
// BeginUndoBlock/EndUndoBlock with explicit AddChange records, and any option or selection mode
// switched for an edit is switched back in a catch handler before rethrowing.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Narrows a view's size to int so it can be compared with the signed 1-based positions used
// everywhere below.
int Len(std::string_view s) { return static_cast<int>(s.size()); }

// Whether the 1-based character Index of S is the second byte of a double-byte character.
bool IsTrailByteAt(std::string_view S, int Index) {
  // An out-of-range index and a build without multibyte support both answer false, so callers need
  // no bounds checks of their own; index 1 maps to byte 0.
  if (!MultiByteSupport() || Index < 1 || Index > Len(S)) return false;
  return ByteType(S, static_cast<size_t>(Index - 1)) == mbTrailByte;
}

bool IsLeadByteAt(std::string_view S, int Index) {
  // Same bounds as IsTrailByteAt; true only where the 1-based index starts a double-byte
  // character.
  if (!MultiByteSupport() || Index < 1 || Index > Len(S)) return false;
  return ByteType(S, static_cast<size_t>(Index - 1)) == mbLeadByte;
}

// The word-break characters that count as white without a highlighter.
TSysCharSet DefaultWordBreakChars() {
  // Built fresh on each call and returned by value; GetWordCharSets subtracts it from the
  // identifier set when there is no highlighter.
  TSysCharSet s{33, 34, 58, 59, 61, 63, 123, 124, 125};
  s.AddRange(39, 47).AddRange(91, 94);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------- word positions

void TCustomSrcEdit::GetWordCharSets(TSysCharSet& Ident, TSysCharSet& White) const {
  // With a highlighter, its identifier characters minus its word-break characters form the word
  // set; otherwise ASCII digits, letters, underscore and Cyrillic letters minus the default break
  // characters do.
  if (fHighlighter) {
    Ident = fHighlighter->GetIdentChars() - fHighlighter->WordBreakChars;
  } else {
    Ident = TSysCharSet::Range('0', '9');
    Ident.AddRange('A', 'Z').Add('_').AddRange('a', 'z');
    Ident = (Ident + CyrillicLetters()) - DefaultWordBreakChars();
  }
  // White is every byte from 1 to 255 not in Ident, so the two sets split the non-zero range and
  // byte 0 is in neither.
  White = TSysCharSet::Range(1, 255) - Ident;
}

TSysCharSet TCustomSrcEdit::WordIdentChars() const {
  // The white set is computed and then dropped; only the identifier set is returned.
  TSysCharSet ident, white;
  GetWordCharSets(ident, white);
  return ident;
}

TBufferCoord TCustomSrcEdit::NextWordPosEx(const TBufferCoord& XY) {
  // A position on no existing line comes back unchanged.
  if (XY.Line < 1 || XY.Line > fLines->Count()) return XY;
  TSysCharSet ident, white;
  GetWordCharSets(ident, white);
  std::string_view s = fLines->Line(XY.Line - 1);
  int len = Len(s);
  int x = std::max(XY.Char, 1);
  // A caret on the line's last character still has that character's word to finish: only
  // from the line's end does the move go on to the next line.
  if (x <= len) {
    // Inside a word, first skip to the white character after it, then skip white to the next
    // identifier character; a scan that finds nothing returns 0. For example, in "ab  cd" with the
    // caret at 1, the white scan gives 3 and the identifier scan from 3 gives 5.
    if (ident.Contains(s[static_cast<size_t>(x - 1)]) && !IsLeadByteAt(s, x)) x = ScanForCharInSet(s, x, white);
    if (x > 0) x = ScanForCharInSet(s, x, ident);
    // A double-byte character after the caret also counts as a word start when it comes before the
    // one found.
    int multi = ScanForLeadByte(s, std::max(XY.Char, 1) + 1);
    if (multi > 0 && (x == 0 || multi < x)) x = multi;
    // With no further word on the line, the move stops just past its last character.
    if (x == 0) x = len + 1;
    return BufferCoord(x, XY.Line);
  }
  if (XY.Line < fLines->Count()) {
    std::string_view next = fLines->Line(XY.Line);
    // From the line end, the move goes to the first identifier character of the next line, or to
    // its column 1 when there is none.
    x = ScanForCharInSet(next, 1, ident);
    int multi = ScanForLeadByte(next, 1);
    if (multi > 0 && (x == 0 || multi < x)) x = multi;
    if (x == 0) x = 1;
    return BufferCoord(x, XY.Line + 1);
  }
  // At the end of the last line there is nowhere to go.
  return XY;
}

TBufferCoord TCustomSrcEdit::WordStartEx(const TBufferCoord& XY) {
  if (XY.Line < 1 || XY.Line > fLines->Count()) return XY;
  TSysCharSet ident, white;
  GetWordCharSets(ident, white);
  std::string_view s = fLines->Line(XY.Line - 1);
  // Clamped so that a caret beyond the line end is treated as sitting just after the last
  // character.
  int x = std::clamp(XY.Char, 1, Len(s) + 1);
  // When the character before the caret is not white, scan back to the nearest white and step one
  // past it; a result of 0 gives column 1. In "foo bar" with the caret at 7, the scan finds the
  // space at 4 and returns 5.
  if (x > 1 && !white.Contains(s[static_cast<size_t>(x - 2)])) x = ReverseScanForCharInSet(s, x - 1, white) + 1;
  return BufferCoord(x, XY.Line);
}

TBufferCoord TCustomSrcEdit::WordEndEx(const TBufferCoord& XY) {
  if (XY.Line < 1 || XY.Line > fLines->Count()) return XY;
  TSysCharSet ident, white;
  GetWordCharSets(ident, white);
  std::string_view s = fLines->Line(XY.Line - 1);
  // Scans forward from the caret to the first white character, so a caret already on white returns
  // its own column.
  int x = ScanForCharInSet(s, std::max(XY.Char, 1), white);
  // A word that runs to the line end ends just past its last character.
  if (x == 0) x = Len(s) + 1;
  return BufferCoord(x, XY.Line);
}

TBufferCoord TCustomSrcEdit::PrevWordPosEx(const TBufferCoord& XY) {
  if (XY.Line < 1 || XY.Line > fLines->Count()) return XY;
  TSysCharSet ident, white;
  GetWordCharSets(ident, white);
  std::string_view s = fLines->Line(XY.Line - 1);
  int x = std::clamp(XY.Char, 1, Len(s) + 1);
  auto endOfPrevious = [&]() {
    if (XY.Line > 1) return BufferCoord(Len(fLines->Line(XY.Line - 2)) + 1, XY.Line - 1);
    return BufferCoord(1, XY.Line);
  };
  if (x == 1) return XY.Line > 1 ? endOfPrevious() : BufferCoord(1, XY.Line);
  int from = x;
  // When the character before the caret is white, first scan back to the nearest identifier
  // character, then scan back to the white before that word and add one. In "ab  cd" with the
  // caret at 5, the first scan gives 2 and the second gives 0+1 = 1.
  if (white.Contains(s[static_cast<size_t>(x - 2)]) && !IsTrailByteAt(s, x - 1)) x = ReverseScanForCharInSet(s, x - 1, ident);
  if (x > 0) x = ReverseScanForCharInSet(s, x - 1, white) + 1;
  // A double-byte lead byte before the caret that lies closer than the found start wins.
  int multi = ReverseScanForLeadByte(s, from - 1);
  if (multi > 0 && (x == 0 || multi > x)) x = multi;
  // Only white before the caret: the move leaves the line.
  if (x == 0) return endOfPrevious();
  return BufferCoord(x, XY.Line);
}

// ---------------------------------------------------------------------------- caret motion

void TCustomSrcEdit::MoveCaretAndSelect(const TBufferCoord& Anchor, const TBufferCoord& Target,
                                        bool SelectionCommand) {
  // Repaints are held until the scope ends, so the selection and caret change appear as one
  // update.
  PaintLockScope lock(this);
  if (SelectionCommand) {
    // An existing selection keeps its begin, so repeated selecting moves extend it; only a new one
    // is anchored at Anchor.
    if (!SelAvail()) SetBlockBegin(Anchor);
    TBufferCoord end = Target;
    // A column selection is never empty: on the anchor's column it takes one character.
    if (fSelectionMode == smColumn && end.Char == fBlockBegin.Char) ++end.Char;
    SetBlockEnd(end);
  } else {
    // Without the selection command, the block begin is moved to the target; in both cases the
    // caret then follows.
    SetBlockBegin(Target);
  }
  InternalSetCaretXY(Target);
}

void TCustomSrcEdit::MoveCaretHorizontally(int DX, bool SelectionCommand) {
  // At a wrap boundary, one buffer position can show at the end of one row or at the start of the
  // next. fCaretAtRowEnd picks which, and switching it takes one key press without moving in the
  // buffer.
  if (fWordWrapPlugin) {
    if (DX <= 0) {
      if (!fCaretAtRowEnd && fCaretX > 1 && BufferToDisplayPos(CaretXY()).Column == 1) {
        // The start of a continuation row: first the caret shows at the end of the row above.
        fCaretAtRowEnd = true;
        TDisplayCoord d = DisplayXY();
        fKeptCaretX = d.Column;
        fTrailByteShift = false;
        // A row end past the window width shows the caret one column past the last visible one
        // instead.
        if (d.Column > fCharsInWindow + 1 && fCharsInWindow > 0)
          SetInternalDisplayXY(DisplayCoord(fCharsInWindow + 1, d.Row));
        else
          IncludeState(sfCaretUpdatePending);
        return;
      }
    } else if (fCaretAtRowEnd) {
      // Moving right from the row-end display only switches the display back to the next row's
      // start.
      fCaretAtRowEnd = false;
      fKeptCaretX = DisplayX();
      fTrailByteShift = false;
      IncludeState(sfCaretUpdatePending);
      return;
    }
  }
  TBufferCoord p = CaretXY();
  AnsiString s = LineText();
  int n = Len(s);
  // Without eoScrollPastEol, Left at column 1 goes to the end of the previous line and Right past
  // the end goes to the next line's start.
  bool wrapLines = !fOptions.Contains(eoScrollPastEol);
  TBufferCoord target = p;
  if (wrapLines && DX == -1 && p.Char == 1 && p.Line > 1) {
    target = BufferCoord(Len(fLines->Line(p.Line - 2)) + 1, p.Line - 1);
  } else if (wrapLines && DX == 1 && p.Char > n && p.Line < fLines->Count()) {
    target = BufferCoord(1, p.Line + 1);
  } else {
    // The sum is taken in 64 bits so a large DX cannot overflow; the result is kept between 1 and
    // INT_MAX-1, and without scroll-past-EOL a right move stops at n+1.
    long long c = std::max<long long>(1, static_cast<long long>(p.Char) + DX);
    if (DX > 0 && wrapLines) c = std::min<long long>(c, n + 1);
    target.Char = static_cast<int>(std::min<long long>(c, INT_MAX - 1));
    // Landing on a trailing byte steps once more in the move's direction, so the caret never
    // splits a double-byte character.
    if (IsTrailByteAt(s, target.Char)) target.Char += DX > 0 ? 1 : -1;
  }
  // The current block begin is the anchor; MoveCaretAndSelect uses it only when there is no
  // selection yet.
  MoveCaretAndSelect(fBlockBegin, target, SelectionCommand);
  if (fWordWrapPlugin && DX > 0 && fCaretX < n) {
    TDisplayCoord d = BufferToDisplayPos(CaretXY());
    if (d.Column == 1 && d.Row != LineToRow(fCaretY)) {
      // Stepping onto the start of a continuation row shows the caret at the end of the row
      // above first; the next step right shows it at the start of this row.
      fCaretAtRowEnd = true;
      fKeptCaretX = DisplayX();
      fTrailByteShift = false;
      IncludeState(sfCaretUpdatePending);
    } else if (fCharsInWindow > 0 && d.Column > fCharsInWindow + 1) {
      // A caret beyond the window width goes to the start of the next display row.
      SetInternalDisplayXY(DisplayCoord(1, d.Row + 1));
    }
  }
}

void TCustomSrcEdit::MoveCaretVertically(int DY, bool SelectionCommand) {
  TDisplayCoord o = DisplayXY();
  int rows = std::max(1, DisplayLineCount());
  // The row is computed in 64 bits so large page moves cannot overflow before being clamped to the
  // display rows.
  long long r = static_cast<long long>(o.Row) + DY;
  int row = static_cast<int>(std::clamp<long long>(r, 1, rows));
  int col = o.Column;
  bool rowChanged = row != o.Row;
  // With eoKeepCaretX, a row change aims at the remembered column rather than the current one.
  if (rowChanged && fOptions.Contains(eoKeepCaretX)) col = fKeptCaretX;
  TBufferCoord t = DisplayToBufferPos(DisplayCoord(col, row));
  bool shift = fTrailByteShift;
  if (rowChanged) {
    // A column that an earlier move shifted back off a trailing byte is given back here, so
    // repeated vertical moves do not drift left.
    if (fTrailByteShift && !fOptions.Contains(eoKeepCaretX)) ++t.Char;
    shift = false;
    // Landing on a trailing byte steps back one and records the shift for the next vertical move.
    if (t.Line >= 1 && t.Line <= fLines->Count() && IsTrailByteAt(fLines->Line(t.Line - 1), t.Char)) {
      --t.Char;
      shift = true;
    }
  }
  // The kept column and the shift flag are put back after the move, whatever the move did to them,
  // so a run of vertical moves keeps aiming at the starting column.
  int kept = fKeptCaretX;
  {
    PaintLockScope lock(this);
    MoveCaretAndSelect(fBlockBegin, t, SelectionCommand);
    if (fWordWrapPlugin) {
      // A position that shows at the start of the next row belongs to the end of this one.
      TDisplayCoord d = BufferToDisplayPos(CaretXY());
      fCaretAtRowEnd = d.Column == 1 && d.Row != row;
    }
  }
  fTrailByteShift = shift;
  fKeptCaretX = kept;
}

void TCustomSrcEdit::MoveToLineHome(bool SelectionCommand) {
  int target = 1;
  // The smart Home applies only on the first display row of a wrapped line; on later rows, Home
  // goes to the row's start.
  if (fOptions.Contains(eoEnhanceHomeKey) && (!fWordWrapPlugin || LineToRow(fCaretY) == DisplayY())) {
    AnsiString s = LineText();
    int first = 1;
    while (first <= Len(s) && IsBlank(s[static_cast<size_t>(first - 1)])) ++first;
    target = first;
    // Home toggles: from past the first non-blank it goes there, and from that column or before it
    // goes to column 1. In "    x", a caret at 7 goes to 5, a caret at 5 goes to 1, and a caret at
    // 1 goes to 5.
    if (target >= fCaretX && fCaretX != 1) target = 1;
  }
  if (!fWordWrapPlugin) {
    MoveCaretAndSelect(CaretXY(), BufferCoord(target, fCaretY), SelectionCommand);
    return;
  }
  int row = DisplayY();
  // With word wrap, Home stays on the current display row, at the column of the first non-blank or
  // at column 1.
  int col = target == 1 ? 1 : BufferToDisplayPos(BufferCoord(target, fCaretY)).Column;
  MoveCaretAndSelect(CaretXY(), DisplayToBufferPos(DisplayCoord(col, row)), SelectionCommand);
}

// ---------------------------------------------------------------------------- tabs

void TCustomSrcEdit::InsertTab() {
  if (ReadOnly()) return;
  // With eoTabIndent, a selection over several lines or one whole line is indented instead of
  // replaced.
  if (fOptions.Contains(eoTabIndent) && (SelectionSpansLines() || SelectionIsWholeLine())) {
    bool wholeLine = SelectionIsWholeLine();
    IndentBlock();
    if (wholeLine) {
      // The line stays wholly selected: the earlier end goes back to its first character.
      if (fBlockBegin.Char < fBlockEnd.Char)
        fBlockBegin.Char = 1;
      else
        fBlockEnd.Char = 1;
      InvalidateSelection();
    }
    return;
  }
  // A tab width below 1 is taken as 1, so the modulo and division below never divide by zero.
  int tw = std::max(fTabWidth, 1);
  // Smart tab: the next word start of the nearest line above that reaches the caret's column.
  int w = 0;
  bool found = false;
  // The search stops at the first line above that reaches the caret's display column, even when
  // that line gives a width of 0.
  if (fOptions.Contains(eoSmartTabs) && fCaretY > 1) {
    int col = BufferToDisplayPos(CaretXY()).Column;
    for (int l = fCaretY - 1; l >= 1; --l) {
      std::string_view s = fLines->Line(l - 1);
      TBufferCoord p = DisplayToBufferPos(DisplayCoord(col, LineToRow(l)));
      // Lines too short for the column, or whose column maps onto another line, are passed over.
      if (p.Line != l || p.Char > Len(s) || p.Char < 1) continue;
      int j = p.Char;
      while (j <= Len(s) && !IsBlank(s[static_cast<size_t>(j - 1)])) ++j;
      while (j <= Len(s) && IsBlank(s[static_cast<size_t>(j - 1)])) ++j;
      // The width runs from the caret's column past the rest of the word and the blanks after it;
      // 0 leaves found false, so the plain tab applies.
      w = BufferToDisplayPos(BufferCoord(j, l)).Column - BufferToDisplayPos(p).Column;
      found = w > 0;
      break;
    }
  }
  bool pastEolForced = !fOptions.Contains(eoScrollPastEol);
  BeginUndoBlock();
  try {
    if (SelAvail()) DeleteSelectionRecorded(rcDelete);
    TBufferCoord start = CaretXY();
    AnsiString line = LineText();
    int displayCol = BufferToDisplayPos(start).Column;
    // Columns to the next tab stop: with tw 4 at display column 6, (6-1)%4 is 1, so toStop is 3
    // and the stop is column 9.
    int toStop = tw - (displayCol - 1) % tw;
    if (!found) w = fOptions.Contains(eoTabsToSpaces) ? toStop : tw;
    AnsiString text;
    int newX;
    if (fOptions.Contains(eoTrimTrailingSpaces) && start.Char > Len(line)) {
      // A tab or its blanks at the end of the line would be trimmed at once: only the caret
      // advances.
      newX = start.Char + (found || fOptions.Contains(eoTabsToSpaces) ? w : toStop);
    } else if (fOptions.Contains(eoTabsToSpaces)) {
      text.assign(static_cast<size_t>(w), ' ');
      newX = start.Char + w;
    } else if (found) {
      AnsiString before;
      // Tabs are dropped from the text before the caret; any other non-space character there means
      // the caret is past the indentation, so a plain tab is used.
      for (int i = 0; i < std::min(start.Char - 1, Len(line)); ++i)
        if (line[static_cast<size_t>(i)] != '\t') before += line[static_cast<size_t>(i)];
      if (before.find_first_not_of(' ') != AnsiString::npos) {
        text = "\t";
      } else {
        // Inside the indentation, the width is filled with a tab to the next stop, then whole
        // tabs, then spaces. With tw 4, toStop 3 and w 9, this gives two tabs and two spaces.
        int d = w;
        if (d >= toStop) {
          text += '\t';
          d -= toStop;
          while (d >= tw) {
            text += '\t';
            d -= tw;
          }
        }
        text.append(static_cast<size_t>(d), ' ');
      }
      // The caret advances by the characters inserted, not by their display width.
      newX = start.Char + Len(text);
    } else {
      text = "\t";
      newX = start.Char + 1;
    }
    if (!text.empty()) {
      TSrcSelectionMode mode = fSelectionMode == smColumn ? smColumn : smNormal;
      ReplaceSelection(mode, text, true);
      // To the end of the text as inserted: trimming may have taken it again, which its own
      // record gives back first.
      if (fSelectionMode != smColumn) fUndoList->AddChange(rcInsert, start, TextEnd(start, text), AnsiString(), smNormal);
    }
    // Past-EOL is allowed only while the caret is placed, so it can sit beyond the line end, and
    // it is switched back off even when placing throws.
    if (pastEolForced) fOptions.Include(eoScrollPastEol);
    try {
      InternalSetCaretXY(BufferCoord(newX, start.Line));
    } catch (...) {
      if (pastEolForced) fOptions.Exclude(eoScrollPastEol);
      throw;
    }
    if (pastEolForced) fOptions.Exclude(eoScrollPastEol);
    // The selection collapses onto the new caret.
    fBlockBegin = fBlockEnd = CaretXY();
  } catch (...) {
    // The undo block is closed before rethrowing so no block is left open.
    EndUndoBlock();
    throw;
  }
  EndUndoBlock();
  EnsureCursorPosVisible();
}

void TCustomSrcEdit::RemoveTabBack() {
  if (ReadOnly()) return;
  // Shift+Tab over a multi-line or whole-line selection unindents it.
  if (fOptions.Contains(eoTabIndent) && (SelectionSpansLines() || SelectionIsWholeLine())) {
    UnindentBlock();
    return;
  }
  if (fCaretY < 1 || fCaretY > fLines->Count()) return;
  int tw = std::max(fTabWidth, 1);
  AnsiString line = LineText();
  int len = Len(line);
  int x = fCaretX;
  // Smart back-tab aims at the start of the word, on the nearest line above long enough, that lies
  // at or before the caret's column.
  if (fOptions.Contains(eoSmartTabs) && x != 1 && fCaretY > 1) {
    for (int l = fCaretY - 1; l >= 1; --l) {
      std::string_view s = fLines->Line(l - 1);
      // Lines shorter than the caret column minus one are skipped.
      if (Len(s) < fCaretX - 1) continue;
      int i = fCaretX - 1;
      while (i > 1 && s[static_cast<size_t>(i - 1)] == ' ') --i;
      while (i > 1 && s[static_cast<size_t>(i - 2)] != ' ') --i;
      x = i;
      break;
    }
  }
  // Only blanks (or the room beyond the line end) are taken back, never text of the line.
  auto blanksOnly = [&](int target) {
    // Walks back from the caret only over blanks or over columns beyond the line end, stopping at
    // Target. In "ab    c" with the caret at 7 and Target 1, it stops at 3.
    int j = fCaretX;
    while (j > target && (j - 1 > len || IsBlank(line[static_cast<size_t>(j - 2)]))) --j;
    return j;
  };
  x = blanksOnly(x);
  if (x == fCaretX && fCaretX > 1) {
    // No smart target: back to the previous tab stop. With tw 4 and the caret at 7, n is
    // 4*((7-2)/4)+1 = 5.
    int n = tw * ((fCaretX - 2) / tw) + 1;
    if (fCaretX > len + 1) {
      x = n;
    } else if (n < x && line[static_cast<size_t>(fCaretX - 2)] == '\t') {
      x = fCaretX - 1;
    } else {
      while (x > n && line[static_cast<size_t>(x - 2)] == ' ') --x;
    }
    x = blanksOnly(x);
  }
  if (x == fCaretX) return;
  // A target beyond the last character means nothing on the line needs deleting.
  if (x > len) {
    // Beyond the line end there is nothing to take back: only the caret moves.
    PaintLockScope lock(this);
    bool forced = !fOptions.Contains(eoScrollPastEol);
    if (forced) fOptions.Include(eoScrollPastEol);
    InternalSetCaretXY(BufferCoord(x, fCaretY));
    if (forced) fOptions.Exclude(eoScrollPastEol);
    fBlockBegin = fBlockEnd = CaretXY();
    return;
  }
  TBufferCoord caret = CaretXY();
  TSrcSelectionMode mode = fSelectionMode;
  // The range is deleted as a plain run whatever the selection mode; the old mode is restored
  // afterwards, even on a throw.
  fSelectionMode = smNormal;
  try {
    BeginUndoBlock();
    try {
      // A caret beyond the line end is clamped, so only text up to the line end is deleted.
      TBufferCoord delEnd{std::min(caret.Char, len + 1), caret.Line};
      fBlockBegin = BufferCoord(x, fCaretY);
      fBlockEnd = delEnd;
      // Read before the replacement; an empty result records no undo change.
      AnsiString removed = UndoText();
      ReplaceSelection(smNormal, AnsiString(), false);
      if (!removed.empty())
        fUndoList->AddChange(rcDeleteBackward, BufferCoord(x, caret.Line), delEnd, removed, smNormal);
      bool forced = !fOptions.Contains(eoScrollPastEol);
      if (forced) fOptions.Include(eoScrollPastEol);
      InternalSetCaretXY(BufferCoord(x, caret.Line));
      if (forced) fOptions.Exclude(eoScrollPastEol);
      fBlockBegin = fBlockEnd = CaretXY();
    } catch (...) {
      EndUndoBlock();
      throw;
    }
    EndUndoBlock();
  } catch (...) {
    fSelectionMode = mode;
    throw;
  }
  fSelectionMode = mode;
}

// ---------------------------------------------------------------------------- block indentation

void TCustomSrcEdit::IndentBlock() {
  // Nothing happens without a selection or on a read-only editor.
  if (ReadOnly() || !SelAvail()) return;
  TBufferCoord b = BlockBegin(), e = BlockEnd();
  int lastLine = e.Char == 1 && e.Line > b.Line ? e.Line - 1 : e.Line;
  bool spaces = fOptions.Contains(eoTabsToSpaces);
  int tw = std::max(fTabWidth, 1);
  AnsiString unit = spaces ? AnsiString(static_cast<size_t>(tw), ' ') : AnsiString("\t");
  int u = Len(unit);
  int caretLine = fCaretY;
  // The caret follows the indent unless the selection ends at column 1.
  int newCaretX = e.Char == 1 ? 1 : fCaretX + u;
  // One indent unit per line, joined with CRLF, inserted as a block at one column.
  AnsiString text = unit;
  for (int l = b.Line; l < lastLine; ++l) {
    text += "\r\n";
    text += unit;
  }
  TSrcSelectionMode mode = fSelectionMode;
  // Column mode indents at the block's left column; other modes indent at column 1.
  int col = mode == smColumn ? std::min(fBlockBegin.Char, fBlockEnd.Char) : 1;
  // Restores the mode and sets the selection shifted right by one unit; the end moves only when it
  // is past column 1. This runs after a throw too.
  auto finish = [&]() {
    fSelectionMode = mode;
    StatusChanged(scSelection);
    TBufferCoord nb{b.Char + u, b.Line};
    TBufferCoord ne = e.Char > 1 ? BufferCoord(e.Char + u, e.Line) : e;
    PlaceCaretAndSelection(BufferCoord(newCaretX, caretLine), nb, ne);
  };
  BeginUndoBlock();
  try {
    InsertBlock(BufferCoord(col, b.Line), BufferCoord(col, lastLine), text, true);
    // Two rcIndent records: the extent before the indent and the extent after it.
    fUndoList->AddChange(rcIndent, b, e, AnsiString(), smColumn);
    fUndoList->AddChange(rcIndent, BufferCoord(b.Char + u, b.Line), BufferCoord(e.Char + u, e.Line), AnsiString(),
                         smColumn);
  } catch (...) {
    EndUndoBlock();
    finish();
    throw;
  }
  EndUndoBlock();
  finish();
}

void TCustomSrcEdit::UnindentBlock() {
  if (ReadOnly() || !SelAvail()) return;
  TBufferCoord b = BlockBegin(), e = BlockEnd();
  // Uses the same last-line rule as IndentBlock, clamped to the lines that exist.
  int lastLine = std::min(e.Char == 1 && e.Line > b.Line ? e.Line - 1 : e.Line, fLines->Count());
  int tw = std::max(fTabWidth, 1);
  int col = fSelectionMode == smColumn ? std::min(fBlockBegin.Char, fBlockEnd.Char) : 1;
  // Each line gives up blanks where the block's column falls on it (where an indent put them).
  const int x = b.Line <= fLines->Count() ? CharIndexToColumn(col, fTabWidth, fLines->Line(b.Line - 1)) : col;
  std::vector<int> widths, cols;
  AnsiString removed;
  bool changed = false;
  int caretX = fCaretX;
  for (int l = b.Line; l <= lastLine; ++l) {
    std::string_view s = fLines->Line(l - 1);
    int len = Len(s);
    // This line's character index at display column x.
    col = ColumnBlockSpan(s, x, x, fTabWidth).First;
    cols.push_back(col);
    int w = 0;
    // A tab counts as one indent; otherwise up to tw spaces go, plus a tab right after fewer than
    // tw of them. With tw 4, "  \tfoo" gives up 3 characters.
    if (col <= len && s[static_cast<size_t>(col - 1)] == '\t') {
      w = 1;
    } else {
      while (w < tw && col + w <= len && s[static_cast<size_t>(col + w - 1)] == ' ') ++w;
      if (w < tw && col + w <= len && s[static_cast<size_t>(col + w - 1)] == '\t') ++w;
    }
    if (w > 0) changed = true;
    // One entry per line, even an empty one, so the removed text lines up with the lines of the
    // undo range.
    if (l > b.Line) removed += "\r\n";
    if (w > 0) removed += s.substr(static_cast<size_t>(col - 1), static_cast<size_t>(w));
    widths.push_back(w);
    if (l == fCaretY && fCaretX != 1) caretX = std::max(1, fCaretX - w);
  }
  // When no line has anything to remove, there is no edit and no undo record.
  if (!changed) return;
  {
    PaintLockScope lock(this);
    // BeginUpdate is paired with EndUpdate on both the normal and the exception path.
    fLines->BeginUpdate();
    try {
      for (int l = b.Line; l <= lastLine; ++l) {
        int w = widths[static_cast<size_t>(l - b.Line)];
        if (w == 0) continue;
        AnsiString s = fLines->Get(l - 1);
        s.erase(static_cast<size_t>(cols[static_cast<size_t>(l - b.Line)] - 1), static_cast<size_t>(w));
        fLines->Put(l - 1, s);
      }
    } catch (...) {
      fLines->EndUpdate();
      throw;
    }
    fLines->EndUpdate();
    fUndoList->AddChange(rcUnindent, b, e, removed, fSelectionMode);
    TBufferCoord caret = CaretXY();
    // Column-mode selections keep their coordinates; other modes shift left by what their first
    // and last lines lost.
    if (fSelectionMode != smColumn) {
      caret.Char = caretX;
      b.Char = std::max(1, b.Char - widths.front());
      // The end moves only when it lies on the last unindented line, not at column 1 of the line
      // after it.
      if (e.Line == lastLine) e.Char = std::max(1, e.Char - widths.back());
    }
    PlaceCaretAndSelection(caret, b, e);
  }
}

// ---------------------------------------------------------------------------- case

AnsiString TCustomSrcEdit::SwapCase(const AnsiString& S) {
  // Each byte that upper-casing leaves unchanged takes its lower-case form, and every other byte
  // takes its upper-case form. "aB1" becomes "Ab1".
  AnsiString up = AnsiUpperCase(S), low = AnsiLowerCase(S);
  AnsiString r = S;
  for (size_t i = 0; i < r.size() && i < up.size() && i < low.size(); ++i) r[i] = up[i] == S[i] ? low[i] : up[i];
  return r;
}

void TCustomSrcEdit::ChangeCase(TSrcEditorCommand Command) {
  // Commands outside the case range are rejected with an exception.
  if (Command < ecUpperCase || Command > ecToggleCaseBlock)
    throw EAssertionFailed(Format("Case change with command %d", {static_cast<int>(Command)}));
  if (ReadOnly()) return;
  // The number between the word and the block commands has no conversion of its own.
  constexpr TSrcEditorCommand kNoConversion = ecTitleCase + 1;
  // Word commands are numbered before the block commands.
  bool wordCommand = Command < ecUpperCaseBlock;
  bool hadSelection = SelAvail();
  TBufferCoord oldBegin = fBlockBegin, oldEnd = fBlockEnd, oldCaret = CaretXY();
  TSrcSelectionMode oldMode = fSelectionMode;
  PaintLockScope lock(this);
  // Block commands get their old selection back; word commands, and block commands that had a
  // selection, get their old caret back. A block command without a selection leaves the caret
  // after the converted character.
  auto restore = [&]() {
    fSelectionMode = oldMode;
    if (!wordCommand && hadSelection) {
      fBlockBegin = oldBegin;
      fBlockEnd = oldEnd;
      InvalidateSelection();
      StatusChanged(scSelection);
    }
    if (hadSelection || wordCommand) {
      InternalSetCaretXY(oldCaret);
      if (wordCommand) fBlockBegin = fBlockEnd = CaretXY();
    }
  };
  try {
    if (wordCommand) {
      // A word is a run of characters on one line, whatever the selection mode.
      fSelectionMode = smNormal;
      SelectWordAt(CaretXY());
      // Between words, up to two steps back are tried to find one to convert.
      for (int i = 0; i < 2 && !SelAvail(); ++i) {
        InternalSetCaretXY(PrevWordPos());
        SelectWordAt(CaretXY());
      }
    } else if (!hadSelection) {
      // Past the line end, a block command without a selection only moves to the next line's start
      // and converts nothing; otherwise it selects the character under the caret.
      if (fCaretX > Len(LineText())) {
        if (fCaretY < fLines->Count()) InternalSetCaretXY(BufferCoord(1, fCaretY + 1));
        fBlockBegin = fBlockEnd = CaretXY();
      } else {
        MoveCaretHorizontally(1, true);
      }
    }
    AnsiString text = SelTextEx(false);
    if (!text.empty() && Command != kNoConversion) {
      AnsiString converted;
      switch (Command) {
        case ecUpperCase: case ecUpperCaseBlock: converted = AnsiUpperCase(text); break;
        case ecLowerCase: case ecLowerCaseBlock: converted = AnsiLowerCase(text); break;
        case ecToggleCase: case ecToggleCaseBlock: converted = SwapCase(text); break;
        // The title case made from the selected text: its first byte upper-cased and the rest
        // lower-cased.
        default: converted = AnsiUpperCase(text.substr(0, 1)) + AnsiLowerCase(text.substr(1)); break;
      }
      BeginUndoBlock();
      try {
        SetSelText(converted);
        // Records the old caret and selection so undo can restore them along with the text.
        fUndoList->AddChange(rcCaret, oldCaret, oldCaret, AnsiString(), smNormal);
        if (hadSelection)
          fUndoList->AddChange(rcSelection, oldBegin, oldEnd, AnsiString(), oldMode);
        else
          fUndoList->AddChange(rcSelection, oldCaret, oldCaret, AnsiString(), oldMode);
      } catch (...) {
        EndUndoBlock();
        throw;
      }
      EndUndoBlock();
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---------------------------------------------------------------------------- indentation strings

int TCustomSrcEdit::LeadingBlankWidth(std::string_view S, bool CountTabs) const {
  // Auto-indent off or an empty line gives 0.
  if (!fOptions.Contains(eoAutoIndent) || S.empty()) return 0;
  int w = 0;
  for (char c : S) {
    auto u = static_cast<unsigned char>(c);
    // Counts leading bytes 1 to 32; the first byte above 32 or a NUL ends the count.
    if (u < 1 || u > 32) break;
    // A tab counts as a full tab width only when CountTabs is set.
    w += CountTabs && c == '\t' ? fTabWidth : 1;
  }
  return w;
}

AnsiString TCustomSrcEdit::IndentString(int Columns, bool UseTabs) const {
  Columns = std::max(Columns, 0);
  int tw = std::max(fTabWidth, 1);
  // Spaces only when tabs are not wanted, eoTabsToSpaces is set, or the width is under one tab.
  // Otherwise, with tw 4, 10 columns become two tabs and two spaces.
  if (!UseTabs || fOptions.Contains(eoTabsToSpaces) || Columns < tw) return AnsiString(static_cast<size_t>(Columns), ' ');
  return AnsiString(static_cast<size_t>(Columns / tw), '\t') + AnsiString(static_cast<size_t>(Columns % tw), ' ');
}

// ---------------------------------------------------------------------------- bookmarks

TSrcEditMark* TCustomSrcEdit::Bookmark(int Number) const {
  // Only numbers 0 to 9 name bookmarks; the first mark with that number is returned.
  if (Number < 0 || Number > 9) return nullptr;
  for (int i = 0; i < fMarkList->Count(); ++i) {
    TSrcEditMark* m = fMarkList->Items(i);
    if (m->BookmarkNumber() == Number) return m;
  }
  return nullptr;
}

bool TCustomSrcEdit::GetBookMark(int Number, int& X, int& Y) const {
  TSrcEditMark* m = Bookmark(Number);
  // X and Y are left untouched when there is no such bookmark.
  if (!m) return false;
  X = m->Char();
  Y = m->Line();
  return true;
}

void TCustomSrcEdit::PutBookmark(int Number, int Char, int Line) {
  if (Number < 0 || Number > 9) return;
  if (Line < 1 || Line > std::max(1, fLines->Count())) return;
  // The new mark stays owned here until it is added to the list, so it is freed if the handler
  // refuses it, replaces it or throws.
  auto created = std::make_unique<TSrcEditMark>(this);
  created->SetLine(Line);
  created->SetChar(Char);
  created->SetImageIndex(Number);
  created->SetBookmarkNumber(Number);
  created->SetVisible(true);
  created->SetInternalImage(fBookMarkOpt->BookmarkImages() == nullptr);
  TSrcEditMark* mark = created.get();
  // The handler may clear the pointer or replace the mark.
  DoOnPlaceBookmark(mark);
  if (!mark) return;  // refused: the old bookmark stays
  // A handler that put a mark of its own in place keeps the one it was given to itself.
  if (mark == created.get()) created.release();
  // A bookmark already holding this number is removed, unless it is the mark the handler returned.
  if (Bookmark(Number) != mark) RemoveBookmark(Number);
  mark->SetBookmarkNumber(Number);
  // Prevents a mark that is already listed from being added twice.
  if (fMarkList->IndexOf(mark) < 0) fMarkList->Add(mark);
}

void TCustomSrcEdit::RemoveBookmark(int Number) {
  TSrcEditMark* m = Bookmark(Number);
  if (!m) return;
  // A separate pointer goes to the handler, so the mark removed and freed is the one found here.
  TSrcEditMark* told = m;
  DoOnClearBookmark(told);
  fMarkList->Remove(m);
  delete m;
}

void TCustomSrcEdit::JumpToBookmark(int Number) {
  TSrcEditMark* m = Bookmark(Number);
  // Bookmarks on lines that no longer exist are ignored.
  if (!m || m->Line() < 1 || m->Line() > fLines->Count()) return;
  PaintLockScope lock(this);
  bool hadSelection = SelAvail();
  SetCaretXYEx(false, BufferCoord(m->Char(), m->Line()));
  EnsureCursorPosVisibleEx(true);
  // The old selection is repainted before it collapses onto the caret.
  if (hadSelection) InvalidateSelection();
  fBlockBegin = fBlockEnd = CaretXY();
  StatusChanged(scSelection);
}
