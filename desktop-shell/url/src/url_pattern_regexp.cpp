// URL Pattern: its regular expressions. The standard compiles them as ECMAScript expressions with
// the "v" flag; here each one is parsed by that grammar and written out in PCRE2 syntax, so that
// what PCRE2 matches is what an ECMAScript engine would match. Character classes become
// explicit code point sets (which is how class set operations and case folding are done), and
// the escapes, dot and anchors whose meaning differs between the two dialects are spelled out.
#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>

#include "url_pattern_internal.h"

namespace vumak::url::pattern {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

// A set of code points as sorted, disjoint, non-adjacent closed ranges.
using Ranges = std::vector<std::pair<char32_t, char32_t>>;

// Puts ranges in the form the other set functions rely on. Overlapping and touching ranges merge:
// 1-3 and 4-6 become 1-6. Adding one to an upper bound cannot wrap, since code points are far
// below the 32-bit limit.
void normalize(Ranges& r) {
  std::sort(r.begin(), r.end());
  Ranges out;
  for (const auto& [lo, hi] : r) {
    if (!out.empty() && lo <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, hi);
    } else {
      out.emplace_back(lo, hi);
    }
  }
  r = std::move(out);
}

Ranges unite(Ranges a, const Ranges& b) {
  a.insert(a.end(), b.begin(), b.end());
  normalize(a);
  return a;
}

// Collects the gaps between the ranges, so the input must be normalized. For a-z the result is
// 0-0x60 and 0x7B-0x10FFFF.
Ranges complement(const Ranges& a) {
  Ranges out;
  char32_t next = 0;
  for (const auto& [lo, hi] : a) {
    if (lo > next) out.emplace_back(next, lo - 1);
    next = hi + 1;
  }
  // When the last range reaches the maximum, the next start would lie beyond it and no final gap
  // exists.
  if (a.empty() || a.back().second < kMaxCodePoint) out.emplace_back(next, kMaxCodePoint);
  return out;
}

// Walks both lists once, side by side. Normalized inputs give a normalized result, so no sort
// follows.
Ranges intersect(const Ranges& a, const Ranges& b) {
  Ranges out;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t lo = std::max(a[i].first, b[j].first);
    const char32_t hi = std::min(a[i].second, b[j].second);
    if (lo <= hi) out.emplace_back(lo, hi);
    // The range that ends first cannot overlap anything further along the other list, so that one
    // is dropped.
    if (a[i].second < b[j].second) {
      ++i;
    } else {
      ++j;
    }
  }
  return out;
}

Ranges subtract(const Ranges& a, const Ranges& b) { return intersect(a, complement(b)); }

// Simple folding maps one code point to one code point, so a folded class still matches a single
// character.
char32_t simple_case_fold(char32_t cp) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

// The code points that simple case folding changes; computed once.
const Ranges& changed_by_case_folding() {
  static const Ranges set = [] {
    Ranges r;
    for (char32_t cp = 0; cp <= kMaxCodePoint; ++cp) {
      if (simple_case_fold(cp) != cp) r.emplace_back(cp, cp);
    }
    normalize(r);
    return r;
  }();
  return set;
}

// A character class of the "v" flag: code points and strings of other lengths than one.
struct ClassSet {
  Ranges chars;
  std::vector<std::u32string> strings;  // sorted and unique
  // Follows from how the class is written and not from what it holds: an intersection can end up
  // without strings and still have this set, which forbids negating it.
  bool may_contain_strings = false;     // the grammar's static MayContainStrings
};

// A string of one code point counts as a character and goes to the chars; the empty string stays
// among the strings, where it makes the class nullable.
void add_string(ClassSet& set, std::u32string s) {
  if (s.size() == 1) {
    set.chars.emplace_back(s[0], s[0]);
    normalize(set.chars);
    return;
  }
  auto it = std::lower_bound(set.strings.begin(), set.strings.end(), s);
  if (it == set.strings.end() || *it != s) set.strings.insert(it, std::move(s));
}

// An ICU set lists its items as ranges, reported with length zero, and as strings. Passing null
// for the strings drops them.
Ranges to_ranges(const USet* uset, std::vector<std::u32string>* strings) {
  Ranges r;
  const int32_t items = uset_getItemCount(uset);
  for (int32_t i = 0; i < items; ++i) {
    UChar32 start = 0, end = 0;
    std::array<UChar, 64> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uset_getItem(uset, i, &start, &end, buffer.data(),
                                        static_cast<int32_t>(buffer.size()), &status);
    if (U_FAILURE(status)) continue;
    if (length == 0) {
      r.emplace_back(static_cast<char32_t>(start), static_cast<char32_t>(end));
    } else if (strings != nullptr) {
      std::u32string s;
      // ICU hands out UTF-16, and U16_NEXT advances the index itself, by two units for a surrogate
      // pair; hence the loop has no increment.
      for (int32_t k = 0; k < length;) {
        UChar32 c = 0;
        U16_NEXT(buffer.data(), k, length, c);
        s.push_back(static_cast<char32_t>(c));
      }
      strings->push_back(std::move(s));
    }
  }
  normalize(r);
  return r;
}

