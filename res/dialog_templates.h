#pragma once

#include "winkit/dialog_template.h"

// The program's dialog templates by their ids (ids/resource_ids.h): the About box, the main
// window and the two transfer dialogs. Throws std::invalid_argument for an id without one.
const dialog_template& dialog_template_of(int id);
