#pragma once
// A button's command tag: the number page switching reads from the pressed
// button (the dynamic property "tag"; 0 when unset).

class QObject;

int Tag(const QObject* object);
void SetTag(QObject* object, int tag);
