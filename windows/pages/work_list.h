#pragma once
// Reads the current organisation's work list into the work page's grid (dgWork),
// for the reporting year chosen on the settings page. A query that fails is
// reported with its reason; the grid then keeps what it showed.
void LoadWorkList();
