// Differential test: generated patterns of the syntax shared with PCRE2 (literals, classes,
// anchors, boundaries, alternation, greedy and lazy repeats, groups, back-references), matched
// from every offset of generated inputs; position, length and every group must agree.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <random>

#include "tests/editor-services/regex/regex_helpers.h"

namespace {

// A generated fragment's text and what the generator knows about it: neverEmpty holds when every
// match of the fragment takes at least one character, and assertion marks a fragment that must
// stay unquantified.
struct Generated {
  std::string text;
  // Decides which repeats may wrap the fragment: only never-empty ones get *, +, {n,m} or {n,}, so
  // no loop can repeat an empty match.
  bool neverEmpty = false;
  bool assertion = false;  // anchors and boundaries take no quantifier
};

// Builds patterns by recursive descent: alternation of sequences, of pieces, of atoms. Group
// nesting stops at depth 3, and there are at most 9 groups, so back-references stay the single
// digits \1 to \9.
class PatternGenerator {
public:
  explicit PatternGenerator(uint32_t seed) : rng_(seed) {}

  // Resets the group count and the closed-group list, so back-references only name groups of the
  // pattern being built.
  std::string Pattern() {
    groups_ = 0;
    closedNonEmpty_.clear();
    return Alternation(0).text;
  }

private:
  // Uniform in [0, n-1]; n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  Generated Alternation(int depth) {
    Generated g = Sequence(depth);
    // Each extra branch comes with chance 1/5. The alternation is never empty only if every branch
    // is never empty.
    while (depth < 3 && Pick(5) == 0) {
      Generated more = Sequence(depth);
      g.text += "|" + more.text;
      g.neverEmpty = g.neverEmpty && more.neverEmpty;
    }
    return g;
  }

  // 1 to 4 pieces; the sequence is never empty as soon as one piece is.
  Generated Sequence(int depth) {
    Generated g;
    int n = 1 + Pick(4);
    for (int i = 0; i < n; ++i) {
      Generated p = Piece(depth);
      g.text += p.text;
      g.neverEmpty = g.neverEmpty || p.neverEmpty;
    }
    return g;
  }

  // Half the q values leave the atom bare, and assertions are never quantified. A repeat whose
  // condition fails (q 0, 1, 3 or 4 on an atom that may be empty) falls through to the bare atom.
  // Only ? applies to any atom.
  Generated Piece(int depth) {
    Generated a = Atom(depth);
    int q = Pick(10);
    if (q >= 5 || a.assertion) return a;
    const char* lazy = Pick(3) == 0 ? "?" : "";
    if (q == 0 && a.neverEmpty) return {a.text + "*" + lazy, false};
    if (q == 1 && a.neverEmpty) return {a.text + "+" + lazy, true};
    if (q == 2) return {a.text + "?" + lazy, false};
    if (q == 3 && a.neverEmpty) {
      // Example: lo = 0 and Pick(3) = 2 give "{0,2}", which may match nothing, so neverEmpty is lo
      // > 0, false here.
      int lo = Pick(3), hi = lo + Pick(3);
      return {a.text + "{" + std::to_string(lo) + "," + std::to_string(hi) + "}" + lazy, lo > 0};
    }
    if (q == 4 && a.neverEmpty) {
      // lo is 1 or 2, giving "{2,}" or "{2}" for instance; either one consumes at least once.
      int lo = 1 + Pick(2);
      return {a.text + "{" + std::to_string(lo) + (Pick(2) ? ",}" : "}") + lazy, true};
    }
    return a;
  }

  Generated Atom(int depth) {
    // Out of 20: 0-6 a literal, 7 a dot, 8 a class, 9 an escape, 10 an anchor, 11 a
    // back-reference, 12-19 a group. When a back-reference or group is not allowed, the final line
    // gives a literal instead.
    int k = Pick(20);
    if (k < 7) return {std::string(1, "abc"[Pick(3)]), true};
    if (k == 7) return {".", true};
    if (k == 8) {
      // "[]a]" lists ']' first, where it is a member of the class rather than its end.
      static const char* classes[] = {"[ab]", "[^a]", "[a-c]", "[b-c_]", "[^bc ]", "[a\\d]", "[]a]"};
      return {classes[Pick(7)], true};
    }
    if (k == 9) {
      static const char* escapes[] = {"\\d", "\\w", "\\s", "\\W", "\\D", "\\S"};
      return {escapes[Pick(6)], true};
    }
    if (k == 10) {
      static const char* anchors[] = {"^", "$", "\\b", "\\B"};
      return {anchors[Pick(4)], false, true};
    }
    // Only groups already closed and never empty are referred to, so a reference never points at a
    // group still open around it.
    if (k == 11 && !closedNonEmpty_.empty()) {
      int n = closedNonEmpty_[Pick(static_cast<int>(closedNonEmpty_.size()))];
      return {"\\" + std::to_string(n), true};
    }
    if (k >= 12 && depth < 3 && groups_ < 9) {
      // The number is taken before the inner pattern is built, so groups are numbered by their
      // opening parenthesis, as PCRE2 numbers them.
      int n = ++groups_;
      Generated inner = Alternation(depth + 1);
      if (inner.neverEmpty) closedNonEmpty_.push_back(n);
      return {"(" + inner.text + ")", inner.neverEmpty};
    }
    return {std::string(1, "abc"[Pick(3)]), true};
  }

