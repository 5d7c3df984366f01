/*
 * Wraps one libldap connection, held in FLd, for signing in to a directory, searching it and
 * changing entries. Bind comes first: it calls Open, which validates the address, sets the options
 * and encrypts the channel, and then sends the credentials. FindEntries and Replace throw when FLd
 * is null. Library errors go through Fail, which adds the server's diagnostic to the message and
 * throws, so anything allocated by libldap must be released before it is called.
 */
#include "platform/core/LdapDirectory.h"

#include "platform/core/Exceptions.h"

#include <ldap.h>

#include <sys/time.h>

#include <array>

#include <vector>

namespace {

// Joins the library's text for the code with the server's diagnostic in parentheses, if there is
// one. A null ld is accepted and skips the diagnostic. The diagnostic string belongs to the
// caller, hence ldap_memfree.
QString Reason(LDAP* ld, int code) {
    QString reason = QString::fromUtf8(ldap_err2string(code));
    char* diag = nullptr;
    if (ld && ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diag) == LDAP_OPT_SUCCESS && diag) {
        const QString extra = QString::fromUtf8(diag).trimmed();
        if (!extra.isEmpty())
            reason += QStringLiteral(" (") + extra + QLatin1Char(')');
        ldap_memfree(diag);
    }
    return reason;
}

timeval Timeout(int seconds) {
    timeval tv{};
    // Zero or negative settings become 10 seconds, so a limit is in force whatever the options
    // say.
    tv.tv_sec = seconds > 0 ? seconds : 10;
    return tv;
}

} // namespace

TLdapDirectory::TLdapDirectory(TOptions options) : FOptions(std::move(options)) {}

TLdapDirectory::~TLdapDirectory() {
    Close();
}

void TLdapDirectory::Close() {
    if (FLd) {
        // Unbinding also frees the handle, so the pointer is cleared at once; this lets Close run
        // again from Open or the destructor.
        ldap_unbind_ext_s(FLd, nullptr, nullptr);
        FLd = nullptr;
    }
}

// Reads the diagnostic from FLd, so callers must not close the connection first. The three texts
// are passed to one arg call, so a "%1" inside any of them is not substituted again.
void TLdapDirectory::Fail(const QString& what, int code) const {
    throw Exception(QStringLiteral("No se pudo %1 en el directorio \"%2\": %3")
                        .arg(what, FOptions.uri, Reason(FLd, code)));
}

