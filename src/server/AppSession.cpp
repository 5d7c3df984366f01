#include "server/AppSession.h"

#include "server/ClientSql.h"
#include "server/Passwords.h"
#include "server/ServerContext.h"
#include "server/db/DbConnection.h"
#include "server/db/SqlText.h"

#include "platform/data/UnitBatch.h"
#include "remote/Protocol.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

// An answer larger than a frame could never be sent (Wire's frame limit).
constexpr qint64 kMaxAnswerBytes = 64 * 1024 * 1024;

const QString kChangedByOther = QStringLiteral("El registro fue modificado o eliminado por otro usuario.");

bool AllowedBeforeLogin(const QString& method) {
    return method.compare(QLatin1String("Set_Appserver"), Qt::CaseInsensitive) == 0 ||
           method.compare(QLatin1String("ProgramLogin"), Qt::CaseInsensitive) == 0;
}

const Variant* FindValue(const QList<QPair<QString, Variant>>& values, const QString& name) {
    for (const auto& [n, v] : values)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

bool IsDateType(TFieldType t) {
    return t == TFieldType::ftDate || t == TFieldType::ftDateTime || t == TFieldType::ftTime;
}

// The value as the column stores it: blank padding dropped from fixed texts (so it compares
// equal on every engine), length checked, dates sent as text read as dates.
Variant Normalize(const TColumnDef& c, const Variant& v) {
    if (v.IsEmptyOrNull())
        return Variant::Null();
    if ((c.type == TFieldType::ftString || c.type == TFieldType::ftFixedChar) &&
        v.VarType() == TVarType::String) {
        QString s = v.AsString();
        if (c.type == TFieldType::ftFixedChar) {
            qsizetype n = s.size();
            while (n > 0 && s[n - 1] == u' ')
                --n;
            s.truncate(n);
        }
        if (c.size > 0 && s.size() > c.size)
            throw Exception(
                QStringLiteral("El valor del campo %1 excede la longitud máxima de %2 caracteres.")
                    .arg(c.name)
                    .arg(c.size));
        return Variant(s);
    }
    if (IsDateType(c.type) && v.VarType() == TVarType::String) {
        TDateTime d;
        if (TDialect::ParseDateTimeText(v.AsString().trimmed(), d))
            return Variant(d);
    }
    return v;
}

void CheckRequired(const TColumnDef& c, const Variant& v) {
    if (c.required && !c.identity && v.IsEmptyOrNull())
        throw Exception(QStringLiteral("El campo %1 es obligatorio.").arg(c.name));
}

// WHERE on the key fields with their original values (a null original matches IS NULL).
QString KeyWhere(const TTableDef& table, const QStringList& keys, const TDeltaRow& row, VariantList& binds) {
    QStringList parts;
    for (const QString& k : keys) {
        const TColumnDef* c = table.Column(k);
        const Variant* v = FindValue(row.oldValues, k);
        if (!c)
            throw Exception(
                QStringLiteral("El campo llave %1 no existe en la tabla %2.").arg(k, table.Name()));
        if (!v || v->IsEmpty())
            throw Exception(QStringLiteral("Falta el valor original del campo llave %1.").arg(c->name));
        if (v->IsNull()) {
            parts.append(c->name + QStringLiteral(" IS NULL"));
        } else {
            binds.append(Normalize(*c, *v));
            parts.append(QStringLiteral("%1 = :V%2").arg(c->name).arg(binds.size()));
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// Columns whose original values take part in locating a row: texts, numbers and dates, never
// memos or pictures (they compare badly and a change of them is a change of the row anyway).
bool Comparable(const TColumnDef& c) {
    return c.type != TFieldType::ftMemo && c.type != TFieldType::ftBlob && !c.identity;
}

// "Where changed": the key's WHERE, and the original value of every other column that the row
// changes (for a delete, of every column it read), so that a row another user changed since it was
// read matches nothing and is refused instead of being overwritten.
QString ChangedWhere(const TDialect& dialect, const TTableDef& table, const QStringList& keys,
                     const TDeltaRow& row, VariantList& binds) {
    QString where = KeyWhere(table, keys, row, binds);
    QSet<QString> done;
    for (const QString& k : keys)
        done.insert(k.toUpper());
    auto add = [&](const QString& name) {
        const TColumnDef* c = table.Column(name);
        if (!c || !Comparable(*c) || done.contains(c->name))
            return;
        const Variant* v = FindValue(row.oldValues, c->name);
        if (!v || v->IsEmpty())
            return; // the client did not send what it read: nothing to compare
        done.insert(c->name);
        const Variant value = v->IsNull() ? Variant::Null() : Normalize(*c, *v);
        if (value.IsNull()) {
            where += QStringLiteral(" AND %1 IS NULL").arg(c->name);
            return;
        }
        binds.append(value);
        const QString param = QStringLiteral(":V%1").arg(binds.size());
        // SQLite keeps dates as text and fixed texts as written: compare their meaning.
        if (dialect.IsSqlite() && IsDateType(c->type))
            where += QStringLiteral(" AND julianday(%1) = julianday(%2)").arg(c->name, param);
        else if (dialect.IsSqlite() && c->type == TFieldType::ftFixedChar)
            where += QStringLiteral(" AND RTRIM(%1) = %2").arg(c->name, param);
        else
            where += QStringLiteral(" AND %1 = %2").arg(c->name, param);
    };
    if (row.kind == TUpdateKind::ukDelete) {
        for (const auto& [name, value] : row.oldValues)
            add(name);
    } else {
        for (const auto& [name, value] : row.newValues)
            if (!value.IsEmpty())
                add(name);
    }
    return where;
}

qint64 Run(IDbConnection& db, const QString& sql, const VariantList& binds) {
    auto st = db.Prepare(sql, false);
    for (int i = 0; i < binds.size(); ++i)
        st->BindAt(i, binds[i]);
    st->Execute();
    return st->RowsAffected();
}

void CheckOneRow(qint64 n, const TTableDef& table) {
    if (n == 0)
        throw Exception(kChangedByOther);
    if (n > 1)
        throw Exception(
            QStringLiteral("La llave del registro identifica %1 registros de la tabla %2; el cambio no "
                           "se aplicó.")
                .arg(n)
                .arg(table.Name()));
}

void ApplyRow(IDbConnection& db, const TTableDef& table, const QStringList& keys, const TDeltaRow& row) {
    VariantList binds;
    switch (row.kind) {
    case TUpdateKind::ukInsert: {
        QStringList cols, params;
        QSet<QString> given;
        for (const auto& [name, value] : row.newValues) {
            const TColumnDef* c = table.Column(name);
            if (!c || value.IsEmpty() || given.contains(c->name))
                continue; // a field of another table of the query, or never assigned
            if (c->identity && value.IsNull())
                continue;
            const Variant v = Normalize(*c, value);
            CheckRequired(*c, v);
            given.insert(c->name);
            cols.append(c->name);
            binds.append(v);
            params.append(QStringLiteral(":V%1").arg(binds.size()));
        }
        for (const TColumnDef& c : table.Columns())
            if (!given.contains(c.name))
                CheckRequired(c, Variant());
        if (cols.isEmpty())
            throw Exception(
                QStringLiteral("El registro no trae valores para la tabla %1.").arg(table.Name()));
        Run(db,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table.Name(), cols.join(u','), params.join(u',')),
            binds);
        return;
    }
    case TUpdateKind::ukModify: {
        QStringList sets;
        QSet<QString> given;
        for (const auto& [name, value] : row.newValues) {
            const TColumnDef* c = table.Column(name);
            if (!c || c->identity || value.IsEmpty() || given.contains(c->name))
                continue;
            const Variant v = Normalize(*c, value);
            CheckRequired(*c, v);
            given.insert(c->name);
            binds.append(v);
            sets.append(QStringLiteral("%1 = :V%2").arg(c->name).arg(binds.size()));
        }
        if (sets.isEmpty())
            return; // only fields of other tables changed: nothing to write here
        const QString where = ChangedWhere(db.Dialect(), table, keys, row, binds);
        CheckOneRow(Run(db,
                        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table.Name(), sets.join(u','), where),
                        binds),
                    table);
        return;
    }
    case TUpdateKind::ukDelete: {
        const QString where = ChangedWhere(db.Dialect(), table, keys, row, binds);
        CheckOneRow(Run(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table.Name(), where), binds),
                    table);
        return;
    }
    }
}

QString RowFailure(const std::exception& e, const TTableDef& table) {
    if (dynamic_cast<const EDbUniqueViolation*>(&e))
        return QStringLiteral(
                   "El registro ya existe en la tabla %1: la llave o un valor único está repetido.")
            .arg(table.Name());
    if (dynamic_cast<const EDbError*>(&e))
        return QStringLiteral("Error de la base de datos al aplicar el registro: %1")
            .arg(static_cast<const Exception&>(e).Message());
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    return QString::fromUtf8(e.what());
}

// Field type of a column the database could not type (an expression), settled on its values as
// the rows are read.
struct TInferred {
    int col = 0;
    TFieldType type = TFieldType::ftUnknown;
    qsizetype maxLen = 0;

    void See(const Variant& v) {
        switch (v.VarType()) {
        case TVarType::Integer:
        case TVarType::Int64:
            if (type == TFieldType::ftUnknown)
                type = TFieldType::ftLargeint;
            break;
        case TVarType::Double:
            if (type == TFieldType::ftUnknown || type == TFieldType::ftLargeint)
                type = TFieldType::ftFloat;
            break;
        case TVarType::Currency:
            type = TFieldType::ftCurrency;
            break;
        case TVarType::Boolean:
            type = TFieldType::ftBoolean;
            break;
        case TVarType::Date:
            type = TFieldType::ftDateTime;
            break;
        case TVarType::Bytes:
            type = TFieldType::ftBlob;
            break;
        case TVarType::String:
            SeeText(v.AsString().size());
            break;
        default:
            break;
        }
    }
    void SeeText(qsizetype length) {
        type = TFieldType::ftString;
        maxLen = qMax(maxLen, length);
    }
    void Settle(TProviderField& f) const {
        f.type = type == TFieldType::ftUnknown ? TFieldType::ftString : type;
        if (f.type == TFieldType::ftString)
            f.size = int(qMax<qsizetype>(1, maxLen));
    }
};

// Characters of a UTF-8 text as a QString counts them (UTF-16 units).
qsizetype Utf16Length(const char* p, qsizetype n) {
    qsizetype units = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if ((c & 0xc0) != 0x80)
            units += c >= 0xf0 ? 2 : 1;
    }
    return units;
}

