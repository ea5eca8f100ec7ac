#include "runtime/b.h"
#include "datasort/s.h"
#include "common/c.h"
