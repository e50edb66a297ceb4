/*
 * Hooks into an editor's command and mouse-down handler chains and replaces the word just ended
 * with a correction from the item list; on a click it can also correct the whole line last edited.
 * EditorCommand spots a word end and takes PrevWord. It looks the word up in an index that
 * BuildIndex builds lazily from the items, then tries the candidates through CorrectItemStart,
 * which relies on FindWord and CaseAdjusted. Changing the items, the separator or the options
 * marks the index stale. SetEditor adds and removes the three hooks as a pair, and Notification
 * clears editor_ when the editor goes away.
 */
#include "editor-services/autocorrect/auto_correct.h"

#include "editor-services/line_replace.h"

namespace {

// Only characters 0 to 32 separate words, so punctuation counts as part of a word here.
bool IsDelimiter(unsigned char c) { return c <= 32; }

// The text with its first character up-cased and the rest down-cased.
AnsiString Capitalised(const AnsiString& S) {
  if (S.empty()) return S;
  // For example "hELLO" becomes "Hello".
  return AnsiString(1, AnsiUpperChar(S[0])) + AnsiLowerCase(std::string_view(S).substr(1));
}

}  // namespace

TCustomSrcAutoCorrect::TCustomSrcAutoCorrect(TComponent* AOwner)
    : TComponent(AOwner), items_(std::make_unique<TStringList>()) {
  // Any edit of the list marks the index stale, so the next word end rebuilds it.
  items_->OnChange = TNotifyEvent(this, &TCustomSrcAutoCorrect::ItemsChanged);
  // A typed character outside this set of alphanumerics from 33 to 255 ends a word in
  // EditorCommand.
  for (int c = 33; c <= 255; ++c)
    if (IsCharAlphaNumeric(static_cast<unsigned char>(c))) wordChars_.Add(static_cast<unsigned char>(c));
}

TCustomSrcAutoCorrect::~TCustomSrcAutoCorrect() {
  // Unhooks from the editor's chains so that the editor never calls back into a destroyed object.
  SetEditor(nullptr);
  // The list outlives this body while members are destroyed, so it must call nothing back.
  items_->OnChange = nullptr;
}

void TCustomSrcAutoCorrect::SetEditor(TCustomSrcEdit* Value) {
  // Setting the same editor again would otherwise register every handler a second time.
  if (Value == editor_) return;
  if (editor_) {
    editor_->RemoveMouseDownHandler(TMouseEvent(this, &TCustomSrcAutoCorrect::AutoCorrectMouseDown));
    editor_->UnregisterCommandHandler(THookedCommandEvent(this, &TCustomSrcAutoCorrect::EditorCommand));
    // Removal passes the same method pointers that registration used, so exactly these entries
    // leave the chains.
    editor_->RemoveFreeNotification(this);
  }
  editor_ = Value;
  if (editor_) {
    editor_->FreeNotification(this);
    editor_->RegisterCommandHandler(THookedCommandEvent(this, &TCustomSrcAutoCorrect::EditorCommand), nullptr);
    editor_->AddMouseDownHandler(TMouseEvent(this, &TCustomSrcAutoCorrect::AutoCorrectMouseDown));
  }
}

void TCustomSrcAutoCorrect::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The editor is being destroyed: its handler chains go with it.
  if (Operation == opRemove && AComponent == editor_) editor_ = nullptr;
}

void TCustomSrcAutoCorrect::SetItemSepChar(char Value) {
  if (Value == itemSepChar_) return;
  itemSepChar_ = Value;
  // The separator decides each item's original, so the index keys may change.
  indexValid_ = false;
}

void TCustomSrcAutoCorrect::SetOptions(TAsSrcAutoCorrectOptions Value) {
  if (Value == options_) return;
  options_ = Value;
  // ascoIgnoreCase decides whether the keys are upper-cased.
  indexValid_ = false;
}

AnsiString TCustomSrcAutoCorrect::SplitItem(const AnsiString& Item, bool Original) const {
  size_t sep = Item.find(itemSepChar_);
  // Without a separator the whole item is the original and the correction is empty.
  if (sep == AnsiString::npos) return Original ? Item : AnsiString();
  return Original ? Item.substr(0, sep) : Item.substr(sep + 1);
}