// Collects an answer's rows as values (for callers in this process).
class TCollectedRecords final : public Wire::RecordSink {
public:
    explicit TCollectedRecords(const QString& provider) : FProvider(provider) {}
    void SetFields(const QList<TProviderField>& fields) override { out.fields = fields; }
    void Value(const Variant& v) override {
        FBytes += 9 + (v.VarType() == TVarType::String  ? v.AsString().size()
                       : v.VarType() == TVarType::Bytes ? v.AsBytes().size()
                                                        : 0);
        FRow.push_back(v);
    }
    void Text(const char* utf8, qsizetype bytes) override { Value(Variant(QString::fromUtf8(utf8, bytes))); }
    void EndRow() override {
        // An answer that could never go out in one frame is refused while it is read.
        if (FBytes > kMaxAnswerBytes)
            throw Exception(QStringLiteral("La consulta del proveedor \"%1\" devuelve más de %2 MB; pida "
                                           "menos filas.")
                                .arg(FProvider)
                                .arg(kMaxAnswerBytes / (1024 * 1024)));
        out.rows.push_back(std::move(FRow));
        FRow = {};
        FRow.reserve(size_t(out.fields.size()));
    }
    TProviderRecords out;

private:
    QString FProvider;
    std::vector<Variant> FRow;
    qint64 FBytes = 0;
};