void TLdapDirectory::Open() {
    Close();
    const QString uri = FOptions.uri.trimmed();
    const QString scheme = uri.section(QLatin1String("://"), 0, 0).toLower();
    if (scheme != QLatin1String("ldap") && scheme != QLatin1String("ldaps") &&
        scheme != QLatin1String("ldapi"))
        throw Exception(
            QStringLiteral("La dirección del directorio \"%1\" no es válida: se espera ldap://, ldaps:// o "
                           "ldapi://")
                .arg(uri));
    int rc = ldap_initialize(&FLd, uri.toUtf8().constData());
    if (rc != LDAP_SUCCESS) {
        // With a null handle, Reason uses the error code alone.
        FLd = nullptr;
        Fail(QStringLiteral("abrir la conexión"), rc);
    }
    const int version = LDAP_VERSION3;
    ldap_set_option(FLd, LDAP_OPT_PROTOCOL_VERSION, &version);
    // Keeps libldap from following referrals to servers other than the configured one.
    ldap_set_option(FLd, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    const timeval tv = Timeout(FOptions.timeoutSeconds);
    // The first limit covers connecting, the second the wait for an answer in synchronous calls.
    ldap_set_option(FLd, LDAP_OPT_NETWORK_TIMEOUT, &tv);
    ldap_set_option(FLd, LDAP_OPT_TIMEOUT, &tv);
    if (scheme == QLatin1String("ldapi"))
        return;
    // Certificates are always verified, and nothing below TLS 1.2 is accepted.
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int tls12 = LDAP_OPT_X_TLS_PROTOCOL_TLS1_2;
    ldap_set_option(FLd, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    ldap_set_option(FLd, LDAP_OPT_X_TLS_PROTOCOL_MIN, &tls12);
    if (!FOptions.caFile.isEmpty())
        ldap_set_option(FLd, LDAP_OPT_X_TLS_CACERTFILE, FOptions.caFile.toUtf8().constData());
    // Zero asks for a client context. It is created after the TLS options above because it is
    // built from them; options set later would not be part of it.
    const int newContext = 0;
    rc = ldap_set_option(FLd, LDAP_OPT_X_TLS_NEWCTX, &newContext);
    if (rc != LDAP_OPT_SUCCESS)
        Fail(QStringLiteral("preparar la conexión cifrada"), rc);
    // "ldaps" encrypts from the moment it connects, while "ldap" starts in clear text. The upgrade
    // has to succeed here, before Bind sends the password.
    if (scheme == QLatin1String("ldap")) {
        rc = ldap_start_tls_s(FLd, nullptr, nullptr);
        if (rc != LDAP_SUCCESS)
            Fail(QStringLiteral("cifrar la conexión (StartTLS)"), rc);
    }
}

// Starts a fresh connection on every call, dropping any earlier one.
void TLdapDirectory::Bind(const QString& bindDn, const QString& password) {
    Open();
    QByteArray dn = bindDn.toUtf8();
    QByteArray pw = password.toUtf8();
    // The credential points into pw without copying, so pw must stay alive and unchanged until the
    // bind returns.
    berval cred{static_cast<ber_len_t>(pw.size()), pw.data()};
    const int rc = ldap_sasl_bind_s(FLd, dn.constData(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
    // Wiped before the result is checked, because Fail throws and would skip it.
    pw.fill('\0');
    if (rc != LDAP_SUCCESS)
        Fail(QStringLiteral("iniciar la sesión de \"%1\"").arg(bindDn), rc);
}

// Works in a single pass, so the backslashes it adds are not escaped again: "a*(b)" becomes
// "a\2a\28b\29". A bare asterisk would otherwise act as a wildcard.
QString TLdapDirectory::EscapeFilterValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\5c");
            break;
        case '*':
            out += QLatin1String("\\2a");
            break;
        case '(':
            out += QLatin1String("\\28");
            break;
        case ')':
            out += QLatin1String("\\29");
            break;
        // The filter is passed as a C string, which a raw NUL would cut short.
        case 0:
            out += QLatin1String("\\00");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QStringList TLdapDirectory::FindEntries(const QString& baseDn, const QString& attribute,
                                        const QString& value) {
    if (!FLd)
        throw Exception(QStringLiteral("No hay sesión abierta con el directorio \"%1\"").arg(FOptions.uri));
    const QByteArray filter =
        (QLatin1Char('(') + attribute + QLatin1Char('=') + EscapeFilterValue(value) + QLatin1Char(')'))
            .toUtf8();
    // Requests no attributes, since only the entries' names are used.
    char noAttrs[] = LDAP_NO_ATTRS;
    char* attrs[] = {noAttrs, nullptr};
    timeval tv = Timeout(FOptions.timeoutSeconds);
    LDAPMessage* res = nullptr;
    const int rc = ldap_search_ext_s(FLd, baseDn.toUtf8().constData(), LDAP_SCOPE_SUBTREE, filter.constData(),
                                     attrs, 0, nullptr, nullptr, &tv, 100, &res);
    // At most 100 entries are requested. Reaching a size limit is not an error: the entries
    // received so far are returned, so the list may be partial. No match gives an empty list, but
    // a base that does not exist fails.
    if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) {
        // A failed search can still deliver a result, which must be freed before Fail throws.
        if (res)
            ldap_msgfree(res);
        Fail(QStringLiteral("buscar \"%1\"").arg(value), rc);
    }
    QStringList dns;
    for (LDAPMessage* e = ldap_first_entry(FLd, res); e; e = ldap_next_entry(FLd, e)) {
        if (char* dn = ldap_get_dn(FLd, e)) {
            dns << QString::fromUtf8(dn);
            ldap_memfree(dn);
        }
    }
    ldap_msgfree(res);
    return dns;
}

void TLdapDirectory::Replace(const QString& dn, const std::map<QString, QString>& attributes) {
    if (!FLd)
        throw Exception(QStringLiteral("No hay sesión abierta con el directorio \"%1\"").arg(FOptions.uri));
    // Storage that outlives the call: names, values and the modification records.
    std::vector<QByteArray> names, values;
    std::vector<std::array<char*, 2>> valueLists;
    std::vector<LDAPMod> mods(attributes.size());
    std::vector<LDAPMod*> modPtrs;
    // The records hold raw pointers into these vectors. Growing valueLists would move its arrays
    // and leave mod_values dangling, so the room is reserved up front; mods has its full size from
    // the start for the same reason.
    names.reserve(attributes.size());
    values.reserve(attributes.size());
    valueLists.reserve(attributes.size());
    size_t i = 0;
    for (const auto& [name, value] : attributes) {
        names.push_back(name.toUtf8());
        values.push_back(value.trimmed().toUtf8());
        // Each list ends in a null pointer. A value that is empty after trimming gives a list with
        // no values, and an LDAP replace without values removes the attribute.
        valueLists.push_back({values.back().isEmpty() ? nullptr : values.back().data(), nullptr});
        LDAPMod& m = mods[i++];
        m.mod_op = LDAP_MOD_REPLACE;
        m.mod_type = names.back().data();
        m.mod_values = valueLists.back().data();
        modPtrs.push_back(&m);
    }
    // libldap finds the end of the modifications by this null entry. They all travel in one
    // request, which the server applies entirely or not at all.
    modPtrs.push_back(nullptr);
    const int rc = ldap_modify_ext_s(FLd, dn.toUtf8().constData(), modPtrs.data(), nullptr, nullptr);
    if (rc != LDAP_SUCCESS)
        Fail(QStringLiteral("modificar \"%1\"").arg(dn), rc);
}
