#include "editor/core/undo.h"

#include "editor/core/line_store.h"

void TSrcEditUndoItem::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TSrcEditUndoItem*>(Source)) {
    fChangeReason = s->fChangeReason;
    fChangeSelMode = s->fChangeSelMode;
    fChangeStartPos = s->fChangeStartPos;
    fChangeEndPos = s->fChangeEndPos;
    fChangeStr = s->fChangeStr;
    fChangeNumber = s->fChangeNumber;
    return;
  }
  TPersistent::Assign(Source);
}

TSrcEditUndoList::TSrcEditUndoList() = default;

TSrcEditUndoList::~TSrcEditUndoList() { OnAddedUndo = nullptr; }

void TSrcEditUndoList::IncNextChangeNumber() {
  ++fNextChangeNumber;
  if (fNextChangeNumber == 0) ++fNextChangeNumber;
}

void TSrcEditUndoList::AddChange(TSrcChangeReason AReason, const TBufferCoord& AStart,
                                 const TBufferCoord& AEnd, AnsiString ChangeText,
                                 TSrcSelectionMode SelMode) {
  if (fLockCount > 0) return;
  auto* item = new TSrcEditUndoItem;
  try {
    item->fChangeReason = AReason;
    item->fChangeSelMode = SelMode;
    item->fChangeStartPos = AStart;
    item->fChangeEndPos = AEnd;
    item->fChangeStr = std::move(ChangeText);
    if (fBlockChangeNumber != 0) {
      item->fChangeNumber = fBlockChangeNumber;
    } else {
      item->fChangeNumber = static_cast<uint32_t>(fNextChangeNumber);
      IncNextChangeNumber();
    }
  } catch (...) {
    delete item;
    throw;
  }
  PushItem(item);
}

bool TSrcEditUndoList::ExtendTyped(const TBufferCoord& At, int Length, const AnsiString& Replaced) {
  if (fLockCount > 0 || fBlockChangeNumber == 0 || fItems.empty() || Length <= 0) return false;
  TSrcEditUndoItem* insert = fItems.back().get();
  auto ownTyping = [&](const TSrcEditUndoItem* item, TSrcChangeReason reason) {
    return item->fChangeNumber == fBlockChangeNumber && item->fChangeReason == reason &&
           item->fChangeSelMode == smNormal && item->fChangeStartPos.Line == At.Line &&
           item->fChangeEndPos.Line == At.Line && item->fChangeStartPos.Char <= item->fChangeEndPos.Char;
  };
  if (!ownTyping(insert, rcInsert) || !insert->fChangeStr.empty() || insert->fChangeEndPos.Char != At.Char) return false;
  if (!Replaced.empty()) {
    // What the run overwrote lies, as it was, from where the run began: the deletion below the
    // insert holds it, and what this piece overwrites follows it.
    if (fItems.size() < 2) return false;
    TSrcEditUndoItem* deleted = fItems[fItems.size() - 2].get();
    if (!ownTyping(deleted, rcDeleteAfterCaret) || deleted->fChangeStartPos != insert->fChangeStartPos ||
        deleted->fChangeEndPos.Char - deleted->fChangeStartPos.Char != static_cast<int>(deleted->fChangeStr.size()))
      return false;
    deleted->fChangeStr += Replaced;
    deleted->fChangeEndPos.Char += static_cast<int>(Replaced.size());
  }
  insert->fChangeEndPos.Char += Length;
  return true;
}

void TSrcEditUndoList::PushItem(TSrcEditUndoItem* Item) {
  if (!Item) return;
  std::unique_ptr<TSrcEditUndoItem> owned(Item);
  // Trimming may free the item itself (a maximum of 0): take what is needed from it first.
  bool groupBreak = Item->fChangeReason == rcGroupBreak;
  // The mark first, so that the item never lies there without one.
  fStarts.push_back(1);
  try {
    fItems.push_back(std::move(owned));
  } catch (...) {
    fStarts.pop_back();
    throw;
  }
  StepsAfterPush();
  // Inside a block the step is not complete yet: the oldest steps go when it closes.
  if (fBlockCount == 0) EnsureMaxEntries();
  if (!groupBreak) CallEvent(OnAddedUndo, this);
}

