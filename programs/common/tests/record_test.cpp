// Field access by label: exact money, padded strings, range checks, blanks.
#include <gtest/gtest.h>

#include "common/record.h"

namespace zano {
namespace {

TEST(Record, MoneyIsExactCentsAndRangeChecked) {
  ServiceRecord rec;
  struct Case {
    DecimalLabel label;
    int64_t cents;
    bool fits;
  };
  const Case cases[] = {
      {"SER:HLD_CHG", 12345, true},       {"SER:HLD_CHG", -9999999, true},
      {"SER:HLD_CHG", 9999999, true},     {"SER:HLD_CHG", 10000000, false},  // 100,000.00
      {"SER:CHARGE_1", 99999, true},      {"SER:CHARGE_1", 100000, false},   // 1,000.00
      {"SER:ADJ_OFF", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label.text()) + " " + std::to_string(c.cents));
    ASSERT_TRUE(rec.set_money(c.label, 4242));
    EXPECT_EQ(rec.set_money(c.label, c.cents), c.fits);
    EXPECT_EQ(rec.get_money(c.label), c.fits ? c.cents : 4242);
  }
  // 123.45 in 5 + 2 digits: sign and digit 0 in byte 0, then 01 23 45.
  ASSERT_TRUE(rec.set_money("SER:AMT_PAID", 12345));
  const FieldDecl& f = rec.field("SER:AMT_PAID");
  EXPECT_EQ(rec.data()[f.offset + 0], 0x00);
  EXPECT_EQ(rec.data()[f.offset + 1], 0x01);
  EXPECT_EQ(rec.data()[f.offset + 2], 0x23);
  EXPECT_EQ(rec.data()[f.offset + 3], 0x45);
  // A whole-number DECIMAL: the telephone number.
  EXPECT_TRUE(rec.set_scaled("SER:INS_PHONE", 5551234567LL, 0));
  EXPECT_EQ(rec.get_scaled("SER:INS_PHONE", 0), 5551234567LL);
  // A damaged digit reads as 0 and says why.
  rec.data()[f.offset + 3] = 0x4F;
  int64_t cents = 1;
  EXPECT_EQ(rec.money("SER:AMT_PAID", &cents), DecimalStatus::kBadDigit);
  EXPECT_EQ(rec.get_money("SER:AMT_PAID"), 0);
}

TEST(Record, StringsAndIntegers) {
  MasterRecord rec;
  rec.set_string("MAS:PT_LNAME", "SMITH");
  EXPECT_EQ(rec.get_raw("MAS:PT_LNAME"), "SMITH          ");
  EXPECT_EQ(rec.get_string("MAS:PT_LNAME"), "SMITH");
  rec.set_string("MAS:STATE", "TEXAS");
  EXPECT_EQ(rec.get_raw("MAS:STATE"), "TE");
  rec.set_string("MAS:CITY", "\x80\xB3");  // CP437 bytes kept as they are
  EXPECT_EQ(rec.get_string("MAS:CITY"), "\x80\xB3");
  EXPECT_TRUE(rec.set_long("MAS:ID_NO", -7));
  EXPECT_EQ(rec.get_long("MAS:ID_NO"), -7);
  EXPECT_TRUE(rec.set_long("MAS:PROF_DISC", 100));
  EXPECT_FALSE(rec.set_long("MAS:PROF_DISC", 256));
  EXPECT_FALSE(rec.set_long("MAS:PROF_DISC", -1));
  EXPECT_EQ(rec.get_long("MAS:PROF_DISC"), 100);
  // Neighbours untouched.
  EXPECT_EQ(rec.get_raw("MAS:PT_FNAME"), std::string(10, ' '));
  EXPECT_EQ(rec.get_money("MAS:UNOFF_BAL"), 0);
}

TEST(Record, BlankRecordsAndGroups) {
  PrinterCodeRecord prt;  // starts blank: strings blank, code bytes zero
  EXPECT_EQ(prt.get_raw("PRT:PTRNAME"), std::string(8, ' '));
  for (size_t i = 33; i < 73; ++i) EXPECT_EQ(prt.data()[i], 0) << i;
  const int draft[] = {27, 40, 115, 48, 66};
  const IntegerLabel labels[] = {"PRT:CD1", "PRT:CD2", "PRT:CD3", "PRT:CD4", "PRT:CD5"};
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(prt.set_long(labels[i], draft[i]));
  EXPECT_EQ(prt.get_raw("PRT:DRAFT"), std::string("\x1b(s0B", 5));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(prt.data()[38 + i], draft[i]);

  SelectedPrinterRecord sel;
  EXPECT_EQ(sel.bytes(), std::vector<uint8_t>({' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0}));
  sel.set_string("PRINTER", "EPSON");
  sel.blank_all();
  EXPECT_EQ(sel.get_raw("PRINTER"), std::string(8, ' '));

  // A view over bytes held elsewhere (a file's record buffer).
  std::vector<uint8_t> buf(kInactiveFile.record_size, 0);
  RecordView view(kInactiveFile, buf.data());
  view.blank_all();
  view.set_string("INA:REASON", "MOVE");
  EXPECT_EQ(std::string(buf.begin() + 37, buf.end()), "MOVE ");
  EXPECT_EQ(view.get_long("INA:DOB"), 0);
}

// A label no file declares, or one of another type than the accessor's, does
// not build (the label compile tests); found at run time it is no label.
TEST(Record, LabelsFoundAtRunTimeKeepToTheirFileAndType) {
  EXPECT_FALSE(FieldLabel::find(kMasterFile, "MAS:NO_SUCH"));
  EXPECT_FALSE(FieldLabel::find(kMasterFile, "SER:ID_NO"));
  EXPECT_FALSE(DecimalLabel::find(kMasterFile, "MAS:PT_LNAME"));
  EXPECT_FALSE(KeyLabel::find(kMasterFile, "MAS:NO_KEY"));
  auto last = TextLabel::find(kMasterFile, "MAS:PT_LNAME");
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, TextLabel("MAS:PT_LNAME"));
  EXPECT_EQ(last->field().offset, 9);
  EXPECT_EQ(KeyLabel("SER:ID2_KEY").number(), 4);
  EXPECT_EQ(key_number("MAS:ID_KEY"), 2);
  // A typed label is a field label of the same field.
  FieldLabel any = DecimalLabel("SER:HLD_CHG");
  EXPECT_EQ(DecimalLabel::of(any), DecimalLabel("SER:HLD_CHG"));
  EXPECT_FALSE(TextLabel::of(any));
  // Bare labels are the memory files'.
  EXPECT_EQ(&TextLabel("USER_NAME").file(), &kUserConfigFile);
  EXPECT_EQ(&TextLabel("LASER").file(), &kLaserFlagFile);
}

TEST(RecordDeathTest, LabelOfAnotherFileEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MasterRecord rec;
  EXPECT_DEATH(rec.get_long("SER:ID_NO"), "SER:ID_NO: label of another file");
}

}  // namespace
}  // namespace zano