// The binary properties and properties of strings that ECMAScript accepts in \p{...}, by their
// long and short names.
struct BinaryProperty {
  std::string_view name;
  // Empty when there is no short name; the lookup skips empty aliases so that they cannot match an
  // empty name.
  std::string_view alias;
  UProperty property;
};
constexpr BinaryProperty kBinaryProperties[] = {
    {"ASCII_Hex_Digit", "AHex", UCHAR_ASCII_HEX_DIGIT},
    {"Alphabetic", "Alpha", UCHAR_ALPHABETIC},
    {"Bidi_Control", "Bidi_C", UCHAR_BIDI_CONTROL},
    {"Bidi_Mirrored", "Bidi_M", UCHAR_BIDI_MIRRORED},
    {"Case_Ignorable", "CI", UCHAR_CASE_IGNORABLE},
    {"Cased", "", UCHAR_CASED},
    {"Changes_When_Casefolded", "CWCF", UCHAR_CHANGES_WHEN_CASEFOLDED},
    {"Changes_When_Casemapped", "CWCM", UCHAR_CHANGES_WHEN_CASEMAPPED},
    {"Changes_When_Lowercased", "CWL", UCHAR_CHANGES_WHEN_LOWERCASED},
    {"Changes_When_NFKC_Casefolded", "CWKCF", UCHAR_CHANGES_WHEN_NFKC_CASEFOLDED},
    {"Changes_When_Titlecased", "CWT", UCHAR_CHANGES_WHEN_TITLECASED},
    {"Changes_When_Uppercased", "CWU", UCHAR_CHANGES_WHEN_UPPERCASED},
    {"Dash", "", UCHAR_DASH},
    {"Default_Ignorable_Code_Point", "DI", UCHAR_DEFAULT_IGNORABLE_CODE_POINT},
    {"Deprecated", "Dep", UCHAR_DEPRECATED},
    {"Diacritic", "Dia", UCHAR_DIACRITIC},
    {"Emoji", "", UCHAR_EMOJI},
    {"Emoji_Component", "EComp", UCHAR_EMOJI_COMPONENT},
    {"Emoji_Modifier", "EMod", UCHAR_EMOJI_MODIFIER},
    {"Emoji_Modifier_Base", "EBase", UCHAR_EMOJI_MODIFIER_BASE},
    {"Emoji_Presentation", "EPres", UCHAR_EMOJI_PRESENTATION},
    {"Extended_Pictographic", "ExtPict", UCHAR_EXTENDED_PICTOGRAPHIC},
    {"Extender", "Ext", UCHAR_EXTENDER},
    {"Grapheme_Base", "Gr_Base", UCHAR_GRAPHEME_BASE},
    {"Grapheme_Extend", "Gr_Ext", UCHAR_GRAPHEME_EXTEND},
    {"Hex_Digit", "Hex", UCHAR_HEX_DIGIT},
    {"IDS_Binary_Operator", "IDSB", UCHAR_IDS_BINARY_OPERATOR},
    {"IDS_Trinary_Operator", "IDST", UCHAR_IDS_TRINARY_OPERATOR},
    {"ID_Continue", "IDC", UCHAR_ID_CONTINUE},
    {"ID_Start", "IDS", UCHAR_ID_START},
    {"Ideographic", "Ideo", UCHAR_IDEOGRAPHIC},
    {"Join_Control", "Join_C", UCHAR_JOIN_CONTROL},
    {"Logical_Order_Exception", "LOE", UCHAR_LOGICAL_ORDER_EXCEPTION},
    {"Lowercase", "Lower", UCHAR_LOWERCASE},
    {"Math", "", UCHAR_MATH},
    {"Noncharacter_Code_Point", "NChar", UCHAR_NONCHARACTER_CODE_POINT},
    {"Pattern_Syntax", "Pat_Syn", UCHAR_PATTERN_SYNTAX},
    {"Pattern_White_Space", "Pat_WS", UCHAR_PATTERN_WHITE_SPACE},
    {"Quotation_Mark", "QMark", UCHAR_QUOTATION_MARK},
    {"Radical", "", UCHAR_RADICAL},
    {"Regional_Indicator", "RI", UCHAR_REGIONAL_INDICATOR},
    {"Sentence_Terminal", "STerm", UCHAR_S_TERM},
    {"Soft_Dotted", "SD", UCHAR_SOFT_DOTTED},
    {"Terminal_Punctuation", "Term", UCHAR_TERMINAL_PUNCTUATION},
    {"Unified_Ideograph", "UIdeo", UCHAR_UNIFIED_IDEOGRAPH},
    {"Uppercase", "Upper", UCHAR_UPPERCASE},
    {"Variation_Selector", "VS", UCHAR_VARIATION_SELECTOR},
    {"White_Space", "space", UCHAR_WHITE_SPACE},
    {"XID_Continue", "XIDC", UCHAR_XID_CONTINUE},
    {"XID_Start", "XIDS", UCHAR_XID_START},
    // Properties of strings, "v" flag only.
    {"Basic_Emoji", "", UCHAR_BASIC_EMOJI},
    {"Emoji_Keycap_Sequence", "", UCHAR_EMOJI_KEYCAP_SEQUENCE},
    {"RGI_Emoji_Modifier_Sequence", "", UCHAR_RGI_EMOJI_MODIFIER_SEQUENCE},
    {"RGI_Emoji_Flag_Sequence", "", UCHAR_RGI_EMOJI_FLAG_SEQUENCE},
    {"RGI_Emoji_Tag_Sequence", "", UCHAR_RGI_EMOJI_TAG_SEQUENCE},
    {"RGI_Emoji_ZWJ_Sequence", "", UCHAR_RGI_EMOJI_ZWJ_SEQUENCE},
    {"RGI_Emoji", "", UCHAR_RGI_EMOJI},
};

// Relies on ICU numbering the properties of strings consecutively, from Basic_Emoji to RGI_Emoji.
bool is_property_of_strings(UProperty p) { return p >= UCHAR_BASIC_EMOJI && p <= UCHAR_RGI_EMOJI; }

// Whether `name` is exactly one of ICU's aliases of `value` of `property` (ECMAScript matches
// property values exactly, ICU loosely).
bool is_exact_value_alias(UProperty property, int32_t value, const std::string& name) {
  for (int choice = 0; choice < 8; ++choice) {
    const char* alias =
        u_getPropertyValueName(property, value, static_cast<UPropertyNameChoice>(choice));
    // A missing alias is skipped and does not end the search, since a value can lack one kind of
    // name and still have a later one.
    if (alias != nullptr && name == alias) return true;
  }
  return false;
}

// Eight digits hold any 32-bit value, so the conversion cannot run out of room and its error code
// is left unread.
std::string hex(char32_t cp) {
  std::array<char, 8> buf{};
  auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<unsigned>(cp), 16);
  return std::string(buf.data(), end);
}

bool is_syntax_character(char32_t c) {
  return c == '^' || c == '$' || c == '\\' || c == '.' || c == '*' || c == '+' || c == '?' ||
         c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '|';
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_decimal_digit(char32_t c) { return c >= '0' && c <= '9'; }
// Gives -1 for anything else, including the 0 that peek() returns past the end, so callers can
// test digits without checking for the end first.
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}
bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The flags in force at the current parse position. Modifier groups change them for their body, so
// whatever depends on them is settled while parsing.
struct Flags {
  bool ignore_case = false;
  bool multiline = false;
  bool dot_all = false;
};

// The syntax tree of an expression: parsed first, so that the PCRE2 text can be written with
// knowledge of the whole (group numbers, which quantified groups may match empty).
struct Node {
  enum class Kind : std::uint8_t {
    Disjunction,  // children: alternatives
    Alternative,  // children: terms
    Literal,      // code_point
    Set,          // set
    Raw,          // text: a zero-width assertion or one-character atom, already in PCRE2 syntax
    Group,        // open ("(", "(?:", "(?i:", "(?-i:"), one child; capturing when js_group > 0
    Lookaround,   // open ("(?=" ...), one child
    Backref,      // js_group, or name until resolved
    Quantified,   // one child; min, max, greedy
  };
  Kind kind = Kind::Raw;
  std::vector<std::unique_ptr<Node>> children;
  char32_t code_point = 0;
  ClassSet set;
  std::string text;
  // Read for Raw nodes: true for assertions, false for the dot.
  bool raw_nullable = false;
  std::string open;
  // The number by ECMAScript counting, with 0 for a group that does not capture. PCRE2 numbers can
  // be higher, because progress guards take some of them.
  std::size_t js_group = 0;
  std::string name;
  std::uint64_t min = 0;
  // Empty means no upper bound.
  std::optional<std::uint64_t> max;
  bool greedy = true;
  std::size_t guard_group = 0;  // Quantified: the PCRE2 group of its progress guard, if any
  bool case_folded = false;     // Set: built under case folding
  std::size_t offset = 0;       // in the source, for messages
};
using NodePtr = std::unique_ptr<Node>;

NodePtr make(Node::Kind kind) {
  auto n = std::make_unique<Node>();
  n->kind = kind;
  return n;
}

// Tells whether a node may match without consuming anything. Where the tree alone cannot decide,
// as for a backreference, the answer is true. An empty alternative is nullable too, so "(a|)" is.
bool nullable(const Node& n) {
  switch (n.kind) {
    case Node::Kind::Disjunction:
      return std::any_of(n.children.begin(), n.children.end(),
                         [](const auto& c) { return nullable(*c); });
    case Node::Kind::Alternative:
      return std::all_of(n.children.begin(), n.children.end(),
                         [](const auto& c) { return nullable(*c); });
    case Node::Kind::Literal:
      return false;
    case Node::Kind::Set:
      return std::any_of(n.set.strings.begin(), n.set.strings.end(),
                         [](const auto& s) { return s.empty(); });
    case Node::Kind::Raw:
      return n.raw_nullable;
    case Node::Kind::Group:
      return nullable(*n.children[0]);
    case Node::Kind::Lookaround:
    case Node::Kind::Backref:
      return true;
    case Node::Kind::Quantified:
      return n.min == 0 || nullable(*n.children[0]);
  }
  return true;
}

