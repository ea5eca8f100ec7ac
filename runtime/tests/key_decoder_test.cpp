/*
 * Feeds raw terminal bytes with made-up times to the key decoder and checks the key codes that
 * come out. Time is passed in as milliseconds, so the Esc delay is tested without sleeping. Keys
 * are drawn with next() until it returns kNone, which means that nothing is ready yet, not that
 * the input was bad.
 */
#include "runtime/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/keys.h"

namespace zano {
namespace {

// Feeds the bytes at time 0 and collects the keys at `at_ms`.
std::vector<int> decode(const std::string& bytes, int64_t at_ms = 1000, int delay = 100) {
  // The default reading time of 1000 lies well past the delay of 100, so a lone Esc at the end of
  // the bytes also comes out as a key.
  KeyDecoder d(delay);
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
  std::vector<int> out;
  for (int k; (k = d.next(at_ms)) != key::kNone;) out.push_back(k);
  return out;
}

TEST(KeyDecoder, RecordedSequences) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> keys;
  };
  // In the control letters each code is the byte plus 576: 0x13 is 19 and gives 595. In the longer
  // sequences modifier 5 is Ctrl, 3 is Alt and 2 is Shift. When adding a row, keep a-f and digits
  // from following a \x escape directly, since C++ would read them as part of it.
  const Case cases[] = {
      {"letters and Enter", "SMI\r", {'S', 'M', 'I', key::kEnter}},
      {"xterm cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {key::kUp, key::kDown, key::kRight, key::kLeft}},
      {"application cursor keys", "\x1bOA\x1bOH\x1bOF", {key::kUp, key::kHome, key::kEnd}},
      {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~\x1b[H\x1b[F",
       {key::kIns, key::kDel, key::kPgUp, key::kPgDn, key::kHome, key::kEnd, key::kHome, key::kEnd}},
      {"Ctrl-PgUp and Ctrl-PgDn", "\x1b[5;5~\x1b[6;5~", {key::kCtrlPgUp, key::kCtrlPgDn}},
      {"function keys", "\x1bOP\x1b[15~\x1b[21~\x1b[[B",
       {key::fn(1), key::fn(5), key::fn(10), key::fn(2)}},
      {"Shift-F1 forms", "\x1b[1;2P\x1b[25~\x1b[11;2~", {key::kShiftF1, key::kShiftF1, key::kShiftF1}},
      {"Tab and Shift-Tab", "\t\x1b[Z", {key::kTab, key::kShiftTab}},
      {"Backspace as DEL and BS", "\x7f\x08", {key::kBackspace, key::kBackspace}},
      {"Ctrl letters", "\x01\x13\x11\x16\x1a", {577, 595, 593, 598, 602}},
      {"modifyOtherKeys Ctrl-Enter, Ctrl-Esc, Ctrl-M",
       "\x1b[27;5;13~\x1b[27;5;27~\x1b[27;5;109~", {key::kCtrlEnter, key::kCtrlEsc, key::ctrl('m')}},
      {"kitty Ctrl-Enter, Ctrl-Esc, Ctrl-M, Esc", "\x1b[13;5u\x1b[27;5u\x1b[109;5u\x1b[27u",
       {key::kCtrlEnter, key::kCtrlEsc, key::ctrl('m'), key::kEsc}},
      {"kitty Alt-V and sub-parameters", "\x1b[118;3u\x1b[97:65;2u", {1110, 'A'}},
      {"Esc then v as Alt-V", "\x1bv", {1110}},
      {"Alt-Esc stands in for Ctrl-Esc", "\x1b\x1b", {key::kCtrlEsc}},
      {"LF stands in for Ctrl-Enter", "\n", {key::kCtrlEnter}},
      {"F11 and F12 stand in for Ctrl-M and Ctrl-Esc", "\x1b[23~\x1b[24~",
       {key::ctrl('m'), key::kCtrlEsc}},
      {"UTF-8 to CP437", "\xc3\xa9\xe2\x94\x82", {0x82, 0xB3}},
      {"unmappable character", "\xe2\x82\xac", {KeyDecoder::kUnmappable}},
      {"replies and mouse reports are skipped", "\x1b[?1u\x1b[<0;3;4Mx", {'x'}},
      {"unknown sequences are skipped", "\x1b[99~\x1b[200~y", {'y'}},
  };
  // All bytes are there before the first read, so Esc and v join into 1110 although the delay has
  // long passed.
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder d(100);
  d.feed(reinterpret_cast<const uint8_t*>("\x1b"), 1, 1000);
  EXPECT_EQ(d.next(1050), key::kNone);  // could still become a sequence
  // Fed at 1000 with a delay of 100, the Esc is due at 1100, which leaves 50.
  EXPECT_EQ(d.pending_ms(1050), 50);
  // The delay counts as over at exactly 1100, not one millisecond later.
  EXPECT_EQ(d.next(1100), key::kEsc);
  // With nothing waiting the answer is -1, distinct from 0.
  EXPECT_EQ(d.pending_ms(1100), -1);
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder d(100);
  d.feed(reinterpret_cast<const uint8_t*>("\x1b["), 2, 0);
  EXPECT_EQ(d.next(10), key::kNone);
  // The lengths are counted by hand and leave out the closing null; here the eight bytes complete
  // the sequence begun at time 0.
  d.feed(reinterpret_cast<const uint8_t*>("27;5;13~"), 8, 20);
  EXPECT_EQ(d.next(20), key::kCtrlEnter);
  // Esc and a letter that arrives after the delay: two keys.
  d.feed(reinterpret_cast<const uint8_t*>("\x1b"), 1, 200);
  // Due at 300 and read at 400, the Esc is given out before v arrives, so v stays a plain letter.
  EXPECT_EQ(d.next(400), key::kEsc);
  d.feed(reinterpret_cast<const uint8_t*>("v"), 1, 400);
  EXPECT_EQ(d.next(400), 'v');
}

TEST(Keys, NamesRoundTrip) {
  for (int code : {key::kEsc, key::kEnter, key::kBackspace, key::kTab, key::kShiftTab, key::kHome,
                   key::kUp, key::kPgUp, key::kLeft, key::kRight, key::kEnd, key::kDown, key::kPgDn,
                   key::kIns, key::kDel, key::kCtrlEsc, key::kCtrlEnter, key::kCtrlPgUp,
                   key::kCtrlPgDn, key::ctrl('a'), key::ctrl('z'), key::alt('v'), key::fn(1),
                   key::fn(12), key::kShiftF1}) {
    EXPECT_EQ(key_from_name(key_name(code)), code) << key_name(code);
  }
  EXPECT_EQ(key::alt('v'), 1110);
  // A capital gives the same code as the control byte: 13 + 576 = 589.
  EXPECT_EQ(key::ctrl('M'), 589);
  EXPECT_EQ(key_from_name("ctrlesc"), 279);
  // F12 is the highest function key tried above; a name beyond it gives kNone.
  EXPECT_EQ(key_from_name("F13"), key::kNone);
}

}  // namespace
}  // namespace zano
