#pragma once

// Decodes every file `rounds` times through xbmdecode and prints
// "xbm files N rounds R decoded D seconds S"; 1 when xbmdecode cannot be loaded.
int Xbm(int rounds, int count, char** files);