bool has_captures(const Node& n) {
  if (n.kind == Node::Kind::Group && n.js_group > 0) return true;
  return std::any_of(n.children.begin(), n.children.end(),
                     [](const auto& c) { return has_captures(*c); });
}

// ECMAScript refuses an iteration of a quantifier that matches the empty string once the minimum
// count is reached (the group is then skipped, its captures left undefined); PCRE2 accepts it.
// Where that changes a capture, the optional iterations get a guard that fails them when they
// do not advance. With a minimum of one or more the mandatory copies would duplicate the group
// numbers, so those keep PCRE2's behaviour.
bool needs_progress_guard(const Node& q) {
  // An unbounded maximum is an empty optional and compares unequal to zero, so it passes, while
  // "{0}" does not. Thus "(a*)*" gets a guard; "(a*)+" has a minimum of one and "(?:a*)*" has no
  // capture, so neither does.
  return q.min == 0 && q.max != std::uint64_t{0} && nullable(*q.children[0]) &&
         has_captures(*q.children[0]);
}

// Handles one expression per object: parsing builds the tree and counts the groups, backreferences
// are then resolved, PCRE2 numbers are assigned, and the text is written last. The counters and
// the position are not reset, so run() is meant to be called once.
class Translator {
 public:
  // The source is kept as a view and must outlive the object.
  Translator(std::string_view source, bool ignore_case) : source_(source) {
    flags_.ignore_case = ignore_case;
  }

  std::expected<TranslatedRegexp, std::string> run() {
    auto tree = parse_disjunction();
    if (!tree) return std::unexpected(tree.error());
    // The top-level parse stops at a ")" that no group has claimed, as in "a)", so leftover input
    // is an error.
    if (!at_end()) return fail(peek() == ')' ? "unmatched \")\"" : "unexpected character");
    // Resolved after parsing, because a reference may come before its group: "\k<a>(?<a>x)" and
    // "\1(x)" are both accepted.
    for (Node* b : backrefs_) {
      // Moves the position back to the reference so that fail() reports its offset and not the end
      // of the source.
      pos_ = b->offset;
      if (!b->name.empty()) {
        auto it = group_names_.find(b->name);
        if (it == group_names_.end()) return fail("backreference to an unknown group");
        b->js_group = it->second;
      } else if (b->js_group > group_count_) {
        return fail("backreference to a missing group");
      }
    }
    // Indexed by ECMAScript group number, hence one extra slot at zero, which stays unused.
    pcre_numbers_.assign(group_count_ + 1, 0);
    // All numbers must be known before text is written, since a reference to a later group needs
    // that group's number.
    number(**tree);
    TranslatedRegexp result;
    emit(**tree, result.pcre2);
    result.capture_count = pcre_group_count_;
    // Drops the unused slot, so element k holds the PCRE2 number of ECMAScript group k + 1.
    result.group_numbers.assign(pcre_numbers_.begin() + 1, pcre_numbers_.end());
    return result;
  }

 private:
  template <typename T>
  using Parsed = std::expected<T, std::string>;

  // The offset is the current position in bytes, so callers fail before moving on or set the
  // position first.
  std::unexpected<std::string> fail(std::string_view what) const {
    return std::unexpected("invalid regular expression: " + std::string(what) + " at offset " +
                           std::to_string(pos_));
  }

  bool at_end() const { return pos_ >= source_.size(); }
  // Looks ahead by code points, not bytes, and returns 0 past the end. A NUL in the source gives 0
  // as well, so at_end() is what tells the two apart.
  char32_t peek(std::size_t ahead = 0) const {
    std::size_t p = pos_;
    char32_t cp = 0;
    for (std::size_t k = 0; k <= ahead; ++k) {
      if (p >= source_.size()) return 0;
      p += detail::decode_utf8(source_, p, cp);
    }
    return cp;
  }
  char32_t next() {
    char32_t cp = 0;
    pos_ += detail::decode_utf8(source_, pos_, cp);
    return cp;
  }
  bool eat(char32_t c) {
    if (!at_end() && peek() == c) {
      next();
      return true;
    }
    return false;
  }
  // Compares bytes without moving. Near the end the view is shorter than the wanted text and so
  // compares unequal.
  bool looking_at(std::string_view s) const { return source_.substr(pos_, s.size()) == s; }

  // Groups and classes nest by recursion; deeper than PCRE2 would take anyway is refused before
  // it can exhaust the stack.
  static constexpr int kMaxNesting = 250;
  // Counts one level for as long as it lives, so early error returns also give the level back.
  // Disjunctions and classes share the counter.
  struct Nesting {
    explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
    ~Nesting() { --depth_; }
    bool too_deep() const { return depth_ > kMaxNesting; }
    int& depth_;
  };

  // ---- sets of the escapes and properties ----

