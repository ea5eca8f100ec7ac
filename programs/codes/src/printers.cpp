// The printer table, the printer selection and the printer menu with its
// send-code procedures, the user menu names and the laser-printer answer.
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "codes/zanocstm.h"
#include "common/memory_files.h"
#include "common/record_form.h"
#include "placed.h"
#include "runtime/keys.h"
#include "runtime/printer.h"
#include "runtime/values.h"

namespace zano::cstm {

namespace {

bool accepts(int k) { return k == key::kEnter || k == key::kCtrlEnter || k == key::kEditAll; }

// The key loop of a memory-file window: Ctrl-Enter takes every field, Esc on
// the first field or Ctrl-Esc leaves, the pause saves through `save` (which
// tells the user of a failure itself) and the last field ends it done.
void run_memory_window(Runtime& rt, EntryScreen& scr, FieldId first, FieldId pause_field,
                       FieldId last, int (*save)()) {
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEnter);
    scr.alert(key::kCtrlEsc);
    scr.accept();
    const int k = rt.last_key();
    const int fld = scr.field();
    if (k == key::kCtrlEsc) break;
    if (scr.alerted() && k == key::kCtrlEnter) {
      scr.update();
      scr.select();
      scr.select_all();
      continue;
    }
    if (fld == first) {
      if (k == key::kEsc) break;
    } else if (fld == pause_field) {
      if (!accepts(k)) {
        rt.beep();
        scr.select(pause_field);
      }
      (void)save();
    } else if (fld == last) {
      FORM_ACTION = form_action::kDone;
      break;
    }
  }
}

FieldSpec hidden(int row = 0, int col = 0) {
  FieldSpec f;
  f.kind = FieldKind::kHidden;
  f.row = row;
  f.col = col;
  return f;
}

// The eight control-code groups of a printer record, in the order of the
// form's rows, with their five codes each.
struct CodeGroup {
  TextLabel group;
  IntegerLabel codes[5];
  const char* prompt;
  int row, col;  // of the prompt
};
constexpr CodeGroup kGroups[] = {
    {"PRT:PTRESET", {"PRT:CP1", "PRT:CP2", "PRT:CP3", "PRT:CP4", "PRT:CP5"}, "Reset Printer:", 7, 12},
    {"PRT:DRAFT", {"PRT:CD1", "PRT:CD2", "PRT:CD3", "PRT:CD4", "PRT:CD5"}, "Draft Mode:", 9, 15},
    {"PRT:LQPRNT", {"PRT:CL1", "PRT:CL2", "PRT:CL3", "PRT:CL4", "PRT:CL5"}, "Letter Quality:", 11, 11},
    {"PRT:BOLD", {"PRT:CB1", "PRT:CB2", "PRT:CB3", "PRT:CB4", "PRT:CB5"}, "Emphasized Print:", 13, 9},
    {"PRT:UDEF1", {"PRT:U1_1", "PRT:U1_2", "PRT:U1_3", "PRT:U1_4", "PRT:U1_5"}, "User Defined 1:", 15, 11},
    {"PRT:UDEF2", {"PRT:U2_1", "PRT:U2_2", "PRT:U2_3", "PRT:U2_4", "PRT:U2_5"}, "User Defined 2:", 17, 11},
    {"PRT:UDEF3", {"PRT:U3_1", "PRT:U3_2", "PRT:U3_3", "PRT:U3_4", "PRT:U3_5"}, "User Defined 3:", 19, 11},
    {"PRT:FORMFD", {"PRT:CF1", "PRT:CF2", "PRT:CF3", "PRT:CF4", "PRT:CF5"}, "Formfeed:", 21, 17},
};
constexpr int kCodeCols[5] = {27, 31, 35, 39, 43};

// A code field: the byte shown as its decimal value; typing is taken only
// as a whole number 0 to 255 (blank is 0). Other typing leaves the byte as
// it was and marks the field refused, for its rule to say why.
std::set<int> g_code_refused;  // the refused fields, by offset

Binding bind_code(IntegerLabel label) {
  return {[label] { return std::to_string(PRTCODE.rec().get_long(label)); },
          [label](std::string_view t) {
            uint8_t code = 0;
            if (parse_control_code(t, &code))
              PRTCODE.rec().set_long(label, code);
            else
              g_code_refused.insert(label.field().offset);
          },
          {}};
}

