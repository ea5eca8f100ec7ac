#include "datafile/a.h"
#include "runtime/b.h"
