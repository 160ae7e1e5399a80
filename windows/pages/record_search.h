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

class CaseListPage;

// A character typed in the list: anything but Esc and Enter opens the panel with
// it, while the list page is active.
void SearchFromListKey(CaseListPage* page, QChar key);
// A closed panel opens with `key` in the emptied, focused box; an open one (also
// one on its way up) closes.
void ToggleSearchPanel(CaseListPage* page, const QString& key);
// What a typed character does to the box: any character into an empty box; then
// the digits filter while the box holds digits only, else the name filter.
void FilterSearchKey(const CaseListPage* page, QChar& key);
// A key released in the box: asks to close an open side menu, then searches.
void SearchOnKeyUp(CaseListPage* page);
// Focus into the box: black text; out of it: silver text, and an open panel closes.
void SearchEditEnter(CaseListPage* page);
void SearchEditExit(CaseListPage* page);
// Asks for the cases of the reporting year matching `text`, in the list's order,
// and moves the list's cursor to the first.
void SearchRecord(const CaseListPage* page, const QString& text);

// Connects the page's search box to the procedures above, once, when the page is
// built. (Each LoadList hands the grid's typed characters to SearchFromListKey.)
void InstallRecordSearch(CaseListPage* page);