// Runs the items a save unit's begin, its commit or a batch carries, in order, and stops after
// the first that fails. An item may not carry items of its own nor end the unit.
std::vector<UnitBatch::TAnswer> RunItems(TAppSession& s, const std::vector<UnitBatch::TItem>& items) {
    std::vector<UnitBatch::TAnswer> answers;
    for (const UnitBatch::TItem& item : items) {
        UnitBatch::TAnswer a;
        a.apply = item.apply;
        try {
            if (item.apply) {
                a.applied = s.AS_ApplyUpdatesEx(item.name, item.delta, item.maxErrors, item.commandText);
            } else {
                for (const char* carrier :
                     {Wire::kBeginUnit, Wire::kCommitUnit, Wire::kRollbackUnit, UnitBatch::kBatch})
                    if (item.name.compare(QLatin1String(carrier), Qt::CaseInsensitive) == 0)
                        throw Exception(
                            QStringLiteral("Un lote no puede llevar el método %1.").arg(item.name));
                a.call = s.AS_Call(item.name, item.in);
            }
        } catch (const Exception& e) {
            a.fault = e.Message();
        } catch (const std::exception& e) {
            a.fault = QString::fromUtf8(e.what());
        }
        answers.push_back(std::move(a));
        if (answers.back().Failed())
            break;
    }
    return answers;
}

} // namespace

// Marks the session's activity at the start and at the end of a request (the unit's time limit
// counts from the last one).
struct TAppSession::TActivity {
    TAppSession& s;
    explicit TActivity(TAppSession& session) : s(session) { s.FUnitIdle.restart(); }
    ~TActivity() { s.FUnitIdle.restart(); }
};

VariantList UnwrapIn(const VariantList& in) {
    if (in.size() == 1 && in[0].IsArray())
        return in[0].Elements();
    return in;
}

TAppSession::TAppSession(TServerContext& context) : FContext(context), FNumber(context.NextSessionNumber()) {
    FKey.resize(32);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(FKey.data()), 8);
}

