// The screen's character set. Screen and record text is CP437 everywhere; only
// the terminal backend converts, through these tables.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zano {

// The character the terminal shows for a CP437 code. 0x00 and 0xFF show as a
// blank; 0x01-0x1F and 0x7F show their glyphs (faces, arrows, house).
char32_t cp437_to_unicode(uint8_t c);

// The CP437 code of a typed or shown Unicode character, or -1 when the
// character has none. ASCII maps to itself (controls included); the no-break
// space maps to 0xFF.
int unicode_to_cp437(char32_t u);

// CP437 text to UTF-8 for the terminal and for screen dumps.
std::string cp437_to_utf8(std::string_view cp437);
// UTF-8 to CP437; characters without a code become `missing`.
std::string utf8_to_cp437(std::string_view utf8, char missing = '?');

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t u);

}  // namespace zano
