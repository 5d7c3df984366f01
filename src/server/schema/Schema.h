#pragma once

#include "platform/data/IAppServer.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDialect;

// The one description of the database: tables, columns with our field types, sizes and
// nullability, primary keys and UNIQUE constraints. The DDL of each dialect is made from it, and
// the providers read types, sizes, required flags and keys from it.

struct TColumnDef {
    QString name;
    TFieldType type = TFieldType::ftString;
    int size = 0; // characters for texts, scale for bcd
    int precision = 0;
    bool required = false;
    bool identity = false; // a number the database generates (left out of an insert when null)
    bool secret = false;   // never shown in a log line
};

class TTableDef {
public:
    explicit TTableDef(QString name) : FName(std::move(name)) {}

    const QString& Name() const { return FName; }
    const QList<TColumnDef>& Columns() const { return FColumns; }
    const TColumnDef* Column(const QString& name) const; // any case
    const QStringList& PrimaryKey() const { return FPrimaryKey; }
    const QList<QStringList>& Uniques() const { return FUniques; }
    const QList<QStringList>& Indexes() const { return FIndexes; }

    // Building, one call a column (names are upper case):
    TTableDef& Str(const QString& name, int size, bool required = false); // variable text
    TTableDef& Chr(const QString& name, int size, bool required = false); // blank-padded text
    TTableDef& Small(const QString& name, bool required = false);
    TTableDef& Int(const QString& name, bool required = false);
    TTableDef& Big(const QString& name, bool required = false);
    TTableDef& Flt(const QString& name, bool required = false);
    TTableDef& Cur(const QString& name, bool required = false);
    TTableDef& Bcd(const QString& name, int precision, int scale, bool required = false);
    TTableDef& Date(const QString& name, bool required = false);
    TTableDef& Time(const QString& name, bool required = false);
    TTableDef& DateTime(const QString& name, bool required = false);
    TTableDef& Bool(const QString& name, bool required = false);
    TTableDef& Memo(const QString& name, bool required = false);
    TTableDef& Blob(const QString& name, bool required = false);
    TTableDef& Identity(const QString& name); // generated 64-bit key, the table's primary key
    TTableDef& Secret();                      // marks the last column
    // ACT_USUA, ACT_HORA, ACT_ESTA: who, when and how ("A" insert, "M" change) a row was written.
    TTableDef& Audit();
    TTableDef& Key(const QStringList& columns);
    TTableDef& Unique(const QStringList& columns);
    TTableDef& Index(const QStringList& columns);

    // CREATE TABLE and CREATE INDEX statements.
    QStringList Ddl(const TDialect& dialect) const;

private:
    TTableDef& Add(TColumnDef c);

    QString FName;
    QList<TColumnDef> FColumns;
    QStringList FPrimaryKey;
    QList<QStringList> FUniques;
    QList<QStringList> FIndexes;
};

class TSchema {
public:
    TSchema() = default;
    TSchema(const TSchema&) = delete;
    TSchema& operator=(const TSchema&) = delete;
    ~TSchema();

    // A new table; a name given twice is a programming error (std::logic_error).
    TTableDef& AddTable(const QString& name);
    const TTableDef* Table(const QString& name) const; // any case; null when unknown
    QList<const TTableDef*> Tables() const;

    // Functions that make the texts the clients write run on every engine (PostgreSQL: UPPER and
    // LOWER of a number give the number back, as SQLite's do, see TSqliteConnection).
    static QStringList SupportDdl(const TDialect& dialect);

private:
    QList<TTableDef*> FTables;
};
