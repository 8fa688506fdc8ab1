#pragma once

#include "settings/start_value_setting.h"
#include "settings/transfer_settings.h"

// What the settings make a run say on standard error before it begins.

// A start value that cannot be used: the dialogs' message, then the file and why.
void say_start_value_refused(const loaded_start_value& loaded);

// A private start value is a secret; a file that others can read gives it away.
void warn_if_exposed(const loaded_start_value& loaded);

// An unusable speed setting leaves the plain transfer; the user should know it did.
void warn_about(const transfer_settings& settings);
