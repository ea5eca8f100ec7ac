// The master file of ZANOTOTS: the patient lists by name and by number, the
// patient form and the balance recalculation.
#include <algorithm>
#include <cctype>

#include "accounts/zanotots.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano::tots {

std::string patient_name(RecordView mas, size_t width) {
  std::string middle = mas.get_string("MAS:PT_MNAME");
  std::string s = mas.get_string("MAS:PT_LNAME") + ", " + mas.get_string("MAS:PT_FNAME") + " " +
                  middle.substr(0, 1);
  return fit(s, width);
}

std::string phone_text(std::string_view digits) {
  return picture_text("@P(###)###-####P", clip(digits));
}

std::string date_text(int32_t d) { return picture_text("@D1", d); }

namespace {

// Puts `text` at the 1-based column `col` of a row that starts at `base`.
void place(std::string& row, int base, int col, std::string_view text) {
  size_t at = size_t(col - base);
  if (row.size() < at + text.size()) row.resize(at + text.size(), ' ');
  row.replace(at, text.size(), text);
}

int32_t last_number(ProgramFile& pf, std::string_view key, std::string_view field) {
  DataFile& f = pf.file();
  f.clear(1);
  f.position_first(key_number(pf.decl(), key));
  int32_t n = f.previous() == 0 ? pf.rec().get_long(field) : 0;
  f.clear();
  return n;
}

bool has_encounters(int32_t id) {
  DataFile& f = SERVICE.file();
  f.clear();
  SERVICE.rec().set_long("SER:ID_NO", id);
  f.position_at_value(key_number(kServiceFile, "SER:ID2_KEY"));
  bool found = f.next() == 0 && SERVICE.rec().get_long("SER:ID_NO") == id;
  f.clear();
  return found;
}

void show_clock(Screen& s, int row_date, int col_date, int row_time, int col_time, const char* dpic) {
  s.text(row_date, col_date, picture_text(dpic, today()));
  s.text(row_time, col_time, picture_text("@T3", clock_time()));
}

ListSpec master_list(bool by_name) {
  ListSpec l;
  l.file = &MASTER;
  l.key = by_name ? "MAS:LNAME_KEY" : "MAS:ID_KEY";
  l.screen.window = {1, 1, kScreenRows, kScreenCols, Frame::kDouble, {}, 15, 1};
  l.screen.help = by_name ? "SHONAHLP" : "SHOIDHLP";
  l.list_row = 7;
  l.rows = 15;
  l.screen.texts = {{2, 37, "ZANOTOTS"},
                    {23, 7, "Ins to Add"},
                    {23, 23, "Enter to Change"},
                    {23, 44, "Del to Delete"},
                    {23, 63, "Esc to Exit"},
                    {25, 1, "Available Memory:"}};
  if (by_name) {
    l.list_col = 6;
    l.width = 73;
    l.screen.texts.push_back({3, 4, "Find:"});
    l.screen.texts.push_back({3, 32, "Find Record by Name"});
    l.screen.texts.push_back({5, 18, "Name"});
    l.screen.texts.push_back({5, 38, "DOB"});
    l.screen.texts.push_back({5, 47, "AcctType"});
    l.screen.texts.push_back({5, 56, "ID_No"});
    l.screen.texts.push_back({5, 64, "Home Phone"});
    l.screen.texts.push_back({25, 69, "F1 Help"});
    l.locator = true;
    l.locator_row = 3;
    l.locator_col = 10;
    l.locator_field = "MAS:PT_LNAME";
    l.row_text = [](RecordView m) {
      std::string r;
      place(r, 6, 6, patient_name(m, 29));
      place(r, 6, 37, date_text(m.get_long("MAS:DOB")));
      place(r, 6, 48, m.get_raw("MAS:ACCT_TYPE"));
      place(r, 6, 56, picture_text("@N5", m.get_long("MAS:ID_NO")));
      place(r, 6, 64, phone_text(m.get_raw("MAS:HOME_PHONE")));
      return r;
    };
  } else {
    l.list_col = 5;
    l.width = 74;
    l.screen.texts.push_back({3, 6, "Find ID No:"});
    l.screen.texts.push_back({3, 29, "Find Record by ID Number"});
    l.screen.texts.push_back({5, 5, "ID_No"});
    l.screen.texts.push_back({5, 18, "Name"});
    l.screen.texts.push_back({5, 46, "DOB"});
    l.screen.texts.push_back({5, 55, "AcctType"});
    l.screen.texts.push_back({5, 64, "Home Phone"});
    l.screen.texts.push_back({25, 70, "F1 HELP"});
    l.row_text = [](RecordView m) {
      std::string r;
      place(r, 5, 5, picture_text("@N5", m.get_long("MAS:ID_NO")));
      place(r, 5, 13, patient_name(m, 29));
      place(r, 5, 45, date_text(m.get_long("MAS:DOB")));
      place(r, 5, 56, m.get_raw("MAS:ACCT_TYPE"));
      place(r, 5, 64, phone_text(m.get_raw("MAS:HOME_PHONE")));
      return r;
    };
    static int32_t find_id;
    find_id = 0;
    l.second.kind = FieldKind::kEntry;
    l.second.row = 3;
    l.second.col = 18;
    l.second.picture = "@N5";
    l.second.required = true;
    l.second.value = bind_long(find_id);
    l.on_second = [](ListScreen& ls) {
      ls.entry().update(ListScreen::kSecond);
      MASTER.file().clear();
      MASTER.rec().set_long("MAS:ID_NO", find_id);
      ls.locate_from_buffer();
      return true;
    };
  }
  l.form = UPD_MASTER;
  l.number_field = "MAS:ID_NO";
  l.next_number = next_patient_number;
  l.is_placeholder = [](RecordView m) {
    return m.get_string("MAS:PT_LNAME").empty() && m.get_string("MAS:PT_FNAME").empty();
  };
  l.refresh = [](ListScreen& ls) {
    Screen& s = ls.runtime().screen();
    show_clock(s, 2, 57, 3, 57, "@D4");
    s.text(25, 20, right_justify(pad(std::to_string(available_memory()), 7)));
  };
  return l;
}

}  // namespace