TAppSession::~TAppSession() {
    // A unit still open when the connection ends is rolled back, never committed.
    if (FDb && FDb->Unit().open) {
        try {
            EndDbUnit(*FDb, false);
        } catch (...) {
        }
    }
}

IDbConnection& TAppSession::Db() {
    // A connection the database ended is opened again, unless a save unit lived on it (the unit
    // then reports itself lost).
    if (FDb && FDb->Lost() && !FDb->Unit().open) {
        std::lock_guard lock(FDbMutex);
        FDb.reset();
    }
    if (!FDb) {
        auto db = FContext.OpenSessionDb();
        {
            std::lock_guard lock(FDbMutex);
            FDb = std::move(db);
        }
        FDb->SetStatementTimeout(FContext.Options().statementTimeoutMs);
        ApplyAccess();
    }
    return *FDb;
}

IDbConnection& TAppSession::ServerDb() {
    if (!Db().Dialect().IsPostgres())
        return *FDb;
    if (FServerDb && FServerDb->Lost()) {
        std::lock_guard lock(FDbMutex);
        FServerDb.reset();
    }
    if (!FServerDb) {
        auto db = FContext.OpenDb();
        std::lock_guard lock(FDbMutex);
        FServerDb = std::move(db);
    }
    return *FServerDb;
}

void TAppSession::Interrupt() {
    std::lock_guard lock(FDbMutex);
    if (FDb)
        FDb->Interrupt();
    if (FServerDb)
        FServerDb->Interrupt();
}

void TAppSession::ApplyAccess() {
    TClientGuard guard = FContext.ClientGuard();
    guard.insert = FLoggedIn && FRights.insert;
    guard.update = FLoggedIn && FRights.edit;
    guard.remove = FLoggedIn && FRights.remove;
    if (!FLoggedIn || !FRights.print)
        guard.noChange = TSessionRights::PrintTables();
    guard.scopeReads = FLoggedIn;
    for (const QString& t : FContext.CompanyTables())
        guard.companyTables.insert(t);
    FDb->SetClientGuard(std::move(guard));
    FDb->ScopeCompanies(ServerDb(), FContext.CompanyTables(), FLoggedIn ? FUser.companies : QList<int>());
}

void TAppSession::RequireCompany(int company) const {
    if (!FUser.companies.contains(company))
        throw Exception(
            QStringLiteral("El usuario %1 no tiene acceso a la empresa %2.").arg(FUser.code).arg(company));
}

bool TAppSession::InUnit() const {
    return FUnit == TUnit::Open;
}

void TAppSession::BeginUnit() {
    if (FUnit == TUnit::Open)
        throw Exception(QStringLiteral("Ya hay una transacción abierta en esta sesión."));
    Db().Unit() = {true, false, 0};
    FUnit = TUnit::Open;
}

void TAppSession::CommitUnit() {
    if (FUnit != TUnit::Open)
        throw Exception(QStringLiteral("No hay una transacción abierta en esta sesión; no se guardó nada."));
    FUnit = TUnit::None;
    EndDbUnit(*FDb, true);
}

void TAppSession::RollbackUnit() {
    const bool open = FUnit == TUnit::Open;
    FUnit = TUnit::None;
    if (open)
        EndDbUnit(*FDb, false);
}

void TAppSession::CheckUnit(const QString& method) {
    if (FUnit != TUnit::Expired)
        return;
    if (method.compare(QLatin1String(Wire::kRollbackUnit), Qt::CaseInsensitive) == 0)
        return;
    throw Exception(QStringLiteral("La transacción de la sesión se deshizo porque pasaron más de %1 "
                                   "segundos sin actividad; no se guardó ningún cambio.")
                        .arg(FContext.UnitTimeoutMs() / 1000.0));
}

void TAppSession::Idle() {
    // A unit that wrote nothing yet holds no lock (its transaction begins with its first write):
    // the client may still be asking the user something before the writes.
    if (FUnit != TUnit::Open || !FDb || !FDb->Unit().begun || !FUnitIdle.isValid() ||
        FUnitIdle.elapsed() <= FContext.UnitTimeoutMs())
        return;
    // Ended here so that the unit's locks do not keep other sessions waiting; the client learns
    // it at its next request.
    try {
        EndDbUnit(*FDb, false);
    } catch (...) {
    }
    FUnit = TUnit::Expired;
}

void TAppSession::RequireLogin() const {
    if (!FLoggedIn)
        throw Exception(
            QStringLiteral("Sesión no iniciada: antes de iniciar sesión con ProgramLogin el servidor solo "
                           "atiende Set_Appserver y ProgramLogin."));
}

