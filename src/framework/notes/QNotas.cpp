/*
 * Runs the notes button: a short-lived TFrmNotas tells whether notes exist, the answer is shown as
 * one of two drawn glyphs, and a click opens the notes dialog and then asks again. With a dataset
 * set, the same check follows its scrolls and posts through wrapped event handlers, so the
 * handlers saved by SetDataSet have to go back before the button is destroyed or takes another
 * dataset. The user, form, field and server must be set before a click or a scroll, since the
 * queries are built from them.
 */
#include "framework/notes/QNotas.h"

#include "framework/notes/UNotas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "remote/TDCOMConnection.h"

#include <QPainter>
#include <QPixmap>

#include <memory>

QIcon NotasGlyph(const QString& name) {
    const bool conNotas = name.compare(QLatin1String("NOTASB"), Qt::CaseInsensitive) == 0;
    if (!conNotas && name.compare(QLatin1String("NOTAS"), Qt::CaseInsensitive) != 0)
        return {};
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A sheet of paper with lines; with notes it is yellow and carries a red mark.
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(conNotas ? QColor(255, 236, 120) : QColor(245, 245, 245));
    p.drawRect(QRectF(4.5, 2.5, 15, 19));
    // The step gives y = 7, 10, 13 and 16: four lines, all inside the sheet, whose lower edge is
    // at 21.5.
    for (int y = 7; y <= 17; y += 3)
        p.drawLine(QPointF(7, y), QPointF(17, y));
    if (conNotas) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 30));
        p.drawEllipse(QRectF(14, 14, 9, 9));
    }
    p.end();
    return QIcon(pm);
}

TQNotas::TQNotas(QWidget* parent, const QString& name) : TSpeedButton(parent, name) {
    SetGlyphName(QStringLiteral("NOTAS"));
    setFixedSize(28, 28);
    setIconSize(QSize(24, 24));
    SetFlat(true);
}

// FDataSet is a QPointer, so a dataset destroyed before the button reads as null and is left
// alone.
TQNotas::~TQNotas() {
    // Give the dataset its own handlers back, so that it does not call into a freed button.
    if (FDataSet) {
        FDataSet->AfterScroll = FAfterScroll;
        FDataSet->AfterPost = FAfterPost;
    }
}

void TQNotas::SetGlyphName(const QString& name) {
    FGlyphName = name;
    SetGlyph(NotasGlyph(name));
}

// A whole number 42 gives "42", and dates and floats go through the platform's own text functions.
// The same text is stored with a note and searched for later, so changing a conversion here would
// cut existing notes off from their records. A type not listed gives an empty text.
QString TQNotas::TextoClave(const TField* field) {
    switch (field->DataType()) {
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
        return QString::number(field->AsLargeInt());
    case TFieldType::ftFloat:
        return FloatToStr(field->AsFloat());
    case TFieldType::ftDateTime:
        return DateTimeToStr(field->AsDateTime());
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
        return field->AsString();
    default:
        return {};
    }
}

void TQNotas::SetDataSet(TDataSet* value) {
    if (value == FDataSet.data())
        return;
    if (FDataSet) {
        // The previous dataset gets its own handlers back.
        FDataSet->AfterScroll = FAfterScroll;
        FDataSet->AfterPost = FAfterPost;
    }
    FDataSet = value;
    FAfterScroll = nullptr;
    FAfterPost = nullptr;
    if (!value)
        return;
    // The handler holds a reference to the member passed in, FAfterScroll or FAfterPost, not to a
    // local copy. It therefore calls whatever that member holds when the event fires.
    auto hook = [this](TDataSetNotifyEvent& saved) {
        return [this, &saved](TDataSet* ds) {
            if (saved)
                saved(ds);
            const TField* f = ds->FieldByName(Campo);
            // A null value has no key to look up, so the glyph keeps the result of the last check.
            if (f->IsNull())
                return;
            const QString clave = TextoClave(f);
            auto form = std::make_unique<TFrmNotas>(OwnerWidget());
            SetGlyphName(form->PExistenNotas(OwnerWidget(), FServidor, Usuario, Forma, Campo, clave, clave)
                             ? QStringLiteral("NOTASB")
                             : QStringLiteral("NOTAS"));
        };
    };
    // The dataset's handler is saved before the wrapper takes its place. In the other order the
    // wrapper would save itself and call itself without end.
    FAfterScroll = value->AfterScroll;
    value->AfterScroll = hook(FAfterScroll);
    FAfterPost = value->AfterPost;
    value->AfterPost = hook(FAfterPost);
}

bool TQNotas::ExistenNotas() const {
    auto form = std::make_unique<TFrmNotas>(OwnerWidget());
    return form->PExistenNotas(OwnerWidget(), FServidor, Usuario, Forma, QString(), QString(), QString());
}

// PGenerarNotas comes back only when its modal dialog is closed, so the check after it counts the
// notes just added or deleted. The scope follows Campo: empty means the whole form, otherwise the
// field and its current value, so a value of 15 is looked up as "15".
void TQNotas::Click() {
    TSpeedButton::Click();
    auto form = std::make_unique<TFrmNotas>(OwnerWidget());
    bool existen = false;
    if (Campo.isEmpty()) {
        form->PGenerarNotas(OwnerWidget(), FServidor, Usuario, Forma, TituloForma, QString(), QString(),
                            QString());
        existen =
            form->PExistenNotas(OwnerWidget(), FServidor, Usuario, Forma, QString(), QString(), QString());
    } else {
        if (!FDataSet)
            throw Exception(QStringLiteral("La propiedad DataSet no ha sido asiganda."));
        const TField* f = FDataSet->FieldByName(Campo);
        const QString tituloCampo = f->DisplayLabel();
        if (f->IsNull()) {
            form->PGenerarNotas(OwnerWidget(), FServidor, Usuario, Forma, TituloForma, Campo, tituloCampo,
                                QString());
            existen =
                form->PExistenNotas(OwnerWidget(), FServidor, Usuario, Forma, Campo, QString(), QString());
        } else {
            const QString tema = TextoClave(f);
            form->PGenerarNotas(OwnerWidget(), FServidor, Usuario, Forma, TituloForma, Campo, tituloCampo,
                                tema);
            existen = form->PExistenNotas(OwnerWidget(), FServidor, Usuario, Forma, Campo, tema, tema);
        }
    }
    SetGlyphName(existen ? QStringLiteral("NOTASB") : QStringLiteral("NOTAS"));
}
