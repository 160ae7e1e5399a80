/*
 * Stores a button's tag as its dynamic property "tag" and reads it back.
 */
#include "windows/widgets/button_tag.h"

#include <QObject>
#include <QVariant>

int Tag(const QObject* object) { return object->property("tag").toInt(); }

void SetTag(QObject* object, int tag) { object->setProperty("tag", tag); }
