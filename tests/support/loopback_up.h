#pragma once

// A fresh network namespace starts with loopback down; the tests that run in one bring it up.

// True in a network namespace whose only interface is loopback.
bool loopback_is_the_only_interface();

// Sets loopback up unless it already is; false when that fails (no namespace of our own).
bool bring_loopback_up();

// bring_loopback_up, asserted, where loopback is the only interface; nothing elsewhere.
void bring_loopback_up_if_isolated();
