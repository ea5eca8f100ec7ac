/*
 * Checks the display layer from character codes up to a running Runtime, without a real terminal.
 * Screen is a grid of characters and attributes with a stack of windows: drawing is relative to
 * the top window, and closing it brings back what it covered. TestBackend stands in for keyboard
 * and clock, with keys from a script and time that moves as the program waits. Runtime ties the
 * two together, and the last test follows its key count into a trace file.
 */
#include "runtime/screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "runtime/cp437.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"
#include "runtime/test_backend.h"

namespace zano {
namespace {

TEST(Cp437, EveryCodeRoundTripsThroughUnicode) {
  for (int c = 1; c < 255; ++c) {
    // Several codes show as a blank, so a blank cannot lead back to the code it came from; they
    // are left out of the round trip.
    if (c == ' ') continue;
    char32_t u = cp437_to_unicode(uint8_t(c));
    EXPECT_EQ(unicode_to_cp437(u), c) << "code " << c;
  }
  // 0x00 and 0xFF show as blanks; the no-break space types as 0xFF.
  EXPECT_EQ(cp437_to_unicode(0x00), U' ');
  EXPECT_EQ(cp437_to_unicode(0xFF), U' ');
  EXPECT_EQ(unicode_to_cp437(U'\u00A0'), 0xFF);
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);  // the euro sign has no code
}

TEST(Cp437, LineCharactersAndMarks) {
  EXPECT_EQ(cp437_to_utf8("\xB3\xC4\xDA\xBF\xC9\xCD\xFB\x18\x19\xDB\xB0"),
            "\u2502\u2500\u250C\u2510\u2554\u2550\u221A\u2191\u2193\u2588\u2591");
  // A character without a code becomes a question mark. The literal is split because a and b are
  // hex digits and would be read as part of \xB3.
  EXPECT_EQ(utf8_to_cp437("\u2502ab\u221A\u20AC"), std::string("\xB3" "ab\xFB?"));
  EXPECT_EQ(utf8_to_cp437("caf\xC3\xA9"), std::string("caf\x82"));
}

std::string row_text(const Screen& s, int row, int col, int n) { return s.text_at(row, col, n); }

TEST(Screen, OverlappingWindowsRestoreWhatTheyCovered) {
  Screen s;
  s.text(10, 1, std::string(80, 'x'));
  s.place_cursor(10, 5);
  // The image covers the cells and the cursor, so comparing two images checks both at once.
  Screen::Image before = s.save();

  s.open_window({5, 10, 10, 30, Frame::kSingle, "One", 14, 1});
  EXPECT_EQ(s.cell(5, 10).ch, 0xDA);
  EXPECT_EQ(s.cell(14, 39).ch, 0xD9);
  // The title gets a blank on either side and is centred in the top frame: (30 - 5) / 2 = 12
  // columns from column 10 is 22.
  EXPECT_EQ(row_text(s, 5, 22, 5), " One ");
  EXPECT_EQ(s.attr_at(6, 11), make_attr(14, 1));
  // Positions count from 1 at the frame corner, so row 2, column 2 of the window is row 5 + 1 = 6,
  // column 10 + 1 = 11 of the screen.
  s.text(2, 2, "first");
  EXPECT_EQ(row_text(s, 6, 11, 5), "first");
  Screen::Image with_one = s.save();

  s.open_window({8, 30, 6, 20, Frame::kDouble, "", 15, 4});  // overlaps window one and the x row
  EXPECT_EQ(s.cell(8, 30).ch, 0xC9);
  s.text(3, 2, "second, clipped at the frame and past it");
  // The window covers columns 30 to 49. Text from column 31 has room for 19 characters, the right
  // frame column included, and the rest is cut.
  EXPECT_EQ(row_text(s, 10, 31, 19), "second, clipped at ");
  EXPECT_EQ(s.cell(10, 50).ch, 'x');  // outside the window: untouched
  // Changes the cursor while the second window is open, so that the comparisons below also show
  // its state coming back.
  s.hide_cursor();

  ASSERT_TRUE(s.close_window());
  EXPECT_EQ(s.save(), with_one);
  ASSERT_TRUE(s.close_window());
  EXPECT_EQ(s.save(), before);
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.cursor_row(), 10);
  EXPECT_EQ(s.cursor_col(), 5);
  EXPECT_FALSE(s.close_window());  // the base screen stays
}

