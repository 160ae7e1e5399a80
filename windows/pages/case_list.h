#pragma once
// The case list's procedures over the list page of frmMain. The list's result
// table is the server link's ListTable (server_link/connection.h).

// Reads the cases of the reporting year into ListTable and shows them in dgList;
// makes the list page active.
void LoadList();
// Enables change, delete and patient information when the list has a current case.
void UpdateRecordButtons();
