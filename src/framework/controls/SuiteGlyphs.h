#pragma once

#include <QIcon>
#include <QString>

// The suite's button pictures, drawn by the program so no picture file has to be shipped: the
// calendar of the date button ("Fecha") and the navigator's "dbn_PRIMERO" ... "dbn_REFRESCAR".
// Each is a two-state glyph: the icon's disabled mode is the greyed state. An unknown name gives
// a null icon.
QIcon SuiteGlyph(const QString& name);
