#include "app/shared_lines.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/classes.h"

namespace {

using TLines = std::vector<AnsiString>;

TLines SplitLines(const AnsiString& Text) {
  TStringList list;
  list.SetText(Text);
  TLines lines;
  lines.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

// Beyond this many cells the middle of two texts (what differs after their common beginning and
// end) is not compared line by line: it is taken as changed whole, which loses nothing.
constexpr size_t kMaxCompared = 4'000'000;

// For each line of A, the line of B it is matched with (-1: none): a longest common
// subsequence, increasing in both.
std::vector<long> Matching(const TLines& A, const TLines& B) {
  std::vector<long> m(A.size(), -1);
  size_t head = 0;
  while (head < A.size() && head < B.size() && A[head] == B[head]) {
    m[head] = static_cast<long>(head);
    ++head;
  }
  size_t tail = 0;
  while (tail < A.size() - head && tail < B.size() - head && A[A.size() - 1 - tail] == B[B.size() - 1 - tail]) {
    m[A.size() - 1 - tail] = static_cast<long>(B.size() - 1 - tail);
    ++tail;
  }
  const size_t n = A.size() - head - tail, k = B.size() - head - tail;
  if (n == 0 || k == 0 || n > kMaxCompared / k) return m;
  // len[i][j]: the longest common subsequence of A's middle from i and B's middle from j (no
  // longer than the shorter middle, which the cell limit keeps below 2,001).
  std::vector<uint16_t> len((n + 1) * (k + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint16_t& { return len[i * (k + 1) + j]; };
  for (size_t i = n; i-- > 0;)
    for (size_t j = k; j-- > 0;)
      at(i, j) = A[head + i] == B[head + j] ? static_cast<uint16_t>(at(i + 1, j + 1) + 1)
                                            : std::max(at(i + 1, j), at(i, j + 1));
  for (size_t i = 0, j = 0; i < n && j < k;) {
    if (A[head + i] == B[head + j]) {
      m[head + i] = static_cast<long>(head + j);
      ++i, ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  return m;
}

// A side's change to the base: the base lines [Begin, End) it took out (none for an insertion)
// and the lines it put in their place, before base line End.
struct THunk {
  size_t Begin, End;
  TLines Lines;
  bool operator==(const THunk& h) const { return Begin == h.Begin && End == h.End && Lines == h.Lines; }
};

// The side's changes to the base, in order, from the base lines matched with its lines.
std::vector<THunk> Hunks(const TLines& Base, const std::vector<long>& ToSide, const TLines& Side) {
  std::vector<THunk> hunks;
  size_t i = 0, side = 0;
  for (;;) {
    size_t j = i;
    while (j < Base.size() && ToSide[j] < 0) ++j;
    const size_t sideEnd = j < Base.size() ? static_cast<size_t>(ToSide[j]) : Side.size();
    if (j > i || sideEnd > side)
      hunks.push_back({i, j, TLines(Side.begin() + static_cast<long>(side), Side.begin() + static_cast<long>(sideEnd))});
    if (j == Base.size()) break;
    side = sideEnd + 1, i = j + 1;
  }
  return hunks;
}

// Whether two changes of different sides cannot both be made: they rewrite a base line in
// common (two deletions can both be made), or insert at the same place, or one inserts inside
// lines the other rewrote. An insertion beside or inside lines that were only deleted is kept.
bool Clash(const THunk& A, const THunk& B) {
  const bool aInserts = A.Begin == A.End, bInserts = B.Begin == B.End;
  if (aInserts && bInserts) return A.Begin == B.Begin;
  if (aInserts) return B.Begin < A.Begin && A.Begin < B.End && !B.Lines.empty();
  if (bInserts) return A.Begin < B.Begin && B.Begin < A.End && !A.Lines.empty();
  return A.Begin < B.End && B.Begin < A.End && !(A.Lines.empty() && B.Lines.empty());
}

// Base lines [Begin, End) with the changes made to them: at each place the insertions first,
// then the lines put in place of the base lines there, then the base line unless taken out.
void Apply(const TLines& Base, size_t Begin, size_t End, std::vector<const THunk*> Changes, TLines& Out) {
  std::stable_sort(Changes.begin(), Changes.end(), [](const THunk* a, const THunk* b) {
    return a->Begin != b->Begin ? a->Begin < b->Begin : a->End < b->End;
  });
  size_t c = 0, takenOutTo = Begin;
  for (size_t p = Begin; p <= End; ++p) {
    for (; c < Changes.size() && Changes[c]->Begin == p; ++c) {
      Out.insert(Out.end(), Changes[c]->Lines.begin(), Changes[c]->Lines.end());
      takenOutTo = std::max(takenOutTo, Changes[c]->End);
    }
    if (p < End && p >= takenOutTo) Out.push_back(Base[p]);
  }
}

}  // namespace

AnsiString MergedLines(const AnsiString* Base, const AnsiString& Own, const AnsiString& Theirs,
                       const AnsiString& Heading) {
  const TLines own = SplitLines(Own), theirs = SplitLines(Theirs);
  TLines base;
  std::vector<long> toOwn, toTheirs;  // each base line's line in own and in theirs (-1: none)
  if (Base) {
    base = SplitLines(*Base);
    toOwn = Matching(base, own);
    toTheirs = Matching(base, theirs);
  } else {
    // The lines both hold, in order, are taken for what both started from.
    const std::vector<long> m = Matching(own, theirs);
    for (size_t i = 0; i < own.size(); ++i) {
      if (m[i] < 0) continue;
      base.push_back(own[i]);
      toOwn.push_back(static_cast<long>(i));
      toTheirs.push_back(m[i]);
    }
  }
  // Each side's changes, taken in groups of those that touch or overlap: a group that only one
  // side changed, or where both sides' changes can all be made, takes them all; where they
  // clash, this window's lines stay and the other's follow.
  const std::vector<THunk> ownHunks = Hunks(base, toOwn, own);
  std::vector<THunk> theirHunks = Hunks(base, toTheirs, theirs);
  // Where the lines at each place of the base begin in theirs.
  std::vector<size_t> inTheirs(base.size() + 1);
  for (size_t p = 0, line = 0, h = 0, takenOutTo = 0; p <= base.size(); ++p) {
    inTheirs[p] = line;
    for (; h < theirHunks.size() && theirHunks[h].Begin == p; ++h) {
      line += theirHunks[h].Lines.size();
      takenOutTo = theirHunks[h].End;
    }
    if (p >= takenOutTo) ++line;
  }
  // A change both made is made once; the other side's lines that follow a clash keep it.
  const std::vector<THunk> allTheirs = theirHunks;
  theirHunks.erase(std::remove_if(theirHunks.begin(), theirHunks.end(),
                                  [&](const THunk& h) {
                                    return std::find(ownHunks.begin(), ownHunks.end(), h) != ownHunks.end();
                                  }),
                   theirHunks.end());
  TLines merged, followed;
  size_t followedFrom = 0;  // where in theirs the lines that follow begin
  size_t b = 0, oi = 0, ti = 0;
  while (oi < ownHunks.size() || ti < theirHunks.size()) {
    // The next group: the first change, and every change that begins within or just after it.
    std::vector<const THunk*> ownGroup, theirGroup;
    const size_t begin = std::min(oi < ownHunks.size() ? ownHunks[oi].Begin : base.size(),
                                  ti < theirHunks.size() ? theirHunks[ti].Begin : base.size());
    size_t end = begin;
    for (bool grew = true; grew;) {
      grew = false;
      if (oi < ownHunks.size() && ownHunks[oi].Begin <= end) {
        ownGroup.push_back(&ownHunks[oi++]);
        end = std::max(end, ownGroup.back()->End);
        grew = true;
      }
      if (ti < theirHunks.size() && theirHunks[ti].Begin <= end) {
        theirGroup.push_back(&theirHunks[ti++]);
        end = std::max(end, theirGroup.back()->End);
        grew = true;
      }
    }
    Apply(base, b, begin, {}, merged);
    bool clash = false;
    for (const THunk* o : ownGroup)
      for (const THunk* t : theirGroup) clash = clash || Clash(*o, *t);
    if (!clash) {
      std::vector<const THunk*> all = ownGroup;
      all.insert(all.end(), theirGroup.begin(), theirGroup.end());
      Apply(base, begin, end, all, merged);
    } else {
      const size_t ownFrom = merged.size();
      Apply(base, begin, end, ownGroup, merged);
      std::vector<const THunk*> theirChanges;
      for (const THunk& h : allTheirs)
        if (begin <= h.Begin && h.Begin <= end) theirChanges.push_back(&h);
      TLines theirsHere;
      Apply(base, begin, end, theirChanges, theirsHere);
      if (!std::equal(merged.begin() + static_cast<long>(ownFrom), merged.end(), theirsHere.begin(), theirsHere.end())) {
        if (followed.empty()) followedFrom = inTheirs[begin];
        followed.insert(followed.end(), theirsHere.begin(), theirsHere.end());
      }
    }
    b = end;
  }
  Apply(base, b, base.size(), {}, merged);
  if (!followed.empty()) {
    // A heading goes before them unless they are under one already: they begin with it, or they
    // lie below one in the file and the merged text has one (they follow it there too).
    auto hasHeading = [&](const TLines& lines, size_t end) {
      return std::find(lines.begin(), lines.begin() + static_cast<long>(end), Heading) != lines.begin() + static_cast<long>(end);
    };
    const bool under = followed.front() == Heading || (hasHeading(theirs, followedFrom) && hasHeading(merged, merged.size()));
    if (!Heading.empty() && !under) merged.push_back(Heading);
    merged.insert(merged.end(), followed.begin(), followed.end());
  }
  AnsiString text;
  for (const AnsiString& line : merged) text += line + "\r\n";
  return text;
}