  static Ranges digit_set() { return {{'0', '9'}}; }
  // The ECMAScript white space and line terminators, which differ from the Unicode White_Space
  // property: U+FEFF is in, U+0085 is not.
  static Ranges space_set() {
    return {{0x09, 0x0D},     {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680},
            {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F},
            {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
  }
  Ranges word_set() const {
    // Listed in ascending order because the set is used without being normalized.
    Ranges r{{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
    // Under case folding, the two characters that fold into ASCII letters count as word
    // characters too (LATIN SMALL LETTER LONG S, KELVIN SIGN).
    if (flags_.ignore_case) r = unite(r, Ranges{{0x017F, 0x017F}, {0x212A, 0x212A}});
    return r;
  }

  // The "v"-flag MaybeSimpleCaseFolding.
  ClassSet fold(ClassSet set) const {
    if (!flags_.ignore_case) return set;
    const Ranges& changing = changed_by_case_folding();
    // Characters that folding leaves alone are copied as whole ranges, and just the changing ones
    // are visited singly, which keeps large classes cheap.
    Ranges folded = subtract(set.chars, changing);
    for (const auto& [lo, hi] : intersect(set.chars, changing)) {
      for (char32_t cp = lo; cp <= hi; ++cp)
        folded.emplace_back(simple_case_fold(cp), simple_case_fold(cp));
    }
    normalize(folded);
    set.chars = std::move(folded);
    std::vector<std::u32string> strings = std::move(set.strings);
    set.strings.clear();
    for (auto s : strings) {
      for (auto& cp : s) cp = simple_case_fold(cp);
      // Inserted afresh, because folding can make two strings equal or change their order.
      add_string(set, std::move(s));
    }
    return set;
  }

  // The "v"-flag CharacterComplement: with case folding, the universe is the characters that
  // folding leaves alone.
  ClassSet complement_set(const ClassSet& folded) const {
    Ranges all{{0, kMaxCodePoint}};
    if (flags_.ignore_case) all = subtract(all, changed_by_case_folding());
    ClassSet s;
    s.chars = subtract(all, folded.chars);
    return s;
  }

  ClassSet chars_only(Ranges r) const {
    ClassSet s;
    s.chars = std::move(r);
    return fold(std::move(s));
  }

  // After "\" and one of d D s S w W p P.
  Parsed<ClassSet> class_escape(char32_t letter) {
    switch (letter) {
      case 'd':
        return chars_only(digit_set());
      case 'D':
        return complement_set(chars_only(digit_set()));
      case 's':
        return chars_only(space_set());
      case 'S':
        return complement_set(chars_only(space_set()));
      case 'w':
        return chars_only(word_set());
      case 'W':
        return complement_set(chars_only(word_set()));
      default:
        break;
    }
    const bool negated = letter == 'P';
    if (!eat('{')) return fail("\\p needs {");
    std::string name, value;
    bool has_value = false;
    while (!at_end() && peek() != '}') {
      const char32_t c = next();
      // Just the first "=" separates name and value; a second one falls through to the bad name
      // error.
      if (c == '=' && !has_value) {
        has_value = true;
        continue;
      }
      if (!(is_ascii_letter(c) || is_decimal_digit(c) || c == '_'))
        return fail("bad property name");
      (has_value ? value : name).push_back(static_cast<char>(c));
    }
    if (!eat('}')) return fail("unterminated property");
    auto set = property_set(name, has_value, value);
    if (!set) return std::unexpected(set.error());
    if (negated) {
      // A complement is defined for single characters only, so "\P{RGI_Emoji}" is an error.
      if (set->may_contain_strings) return fail("\\P of a property of strings");
      return complement_set(*set);
    }
    return set;
  }

  // Accepts "name=value", the special names Any, ASCII and Assigned, a binary property, or a bare
  // general category such as "Lu". Each successful path ends in fold(), so callers get a folded
  // set.
  Parsed<ClassSet> property_set(const std::string& name, bool has_value, const std::string& value) {
    // Owned by a smart pointer, so the ICU set is closed on each of the returns below.
    std::unique_ptr<USet, decltype(&uset_close)> uset(uset_openEmpty(), &uset_close);
    UErrorCode status = U_ZERO_ERROR;
    ClassSet set;
    if (has_value) {
      UProperty property = UCHAR_INVALID_CODE;
      // Differs from the property in one case: the values of Script_Extensions are looked up under
      // the names of Script.
      UProperty names_of = UCHAR_INVALID_CODE;
      if (name == "General_Category" || name == "gc") {
        property = names_of = UCHAR_GENERAL_CATEGORY_MASK;
      } else if (name == "Script" || name == "sc") {
        property = names_of = UCHAR_SCRIPT;
      } else if (name == "Script_Extensions" || name == "scx") {
        property = UCHAR_SCRIPT_EXTENSIONS;
        names_of = UCHAR_SCRIPT;
      } else {
        return fail("unknown property name");
      }
      const int32_t v = u_getPropertyValueEnum(names_of, value.c_str());
      // The loose ICU lookup finds the value, and the exact comparison then rejects spellings that
      // ECMAScript would not accept.
      if (v == UCHAR_INVALID_CODE || !is_exact_value_alias(names_of, v, value)) {
        return fail("unknown property value");
      }
      uset_applyIntPropertyValue(uset.get(), property, v, &status);
    } else if (name == "Any") {
      set.chars = {{0, kMaxCodePoint}};
      return fold(std::move(set));
    } else if (name == "ASCII") {
      set.chars = {{0, 0x7F}};
      return fold(std::move(set));
    } else if (name == "Assigned") {
      uset_applyIntPropertyValue(uset.get(), UCHAR_GENERAL_CATEGORY_MASK, U_GC_CN_MASK, &status);
      // Computed as everything outside the category Cn, the unassigned code points.
      set.chars = complement(to_ranges(uset.get(), nullptr));
      return fold(std::move(set));
    } else {
      const BinaryProperty* binary = nullptr;
      for (const auto& p : kBinaryProperties) {
        if (name == p.name || (!p.alias.empty() && name == p.alias)) binary = &p;
      }
      if (binary != nullptr) {
        uset_applyIntPropertyValue(uset.get(), binary->property, 1, &status);
        // Taken from the property and not from the strings found, as the grammar's rule demands.
        set.may_contain_strings = is_property_of_strings(binary->property);
      } else {
        // With no binary property of that name, the name is tried as a general category value.
        const int32_t v = u_getPropertyValueEnum(UCHAR_GENERAL_CATEGORY_MASK, name.c_str());
        if (v == UCHAR_INVALID_CODE ||
            !is_exact_value_alias(UCHAR_GENERAL_CATEGORY_MASK, v, name)) {
          return fail("unknown property");
        }
        uset_applyIntPropertyValue(uset.get(), UCHAR_GENERAL_CATEGORY_MASK, v, &status);
      }
    }
    if (U_FAILURE(status)) return fail("property lookup failed");
    std::vector<std::u32string> strings;
    set.chars = to_ranges(uset.get(), &strings);
    for (auto& s : strings) add_string(set, std::move(s));
    return fold(std::move(set));
  }

  // ---- escapes ----

  // A RegExpUnicodeEscapeSequence after "\u"; joins an escaped surrogate pair.
  Parsed<char32_t> unicode_escape() {
    if (eat('{')) {
      std::uint32_t v = 0;
      std::size_t digits = 0;
      while (!at_end() && hex_value(peek()) >= 0) {
        v = v * 16 + static_cast<std::uint32_t>(hex_value(next()));
        // Tested after each digit, so the value stays small enough that the next multiplication
        // cannot overflow 32 bits.
        if (v > kMaxCodePoint) return fail("code point out of range");
        ++digits;
      }
      if (digits == 0 || !eat('}')) return fail("bad \\u{...} escape");
      return static_cast<char32_t>(v);
    }
    // Peeks at four hex digits without moving, so a failed attempt needs no undoing. The digits
    // are ASCII, and the caller can skip them as four bytes.
    auto four = [this]() -> std::optional<char32_t> {
      char32_t v = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        const int h = hex_value(peek(k));
        if (h < 0) return std::nullopt;
        v = v * 16 + static_cast<char32_t>(h);
      }
      return v;
    };
    auto lead = four();
    if (!lead) return fail("bad \\u escape");
    pos_ += 4;
    if (*lead >= 0xD800 && *lead <= 0xDBFF && looking_at("\\u")) {
      const std::size_t saved = pos_;
      pos_ += 2;
      auto trail = four();
      if (trail && *trail >= 0xDC00 && *trail <= 0xDFFF) {
        pos_ += 4;
        return 0x10000 + ((*lead - 0xD800) << 10) + (*trail - 0xDC00);
      }
      // What follows is not a trail surrogate, so the position goes back and it is read as an
      // escape of its own. The lone lead is returned as it is.
      pos_ = saved;
    }
    return *lead;
  }

  // A CharacterEscape after "\" (its letter not yet read). `in_class` admits the escapes of
  // ClassSetCharacter as well.
  Parsed<char32_t> character_escape(bool in_class) {
    if (at_end()) return fail("\\ at end of pattern");
    const char32_t c = next();
    switch (c) {
      case 'f':
        return U'\f';
      case 'n':
        return U'\n';
      case 'r':
        return U'\r';
      case 't':
        return U'\t';
      case 'v':
        return U'\v';
      case 'c':
        if (!is_ascii_letter(peek())) return fail("bad \\c escape");
        // Keeps the low five bits, so "\cJ" and "\cj" (74 and 106) both give 10, the line feed.
        return next() % 32;
      case '0':
        // A digit after "\0" would make it an octal escape, which the Unicode modes do not have.
        if (is_decimal_digit(peek())) return fail("octal escapes are not allowed");
        return U'\0';
      case 'x': {
        const int h1 = hex_value(peek()), h2 = hex_value(peek(1));
        if (h1 < 0 || h2 < 0) return fail("bad \\x escape");
        pos_ += 2;
        return static_cast<char32_t>(h1 * 16 + h2);
      }
      case 'u':
        return unicode_escape();
      default:
        break;
    }
    // Other letters and signs may not be escaped here, so a mistyped escape is an error and not a
    // literal.
    if (is_syntax_character(c) || c == '/') return c;
    if (in_class) {
      // Backspace is possible just inside a class; outside, parse_term has already taken "\b" as a
      // word boundary.
      if (c == 'b') return U'\b';
      constexpr std::u32string_view reserved = U"&-!#%,:;<=>@`~";
      if (reserved.find(c) != std::u32string_view::npos) return c;
    }
    return fail("invalid escape");
  }

  // ---- character classes ("v" flag) ----

  // After "[" (and "^" when `negated`); reads through "]".
  Parsed<ClassSet> class_contents(bool negated) {
    const Nesting nesting(depth_);
    if (nesting.too_deep()) return fail("nesting too deep");
    ClassSet result;
    // "[]" matches nothing and "[^]" matches any character.
    if (eat(']')) return finish_class(std::move(result), negated);
    bool first_is_range = false;
    auto first = class_operand_or_range(&first_is_range);
    if (!first) return first;
    result = std::move(*first);
    if (looking_at("&&") || looking_at("--")) {
      // A range has to be bracketed first: "[a-z&&b]" is refused, "[[a-z]&&b]" is accepted.
      if (first_is_range) return fail("a range cannot be an operand of && or --");
      const bool intersection = looking_at("&&");
      const std::string_view op = intersection ? "&&" : "--";
      // Repeats of the same operator are applied from left to right, so [\w--\d--_] removes the
      // digits and then the underscore.
      while (looking_at(op)) {
        pos_ += 2;
        if (intersection && peek() == '&') return fail("&&&");
        bool is_range = false;
        auto operand = class_operand_or_range(&is_range);
        if (!operand) return operand;
        if (is_range) return fail("a range cannot be an operand of && or --");
        ClassSet combined;
        if (intersection) {
          combined.chars = intersect(result.chars, operand->chars);
          for (const auto& s : result.strings) {
            // The binary search needs the operand's strings sorted, which add_string and these
            // order-keeping loops provide.
            if (std::binary_search(operand->strings.begin(), operand->strings.end(), s))
              combined.strings.push_back(s);
          }
          // Strings survive an intersection only if both sides may hold them; in a subtraction the
          // left side alone decides.
          combined.may_contain_strings = result.may_contain_strings && operand->may_contain_strings;
        } else {
          combined.chars = subtract(result.chars, operand->chars);
          for (const auto& s : result.strings) {
            if (!std::binary_search(operand->strings.begin(), operand->strings.end(), s))
              combined.strings.push_back(s);
          }
          combined.may_contain_strings = result.may_contain_strings;
        }
        result = std::move(combined);
      }
      // Another operator or a further operand ends up here, as in "[a&&b--c]".
      if (!eat(']')) return fail("mixed class set operators");
      return finish_class(std::move(result), negated);
    }
    while (!eat(']')) {
      if (at_end()) return fail("unterminated character class");
      if (looking_at("&&") || looking_at("--")) return fail("class set operator inside a union");
      bool is_range = false;
      auto operand = class_operand_or_range(&is_range);
      if (!operand) return operand;
      result.chars = unite(std::move(result.chars), operand->chars);
      for (auto& s : operand->strings) add_string(result, std::move(s));
      result.may_contain_strings = result.may_contain_strings || operand->may_contain_strings;
    }
    return finish_class(std::move(result), negated);
  }

  Parsed<ClassSet> finish_class(ClassSet set, bool negated) {
    if (!negated) return set;
    // Decided by the flag and not by the strings present, so the refusal depends on the spelling
    // of the class alone.
    if (set.may_contain_strings) return fail("a negated class may contain strings");
    return complement_set(set);
  }

  // A ClassSetCharacter, or nullopt when a nested class or class escape comes next. Fails on
  // the characters that the "v" flag reserves.
  Parsed<std::optional<char32_t>> class_set_character() {
    if (at_end()) return fail("unterminated character class");
    const char32_t c = peek();
    if (c == '[') return std::optional<char32_t>{};
    if (c == '\\') {
      // These escapes stand for sets, not for one character, and are left to the caller.
      const char32_t e = peek(1);
      if (e == 'd' || e == 'D' || e == 's' || e == 'S' || e == 'w' || e == 'W' || e == 'p' ||
          e == 'P' || e == 'q') {
        return std::optional<char32_t>{};
      }
      next();
      auto cp = character_escape(true);
      if (!cp) return std::unexpected(cp.error());
      return std::optional<char32_t>{*cp};
    }
    // The hyphen is among them, so a literal one has to be written "\-"; "[a-]" is an error.
    constexpr std::u32string_view syntax = U"()[]{}/-\\|";
    if (syntax.find(c) != std::u32string_view::npos)
      return fail("unescaped class syntax character");
    // One of these alone is an ordinary character, but two in a row are reserved: "[&]" passes and
    // "[&&]" does not.
    constexpr std::u32string_view doubled = U"&!#$%*+,.:;<=>?@^`~";
    if (doubled.find(c) != std::u32string_view::npos && peek(1) == c) {
      return fail("reserved double punctuator in class");
    }
    next();
    return std::optional<char32_t>{c};
  }

  // Reads one member of a class: a character, a range, a nested class, a set escape or a
  // "\q{...}". The result is folded already, and the flag tells the caller whether it was a bare
  // range.
  Parsed<ClassSet> class_operand_or_range(bool* is_range) {
    *is_range = false;
    auto c = class_set_character();
    if (!c) return std::unexpected(c.error());
    if (*c) {
      const char32_t lo = **c;
      // A doubled hyphen is the subtraction operator, so "a--b" does not start a range.
      if (peek() == '-' && peek(1) != '-') {
        next();
        auto hi = class_set_character();
        if (!hi) return std::unexpected(hi.error());
        if (!*hi) return fail("bad class range");
        // Compared before folding, so the order is that of the characters as written; the range is
        // folded afterwards.
        if (**hi < lo) return fail("class range out of order");
        *is_range = true;
        return chars_only({{lo, **hi}});
      }
      return chars_only({{lo, lo}});
    }
    if (eat('[')) {
      const bool negated = eat('^');
      return class_contents(negated);
    }
    // What is left is a backslash with one of the letters that class_set_character declined.
    next();  // "\"
    const char32_t letter = next();
    if (letter != 'q') return class_escape(letter);
    if (!eat('{')) return fail("\\q needs {");
    ClassSet set;
    std::u32string current;
    // For "\q{abc|d|}", "abc" becomes a string, "d" a character and the last, empty piece the
    // empty string.
    while (true) {
      if (at_end()) return fail("unterminated \\q{");
      if (eat('}')) break;
      if (eat('|')) {
        add_string(set, std::move(current));
        // A moved-from string has no specified content, so it is emptied before the next piece.
        current.clear();
        continue;
      }
      auto cp = class_set_character();
      if (!cp) return std::unexpected(cp.error());
      if (!*cp) return fail("class inside \\q{");
      current.push_back(**cp);
    }
    add_string(set, std::move(current));
    // With single characters alone, as in "\q{a|b}", no strings remain and the class may still be
    // negated.
    set.may_contain_strings = !set.strings.empty();
    return fold(std::move(set));
  }

  // ---- the pattern grammar ----

  Parsed<NodePtr> parse_disjunction() {
    const Nesting nesting(depth_);
    if (nesting.too_deep()) return fail("nesting too deep");
    auto d = make(Node::Kind::Disjunction);
    while (true) {
      auto a = parse_alternative();
      if (!a) return a;
      d->children.push_back(std::move(*a));
      if (!eat('|')) break;
    }
    return d;
  }

  Parsed<NodePtr> parse_alternative() {
    auto a = make(Node::Kind::Alternative);
    while (!at_end() && peek() != '|' && peek() != ')') {
      auto t = parse_term();
      if (!t) return t;
      a->children.push_back(std::move(*t));
    }
    return a;
  }

  bool quantifier_follows() const {
    const char32_t c = peek();
    return !at_end() && (c == '*' || c == '+' || c == '?' || c == '{');
  }

  static NodePtr raw(std::string text, bool is_nullable) {
    auto n = make(Node::Kind::Raw);
    n->text = std::move(text);
    n->raw_nullable = is_nullable;
    return n;
  }

  // Written under the flags in force at this point, as a later emission could no longer know them.
  std::string word_class() const {
    std::string s = "[";
    append_ranges(s, word_set());
    return s + "]";
  }

  Parsed<NodePtr> parse_term() {
    const char32_t c = peek();
    // Assertions, which take no quantifier.
    if (c == '^' || c == '$' || looking_at("\\b") || looking_at("\\B") || looking_at("(?=") ||
        looking_at("(?!") || looking_at("(?<=") || looking_at("(?<!")) {
      NodePtr n;
      if (c == '^') {
        next();
        // The double negative means "not preceded by a character other than a line terminator",
        // which holds at the start of the text as well as after a terminator.
        n = raw(flags_.multiline ? "(?<![^\\x{a}\\x{d}\\x{2028}\\x{2029}])" : "\\A", true);
      } else if (c == '$') {
        next();
        // "\z" is the very end. PCRE2's plain "$" would also match before a final newline.
        n = raw(flags_.multiline ? "(?![^\\x{a}\\x{d}\\x{2028}\\x{2029}])" : "\\z", true);
      } else if (c == '\\') {
        next();
        const std::string w = word_class();
        if (next() == 'b') {
          // A boundary has a word character on exactly one side. It is built from this class
          // because PCRE2's own "\b" would count all Unicode letters under the UCP option that
          // compile() sets.
          n = raw("(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))", true);
        } else {
          n = raw("(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))", true);
        }
      } else {
        // At this point "(?<" can only begin a lookbehind, whose opening is four characters long;
        // a lookahead's is three.
        const std::size_t length = looking_at("(?<") ? 4 : 3;
        n = make(Node::Kind::Lookaround);
        n->open = std::string(source_.substr(pos_, length));
        pos_ += length;
        const Flags saved = flags_;
        auto body = parse_disjunction();
        if (!body) return body;
        flags_ = saved;
        if (!eat(')')) return fail("unterminated lookaround");
        n->children.push_back(std::move(*body));
      }
      if (quantifier_follows()) return fail("nothing to repeat");
      return n;
    }
    auto atom = parse_atom();
    if (!atom) return atom;
    return parse_quantifier(std::move(*atom));
  }

  // Takes the atom over and returns it unchanged if no quantifier follows, or wraps it in a
  // Quantified node.
  Parsed<NodePtr> parse_quantifier(NodePtr atom) {
    if (at_end()) return atom;
    auto q = make(Node::Kind::Quantified);
    q->offset = pos_;
    const char32_t c = peek();
    if (c == '*') {
      next();
      q->min = 0;
    } else if (c == '+') {
      next();
      q->min = 1;
    } else if (c == '?') {
      next();
      q->min = 0;
      q->max = 1;
    } else if (c == '{') {
      next();
      auto number = [this]() -> std::optional<std::uint64_t> {
        std::uint64_t v = 0;
        std::size_t digits = 0;
        while (!at_end() && is_decimal_digit(peek())) {
          // Capped at 2^53, so a long run of digits cannot overflow; such a value then fails the
          // 65535 check.
          v = std::min<std::uint64_t>(v * 10 + (next() - '0'), std::uint64_t{1} << 53);
          ++digits;
        }
        if (digits == 0) return std::nullopt;
        return v;
      };
      auto min = number();
      if (!min) return fail("incomplete quantifier");
      q->min = *min;
      // "{3}" keeps the maximum equal to the minimum. In "{3,}" no digits follow the comma, so
      // number() returns nothing and the maximum is open.
      q->max = min;
      if (eat(',')) q->max = number();
      if (!eat('}')) return fail("incomplete quantifier");
      if (q->max && *q->max < q->min) return fail("numbers out of order in quantifier");
      // PCRE2 cannot count beyond 65535.
      if (q->min > 65535 || (q->max && *q->max > 65535)) {
        return fail("quantifier bound beyond 65535 is not supported");
      }
    } else {
      return atom;
    }
    q->greedy = !eat('?');
    if (quantifier_follows()) return fail("nothing to repeat");
    q->children.push_back(std::move(atom));
    return q;
  }

  // A RegExpIdentifierName after "(?<" or "\k<", through ">".
  Parsed<std::string> group_name() {
    std::string name;
    bool first = true;
    while (true) {
      if (at_end()) return fail("unterminated group name");
      if (eat('>')) break;
      char32_t cp = next();
      if (cp == '\\') {
        if (!eat('u')) return fail("bad escape in group name");
        auto e = unicode_escape();
        if (!e) return std::unexpected(e.error());
        cp = *e;
      }
      if (!is_valid_name_code_point(cp, first)) return fail("bad group name");
      detail::append_utf8(name, cp);
      first = false;
    }
    if (name.empty()) return fail("empty group name");
    return name;
  }

  Parsed<NodePtr> parse_group() {
    next();  // "("
    auto g = make(Node::Kind::Group);
    const Flags saved = flags_;
    if (eat('?')) {
      if (eat(':')) {
        g->open = "(?:";
      } else if (eat('<')) {
        auto name = group_name();
        if (!name) return std::unexpected(name.error());
        // Numbered before the body is parsed, so groups count by their opening parenthesis: in
        // "(a(b))" the outer one is 1 and the inner one 2.
        g->js_group = ++group_count_;
        if (group_names_.contains(*name)) return fail("duplicate group name");
        group_names_.emplace(*name, g->js_group);
        g->open = "(";
      } else {
        // Modifiers: (?ims:...) or (?ims-ims:...).
        std::string add, remove;
        bool minus = false;
        while (!at_end() && peek() != ':') {
          const char32_t f = next();
          if (f == '-' && !minus) {
            minus = true;
            continue;
          }
          if (f != 'i' && f != 'm' && f != 's') return fail("invalid group");
          const char flag = static_cast<char>(f);
          // A flag may be named once across both lists, so "(?i-i:" is an error.
          if (add.find(flag) != std::string::npos || remove.find(flag) != std::string::npos) {
            return fail("repeated modifier");
          }
          (minus ? remove : add).push_back(flag);
        }
        // An empty list is allowed on one side only: "(?i-:" passes and "(?-:" does not.
        if (!eat(':') || (minus && add.empty() && remove.empty()) || (!minus && add.empty())) {
          return fail("invalid group");
        }
        // Set before the body is parsed, because the body reads the flags as it builds its nodes.
        for (char f : add + remove) {
          const bool on = add.find(f) != std::string::npos;
          if (f == 'i') flags_.ignore_case = on;
          if (f == 'm') flags_.multiline = on;
          if (f == 's') flags_.dot_all = on;
        }
        // Only case folding is left to PCRE2; dot and anchors are spelled out already.
        g->open = add.find('i') != std::string::npos      ? "(?i:"
                  : remove.find('i') != std::string::npos ? "(?-i:"
                                                          : "(?:";
      }
    } else {
      g->js_group = ++group_count_;
      g->open = "(";
    }
    auto body = parse_disjunction();
    if (!body) return body;
    // The modifiers end with the group: in "(?i:a)b" the "b" is parsed under the outer flags.
    flags_ = saved;
    if (!eat(')')) return fail("unterminated group");
    g->children.push_back(std::move(*body));
    return g;
  }

  Parsed<NodePtr> parse_atom() {
    const char32_t c = peek();
    switch (c) {
      case '.':
        next();
        // PCRE2's default dot excludes just the newline, while ECMAScript's excludes four line
        // terminators, so the class is spelled out.
        return raw(flags_.dot_all ? "(?s:.)" : "[^\\x{a}\\x{d}\\x{2028}\\x{2029}]", false);
      case '(':
        return parse_group();
      case '[': {
        next();
        const bool negated = eat('^');
        auto set = class_contents(negated);
        if (!set) return std::unexpected(set.error());
        auto n = make(Node::Kind::Set);
        n->set = std::move(*set);
        // Recorded now, because the flags in force here are gone by the time the class is written.
        n->case_folded = flags_.ignore_case;
        return n;
      }
      case '\\':
        return parse_atom_escape();
      case '*':
      case '+':
      case '?':
      case '{':
        return fail("nothing to repeat");
      case ']':
      case '}':
        return fail("lone quantifier bracket");
      default:
        break;
    }
    auto n = make(Node::Kind::Literal);
    // Stored unfolded: for literals, ignoring case is left to PCRE2 through the compile option or
    // the group's opening.
    n->code_point = next();
    return n;
  }

  Parsed<NodePtr> parse_atom_escape() {
    const std::size_t start = pos_;
    next();  // "\"
    if (at_end()) return fail("\\ at end of pattern");
    const char32_t c = peek();
    if (c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W' || c == 'p' ||
        c == 'P') {
      next();
      auto set = class_escape(c);
      if (!set) return std::unexpected(set.error());
      auto n = make(Node::Kind::Set);
      n->set = std::move(*set);
      n->case_folded = flags_.ignore_case;
      return n;
    }
    if (c == 'k' || (c >= '1' && c <= '9')) {
      auto n = make(Node::Kind::Backref);
      n->offset = start;
      if (next() == 'k') {
        if (!eat('<')) return fail("bad \\k escape");
        auto name = group_name();
        if (!name) return std::unexpected(name.error());
        n->name = std::move(*name);
      } else {
        // The whole run of digits is one number, so "\12" means group 12 and not group 1 followed
        // by "2". The cap prevents overflow, and a number beyond the last group is refused in
        // run().
        std::uint64_t number = c - '0';
        while (!at_end() && is_decimal_digit(peek())) {
          number = std::min<std::uint64_t>(number * 10 + (next() - '0'), std::uint64_t{1} << 20);
        }
        n->js_group = number;
      }
      // A plain pointer to a node that its unique_ptr owns; moving the owner into the tree does
      // not move the node.
      backrefs_.push_back(n.get());
      return n;
    }
    auto cp = character_escape(false);
    if (!cp) return std::unexpected(cp.error());
    auto n = make(Node::Kind::Literal);
    n->code_point = *cp;
    return n;
  }

  // ---- output ----

  // PCRE2 group numbers in the order the groups open in the output.
  void number(Node& n) {
    if (n.kind == Node::Kind::Quantified && needs_progress_guard(n))
      n.guard_group = ++pcre_group_count_;
    if (n.kind == Node::Kind::Group && n.js_group > 0)
      pcre_numbers_[n.js_group] = ++pcre_group_count_;
    for (auto& c : n.children) number(*c);
  }

  // Anything but an ASCII letter or digit is written as a hex escape, so no character can act as
  // PCRE2 syntax.
  static void emit_literal(char32_t cp, std::string& out) {
    if (is_surrogate(cp)) {
      out += "(?!)";  // a lone surrogate never occurs in UTF-8 text
    } else if (cp < 0x80 && ((cp >= '0' && cp <= '9') || is_ascii_letter(cp))) {
      out.push_back(static_cast<char>(cp));
    } else {
      out += "\\x{" + hex(cp) + "}";
    }
  }

  static void append_ranges(std::string& out, const Ranges& r) {
    for (const auto& [lo, hi] : r) {
      out += "\\x{" + hex(lo) + "}";
      if (hi != lo) out += "-\\x{" + hex(hi) + "}";
    }
  }

  // One PCRE2 atom that matches one code point of `chars`.
  static void emit_char_set(const Ranges& chars, bool case_folded, std::string& out) {
    // PCRE2 refuses surrogate code points in UTF mode, and valid UTF-8 text contains none, so they
    // are left out.
    const Ranges set = subtract(chars, Ranges{{0xD800, 0xDFFF}});
    // An empty class cannot be written as "[]", because PCRE2 would take the bracket as a member;
    // "(?!)" fails at any position.
    if (set.empty()) {
      out += "(?!)";
      return;
    }
    const Ranges rest = subtract(complement(set), Ranges{{0xD800, 0xDFFF}});
    if (rest.empty()) {
      out += "(?s:.)";
      return;
    }
    // Under case folding a negated PCRE2 class would drop the other cases as well, so it is a
    // shorter spelling of the same set only when case does not matter.
    if (!case_folded && rest.size() < set.size()) {
      out += "[^";
      append_ranges(out, rest);
      out += "]";
      return;
    }
    out += "[";
    append_ranges(out, set);
    out += "]";
  }

  // Writes a class with strings as an alternation: "\q{abc|d|}" becomes "(?:abc|[\x{64}]|)".
  static void emit_class_set(const ClassSet& set, bool case_folded, std::string& out) {
    if (set.strings.empty()) {
      emit_char_set(set.chars, case_folded, out);
      return;
    }
    // Strings are tried longest first, then the single characters, then the empty string.
    std::vector<std::u32string> strings = set.strings;
    // PCRE2 takes the first alternative that works, so a short string ahead of a longer one with
    // the same beginning would hide it.
    std::stable_sort(strings.begin(), strings.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    out += "(?:";
    bool first = true;
    bool has_empty = false;
    for (const auto& s : strings) {
      if (s.empty()) {
        has_empty = true;
        continue;
      }
      if (!first) out += "|";
      first = false;
      for (char32_t cp : s) emit_literal(cp, out);
    }
    if (!set.chars.empty()) {
      if (!first) out += "|";
      emit_char_set(set.chars, case_folded, out);
    }
    if (has_empty) out += "|";
    out += ")";
  }

  // Writes a subtree as PCRE2 text. A disjunction adds no parentheses of its own: those come from
  // the group or lookaround around it, and the top level needs none.
  void emit(const Node& n, std::string& out) const {
    switch (n.kind) {
      case Node::Kind::Disjunction:
        for (std::size_t i = 0; i < n.children.size(); ++i) {
          if (i > 0) out += "|";
          emit(*n.children[i], out);
        }
        return;
      case Node::Kind::Alternative:
        for (const auto& c : n.children) emit(*c, out);
        return;
      case Node::Kind::Literal:
        emit_literal(n.code_point, out);
        return;
      case Node::Kind::Set:
        emit_class_set(n.set, n.case_folded, out);
        return;
      case Node::Kind::Raw:
        out += n.text;
        return;
      case Node::Kind::Group:
      case Node::Kind::Lookaround:
        out += n.open;
        emit(*n.children[0], out);
        out += ")";
        return;
      case Node::Kind::Backref:
        // The number goes through the PCRE2 mapping, and the braces keep a digit that follows out
        // of it.
        out += "\\g{" + std::to_string(pcre_numbers_[n.js_group]) + "}";
        return;
      case Node::Kind::Quantified:
        break;
    }
    std::string quantifier;
    // An open maximum is an empty optional and does not equal any minimum, so this is the exact
    // count form.
    if (n.max == n.min) {
      quantifier = "{" + std::to_string(n.min) + "}";
    } else if (n.min == 0 && !n.max) {
      quantifier = "*";
    } else if (n.min == 1 && !n.max) {
      quantifier = "+";
    } else if (n.min == 0 && n.max == std::uint64_t{1}) {
      quantifier = "?";
    } else {
      quantifier = "{" + std::to_string(n.min) + "," + (n.max ? std::to_string(*n.max) : "") + "}";
    }
    if (!n.greedy) quantifier += "?";
    if (n.guard_group > 0) {
      // The guard: keep what follows the iteration's start, and fail the iteration if what
      // follows its end is the same (it did not advance).
      const std::string h = std::to_string(n.guard_group);
      // For "(a*)*" on "aab", the first iteration saves "aab", takes "aa" and leaves "b", so it
      // stands. The second saves "b", takes nothing and still has "b" ahead, so it fails and the
      // capture stays "aa". Case is switched off for the comparison, which must be exact.
      out += "(?:(?=((?s:.*)))";
      emit(*n.children[0], out);
      out += "(?!(?-i:\\g{" + h + "})\\z))";
    } else {
      emit(*n.children[0], out);
    }
    out += quantifier;
  }

  std::string_view source_;
  // A byte offset that normally rests on the start of a code point.
  std::size_t pos_ = 0;
  Flags flags_;
  std::size_t group_count_ = 0;
  std::map<std::string, std::size_t> group_names_;
  // Not owned; the nodes belong to the tree, so run() must use these while the tree is alive.
  std::vector<Node*> backrefs_;
  std::vector<std::size_t> pcre_numbers_;
  // Includes the guard groups and can therefore exceed group_count_.
  std::size_t pcre_group_count_ = 0;
  int depth_ = 0;
};

}  // namespace

std::expected<TranslatedRegexp, std::string> translate_ecmascript_regexp(std::string_view source,
                                                                         bool ignore_case) {
  return Translator(source, ignore_case).run();
}

namespace detail {

// Translates first and compiles the result. Syntax errors are therefore reported from the
// ECMAScript reading, with offsets into the caller's source; what PCRE2 refuses afterwards gets
// its own message.
std::expected<Regexp, std::string> Regexp::compile(std::string_view ecmascript_source,
                                                   bool ignore_case, bool jit) {
  auto translated = translate_ecmascript_regexp(ecmascript_source, ignore_case);
  if (!translated) return std::unexpected(translated.error());
  // The last option lets a backreference to a group that has not taken part match the empty
  // string, as ECMAScript does; by default PCRE2 would fail there.
  std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_UNSET_BACKREF;
  // Completes the folding: the classes hold folded characters, and caseless matching lets the
  // other cases of them match.
  if (ignore_case) options |= PCRE2_CASELESS;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated->pcre2.data()),
                    translated->pcre2.size(), options, &error_code, &error_offset, nullptr);
  if (code == nullptr) {
    std::array<PCRE2_UCHAR, 256> message{};
    pcre2_get_error_message(error_code, message.data(), message.size());
    return std::unexpected("regular expression not supported: " +
                           std::string(reinterpret_cast<const char*>(message.data())));
  }
  // Matching works without JIT too, only slower.
  if (jit) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  Regexp regexp;
  // Copies of the object share the compiled code, which is freed with the last of them.
  regexp.code_ = std::shared_ptr<pcre2_code>(code, &pcre2_code_free);
  // The count of groups in the source, which sizes the captures. The PCRE2 count below also
  // includes guards and sizes the match block.
  regexp.capture_count_ = translated->group_numbers.size();
  regexp.group_numbers_ = std::move(translated->group_numbers);
  regexp.pcre_groups_ = translated->capture_count;
  return regexp;
}

// Searches from the start of the subject and is not anchored by itself. The captures are views
// into the subject, so they are valid only as long as its text is.
bool Regexp::match(std::string_view subject, Captures* captures) const {
  // One match block per thread, grown to the largest expression it has served.
  struct MatchData {
    pcre2_match_data* data = nullptr;
    std::uint32_t pairs = 0;
    ~MatchData() {
      if (data != nullptr) pcre2_match_data_free(data);
    }
  };
  thread_local MatchData md;
  // One pair more than there are groups, for the whole match.
  const auto pairs = static_cast<std::uint32_t>(pcre_groups_ + 1);
  // Grows when needed and does not shrink. If the allocation fails, the size is set to zero, so
  // the next call tries again.
  if (md.pairs < pairs) {
    if (md.data != nullptr) pcre2_match_data_free(md.data);
    md.data = pcre2_match_data_create(std::max<std::uint32_t>(pairs, 16), nullptr);
    md.pairs = md.data != nullptr ? std::max<std::uint32_t>(pairs, 16) : 0;
    if (md.data == nullptr) return false;
  }
  const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), 0, 0, md.data, nullptr);
  // No match and a matching error, such as invalid UTF-8 in the subject, both give false. Zero
  // would mean too few pairs, which the sizing above rules out.
  if (rc < 0) return false;
  if (captures != nullptr) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(md.data);
    auto group = [&](std::size_t i) -> std::optional<std::string_view> {
      // The return code is one more than the highest group that was set, so later groups are
      // unset; a skipped group below it is marked with PCRE2_UNSET.
      if (i >= static_cast<std::size_t>(rc) || ovector[2 * i] == PCRE2_UNSET) return std::nullopt;
      return subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]);
    };
    // Overwrites what an earlier match left, so groups that took no part read as nullopt.
    captures->assign(capture_count_ + 1, std::nullopt);
    (*captures)[0] = group(0);
    // Maps back to ECMAScript numbering and passes over guard groups: for "(a*)*" capture 1 is
    // read from PCRE2 group 2.
    for (std::size_t k = 0; k < group_numbers_.size(); ++k)
      (*captures)[k + 1] = group(group_numbers_[k]);
  }
  return true;
}

}  // namespace detail

}  // namespace vumak::url::pattern
