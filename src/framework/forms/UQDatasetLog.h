#pragma once

#include "platform/core/TDateTime.h"
#include "platform/data/ClientDataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TTimer;

// The audit trail of one dataset. It puts itself in front of the dataset's BeforeDelete,
// BeforeEdit and BeforePost (the handler it found runs first, then its own step) and writes one
// row of GN_LOGBO for every delete and every saved modification: operation letter, user, time,
// table, the record's text, the machine's addresses and name, and the employee. Inserts are not
// recorded.
//
// For a suite client dataset that applies each change at once (SClientDataSet with AutoApply) the
// row is prepared in the Before event (so a failed check, the server clock or the audit table
// stops the operation) and sent once the server accepted the change: a change the server refuses
// leaves no audit row behind. For that the logger also runs in front of the dataset's
// AfterApplyUpdates (its own step first, then the handler it found). When the dataset saves in a
// save unit (SClientDataSet::SaveUnit) the row is part of the unit: a row that cannot be written
// fails the save, which is then rolled back.
class TQDatasetLog : public QObject {
    Q_OBJECT
public:
    explicit TQDatasetLog(QObject* owner = nullptr, const QString& name = {});
    ~TQDatasetLog() override;

    // ---- published properties
    TDataSet* DataSet() const { return FDataSet.data(); }
    // Watches `dataSet`: a log dataset of the same family is made and the handlers are chained.
    // The handlers put on a previous dataset are taken off again when nobody wrapped them since;
    // otherwise they only pass through to the handlers they kept.
    virtual void SetDataSet(TDataSet* dataSet);
    // When false the events only pass through to the chained handlers.
    bool Enabled = true;
    // Idle time in milliseconds after the last written row, after which the idle timer stops.
    int CloseTime = 60000;
    // Fields that every modification row lists, changed or not: a field is listed when its name
    // occurs anywhere in this text (without regard to case).
    QString FieldsToReportOnEdit;

    // ---- public property: the user code written into each row.
    QString Usuario;

    // ---- state that forms and tests may read
    // The table name, once the first logged operation determined it.
    const QString& TableName() const { return FTableName; }
    // The key fields of the watched dataset in upper case ("A;B"), once determined.
    const QString& FieldsPrimaryKey() const { return FFieldsPrimaryKey; }
    TDataSet* LogDataSet() const { return FCds; }
    TTimer* IdleTimer() const { return FTimer; }
    // The machine's IPv4 addresses (one per line) and name, as the last logged operation read them.
    const QString& DipMachine() const { return FDipMachine; }
    const QString& NmbMachine() const { return FNmbMachine; }

    // The handlers installed on the watched dataset (each runs the kept handler first).
    void DataSetBeforeDelete(TDataSet* dataSet);
    void DataSetBeforeEdit(TDataSet* dataSet);
    void DataSetBeforePost(TDataSet* dataSet);

private:
    enum class TFamilia { Suite, Cliente, Directa, Otra };
    struct TFila {
        QString tipo;
        TDateTime fecha;
        QString texto;
        double empleado = 0;
    };
    struct THook;
    struct THookAplicar;

    TFamilia Familia() const;
    void Desenganchar();
    // The set-up checks, in their order.
    void VerificarConexion();
    void VerificarTabla();
    void VerificarUsuario() const;
    void DeterminarLlaves();
    void LeerMaquina();
    // Reopens the log dataset and takes the row's time; then writes the row at once or keeps it
    // until the server accepted the watched change.
    void Registrar(const QString& tipo, const QString& texto);
    bool DiferirHastaAplicar(bool borrando) const;
    void EscribirFila(const TFila& fila);
    // In front of the watched dataset's AfterApplyUpdates: sends the kept row when the server
    // accepted the change, then runs the kept handler.
    void DataSetAfterApplyUpdates(TClientDataSet* dataSet, Variant& ownerData);
    TDateTime FechaServidor() const;
    void RevisarInactividad();

    QPointer<TDataSet> FDataSet;
    TDataSetNotifyEvent FOldBeforeDelete, FOldBeforeEdit, FOldBeforePost; // the chained handlers
    TRemoteEvent FOldAfterApplyUpdates;
    TClientDataSet* FCds = nullptr; // the log dataset, owned by the logger
    QString FTableName;
    double FEmpleado = 0;
    QString FDipMachine;
    QString FNmbMachine;
    QStringList FValoresAntes; // text of every field before the edit, by field position
    TTimer* FTimer = nullptr;
    quint64 FUltimaFila = 0; // tick count of the last written row
    QString FFieldsPrimaryKey;
    bool FLlavesDeterminadas = false;
    quint64 FEnganche = 0; // number of the current attachment; older hooks only pass through
    std::optional<TFila> FPendiente;
};

// One audit trail per dataset with a common user code. The loggers belong to the list's owner
// (the application object when the list has none), not to the list.
class TQDatasetLogList {
public:
    TQDatasetLogList(QObject* owner, QString codUsua);

    // A dataset that has a logger keeps it: the logger takes the list's user code and is enabled
    // again, and its index is answered. Otherwise a new logger is made, attached and added.
    int Add(TDataSet* dataSet);
    // The first logger attached to the dataset, -1 when none.
    int IndexOf(const TDataSet* dataSet) const;
    bool Contains(const TDataSet* dataSet) const { return IndexOf(dataSet) >= 0; }
    // Takes the dataset's logger out of the list (it is not freed and keeps logging); answers its
    // former index or -1.
    int Remove(const TDataSet* dataSet);
    // The user code of every logger of the list; the code for later additions stays as it was.
    void SetUsua(const QString& pStCodUsua);

    int Count() const { return int(FItems.size()); }
    TQDatasetLog* Items(int index) const { return FItems.at(std::size_t(index)).data(); }
    const QString& CodUsua() const { return FCodUsua; }
    QObject* Owner() const { return FOwner.data(); }

private:
    QPointer<QObject> FOwner;
    QString FCodUsua;
    std::vector<QPointer<TQDatasetLog>> FItems;
};
