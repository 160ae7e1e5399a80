#pragma once
// The settings page's stocks of anti-tick remedies: reading and storing them.
void LoadRemaining();
void SaveRemaining();