TSrcEditUndoItem* TSrcEditUndoList::PopItem() {
  if (fItems.empty()) return nullptr;
  StepsBeforePop();
  fStarts.pop_back();
  TSrcEditUndoItem* item = fItems.back().release();
  fItems.pop_back();
  return item;
}

TSrcEditUndoItem* TSrcEditUndoList::PeekItem() const {
  return fItems.empty() ? nullptr : fItems.back().get();
}

TSrcChangeReason TSrcEditUndoList::LastChangeReason() const {
  return fItems.empty() ? rcNothing : fItems.back()->fChangeReason;
}

void TSrcEditUndoList::BeginBlock(uint32_t Number) {
  // A nested block goes on under the number of the outermost one.
  if (fBlockCount++ == 0) fBlockChangeNumber = Number != 0 ? Number : static_cast<uint32_t>(fNextChangeNumber);
}

void TSrcEditUndoList::EndBlock() {
  if (fBlockCount <= 0) return;
  --fBlockCount;
  if (fBlockCount == 0) {
    uint32_t closed = fBlockChangeNumber;
    fBlockChangeNumber = 0;
    IncNextChangeNumber();
    EnsureMaxEntries();
    if (!fItems.empty() && fItems.back()->fChangeNumber == closed) CallEvent(OnAddedUndo, this);
  }
}

// A break only parts changes: on an empty list, or on another break, there is nothing to part.
void TSrcEditUndoList::AddGroupBreak() {
  if (!fItems.empty() && LastChangeReason() != rcGroupBreak)
    AddChange(rcGroupBreak, TBufferCoord{0, 0}, TBufferCoord{0, 0}, AnsiString(), smNormal);
}

void TSrcEditUndoList::Clear() {
  size_t freed = fItems.size() * (sizeof(void*) + 1);
  for (const auto& item : fItems) freed += sizeof(TSrcEditUndoItem) + item->fChangeStr.capacity();
  decltype(fItems)().swap(fItems);
  decltype(fStarts)().swap(fStarts);
  ReleaseFreedMemory(freed);
  fSteps = 0;
  fFullUndoImposible = false;
}

// An undo step is every record of one change number, and nothing else: the records of one
// change number lie together, on top of each other, so a record begins a step exactly where
// the record above it has another number (or none is above it).
void TSrcEditUndoList::Recount() {
  const size_t n = fItems.size();
  fStarts.assign(n, 0);
  fSteps = 0;
  for (size_t i = 0; i < n; ++i) {
    fStarts[i] = i + 1 == n || fItems[i + 1]->fChangeNumber != fItems[i]->fChangeNumber;
    if (fStarts[i] && !IsBreak(i)) ++fSteps;
  }
}

// A record pushed on top begins a step; the record below it goes on into the new one when it
// carries the same number.
void TSrcEditUndoList::StepsAfterPush() {
  const size_t top = fItems.size() - 1;
  if (!IsBreak(top)) ++fSteps;
  if (top == 0) return;
  const size_t below = top - 1;
  if (fItems[below]->fChangeNumber != fItems[top]->fChangeNumber || !fStarts[below]) return;
  fStarts[below] = 0;
  if (!IsBreak(below)) --fSteps;
}

// Before the top record goes: the record below it begins a step from now on.
void TSrcEditUndoList::StepsBeforePop() {
  const size_t top = fItems.size() - 1;
  if (fStarts[top] && !IsBreak(top)) --fSteps;
  if (top == 0 || fStarts[top - 1]) return;
  fStarts[top - 1] = 1;
  if (!IsBreak(top - 1)) ++fSteps;
}

void TSrcEditUndoList::SetGroupUndo(bool Value) {
  if (Value == fGroupUndo) return;
  fGroupUndo = Value;
}

