#pragma once

// What a screen reader learns of a static_control: a label that acts on a click is a button
// whose name is its own name followed by the text it shows ("номер на получател: въведи"),
// and whose press action is its click; any other static is read as its text. Installed once,
// by the first static_control.
void install_static_control_accessibility();
