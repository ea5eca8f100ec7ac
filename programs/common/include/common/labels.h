// Field and key labels checked while the program builds.
//
// A label is written as its text ("MAS:PT_LNAME", "SER:ID2_KEY", a memory
// file's bare "USER_NAME") wherever a label type is taken; the text is looked
// up in the declarations of file_tables.h by a consteval constructor, so a
// label that no file declares, or one given to an accessor of another type
// (get_money("MAS:PT_LNAME")), does not build. The compiler's message names
// one of the functions in label_error. A label holds its file and its field
// (or key) number, so using it costs no search.
//
//  - FieldLabel: any field (bindings, columns, copies, blanking).
//  - TextLabel: STRING, PICTURE and GROUP fields (get_string, set_string).
//  - IntegerLabel: LONG, SHORT and BYTE fields (get_long, set_long).
//  - DecimalLabel: DECIMAL fields (get_money, get_scaled).
//  - KeyLabel: a key of a file, with its key number.
//
// A label known only at run time (read from a file, built from parts) is
// found with find(), which answers nullopt where the build-time lookup fails;
// a test checks each such label.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "common/file_tables.h"

namespace zano {

// Never defined: a build-time label lookup that fails calls one of them, so
// that it is no constant expression and the compiler names the reason.
namespace label_error {
void no_file_declares_this_label();
void label_is_not_a_text_field();
void label_is_not_an_integer_field();
void label_is_not_a_decimal_field();
void no_file_declares_this_key();
}  // namespace label_error

enum class FieldClass { kAny, kText, kInteger, kDecimal };

constexpr bool field_in_class(FieldType t, FieldClass c) {
  switch (c) {
    case FieldClass::kText: return t == FieldType::STRING || t == FieldType::PICTURE || t == FieldType::GROUP;
    case FieldClass::kInteger: return t == FieldType::LONG || t == FieldType::SHORT || t == FieldType::BYTE;
    case FieldClass::kDecimal: return t == FieldType::DECIMAL;
    default: return true;
  }
}

// The declared file a label belongs to: by its prefix ("MAS:" is MASTER.DAT),
// a bare label the memory file that declares it. Its place in
// kDeclaredFiles, -1 when none. (The build-time lookups compare no address
// with null: the sanitizer build cannot evaluate that while compiling.)
constexpr int declared_file_index(std::string_view label) {
  for (size_t i = 0; i < std::size(kDeclaredFiles); ++i) {
    const FileDecl& f = *kDeclaredFiles[i];
    if (f.prefix.empty() ? f.field_number(label) != 0 : f.owns_prefix_of(label)) return int(i);
  }
  return -1;
}
// The same as the file, nullptr when none.
constexpr const FileDecl* file_of_label(std::string_view label) {
  int i = declared_file_index(label);
  return i < 0 ? nullptr : kDeclaredFiles[i];
}

template <FieldClass C>
class BasicFieldLabel {
 public:
  constexpr BasicFieldLabel() = default;
  // The build-time lookup of a label text.
  consteval BasicFieldLabel(const char* label) : BasicFieldLabel(lookup(label)) {}
  consteval explicit BasicFieldLabel(std::string_view label) : BasicFieldLabel(lookup(label)) {}
  // A typed label is a FieldLabel too.
  template <FieldClass D>
    requires(C == FieldClass::kAny && D != FieldClass::kAny)
  constexpr BasicFieldLabel(BasicFieldLabel<D> other) : file_(other.file_), index_(other.index_) {}

  // The build-time lookup in a file of one's own (a test's, a folder's that
  // kDeclaredFiles does not list): constexpr auto kName = TextLabel::in(kMyFile, "MY:NAME").
  static consteval BasicFieldLabel in(const FileDecl& file, std::string_view label) {
    return lookup_in(file, label);
  }
  // The run-time lookup: the label in `file`, nullopt when it has no such
  // field of this class.
  static constexpr std::optional<BasicFieldLabel> find(const FileDecl& file, std::string_view label) {
    size_t n = file.field_number(label);
    if (n == 0 || !field_in_class(file.fields[n - 1].type, C)) return std::nullopt;
    return BasicFieldLabel(&file, uint16_t(n - 1));
  }
  // A label of any class as one of this class, nullopt when its field is of another type.
  static constexpr std::optional<BasicFieldLabel> of(BasicFieldLabel<FieldClass::kAny> any) {
    if (!any || !field_in_class(any.field().type, C)) return std::nullopt;
    return BasicFieldLabel(&any.file(), any.index());
  }

