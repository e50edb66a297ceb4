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

bool SameLines(const TLines& A, size_t a0, size_t a1, const TLines& B, size_t b0, size_t b1) {
  return a1 - a0 == b1 - b0 && std::equal(A.begin() + static_cast<long>(a0), A.begin() + static_cast<long>(a1),
                                          B.begin() + static_cast<long>(b0));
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
  // Stretches between the base lines that both sides kept: each is taken from the side that
  // changed it; where both did, differently, this window's lines stay and the other's follow.
  TLines merged, followed;
  size_t followedFrom = 0;  // where in theirs the lines that follow begin
  size_t b = 0, o = 0, t = 0;
  for (;;) {
    size_t k = b;
    while (k < base.size() && (toOwn[k] < 0 || toTheirs[k] < 0)) ++k;
    const size_t oe = k < base.size() ? static_cast<size_t>(toOwn[k]) : own.size();
    const size_t te = k < base.size() ? static_cast<size_t>(toTheirs[k]) : theirs.size();
    if (SameLines(own, o, oe, base, b, k)) {
      merged.insert(merged.end(), theirs.begin() + static_cast<long>(t), theirs.begin() + static_cast<long>(te));
    } else {
      merged.insert(merged.end(), own.begin() + static_cast<long>(o), own.begin() + static_cast<long>(oe));
      if (!SameLines(theirs, t, te, base, b, k) && !SameLines(theirs, t, te, own, o, oe)) {
        if (followed.empty()) followedFrom = t;
        followed.insert(followed.end(), theirs.begin() + static_cast<long>(t), theirs.begin() + static_cast<long>(te));
      }
    }
    if (k == base.size()) break;
    merged.push_back(own[oe]);
    b = k + 1, o = oe + 1, t = te + 1;
  }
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
