#pragma once
// Reads the organisation's work list into the work page.
void LoadWorkList();
