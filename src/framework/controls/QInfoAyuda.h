#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TLabel;
class TDataSet;
class Variant;
struct TLibraryHandle;

// One linked label: its target (a program's command line or a web address), the text handed
// to a target library, and a window handle kept with it.
class TInfoAyudaControls {
public:
    TInfoAyudaControls(TLabel* pOBjectoLabel, const QString& pPath, const QString& pParametros,
                       quintptr pHandleTareas);

    QPointer<TLabel> ObjetoLabel;
    QString Path;
    QString Parametros;
    quintptr HandleTareas = 0;
};

// Turns captions of a data form into links to related programs of the suite: a linked label shows
// a hand cursor, turns blue under the pointer and, on a click, starts its program or opens its web
// page with a condition that selects the record the label's field shows. The label's buddy is the
// data-aware edit (TDBEdit) whose data source and field give the record and the field; keys
// declared for a label name the target program's fields and the record's fields instead.
class TQInfoAyuda : public QObject {
    Q_OBJECT
public:
    explicit TQInfoAyuda(QObject* owner = nullptr, const QString& name = {});
    ~TQInfoAyuda() override;

    // Removes the links it holds, then links `labels` to `targets` (an array) by position, only
    // when the array's high bound is the last index of `labels`.
    void AsignarEventosMouseDown(const QList<TLabel*>& labels, const Variant& targets);
    // Adds library links: each position whose pair (target, parameters) has a target gets an
    // entry with `handle`; existing links are kept.
    void AsignarEventosMouseDownDLL(const QList<TLabel*>& labels, quintptr handle, const Variant& pairs);
    // Keys of a label: target fields and record fields, both separated by ";", paired by position.
    void CrearLlavesInformacion(const QString& pStringCampos, const QString& pStringLlaves, TLabel* PLblInfo);
    std::unique_ptr<TInfoAyudaControls> GenerarInfoLabels(TLabel* pLabel, const QString& pPath,
                                                          const QString& pParametros, quintptr pHandleTareas);
    // Hooks every entry's label (hand cursor, blue under the pointer, click opens the link).
    void AsignarEventosMouseControls();

    // The click of a label: every entry of that label is opened, in order.
    void EjecutarVinculo(TLabel* label);
    // The condition of a label for the current record: from its keys, or from its own field.
    QString Condicion(TLabel* label) const;
    QString CondicionLlaves(TLabel* label) const;

    const std::vector<std::unique_ptr<TInfoAyudaControls>>& Entradas() const { return FListaObjetosControls; }
    // The first key line of a label ("target,record;" pairs), empty when it has none.
    QString LlavesDe(const TLabel* label) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Desenganchar();
    void ActualizarPrograma(const QString& pDestino);
    static TDataSet* DataSetDe(const TLabel* label);
    static QString CampoDe(const TLabel* label);

    std::vector<std::unique_ptr<TInfoAyudaControls>> FListaObjetosControls;
    QList<QPair<QPointer<TLabel>, QString>> ListaObjetosLLaves;
    QList<QPointer<TLabel>> FEnganchadas;
    TLibraryHandle* gHzelsrlocal = nullptr;
    bool FActualizadorBuscado = false;
};
