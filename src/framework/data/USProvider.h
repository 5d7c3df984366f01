#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/IAppServer.h"

#include <QObject>
#include <QPointer>
#include <QString>

// A dataset provider with stored-only properties; no form of the module places one.
class SProvider : public QObject {
    Q_OBJECT
public:
    explicit SProvider(QObject* owner = nullptr);
    ~SProvider() override;

    TDataSet* DataSet() const { return FDataSet.data(); }
    void SetDataSet(TDataSet* ds) { FDataSet = ds; }

    // ---- stored-only properties, in their published order
    const QString& SAuditoria() const { return FSAuditoria; }
    void SetSAuditoria(const QString& v) { FSAuditoria = v; }
    const QString& SProgramName() const { return FSProgramName; }
    void SetSProgramName(const QString& v) { FSProgramName = v; }
    const QString& SIPcliente() const { return FSIPcliente; }
    void SetSIPcliente(const QString& v) { FSIPcliente = v; }
    const QString& SMaquinaCliente() const { return FSMaquinaCliente; }
    void SetSMaquinaCliente(const QString& v) { FSMaquinaCliente = v; }
    const QString& SHostNameLog() const { return FSHostNameLog; }
    void SetSHostNameLog(const QString& v) { FSHostNameLog = v; }
    const QString& SDataBaseLog() const { return FSDataBaseLog; }
    void SetSDataBaseLog(const QString& v) { FSDataBaseLog = v; }
    const QString& SUserDataBaseLog() const { return FSUserDataBaseLog; }
    void SetSUserDataBaseLog(const QString& v) { FSUserDataBaseLog = v; }
    // A password is never kept: the value is dropped.
    QString SPasswordDataBaseLog() const { return {}; }
    void SetSPasswordDataBaseLog(const QString&) {}

    // Update-data handler with the provider's signature; it does nothing.
    void GenerarAuditoria(QObject* sender, TDataSet* sourceDS, TDataSet* deltaDS, TUpdateKind updateKind);

private:
    QPointer<TDataSet> FDataSet;
    QString FSAuditoria;
    QString FSProgramName;
    QString FSIPcliente;
    QString FSMaquinaCliente;
    QString FSHostNameLog;
    QString FSDataBaseLog;
    QString FSUserDataBaseLog;
};
