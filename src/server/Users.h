#pragma once

#include <QList>
#include <QString>

class IDbConnection;

// Managing the users that may log in (the command "zel-appserver user").
struct TNewUser {
    QString code; // at most 8 characters, kept in upper case
    QString name;
    QString type = QStringLiteral("C"); // C, D or A
    QString rights = QStringLiteral("SSSSSSSSS");
    int ownCompany = 0;   // 0: the first of `companies`
    QList<int> companies; // empty: every company
};

// Each raises Exception with a Spanish text when it cannot.
// `iterations` of the password hash; 0: the server's default.
void AddUser(IDbConnection& db, const TNewUser& user, const QString& password, int iterations = 0);
void SetUserPassword(IDbConnection& db, const QString& code, const QString& password, int iterations = 0);