  constexpr explicit operator bool() const { return file_ != nullptr; }
  constexpr const FileDecl& file() const { return *file_; }
  constexpr const FieldDecl& field() const { return file_->fields[index_]; }
  constexpr uint16_t index() const { return index_; }  // from 0
  constexpr std::string_view text() const { return file_ ? field().label : std::string_view(); }
  constexpr bool belongs_to(const FileDecl& f) const { return file_ == &f; }
  friend constexpr bool operator==(const BasicFieldLabel& a, const BasicFieldLabel& b) {
    return a.file_ == b.file_ && a.index_ == b.index_;
  }

 private:
  template <FieldClass>
  friend class BasicFieldLabel;
  constexpr BasicFieldLabel(const FileDecl* f, uint16_t i) : file_(f), index_(i) {}

  static consteval BasicFieldLabel lookup(std::string_view label) {
    int i = declared_file_index(label);
    if (i < 0) label_error::no_file_declares_this_label();
    return lookup_in(*kDeclaredFiles[i < 0 ? 0 : i], label);
  }
  static consteval BasicFieldLabel lookup_in(const FileDecl& f, std::string_view label) {
    size_t n = f.field_number(label);
    if (n == 0) label_error::no_file_declares_this_label();
    if (!field_in_class(f.fields[n - 1].type, C)) {
      if constexpr (C == FieldClass::kText) label_error::label_is_not_a_text_field();
      if constexpr (C == FieldClass::kInteger) label_error::label_is_not_an_integer_field();
      if constexpr (C == FieldClass::kDecimal) label_error::label_is_not_a_decimal_field();
    }
    return BasicFieldLabel(&f, uint16_t(n - 1));
  }

  const FileDecl* file_ = nullptr;
  uint16_t index_ = 0;
};

using FieldLabel = BasicFieldLabel<FieldClass::kAny>;
using TextLabel = BasicFieldLabel<FieldClass::kText>;
using IntegerLabel = BasicFieldLabel<FieldClass::kInteger>;
using DecimalLabel = BasicFieldLabel<FieldClass::kDecimal>;

class KeyLabel {
 public:
  constexpr KeyLabel() = default;
  consteval KeyLabel(const char* label) : KeyLabel(lookup(label)) {}
  consteval explicit KeyLabel(std::string_view label) : KeyLabel(lookup(label)) {}

  static consteval KeyLabel in(const FileDecl& file, std::string_view label) { return lookup_in(file, label); }
  static constexpr std::optional<KeyLabel> find(const FileDecl& file, std::string_view label) {
    int n = file.key_number(label);
    if (n == 0) return std::nullopt;
    return KeyLabel(&file, n);
  }

  constexpr explicit operator bool() const { return file_ != nullptr; }
  constexpr const FileDecl& file() const { return *file_; }
  constexpr const KeyDecl& key() const { return file_->keys[size_t(number_ - 1)]; }
  // The key number from 1 (0 for an empty label).
  constexpr int number() const { return number_; }
  constexpr std::string_view text() const { return file_ ? key().label : std::string_view(); }
  constexpr bool belongs_to(const FileDecl& f) const { return file_ == &f; }
  friend constexpr bool operator==(const KeyLabel& a, const KeyLabel& b) {
    return a.file_ == b.file_ && a.number_ == b.number_;
  }

 private:
  constexpr KeyLabel(const FileDecl* f, int n) : file_(f), number_(n) {}
  static consteval KeyLabel lookup(std::string_view label) {
    int i = declared_file_index(label);
    if (i < 0) label_error::no_file_declares_this_key();
    return lookup_in(*kDeclaredFiles[i < 0 ? 0 : i], label);
  }
  static consteval KeyLabel lookup_in(const FileDecl& f, std::string_view label) {
    int n = f.key_number(label);
    if (n == 0) label_error::no_file_declares_this_key();
    return KeyLabel(&f, n);
  }

  const FileDecl* file_ = nullptr;
  int number_ = 0;
};

// The key number (from 1) of a key label: key_number("MAS:ID_KEY"), the one
// lookup of a key number from its label.
constexpr int key_number(KeyLabel key) { return key.number(); }

}  // namespace zano

namespace zano {

// Every key component names a field of its own file, and no two files claim
// the same prefix or bare label.
consteval bool declarations_consistent() {
  for (size_t i = 0; i < std::size(kDeclaredFiles); ++i) {
    const FileDecl& f = *kDeclaredFiles[i];
    for (const KeyDecl& k : f.keys)
      for (size_t c = 0; c < k.component_count(); ++c)
        if (f.field_number(k.components[c]) == 0) return false;
    for (const FieldDecl& d : f.fields)
      if (declared_file_index(d.label) != int(i)) return false;
  }
  return true;
}
static_assert(declarations_consistent(), "a key component names no field, or two files share a label");

}  // namespace zano