TEST(Screen, CentredWindowAndRelativeDrawing) {
  Screen s;
  // Row and column 0 ask for the middle of the 25 by 80 screen: (25 - 8) / 2 + 1 = 9 and (80 - 50)
  // / 2 + 1 = 16, with the half row dropped.
  s.open_window({0, 0, 8, 50, Frame::kSingle, ""});
  EXPECT_EQ(s.window_row(), 9);
  EXPECT_EQ(s.window_col(), 16);
  s.hline(3, 2, 48);
  EXPECT_EQ(s.cell(11, 17).ch, 0xC4);
  EXPECT_EQ(s.cell(11, 64).ch, 0xC4);
  EXPECT_EQ(s.cell(11, 65).ch, 0xB3);  // the frame is kept
  // The 20 letters leave 28 of the 48 columns free, 14 on each side, so the text starts at 17 + 14
  // = 31.
  s.text_centred(2, 2, 48, "Select Output Device");
  EXPECT_EQ(row_text(s, 10, 31, 20), "Select Output Device");
  s.place_cursor(4, 5);
  EXPECT_EQ(s.cursor_row(), 12);
  EXPECT_EQ(s.cursor_col(), 20);
}

TEST(Screen, FrameStyles) {
  struct Case {
    Frame style;
    uint8_t top_left, top, top_right, side, bottom_left, bottom, bottom_right;
  };
  const Case cases[] = {
      {Frame::kSingle, 0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9},
      {Frame::kDouble, 0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC},
      {Frame::kDoubleTopBottom, 0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xCD, 0xBE},  // double lines only at the ends
  };
  for (const Case& c : cases) {
    Screen s;
    // Four rows by six columns from (2, 3) put the opposite corner at (5, 8).
    s.frame(2, 3, 4, 6, c.style);
    EXPECT_EQ(s.cell(2, 3).ch, c.top_left);
    EXPECT_EQ(s.cell(2, 5).ch, c.top);
    EXPECT_EQ(s.cell(2, 8).ch, c.top_right);
    EXPECT_EQ(s.cell(3, 3).ch, c.side);
    EXPECT_EQ(s.cell(4, 8).ch, c.side);
    EXPECT_EQ(s.cell(5, 3).ch, c.bottom_left);
    EXPECT_EQ(s.cell(5, 6).ch, c.bottom);
    EXPECT_EQ(s.cell(5, 8).ch, c.bottom_right);
  }
}

TEST(Screen, ColoursDefaultAndExplicit) {
  Screen s;
  s.open_window({1, 1, 25, 80, Frame::kNone, "", 0, 7});
  s.text(1, 1, "a");
  EXPECT_EQ(s.attr_at(1, 1), 0x70);
  // The -1 keeps the window's background 7 and true sets the top bit: 0x80 + 0x70 + 0x04 = 0xF4.
  s.set_colour(4, -1, true);
  s.text(1, 2, "b");
  EXPECT_EQ(s.attr_at(1, 2), 0xF4);
  s.set_colour(-1, -1);
  // An attribute given with the text holds for that call alone, so the next text is back at 0x70.
  s.text(1, 3, "c", make_attr(15, 1));
  EXPECT_EQ(s.attr_at(1, 3), 0x1F);
  s.text(1, 4, "d");
  EXPECT_EQ(s.attr_at(1, 4), 0x70);
  EXPECT_EQ(reverse_attr(0x1F), 0x79);  // white on blue -> blue (bright) on grey
}

TEST(Screen, ScrollAndBlank) {
  Screen s;
  for (int r = 1; r <= 5; ++r) s.text(r, 1, std::string(1, char('0' + r)) + "row");
  // Moves rows 2 to 4 up by one in columns 1 to 4; the row left free at the bottom is blanked and
  // rows 1 and 5 are not touched.
  s.scroll(2, 1, 3, 4, 1);
  EXPECT_EQ(row_text(s, 1, 1, 4), "1row");
  EXPECT_EQ(row_text(s, 2, 1, 4), "3row");
  EXPECT_EQ(row_text(s, 3, 1, 4), "4row");
  EXPECT_EQ(row_text(s, 4, 1, 4), "    ");
  EXPECT_EQ(row_text(s, 5, 1, 4), "5row");
  // A negative count moves down: rows 1 to 3 land on 3 to 5, the old rows 4 and 5 drop out, and
  // two blank rows come in at the top.
  s.scroll(1, 1, 5, 4, -2);
  EXPECT_EQ(row_text(s, 1, 1, 4), "    ");
  EXPECT_EQ(row_text(s, 3, 1, 4), "1row");
  EXPECT_EQ(row_text(s, 5, 1, 4), "4row");
  s.blank(3, 2, 3, 2);
  EXPECT_EQ(row_text(s, 3, 1, 4), "1  w");
}

