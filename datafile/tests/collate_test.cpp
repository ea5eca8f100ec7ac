#include "datafile/collate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datafile/options.h"

namespace zano {
namespace {

// Every test leaves the process-wide block at its defaults.
class Collate : public ::testing::Test {
 protected:
  void TearDown() override { options_install(OptionsBlock()); }

  // Installs the defaults with the given bytes laid in at their offsets.
  static void install_with(size_t offset, std::string_view bytes, size_t offset2 = 0,
                           std::string_view bytes2 = {}) {
    OptionsBlock b;
    std::string image(reinterpret_cast<const char*>(b.bytes().data()), OptionsBlock::kSize);
    image.replace(offset, bytes.size(), bytes);
    image.replace(offset2, bytes2.size(), bytes2);
    b.overlay(reinterpret_cast<const uint8_t*>(image.data()), image.size());
    options_install(b);
  }
};

TEST_F(Collate, DefaultCaseFoldingChangesExactlyLetters) {
  for (int c = 0; c < 256; ++c) {
    uint8_t expect_up = (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : uint8_t(c);
    uint8_t expect_low = (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : uint8_t(c);
    EXPECT_EQ(upper_char(uint8_t(c)), expect_up) << c;
    EXPECT_EQ(lower_char(uint8_t(c)), expect_low) << c;
  }
}

TEST_F(Collate, StringsChangeInPlace) {
  char s[] = "abc-Xyz 9\x81";
  upper_string(s, 0);
  EXPECT_STREQ(s, "ABC-XYZ 9\x81");
  lower_string(s, 3);
  EXPECT_STREQ(s, "abc-XYZ 9\x81");
  std::string t("mIxEd\0case", 10);
  upper_string(t);  // counted strings run past an embedded NUL
  EXPECT_EQ(t, std::string("MIXED\0CASE", 10));
  lower_string(t);
  EXPECT_EQ(t, std::string("mixed\0case", 10));
}

TEST_F(Collate, CompareDefaults) {
  struct Case {
    std::string_view a, b;
    int16_t plain, nocase;
  } cases[] = {
      {"ABC", "ABD", -1, -1}, {"ABD", "ABC", 1, 1}, {"abc", "ABC", 1, 0},
      {"ABC", "abc", -1, 0},  {"ABC", "ABC", 0, 0}, {"", "", 0, 0},
      // Past the shorter operand the missing bytes count as byte 0.
      {"ABC", "AB", 1, 1},    {"AB", "ABC", -1, -1}, {std::string_view("AB\0", 3), "AB", 0, 0},
      {"\x80", "z", 1, 1},  // unsigned weights
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collated_compare(c.a, c.b), c.plain) << c.a << " / " << c.b;
    EXPECT_EQ(collated_compare_nocase(c.a, c.b), c.nocase) << c.a << " / " << c.b;
  }
}

TEST_F(Collate, CompareLeavesOperandsAlone) {
  char a[] = "abc", b[] = "ABD";
  EXPECT_EQ(collated_compare_nocase(a, 3, b, 3), -1);
  EXPECT_STREQ(a, "abc");
  EXPECT_STREQ(b, "ABD");
}

TEST_F(Collate, LongOperandsNeedNoBuffers) {
  std::string a(5000, 'x'), b(5000, 'x');
  EXPECT_EQ(collated_compare(a, b), 0);
  b[4999] = 'y';
  EXPECT_EQ(collated_compare(a, b), -1);
  b.assign(5000, 'X');
  EXPECT_EQ(collated_compare_nocase(a, b), 0);
}

TEST_F(Collate, TableMappingLowerOntoUpperMakesThemEqual) {
  install_with(OptionsBlock::kCollatingTable + 'a', "A");
  EXPECT_EQ(collated_compare("a", "A"), 0);
  EXPECT_EQ(collated_compare("b", "B"), 1);
  uint8_t out[3];
  collate_translate("abc", out, 3);
  EXPECT_EQ(out[0], 'A');
  EXPECT_EQ(out[1], 'b');
}

TEST_F(Collate, TableWeightsDecideTheOrder) {
  // Weight of '0' is raised above every letter.
  install_with(OptionsBlock::kCollatingTable + '0', "\xF0");
  EXPECT_EQ(collated_compare("0", "Z"), 1);
  EXPECT_EQ(collated_compare("A", "0"), -1);
  // Past the end byte 0 goes through the table too.
  install_with(OptionsBlock::kCollatingTable + 0, "\xFF");
  EXPECT_EQ(collated_compare("AB", "A"), -1);
}

TEST_F(Collate, TranslateWritesExactlyN) {
  uint8_t out[5] = {9, 9, 9, 9, 9};
  collate_translate("abc", out, 3);
  EXPECT_EQ(out[2], 'c');
  EXPECT_EQ(out[3], 9);
  EXPECT_EQ(collate_translate(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

TEST_F(Collate, CaseListsOfUnequalLength) {
  // Upper list "AB", lower list "abc": 'c' has no partner and stays.
  install_with(OptionsBlock::kUpperList, std::string("AB\0", 3));
  EXPECT_EQ(upper_char('a'), 'A');
  EXPECT_EQ(upper_char('b'), 'B');
  EXPECT_EQ(upper_char('c'), 'c');
  EXPECT_EQ(lower_char('C'), 'C');
  EXPECT_EQ(lower_char('B'), 'b');
}

TEST_F(Collate, FirstPositionInSourceListWins) {
  install_with(OptionsBlock::kLowerList, std::string("aa\x84\0", 4), OptionsBlock::kUpperList,
               std::string("AX\x8E\0", 4));
  EXPECT_EQ(upper_char('a'), 'A');
  EXPECT_EQ(upper_char(0x84), 0x8E);  // CP437 a-umlaut to A-umlaut
  EXPECT_EQ(lower_char(0x8E), 0x84);
  EXPECT_EQ(lower_char('X'), 'a');
}

TEST_F(Collate, EmptySourceListChangesNothing) {
  install_with(OptionsBlock::kLowerList, std::string(1, '\0'));
  EXPECT_EQ(upper_char('a'), 'a');
  EXPECT_EQ(lower_char('A'), 'A');  // upper list past the lower list's end
}

TEST_F(Collate, CaseListsAreReadOnlyWithinTheirSlots) {
  // Both slots filled without a terminator: only 50 characters of each count,
  // never the bytes of the next slot.
  install_with(OptionsBlock::kUpperList, std::string(51, 'U') + std::string(51, 'l'));
  EXPECT_EQ(options().upper_list().size(), 50u);
  EXPECT_EQ(options().lower_list().size(), 50u);
  EXPECT_EQ(upper_char('l'), 'U');
  EXPECT_EQ(lower_char('U'), 'l');
  EXPECT_EQ(upper_char('J'), 'J');  // month names after the slots are not read as case lists
}

}  // namespace
}  // namespace zano
