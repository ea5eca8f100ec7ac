#include "common/form_action.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "runtime/values.h"

namespace zano {

int16_t FORM_ACTION = 0;
std::string FORM_MESSAGE(kFormMessageLength, ' ');

void set_form_message(std::string_view text) { FORM_MESSAGE = pad(text, kFormMessageLength); }
void clear_form_message() { FORM_MESSAGE.assign(kFormMessageLength, ' '); }

RecordView buffer_view(DataFile& file, const FileDecl& decl) {
  return RecordView(decl, file.data(), std::min<size_t>(file.data_length(), decl.record_size));
}

int key_number(const FileDecl& decl, std::string_view key_label) {
  for (size_t i = 0; i < decl.keys.size(); ++i)
    if (decl.keys[i].label == key_label) return int(i) + 1;
  return 0;
}

namespace {

// The integer of a whole-number value text ("12", "-3", "12.0"); 0 for none.
long long whole_of(std::string_view t) { return std::atoll(std::string(t).c_str()); }

}  // namespace

Binding bind_field(DataFile& file, const FileDecl& decl, std::string_view label_in) {
  const FieldDecl* f = decl.field(label_in);
  if (!f) {
    std::fprintf(stderr, "bind_field: %.*s has no field %.*s\n", int(decl.name.size()),
                 decl.name.data(), int(label_in.size()), label_in.data());
    std::abort();
  }
  std::string label(label_in);
  DataFile* fp = &file;
  const FileDecl* dp = &decl;
  switch (f->type) {
    case FieldType::LONG:
    case FieldType::SHORT:
    case FieldType::BYTE:
      return {[=] { return std::to_string(buffer_view(*fp, *dp).get_long(label)); },
              [=](std::string_view t) {
                long long v = whole_of(t);
                if (v >= INT32_MIN && v <= INT32_MAX) buffer_view(*fp, *dp).set_long(label, int32_t(v));
              }};
    case FieldType::DECIMAL:
      if (f->decimals == 0)
        return {[=] { return std::to_string(buffer_view(*fp, *dp).get_scaled(label, 0)); },
                [=](std::string_view t) {
                  // A typed fraction is rounded like the money fields.
                  auto cents = std::make_shared<int64_t>(0);
                  Binding c = bind_cents(*cents);
                  c.set(t);
                  int64_t whole = (*cents >= 0 ? *cents + 50 : *cents - 50) / 100;
                  buffer_view(*fp, *dp).set_scaled(label, whole, 0);
                }};
      {
        auto cents = std::make_shared<int64_t>(0);
        Binding c = bind_cents(*cents);
        return {[=] {
                  *cents = buffer_view(*fp, *dp).get_money(label);
                  return c.get();
                },
                [=](std::string_view t) {
                  *cents = buffer_view(*fp, *dp).get_money(label);
                  c.set(t);
                  buffer_view(*fp, *dp).set_money(label, *cents);
                }};
      }
    default:
      return {[=] { return buffer_view(*fp, *dp).get_raw(label); },
              [=](std::string_view t) { buffer_view(*fp, *dp).set_string(label, t); }};
  }
}

bool pick_record(DataFile& file, const FileDecl& decl, std::string_view key,
                 const std::function<void(RecordView&)>& seed, const std::function<void()>& list) {
  // Whatever an earlier pick left in the buffer must not steer the list:
  // it opens on the record nearest the seeded value alone.
  file.clear();
  RecordView view = buffer_view(file, decl);
  if (seed) seed(view);
  int k = key_number(decl, key);
  if (k > 0) file.get_by_key(k);
  SavedFormAction saved;
  FORM_ACTION = form_action::kPick;
  list();
  return FORM_ACTION == form_action::kDone;
}

bool pick_record(DataFile& file, const FileDecl& decl, std::string_view key, std::string_view field,
                 std::string_view value, const std::function<void()>& list) {
  Binding b = bind_field(file, decl, field);
  return pick_record(
      file, decl, key, [&](RecordView&) { b.set(value); }, list);
}

}  // namespace zano