int32_t next_patient_number() {
  int32_t m = last_number(MASTER, "MAS:ID_KEY", "MAS:ID_NO");
  int32_t s = last_number(SERVICE, "SER:ID_KEY", "SER:ID_NO");
  return std::max(m, s) + 1;
}

int64_t patient_balance(int32_t id) {
  DataFile& f = SERVICE.file();
  f.clear();
  RecordView r = SERVICE.rec();
  r.set_long("SER:ID_NO", id);
  r.set_long("SER:ENC_NO", 0);
  f.position_at_value(key_number(kServiceFile, "SER:ID2_KEY"));
  int64_t total = 0;
  while (f.next() == 0 && r.get_long("SER:ID_NO") == id) {
    total += r.get_money("SER:BAL_FWD") + r.get_money("SER:HLD_CHG") -
             (r.get_money("SER:AMT_PAID") + r.get_money("SER:ROA") + r.get_money("SER:ADJ_OFF"));
  }
  return total;
}

void SHO_NAME() {
  ListScreen l(runtime(), master_list(true));
  l.run();
}

void SHO_ID() {
  ListScreen l(runtime(), master_list(false));
  l.run();
}

namespace {

FieldSpec entry(int row, int col, std::string pic, std::string_view label, bool required = false) {
  FieldSpec f;
  f.kind = FieldKind::kEntry;
  f.row = row;
  f.col = col;
  f.picture = std::move(pic);
  f.value = bind_field(MASTER.rec(), label);
  f.required = required;
  return f;
}

// Field numbers of the patient form.
enum : int {
  kDr = 2, kIdNo = 6, kMale = 7, kFemale = 8, kAcct = 10, kCity = 13, kZip = 15, kDisc = 36,
};

const char kDuplicate[] = "CREATES DUPLICATE ENTRY";
const char kHasEncounters[] = "ID NO HAS ENCOUNTERS";

struct MasterRules {
  int32_t opening_id = 0;
  bool placeholder = false;

