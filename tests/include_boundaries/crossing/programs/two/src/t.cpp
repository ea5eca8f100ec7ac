#include "common/c.h"
#include "two/w.h"
#include "one/o.h"
