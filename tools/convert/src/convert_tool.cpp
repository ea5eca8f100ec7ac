/*
 * Brings a data file to the layout of another one, either from command-line options or from a
 * full-screen entry form. Both ways fill a ConvertToolOptions and end in convert_tool_run, which
 * opens the layout file first, then the input, builds the output's control block and the field
 * plan, and hands them to datafile_convert as one job. The two ways differ in the prompt: the
 * command line passes none and gets plain printing, while the screen passes one that draws
 * messages and waits for keys. Field numbers count from 1 throughout, with 0 for no field.
 */
#include "convert/convert_tool.h"

#include <algorithm>
#include <cstdio>

#include "datafile/datafile_open.h"
#include "runtime/entry.h"
#include "runtime/keys.h"
#include "runtime/owner_prompt.h"
#include "runtime/terminal_backend.h"

namespace zano {

namespace {

// Strips blanks only, not tabs or newlines. Text of nothing but blanks becomes empty, which the
// callers take as "not given".
std::string trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

// Prints what the conversion shows; nobody answers.
class PrintPrompt : public ConvertPrompt {
 public:
  // A string_view need not end in a zero byte, so the length is passed along with the pointer.
  void show(std::string_view text) override { std::printf("%.*s\n", int(text.size()), text.data()); }
  void notify(std::string_view title, std::string_view line1, std::string_view line2) override {
    std::string t = trimmed(title);
    while (!t.empty() && t.back() == '\n') t.pop_back();
    if (!t.empty()) std::printf("%s\n", t.c_str());
    std::printf("%.*s\n", int(line1.size()), line1.data());
  }
};

}  // namespace

std::optional<ConvertToolOptions> convert_tool_parse(const std::vector<std::string>& args, std::string* error) {
  ConvertToolOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and moves i onto it, so the loop does not read the value
    // as an option. With "--input" at 0 and "A.DAT" at 1, i becomes 1 and the loop goes on at 2.
    // The value is taken as it stands, even when it begins with "--".
    auto value = [&](std::string* into) {
      if (i + 1 >= args.size()) {
        if (error) *error = a + " needs a file name";
        return false;
      }
      *into = args[++i];
      return true;
    };
    if (a == "--input") {
      if (!value(&o.input)) return std::nullopt;
    } else if (a == "--layout") {
      if (!value(&o.layout)) return std::nullopt;
    } else if (a == "--output") {
      if (!value(&o.output)) return std::nullopt;
    } else if (a == "--replace") {
      o.replace = true;
    } else if (a == "--list") {
      o.list = true;
    } else if (a == "--pair") {
      std::string v;
      if (!value(&v)) return std::nullopt;
      size_t eq = v.find('=');
      // The split is at the first '=', so a later one belongs to the input label. An empty output
      // label is refused, but "A=" passes and gives an empty input label, meaning that A is fed
      // from nothing.
      if (eq == std::string::npos || eq == 0) {
        if (error) *error = "--pair takes OUT:LABEL=IN:LABEL";
        return std::nullopt;
      }
      o.pairs.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else {
      if (error) *error = "unknown option " + a;
      return std::nullopt;
    }
  }
  if (o.layout.empty()) {
    if (error) *error = "--layout is required";
    return std::nullopt;
  }
  if (o.input.empty() && o.output.empty()) {
    if (error) *error = "--output is required without --input";
    return std::nullopt;
  }
  // A plan exists only between two layouts, and convert_tool_run builds one only when there is an
  // input.
  if (o.input.empty() && (o.list || !o.pairs.empty())) {
    if (error) *error = "--pair and --list need --input";
    return std::nullopt;
  }
  return o;
}

namespace {

// The form in which labels are compared: outer blanks gone and a to z raised to capitals,
// independent of the locale. "mas:pt_no  " and "MAS:PT_NO" give the same key.
std::string label_key(std::string_view s) {
  std::string t = trimmed(s);
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return t;
}

// Returns the field's number from 1, or 0 when no label matches. With duplicate labels the first
// one wins.
int field_by_label(const DataFileControl& f, std::string_view label) {
  const std::string want = label_key(label);
  for (size_t i = 0; i < f.fields.size(); ++i)
    if (label_key(fixed_text_str(f.fields[i].label)) == want) return int(i + 1);
  return 0;
}

}  // namespace

std::optional<ConversionPlan> convert_tool_plan(const DataFileControl& in, const DataFileControl& out,
                                               const std::vector<std::pair<std::string, std::string>>& pairs,
                                               std::string* error) {
  ConversionPlan plan = conversion_plan_build(in, out);
  // Pairs are applied in order over the automatic pairing, so a later pair for the same output
  // field overrides an earlier one. Output fields without a pair keep what conversion_plan_build
  // chose.
  for (const auto& [o, i] : pairs) {
    int on = field_by_label(out, o);
    if (on == 0) {
      if (error) *error = "no output field " + o;
      return std::nullopt;
    }
    int inn = 0;
    // An empty input label skips the lookup and leaves inn at 0, which feeds the field from
    // nothing. Only a label that was given and not found is an error.
    if (!trimmed(i).empty() && (inn = field_by_label(in, i)) == 0) {
      if (error) *error = "no input field " + i;
      return std::nullopt;
    }
    // The plan is indexed from 0 by output field but holds input field numbers from 1: output
    // field 2 fed by input field 1 is plan[1] = 1.
    plan[size_t(on - 1)] = uint16_t(inn);
  }
  return plan;
}

DataFileControl convert_layout_for(const DataFileControl& layout_file, const std::string& output_path) {
  DataFileControl c;
  c.path = output_path;
  c.owner_id = layout_file.owner_id;
  c.owner_key = layout_file.owner_key;
  c.header = layout_file.header;
  c.fields = layout_file.fields;
  c.keys = layout_file.keys;
  c.components = layout_file.components;
  c.pictures = layout_file.pictures;
  c.arrays = layout_file.arrays;
  // The copied header describes the layout file's own state, so its locked and compressed flags
  // must not carry over to the new file. The other flags stay.
  c.header.flags &= uint16_t(~(DataFileFlags::kLocked | DataFileFlags::kCompressed));
  c.header.record_count = 0;
  c.header.deleted_count = 0;
  c.header.deleted_head = 0;
  c.header.first_live_record = 0;
  c.header.last_live_record = 0;
  // Runs after the header's counts and chain ends are zeroed, so that it works from an empty
  // file's figures.
  datafile_set_counts(c);
  datafile_stamp_created(c);
  return c;
}

int convert_tool_run(const ConvertToolOptions& o, ConvertPrompt* prompt) {
  PrintPrompt printer;
  // PrintPrompt overrides none of the questions, so without a caller's prompt the answers of the
  // base class apply.
  ConvertPrompt* p = prompt ? prompt : &printer;
  DataFileControl layout_file;
  layout_file.path = o.layout;
  layout_file.open_mode = kOpenRead;
  if (datafile_open_input(layout_file, p) != 1) return kConvertExitNoInput;
  std::string output = o.output;
  DataFileControl input;
  if (!o.input.empty()) {
    input.path = o.input;
    // The output name goes in by address because nothing else in this function completes an empty
    // name or one without a directory. The layout file is already open here, so a failure has to
    // close it before leaving.
    if (datafile_open_input(input, p, &output) != 1) {
      datafile_close(layout_file, true);
      return kConvertExitNoInput;
    }
  }
  ConvertJob job;
  // The new control block takes copies of the descriptors, so the layout file can be closed before
  // the conversion starts.
  job.output = convert_layout_for(layout_file, output);
  datafile_close(layout_file, true);
  job.input = o.input.empty() ? nullptr : &input;
  if (job.input) {
    std::string error;
    std::optional<ConversionPlan> plan = convert_tool_plan(input, job.output, o.pairs, &error);
    // Only a wrong --pair label leads here. The entry screen passes no pairs, so this write to
    // stderr does not disturb its display.
    if (!plan) {
      std::fprintf(stderr, "zanoconv: %s\n", error.c_str());
      datafile_close(input, true);
      return kConvertExitUsage;
    }
    if (o.list) {
      for (size_t i = 0; i < job.output.fields.size(); ++i)
        std::printf("%-16s <- %s\n", fixed_text_str(job.output.fields[i].label).c_str(),
                    conversion_feed_text(input, job.output, *plan, i).c_str());
      // Resolved names are compared, since the same file can be spelled in two ways and the
      // decision depends on whether it is converted in place.
      bool same = file_resolve_name(input.path) == file_resolve_name(output);
      std::string_view d = conversion_decision_text(conversion_decide(input, job.output, *plan, same));
      std::printf("%.*s\n", int(d.size()), d.data());
      datafile_close(input, true);
      return kConvertExitDone;
    }
    job.plan = *plan;
  }
  job.prompt = p;
  // Counts only for a run without input.
  job.replace_without_input = o.replace;
  ConvertResult r = datafile_convert(job);
  if (!o.input.empty()) datafile_close(input, true);
  return r.status == ConvertStatus::kDone ? kConvertExitDone : kConvertExitFailed;
}

// ---- The entry screen ---------------------------------------------------------------

namespace {

constexpr int kMessageTop = 12;  // message lines 12 to 19 of the window
constexpr int kMessageLines = 8;
constexpr int kProgressRow = 21;
constexpr int kWidth = 76;

FieldSpec entry_field(int row, int col, std::string picture, Binding b) {
  FieldSpec f;
  f.kind = FieldKind::kEntry;
  f.row = row;
  f.col = col;
  f.picture = std::move(picture);
  f.value = std::move(b);
  return f;
}

}  // namespace

void ScreenConvertPrompt::clear_messages() {
  Screen& s = rt_.screen();
  s.blank(kMessageTop, 2, kMessageLines, kWidth);
  s.blank(kProgressRow, 2, 1, kWidth);
}

void ScreenConvertPrompt::show(std::string_view text) {
  Screen& s = rt_.screen();
  // Moves the message area up one line, dropping the oldest, and writes the new text on the freed
  // bottom line, 12 + 8 - 1 = 19. Text beyond 74 characters is cut to stay inside the area.
  s.scroll(kMessageTop, 2, kMessageLines, kWidth, 1);
  s.text(kMessageTop + kMessageLines - 1, 3, text.substr(0, kWidth - 2));
  rt_.refresh();
}

void ScreenConvertPrompt::progress(std::string_view text) {
  // The screen is brought up to date a few times a second, not per record.
  int64_t now = rt_.backend().now_ms();
  Screen& s = rt_.screen();
  s.blank(kProgressRow, 2, 1, kWidth);
  s.text(kProgressRow, 3, text.substr(0, kWidth - 2));
  // Text arriving within 100 ms of the last refresh is drawn but waits for a later refresh to
  // appear. The start value of -1000 lets the first call through even when the clock reads 0.
  if (now - last_refresh_ms_ >= 100) {
    last_refresh_ms_ = now;
    rt_.refresh();
  }
}

int ScreenConvertPrompt::wait_in_window(std::string_view title, std::string_view line1, std::string_view line2) {
  std::string t(title);
  while (!t.empty() && t.back() == '\n') t.pop_back();  // a heading is one line
  // The longest text plus 6 columns for frame and margin, at most 78: a longest line of 40 gives a
  // window of 46.
  size_t w = std::max<size_t>({t.size(), line1.size(), line2.size()}) + 6;
  w = std::min<size_t>(w, 78);
  Screen& s = rt_.screen();
  s.open_window(WindowSpec{0, 0, 6, int(w), Frame::kDouble, t, 15, 4});
  s.text_centred(3, 1, int(w), line1);
  s.text_centred(4, 1, int(w), line2);
  s.hide_cursor();
  int k = rt_.wait_key();
  s.close_window();
  rt_.refresh();
  return k;
}

// Any key but Ctrl-Esc means yes here, whereas ask_ctrl_enter takes any key but Ctrl-Enter as no.
bool ScreenConvertPrompt::ask_continue(std::string_view line1, std::string_view line2) {
  return wait_in_window({}, line1, line2) != key::kCtrlEsc;
}

void ScreenConvertPrompt::notify(std::string_view title, std::string_view line1, std::string_view line2) {
  wait_in_window(title, line1, line2);
}

bool ScreenConvertPrompt::ask_ctrl_enter(std::string_view text) {
  return wait_in_window({}, text, {}) == key::kCtrlEnter;
}

std::optional<std::string> ScreenConvertPrompt::ask_owner_id(std::string_view prompt, std::string_view label) {
  return ask_owner_id_window(rt_, prompt, label);
}

int convert_tool_screen(Runtime& rt) {
  // The entry fields are bound to these strings, so they must outlive the screen object declared
  // below.
  std::string input, layout, output;
  ScreenSpec spec;
  spec.window = WindowSpec{1, 1, 25, 80, Frame::kDouble, "Convert Data File", 15, 1};
  spec.texts = {{3, 4, "Input           :"},
                {5, 4, "New Layout From :"},
                {7, 4, "Output          :"},
                {9, 4, "Input empty: an empty file of the layout. Output empty: the input."},
                {23, 4, "Enter = Next   Esc = Back   Ctrl-Esc = Quit"}};
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 10;
  pause.col = 4;
  pause.prompt = "Press Enter to Convert";
  FieldSpec layout_field = entry_field(5, 22, "@S50", bind_text(layout));
  layout_field.required = true;
  spec.fields = {entry_field(3, 22, "@S50", bind_text(input)), layout_field,
                 entry_field(7, 22, "@S50", bind_text(output)), pause};
  // Positions in spec.fields counted from 1: input 1, layout 2, output 3, pause 4.
  const int kFirst = 1, kPause = 4;
  EntryScreen scr(rt, spec);
  ScreenConvertPrompt prompt(rt);
  scr.open();
  int code = kConvertExitDone;
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    int k = scr.last_key();
    if (k == key::kCtrlEsc) break;
    int f = scr.field();
    // Esc leaves only from the first field. On the pause field, Esc or any other key but Enter
    // goes back to the first field.
    if (f == kFirst && k == key::kEsc) break;
    if (f != kPause) continue;
    if (k != key::kEnter) {
      scr.select(kFirst);
      continue;
    }
    scr.update();
    ConvertToolOptions o;
    o.input = trimmed(input);
    o.layout = trimmed(layout);
    o.output = trimmed(output);
    prompt.clear_messages();
    if (o.input.empty() && o.output.empty()) {
      prompt.show("Output required without an input");
      rt.beep();
      scr.select(3);
      continue;
    }
    if (o.input.empty() && file_is_regular(o.output)) {
      // Only on the user's word is an existing file replaced by an empty one.
      o.replace = prompt.ask_continue(convert_text::kWillReplace, convert_text::kAbortOrContinue);
    }
    // Runs even after the user declined the replacement: o.replace is then false, and the
    // conversion itself keeps the existing file and says so. The code is kept for the return
    // value, so leaving later reports the last run.
    code = convert_tool_run(o, &prompt);
    // Otherwise the last progress text would remain below the result.
    rt.screen().blank(kProgressRow, 2, 1, kWidth);
    prompt.show(code == kConvertExitDone ? "Done" : "Not converted");
    scr.select(kFirst);
  }
  scr.close();
  return code;
}

int convert_tool_main(const std::vector<std::string>& args) {
  if (args.empty()) {
    // Declared before the Runtime that refers to it, so it is destroyed after it.
    TerminalBackend backend;
    if (!backend.ok()) {
      std::fprintf(stderr, "zanoconv: needs a terminal, or the options (--layout FILE ...)\n");
      return kConvertExitUsage;
    }
    Runtime rt(backend);
    return convert_tool_screen(rt);
  }
  std::string error;
  std::optional<ConvertToolOptions> o = convert_tool_parse(args, &error);
  if (!o) {
    std::fprintf(stderr,
                 "zanoconv: %s\nusage: zanoconv --layout NEW.DAT [--input OLD.DAT] [--output OUT.DAT] [--replace]\n"
                 "                [--pair OUT:LABEL=IN:LABEL]... [--list]\n",
                 error.c_str());
    return kConvertExitUsage;
  }
  // The null prompt is what makes a command-line run print its texts and ask nothing.
  return convert_tool_run(*o, nullptr);
}

}  // namespace zano
