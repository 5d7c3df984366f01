#include "module/SessionArgs.h"

#include <QCoreApplication>
#include <QRegularExpression>

#ifndef ZEL_PUBLIC_KEY_TOKEN
#error "ZEL_PUBLIC_KEY_TOKEN (16 hexadecimal characters) comes from the build settings"
#endif

namespace {

constexpr char kPublicKeyToken[] = ZEL_PUBLIC_KEY_TOKEN;
constexpr char16_t kPublicKeyTokenW[] = u"" ZEL_PUBLIC_KEY_TOKEN;
static_assert(sizeof(kPublicKeyToken) == 17, "the public-key token has 16 characters");

bool IsBlank(QChar c) {
    return c.isSpace();
}

// A piece is a condition when it begins with the word AND and something follows it. A name that
// only starts with those letters ("ANDRADE") or a bare "AND" would break the first query.
bool IsCondition(const QString& piece) {
    static const QRegularExpression re(QStringLiteral("^AND\\b\\s*\\S"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(piece).hasMatch();
}

} // namespace

const char* PublicKeyToken() {
    return kPublicKeyToken;
}

const char16_t* PublicKeyTokenW() {
    return kPublicKeyTokenW;
}

TFiltroInicial ParseFiltroInicial(const QString& text) {
    TFiltroInicial result;
    QString rest = text.trimmed();
    while (!rest.isEmpty()) {
        if (rest.front() == u'"') {
            // A phrase runs to the next double quote; an unclosed one runs to the end.
            const qsizetype close = rest.indexOf(u'"', 1);
            const QString phrase = (close < 0 ? rest.mid(1) : rest.mid(1, close - 1)).trimmed();
            if (!phrase.isEmpty())
                result.piezas << phrase;
            rest = close < 0 ? QString() : rest.mid(close + 1).trimmed();
            continue;
        }
        // A word ends at a blank or where a quoted phrase begins.
        qsizetype end = 0;
        while (end < rest.size() && !IsBlank(rest.at(end)) && rest.at(end) != u'"')
            ++end;
        result.piezas << rest.left(end);
        rest = rest.mid(end).trimmed();
    }
    for (auto it = result.piezas.crbegin(); it != result.piezas.crend(); ++it) {
        if (IsCondition(*it)) {
            result.filtro = *it;
            break;
        }
    }
    return result;
}

TVersionCliente SplitVersionCliente(const QString& text) {
    return {text.section(u';', 0, 0), text.section(u';', 1, 1)};
}

TSessionArgs SessionArgsFromLoad(const TLoadArguments& args) {
    TSessionArgs s;
    s.gStServidor = args[3];
    s.gStArgCodiUsua = args[4];
    s.gStArgPassWord = args[5];
    s.gStArgTipoUsua = args[6];
    s.gStDatoLogin = args[2];
    if (!args[7].trimmed().isEmpty()) {
        TFiltroInicial f = ParseFiltroInicial(args[7]);
        s.gSlFiltro = std::move(f.piezas);
        s.gStFiltro = std::move(f.filtro);
    }
    s.gStTipoConexion = args[1];
    s.gStServerGUID = QString::fromLatin1(kServerGUID);
    s.gStServerName = QString::fromLatin1(kServerName);
    s.gStServerGUIDNet = QString::fromLatin1(kServerGUIDNet);
    s.gStServerNameNet = QString::fromLatin1(kServerNameNet);
    s.gStPublicKeyToken = QString::fromLatin1(kPublicKeyToken);
    const TVersionCliente v = SplitVersionCliente(args[8]);
    s.gStCliVersion = v.version;
    s.gStCliDate = v.fecha;
    return s;
}

QString HostArgument(int index) {
    if (!QCoreApplication::instance() || index < 0)
        return {};
    return QCoreApplication::arguments().value(index);
}
