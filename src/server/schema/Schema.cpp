/*
 * Builds table descriptions in memory and turns them into SQL text for a dialect; no statement is
 * run here. A TSchema creates and owns the TTableDef objects. Each typed method packs its
 * arguments into a TColumnDef, passes it to Add and returns the table, so that calls can be
 * chained. Key and Secret alter columns already added and so depend on call order, while Ddl reads
 * the finished description and changes nothing. A repeated table or column name raises
 * std::logic_error.
 */
#include "server/schema/Schema.h"

#include "server/db/DbConnection.h"

#include <stdexcept>

const TColumnDef* TTableDef::Column(const QString& name) const {
    for (const TColumnDef& c : FColumns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Column ignores case, so COD_PAIS and cod_pais count as the same column and the second one
// throws.
TTableDef& TTableDef::Add(TColumnDef c) {
    if (Column(c.name))
        throw std::logic_error(QStringLiteral("column %1.%2 defined twice").arg(FName, c.name).toStdString());
    FColumns.append(std::move(c));
    return *this;
}

TTableDef& TTableDef::Str(const QString& n, int size, bool req) {
    return Add({n, TFieldType::ftString, size, 0, req});
}
TTableDef& TTableDef::Chr(const QString& n, int size, bool req) {
    return Add({n, TFieldType::ftFixedChar, size, 0, req});
}
TTableDef& TTableDef::Small(const QString& n, bool req) {
    return Add({n, TFieldType::ftSmallint, 0, 0, req});
}
TTableDef& TTableDef::Int(const QString& n, bool req) {
    return Add({n, TFieldType::ftInteger, 0, 0, req});
}
TTableDef& TTableDef::Big(const QString& n, bool req) {
    return Add({n, TFieldType::ftLargeint, 0, 0, req});
}
TTableDef& TTableDef::Flt(const QString& n, bool req) {
    return Add({n, TFieldType::ftFloat, 0, 0, req});
}
TTableDef& TTableDef::Cur(const QString& n, bool req) {
    // The third value is the scale, kept in size: 19 digits in all, 4 of them after the point.
    return Add({n, TFieldType::ftCurrency, 4, 19, req});
}
TTableDef& TTableDef::Bcd(const QString& n, int precision, int scale, bool req) {
    // The arguments swap places here: Bcd(n, 15, 2) stores size 2 and precision 15.
    return Add({n, TFieldType::ftBCD, scale, precision, req});
}
TTableDef& TTableDef::Date(const QString& n, bool req) {
    return Add({n, TFieldType::ftDate, 0, 0, req});
}
TTableDef& TTableDef::Time(const QString& n, bool req) {
    return Add({n, TFieldType::ftTime, 0, 0, req});
}
TTableDef& TTableDef::DateTime(const QString& n, bool req) {
    return Add({n, TFieldType::ftDateTime, 0, 0, req});
}
TTableDef& TTableDef::Bool(const QString& n, bool req) {
    return Add({n, TFieldType::ftBoolean, 0, 0, req});
}
TTableDef& TTableDef::Memo(const QString& n, bool req) {
    return Add({n, TFieldType::ftMemo, 0, 0, req});
}
TTableDef& TTableDef::Blob(const QString& n, bool req) {
    return Add({n, TFieldType::ftBlob, 0, 0, req});
}

// Not marked required, because the database generates the value. A later Key would replace the
// primary key set here.
TTableDef& TTableDef::Identity(const QString& n) {
    TColumnDef c{n, TFieldType::ftLargeint, 0, 0, false};
    c.identity = true;
    Add(std::move(c));
    FPrimaryKey = {n};
    return *this;
}

// Needs at least one column before it, as it changes the last element of the list.
TTableDef& TTableDef::Secret() {
    FColumns.last().secret = true;
    return *this;
}

TTableDef& TTableDef::Audit() {
    Chr(QStringLiteral("ACT_USUA"), 8);
    DateTime(QStringLiteral("ACT_HORA"));
    return Chr(QStringLiteral("ACT_ESTA"), 1);
}

// Names are compared exactly, case included, and only columns already added become required, so
// Key comes after them in the chain.
TTableDef& TTableDef::Key(const QStringList& columns) {
    FPrimaryKey = columns;
    for (const QString& k : columns) {
        for (TColumnDef& c : FColumns)
            if (c.name == k)
                c.required = true;
    }
    return *this;
}

TTableDef& TTableDef::Unique(const QStringList& columns) {
    FUniques.append(columns);
    return *this;
}

TTableDef& TTableDef::Index(const QStringList& columns) {
    FIndexes.append(columns);
    return *this;
}

QStringList TTableDef::Ddl(const TDialect& dialect) const {
    QStringList lines;
    // A lone identity column gets no PK_ constraint, since its own column line declares the key; a
    // second declaration would make CREATE TABLE fail.
    const bool identityKey =
        FPrimaryKey.size() == 1 && Column(FPrimaryKey.first()) && Column(FPrimaryKey.first())->identity;
    for (const TColumnDef& c : FColumns) {
        QString line = QStringLiteral("  ") + c.name + QLatin1Char(' ');
        if (c.identity) {
            line += dialect.IdentityColumnType();
            if (dialect.IsPostgres())
                line += QStringLiteral(" PRIMARY KEY");
        } else {
            // size goes in twice, as length and as scale, since TColumnDef keeps either one in
            // that field.
            line += dialect.ColumnType(c.type, c.size, c.precision, c.size);
            if (c.required)
                line += QStringLiteral(" NOT NULL");
        }
        lines.append(line);
    }
    if (!FPrimaryKey.isEmpty() && !identityKey)
        lines.append(
            QStringLiteral("  CONSTRAINT PK_%1 PRIMARY KEY (%2)").arg(FName, FPrimaryKey.join(u',')));
    // Numbered from 1 in order of declaration, as the indexes are: the second UNIQUE of table T is
    // UQ_T_2. Inserting one in between renames those after it.
    int u = 0;
    for (const QStringList& cols : FUniques)
        lines.append(
            QStringLiteral("  CONSTRAINT UQ_%1_%2 UNIQUE (%3)").arg(FName).arg(++u).arg(cols.join(u',')));
    QStringList out;
    out.append(QStringLiteral("CREATE TABLE %1 (\n%2\n)").arg(FName, lines.join(QStringLiteral(",\n"))));
    int i = 0;
    for (const QStringList& cols : FIndexes)
        out.append(
            QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%3)").arg(FName).arg(++i).arg(cols.join(u',')));
    return out;
}

TSchema::~TSchema() {
    qDeleteAll(FTables);
}

TTableDef& TSchema::AddTable(const QString& name) {
    if (Table(name))
        throw std::logic_error(QStringLiteral("table %1 defined twice").arg(name).toStdString());
    // Each table is its own heap object, so the reference returned stays valid while FTables
    // grows.
    FTables.append(new TTableDef(name.toUpper()));
    return *FTables.last();
}

const TTableDef* TSchema::Table(const QString& name) const {
    for (const TTableDef* t : FTables)
        if (t->Name().compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

QList<const TTableDef*> TSchema::Tables() const {
    QList<const TTableDef*> out;
    for (const TTableDef* t : FTables)
        out.append(t);
    return out;
}

QStringList TSchema::SupportDdl(const TDialect& dialect) {
    QStringList out;
    if (!dialect.IsPostgres())
        return out;
    // Two functions by five types make ten statements, such as upper(integer); CREATE OR REPLACE
    // lets them run again on an existing database.
    for (const char* fn : {"upper", "lower"})
        for (const char* type : {"smallint", "integer", "bigint", "numeric", "double precision"})
            out.append(QStringLiteral("CREATE OR REPLACE FUNCTION %1(%2) RETURNS %2 LANGUAGE sql IMMUTABLE "
                                      "AS 'SELECT $1'")
                           .arg(QLatin1String(fn), QLatin1String(type)));
    return out;
}