std::function<bool(RecordForm&)> code_rule(IntegerLabel label) {
  return [label](RecordForm& form) {
    if (g_code_refused.erase(label.field().offset) == 0) return true;
    form.refuse(kControlCodeRefusal);
    return false;
  };
}

CodeTableSpec printer_table() {
  CodeTableSpec t;
  t.file = &PRTCODE.file();
  t.decl = &PRTCODE.decl();
  t.key = "PRT:PCODE_KEY";
  t.columns = {code_column("PRT:PTRNAME"), code_column("PRT:PTRDES")};
  for (const CodeGroup& g : kGroups)
    for (IntegerLabel c : g.codes) {
      CodeColumn col = code_column(c, {}, "@S3");
      col.in_list = false;
      t.columns.push_back(col);
    }
  t.rows = 11;
  t.form_help = std::string(cstm_help("PCODEHLP"));
  return t;
}

// The bytes of a settings group's field, for a raw copy.
uint8_t* group_bytes(Record& group, FieldLabel label) { return group.bytes().data() + label.field().offset; }

// Sends one control-code group of the selected printer: each printer record
// of that name gives its five bytes and CR LF, as one raw job.
void send_group(TextLabel group) {
  Runtime& rt = runtime();
  DataFile& f = PRTCODE.file();
  const uint32_t saved = f.record_number();
  const std::vector<uint8_t> buffer(f.data(), f.data() + f.data_length());
  const std::string printer = selected_printer().get_raw("PRINTER");
  const FieldDecl& g = group.field();
  std::string job;
  bool abandoned = false;
  (void)f.position_first(key_number("PRT:PCODE_KEY"));  // a failed start fails the first read
  while (!abandoned && f.next() == 0) {
    RecordView r = PRTCODE.rec();
    if (r.get_raw("PRT:PTRNAME") != printer) continue;
    job.append(reinterpret_cast<const char*>(r.data() + g.offset), g.length);
    job += "\r\n";
    // Ctrl-Esc ends the sending; other keys waiting are dropped.
    while (rt.key_waiting())
      if (rt.read_waiting_key() == key::kCtrlEsc) abandoned = true;
  }
  if (!job.empty()) print_job(job);
  if (saved != 0 && f.get(saved) == 0) return;
  std::memcpy(f.data(), buffer.data(), std::min(buffer.size(), f.data_length()));
}

}  // namespace

bool parse_control_code(std::string_view text, uint8_t* code) {
  std::string t(clip(text));
  size_t b = t.find_first_not_of(' ');
  t = b == std::string::npos ? std::string() : t.substr(b);
  if (t.empty()) {
    *code = 0;
    return true;
  }
  if (t.size() > 3) return false;
  int v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 255) return false;
  *code = uint8_t(v);
  return true;
}

void SHO_PRNTRS() {
  CodeTableSpec t = printer_table();
  ListSpec l = placed_list(t, {1, 18, 22, 46,
                               {{2, 15, "Available Printers"},
                                {16, 5, "Highlight desired Printer and press:"},
                                {17, 5, "<F9> to select printer"},
                                {18, 5, "<Ins> to add new printer"},
                                {19, 5, "<Enter> to modify codes for printer"},
                                {20, 5, "<Del> to delete printer"},
                                {21, 5, "Press <Esc> to go back to menu."}},
                               {7, 17}});
  l.help.clear();
  l.form = MAKECODES;
  l.keys = {key::fn(9)};
  l.on_key = [](ListScreen& ls, int, int field) {
    if (field == ls.point_field() && ls.read_highlighted() != 0) {
      ls.runtime().beep();  // the row's printer is gone: nothing to select
      ls.same_page();
      return;
    }
    GET_PRNTR();
    ls.same_page();
  };
  ListScreen(runtime(), std::move(l)).run();
}

void MAKECODES() {
  FormPlace p{1, 14, 25, 54, "", 0, {{1, 22, "PRINTER CODES"}, {3, 4, "Printer:"}, {4, 4, "Description:"}},
              {{3, 13}, {4, 17}}, "Press Enter to accept", 24, "", 18, 23};
  for (const CodeGroup& g : kGroups) {
    p.texts.push_back({g.row, g.col, g.prompt});
    for (int c : kCodeCols) p.entries.push_back({g.row, c});
  }
  p.texts.push_back({24, 3, " F1 Help "});
  FormSpec f = placed_form(printer_table(), p);
  f.texts.erase(f.texts.begin());  // no title row: the name stands in the border
  size_t i = 2;
  for (const CodeGroup& g : kGroups)
    for (IntegerLabel c : g.codes) {
      f.fields[i].field.value = bind_code(c);
      f.fields[i++].rule = code_rule(c);
    }
  g_code_refused.clear();
  RecordForm(runtime(), std::move(f)).run();
}