void TSrcEditUndoList::EnsureMaxEntries() {
  if (fSteps <= fMaxUndoActions || fItems.empty()) return;
  const size_t n = fItems.size();
  size_t cut = n;
  int steps = 0;
  if (fMaxUndoActions > 0) {
    // Whole steps go from the bottom, never a part of one: a step undone in part would leave
    // its text half changed. The newest step stays whole even when it alone holds more records
    // than any maximum (a replace-all of many hits).
    cut = 0;
    steps = fSteps;
    while (steps > fMaxUndoActions) {
      size_t top = cut;  // the top record of the oldest step left
      while (top < n && !fStarts[top]) ++top;
      if (top >= n - 1) break;
      if (!IsBreak(top)) --steps;
      cut = top + 1;
    }
    // A group break left at the bottom would be an Undo that changes nothing: it goes too.
    while (cut < n - 1 && IsBreak(cut)) ++cut;
    if (cut == 0) return;
  }
  // The text that was saved stays reachable only while the record on top at the save does, or
  // while the records above it do: when the cut ends exactly with that record, undoing every
  // record left leads back to the saved text, which the empty list then stands for.
  const bool atSave = InitialState();
  // Breaks between the cut and the change below it change no text.
  size_t below = cut;
  while (below > 0 && IsBreak(below - 1)) --below;
  const bool savedAtCut = fInitialChangeNumber != 0 && below > 0 &&
                          fItems[below - 1]->fChangeNumber == fInitialChangeNumber &&
                          (cut == n || fItems[cut]->fChangeNumber != fInitialChangeNumber);
  bool saveCut = fInitialChangeNumber == 0;
  for (size_t i = 0; i < cut && !saveCut; ++i) saveCut = fItems[i]->fChangeNumber == fInitialChangeNumber;
  fFullUndoImposible = true;
  fItems.erase(fItems.begin(), fItems.begin() + static_cast<std::ptrdiff_t>(cut));
  fStarts.erase(fStarts.begin(), fStarts.begin() + static_cast<std::ptrdiff_t>(cut));
  fSteps = steps;
  if (atSave)
    SetInitialState(true);
  else if (savedAtCut)
    fInitialChangeNumber = 0;
  else if (saveCut)
    fInitialChangeNumber = 0xFFFFFFFFu;
}

void TSrcEditUndoList::SetMaxUndoActions(int Value) {
  if (Value < 0) Value = 0;
  if (Value != fMaxUndoActions) {
    fMaxUndoActions = Value;
    EnsureMaxEntries();
  }
}

// The text a list stands for is that of its topmost change: group breaks above it change
// nothing, so they neither make nor unmake the saved state.
const TSrcEditUndoItem* TSrcEditUndoList::TopChange() const {
  for (size_t i = fItems.size(); i > 0; --i)
    if (!IsBreak(i - 1)) return fItems[i - 1].get();
  return nullptr;
}

bool TSrcEditUndoList::InitialState() const {
  const TSrcEditUndoItem* top = TopChange();
  return (top ? top->fChangeNumber : 0) == fInitialChangeNumber;
}

void TSrcEditUndoList::SetInitialState(bool Value) {
  if (Value) {
    const TSrcEditUndoItem* top = TopChange();
    fInitialChangeNumber = top ? top->fChangeNumber : 0;
  } else if (InitialState()) {
    fInitialChangeNumber = 0xFFFFFFFFu;
  }
}

void TSrcEditUndoList::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TSrcEditUndoList*>(Source)) {
    Clear();
    for (auto& it : s->fItems) {
      auto copy = std::make_unique<TSrcEditUndoItem>();
      copy->Assign(it.get());
      fItems.push_back(std::move(copy));
    }
    fBlockChangeNumber = s->fBlockChangeNumber;
    fBlockCount = s->fBlockCount;
    fFullUndoImposible = s->fFullUndoImposible;
    fLockCount = s->fLockCount;
    fMaxUndoActions = s->fMaxUndoActions;
    fNextChangeNumber = s->fNextChangeNumber;
    fGroupUndo = s->fGroupUndo;
    Recount();
    return;
  }
  TPersistent::Assign(Source);
}
