// One batch tool; the build gives each tool's program its name.
#include "batch/tools.h"

int main() { return zano::batch::run_tool(ZANO_BATCH_TOOL); }
