#include "datafile/a.h"
#include "datasort/s.h"
#include "common/c.h"
