#pragma once
// The settings page's stocks of anti-tick remedies: reading and storing them.
void LoadRemaining();
// True when the stocks were stored; false leaves the settings page open.
bool SaveRemaining();