  // The picked fields: F5 on them runs their pick list.
  static void pick(RecordForm& form, int field) {
    struct Pick {
      int field;
      ProgramFile* file;
      const char* from;
      const char* to;
      void (*list)();
    };
    static const Pick picks[] = {{kDr, &DOCTOR, "DOC:DOCTOR", "MAS:DOCTOR", DOC_LIST},
                                 {kAcct, &CLMTYPE, "CLM:CLM_TYPE", "MAS:ACCT_TYPE", ACCT_LIST},
                                 {kCity, &CITY, "CIT:CITY", "MAS:CITY", CIT_LIST},
                                 {kZip, &ZIPCODE, "ZIP:ZIPCODE", "MAS:ZIP", ZIP_TABL}};
    EntryScreen& e = form.entry();
    for (const Pick& p : picks) {
      if (p.field != field) continue;
      e.update(field);
      int16_t saved = FORM_ACTION;
      seed_pick(*p.file, p.from, form.rec().get_string(p.to));
      FORM_ACTION = 4;
      p.list();
      bool chosen = FORM_ACTION == 0;
      if (chosen) {
        form.rec().set_string(p.to, p.file->rec().get_string(p.from));
        e.show(field);
      }
      FORM_ACTION = saved;
      e.select(chosen ? field + 1 : field);
      return;
    }
    e.select(field);
  }

  static bool refuse(RecordForm& form, int field, bool clear = false) {
    form.runtime().beep();
    if (clear) {
      form.rec().set_string(field == kMale ? "MAS:MALE" : "MAS:FEMALE", "");
      form.entry().show(field);
    }
    form.entry().select(field);
    return false;
  }

  bool id_ok(RecordForm& form) {
    RecordView m = form.rec();
    if (MASTER.file().unique_test() == record_error::kDuplicateKey) {
      FORM_MESSAGE = kDuplicate;
      return false;
    }
    int32_t id = m.get_long("MAS:ID_NO");
    if (!placeholder && opening_id != 0 && id != opening_id && has_encounters(opening_id)) {
      FORM_MESSAGE = kHasEncounters;
      m.set_long("MAS:ID_NO", opening_id);
      form.entry().show(kIdNo);
      return false;
    }
    return true;
  }

  bool rule(RecordForm& form, int field) {
    EntryScreen& e = form.entry();
    RecordView m = form.rec();
    e.update(field);
    switch (field) {
      case kDr:
        if (m.get_string("MAS:DOCTOR").empty()) return refuse(form, field);
        break;
      case kAcct:
        if (m.get_string("MAS:ACCT_TYPE").empty()) return refuse(form, field);
        break;
      case kIdNo:
        if (!id_ok(form)) {
          form.show_message();
          return refuse(form, field);
        }
        break;
      case kMale: {
        std::string v = m.get_string("MAS:MALE");
        if (v == "x") m.set_string("MAS:MALE", "X"), e.show(field), v = "X";
        if (!v.empty() && v != "X") return refuse(form, field, true);
        break;
      }
      case kFemale: {
        std::string v = m.get_string("MAS:FEMALE");
        if (v == "x") m.set_string("MAS:FEMALE", "X"), e.show(field), v = "X";
        bool male = m.get_string("MAS:MALE") == "X", female = v == "X";
        bool other = !v.empty() && v != "X";
        if (other || male == female) return refuse(form, field, true);
        break;
      }
      case kDisc: {
        std::string t = clip(e.field_text(field));
        long v = 0;
        bool digits = true;
        for (char c : t)
          if (c == ' ') continue;
          else if (c >= '0' && c <= '9') v = std::min(v * 10 + (c - '0'), 100000L);
          else digits = false;
        if (!digits || v > 100) return refuse(form, field);
        break;
      }
      default:
        break;
    }
    return true;
  }

  // The same checks before a write, for a pass that skipped a field's rule.
  bool before_write(RecordForm& form) {
    if (form.operation() == 3) return true;
    RecordView m = form.rec();
    int bad = 0;
    if (m.get_string("MAS:DOCTOR").empty()) bad = kDr;
    else if (!id_ok(form)) bad = kIdNo;
    else if ((m.get_string("MAS:MALE") == "X") == (m.get_string("MAS:FEMALE") == "X")) bad = kFemale;
    else if (m.get_string("MAS:ACCT_TYPE").empty()) bad = kAcct;
    else if (m.get_long("MAS:PROF_DISC") > 100) bad = kDisc;
    if (!bad) return true;
    form.runtime().beep();
    form.entry().select(bad);
    return false;
  }
};

}  // namespace

