/*
 * Runs the sort job either from command line options or from an entry screen, and passes on its
 * exit code. Both routes fill the same SortToolOptions, whose memory budget is loaded from the
 * settings first, so a size given as an option replaces it. With arguments, the job gets a plain
 * SortPrompt and its text goes to stderr. Without them, the screen collects the answers, and a
 * ScreenSortPrompt then draws progress, messages and questions through the same Runtime.
 */
#include "sort/sort_screen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "runtime/entry.h"
#include "runtime/keys.h"
#include "runtime/owner_prompt.h"
#include "runtime/terminal_backend.h"

namespace zano {

namespace {

constexpr int kProgressRow = 14;
constexpr int kMessageRow = 16;

// The first character that is not a blank decides: " yes" is true, "No" is false, and an empty or
// blank field counts as no.
bool yes(const std::string& s) {
  for (char c : s) {
    if (c == ' ') continue;
    return c == 'Y' || c == 'y';
  }
  return false;
}

FieldSpec entry(int row, int col, std::string pic, Binding b) {
  FieldSpec f;
  f.kind = FieldKind::kEntry;
  f.row = row;
  f.col = col;
  f.picture = std::move(pic);
  f.value = std::move(b);
  return f;
}

// Cuts trailing blanks only, so leading ones stay part of the value. A field of nothing but blanks
// becomes empty.
std::string trimmed(const std::string& s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

}  // namespace

void ScreenSortPrompt::progress(std::string_view text) {
  Screen& s = rt_.screen();
  // Blanking all 76 columns first keeps the tail of a longer earlier text from showing beside a
  // shorter one.
  s.text(kProgressRow, 2, std::string(76, ' '));
  s.text_centred(kProgressRow, 2, 76, text);
  rt_.refresh();
}

void ScreenSortPrompt::show(std::string_view text) {
  Screen& s = rt_.screen();
  s.text(kMessageRow, 2, std::string(76, ' '));
  s.text_centred(kMessageRow, 2, 76, text);
  rt_.refresh();
}

std::optional<std::string> ScreenSortPrompt::ask_owner_id(std::string_view prompt,
                                                          std::string_view label) {
  return ask_owner_id_window(rt_, prompt, label);
}

// Ctrl-Esc is the one refusal; any other key means go on. The frame takes two rows and two
// columns: three lines open a window 5 rows high, with text on rows 1 to 3 and 58 of the 60
// columns to write in.
bool ScreenSortPrompt::ask_continue(const std::vector<std::string>& lines) {
  Screen& s = rt_.screen();
  s.open_window(WindowSpec{0, 0, int(lines.size()) + 2, 60, Frame::kSingle, ""});
  for (size_t i = 0; i < lines.size(); ++i) s.text_centred(int(i) + 1, 1, 58, lines[i]);
  int k = rt_.wait_key();
  s.close_window();
  rt_.refresh();
  return k != key::kCtrlEsc;
}

void ScreenSortPrompt::notice(std::string_view heading, const std::vector<std::string>& lines) {
  Screen& s = rt_.screen();
  WindowSpec w{0, 0, int(lines.size()) + 2, 50, Frame::kSingle, std::string(heading)};
  s.open_window(w);
  for (size_t i = 0; i < lines.size(); ++i) s.text_centred(int(i) + 1, 1, 48, lines[i]);
  // The key is only waited for; unlike in ask_continue, its value decides nothing.
  rt_.wait_key();
  s.close_window();
  rt_.refresh();
}

// Returns false when the user backs out. The fields edit local copies, so the caller's options
// stay untouched unless the result is true.
bool sort_entry_screen(Runtime& rt, SortToolOptions& o) {
  std::string in = o.inputs, out = o.output, key = o.sort_key;
  std::string compress = o.compress ? "Yes" : "No", retain = o.retain_deletions ? "Yes" : "No",
              remove = o.remove_key_files ? "Yes" : "No";
  ScreenSpec spec;
  spec.window = WindowSpec{2, 0, 12, 78, Frame::kDouble, " COMPACT "};
  const int row0 = 2, col = 3, fcol = col + 18;
  // Label i sits beside entry i of the list below, so a change of order in kSortLabels must be
  // matched there.
  for (int i = 0; i < 6; ++i) spec.texts.push_back(ScreenText{row0 + i, col, kSortLabels[i]});
  // The hidden field takes position 1, which puts the six entries at 2 to 7. Arriving at field 1
  // therefore means the user moved back past the first entry, and the loop treats it as
  // cancelling.
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  spec.fields = {hidden,
                 entry(row0 + 0, fcol, "@S55", bind_text(in)),
                 entry(row0 + 1, fcol, "@S55", bind_text(out)),
                 entry(row0 + 2, fcol, "@S55", bind_text(key)),
                 entry(row0 + 3, fcol, "@S3", bind_text(compress)),
                 entry(row0 + 4, fcol, "@S3", bind_text(retain)),
                 entry(row0 + 5, fcol, "@S3", bind_text(remove))};
  EntryScreen scr(rt, spec);
  scr.open();
  scr.alert(key::kCtrlEsc);
  scr.select(2);
  const int last = scr.field_count();
  for (;;) {
    scr.accept();
    int k = scr.last_key();
    // Tested before the last-field check, so Ctrl-Esc pressed in the last entry cancels instead of
    // starting the job.
    if (k == key::kCtrlEsc || scr.field() == 1) {
      scr.close();
      return false;
    }
    if (scr.field() == last) break;
  }
  scr.update();
  o.inputs = trimmed(in);
  o.output = trimmed(out);
  o.sort_key = trimmed(key);
  o.compress = yes(compress);
  o.retain_deletions = yes(retain);
  o.remove_key_files = yes(remove);
  return true;
}

// The copy memory setting feeds combine_bytes, the same member that --copy-memory sets.
SortBudget sort_budget_from(const Settings& s) {
  SortBudget b;
  b.combine_bytes = s.sort_copy_memory;
  b.run_bytes = s.sort_run_memory;
  b.merge_bytes = s.sort_merge_memory;
  b.key_bytes = s.sort_key_memory;
  return b;
}

// Returns an empty string on success, otherwise the message to print. Options are stored as they
// are met, so a repeated one takes its last value, and after an error the earlier ones are already
// in o.
std::string sort_parse_args(const std::vector<std::string>& args, SortToolOptions& o) {
  for (const std::string& a : args) {
    size_t eq = a.find('=');
    // Splitting at the first '=' lets a value contain more of them. With no '=' at all, eq is npos
    // and the name is the whole argument.
    std::string name = a.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
    // A memory size: decimal digits only, within 64 bits.
    std::string refused;
    // Writes the target only on success. On failure it leaves its message in refused and returns
    // false; no later branch matches that name, so the chain falls through to the return of
    // refused.
    auto bytes = [&](size_t* out) {
      // The digit check comes first because strtoull itself would accept a sign or leading space,
      // turning "-5" into a huge number.
      bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
      // otherwise refuse a good number.
      errno = 0;
      unsigned long long v = digits ? std::strtoull(value.c_str(), nullptr, 10) : 0;
      if (!digits || errno == ERANGE || v > std::numeric_limits<size_t>::max()) {
        refused = name + "=" + value + ": the memory size must be a number of bytes from 0 to " +
                  std::to_string(std::numeric_limits<size_t>::max());
        return false;
      }
      *out = size_t(v);
      return true;
    };
    // The switches below compare the whole argument, so "--compress=1" ends up as an unknown
    // option.
    if (name == "--input" && eq != std::string::npos) o.inputs = value;
    else if (name == "--output" && eq != std::string::npos) o.output = value;
    else if (name == "--key" && eq != std::string::npos) o.sort_key = value;
    else if (a == "--compress") o.compress = true;
    else if (a == "--retain-deletions") o.retain_deletions = true;
    else if (a == "--remove-key-files") o.remove_key_files = true;
    else if (name == "--copy-memory" && bytes(&o.budget.combine_bytes)) {}
    else if (name == "--run-memory" && bytes(&o.budget.run_bytes)) {}
    else if (name == "--merge-memory" && bytes(&o.budget.merge_bytes)) {}
    else if (name == "--key-memory" && bytes(&o.budget.key_bytes)) {}
    else if (!refused.empty()) return refused;
    else return "unknown option: " + a;
  }
  // Checked after the loop, so options may come in any order; "--input=" with no value also ends
  // here.
  if (o.inputs.empty()) return "--input is required";
  return {};
}

// Returns 3 for bad options or no terminal, 0 when the entry screen is cancelled, and otherwise
// the job's own code. A backend passed in is used only when there are no arguments.
int sort_tool_main(const std::vector<std::string>& args, Backend* backend) {
  SortToolOptions o;
  o.budget = sort_budget_from(settings());
  if (!args.empty()) {
    std::string err = sort_parse_args(args, o);
    if (!err.empty()) {
      std::fprintf(stderr,
                   "compact: %s\nusage: compact --input=NAME[+NAME...] [--output=NAME] [--key=KEY]\n"
                   "       [--compress] [--retain-deletions] [--remove-key-files]\n"
                   "       [--copy-memory=B] [--run-memory=B] [--merge-memory=B] [--key-memory=B]\n",
                   err.c_str());
      return 3;
    }
    SortPrompt nobody;
    SortToolResult r = sort_tool_run(o, nobody);
    if (!r.text.empty()) std::fprintf(stderr, "compact: %s\n", r.text.c_str());
    return r.exit_code;
  }
  // Declared ahead of rt, because locals are destroyed in reverse order and the terminal must
  // outlive the Runtime built on it.
  std::unique_ptr<TerminalBackend> terminal;
  if (!backend) {
    terminal = std::make_unique<TerminalBackend>();
    if (!terminal->ok()) {
      std::fprintf(stderr, "compact: no terminal; give the parameters as options\n");
      return 3;
    }
    backend = terminal.get();
  }
  Runtime rt(*backend);
  if (!sort_entry_screen(rt, o)) return 0;
  ScreenSortPrompt prompt(rt);
  SortToolResult r = sort_tool_run(o, prompt);
  if (!r.text.empty()) rt.message_box(r.text);
  return r.exit_code;
}

}  // namespace zano