void TAppSession::OpenSession(TSessionUser user, const QString& password) {
    FUser = std::move(user);
    FRights = TSessionRights::Of(FUser.type, FUser.rights);
    FLoggedIn = true;
    ApplyAccess();
    FPasswordMac = QMessageAuthenticationCode::hash(password.toUtf8(), FKey, QCryptographicHash::Sha256);
}

void TAppSession::CloseSession() {
    const bool was = FLoggedIn;
    FLoggedIn = false;
    FUser = TSessionUser();
    FRights = TSessionRights();
    if (was && FDb)
        ApplyAccess();
    FPasswordMac.clear();
    FServed.clear();
}

bool TAppSession::IsSessionPassword(const QString& password) const {
    if (!FLoggedIn || FPasswordMac.isEmpty())
        return false;
    return Passwords::ConstantTimeEquals(
        QMessageAuthenticationCode::hash(password.toUtf8(), FKey, QCryptographicHash::Sha256), FPasswordMac);
}

const TProviderDef& TAppSession::FindProvider(const QString& name) const {
    const TProviderDef* def = FContext.Providers().Find(name);
    if (!def)
        throw Exception(
            QStringLiteral("El proveedor \"%1\" no existe en el servidor.").arg(ClientSql::Excerpt(name)));
    return *def;
}

TProviderRecords TAppSession::AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                            const Variant& commandText) {
    TCollectedRecords collected(provider);
    StreamRecords(provider, params, commandText, collected);
    return std::move(collected.out);
}

void TAppSession::StreamRecords(const QString& provider, const QList<TProviderParam>& params,
                                const Variant& commandText, Wire::RecordSink& out) {
    TActivity activity(*this);
    RequireLogin();
    CheckUnit();
    const TProviderDef& def = FindProvider(provider);
    QString text;
    const bool client =
        commandText.VarType() == TVarType::String && !commandText.AsString().trimmed().isEmpty();
    if (client) {
        if (!def.clientText)
            throw Exception(QStringLiteral("El proveedor \"%1\" no admite un texto de consulta del cliente.")
                                .arg(def.name));
        text = commandText.AsString();
        ClientSql::Check(text, ClientSql::TUse::Records, FContext.ReservedTables(),
                         FContext.ReadOnlyTables());
    } else {
        text = def.sql;
        if (text.isEmpty())
            throw Exception(
                QStringLiteral("El proveedor \"%1\" necesita el texto de la consulta.").arg(def.name));
    }
    IDbConnection& db = Db();
    std::unique_ptr<IDbStatement> st;
    try {
        st = db.Prepare(ClientSql::Adapt(text, db.Dialect()), client);
        // Values by name through a hash (a name given twice: the last one), so many parameters cost
        // no more than their count.
        QHash<QString, const TProviderParam*> byName;
        byName.reserve(params.size());
        for (const TProviderParam& q : params)
            byName.insert(q.name.toUpper(), &q);
        const QStringList& names = st->ParamNames();
        for (int k = 0; k < names.size(); ++k) {
            const TProviderParam* p = byName.value(names[k]);
            if (!p)
                throw Exception(QStringLiteral("Falta el valor del parámetro %1 del proveedor \"%2\".")
                                    .arg(ClientSql::Excerpt(names[k]), def.name));
            st->BindAt(k, p->value);
        }
        db.OpenCursor(*st);
    } catch (const EDbError& e) {
        throw Exception(
            QStringLiteral("Error en la consulta del proveedor \"%1\": %2").arg(def.name, e.Message()));
    }

    const TSchema& schema = FContext.Schema();
    const QString table =
        def.table.isEmpty() ? SqlText::SingleFromTable(SqlText::Parse(text)) : def.table.toUpper();
    const TTableDef* tdef = table.isEmpty() ? nullptr : schema.Table(table);
    const QStringList keys = def.keyFields.isEmpty() && tdef ? tdef->PrimaryKey() : def.keyFields;

    QList<TProviderField> fields;
    const int n = st->ColumnCount();
    std::vector<TInferred> untyped;
    QList<int> secret;    // columns that never leave the server: sent as null
    QList<int> companyOf; // COD_EMPR of a company table: rows of other companies are left out
    std::vector<char> plain(size_t(n), 1); // columns written as they are read
    for (int i = 0; i < n; ++i) {
        const TDbColumn& c = st->Column(i);
        TProviderField f;
        f.name = c.name;
        const TColumnDef* cd = nullptr;
        if (!c.table.isEmpty() && !c.column.isEmpty())
            if (const TTableDef* t = schema.Table(c.table))
                cd = t->Column(c.column);
        if (cd && cd->secret) {
            secret.append(i);
            plain[size_t(i)] = 0;
        }
        if (cd && cd->name == QLatin1String("COD_EMPR") && FContext.CompanyTables().contains(c.table))
            companyOf.append(i);
        if (cd) {
            f.type = cd->type;
            f.size = cd->size;
            f.required = cd->required && !cd->identity;
            f.key = tdef && tdef->Name() == c.table && keys.contains(cd->name, Qt::CaseInsensitive);
        } else {
            f.type = c.type;
            f.size = c.size;
            f.required = false;
            if (c.table.isEmpty() && (c.type == TFieldType::ftUnknown || c.type == TFieldType::ftMemo ||
                                      c.type == TFieldType::ftString)) {
                untyped.push_back(TInferred{i});
                plain[size_t(i)] = 0;
            }
        }
        fields.append(f);
    }
    // The fields as known so far: the types of untyped columns settled on the rows read.
    auto settled = [&] {
        QList<TProviderField> now = fields;
        for (const TInferred& u : untyped)
            u.Settle(now[u.col]);
        return now;
    };
    out.SetFields(fields);
    std::vector<TInferred*> inferredOf(size_t(n), nullptr);
    for (TInferred& u : untyped)
        inferredOf[size_t(u.col)] = &u;
    bool firstRow = true;
    try {
        while (st->Next()) {
            bool foreign = false;
            for (int i : companyOf) {
                const Variant v = st->Value(i);
                if (!v.IsNull() && !FUser.companies.contains(v.AsInteger()))
                    foreign = true;
            }
            if (foreign)
                continue;
            if (firstRow && !untyped.empty()) {
                // The types of the untyped columns as the first row shows them go with the header
                // of a streamed answer; the end settles them on every row.
                for (TInferred& u : untyped)
                    u.See(st->Value(u.col));
                out.SetFields(settled());
            }
            firstRow = false;
            for (int i = 0; i < n; ++i) {
                const char* text = nullptr;
                qsizetype bytes = 0;
                if (plain[size_t(i)]) {
                    if (st->TextAt(i, text, bytes))
                        out.Text(text, bytes);
                    else
                        out.Value(st->Value(i));
                    continue;
                }
                if (secret.contains(i)) {
                    out.Value(Variant::Null());
                    continue;
                }
                TInferred& u = *inferredOf[size_t(i)];
                if (st->TextAt(i, text, bytes)) {
                    u.SeeText(Utf16Length(text, bytes));
                    out.Text(text, bytes);
                } else {
                    const Variant v = st->Value(i);
                    u.See(v);
                    out.Value(v);
                }
            }
            out.EndRow();
        }
    } catch (const EDbError& e) {
        throw Exception(
            QStringLiteral("Error en la consulta del proveedor \"%1\": %2").arg(def.name, e.Message()));
    }
    if (!untyped.empty())
        fields = settled();
    out.SetFields(fields);
    if (client && def.table.isEmpty() && tdef)
        Remember(def.name, tdef->Name(), fields);
}

