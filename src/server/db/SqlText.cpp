/*
 * Cuts an SQL text into a flat token list in one pass, with no grammar behind it, and answers
 * questions about the text by walking that list. Parse comes first and its TParsed feeds the other
 * functions. Tokens hold offsets into the copied text, so the text can be rebuilt with a part
 * exchanged, as Rewrite does for parameters. Quoted texts become String tokens and comments leave
 * no token, so a keyword, semicolon or colon inside them is not taken for SQL.
 */
#include "server/db/SqlText.h"

#include <QHash>
#include <QSet>

namespace SqlText {
namespace {

bool IsNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}
// A $ or # inside a word stays in it, so a$b$c is one Word and opens no dollar quote.
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// A dollar-quote opening "$tag$" at i: the tag's length with both dollars, or 0.
int DollarTagLength(const QString& s, int i) {
    // Reads s[i] unchecked, so i must be inside the text. "$$" gives 2, "$fn$" gives 4.
    if (s[i] != u'$')
        return 0;
    int j = i + 1;
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_'))
        ++j;
    // A tag may not begin with a digit: "$1$" gives 0, and the dollar then becomes a plain Punct
    // token.
    if (j < s.size() && s[j] == u'$' && (j == i + 1 || !s[i + 1].isDigit()))
        return j - i + 1;
    return 0;
}

} // namespace

