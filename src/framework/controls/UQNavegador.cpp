/*
 * Dresses the platform's navigator with the suite's names, hints and pictures. One table, indexed
 * by the button's enum value, feeds the two lookup functions, and the constructor applies their
 * answers to the buttons.
 */
#include "framework/controls/UQNavegador.h"

#include "framework/controls/SuiteGlyphs.h"

#include <QEvent>

namespace {

struct TBotonSuite {
    const char* nombre;
    const char* hint;
};

// The rows must stay in the order of TNavigateBtn, because the lookups index the table with the
// enum value and check no range.
const TBotonSuite kBotones[kNavigateButtonCount] = {
    {"PRIMERO", "Primer Registro"},
    {"ANTERIOR", "Anterior"},
    {"PROXIMO", "Siguiente"},
    {"ULTIMO", "Último Registro"},
    {"INSERTAR", "Insertar"},
    {"BORRAR", "Borrar"},
    {"EDITAR", "Editar"},
    {"APLICAR", "Aplicar"},
    {"CANCELAR", "Cancelar"},
    {"REFRESCAR", "Refrescar"},
    {"APLICAR CAMBIOS", "Aplicar Cambios"},
    {"CANCELAR CAMBIOS", "Cancelar Cambios"},
};

// Pictures exist for the record buttons; the change-log buttons keep their text glyph.
constexpr int kBotonesConDibujo = 10;

} // namespace

QString NombreBotonNavegador(TNavigateBtn b) {
    return QString::fromLatin1(kBotones[b].nombre);
}

QString HintBotonNavegador(TNavigateBtn b) {
    // Hints hold accented letters, so they are read as UTF-8; the names are plain ASCII.
    return QString::fromUtf8(kBotones[b].hint);
}

TQNavegador::TQNavegador(QWidget* parent, const QString& name) : TDBNavigator(parent, name) {
    QStringList hints;
    for (int i = 0; i < kNavigateButtonCount; ++i)
        hints << HintBotonNavegador(TNavigateBtn(i));
    SetHints(hints);
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        const auto which = TNavigateBtn(i);
        TSpeedButton* b = Button(which);
        b->setObjectName(NombreBotonNavegador(which));
        b->setFixedSize(24, 18);
        // Indexes 0 to 9 lose their text and show a picture such as "dbn_PRIMERO"; 10 and 11 stay
        // as the base class made them.
        if (i < kBotonesConDibujo) {
            b->SetGlyph(SuiteGlyph(QStringLiteral("dbn_") + NombreBotonNavegador(which)));
            b->setText(QString());
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            b->setIconSize(QSize(16, 14));
        }
    }
}

void TQNavegador::changeEvent(QEvent* event) {
    TDBNavigator::changeEvent(event);
    // The event also arrives on disabling, hence the isEnabled() test.
    if (event->type() == QEvent::EnabledChange && isEnabled())
        UpdateButtons();
}