  std::mt19937 rng_;
  int groups_ = 0;
  std::vector<int> closedNonEmpty_;
};

std::string RandomInput(std::mt19937& rng, const std::string& alphabet, int maxLen) {
  // Length is uniform in [0, maxLen], so the empty input is included. Letters repeated in an
  // alphabet are picked more often.
  int len = std::uniform_int_distribution<int>(0, maxLen)(rng);
  std::string s;
  for (int i = 0; i < len; ++i)
    s += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
  return s;
}

// Frees the compiled PCRE2 pattern and its match data however the test leaves the scope.
struct PcreHolder {
  pcre2_code* code;
  pcre2_match_data* md;
  ~PcreHolder() {
    pcre2_match_data_free(md);
    pcre2_code_free(code);
  }
};

struct Variant {
  const char* name;
  uint32_t seed;
  bool caseless;
  // When false, s is on instead (PCRE2_DOTALL).
  bool multiline;  // m on and s off
  const char* alphabet;
  int maxInput = 12;  // longest input
};

void RunVariant(const Variant& v, int patterns, int inputsPerPattern) {
  PatternGenerator gen(v.seed);
  // A second generator for the inputs, seeded from the same seed, so each variant replays exactly.
  std::mt19937 rng(v.seed * 7 + 1);
  // Without m, $ matches only at the very end of the input, not before a final line break.
  uint32_t options = PCRE2_DOLLAR_ENDONLY;
  if (v.caseless) options |= PCRE2_CASELESS;
  if (v.multiline)
    options |= PCRE2_MULTILINE;
  else
    options |= PCRE2_DOTALL;
  int compared = 0, matched = 0;
  for (int i = 0; i < patterns; ++i) {
    const std::string pattern = gen.Pattern();
    int errcode = 0;
    PCRE2_SIZE erroffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                                     options, &errcode, &erroffset, nullptr);
    // A failed ASSERT returns from RunVariant. Here no holder exists yet, and code is null.
    ASSERT_NE(code, nullptr) << "PCRE2 rejects " << pattern;
    uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    // Sized from the pattern to hold the whole match and every group.
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    // Frees code and md on every return, including the ASSERT returns below.
    PcreHolder holder{code, md};

    TRegexProbe re;
    // Modifiers are set before SetExpression, mirroring the options given to pcre2_compile.
    re.SetModifier(rmI, v.caseless);
    re.SetModifier(rmM, v.multiline);
    re.SetModifier(rmS, !v.multiline);
    re.SetExpression(pattern);
    for (int j = 0; j < inputsPerPattern; ++j) {
      std::string input = RandomInput(rng, v.alphabet, v.maxInput);
      // PCRE2 sees no line start after a final line break; this engine does. Keep clear of it.
      if (!input.empty() && input.back() == '\n') input += 'a';
      // The first offset compared calls Exec, which takes the input. Later offsets reuse it
      // through ExecPrim. If offset 0 was skipped by a PCRE2 match limit, Exec runs and ExecPrim
      // then restarts at the right offset.
      bool stored = false;
      for (size_t offset = 0; offset <= input.size(); ++offset) {
        int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(input.c_str()), input.size(),
                             offset, 0, md, nullptr);
        if (rc == PCRE2_ERROR_MATCHLIMIT) continue;  // a search both may give up
        ASSERT_TRUE(rc > 0 || rc == PCRE2_ERROR_NOMATCH) << pattern << " rc " << rc;
        bool ours;
        try {
          if (!stored) {
            stored = true;
            ours = re.Exec(input);
            // ExecPrim positions are 1-based: PCRE2 offset 3 becomes ExecPrim(4).
            if (offset != 0) ours = re.ExecPrim(static_cast<int>(offset) + 1);
          } else {
            ours = re.ExecPrim(static_cast<int>(offset) + 1);
          }
        } catch (const ERegexEngine& e) {
          ASSERT_EQ(e.ErrorId, reeMatchLimitExceeded) << pattern;
          continue;
        }
        ++compared;
        ASSERT_EQ(ours, rc > 0) << v.name << " /" << pattern << "/ on \"" << input << "\" from "
                                << offset;
        if (!ours) continue;
        ++matched;
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        // Group 0 is the whole match. rc is one more than the highest group set, so higher groups,
        // and groups PCRE2 marks unset, must read -1. Example: with (a)|(b) on "a", rc is 2 and
        // group 2 must give -1.
        for (uint32_t g = 0; g <= captures; ++g) {
          int pos = -1, len = -1;
          if (g < static_cast<uint32_t>(rc) && ov[2 * g] != PCRE2_UNSET) {
            // Converts the 0-based offset to the engine's 1-based position.
            pos = static_cast<int>(ov[2 * g]) + 1;
            len = static_cast<int>(ov[2 * g + 1] - ov[2 * g]);
          }
          ASSERT_EQ(re.MatchPos(static_cast<int>(g)), pos)
              << v.name << " /" << pattern << "/ on \"" << input << "\" from " << offset
              << " group " << g;
          ASSERT_EQ(re.MatchLen(static_cast<int>(g)), len)
              << v.name << " /" << pattern << "/ on \"" << input << "\" from " << offset
              << " group " << g;
        }
      }
    }
  }
  // The generator must give a useful mix of matches and failures.
  EXPECT_GT(matched, compared / 10) << v.name;
  // Fails if every comparison matched, as it does if 10 percent or fewer matched.
  EXPECT_LT(matched, compared) << v.name;
}

