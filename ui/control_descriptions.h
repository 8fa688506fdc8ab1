#pragma once

class CDialog;

// Each control of one of the program's windows, in template order, gets the name and the
// description a screen reader says of it, from texts/ by the window's template id. Each
// window's constructor calls it.
void describe_controls(CDialog& dialog);
