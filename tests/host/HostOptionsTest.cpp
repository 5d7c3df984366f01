/*
 * Checks how the host turns its command line into the nine values handed to the module. Raw
 * arguments go through ArrangeProcessArguments, Q makes a QStringList of them, ParseHostOptions
 * gives back options or an error text, and BuildLoadArguments lays the options out with a user and
 * a password. Arranging has to come before parsing, because it puts "AC" in the fourth module
 * argument, which the parser takes by position. ReadPasswordFile is tested apart, on files in a
 * temporary directory.
 */
#include "host/HostOptions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// The leading arguments end at the first one that starts with a dash, Qt's own included. With --ac
// they are padded with empty strings to three and "AC" becomes the fourth: p1 p2 gives p1, p2, "",
// AC. A fourth one already there is overwritten, and --ac itself stays among the options.
TEST(HostOptions, ArrangeProcessArguments) {
    struct Case {
        const char* name;
        Args in;
        Args out;
    };
    const Case cases[] = {
        {"without --ac nothing moves",
         {"zel-host", "--server", "h:1", "a"},
         {"zel-host", "--server", "h:1", "a"}},
        {"--ac alone fills the first three",
         {"zel-host", "--ac", "--user", "U"},
         {"zel-host", "", "", "", "AC", "--ac", "--user", "U"}},
        {"--ac keeps the leading arguments",
         {"zel-host", "p1", "p2", "--ac"},
         {"zel-host", "p1", "p2", "", "AC", "--ac"}},
        {"--ac replaces a fourth one",
         {"zel-host", "a", "b", "c", "d", "--ac"},
         {"zel-host", "a", "b", "c", "AC", "--ac"}},
        {"a fourth AC needs nothing", {"zel-host", "a", "b", "c", "AC"}, {"zel-host", "a", "b", "c", "AC"}},
        {"Qt options stay in order",
         {"zel-host", "-platform", "offscreen", "--ac"},
         {"zel-host", "", "", "", "AC", "-platform", "offscreen", "--ac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArrangeProcessArguments(c.in), c.out);
    }
}

// Empty strings are kept as elements: they hold the places before "AC", and dropping them would
// shift it to the first argument.
QStringList Q(const Args& args) {
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    return list;
}

TEST(HostOptions, DefaultsAndValues) {
    QString error;
    auto o = ParseHostOptions({"zel-host"}, "/opt/zel/bin", &error);
    ASSERT_TRUE(o) << error.toStdString();
    // The default library path is derived from the second argument, the program's directory:
    // /opt/zel/bin leads to /opt/zel/lib.
    EXPECT_EQ(o->modulePath, "/opt/zel/lib/libZelNmEncar.so");
    EXPECT_EQ(o->connectionKind, "DCOM");
    EXPECT_EQ(o->server, "127.0.0.1:47110");
    EXPECT_EQ(o->userType, "1CSSSSSSSSS");
    EXPECT_EQ(o->versionInfo, "1.0;2026-12-27");
    EXPECT_TRUE(o->user.isEmpty());
    EXPECT_TRUE(o->passwordFile.isEmpty());

    o = ParseHostOptions(
        Q(ArrangeProcessArguments({"zel-host",     "--ac",          "--server",        "h:9",
                                   "--user",       "DEMO",          "--password-file", "/tmp/p",
                                   "--filter",     "\"AND X = 1\"", "--module",        "/m.so",
                                   "--user-type",  "2DSSSSSNNNN",   "--version-info",  "3.1;2027-01-01",
                                   "--connection", "SOCKET",        "--login-data",    "datum"})),
        "/bin", &error);
    ASSERT_TRUE(o) << error.toStdString();
    // Only --ac was given, so the three empty places come from the arranging step.
    EXPECT_EQ(o->moduleArguments, QStringList({"", "", "", "AC"}));
    EXPECT_EQ(o->modulePath, "/m.so");
    // User and password are passed in separately, so the "demo" expected below comes from this
    // call and not from the file named by --password-file. The quotes around the filter must
    // arrive unchanged.
    const std::array<QString, 9> nine = BuildLoadArguments(*o, "DEMO", "demo");
    const std::array<QString, 9> expected = {"zel-host",    "SOCKET",        "datum",
                                             "h:9",         "DEMO",          "demo",
                                             "2DSSSSSNNNN", "\"AND X = 1\"", "3.1;2027-01-01"};
    EXPECT_EQ(nine, expected);
}

TEST(HostOptions, RefusedCommandLines) {
    struct Case {
        const char* name;
        Args args;
        const char* message;
    };
    const Case cases[] = {
        {"password in clear", {"zel-host", "--password", "demo"}, "no se escribe en la línea de órdenes"},
        {"module arguments after the options",
         {"zel-host", "--user", "U", "AC"},
         "van antes de las opciones"},
        {"more than four module arguments", {"zel-host", "a", "b", "c", "d", "e"}, "Sobran argumentos"},
        {"unknown option", {"zel-host", "--nada"}, "nada"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(ParseHostOptions(Q(c.args), "/bin", &error));
        // The messages hold accented letters, so the expected fragment is decoded as UTF-8 before
        // comparing.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
    // Help also returns no options. The flag tells it from a refused line, and the help text
    // travels in the error string.
    QString error;
    bool help = false;
    EXPECT_FALSE(ParseHostOptions({"zel-host", "--help"}, "/bin", &error, &help));
    EXPECT_TRUE(help);
    EXPECT_TRUE(error.contains("--password-file"));
    // The space after the name matters: without it the search would also match --password-file,
    // which the help does offer.
    EXPECT_FALSE(error.contains("--password ")) << "the refused option is not offered";
}

TEST(HostOptions, PasswordFile) {
    QTemporaryDir dir;
    // The file closes when f goes out of scope on return, so its bytes are on disk before
    // ReadPasswordFile opens it. Case names double as file names and must stay unique and free of
    // slashes.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    struct Case {
        const char* name;
        QByteArray content;
        // Only the first line counts, without its CR or LF: "demo\n" gives "demo", while blanks
        // are kept. An empty first line is refused even when a second one has text.
        const char* password; // nullptr: refused
    };
    const Case cases[] = {
        {"plain", "demo", "demo"},
        {"line break", "demo\n", "demo"},
        {"CR LF and more lines", "clave ñ\r\notra\n", "clave ñ"},
        {"blanks are part of it", " a b ", " a b "},
        {"empty", "", nullptr},
        {"empty first line", "\nsecond", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString password, error;
        const bool ok = ReadPasswordFile(write(c.name, c.content), &password, &error);
        EXPECT_EQ(ok, c.password != nullptr) << error.toStdString();
        if (c.password)
            EXPECT_EQ(password, QString::fromUtf8(c.password));
        else
            EXPECT_TRUE(error.contains("no tiene ninguna contraseña"));
    }
    // A file that cannot be read gives a different message from one without a password.
    QString password, error;
    EXPECT_FALSE(ReadPasswordFile(dir.filePath("missing"), &password, &error));
    EXPECT_TRUE(error.startsWith("No se pudo leer el archivo de contraseña"));
}

} // namespace
