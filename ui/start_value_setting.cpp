#include "ui/start_value_setting.h"

#include "settings/start_value_setting.h"

// The same reader as halvik-cli's, so that the two ends cannot read one file differently.
start_value_setting apply_start_value_setting() {
    switch (load_start_value_setting().result) {
        case loaded_start_value::state::absent:
            break;
        case loaded_start_value::state::in_force:
            return start_value_setting::put_in_force;
        case loaded_start_value::state::invalid:
            return start_value_setting::invalid;
    }
    return start_value_setting::absent;
}
