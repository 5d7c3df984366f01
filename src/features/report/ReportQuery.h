#pragma once

#include "features/report/ReportModel.h"
#include "platform/data/IAppServer.h"

#include <QObject>
#include <QPointer>

#include <memory>

class IReportScope;
class SClientDataSet;

// The application-server connection as a report object sees it: a named component that can be
// freed while reports still point at it.
class TReportDatabase : public QObject {
    Q_OBJECT
public:
    explicit TReportDatabase(IAppServer* server, QObject* owner = nullptr, const QString& name = {});
    IAppServer* AppServer() const { return FServer; }

private:
    IAppServer* FServer;
};

// The component set that gives query objects their default connection. The newest set alive is
// the one whose DefaultDatabase counts; freeing it makes the one before it the newest again.
class TBmFrxDBComponents : public QObject {
    Q_OBJECT
public:
    explicit TBmFrxDBComponents(QObject* owner = nullptr);
    ~TBmFrxDBComponents() override;

    TReportDatabase* DefaultDatabase() const { return FDefaultDatabase; }
    void SetDefaultDatabase(TReportDatabase* db) { FDefaultDatabase = db; }
    static QString GetDescription() { return QStringLiteral("Brenmor FrxDBComponents"); }

    static TBmFrxDBComponents* Newest();
    // The newest set's default connection (nullptr when there is no set or it has none).
    static TReportDatabase* DefaultConnection();

private:
    QPointer<TReportDatabase> FDefaultDatabase;
    TBmFrxDBComponents* FOldComponents = nullptr;
};

// What the designer shows for a query object's connection property.
QString DatabasePropertyText(const TReportDatabase* edited);

// A query object of a report: its SQL (one SELECT only) runs on the application server through
// the generic provider "DtsPTemporal"; its parameters take the report's values, bound typed.
class TBmFrxDataSet : public QObject {
    Q_OBJECT
public:
    explicit TBmFrxDataSet(QObject* owner = nullptr, const QString& name = {});
    ~TBmFrxDataSet() override;

    static QString GetDescription() { return QStringLiteral("Brenmor FrxDataset"); }

    // nullptr stands for the default connection; reading gives the connection in use.
    TReportDatabase* DataBase() const { return FInUse; }
    void SetDataBase(TReportDatabase* db);
    bool Connected() const;
    // Placement in the designer: the first connection among the given objects becomes the chosen one.
    void DesignCreate(const QObjectList& reportObjects);

    const QString& SQL() const { return FSQL; }
    // Refuses (EDatabaseError) any text that is not a single SELECT statement.
    void SetSQL(const QString& sql);
    // The report-side parameters, kept in step with the text's :NAME tokens.
    std::vector<TReportQueryParam>& ReportParams() { return FParams; }

    // Binds the current default when no connection was chosen.
    void BeforeStartReport();
    // Gives each parameter of the text its report value: the expression evaluated by the report
    // when it is not blank (and the report is running), else the stored value; typed.
    void UpdateParams(IReportScope* scope, bool loadingOrDesigning);
    // BeforeStartReport, UpdateParams and open.
    void Open(IReportScope* scope);
    void Close();
    SClientDataSet* Query() const { return FQuery.get(); }
    // Field names of the query (empty without SQL).
    QStringList GetFieldList();

    // From / to the definition's record of the object.
    void Assign(const TReportQueryDef& def);
    TReportQueryDef Definition() const;

    // The SQL check on its own.
    static void CheckSingleSelect(const QString& sql);

private:
    std::unique_ptr<SClientDataSet> FQuery;
    QPointer<TReportDatabase> FChosen;
    QPointer<TReportDatabase> FInUse;
    QMetaObject::Connection FWatch;
    QString FSQL;
    std::vector<TReportQueryParam> FParams;
    bool FStreamedActive = false;
};
