#pragma once

// Icon 128 as the icon of every window of the program that sets none of its own: the
// dialogs, the message boxes and the file dialogs, in the title bar and the task bar. The
// first call puts it in place; it needs the application object. The program's start makes
// that call (CHalvikApp), before any window opens.
void use_program_icon();
