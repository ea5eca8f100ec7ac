// What the accounts program's screens are built from: the screen shapes and
// shared pieces of programs/common.
#pragma once
#include "common/declarations.h"
#include "common/form_action.h"
#include "common/frame.h"
#include "common/list_screen.h"
#include "common/menu_screen.h"
#include "common/record.h"
#include "common/record_form.h"
#include "common/texts.h"
#include "runtime/records.h"