void TAppSession::Remember(const QString& provider, const QString& table,
                           const QList<TProviderField>& fields) {
    TServedText t;
    t.table = table;
    for (const TProviderField& f : fields)
        t.fields.insert(f.name);
    QList<TServedText>& list = FServed[provider.toUpper()];
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].table == t.table && list[i].fields == t.fields) {
            list.removeAt(i);
            break;
        }
    list.prepend(std::move(t));
    constexpr int kKeep = 32;
    while (list.size() > kKeep)
        list.removeLast();
}

QString TAppSession::ResolveTable(const TProviderDef& def, const std::vector<TDeltaRow>& delta,
                                  const QString& commandText) const {
    if (!def.table.isEmpty())
        return def.table.toUpper();
    if (!def.sql.isEmpty() && !def.clientText)
        return SqlText::SingleFromTable(SqlText::Parse(def.sql));
    // The client sent the text its changes come from: they go to that text's one table. The text
    // must be one the provider would read; a join or several tables resolve to none.
    if (def.clientText && !commandText.trimmed().isEmpty()) {
        ClientSql::Check(commandText, ClientSql::TUse::Records, FContext.ReservedTables(),
                         FContext.ReadOnlyTables());
        return SqlText::SingleFromTable(SqlText::Parse(commandText));
    }
    // A provider that runs the client's texts: the table of the most recent text this session read
    // through it whose fields hold every field of the changes.
    QSet<QString> names;
    for (const TDeltaRow& r : delta) {
        for (const auto& [n, v] : r.oldValues)
            names.insert(n.toUpper());
        for (const auto& [n, v] : r.newValues)
            names.insert(n.toUpper());
    }
    const auto it = FServed.constFind(def.name.toUpper());
    if (it != FServed.cend())
        for (const TServedText& t : *it)
            if (t.fields.contains(names))
                return t.table;
    if (!def.sql.isEmpty())
        return SqlText::SingleFromTable(SqlText::Parse(def.sql));
    return {};
}

