// The error library as the module's exception handler uses it: loaded by file name, its export
// called with the kind letter of the exception.

#include "suite/ZelError/ZelError.h"

#include "platform/core/Library.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// An empty ZEL_BUILD_DIR counts as unset; the build directory is then taken to be the parent of
// the one holding the test program.
QString BuildDir() {
    const QString dir = qEnvironmentVariable("ZEL_BUILD_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : dir;
}

// Gives each test the library's export and a log path in a temporary directory of its own, so
// lines from one test never reach another.
class ZelError : public ::testing::Test {
protected:
    void SetUp() override {
        const QByteArray path = (BuildDir() + QStringLiteral("/lib/libZelError.so")).toLocal8Bit();
        // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here
        // with a dlerror text and not in the middle of a later call.
        void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        show = reinterpret_cast<TPGnMostrarError>(dlsym(handle, "PGnMostrarError"));
        ASSERT_NE(show, nullptr);
        log = dir.filePath("errores.log");
        qputenv("ZEL_ERROR_LOG", log.toLocal8Bit());
    }
    // The variable belongs to the whole process and would otherwise stay set for the tests that
    // follow.
    void TearDown() override { qunsetenv("ZEL_ERROR_LOG"); }

    // A log that cannot be opened, such as one never written, gives an empty list. Since each line
    // ends in a break, "a\nb\n" splits into "a", "b" and "", and the last piece is taken off after
    // checking that it is empty.
    QStringList Lines() const {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        EXPECT_EQ(lines.takeLast(), "") << "every line ends with a line break";
        return lines;
    }

    QTemporaryDir dir;
    QString log;
    TPGnMostrarError show = nullptr;
};

TEST_F(ZelError, EachCallAppendsOneLineWithItsKind) {
    struct Case {
        char kind;
        int code;
        const char16_t* title;
        const char16_t* text;
        const char* line;
    };
    // Fields are kind, code, title and text, parted by tabs. Carriage returns, tabs and
    // backslashes inside a text are written as escapes, or they would break the one line per call.
    // Null title and text give empty fields.
    const Case cases[] = {
        {'D', 0, u"Encargos", u"QryNmEncar: clave duplicada", "D\t0\tEncargos\tQryNmEncar: clave duplicada"},
        {'C', 0, u"Encargos", u"'abc' no es un valor entero válido",
         "C\t0\tEncargos\t'abc' no es un valor entero válido"},
        {'R', 7, u"Encargos", u"Sin recursos", "R\t7\tEncargos\tSin recursos"},
        {'X', 0, u"Encargos", u"Línea uno\rLínea\tdos \\ fin",
         "X\t0\tEncargos\tLínea uno\\rLínea\\tdos \\\\ fin"},
        {'G', 0, nullptr, nullptr, "G\t0\t\t"},
    };
    for (const Case& c : cases)
        show(0, c.title, c.kind, c.code, c.text);
    const QStringList lines = Lines();
    // Stops the test on a wrong count, because the loop below indexes the lines by case.
    ASSERT_EQ(lines.size(), int(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].kind);
        EXPECT_EQ(lines[int(i)], QString::fromUtf8(cases[i].line));
    }
}

TEST_F(ZelError, OffscreenWithoutLogDoesNotWait) {
    // Undoes what SetUp set, so the message has to go to standard error and the call has to return
    // by itself.
    qunsetenv("ZEL_ERROR_LOG");
    testing::internal::CaptureStderr();
    show(0, u"Encargos", 'D', 0, u"sin conexión");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error de base de datos"), std::string::npos) << err;
    EXPECT_NE(err.find("sin conexión"), std::string::npos) << err;
    // The fixture still knows the path, so this shows that no log was written there.
    EXPECT_TRUE(Lines().isEmpty());
}

// The name the module's exception handler uses reaches the same library.
TEST_F(ZelError, FoundByItsSuiteName) {
    HMODULE library = LoadLibrary(QStringLiteral("ZelError.dll"));
    ASSERT_NE(library, nullptr) << LibraryErrorText().toStdString();
    auto byName = GetProcAddress<TPGnMostrarError>(library, "PGnMostrarError");
    ASSERT_NE(byName, nullptr);
    byName(0, u"Encargos", 'X', 0, u"desde el nombre de la suite");
    // The library found by this name reads the same environment variable, so its line lands in the
    // fixture's log.
    EXPECT_EQ(Lines(), QStringList({"X\t0\tEncargos\tdesde el nombre de la suite"}));
}

} // namespace