// Each branch moves i forward, so the loop ends on malformed text too. The E'…' and U&'…' forms
// must be tried before plain words, or their prefix would be read as a Word and the backslashes
// inside would be missed. A quote or block comment that is not closed runs to the end of the text.
TParsed Parse(const QString& sql) {
    TParsed p;
    p.text = sql;
    const QString& s = sql;
    const int n = s.size();
    int i = 0;
    // False at the start and after each semicolon; the next token that is no semicolon opens a
    // statement. "A; B;" counts 2, ";;" counts 0.
    bool statementHasTokens = false;
    QSet<QString> seen; // parameter names met so far
    auto add = [&](TTokenKind kind, int pos, int len, QString text) {
        p.tokens.append(TToken{kind, pos, len, std::move(text)});
        if (kind == TTokenKind::Punct && p.tokens.last().text == QLatin1String(";")) {
            statementHasTokens = false;
            return;
        }
        if (!statementHasTokens) {
            statementHasTokens = true;
            ++p.statementCount;
        }
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if ((c == u'E' || c == u'e') && i + 1 < n && s[i + 1] == u'\'' &&
                   (i == 0 || !IsNameChar(s[i - 1]))) {
            // PostgreSQL's escape string E'…': a backslash takes the next character with it.
            int j = i + 2;
            QString inner;
            while (j < n) {
                // The character after the backslash is taken as it is, so in E'a\'b' the second
                // quote does not end the text and inner becomes a'b.
                if (s[j] == u'\\' && j + 1 < n) {
                    inner += s[j + 1];
                    j += 2;
                    continue;
                }
                if (s[j] == u'\'') {
                    if (j + 1 < n && s[j + 1] == u'\'') {
                        inner += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                inner += s[j++];
            }
            const int end = j < n ? j + 1 : n;
            add(TTokenKind::String, i, end - i, inner);
            i = end;
        } else if ((c == u'U' || c == u'u') && i + 2 < n && s[i + 1] == u'&' &&
                   (s[i + 2] == u'"' || s[i + 2] == u'\'') && (i == 0 || !IsNameChar(s[i - 1]))) {
            // A Unicode-escaped name or text U&"…" / U&'…': \XXXX and \+XXXXXX are characters.
            const QChar close = s[i + 2];
            int j = i + 3;
            QString inner;
            while (j < n) {
                if (s[j] == close) {
                    if (j + 1 < n && s[j + 1] == close) {
                        inner += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                if (s[j] == u'\\' && j + 1 < n) {
                    const bool wide = s[j + 1] == u'+';
                    const int digits = wide ? 6 : 4;
                    const int from = j + (wide ? 2 : 1);
                    bool ok = false;
                    // \0041 reads four hex digits and gives A; \+000041 skips the plus and reads
                    // six. Near the end of the text mid() returns fewer digits, which could still
                    // convert, hence the length check. A failed escape falls back to taking the
                    // next character as it is.
                    const uint code = s.mid(from, digits).toUInt(&ok, 16);
                    if (ok && from + digits <= n) {
                        inner += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                        j = from + digits;
                        continue;
                    }
                    inner += s[j + 1];
                    j += 2;
                    continue;
                }
                inner += s[j++];
            }
            const int end = j < n ? j + 1 : n;
            add(close == u'\'' ? TTokenKind::String : TTokenKind::QuotedName, i, end - i, inner);
            p.unicodeEscapes = true;
            i = end;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // Quoted text or quoted name; a doubled quote stays inside.
            const QChar close = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            QString inner;
            while (j < n) {
                if (s[j] == close) {
                    if (close != u']' && j + 1 < n && s[j + 1] == close) {
                        inner += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                inner += s[j++];
            }
            const int end = j < n ? j + 1 : n;
            add(c == u'\'' ? TTokenKind::String : TTokenKind::QuotedName, i, end - i, inner);
            i = end;
        } else if (const int tag = DollarTagLength(s, i); tag > 0) {
            const QString mark = s.mid(i, tag);
            // The search is for the whole mark, so $$ inside $q$…$q$ is part of the text. For
            // $q$x$q$ tag is 3, end 4 and stop 7, and the token's text is x.
            const int end = s.indexOf(mark, i + tag);
            const int stop = end < 0 ? n : end + tag;
            add(TTokenKind::String, i, stop - i, s.mid(i + tag, (end < 0 ? n : end) - i - tag));
            i = stop;
        } else if (c == u':') {
            if (i + 1 < n && s[i + 1] == u':') { // a type cast "::type"
                // Taken as one token, or the second colon would turn ::date into a parameter DATE.
                add(TTokenKind::Punct, i, 2, QStringLiteral("::"));
                i += 2;
            } else if (i + 1 < n && IsNameStart(s[i + 1])) {
                int j = i + 1;
                while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_'))
                    ++j;
                const QString name = s.mid(i + 1, j - i - 1).toUpper();
                add(TTokenKind::Param, i, j - i, name);
                // Each occurrence has its token, but the name enters paramNames once; its place
                // there is the index that Rewrite hands to placeholder.
                if (!seen.contains(name)) {
                    seen.insert(name);
                    p.paramNames.append(name);
                }
                i = j;
            } else {
                add(TTokenKind::Punct, i, 1, QStringLiteral(":"));
                ++i;
            }
        } else if (IsNameStart(c)) {
            int j = i + 1;
            while (j < n && IsNameChar(s[j]))
                ++j;
            add(TTokenKind::Word, i, j - i, s.mid(i, j - i).toUpper());
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // Letters and dots are taken along, so 1.5, 0x1F and 1e5 are one token each, while
            // 1e-5 splits at the sign.
            int j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'.'))
                ++j;
            add(TTokenKind::Number, i, j - i, s.mid(i, j - i));
            i = j;
        } else {
            add(TTokenKind::Punct, i, 1, QString(c));
            ++i;
        }
    }
    // Opening parentheses are passed over, so "(SELECT 1) UNION …" gives SELECT. Any other token
    // before the first word ends the search with firstKeyword empty.
    for (const TToken& t : p.tokens) {
        if (t.kind == TTokenKind::Word) {
            p.firstKeyword = t.text;
            break;
        }
        if (t.kind != TTokenKind::Punct || t.text != QLatin1String("("))
            break;
    }
    return p;
}

// Copies the text between parameters unchanged and puts a placeholder for each Param token. "A =
// :X OR B = :X" calls placeholder(0) twice. A :X inside quotes or a comment is no Param token and
// stays.
QString Rewrite(const TParsed& parsed, const std::function<QString(int)>& placeholder) {
    QString out;
    out.reserve(parsed.text.size() + 16);
    QHash<QString, int> index;
    for (int i = 0; i < parsed.paramNames.size(); ++i)
        index.insert(parsed.paramNames[i], i);
    int last = 0;
    for (const TToken& t : parsed.tokens) {
        if (t.kind != TTokenKind::Param)
            continue;
        out += QStringView(parsed.text).mid(last, t.pos - last);
        out += placeholder(index.value(t.text));
        last = t.pos + t.len;
    }
    out += QStringView(parsed.text).mid(last);
    return out;
}

// Looks for FROM outside parentheses, so the one in a WITH body, a subquery or EXTRACT(YEAR FROM
// D) is passed by. The table and its alias must be followed by the end, a semicolon, a closing
// parenthesis or a clause keyword; a comma or a join there means more than one table, and the
// answer is empty.
QString SingleFromTable(const TParsed& parsed) {
    const auto& tk = parsed.tokens;
    int depth = 0;
    int from = -1;
    for (int i = 0; i < tk.size(); ++i) {
        const TToken& t = tk[i];
        if (t.kind == TTokenKind::Punct && t.text == QLatin1String("("))
            ++depth;
        else if (t.kind == TTokenKind::Punct && t.text == QLatin1String(")"))
            --depth;
        else if (depth == 0 && t.kind == TTokenKind::Word && t.text == QLatin1String("FROM")) {
            from = i;
            break;
        }
    }
    if (from < 0 || from + 1 >= tk.size())
        return {};
    int i = from + 1;
    if (tk[i].kind != TTokenKind::Word && tk[i].kind != TTokenKind::QuotedName)
        return {};
    QString table = tk[i].kind == TTokenKind::Word ? tk[i].text : tk[i].text.toUpper();
    ++i;
    // schema.table
    while (i + 1 < tk.size() && tk[i].kind == TTokenKind::Punct && tk[i].text == QLatin1String(".")) {
        table = tk[i + 1].text.toUpper();
        i += 2;
    }
    static const QSet<QString> kEnd = {
        QStringLiteral("WHERE"),  QStringLiteral("ORDER"),  QStringLiteral("GROUP"),
        QStringLiteral("HAVING"), QStringLiteral("UNION"),  QStringLiteral("LIMIT"),
        QStringLiteral("FOR"),    QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT")};
    static const QSet<QString> kJoin = {
        QStringLiteral("JOIN"), QStringLiteral("INNER"), QStringLiteral("LEFT"),   QStringLiteral("RIGHT"),
        QStringLiteral("FULL"), QStringLiteral("CROSS"), QStringLiteral("NATURAL")};
    // Optional alias.
    if (i < tk.size() && tk[i].kind == TTokenKind::Word && tk[i].text == QLatin1String("AS"))
        ++i;
    // A word here is an alias unless it opens a clause or a join: in "FROM T WHERE" nothing is
    // skipped, in "FROM T X WHERE" X is.
    if (i < tk.size() && tk[i].kind == TTokenKind::Word && !kEnd.contains(tk[i].text) &&
        !kJoin.contains(tk[i].text))
        ++i;
    if (i >= tk.size())
        return table;
    const TToken& next = tk[i];
    if (next.kind == TTokenKind::Punct &&
        (next.text == QLatin1String(";") || next.text == QLatin1String(")")))
        return table;
    if (next.kind == TTokenKind::Word && kEnd.contains(next.text))
        return table;
    return {};
}

// Compares neighbouring tokens, so spaces or a comment before the parenthesis make no difference.
// Names come in text order and repeats stay in.
QStringList CalledFunctions(const TParsed& parsed) {
    QStringList out;
    const auto& tk = parsed.tokens;
    for (int i = 0; i + 1 < tk.size(); ++i)
        if ((tk[i].kind == TTokenKind::Word || tk[i].kind == TTokenKind::QuotedName) &&
            tk[i + 1].kind == TTokenKind::Punct && tk[i + 1].text == QLatin1String("("))
            out.append(tk[i].text.toUpper());
    return out;
}

QStringList Identifiers(const TParsed& parsed) {
    QStringList out;
    for (const TToken& t : parsed.tokens) {
        if (t.kind == TTokenKind::Word)
            out.append(t.text);
        else if (t.kind == TTokenKind::QuotedName)
            out.append(t.text.toUpper());
    }
    return out;
}

// Walks the words outside parentheses until a statement keyword turns up; the bodies of a WITH
// list lie inside parentheses and are passed by. The result indexes parsed.tokens, so it has a
// meaning only together with that TParsed.
TWriteTarget WriteTarget(const TParsed& parsed) {
    const auto& tk = parsed.tokens;
    auto isWord = [&](int i, const char* w) {
        return i < tk.size() && tk[i].kind == TTokenKind::Word && tk[i].text == QLatin1String(w);
    };
    auto isPunct = [&](int i, const char* c) {
        return i < tk.size() && tk[i].kind == TTokenKind::Punct && tk[i].text == QLatin1String(c);
    };
    auto nameAt = [&](int i) -> TWriteTarget {
        TWriteTarget t;
        // Set before ONLY is skipped: for "UPDATE ONLY main.t SET …" first is 1, last is 4 and the
        // name is T.
        t.first = i;
        if (isWord(i, "ONLY"))
            ++i;
        if (i >= tk.size() || (tk[i].kind != TTokenKind::Word && tk[i].kind != TTokenKind::QuotedName &&
                               tk[i].kind != TTokenKind::String))
            return {};
        while (isPunct(i + 1, ".") && i + 2 < tk.size())
            i += 2;
        t.last = i;
        t.name = tk[i].text.toUpper();
        return t;
    };
    int depth = 0;
    for (int i = 0; i < tk.size(); ++i) {
        if (isPunct(i, "(")) {
            ++depth;
            continue;
        }
        if (isPunct(i, ")")) {
            --depth;
            continue;
        }
        if (depth != 0 || tk[i].kind != TTokenKind::Word || isPunct(i + 1, "("))
            continue;
        const QString& w = tk[i].text;
        if (w == QLatin1String("INSERT") || w == QLatin1String("REPLACE")) {
            for (int j = i + 1; j < tk.size(); ++j)
                if (isWord(j, "INTO"))
                    return nameAt(j + 1);
            return {};
        }
        if (w == QLatin1String("UPDATE")) {
            int j = i + 1;
            if (isWord(j, "OR"))
                j += 2; // UPDATE OR REPLACE
            return nameAt(j);
        }
        if (w == QLatin1String("DELETE"))
            return isWord(i + 1, "FROM") ? nameAt(i + 2) : nameAt(i + 1);
        // Stops here so that the UPDATE in "SELECT … FOR UPDATE" is not taken for a write.
        if (w == QLatin1String("SELECT") || w == QLatin1String("VALUES"))
            return {};
    }
    return {};
}

} // namespace SqlText