TApplyResult TAppSession::AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) {
    return AS_ApplyUpdatesEx(provider, delta, -1, Variant::Null());
}

TApplyResult TAppSession::AS_ApplyUpdatesMax(const QString& provider, const std::vector<TDeltaRow>& delta,
                                             int maxErrors) {
    return AS_ApplyUpdatesEx(provider, delta, maxErrors, Variant::Null());
}

TApplyResult TAppSession::AS_ApplyUpdatesEx(const QString& provider, const std::vector<TDeltaRow>& delta,
                                            int maxErrors, const Variant& commandText) {
    TActivity activity(*this);
    RequireLogin();
    CheckUnit();
    const TProviderDef& def = FindProvider(provider);
    if (def.readOnly)
        throw Exception(QStringLiteral("El proveedor \"%1\" es de solo lectura.").arg(def.name));
    TApplyResult result;
    if (delta.empty())
        return result;
    const QString text = commandText.VarType() == TVarType::String ? commandText.AsString() : QString();
    const QString tableName = ResolveTable(def, delta, text);
    if (tableName.isEmpty())
        throw Exception(
            QStringLiteral("No se puede determinar la tabla que recibe los cambios del proveedor \"%1\": "
                           "la consulta debe ser de una sola tabla.")
                .arg(def.name));
    if (FContext.ReservedTables().contains(tableName) || FContext.ReadOnlyTables().contains(tableName))
        throw Exception(QStringLiteral("La tabla %1 solo se modifica desde el servidor.").arg(tableName));
    const TTableDef* table = FContext.Schema().Table(tableName);
    if (!table)
        throw Exception(QStringLiteral("La tabla %1 no está en el esquema del servidor.").arg(tableName));
    const QStringList keys = def.keyFields.isEmpty() ? table->PrimaryKey() : def.keyFields;
    const bool appendOnly = FContext.AppendOnlyTables().contains(table->Name());

    // A negative limit is no limit. Past the limit nothing of the apply stays: the transaction is
    // rolled back and the rows found refused so far are answered.
    const bool limited = maxErrors >= 0;
    IDbConnection& db = Db();
    TDbTransaction tx(db, true);
    // One change alone needs no savepoint: its refusal rolls the whole transaction back; neither
    // does an apply that the first refusal rolls back.
    const bool savepoints = delta.size() > 1 && maxErrors != 0;
    const QString sp = QStringLiteral("ZEL_ROW");
    for (int i = 0; i < int(delta.size()); ++i) {
        try {
            if (savepoints)
                db.Savepoint(sp);
            if (delta[i].kind != TUpdateKind::ukInsert && appendOnly)
                throw Exception(QStringLiteral("La tabla %1 solo admite registros nuevos: sus filas no se "
                                               "modifican ni se borran.")
                                    .arg(table->Name()));
            if (delta[i].kind != TUpdateKind::ukInsert && keys.isEmpty())
                throw Exception(
                    QStringLiteral("La tabla %1 no tiene llave: no se puede localizar el registro.")
                        .arg(table->Name()));
            // The audit trail's rows come with every change the user may make: they need no right.
            if (!appendOnly) {
                RequireRowAccess(*table, delta[i]);
                ApplyRow(db, *table, keys, delta[i]);
            } else {
                ApplyRow(db, *table, keys, TSessionRights::AuditRow(table->Name(), delta[i], FUser.code));
            }
            if (savepoints)
                db.ReleaseSavepoint(sp);
            ++result.applied;
        } catch (const std::exception& e) {
            if (savepoints) {
                db.RollbackToSavepoint(sp);
                db.ReleaseSavepoint(sp);
            }
            result.errors.append({i, RowFailure(e, *table)});
            if (limited && result.errors.size() > maxErrors) {
                result.applied = 0;
                return result; // tx rolls everything back
            }
        }
    }
    if (result.applied > 0)
        tx.Commit();
    return result;
}

void TAppSession::RequireRight(TUpdateKind kind, const QString& table) const {
    FRights.RequireChange(kind, table, FUser.code);
}