int TCustomSrcAutoCorrect::FindWord(const AnsiString& Text, const AnsiString& Word, bool Whole, bool CaseSensitive,
                                    int Start) {
  const int n = static_cast<int>(Text.size()), m = static_cast<int>(Word.size());
  // An empty word would match the empty space at the text's end over and over.
  if (n == 0 || m == 0 || Start < 0 || n - Start - m + 1 < 0) return -1;
  unsigned char table[256];
  // Each byte of Text is folded by a table lookup, while the word is upper-cased once.
  for (int c = 0; c < 256; ++c) table[c] = CaseSensitive ? static_cast<unsigned char>(c) : AnsiUpperChar(static_cast<unsigned char>(c));
  AnsiString word = Word;
  if (!CaseSensitive) CharUpperBuff(word.data(), word.size());
  auto at = [&](int i) { return static_cast<unsigned char>(Text[static_cast<size_t>(i)]); };
  int p = Start;
  while (p <= n - m) {
    if (Whole) {
      while (p < n && IsDelimiter(at(p))) ++p;
      // What is left of the text is shorter than the word, so no match can follow.
      if (p > n - m) break;
    }
    int k = 0;
    while (k < m && table[at(p + k)] == static_cast<unsigned char>(word[static_cast<size_t>(k)])) ++k;
    // A whole-word match also needs a delimiter or the text's end after it, e.g. "teh cat" with
    // "teh" matches at 0 because position 3 is a blank.
    if (k == m && (!Whole || p + m >= n || IsDelimiter(at(p + m)))) return p;
    if (Whole) {
      while (p < n && !IsDelimiter(at(p))) ++p;
    } else {
      ++p;
    }
  }
  return -1;
}

AnsiString TCustomSrcAutoCorrect::CaseAdjusted(const AnsiString& Found, const AnsiString& Correction) const {
  if (!options_.Contains(ascoMaintainCase)) return Correction;
  // Checked before the lower-case test, so "TEH" gives "THE", and a found text with no letters
  // also takes this branch.
  if (Found == AnsiUpperCase(Found)) return AnsiUpperCase(Correction);
  if (Found == AnsiLowerCase(Found)) return AnsiLowerCase(Correction);
  // Capitalised by the code page's case tables, so that Cyrillic words keep their capital too.
  if (Found == Capitalised(Found)) return Capitalised(Correction);
  return Correction;
}

bool TCustomSrcAutoCorrect::CorrectItemStart(AnsiString& Text, const AnsiString& Original, int& CaretColumn,
                                             const AnsiString& Correction) {
  if (!editor_ || editor_->ReadOnly()) return false;
  const bool caseSensitive = !options_.Contains(ascoIgnoreCase);
  bool corrected = false;
  int pos = FindWord(Text, Original, true, caseSensitive, 0);
  while (pos >= 0) {
    AnsiString found = Text.substr(static_cast<size_t>(pos), Original.size());
    AnsiString correction = CaseAdjusted(found, Correction);
    // Caret mode replaces once and returns; the first whole-word occurrence decides the letter
    // case.
    if (CaretColumn >= 0) {
      TBufferCoord caret = editor_->CaretXY();
      if (OnAutoCorrect.Assigned()) {
        TAutoCorrectAction action = aaCorrect;
        OnAutoCorrect(this, Original, correction, caret.Line, caret.Char, action);
        if (action == aaAbort) return false;
      }
      // Columns are 1-based with an exclusive end: "teh" typed in columns 1 to 3 with the caret at
      // 4 gives the range 1 to 4.
      int from = CaretColumn - static_cast<int>(Original.size());
      ReplaceLineRange(editor_, caret.Line, from, CaretColumn, correction);
      return true;
    }
    Text.replace(static_cast<size_t>(pos), Original.size(), correction);
    corrected = true;
    // The search resumes after the inserted text, so a correction that contains the original is
    // not matched again.
    pos = FindWord(Text, Original, true, caseSensitive, pos + static_cast<int>(correction.size()));
  }
  return corrected;
}

