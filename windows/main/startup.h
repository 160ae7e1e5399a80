#pragma once

#include <string>

#include "windows/platform/seam.h"
// The program's main block and the start and end of the units it relies on.
//
// Stages, each ending the program when it fails: single instance -> connection ->
// version -> login -> main window and message loop. Every end except a second
// instance's runs the finalisation (config.xml written, the HTTP client freed so
// that an open session is closed on the server).
// Before the connection, a config.xml that could not be read is reported once
// ("Внимание"; the run goes on with the default server, the file is kept); an ip
// or port that cannot be used ends the start with "config.xml: …" naming the
// value, not with the message of a server that does not answer.

// Unit start-up, in order: date-parsing window 99, the server link (title and
// config.xml), animation duration 300 ms, no overlay.
void InitializeUnits();
// Unit end: the server link's finalisation (config.xml, then the connection).
// A configuration file that cannot be written is reported on stderr; the
// connection is freed all the same.
void FinalizeUnits();

// Steps 2 to 10 of the main block with an existing application object: single
// instance, connection, version, login, main window, message loop. Returns the
// exit code (0).
int RunMainBlock();

// The whole program: high-DPI scaling off, the folder layout chosen, units started, the application object,
// the main block, the windows freed, units ended. No exception leaves it.
int ClientMain(int argc, char** argv);

// The client speaks Russian: the default locale of every widget made afterwards
// (the calendars' month and day names, the numbers' separators).
void UseRussianLocale();

// Registers the windows' images (buttons, icons) with the application.
void InitWindowResources();

// The sort drop-down of the case list; created after ClientPrepare. Its window
// comes with the case list.
void CreateSortMenu();

// Shows the main window and makes it the active window, as the start-up does after
// the login; its activation fits it to the work area and writes its title.
void ShowMainWindow();

// How the start-up reads the server option "version": the number (which may raise
// std::invalid_argument for a text that is no number) and the stored text. By
// default GetServerVersion and GetOption, sent without a session as the start-up
// does; tests may read it otherwise.
namespace VersionSource {
Seam<float()>& number();
Seam<std::string()>& text();
} // namespace VersionSource