void TAppSession::RequireRowAccess(const TTableDef& table, const TDeltaRow& row) const {
    RequireRight(row.kind, table.Name());
    if (!FContext.CompanyTables().contains(table.Name()))
        return;
    // The row's company before and after the change, as far as the client sent them; the
    // connection's company scope refuses what the client left out.
    auto check = [&](const QList<QPair<QString, Variant>>& values) {
        const Variant* v = FindValue(values, QStringLiteral("COD_EMPR"));
        if (!v || v->IsEmptyOrNull())
            return;
        int company = 0;
        try {
            company = v->AsInteger();
        } catch (const Exception&) {
            throw Exception(QStringLiteral("La empresa del registro no es un número."));
        }
        RequireCompany(company);
    };
    if (row.kind != TUpdateKind::ukInsert)
        check(row.oldValues);
    if (row.kind != TUpdateKind::ukDelete)
        check(row.newValues);
}

qint64 TAppSession::ExecuteClientSql(const QString& sql, const VariantList& values) {
    ClientSql::Check(sql, ClientSql::TUse::Execute, FContext.ReservedTables(),
                     FContext.ReadOnlyTables() + FContext.AppendOnlyTables());
    {
        // The statement's own keyword names its change (PostgreSQL runs a text that begins with
        // SELECT or WITH read-only; SQLite's authorizer also refuses each change it finds).
        const QString kw = SqlText::Parse(sql).firstKeyword;
        const QString target = ClientSql::TargetTable(sql);
        if (kw == QLatin1String("INSERT") || kw == QLatin1String("REPLACE"))
            RequireRight(TUpdateKind::ukInsert, target);
        else if (kw == QLatin1String("UPDATE"))
            RequireRight(TUpdateKind::ukModify, target);
        else if (kw == QLatin1String("DELETE"))
            RequireRight(TUpdateKind::ukDelete, target);
    }
    IDbConnection& db = Db();
    auto st = db.Prepare(ClientSql::Adapt(sql, db.Dialect()), true);
    const QStringList& names = st->ParamNames();
    if (values.size() < names.size())
        throw Exception(QStringLiteral("La sentencia tiene %1 parámetros y se recibieron %2 valores.")
                            .arg(names.size())
                            .arg(values.size()));
    for (int i = 0; i < names.size(); ++i)
        st->BindAt(i, values[i]);
    const QString kw = SqlText::Parse(sql).firstKeyword;
    if ((kw == QLatin1String("SELECT") || kw == QLatin1String("WITH")) && st->IsReadOnly()) {
        db.ExecuteReadOnly(*st);
        qint64 rows = 0;
        while (st->Next())
            ++rows;
        return rows;
    }
    TDbTransaction tx(db, true);
    st->Execute();
    const qint64 n = st->RowsAffected();
    tx.Commit();
    return n;
}

TCallResult TAppSession::AS_Call(const QString& method, const VariantList& in) {
    TActivity activity(*this);
    if (!FLoggedIn && !AllowedBeforeLogin(method))
        RequireLogin();
    CheckUnit(method);
    auto is = [&method](const char* name) {
        return method.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is(Wire::kBeginUnit) || is(Wire::kCommitUnit) || is(Wire::kRollbackUnit) || is(UnitBatch::kBatch)) {
        // The begin, the commit and a batch may carry requests (one argument: their items): the
        // begin runs them in the new unit, the commit runs them first and commits only when none
        // failed (else the unit is rolled back and nothing is saved).
        const std::vector<UnitBatch::TItem> items = in.isEmpty() || is(Wire::kRollbackUnit)
                                                        ? std::vector<UnitBatch::TItem>{}
                                                        : UnitBatch::DecodeItems(in[0]);
        TCallResult r;
        r.result = 0;
        if (is(Wire::kRollbackUnit)) {
            RollbackUnit();
            return r;
        }
        if (is(Wire::kBeginUnit))
            BeginUnit();
        else if (is(Wire::kCommitUnit) && FUnit != TUnit::Open)
            CommitUnit(); // raises: no unit is open
        const std::vector<UnitBatch::TAnswer> answers = RunItems(*this, items);
        r.out = UnitBatch::EncodeAnswers(answers);
        if (is(Wire::kCommitUnit)) {
            if (!answers.empty() && answers.back().Failed()) {
                RollbackUnit();
                r.result = 1;
                r.error = answers.back().FailureText();
            } else if (items.empty()) {
                CommitUnit();
            } else {
                // The items' answers are the client's to read: a commit that fails after them is
                // answered, not raised (nothing of the unit is saved).
                try {
                    CommitUnit();
                } catch (const Exception& e) {
                    r.result = 1;
                    r.error = e.Message();
                }
            }
        }
        return r;
    }
    const TRemoteMethod* m = FContext.Methods().Find(method);
    if (!m)
        throw Exception(QStringLiteral("El método remoto \"%1\" no existe en el servidor.")
                            .arg(ClientSql::Excerpt(method)));
    return (*m)(*this, in);
}
