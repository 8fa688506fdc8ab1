#pragma once

// What a screen reader learns of a static_control: a label that acts on a click is a button
// whose name is its own name followed by the text it shows, and whose press action is its
// click; any other static is read as its text. Installed once, by the first dialog built
// from a template.
void install_static_control_accessibility();
