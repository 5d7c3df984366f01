/*
 * Runs a report's queries through a client dataset on the application server. A query object uses
 * its chosen connection or else the default of the newest component set, found through a chain
 * that starts at gNewest. SetSQL checks the text and matches the report-side parameters to it;
 * Open then binds the connection, converts the parameter values to their types and opens the
 * dataset. Values come either from expressions evaluated in the report's scope or from stored
 * text.
 */
#include "features/report/ReportQuery.h"

#include "features/report/ReportExpression.h"
#include "framework/data/SqlText.h"
#include "framework/data/USClientDataSet.h"
#include "platform/core/SysUtils.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Head of the chain of living sets, newest first, linked through FOldComponents.
TBmFrxDBComponents* gNewest = nullptr;

// A stored parameter value is written locale-free (decimal point, ISO dates) so it reads the same
// under every session's number format.
Variant StoredValue(const QString& text, TFieldType type) {
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' no es un número entero válido").arg(text));
        return Variant(n);
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' no es un número válido").arg(text));
        return Variant(d);
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
        // ISO forms are tried first, so such text never reaches TryStrToDateTime, the last resort.
        const QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        if (dt.isValid())
            return Variant(TDateTime::FromQDateTime(dt));
        const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (d.isValid())
            return Variant(TDateTime::FromQDate(d));
        TDateTime t;
        if (TryStrToDateTime(text, t))
            return Variant(t);
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    }
    case TFieldType::ftBoolean:
        return Variant(StrToBool(text));
    default:
        return Variant(text);
    }
}

// An evaluated value as the parameter's type wants it: dates as dates, numbers as numbers, text
// as text; never a number passed as locale text.
Variant TypedValue(const Variant& v, TFieldType type) {
    if (v.IsEmptyOrNull())
        return Variant::Null();
    // Text meant for a non-text parameter is parsed like a stored value, so the string "12.5"
    // reaches a float parameter as a number.
    if (v.VarType() == TVarType::String)
        switch (type) {
        case TFieldType::ftString:
        case TFieldType::ftFixedChar:
        case TFieldType::ftMemo:
        case TFieldType::ftUnknown:
            return v;
        default:
            return StoredValue(v.AsString(), type);
        }
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
        return Variant(v.AsInt64());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return Variant(v.AsFloat());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return Variant(v.AsDateTime());
    case TFieldType::ftBoolean:
        return Variant(v.AsBoolean());
    case TFieldType::ftUnknown:
        return v;
    default:
        return Variant(ReportExpression::ValueText(v));
    }
}

} // namespace

TReportDatabase::TReportDatabase(IAppServer* server, QObject* owner, const QString& name)
    : QObject(owner), FServer(server) {
    setObjectName(name);
}

TBmFrxDBComponents::TBmFrxDBComponents(QObject* owner) : QObject(owner), FOldComponents(gNewest) {
    gNewest = this;
}

TBmFrxDBComponents::~TBmFrxDBComponents() {
    if (gNewest == this) {
        gNewest = FOldComponents;
        return;
    }
    // Freed out of order: unlink it from the chain of older sets.
    for (TBmFrxDBComponents* c = gNewest; c; c = c->FOldComponents)
        if (c->FOldComponents == this) {
            // With A, B and C created in that order, freeing B makes C point to A, so freeing C
            // later makes A the newest instead of leaving a dangling pointer.
            c->FOldComponents = FOldComponents;
            break;
        }
}

TBmFrxDBComponents* TBmFrxDBComponents::Newest() {
    return gNewest;
}

TReportDatabase* TBmFrxDBComponents::DefaultConnection() {
    // Only the newest set is asked: if it has no default, older sets are not searched.
    return gNewest ? gNewest->DefaultDatabase() : nullptr;
}

QString DatabasePropertyText(const TReportDatabase* edited) {
    if (edited)
        return edited->objectName();
    if (const TReportDatabase* d = TBmFrxDBComponents::DefaultConnection())
        return d->objectName();
    return QStringLiteral("(No asignada)");
}

TBmFrxDataSet::TBmFrxDataSet(QObject* owner, const QString& name)
    : QObject(owner), FQuery(std::make_unique<SClientDataSet>()) {
    setObjectName(name);
    FQuery->setObjectName(name);
    FQuery->SetProviderName(QStringLiteral("DtsPTemporal"));
    FQuery->SetAutoApply(false);
    SetDataBase(nullptr);
}

TBmFrxDataSet::~TBmFrxDataSet() {
    // The watch's lambda uses FQuery, so it is cut before the members are destroyed.
    QObject::disconnect(FWatch);
}

void TBmFrxDataSet::SetDataBase(TReportDatabase* db) {
    // FChosen records the explicit choice, null meaning the default, while FInUse records what
    // that resolved to.
    FChosen = db;
    TReportDatabase* use = db ? db : TBmFrxDBComponents::DefaultConnection();
    // Drops the watch on the previous connection; otherwise freeing that one later would reset a
    // query that no longer uses it.
    QObject::disconnect(FWatch);
    FInUse = use;
    FQuery->SetRemoteServer(use ? use->AppServer() : nullptr);
    // When the connection in use is freed, the default takes its place.
    if (use)
        FWatch = connect(use, &QObject::destroyed, this, [this] {
            FChosen = nullptr;
            FInUse = nullptr;
            FQuery->SetRemoteServer(nullptr);
            // QPointers to the freed object are already null when destroyed is emitted, so if it
            // was itself the default, the query ends up without a server and Open raises.
            SetDataBase(nullptr);
        });
}

