#pragma once

#include <QString>
#include <QStringList>

#include <map>

struct ldap;

// A small client of a directory service over LDAP v3 (OpenLDAP's libldap): one connection, a
// simple bind, a search and a modify. The password only ever crosses an encrypted channel:
// "ldaps://" addresses, or StartTLS on "ldap://" ones; the server's certificate is verified
// (TLS 1.2 at least). "ldapi://" (a local socket) needs no TLS. Every operation has a time limit,
// so an unreachable or silent server never hangs the caller. Failures raise Exception with the
// server's address and the library's reason.
class TLdapDirectory {
public:
    struct TOptions {
        QString uri;    // ldap://host:port, ldaps://host:port or ldapi://path
        QString caFile; // certificate authorities to trust; empty: the system's
        int timeoutSeconds = 10;
    };

    explicit TLdapDirectory(TOptions options);
    ~TLdapDirectory();
    TLdapDirectory(const TLdapDirectory&) = delete;
    TLdapDirectory& operator=(const TLdapDirectory&) = delete;

    // Connects (StartTLS where needed) and binds with the account.
    void Bind(const QString& bindDn, const QString& password);
    // Distinguished names of the entries under `baseDn` whose `attribute` equals `value` exactly.
    QStringList FindEntries(const QString& baseDn, const QString& attribute, const QString& value);
    // Replaces attributes of an entry; an empty value removes the attribute.
    void Replace(const QString& dn, const std::map<QString, QString>& attributes);
    void Close();

    // The value escaped for a search filter (backslash, asterisk, parentheses, NUL).
    static QString EscapeFilterValue(const QString& value);

private:
    [[noreturn]] void Fail(const QString& what, int code) const;
    void Open();

    TOptions FOptions;
    ldap* FLd = nullptr;
};
