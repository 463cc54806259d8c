// Creating the program's windows, in the order the program relies on.
#pragma once

// The main window first, which makes it the application's main window, then the export,
// manual input and preview windows; all hidden.
void ErzeugeFenster();
