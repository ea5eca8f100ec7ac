// runtime-demo: a small screen of the run time.
//   runtime-demo keys   shows the name and code of every key pressed (Ctrl-Esc ends)
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/keys.h"
#include "runtime/runtime.h"
#include "runtime/terminal_backend.h"

using namespace zano;

namespace {

int show_keys(Runtime& rt) {
  Screen& s = rt.screen();
  s.open_window({1, 1, 25, 80, Frame::kDouble, "Keys", 15, 1});
  s.text(3, 4, "Press keys; Ctrl-Esc ends.");
  s.hide_cursor();
  int line = 0;
  for (;;) {
    int k = rt.wait_key();
    std::string text = key_name(k) + " = " + std::to_string(k);
    s.scroll(5, 4, 18, 70, 1);
    s.text(22, 4, text);
    ++line;
    if (k == key::kCtrlEsc) break;
  }
  s.close_window();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TerminalBackend backend;
  if (!backend.ok()) {
    std::fprintf(stderr, "runtime-demo: needs a terminal\n");
    return 2;
  }
  Runtime rt(backend);
  if (argc > 1 && std::strcmp(argv[1], "keys") == 0) return show_keys(rt);
  return show_keys(rt);
}
