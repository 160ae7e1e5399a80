#pragma once
// The treatments page's server work: reading and storing the treatments.
void LoadObrab();
void SaveObrab();
