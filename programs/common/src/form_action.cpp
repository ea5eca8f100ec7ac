/*
 * Links entry fields and pick lists to the buffer of a data file. A binding reads and writes the
 * buffer in place through a fresh view on each call, and carries a range check for numeric fields.
 * A pick clears the buffer, seeds it with a value, reads by key and runs the list, which reports
 * its outcome through the shared FORM_ACTION. Held records are read with a second, separately
 * timed attempt.
 */
#include "common/form_action.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "runtime/values.h"

namespace zano {

int16_t FORM_ACTION = 0;
std::string FORM_MESSAGE(kFormMessageLength, ' ');

// Pads to the fixed length, so a shorter text leaves nothing of the previous message behind.
void set_form_message(std::string_view text) { FORM_MESSAGE = pad(text, kFormMessageLength); }
void clear_form_message() { FORM_MESSAGE.assign(kFormMessageLength, ' '); }

// The view covers no more than the shorter of the buffer and the declared record.
RecordView buffer_view(DataFile& file, const FileDecl& decl) {
  return RecordView(decl, file.data(), std::min<size_t>(file.data_length(), decl.record_size));
}

namespace {

// The integer of a whole-number value text ("12", "-3", "12.0"); 0 for none.
long long whole_of(std::string_view t) { return std::atoll(std::string(t).c_str()); }

}  // namespace

// The returned functions keep pointers to file and decl, so both must outlive the binding. A label
// from another declaration aborts the program.
Binding bind_field(DataFile& file, const FileDecl& decl, FieldLabel label) {
  if (!label.belongs_to(decl)) {
    std::fprintf(stderr, "bind_field: %.*s has no field %.*s\n", int(decl.name.size()),
                 decl.name.data(), int(label.text().size()), label.text().data());
    std::abort();
  }
  const FieldDecl* f = &label.field();
  DataFile* fp = &file;
  const FileDecl* dp = &decl;
  // What the field holds, for the entry engine to refuse typing beyond it.
  int64_t highest = INT32_MAX, lowest = INT32_MIN;
  if (f->type == FieldType::SHORT) highest = INT16_MAX, lowest = INT16_MIN;
  if (f->type == FieldType::BYTE) highest = 255, lowest = 0;
  if (f->type == FieldType::DECIMAL) {
    highest = 0;
    // Builds one nine per digit: digits 5 and decimals 2 give 9999999, which is 99999.99 in units
    // of the last place. The limit of 18 nines keeps the value within int64_t.
    for (int i = 0; i < std::min(f->digits + f->decimals, 18); ++i) highest = highest * 10 + 9;
    lowest = -highest;
  }
  const int places = f->type == FieldType::DECIMAL ? f->decimals : 0;
  auto check = [=](std::string_view t) { return range_refusal(t, places, lowest, highest); };
  switch (f->type) {
    case FieldType::LONG:
    case FieldType::SHORT:
    case FieldType::BYTE: {
      IntegerLabel n = IntegerLabel::of(label).value();
      return {[=] { return std::to_string(buffer_view(*fp, *dp).get_long(n)); },
              [=](std::string_view t) {
                long long v = whole_of(t);
                // A number outside 32 bits would change in the cast, so the field keeps its old
                // value instead.
                if (v >= INT32_MIN && v <= INT32_MAX) buffer_view(*fp, *dp).set_long(n, int32_t(v));
              },
              check};
    }
    case FieldType::DECIMAL: {
      DecimalLabel d = DecimalLabel::of(label).value();
      if (f->decimals == 0)
        return {[=] { return std::to_string(buffer_view(*fp, *dp).get_scaled(d, 0)); },
                [=](std::string_view t) {
                  // A typed fraction is rounded like the money fields.
                  auto cents = std::make_shared<int64_t>(0);
                  Binding c = bind_cents(*cents);
                  c.set(t);
                  // Rounds half away from zero: 12.50 is 1250 cents, plus 50 is 1300, giving 13;
                  // 12.49 gives 1299 / 100 = 12, and -12.50 gives -13.
                  int64_t whole = (*cents >= 0 ? *cents + 50 : *cents - 50) / 100;
                  buffer_view(*fp, *dp).set_scaled(d, whole, 0);
                },
                check};
      // The amount is shared because both functions and the cents binding work on it after this
      // call has returned.
      auto cents = std::make_shared<int64_t>(0);
      Binding c = bind_cents(*cents);
      return {[=] {
                *cents = buffer_view(*fp, *dp).get_money(d);
                return c.get();
              },
              [=](std::string_view t) {
                *cents = buffer_view(*fp, *dp).get_money(d);
                c.set(t);
                buffer_view(*fp, *dp).set_money(d, *cents);
              },
              check};
    }
    default: {
      TextLabel t = TextLabel::of(label).value();
      return {[=] { return buffer_view(*fp, *dp).get_raw(t); },
              [=](std::string_view v) { buffer_view(*fp, *dp).set_string(t, v); },
              {}};
    }
  }
}

// Returns 0 with the record read under a hold, or the error of the last attempt. Only a record
// held elsewhere is tried again; any other error ends it at once.
int hold_and_read(DataFile& file, uint32_t record) {
  file.hold(kFirstHoldSeconds);
  int r = file.get(record);
  if (r == record_error::kHeld) {
    int wait = file.wait();
    file.set_wait(kHeldWaitSeconds);
    file.hold(0);
    r = file.get(record);
    // The caller's own wait is put back whether or not the second read succeeded.
    file.set_wait(wait);
  }
  if (r != 0) file.release();  // no hold is left pending for a later read
  return r;
}

// Returns true only when the list ends with FORM_ACTION at kDone. The seed runs after the clear,
// otherwise its value would be wiped before the read by key.
bool pick_record(DataFile& file, const FileDecl& decl, KeyLabel key,
                 const std::function<void(RecordView&)>& seed, const std::function<void()>& list) {
  // Whatever an earlier pick left in the buffer must not steer the list:
  // it opens on the record nearest the seeded value alone.
  file.clear();
  RecordView view = buffer_view(file, decl);
  if (seed) seed(view);
  // A key of another declaration gives 0, which skips the read and leaves just the seeded values
  // in the buffer.
  int k = key.belongs_to(decl) ? key.number() : 0;
  // Not found (or unreadable): the list opens on the nearest record instead.
  if (k > 0) (void)file.get_by_key(k);
  SavedFormAction saved;
  FORM_ACTION = form_action::kPick;
  list();
  return FORM_ACTION == form_action::kDone;
}

bool pick_record(DataFile& file, const FileDecl& decl, KeyLabel key, FieldLabel field,
                 std::string_view value, const std::function<void()>& list) {
  Binding b = bind_field(file, decl, field);
  // The lambda may refer to the local binding and value because the seed is called before this
  // call returns.
  return pick_record(
      file, decl, key, [&](RecordView&) { b.set(value); }, list);
}

}  // namespace zano
