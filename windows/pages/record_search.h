#pragma once
// The record search of the case list: typing in the list slides the search panel
// up from the page's bottom edge with the typed character in its box, every key
// release in the box asks the server for the matching cases of the reporting year
// and puts the list's cursor on the first one. Leaving the box slides the panel
// back out of view. In the box, Enter closes the panel and hands the focus to the
// list at the found row; Esc closes it and puts the cursor back where it stood
// before the search.
//
// Failures stay quiet: no match, a failed query, or a number text that stands for
// no record number leave the cursor where it is.

#include <QChar>
#include <QString>

// A character typed in the list: anything but Esc and Enter opens the panel with
// it, while the list page is active.
void SearchFromListKey(QChar key);
// A closed panel opens with `key` in the emptied, focused box; an open one (also
// one on its way up) closes.
void ToggleSearchPanel(const QString& key);
// What a typed character does to the box: any character into an empty box; then
// the digits filter while the box holds digits only, else the name filter.
void FilterSearchKey(QChar& key);
// A key released in the box: hides an open side menu, then searches.
void SearchOnKeyUp();
// Focus into the box: black text; out of it: silver text, and an open panel closes.
void SearchEditEnter();
void SearchEditExit();
// Asks for the cases matching `text` and moves the list's cursor to the first.
void SearchRecord(const QString& text);

// Connects the page's search box to the procedures above, once, when the page is
// built. (Each LoadList hands the grid's typed characters to SearchFromListKey.)
class CaseListPage;
void InstallRecordSearch(CaseListPage* page);
