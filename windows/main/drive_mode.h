#pragma once
// Runs the client without a person at the screen, for the checks of an installed
// program: the environment variable TRIMELON_DRIVE holds steps separated by ";",
//
//   login NAME PASSWORD   typed into the login page, then "Войти"
//   report CAPTION        on the main window, a click on the report button of that
//                         caption; the program ends once the workbook would be
//                         opened or the report has said why it could not
//
// taken in order as their window comes. A login page with no login step left is
// closed, as is the main window with no report step left; every other message
// window is written to standard error and closed. A workbook is not opened: its
// path goes to standard output as "opened PATH". Nothing of this is offered to
// the user; without the variable the client runs as always.

// Starts the drive when TRIMELON_DRIVE is set; call with the application object made.
void InstallDriveFromEnvironment();