void GET_PRNTR() {
  Runtime& rt = runtime();
  ScreenSpec spec;
  spec.window = {10, 22, 5, 39, Frame::kDouble, {}, 15, 4};
  spec.texts = {{2, 3, "Select"}, {2, 19, "Printer?"}};
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 4;
  pause.col = 6;
  pause.prompt = "Press Enter to accept";
  const FieldId first = spec.add(hidden(2, 3)), pause_field = spec.add(pause), last = spec.add(hidden(4, 28));
  EntryScreen scr(rt, spec);
  rt.set_last_key(0);
  scr.open();
  rt.screen().hide_cursor();
  (void)MEMCLR2();  // a failure is told to the user by the procedure
  SelectedPrinterRecord& sel = selected_printer();
  for (;;) {
    // The highlighted printer becomes the selected one.
    RecordView r = PRTCODE.rec();
    const std::string name = r.get_raw("PRT:PTRNAME");
    rt.screen().text(2, 10, name);
    sel.set_string("PRINTER", name);
    std::memcpy(group_bytes(sel, "PRINTER_CODE"), r.data() + FieldLabel("PRT:LQPRNT").field().offset, 5);
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    const int k = rt.last_key();
    const int fld = scr.field();
    if (k == key::kCtrlEsc) break;
    if (fld == first) {
      if (k == key::kEsc) break;
    } else if (fld == pause_field) {
      if (!accepts(k)) {
        rt.beep();
        scr.select(pause_field);
      }
      (void)MEMSAVE2();  // a failure is told to the user by the procedure
    } else if (fld == last) {
      // Only the memory file is written: the printer record stays as it is.
      FORM_ACTION = form_action::kDone;
      break;
    }
  }
  scr.close();
}

void PMENU() {
  Runtime& rt = runtime();
  // The menu is built again after F2 or F3, so that items 6 to 8 carry the
  // names as they stand; the highlight stays where it was.
  int highlight = 0;
  for (bool again = true; again;) {
    again = false;
    const PrinterMenuNamesRecord& names = printer_menu_names();
    MenuSpec m;
    m.window = {1, 1, kScreenRows, kScreenCols, Frame::kDouble, {}, 15, 1};
    m.help = std::string(cstm_help("PMENHLP"));
    m.texts = {{1, 35, "Printer Menu"}, {17, 20, "F1"}, {17, 24, "Help"}, {19, 20, "F2"}, {19, 24, "Menu"},
               {20, 24, "Items"}, {22, 20, "F3"}, {22, 24, "Laser"}, {24, 28, "Selected Printer:"}};
    for (int i = 1; i <= 10; ++i) m.texts.push_back({1 + 2 * i, i == 10 ? 32 : 33, std::to_string(i) + ":"});
    m.items = {{"Select Printer", 3, 36, SHO_PRNTRS},
               {"Reset Printer", 5, 36, PRSET},
               {"Draft Mode", 7, 36, DRAFT},
               {"Letter Quality", 9, 36, LQUAL},
               {"Boldface Print", 11, 36, BOLDON},
               {names.get_raw("MENU_NAME1"), 13, 36, UD1},
               {names.get_raw("MENU_NAME2"), 15, 36, UD2},
               {names.get_raw("MENU_NAME3"), 17, 36, UD3},
               {"Formfeed", 19, 36, FF},
               {"Exit this Menu", 21, 36, nullptr}};
    m.first_item = highlight;
    m.ctrl_enter = true;
    m.keys = {key::fn(2), key::fn(3)};
    m.on_key = [&](MenuScreen& ms, int k) {
      highlight = ms.screen().choice(ms.menu_field());
      SavedFormAction saved;
      if (k == key::fn(2))
        UMEN_NAME();
      else if (k == key::fn(3))
        LSR_FLAG();
      again = true;
      ms.leave();
    };
    m.on_open = [&rt](MenuScreen&) { rt.screen().frame(16, 18, 8, 12, Frame::kSingle); };
    m.on_pass = [&rt](MenuScreen&) {
      const std::string printer = selected_printer().get_raw("PRINTER");
      rt.screen().text(24, 46, clip(printer).empty() ? fit("None", 8) : printer);
    };
    MenuScreen(rt, std::move(m)).run();
  }
}

