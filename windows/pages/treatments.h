#pragma once
// The treatments page's server work: reading and storing the treatments.
void LoadObrab();
// True when the treatments were stored; false leaves the page open.
bool SaveObrab();
