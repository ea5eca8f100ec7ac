// The small windows the finance screens share.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/list_screen.h"
#include "common/record_form.h"
#include "runtime/entry.h"

namespace zano::finance {

// An advice window: texts and a pause field between a hidden first and a
// hidden last field. Enter on the pause field closes it; Esc steps back to
// the first field and closes it (esc_closes: Esc on the pause field closes it
// as well, as NSF_ADVICE's does); any other key beeps. FORM_ACTION is kept.
void advice_window(const WindowSpec& window, std::vector<ScreenText> texts, std::string pause, int pause_row,
                   int pause_col, bool esc_closes);

// A message window of ours, any key closes it.
void message_window(const std::string& text);

}  // namespace zano::finance

namespace zano::finance {

inline constexpr const char* kMonthPrompt = "Enter Month (01\x1A\x1A" "12):";
// The most a DECIMAL 7,2 holds, in cents.
inline constexpr int64_t kMaxMoney = 9999999;

// A money field of a form through the picture N-9.2 (or N(10.2)): up to
// 9,999.99 either way; more is refused with the reason, never shown as
// asterisks.
FormField small_money_field(DataFile& file, const FileDecl& decl, DecimalLabel label, int row, int col,
                            std::string_view picture = "@N-9.2");

// Cents through a money picture ("@N-9.2").
std::string money(std::string_view picture, int64_t cents);
// The short tone of a date other than today's.
void short_tone();
bool valid_month(int m);
// Today's date in the picture D4 at row 2, column 58 of the month lists.
void show_today(Runtime& rt);

// The month lists of RECEV.DAT and CSHCNTRL.DAT: the month entry (2 digits
// with a leading zero at row 2, column 25), the list limited to the month,
// the month put back in the buffer each pass.
struct MonthList {
  int month = 0;
};
FieldSpec month_field(int& month);
void month_range(ListSpec& l, const std::shared_ptr<MonthList>& st, IntegerLabel month_label);
// The month field completed: a month outside 1 to 12 beeps and is selected
// again; else `entered` runs and the list shows the month from its start.
void month_entered(ListScreen& ls, const std::shared_ptr<MonthList>& st, FieldId field, IntegerLabel month_label,
                   const std::function<void()>& entered);

}  // namespace zano::finance