AnsiString TCustomSrcAutoCorrect::PrevWord() const {
  if (!editor_) return AnsiString();
  AnsiString line = editor_->LineText();
  // CaretX is 1-based, so end is the 0-based index just past the word.
  int end = editor_->CaretX() - 1;
  if (end < 0 || end > static_cast<int>(line.size())) return AnsiString();
  int start = end;
  while (start > 0 && !IsDelimiter(static_cast<unsigned char>(line[static_cast<size_t>(start - 1)]))) --start;
  return line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

AnsiString TCustomSrcAutoCorrect::Key(const AnsiString& S) const {
  return options_.Contains(ascoIgnoreCase) ? AnsiUpperCase(S) : S;
}

void TCustomSrcAutoCorrect::BuildIndex() {
  index_.clear();
  for (int i = 0; i < items_->Count(); ++i) {
    AnsiString original = SplitItem(items_->Get(i), true);
    // The word before the caret holds no blank or control character, so an original with one
    // (or an empty one) can never be it.
    bool single = !original.empty();
    for (char c : original)
      if (IsDelimiter(static_cast<unsigned char>(c))) single = false;
    // Keys are folded the same way as the lookup key, so case-insensitive lookups compare like
    // with like.
    if (single) index_[Key(original)].push_back(i);
  }
  indexValid_ = true;
}

void TCustomSrcAutoCorrect::EditorCommand(TObject*, bool AfterProcessing, bool& Handled, TSrcEditorCommand& Command,
                                          char& AChar, void*, void*) {
  // Runs only before the editor processes the command, so the word-ending character is not yet in
  // the line and the caret sits right after the word.
  if (!enabled_ || !editor_ || AfterProcessing || Handled) return;
  // Recorded for every command, before the word-end test, so a later click corrects the line last
  // worked on.
  prevLine_ = editor_->CaretY();
  // A character a key handler swallowed arrives as #0: nothing was typed, so no word ended.
  bool wordEnd = Command == ecLineBreak || Command == ecTab ||
                 (Command == ecChar && AChar != 0 && !wordChars_.Contains(static_cast<unsigned char>(AChar)));
  if (!wordEnd) return;
  AnsiString word = PrevWord();
  if (word.empty()) return;
  if (!indexValid_) BuildIndex();
  // The items whose original can be this word, in list order: the first that corrects wins,
  // exactly as walking the whole list would decide.
  auto it = index_.find(Key(word));
  if (it != index_.end()) {
    int caretColumn = editor_->CaretX();
    for (int i : it->second) {
      AnsiString item = items_->Get(i);
      if (CorrectItemStart(word, SplitItem(item, true), caretColumn, SplitItem(item, false))) break;
    }
  }
  // Fires for every looked-up word end, whether or not anything was replaced.
  CallEvent(OnCorrected, this);
}

void TCustomSrcAutoCorrect::AutoCorrectMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  if (!options_.Contains(ascoCorrectOnMouseDown) || !editor_ || !enabled_ || prevLine_ < 1) return;
  // prevLine_ is 1-based; if lines were deleted since, it may point past the end.
  if (prevLine_ > editor_->Lines()->Count()) return;
  const AnsiString original = editor_->Lines()->Get(prevLine_ - 1);
  AnsiString line = original;
  bool corrected = false;
  // Stops at the first item that changed the line, so later items are not applied in the same
  // click.
  for (int i = 0; i < items_->Count() && !corrected; ++i) {
    AnsiString item = items_->Get(i);
    // -1 selects line mode in CorrectItemStart.
    int noCaret = -1;
    corrected = CorrectItemStart(line, SplitItem(item, true), noCaret, SplitItem(item, false));
  }
  if (!corrected) return;
  if (OnAutoCorrect.Assigned()) {
    TAutoCorrectAction action = aaCorrect;
    OnAutoCorrect(this, original, line, editor_->CaretY(), 0, action);
    if (action == aaAbort) return;
  }
  // Through the undo list, so that the correction can be taken back and the records of earlier
  // edits of the line stay true to its text.
  TBufferCoord caret = editor_->CaretXY();
  // Columns 1 to length+1 cover the whole line.
  ReplaceLineRange(editor_, prevLine_, 1, static_cast<int>(original.size()) + 1, line);
  // The caret goes back to where it stood before the line was replaced.
  editor_->SetCaretXY(caret);
  CallEvent(OnCorrected, this);
}
