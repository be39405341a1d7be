// The settings store shared by labelfilter and labelsettings: the option
// table, the function file, the rc file, error messages and the debug log.
#pragma once

#include "common/debug_log.h"
#include "common/func_file.h"
#include "common/line_text.h"
#include "common/option_table.h"
#include "common/rc_file.h"
#include "common/report.h"