void UPD_MASTER() {
  Runtime& rt = runtime();
  MasterRules rules;
  rules.placeholder = FORM_ACTION == 5;
  rules.opening_id = MASTER.rec().get_long("MAS:ID_NO");
  LEDGER_BALANCE_FOR = -1;

  FormSpec fs;
  fs.file = &MASTER;
  fs.file_label = "MASTER";
  ScreenSpec& sc = fs.screen;
  sc.window = {1, 1, kScreenRows, kScreenCols, Frame::kDouble, {}, 15, 1};
  sc.help = "MASTR";
  sc.texts = {{1, 32, "MASTER FILE RECORD"},
              {2, 7, "F1 for Help"},
              {2, 60, "Dr:"},
              {3, 60, "F5 for Dr"},
              {4, 13, "Patient Name"},
              {5, 7, "Last:"},
              {5, 30, "First:"},
              {5, 47, "Middle:"},
              {5, 63, "ID No"},
              {7, 3, "Male:"},
              {7, 11, "Female:"},
              {7, 21, "DOB:"},
              {7, 36, "Acct Type:"},
              {8, 40, "F5 Acct"},
              {7, 63, "SSN:"},
              {9, 3, "Street:"},
              {9, 32, "City:"},
              {9, 54, "State:"},
              {9, 64, "ZIP:"},
              {10, 11, "Phone:"},
              {12, 3, "Mother Last Name:"},
              {12, 37, "First:"},
              {12, 62, "SSN:"},
              {13, 3, "Emp:"},
              {13, 26, "Add:"},
              {13, 62, "Ph:"},
              {15, 3, "Father Last Name:"},
              {15, 37, "First:"},
              {15, 62, "SSN:"},
              {16, 3, "Emp:"},
              {16, 26, "Add:"},
              {16, 62, "Ph:"},
              {18, 3, "Insured:"},
              {18, 33, "Ins Co:"},
              {19, 3, "Policy No:"},
              {19, 35, "Grp Name:"},
              {19, 58, "Grp No:"},
              {20, 3, "Ins Info:"},
              {20, 53, "Medicaid No:"},
              {22, 3, "Prof Disc (%):"},
              {22, 25, "C-Status:"},
              {22, 42, "F10"},
              {22, 47, "for Updated Balance:"}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  hidden.row = 22;
  hidden.col = 78;
  const char* ssn = "@P###-##-####P";
  const char* phone = "@P(###)###-####P";
  sc.fields = {hidden,
               entry(2, 64, "@S5", "MAS:DOCTOR"),
               entry(5, 13, "@S15", "MAS:PT_LNAME", true),
               entry(5, 37, "@S10", "MAS:PT_FNAME", true),
               entry(5, 55, "@S8", "MAS:PT_MNAME"),
               entry(5, 69, "@N5", "MAS:ID_NO", true),
               entry(7, 9, "@S1", "MAS:MALE"),
               entry(7, 19, "@S1", "MAS:FEMALE"),
               entry(7, 26, "@D1", "MAS:DOB", true),
               entry(7, 47, "@S5", "MAS:ACCT_TYPE"),
               entry(7, 68, ssn, "MAS:PT_SSN"),
               entry(9, 11, "@S20", "MAS:STREET_ADD"),
               entry(9, 38, "@S15", "MAS:CITY"),
               entry(9, 61, "@S2", "MAS:STATE"),
               entry(9, 69, "@S10", "MAS:ZIP"),
               entry(10, 18, phone, "MAS:HOME_PHONE"),
               entry(12, 21, "@S15", "MAS:MOTH_LNAME"),
               entry(12, 44, "@S9", "MAS:MOTH_FNAME"),
               entry(12, 67, ssn, "MAS:MOTH_SSN"),
               entry(13, 8, "@S17", "MAS:EMPLY_MOTH"),
               entry(13, 31, "@S30", "MAS:E_ADD_MOTH"),
               entry(13, 66, phone, "MAS:E_PH_MOTH"),
               entry(15, 21, "@S15", "MAS:FATH_LNAME"),
               entry(15, 44, "@S9", "MAS:FATH_FNAME"),
               entry(15, 67, ssn, "MAS:FATH_SSN"),
               entry(16, 8, "@S17", "MAS:EMPLY_FATH"),
               entry(16, 31, "@S30", "MAS:E_ADD_FATH"),
               entry(16, 66, phone, "MAS:E_PH_FATH"),
               entry(18, 12, "@S20", "MAS:INSURED"),
               entry(18, 41, "@S23", "MAS:INSUR_CO"),
               entry(19, 14, "@S20", "MAS:POLICY_NO"),
               entry(19, 45, "@S12", "MAS:GROUP_NAME"),
               entry(19, 66, "@S9", "MAS:GROUP_NO"),
               entry(20, 13, "@S24", "MAS:INS_INFO"),
               entry(20, 66, "@S12", "MAS:MCAID_NO"),
               entry(22, 18, "@N3B", "MAS:PROF_DISC")};
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 24;
  pause.col = 14;
  pause.prompt = " Press Enter to accept; Esc to edit; Ctrl-Esc to abort ";
  FieldSpec last = hidden;
  last.row = 24;
  last.col = 69;
  // The delete field waits for the confirming Enter.
  FieldSpec confirm = last;
  confirm.kind = FieldKind::kPause;
  sc.fields.push_back(pause);
  sc.fields.push_back(last);
  sc.fields.push_back(confirm);

  fs.alerts = {key::fn(5), key::fn(10)};
  fs.on_alert = [](RecordForm& form, int k) {
    EntryScreen& e = form.entry();
    int field = e.field();
    if (k == key::fn(5)) {
      MasterRules::pick(form, field);
      return;
    }
    // F10: the balance from the encounter records, taken into the form.
    e.update(field);
    int16_t saved = FORM_ACTION;
    LEDGER_BALANCE_FOR = -1;
    CUR_BAL();
    FORM_ACTION = saved;
    if (LEDGER_BALANCE_FOR == form.rec().get_long("MAS:ID_NO"))
      form.rec().set_money("MAS:UNOFF_BAL", LEDGER_BALANCE);
    e.select(field);
  };
  fs.calc = [](RecordForm& form) {
    Screen& s = form.runtime().screen();
    RecordView m = form.rec();
    s.text(2, 26, centre(FORM_MESSAGE, 30));
    std::string status = m.get_raw("MAS:COL_STATUS");
    s.text(22, 35, clip(status).empty() ? std::string("OK") : status);
    s.text(22, 68, picture_text("@N-10.2", bind_field(m, "MAS:UNOFF_BAL").get()));
  };
  fs.rule = [&rules](RecordForm& form, int field) { return rules.rule(form, field); };
  fs.before_write = [&rules](RecordForm& form) { return rules.before_write(form); };
  RecordForm form(rt, std::move(fs));
  form.run();
}

void CUR_BAL() {
  static int32_t id;
  static int64_t total;
  id = MASTER.rec().get_long("MAS:ID_NO");
  total = 0;
  int32_t patient = id;
  ListSpec l;
  l.file = &SERVICE;
  l.key = "SER:ID2_KEY";
  l.screen.window = {0, 0, 9, 17, Frame::kDouble, {}, 15, 4};
  l.screen.help = "CURBAL";
  l.screen.texts = {{2, 2, "Press Enter for"}, {3, 2, "Current Balance"}, {8, 2, "Esc to Continue"}};
  l.list_row = 6;
  l.list_col = 2;
  l.rows = 1;
  l.width = 1;
  l.second.kind = FieldKind::kEntry;
  l.second.row = 4;
  l.second.col = 7;
  l.second.picture = "@N5";
  l.second.required = true;
  l.second.value = bind_long(id);
  l.on_second = [patient](ListScreen& ls) {
    ls.entry().update(ListScreen::kSecond);
    if (id != patient) {
      ls.runtime().beep();
      id = patient;
      ls.entry().show(ListScreen::kSecond);
    }
    total = patient_balance(id);
    LEDGER_BALANCE = total;
    LEDGER_BALANCE_FOR = id;
    return true;
  };
  l.refresh = [](ListScreen& ls) {
    ls.runtime().screen().text(7, 5, picture_text("@N-10.2", bind_cents(total).get()));
  };
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", id);
  ListScreen ls(runtime(), std::move(l));
  ls.run();
}

}  // namespace zano::tots
