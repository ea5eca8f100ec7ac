// Where the DOS internal commands of a tool's script go: the DOS-command
// interpreter of the run time, one per tool run, so that a "cd" carries
// over to the later commands.
#pragma once
#include "batch/commands.h"

namespace zano::batch {

SystemCommandRunner::Internal internal_command_runner();

}  // namespace zano::batch
