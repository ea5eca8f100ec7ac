// The display and keyboard of a batch tool, as its screen operations use
// them: a text screen of cells (a CP437 character and a PC attribute), a
// cursor, and one key at a time. The terminal console drives a real
// terminal with ANSI sequences; tests use an in-memory one.
//
// Attributes are the PC's: foreground (0-15) + 16 x background (0-7), 0x80
// blink; colour 1 is blue and 4 red (not ANSI's order).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zano::batch {

class KeyTrace;

class Console {
 public:
  virtual ~Console() = default;
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  // A display without colours: attributes show as normal, bright,
  // underlined (foreground 1 on black) and reverse (black on white).
  virtual bool monochrome() const = 0;

  // The colours that text written through standard output takes and that
  // the screen returns to after each operation.
  virtual void set_screen_attr(uint8_t attr) = 0;
  // Fills the screen with blanks in attr and puts the cursor at row 1, column 1.
  virtual void clear(uint8_t attr) = 0;
  // Writes CP437 text at an absolute place (1-based, clipped to the screen)
  // without moving the cursor; every byte shows its glyph.
  virtual void draw(int row, int col, std::string_view cp437, uint8_t attr) = 0;
  // Moves the cursor (already limited to the screen).
  virtual void locate(int col, int row) = 0;
  // Writes CP437 text at the cursor and moves it on, every byte a glyph.
  virtual void write(std::string_view cp437, uint8_t attr) = 0;
  // Writes as a teletype does (CR, LF, BS, BEL and TAB are controls), in
  // the screen's colours: what the tool's own messages use.
  virtual void tty(std::string_view cp437) = 0;
  // Reads the display's size and mode again (after a command).
  virtual void refresh() = 0;

  // Empties the keyboard buffer and waits for one key: its code
  // (runtime/keys.h), or -1 when no key can be read (the terminal is gone).
  virtual int read_key() = 0;
  // True once the terminal has gone away.
  virtual bool gone() const = 0;
  // Around a program that gets the terminal for itself.
  virtual void suspend() {}
  virtual void resume() {}
};

// The terminal on /dev/tty. Without one, output is discarded and no key can
// be read, so a script runs through to its leave keys.
std::unique_ptr<Console> make_terminal_console(KeyTrace* trace);

// ANSI select-graphic-rendition text for an attribute: the PC colours
// mapped to the terminal's (PC 1 blue is ANSI 4, PC 4 red is ANSI 1), or the
// monochrome forms.
std::string sgr_for(uint8_t attr, bool monochrome);

}  // namespace zano::batch
