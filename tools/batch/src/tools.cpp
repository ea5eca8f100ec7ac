/*
 * Looks up a tool's script by name in a fixed list and runs it through an engine joined to a
 * terminal console, standard output and a command runner.
 */
#include "batch/tools.h"

#include <csignal>

#include "batch/console.h"
#include "batch/engine.h"
#include "batch/key_trace.h"
#include "batch/output.h"

namespace zano::batch {

std::vector<const Script*> all_scripts() {
  return {&batchtool08(), &batchtool09(), &batchtool10(), &batchtool11(), &batchtool12(),
          &batchtool13(), &batchtool14(), &batchtool15(), &batchtool16(), &batchtool17(),
          &batchtool18(), &batchtool20(), &claimeof()};
}

const Script* find_script(std::string_view name) {
  for (const Script* s : all_scripts())
    if (s->name == name) return s;
  return nullptr;
}

namespace {
void ignore_interrupt(int) {}
}  // namespace

int run_tool(std::string_view name) {
  const Script* script = find_script(name);
  // An unknown name gives 2 before the signal handling or the terminal is touched.
  if (!script) return 2;
  // Ctrl-C is for the programs a tool runs; the tool itself leaves by its keys.
  struct sigaction sa {};
  // An empty handler, not SIG_IGN: exec resets a caught signal to its default but leaves an
  // ignored one ignored, so started programs can still be interrupted.
  sa.sa_handler = ignore_interrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  // Declared before the console and runner, which receive its address, so it is destroyed after
  // them.
  KeyTrace trace;
  std::unique_ptr<Console> console = make_terminal_console(&trace);
  FdStandardOutput out;
  SystemCommandRunner runner(console.get(), &trace);
  Engine engine(*console, out, runner);
  engine.run(*script);
  return 0;
}

}  // namespace zano::batch
