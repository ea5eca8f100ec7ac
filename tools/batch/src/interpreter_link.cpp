#include "batch/interpreter_link.h"

namespace zano::batch {

// Not yet wired: internal commands cannot be run.
SystemCommandRunner::Internal internal_command_runner() { return {}; }

}  // namespace zano::batch
