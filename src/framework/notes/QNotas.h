#pragma once

#include "platform/data/DataSet.h"
#include "platform/ui/Controls.h"

#include <QPointer>
#include <QString>

class TDCOMConnection;

// The notes button of a data form: a click opens the notes of the form, of one field or of the
// value of that field in the current record; its glyph tells whether such notes exist.
class TQNotas : public TSpeedButton {
    Q_OBJECT
public:
    explicit TQNotas(QWidget* parent = nullptr, const QString& name = {});
    ~TQNotas() override;

    TDataSet* DataSet() const { return FDataSet.data(); }
    // Chains the button's refresh of the glyph behind the dataset's own AfterScroll and AfterPost.
    void SetDataSet(TDataSet* value);
    TDCOMConnection* Servidor() const { return FServidor.data(); }
    void SetServidor(TDCOMConnection* value) { FServidor = value; }

    QString TituloForma;
    QString Forma;
    QString Campo;
    QString Usuario;

    void Click() override;
    // Whether there are notes on the whole form (the field is not looked at).
    bool ExistenNotas() const;
    // "NOTASB" when the last check found notes, "NOTAS" otherwise.
    const QString& GlyphName() const { return FGlyphName; }

    // The text of the field's value that notes of one record are kept under.
    static QString TextoClave(const TField* field);

private:
    void SetGlyphName(const QString& name);
    QWidget* OwnerWidget() const { return parentWidget(); }

    QPointer<TDataSet> FDataSet;
    QPointer<TDCOMConnection> FServidor;
    TDataSetNotifyEvent FAfterScroll;
    TDataSetNotifyEvent FAfterPost;
    QString FGlyphName;
};

// The glyphs of the notes button, drawn by the program: "NOTAS" (no notes) and "NOTASB" (notes).
QIcon NotasGlyph(const QString& name);