void UMEN_NAME() {
  Runtime& rt = runtime();
  PrinterMenuNamesRecord& names = printer_menu_names();
  ScreenSpec spec;
  spec.window = {7, 21, 13, 40, Frame::kDouble, {}, 15, 3};
  spec.help = std::string(cstm_help("UNAMEHLP"));
  spec.texts = {{2, 10, "User Defined Menu Names"}, {5, 8, "Item No. 6:"}, {7, 8, "Item No. 7:"},
                {9, 8, "Item No. 8:"}, {12, 3, "F1 Help"}};
  const FieldId first = spec.add(hidden(5, 20));
  const TextLabel labels[] = {"MENU_NAME1", "MENU_NAME2", "MENU_NAME3"};
  int row = 5;
  for (TextLabel l : labels) {
    FieldSpec f;
    f.kind = FieldKind::kEntry;
    f.row = row;
    f.col = 20;
    f.picture = "@S15";
    Record* g = &names;
    f.value = {[g, l] { return g->get_raw(l); }, [g, l](std::string_view t) { g->set_string(l, t); }, {}};
    spec.add(f);
    row += 2;
  }
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 12;
  pause.col = 15;
  pause.prompt = "Press Enter to accept";
  const FieldId pause_field = spec.add(pause), last = spec.add(hidden(12, 37));
  EntryScreen scr(rt, spec);
  rt.set_last_key(0);
  scr.open();
  rt.screen().hide_cursor();
  (void)MEMCLR3();  // a failure is told to the user by the procedure
  scr.show();
  run_memory_window(rt, scr, first, pause_field, last, MEMSAVE3);
  scr.close();
}

void LSR_FLAG() {
  Runtime& rt = runtime();
  LaserFlagRecord& laser = laser_flag();
  ScreenSpec spec;
  spec.window = {10, 13, 6, 56, Frame::kDouble, {}, 15, 3};
  spec.texts = {{2, 3, "Will you be using a Laser Printer?"}, {3, 11, "(Press R or L arrow key)"}};
  const FieldId first = spec.add(hidden(2, 44));
  FieldSpec menu;
  menu.kind = FieldKind::kMenu;
  menu.items = {{"   X", 2, 44}, {"No", 2, 49}, {"Yes", 2, 52}};
  Record* g = &laser;
  // The chosen item's text cut to 3 characters: "   X" gives three blanks.
  menu.value = {[g] {
                  const std::string v = clip(g->get_raw("LASER"));
                  return v == "No" ? std::string("2") : v == "Yes" ? std::string("3") : std::string("0");
                },
                [g](std::string_view t) {
                  const int n = std::atoi(std::string(t).c_str());
                  g->set_string("LASER", n == 2 ? "No" : n == 3 ? "Yes" : "");
                },
                {}};
  spec.add(menu);
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 5;
  pause.col = 18;
  pause.prompt = "Press Enter to continue";
  const FieldId pause_field = spec.add(pause), last = spec.add(hidden(5, 42));
  EntryScreen scr(rt, spec);
  rt.set_last_key(0);
  scr.open();
  rt.screen().frame(1, 42, 3, 14, Frame::kSingle);  // the small box round the answers
  rt.screen().hide_cursor();
  (void)MEMCLR4();  // a failure is told to the user by the procedure
  scr.show();
  run_memory_window(rt, scr, first, pause_field, last, MEMSAVE4);
  scr.close();
}

void PRSET() { send_group("PRT:PTRESET"); }
void DRAFT() { send_group("PRT:DRAFT"); }
void LQUAL() { send_group("PRT:LQPRNT"); }
void BOLDON() { send_group("PRT:BOLD"); }
void UD1() { send_group("PRT:UDEF1"); }
void UD2() { send_group("PRT:UDEF2"); }
void UD3() { send_group("PRT:UDEF3"); }
void FF() { send_group("PRT:FORMFD"); }

}  // namespace zano::cstm
