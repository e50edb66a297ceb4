// The search-and-replace driver: walks the lines of a scope, asks the engine for the hits of
// each line, selects the hits that lie inside the scope, and stops at the first one or replaces
// them, asking the application first when told to.
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/src_edit.h"

namespace {
// Puts trimming off for the edits made within it (when on is set) and gives the flag back its
// value when it ends, by any path.
class DeferTrimScope {
public:
  DeferTrimScope(bool& flag, bool on) : flag_(flag), saved_(flag) {
    if (on) flag_ = true;
  }
  ~DeferTrimScope() { flag_ = saved_; }
  DeferTrimScope(const DeferTrimScope&) = delete;
  DeferTrimScope& operator=(const DeferTrimScope&) = delete;

private:
  bool& flag_;
  bool saved_;
};
}  // namespace

void TCustomSrcEdit::SetSearchEngine(TSrcEditSearchCustom* Value) {
  if (Value == fSearchEngine) return;
  fSearchEngine = Value;
  if (Value) Value->FreeNotification(this);
}

int TCustomSrcEdit::SearchReplace(const AnsiString& ASearch, const AnsiString& AReplace,
                                  TSrcSearchOptions AOptions) {
  if (!fSearchEngine) throw ESrcEditError("No search engine has been assigned");
  if (ASearch.empty()) return 0;
  // A search is a step of the user's of its own, found or not: typing after it begins anew.
  EndTypingRun();

  const bool backwards = AOptions.Contains(soBackwards);
  bool prompt = AOptions.Contains(soPrompt);
  bool replace = AOptions.Contains(soReplace);
  bool replaceAll = AOptions.Contains(soReplaceAll);
  const bool fromCursor = !AOptions.Contains(soEntireScope);
  if (!SelAvail()) AOptions.Exclude(soSelectedOnly);
  // A read-only text can be searched, not changed: a replace run finds the first hit.
  if (ReadOnly()) replace = replaceAll = prompt = false;

  auto lineLength = [this](int Line) {
    return Line >= 1 && Line <= fLines->Count() ? static_cast<int>(fLines->Line(Line - 1).size()) : 0;
  };
  const TSrcSelectionMode mode = fSelectionMode;
  // Only a search in a column selection looks at columns; any other scope is whole lines
  // between its ends, whatever the selection mode.
  const bool columnScope = mode == smColumn && AOptions.Contains(soSelectedOnly);

  // A search from the caret moves on past the current hit, the one the last search left
  // selected, as a walk over a line from match to match does: forwards from the end of the
  // selection, backwards from its start. Without a selection the current hit is the empty one
  // at the caret, which is passed over; after a selection, an empty hit where it ends is the
  // next one. A replace-all goes from the caret and takes the hit there too.
  const bool stepPast = fromCursor && !AOptions.Contains(soSelectedOnly) && !replaceAll;
  const bool passEmptyAtCaret = stepPast && !SelAvail();
  const TBufferCoord caret = CaretXY();
  TBufferCoord from = caret;
  if (stepPast && SelAvail()) from = backwards ? BlockBegin() : BlockEnd();

  TBufferCoord start, end;
  int scopeLeft = 0, scopeRight = 0;  // a column scope's display columns
  if (AOptions.Contains(soSelectedOnly)) {
    start = BlockBegin();
    end = BlockEnd();
    if (mode == smLine) {
      start.Char = 1;
      end.Char = lineLength(end.Line) + 1;
    } else if (mode == smColumn && start.Char > end.Char) {
      std::swap(start.Char, end.Char);
    }
    if (columnScope) ColumnSelectionColumns(scopeLeft, scopeRight);
  } else {
    start = BufferCoord(1, 1);
    end = BufferCoord(lineLength(fLines->Count()) + 1, fLines->Count());
    if (fromCursor) {
      if (backwards) end = from;
      else start = from;
    }
  }

  TSrcEditSearchCustom* engine = fSearchEngine;
  engine->SetOptions(AOptions);
  engine->SetPattern(ASearch);
  int replaceLen = 0;
  int result = 0;
  bool undoBegun = false;
  DoOnPaintTransient(ttBefore);

  // Trimming waits until the hits of a line are done: trimmed after its first replacement, the
  // line would lose the later hits that stand in its trailing blanks and tabs, and their
  // replacements would go in beyond its end. The lines a replacement touched are trimmed
  // together, recorded with the last replacement made on them.
  const bool trim = fOptions.Contains(eoTrimTrailingSpaces);
  int trimFrom = 0, trimTo = -1;
  auto trimReplaced = [&] {
    if (trimTo < trimFrom) return;
    for (int l = trimFrom; l <= std::min(trimTo, fLines->Count()); ++l) StoreLineTrimmed(l - 1, fLines->Get(l - 1));
    trimFrom = 0;
    trimTo = -1;
    FlushTrimmed();
  };

  // Replace-all once nothing more is asked: the hits of one line from result `index` of the
  // engine's last FindAll on (`left` of them, moved by `offset` by the replacements made in the
  // line before them, on `line`) are collected first and the line is rewritten once, from the
  // first to the last, as one change; a long line with many hits then costs what its text
  // costs. Where later hits lie, where the scope ends and where the caret and the selection end
  // up are worked out as replacing hit after hit would leave them. Returns the next line.
  auto replaceRest = [&](int line, int index, int left, int offset) -> int {
    struct Piece {
      int from, to;  // the hit in the line as it is now, 1-based, to exclusive
      AnsiString with;
      bool changed;
    };
    std::vector<Piece> pieces;
    std::string_view text = fLines->Line(line - 1);
    int shift = 0;         // how far the replacements collected so far move a later hit
    int hitLine = line;    // where the rest of the line lies once they are made
    bool endMoved = false;  // the last hit moved the scope's end, which the selection then ends at
    while (left > 0) {
      int at = engine->GetResult(index) + offset;
      int len = engine->GetLength(index);
      index += backwards ? -1 : 1;
      --left;
      int first = at + shift, last = first + len;
      bool inside;
      if (columnScope)
        inside = (first >= start.Char && last <= end.Char) || end.Char - start.Char < 1;
      else
        inside = !((hitLine == start.Line && first < start.Char) || (hitLine == end.Line && last > end.Char));
      if (passEmptyAtCaret && len == 0 && hitLine == caret.Line && first == caret.Char) inside = false;
      // Hits that overlap one taken already are passed over: each character is replaced once.
      if (!pieces.empty() && (backwards ? at + len > pieces.back().from : at < pieces.back().to)) inside = false;
      if (!inside) continue;
      ++result;
      AnsiString found(text.substr(static_cast<size_t>(at - 1), static_cast<size_t>(len)));
      AnsiString with = engine->Replace(found, AReplace);
      const bool changed = !found.empty() || !with.empty();
      endMoved = false;
      if (!backwards && changed) {
        TBufferCoord after = with.find_first_of("\r\n") == AnsiString::npos
                                 ? BufferCoord(first + static_cast<int>(with.size()), hitLine)
                                 : TextEnd(BufferCoord(first, hitLine), with);
        int moved = after.Char - last, added = after.Line - hitLine;
        if (moved != 0 || added != 0) {
          shift += moved;
          if (!columnScope && hitLine == end.Line) {
            end.Char += moved;
            endMoved = true;
          }
          end.Line += added;
          hitLine = after.Line;
        }
      }
      pieces.push_back({at, at + len, std::move(with), changed});
    }
    if (pieces.empty()) return backwards ? line - 1 : line + 1;
    if (backwards) std::reverse(pieces.begin(), pieces.end());
    const Piece& firstPiece = pieces.front();
    const bool anyChanged = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.changed; });
    AnsiString joined;
    if (anyChanged) {
      size_t from = static_cast<size_t>(firstPiece.from - 1);
      for (const Piece& p : pieces) {
        joined.append(text.substr(from, static_cast<size_t>(p.from - 1) - from));
        if (p.changed) joined += p.with;
        else joined.append(text.substr(static_cast<size_t>(p.from - 1), static_cast<size_t>(p.to - p.from)));
        from = static_cast<size_t>(p.to - 1);
      }
    }
    // Where the caret ends: after the last replacement made, or at the last hit passed over
    // (backwards, the first hit of the line).
    TBufferCoord caretAt = backwards ? (firstPiece.changed ? TextEnd(BufferCoord(firstPiece.from, line), firstPiece.with)
                                                           : BufferCoord(firstPiece.from, line))
                                     : BufferCoord(pieces.back().to, line);
    SetBlockBegin(BufferCoord(firstPiece.from, line));
    SetCaretXYEx(false, BufferCoord(1, line));
    EnsureCursorPosVisibleEx(true);
    if (anyChanged) {
      // The hits are replaced as plain text whatever the selection mode, as one hit would be.
      TSrcSelectionMode keep = fSelectionMode;
      fSelectionMode = smNormal;
      try {
        // An empty span (one empty hit) takes the text in at the caret.
        InternalSetCaretXY(BufferCoord(pieces.back().to, line));
        fBlockBegin = BufferCoord(firstPiece.from, line);
        fBlockEnd = BufferCoord(pieces.back().to, line);
        DeferTrimScope defer(fDeferTrim, trim);
        SetSelText(joined);
      } catch (...) {
        fSelectionMode = keep;
        throw;
      }
      fSelectionMode = keep;
      if (trim) {
        if (trimTo < trimFrom) trimFrom = line;
        trimTo = std::max(trimTo, CaretY());
      }
      if (!backwards) caretAt = CaretXY();
    }
    InternalSetCaretXY(caretAt);
    SetBlockBegin(caretAt);
    if (endMoved) SetBlockEnd(end);
    return backwards ? line - 1 : hitLine + 1;
  };

  // The walk; returns when the run is over, by its end or early.
  auto walk = [&] {
    if (replaceAll) {
      IncPaintLock();
      if (!prompt) {
        BeginUndoBlock();
        undoBegun = true;
      }
    }
    int line = backwards ? end.Line : start.Line;
    while (line >= start.Line && line <= end.Line) {
      // A column scope holds on each line the characters the block highlights there.
      const TColumnSpan span =
          columnScope ? ColumnBlockSpan(fLines->Line(line - 1), scopeLeft, scopeRight, fTabWidth) : TColumnSpan{};
      int left = engine->FindAll(fLines->Line(line - 1));
      int offset = 0;  // how far replacements moved the later hits of this line
      int index = backwards ? engine->GetResultCount() - 1 : 0;
      int hitLine = line;  // where the rest of this line lies (replacements may break it)
      bool inOneGo = replaceAll && !prompt;  // the line's hits (the rest of them) replaced together
      int next = inOneGo ? replaceRest(hitLine, index, left, offset) : 0;
      while (!inOneGo && left > 0) {
        int pos = engine->GetResult(index) + offset;
        int len = engine->GetLength(index);
        index += backwards ? -1 : 1;
        --left;
        int first = pos, last = pos + len;
        bool inside;
        if (columnScope)  // where the hit stood before this line's replacements moved it
          inside = first - offset >= span.First && last - offset <= span.Last;
        else  // whole lines: the scope's ends are line ends or the caret
          inside = !((hitLine == start.Line && first < start.Char) || (hitLine == end.Line && last > end.Char));
        if (!inside) continue;
        if (passEmptyAtCaret && len == 0 && hitLine == caret.Line && first == caret.Char) continue;
        ++result;

        TBufferCoord current = BufferCoord(pos, hitLine);
        SetBlockBegin(current);
        SetCaretXYEx(false, BufferCoord(1, hitLine));
        EnsureCursorPosVisibleEx(true);
        current.Char += len;
        SetBlockEnd(current);
        InternalSetCaretXY(current);
        if (backwards) InternalSetCaretXY(BlockBegin());

        if (!replace && !replaceAll) return;
        TSrcReplaceAction action = raReplace;
        if (prompt && OnReplaceText.Assigned()) {
          action = DoOnReplaceText(ASearch, AReplace, hitLine, pos);
          if (action == raCancel) return;
        }
        bool replaced = false;
        if (action != raSkip) {
          if (action == raReplaceAll) {
            if (!replaceAll) {
              replaceAll = true;
              IncPaintLock();
            }
            prompt = false;
            if (!undoBegun) {
              BeginUndoBlock();
              undoBegun = true;
            }
            // This hit and the rest of the line go together, as every later line does.
            --result;
            next = replaceRest(hitLine, index + (backwards ? 1 : -1), left + 1, offset);
            inOneGo = true;
            break;
          }
          // The hit is read and replaced as plain text whatever the selection mode: a line
          // selection would take the whole line with it, and the engine would make the
          // replacement from that line.
          // An empty hit replaced by nothing changes nothing: it is passed over with its line,
          // which keeps its trailing blanks (nothing would be on record to give them back).
          TSrcSelectionMode keep = fSelectionMode;
          fSelectionMode = smNormal;
          bool changed = false;
          try {
            // The hit itself, also where the user may not select (the selection setters then
            // leave it empty) or the answer moved the selection.
            fBlockBegin = BufferCoord(pos, hitLine);
            fBlockEnd = BufferCoord(pos + len, hitLine);
            if (len == 0) InternalSetCaretXY(fBlockBegin);  // an empty hit takes the text in at the caret
            AnsiString found = SelText();
            AnsiString with = engine->Replace(found, AReplace);
            changed = !found.empty() || !with.empty();
            DeferTrimScope defer(fDeferTrim, trim);
            if (changed) SetSelText(with);
            else SetBlockBegin(CaretXY());
          } catch (...) {
            fSelectionMode = keep;
            throw;
          }
          fSelectionMode = keep;
          if (trim && changed) {
            if (trimTo < trimFrom) trimFrom = hitLine;
            trimTo = std::max(trimTo, CaretY());
          }
          replaceLen = CaretX() - pos;
          replaced = true;
        }
        if (!backwards) {
          if (!replaced) {
            InternalSetCaretX(pos + replaceLen);
          } else if (CaretX() != last || CaretY() != hitLine) {
            // Later hits of the line follow the end of the replacement, on the line where a
            // replacement with line breaks left the rest.
            int shift = CaretX() - last;
            int added = CaretY() - hitLine;
            offset += shift;
            if (!columnScope && hitLine == end.Line) {
              end.Char += shift;
              end.Line += added;
              SetBlockEnd(end);
            } else {
              end.Line += added;
            }
            hitLine = CaretY();
          }
        }
        if (!replaceAll) return;
      }
      trimReplaced();
      line = inOneGo ? next : backwards ? line - 1 : hitLine + 1;
    }
  };

  auto finish = [&] {
    if (replaceAll) DecPaintLock();
    if (undoBegun) EndUndoBlock();
    DoOnPaintTransient(ttAfter);
  };
  try {
    walk();
    trimReplaced();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}
