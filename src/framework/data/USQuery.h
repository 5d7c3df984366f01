#pragma once

#include "platform/core/Strings.h"
#include "platform/data/ClientDataSet.h"

#include <QString>

#include <memory>

class SDatabase;

// A query of the general library: its SQL runs through the server's generic provider
// ("DtsPTemporal") with its parameters, and ExecSQL through the remote method "EjecutarSQL".
// The eighteen published properties are stored only.
class SQuery : public TClientDataSet {
    Q_OBJECT
public:
    explicit SQuery(QObject* owner = nullptr);
    ~SQuery() override;

    SDatabase* Connection() const { return FConnection; }
    void SetConnection(SDatabase* connection) { FConnection = connection; }
    // The statement's lines; changing them closes the query and re-reads the parameters.
    TStringList* SQL() const { return FSQL.get(); }
    void SetSQL(const TStringList* lines);
    // Runs the statement on the server (no rows); EDatabaseError with the server's text on failure.
    void ExecSQL();

    // ---- stored-only properties, in their published order
    const QString& SMainTable() const { return FSMainTable; }
    void SetSMainTable(const QString& v) { FSMainTable = v; }
    int Company() const { return FCompany; }
    void SetCompany(int v) { FCompany = v; }
    const QString& Criteria() const { return FCriteria; }
    void SetCriteria(const QString& v) { FCriteria = v; }
    const QString& SortCriteria() const { return FSortCriteria; }
    void SetSortCriteria(const QString& v) { FSortCriteria = v; }
    bool DebugMode() const { return FDebugMode; }
    void SetDebugMode(bool v) { FDebugMode = v; }
    const QString& SProgramName() const { return FSProgramName; }
    void SetSProgramName(const QString& v) { FSProgramName = v; }
    const QString& SUser() const { return FSUser; }
    void SetSUser(const QString& v) { FSUser = v; }
    const QString& OriginalSQL() const { return FOriginalSQL; }
    void SetOriginalSQL(const QString& v) { FOriginalSQL = v; }
    const QString& SIPcliente() const { return FSIPcliente; }
    void SetSIPcliente(const QString& v) { FSIPcliente = v; }
    const QString& SMaquinaCliente() const { return FSMaquinaCliente; }
    void SetSMaquinaCliente(const QString& v) { FSMaquinaCliente = v; }
    bool SLogSQL() const { return FSLogSQL; }
    void SetSLogSQL(bool v) { FSLogSQL = v; }
    const QString& SFiltrarUsuarioLog() const { return FSFiltrarUsuarioLog; }
    void SetSFiltrarUsuarioLog(const QString& v) { FSFiltrarUsuarioLog = v; }
    const QString& SFiltrarProgramaLog() const { return FSFiltrarProgramaLog; }
    void SetSFiltrarProgramaLog(const QString& v) { FSFiltrarProgramaLog = v; }
    const QString& STiempoLog() const { return FSTiempoLog; }
    void SetSTiempoLog(const QString& v) { FSTiempoLog = v; }
    const QString& SHostNameLog() const { return FSHostNameLog; }
    void SetSHostNameLog(const QString& v) { FSHostNameLog = v; }
    const QString& SDataBaseLog() const { return FSDataBaseLog; }
    void SetSDataBaseLog(const QString& v) { FSDataBaseLog = v; }
    const QString& SUserDataBaseLog() const { return FSUserDataBaseLog; }
    void SetSUserDataBaseLog(const QString& v) { FSUserDataBaseLog = v; }
    // A password is never kept: the value is dropped.
    QString SPasswordDataBaseLog() const { return {}; }
    void SetSPasswordDataBaseLog(const QString&) {}

    // The generic provider the statements run through.
    static QString GenericProvider() { return QStringLiteral("DtsPTemporal"); }

protected:
    void InternalOpen() override;

private:
    IAppServer* Server() const;
    void SQLChange();

    SDatabase* FConnection = nullptr;
    std::unique_ptr<TStringList> FSQL;
    QString FSMainTable;
    int FCompany = 0;
    QString FCriteria;
    QString FSortCriteria;
    bool FDebugMode = false;
    QString FSProgramName;
    QString FSUser;
    QString FOriginalSQL;
    QString FSIPcliente;
    QString FSMaquinaCliente;
    bool FSLogSQL = false;
    QString FSFiltrarUsuarioLog;
    QString FSFiltrarProgramaLog;
    QString FSTiempoLog;
    QString FSHostNameLog;
    QString FSDataBaseLog;
    QString FSUserDataBaseLog;
};