bool TBmFrxDataSet::Connected() const {
    return FQuery->RemoteServer() != nullptr;
}

void TBmFrxDataSet::DesignCreate(const QObjectList& reportObjects) {
    for (QObject* o : reportObjects)
        if (auto* db = qobject_cast<TReportDatabase*>(o)) {
            SetDataBase(db);
            return;
        }
}

void TBmFrxDataSet::CheckSingleSelect(const QString& sql) {
    const QList<SqlClauses::TToken> tokens = SqlClauses::Tokenize(sql);
    const QString refused =
        QStringLiteral("La consulta de un reporte solo puede ser una instrucción SELECT.");
    if (tokens.isEmpty() || tokens.first().kind != SqlClauses::TTokenKind::Word ||
        tokens.first().upper != QLatin1String("SELECT"))
        throw EDatabaseError(refused);
    // A semicolon may only be the last token: "SELECT 1;" passes, "SELECT 1; SELECT 2" is refused.
    for (int i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == SqlClauses::TTokenKind::Punct && tokens[i].upper == QLatin1String(";") &&
            i + 1 < tokens.size())
            throw EDatabaseError(refused);
}

void TBmFrxDataSet::SetSQL(const QString& sql) {
    // Blank text is accepted here to clear the query, though Open refuses it. A refused text
    // raises before anything is changed, so the former SQL stays.
    if (!sql.trimmed().isEmpty())
        CheckSingleSelect(sql);
    FSQL = sql;
    FQuery->Close();
    FQuery->SetCommandText(sql);
    // The report-side list follows the text: known names keep their settings, new ones are added.
    std::vector<TReportQueryParam> kept;
    TParams& ps = FQuery->Params();
    for (int i = 0; i < ps.Count(); ++i) {
        const QString n = ps[i]->Name();
        auto it = std::find_if(FParams.begin(), FParams.end(), [&](const TReportQueryParam& p) {
            return p.name.compare(n, Qt::CaseInsensitive) == 0;
        });
        // A kept entry retains its own spelling, so going from :CUST to :Cust loses nothing.
        // Entries whose name has left the text are dropped.
        kept.push_back(it != FParams.end() ? *it : TReportQueryParam{n, QStringLiteral("string"), {}, {}});
    }
    FParams = std::move(kept);
}

void TBmFrxDataSet::BeforeStartReport() {
    // Resolves again, because a default set or replaced since the last call is not noticed by
    // itself.
    SetDataBase(FChosen);
}

void TBmFrxDataSet::UpdateParams(IReportScope* scope, bool loadingOrDesigning) {
    TParams& ps = FQuery->Params();
    for (int i = 0; i < ps.Count(); ++i) {
        TParam* p = ps[i];
        auto it = std::find_if(FParams.begin(), FParams.end(), [&](const TReportQueryParam& rp) {
            return rp.name.compare(p->Name(), Qt::CaseInsensitive) == 0;
        });
        if (it == FParams.end())
            continue;
        // Cleared first, so a value from an earlier run cannot remain when there is none to bind
        // now.
        p->Clear();
        const TFieldType type = FieldTypeFromWireName(it->dataType);
        p->SetDataType(type);
        Variant v;
        // An expression that gives null leaves the parameter cleared; the stored value is used
        // only when the expression is blank or cannot be evaluated here for lack of a running
        // report or scope.
        if (!it->expression.trimmed().isEmpty() && !loadingOrDesigning && scope)
            v = TypedValue(ReportExpression::Evaluate(it->expression, *scope), type);
        else if (!it->value.isEmpty())
            v = StoredValue(it->value, type);
        if (!v.IsEmptyOrNull())
            p->SetValue(v);
        // Set again so the declared type stands even if SetValue changes it.
        p->SetDataType(type);
    }
}

void TBmFrxDataSet::Open(IReportScope* scope) {
    // The connection is resolved before Connected is tested, and the dataset is closed before its
    // parameters change, so a reopened query runs with the new values.
    BeforeStartReport();
    if (!Connected())
        throw EDatabaseError(QStringLiteral("La consulta %1 del reporte no tiene conexión con el servidor.")
                                 .arg(objectName()));
    CheckSingleSelect(FSQL);
    FQuery->Close();
    UpdateParams(scope, false);
    FQuery->Open();
}

void TBmFrxDataSet::Close() {
    FQuery->Close();
}

QStringList TBmFrxDataSet::GetFieldList() {
    if (FSQL.trimmed().isEmpty())
        return {};
    // Without a scope, expressions are skipped and stored values are bound. The query stays open
    // afterwards, and an already open one is used as it is.
    if (!FQuery->Active())
        Open(nullptr);
    return FQuery->FieldNames();
}

void TBmFrxDataSet::Assign(const TReportQueryDef& def) {
    setObjectName(def.name);
    FQuery->setObjectName(def.name);
    // Must precede SetSQL, which looks up each name of the text in FParams to keep its settings.
    FParams = def.params;
    SetSQL(def.sql);
    // Only remembered for Definition; the query is not opened here.
    FStreamedActive = def.active;
}

TReportQueryDef TBmFrxDataSet::Definition() const {
    // The values follow the member order of TReportQueryDef; name and SQL are both strings, so
    // swapping them would still compile.
    return {objectName(), FSQL, FParams, FStreamedActive};
}
