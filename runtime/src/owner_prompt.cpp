/*
 * Asks for an ID in a one-field window and returns the typed text, or nullopt after Esc, Ctrl-Esc
 * or a blank entry; the caller gets the same answer for a cancel and for an empty ID.
 */
#include "runtime/owner_prompt.h"

#include "runtime/entry.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano {

std::optional<std::string> ask_owner_id_window(Runtime& rt, std::string_view prompt, std::string_view label) {
  constexpr int kWidth = 60;
  std::string id;
  ScreenSpec spec;
  spec.window = WindowSpec{0, 0, 6, kWidth, Frame::kSingle, "", 15, 4};
  // The prompt is cut to 54 characters, so that from column 3 it stays inside the 60-cell window.
  spec.texts.push_back(ScreenText{2, 3, std::string(prompt.substr(0, kWidth - 6))});
  spec.texts.push_back(ScreenText{4, 3, std::string(label)});
  FieldSpec field;
  field.kind = FieldKind::kEntry;
  field.row = 4;
  field.col = 13;
  field.picture = "@S40";
  field.value = bind_text(id);
  spec.add(field);
  EntryScreen scr(rt, spec);
  scr.open();
  scr.alert(key::kCtrlEsc);
  scr.accept();
  int k = scr.last_key();
  scr.update();
  scr.close();
  rt.refresh();
  if (k == key::kEsc || k == key::kCtrlEsc) return std::nullopt;
  id = clip(id);  // the field's padding; blanks typed in front stay part of the ID
  if (id.empty()) return std::nullopt;
  return id;
}

}  // namespace zano
