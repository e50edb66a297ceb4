// libFuzzer target for the editor's undo steps. The input is a sequence of user steps on a small
// text: typing, Enter, Tab, Backspace, Delete, clicks, caret moves and selections by key and by
// the mouse in the three selection modes, drag-and-drop moves and copies of the selection,
// paste of texts and of what a copy or cut left, cut, tag actions, replace-all, code-page conversion, the case actions, autocorrect,
// Undo and Redo by key and by the menu's path, saves. The first byte gives the editor options
// (grouped undo, trimming of trailing blanks, caret past the line's end, the undo depth,
// overwrite mode, autocorrect, an editor without a window, which the mouse steps pass over),
// the second the text.
//
// A model keeps the texts the user has seen as undo steps: consecutive typed characters with no
// other step between them make one step (none when the run ends on the text it began from),
// every other step that changes the text one of its own (a key that fires an autocorrection is
// one step with it), a step that changes nothing none. After every step the editor must agree
// with it, and a normal selection must lie within its lines: each Undo
// gives back the text before the newest step, each Redo the text that step made; Undo and Redo
// are offered exactly when the model has a step to take back or give again (a step that would
// change nothing is never offered); the document is modified exactly when its state is not the
// saved one, and unmodified only with the saved text; nothing throws.
// Run as: build/fuzz/fuzz/undo_steps_fuzz -max_len=256 -timeout=10 -max_total_time=600 <corpus>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor-services/autocorrect/auto_correct.h"
#include "editor-services/search/plain_search.h"
#include "editor/src_edit.h"
#include "platform/ansi.h"
#include "platform/clipboard.h"
#include "platform/graphics.h"
#include "platform/input_simulation.h"
#include "platform/system_metrics.h"

namespace {

bool Verbose() {
  static const bool v = std::getenv("UNDO_STEPS_VERBOSE") != nullptr;
  return v;
}

void Check(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "undo_steps: %s\n", What);
  std::abort();
}

struct Reader {
  const uint8_t* p;
  size_t n;
  bool More() const { return n > 0; }
  uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
};

std::string Text(TSrcEdit* e) {
  std::string s;
  for (int i = 0; i < e->Lines()->Count(); ++i) {
    if (i > 0) s += "\r\n";
    s += e->Lines()->Line(i);
  }
  return s;
}

const char* const kTexts[] = {
    "<html>\r\n<head>\r\n<!-- \r\n  abc def\r\n\r\nbcde",
    "",
    "a b\tc \r\n\r\n\t x  \r\n",
    "<P>one two\r\n<P>three",
    // Reached by a second byte from 128 on.
    "ab   ",
    "a b\t",
    "a  \r\nb",
    "r\r\nt\r\n",
    "0123456789ABCDEF",
    "abcd efgh\r\nijkl\r\n\tXYZ mn",
};

// Typed characters: letters, blanks, mark-up and Cyrillic letters in Windows-1251.
const char kTyped[] = "ab xyz<!->C\xF2\xEE\xE5\xF1\xFC";

// A conversion as the code-page menu makes one: the Cyrillic letters' case flipped, the rest kept.
std::array<unsigned char, 256> FlipMap() {
  std::array<unsigned char, 256> m{};
  for (int c = 0; c < 256; ++c) m[static_cast<size_t>(c)] = static_cast<unsigned char>(c >= 0xC0 ? c ^ 0x20 : c);
  return m;
}

struct State {
  std::string text;
  uint64_t id;
};

struct Model {
  std::vector<State> undo, redo;
  State cur;
  uint64_t saved = 0, nextId = 1;
  int depth = 1024;
  bool runOpen = false;  // the last step was a typed character
  bool runStep = false;  // the current state was made by the typing run under way

  void Changed(const std::string& now, bool typing) {
    if (now == cur.text) return;
    if (typing && runOpen && runStep) {
      // A run that ends on the text it began from is no step.
      if (!undo.empty() && now == undo.back().text) {
        cur = undo.back();
        undo.pop_back();
        runStep = false;
        return;
      }
      cur.text = now;
      return;
    }
    undo.push_back(cur);
    while (static_cast<int>(undo.size()) > depth) undo.erase(undo.begin());
    cur = State{now, nextId++};
    redo.clear();
    runStep = typing;
  }
  void EndRun() { runOpen = runStep = false; }
};