TEST(TestBackend, ScriptKeysAndPauses) {
  TestBackend b;
  b.type("SMI{Down}{Enter}{F5}{wait 300}{Ctrl-Esc}{#251}{{");
  // Nine keys: six before the pause and three after it. The pause is not a key, {#251} gives a
  // code by number and {{ stands for one brace.
  EXPECT_EQ(b.keys_left(), 9u);
  std::vector<int> got;
  while (b.key_waiting()) got.push_back(b.read_key(-1));
  EXPECT_EQ(got, (std::vector<int>{'S', 'M', 'I', key::kDown, key::kEnter, key::fn(5)}));
  // The wait of 100 uses up part of the pause, so the next read has 200 to go and ends at 300.
  EXPECT_EQ(b.read_key(100), key::kNone);  // the pause outlasts the timeout
  EXPECT_EQ(b.now_ms(), 100);
  EXPECT_EQ(b.read_key(-1), key::kCtrlEsc);
  EXPECT_EQ(b.now_ms(), 300);
  EXPECT_EQ(b.read_key(-1), 251);
  EXPECT_EQ(b.read_key(-1), '{');
  EXPECT_THROW(b.type("{Nokey}"), std::invalid_argument);
}

TEST(TestBackend, RunningOutOfKeysFailsWithAScreenDump) {
  TestBackend b;
  Runtime rt(b);
  rt.screen().text(3, 5, "Waiting here");
  b.type("a");
  EXPECT_EQ(rt.wait_key(), 'a');
  try {
    // The script is empty, so waiting here would never end; the backend throws instead, with the
    // screen in the message.
    rt.wait_key();
    FAIL() << "expected the script to run out";
  } catch (const ScriptExhausted& e) {
    std::string text = e.what();
    EXPECT_NE(text.find("  3 |    Waiting here"), std::string::npos) << text;
  }
}

TEST(TestBackend, VirtualClockDrivesDateAndTime) {
  TestBackend b;
  Runtime rt(b);
  StandardDate d = date_today();
  StandardTime t = time_now();
  EXPECT_EQ(d, date_from_parts(3, 15, 2026));
  rt.tone(0, 250);  // a silent pause of 2.5 s
  // Times and tone lengths are both in hundredths of a second, so the pause shows up as the same
  // 250.
  EXPECT_EQ(time_now() - t, 250);
  EXPECT_EQ(b.bells(), 0);
  rt.tone(440, 10);
  EXPECT_EQ(b.bells(), 1);
  // One day in milliseconds; dates count in days, so the new date is d + 1.
  b.virtual_clock().advance(24LL * 3600 * 1000);
  EXPECT_EQ(date_today(), d + 1);
}

}  // namespace
}  // namespace zano

namespace zano {
namespace {

// A program started by a batch tool counts on from the keys the tool's
// programs read, and hands the count back in its last trace line.
TEST(RuntimeTrace, CountsOnFromTheToolAndEndsWithTheKeys) {
  // The process id keeps test runs going on at the same time from sharing a trace file.
  std::string trace = ::testing::TempDir() + "runtime-trace-" + std::to_string(::getpid());
  std::remove(trace.c_str());
  Settings saved = settings();
  Settings s = saved;
  s.terminal_trace = trace;
  install_settings(s);
  for (bool child : {false, true}) {
    if (child)
      setenv("ZANO_TRACE_KEYS", "5", 1);
    else
      unsetenv("ZANO_TRACE_KEYS");
    {
      // Runtime and backend live in an inner block because the last trace line is there to read
      // once they have been destroyed.
      TestBackend b;
      Runtime rt(b);
      b.type("x");
      rt.wait_key();
    }
    std::ifstream in(trace);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With 5 keys handed in and one read here the count is 6; without the variable the trace ends
    // in a plain "end".
    EXPECT_EQ(all, child ? "keys 6\n" : "end\n");
    std::remove(trace.c_str());
  }
  unsetenv("ZANO_TRACE_KEYS");
  install_settings(saved);
}

}  // namespace
}  // namespace zano