TEST(RegexDifferential, DefaultModifiersAgainstPcre2) {
  // Repeating 'a' and 'b' in the alphabet weights the input toward the pattern's literals.
  RunVariant({"default", 20261208, false, false, "abcab c1_"}, 400, 6);
}

TEST(RegexDifferential, CaseInsensitiveAgainstPcre2) {
  RunVariant({"caseless", 4242, true, false, "abcABC _"}, 200, 6);
}

TEST(RegexDifferential, MultiLineAgainstPcre2) {
  RunVariant({"multiline", 777, false, true, "abc\nab\n "}, 200, 6);
}

// Longer inputs give leading repeats long runs to skip and repeats many counts to filter.
TEST(RegexDifferential, LongerInputsAgainstPcre2) {
  // maxInput is raised from 12 to 60.
  RunVariant({"longer", 9001, false, false, "aabbc  1_", 60}, 150, 3);
  RunVariant({"longer multiline", 3003, false, true, "aab\nbc ", 60}, 100, 3);
}

// Fixed cases around the sharper corners, compared the same way.
TEST(RegexDifferential, HandPickedPatterns) {
  // Matched only from offset 0, with the engine's default modifiers against DOTALL and
  // DOLLAR_ENDONLY. Only group positions are compared, not their lengths.
  const char* patterns[] = {"(a|ab)(c|bcd)(d*)", "(a+)+b", "((a)|b)+", "(a|b)*?b", "a{0,}?b",
                            "(ab|a)(bc|c)?", "\\b(\\w+)\\s+\\1\\b", "(a*?)(b+?)c", "(.)\\1{2,}",
                            "^(a|b)*$", "(a)|(b)|(c)", "x(a(b)?)+y"};
  const char* inputs[] = {"abcd", "aaab", "abab", "aab", "bb", "abc", "the the cat", "aabbc",
                          "xaaay", "abba", "c", "xababay", "xaby"};
  for (const char* pattern : patterns) {
    int errcode;
    PCRE2_SIZE erroffset;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                     PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &errcode, &erroffset,
                                     nullptr);
    ASSERT_NE(code, nullptr);
    uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    PcreHolder holder{code, md};
    TRegexEngine re;
    re.SetExpression(pattern);
    for (const char* input : inputs) {
      std::string in(input);
      int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(in.c_str()), in.size(), 0, 0, md,
                           nullptr);
      ASSERT_EQ(re.Exec(in), rc > 0) << pattern << " on " << in;
      if (rc <= 0) continue;
      PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
      for (uint32_t g = 0; g <= captures; ++g) {
        int pos = -1;
        if (g < static_cast<uint32_t>(rc) && ov[2 * g] != PCRE2_UNSET) pos = static_cast<int>(ov[2 * g]) + 1;
        EXPECT_EQ(re.MatchPos(static_cast<int>(g)), pos) << pattern << " on " << in << " group " << g;
      }
    }
  }
}

}  // namespace