std::string Escaped(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
  return out;
}

// A point inside the cell of a character: the left edge of its cell, one pixel in.
TPoint At(TSrcEdit* e, const TBufferCoord& p) {
  TPoint q = e->RowColumnToPixels(e->BufferToDisplayPos(p));
  return TPoint{q.X + 1, q.Y + e->LineHeight() / 2};
}

void MoveHeld(TSrcEdit* e, TPoint p) { SimulateMouse(e, smMove, mbLeft, p.X, p.Y, TShiftState{ssLeft}); }

// A press at From, the pointer moved with the button held far enough to start a drag and on to
// To, and released there: a selection by the mouse, or a drag of the text when From lies in the
// selection.
void Drag(TSrcEdit* e, TPoint From, TPoint To) {
  SimulateMouse(e, smPress, mbLeft, From.X, From.Y);
  const int d = GetSystemMetrics(SM_CXDRAG) + 2;
  MoveHeld(e, TPoint{From.X + d, From.Y});
  MoveHeld(e, TPoint{From.X + 3 * d, From.Y + 1});
  MoveHeld(e, To);
  SimulateMouse(e, smRelease, mbLeft, To.X, To.Y);
}

// The text an autocorrect left, seen when it reports its work (before the character is typed).
class Corrections : public TObject {
public:
  TSrcEdit* editor = nullptr;
  bool seen = false;
  std::string text;
  void Corrected(TObject*) {
    seen = true;
    text = Text(editor);
  }
};

// The answer of the replace dialog's "Replace all" button to the question at the first hit.
class Answers : public TObject {
public:
  void ReplaceText(TObject*, const AnsiString&, const AnsiString&, int, int, TSrcReplaceAction& Action) {
    Action = raReplaceAll;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A shown editor, which the mouse reaches, and one without a window, as the program's own
  // code drives it: they differ in what the window's reactions to a change of the text do.
  static TSrcEdit* shown = [] {
    EnsureGuiApplication();
    auto* e = new TSrcEdit(nullptr);
    ShowForTest(e, 400, 300);
    return e;
  }();
  static TSrcEdit* hidden = new TSrcEdit(nullptr);
  TSrcEdit* editor = size > 0 && (data[0] & 128) ? hidden : shown;
  static TSrcEditSearch* search = new TSrcEditSearch(nullptr);
  static TSrcAutoCorrect* autoCorrect = [] {
    auto* a = new TSrcAutoCorrect(nullptr);
    a->SetItemSepChar('=');
    a->Items()->Add(W1251("тоесть=то есть"));
    a->Items()->Add("teh=the");
    a->Items()->Add(W1251("незнаю=не знаю"));
    return a;
  }();
  static Corrections* corrections = new Corrections;
  static Answers* answers = new Answers;
  editor->OnReplaceText = TReplaceTextEvent(answers, &Answers::ReplaceText);
  corrections->editor = editor;
  autoCorrect->OnCorrected = TNotifyEvent(corrections, &Corrections::Corrected);
  TSrcEdit* e = editor;
  Reader in{data, size};
  const uint8_t o = in.Byte();
  TSrcEditorOptions options = e->Options();
  options = o & 1 ? options.With(eoGroupUndo) : options.Without(eoGroupUndo);
  options = o & 2 ? options.With(eoTrimTrailingSpaces) : options.Without(eoTrimTrailingSpaces);
  options = o & 4 ? options.With(eoScrollPastEol) : options.Without(eoScrollPastEol);
  static const int kDepths[] = {1024, 1, 2, 3};
  e->SetOptions(options);
  e->SetMaxUndo(kDepths[(o >> 3) & 3]);
  e->SetInsertMode(!(o & 32));
  // What an earlier input left: the selection mode a command chose.
  e->SetSelectionMode(smNormal);
  autoCorrect->SetEditor(o & 64 ? e : nullptr);
  const bool mouse = e->HandleAllocated();
  e->SetSearchEngine(search);
  const auto& texts = kTexts;
  const uint8_t t = in.Byte();
  e->Lines()->SetText(texts[t < 128 ? t % 4 : 4 + t % (std::size(texts) - 4)]);
  e->ClearUndo();
  e->SetModified(false);
  e->SetCaretXY(BufferCoord(1, 1));

  // What an earlier input copied is not this one's.
  Clipboard()->Clear();
  Model m;
  m.depth = e->MaxUndo();
  m.cur = State{Text(e), 0};
  const std::string savedStart = m.cur.text;
  std::string savedText = savedStart;
  static const char* const kClips[] = {"p q", "", "r\r\ns ", "\t", "  ", "pb "};
  static const char* const kTags[] = {"<b>", "", "<!-- "};

  int steps = 0;
  while (in.More() && steps++ < 80) {
    // Bytes from 242 on are the steps added last.
    const uint8_t code = in.Byte();
    const uint8_t op = code >= 242 ? 22 + (code - 242) % 7 : code % 22;
    const uint8_t a = in.Byte();
    const std::string before = Text(e);
    const TBufferCoord caret = e->CaretXY(), b0 = e->BlockBegin(), b1 = e->BlockEnd();
    const bool couldUndo = e->CanUndo(), couldRedo = e->CanRedo();
    bool typing = false, command = true, undoing = false, redoing = false, away = false;
    corrections->seen = false;
    if (Verbose()) std::fprintf(stderr, "step %d op %d arg %d\n", steps, op, a);
    try {
      switch (op) {
        case 0: case 1: case 2: case 3:
          e->CommandProcessor(ecChar, kTyped[a % (sizeof(kTyped) - 1)], nullptr);
          typing = true;
          break;
        case 4: e->CommandProcessor(ecLineBreak, '\0', nullptr); break;
        case 5: e->CommandProcessor(a & 1 ? ecDeleteLastChar : ecDeleteChar, '\0', nullptr); break;
        case 6: {
          // A click: the caret put where the mouse puts it.
          command = false;
          int line = 1 + (a & 7), col = 1 + (a >> 3);
          e->SetCaretXY(BufferCoord(col, line));
          break;
        }
        case 7: {
          static const TSrcEditorCommand kMoves[] = {ecLeft, ecRight, ecUp, ecDown, ecLineStart, ecLineEnd,
                                                     ecSelLeft, ecSelRight, ecSelWordRight, ecSelDown,
                                                     ecSelectAll, ecToggleMode, ecWordLeft, ecSelLineEnd,
                                                     ecColumnSelect, ecNormalSelect};
          e->CommandProcessor(kMoves[a % std::size(kMoves)], '\0', nullptr);
          break;
        }
        case 8:
          // Texts ending in blanks from 128 on.
          Clipboard()->SetAsText(kClips[a < 128 ? a % 4 : 4 + a % 2]);
          e->CommandProcessor(ecPaste, '\0', nullptr);
          break;
        case 9: e->CommandProcessor(ecCut, '\0', nullptr); break;
        case 10: case 11:
          if (a & 1)
            e->CommandProcessor(ecUndo, '\0', nullptr);
          else
            e->Undo();
          undoing = true;
          break;
        case 12:
          if (a & 1)
            e->CommandProcessor(ecRedo, '\0', nullptr);
          else
            e->Redo();
          redoing = true;
          break;
        case 13:
          // A save: the text as it is becomes the saved one.
          command = false;
          e->SetModified(false);
          m.saved = m.cur.id;
          savedText = m.cur.text;
          m.EndRun();
          break;
        case 14: {
          // A tag action: the selection wrapped in a tag, as one block.
          const std::string tag = kTags[a % std::size(kTags)];
          e->BeginUndoBlock();
          e->SetSelText(tag + e->SelText() + (tag.empty() ? "" : "</b>"));
          e->EndUndoBlock();
          break;
        }
        case 15: e->MapText(FlipMap()); break;
        case 16: {
          // Replacing a letter by two doubles the text each time: past a few pages the run
          // would only measure memory.
          if (before.size() > 20000) {
            command = false;
            break;
          }
          static const char* const kFind[] = {"b", "a", " ", "<"};
          static const char* const kWith[] = {"bb", "", "x", "<"};
          TSrcSearchOptions so{soReplace, soReplaceAll};
          if (a & 4) so.Include(soEntireScope);
          e->SearchReplace(kFind[a & 3], kWith[(a >> 3) & 3], so);
          break;
        }
        case 17: e->CommandProcessor(ecTab, '\0', nullptr); break;
        case 18: e->CommandProcessor(a & 1 ? ecDeleteWord : ecDeleteLastWord, '\0', nullptr); break;
        case 19: e->CommandProcessor(a & 1 ? ecBlockIndent : ecUpperCase, '\0', nullptr); break;
        case 20: e->CommandProcessor(a & 1 ? ecInsertLine : ecDeleteLine, '\0', nullptr); break;
        case 21: {
          // A drag of the caret by the program and back: a move away and back to the same place.
          command = false;
          e->SetCaretXY(BufferCoord(1, 1));
          away = e->CaretXY() != caret;
          e->SetCaretXY(caret);
          break;
        }
        case 22: {
          static const TSrcEditorCommand kModes[] = {ecNormalSelect, ecColumnSelect, ecLineSelect};
          e->CommandProcessor(kModes[a % 3], '\0', nullptr);
          break;
        }
        case 23: {
          // A selection made with the mouse, in the mode selected: a press of the button ends
          // the typing, wherever the pointer goes.
          command = false;
          const uint8_t b = in.Byte();
          if (!mouse) break;
          away = true;
          Drag(e, At(e, BufferCoord(1 + (a >> 3), 1 + (a & 7))), At(e, BufferCoord(1 + (b >> 3), 1 + (b & 7))));
          break;
        }
        case 24: {
          // The selection dragged elsewhere with the mouse (copied with Ctrl held): pressed at
          // its first character, dropped at a point of the text.
          if (!mouse || !e->SelAvail() || before.size() > 20000) {
            command = false;
            break;
          }
          TBufferCoord from = e->BlockBegin();
          if (e->SelectionMode() == smColumn) from.Char = std::min(e->BlockBegin().Char, e->BlockEnd().Char);
          if (e->SelectionMode() == smLine) from.Char = 1;
          if (a & 128) SimulateKeyboardHolding(TShiftState{ssCtrl});
          try {
            Drag(e, At(e, from), At(e, BufferCoord(1 + ((a >> 3) & 15), 1 + (a & 7))));
          } catch (...) {
            EndSimulatedKeyboard();
            throw;
          }
          if (a & 128) EndSimulatedKeyboard();
          break;
        }
        case 25: {
          static const TSrcEditorCommand kCases[] = {ecUpperCase, ecLowerCase, ecToggleCase, ecTitleCase,
                                                     ecUpperCaseBlock, ecLowerCaseBlock, ecToggleCaseBlock};
          e->CommandProcessor(kCases[a % std::size(kCases)], '\0', nullptr);
          break;
        }
        case 26: {
          // A word the autocorrect list holds, typed a key at a time.
          static const char* const kWords[] = {"teh", "\xED\xE5\xE7\xED\xE0\xFE", "\xF2\xEE\xE5\xF1\xF2\xFC", "Teh"};
          // The model follows each key: with a short undo list the first key that changes the
          // text takes the place of the oldest step, whatever the later keys do.
          for (const char* c = kWords[a % std::size(kWords)]; *c; ++c) {
            e->CommandProcessor(ecChar, *c, nullptr);
            m.Changed(Text(e), true);
            m.runOpen = true;
          }
          typing = true;
          break;
        }
        case 28:
          // A copy, or a paste of what the last copy or cut left on the clipboard, in the
          // selection mode it was taken in; a paste of the whole text doubles it, so not past a
          // few pages.
          if (!(a & 1) && before.size() > 20000) {
            command = false;
            break;
          }
          e->CommandProcessor(a & 1 ? ecCopy : ecPaste, '\0', nullptr);
          break;
        default: {
          // Replace-all with replacements that end in blanks or take a line's last characters.
          if (before.size() > 20000) {
            command = false;
            break;
          }
          static const char* const kFind[] = {"b", "a", "c", "t"};
          static const char* const kWith[] = {"b ", "", "\t", "  "};
          TSrcSearchOptions so{soReplace, soReplaceAll};
          if (a & 4) so.Include(soEntireScope);
          // Asked at the first hit, as the replace dialog does, and answered "Replace all".
          if (a & 32) so.Include(soPrompt);
          e->SearchReplace(kFind[a & 3], kWith[(a >> 3) & 3], so);
          break;
        }
      }
    } catch (...) {
      Check(false, "a step threw");
    }
    const std::string now = Text(e);
    if (Verbose())
      std::fprintf(stderr, "  text [%s] mode %d caret (%d,%d) block (%d,%d)-(%d,%d) undo %d redo %d modified %d (model %zu %zu)\n",
                   Escaped(now).c_str(), e->SelectionMode(), e->CaretX(), e->CaretY(), e->BlockBegin().Char,
                   e->BlockBegin().Line, e->BlockEnd().Char, e->BlockEnd().Line,
                   e->UndoList()->ItemCount(), e->RedoList()->ItemCount(), e->Modified(), m.undo.size(), m.redo.size());
    if (Verbose())
      for (int i = 0; i < e->UndoList()->ItemCount(); ++i) {
        const TSrcEditUndoItem* r = e->UndoList()->Items(i);
        std::fprintf(stderr, "    %d: reason %d mode %d (%d,%d)-(%d,%d) [%s] #%u\n", i, r->fChangeReason, r->fChangeSelMode, r->fChangeStartPos.Char,
                     r->fChangeStartPos.Line, r->fChangeEndPos.Char, r->fChangeEndPos.Line, r->fChangeStr.c_str(),
                     r->fChangeNumber);
      }
    if (corrections->seen && corrections->text != before && !undoing && !redoing) {
      // The key that ended the word and the correction it fired are one step, after the run
      // of the word's keys: the next key begins a step of its own.
      m.EndRun();
      typing = false;
    }
    if (undoing) {
      Check(couldUndo == !m.undo.empty(), "Undo offered before it unlike the model");
      if (m.undo.empty()) {
        Check(now == before, "an Undo with nothing to take back changed the text");
      } else {
        if (Verbose() && now != m.undo.back().text)
          std::fprintf(stderr, "  expected [%s]\n", Escaped(m.undo.back().text).c_str());
        Check(now == m.undo.back().text, "Undo gave a text not shown before the newest step");
        m.redo.push_back(m.cur);
        m.cur = m.undo.back();
        m.undo.pop_back();
      }
      m.EndRun();
    } else if (redoing) {
      Check(couldRedo == !m.redo.empty(), "Redo offered before it unlike the model");
      if (m.redo.empty()) {
        Check(now == before, "a Redo with nothing to give again changed the text");
      } else {
        Check(now == m.redo.back().text, "Redo gave a text other than the step made");
        m.undo.push_back(m.cur);
        m.cur = m.redo.back();
        m.redo.pop_back();
      }
      m.EndRun();
    } else {
      const bool moved = e->CaretXY() != caret || e->BlockBegin() != b0 || e->BlockEnd() != b1;
      if (!typing && (command || moved || away)) m.EndRun();
      m.Changed(now, typing);
      // A step that changed nothing may still have ended what Redo could give back.
      if (now == before && !e->CanRedo()) m.redo.clear();
      if (typing) m.runOpen = true;
    }
    Check(e->CanUndo() == !m.undo.empty(), "Undo offered unlike the model");
    Check(e->CanRedo() == !m.redo.empty(), "Redo offered unlike the model");
    Check(e->Modified() == (m.cur.id != m.saved), "modified flag unlike the model");
    Check(e->Modified() || now == savedText, "unmodified with a text other than the saved one");
    if (e->SelectionMode() == smNormal && e->SelAvail())
      for (const TBufferCoord& p : {e->BlockBegin(), e->BlockEnd()}) {
        const int len = p.Line <= e->Lines()->Count() ? static_cast<int>(e->Lines()->Line(p.Line - 1).size()) : 0;
        Check(p.Line >= 1 && p.Line <= std::max(1, e->Lines()->Count()) && p.Char >= 1 && p.Char <= len + 1,
              "a normal selection beyond what its lines show");
      }

  }
  autoCorrect->SetEditor(nullptr);
  return 0;
}
