// The host's loader and window against the real module library and against libraries that are
// not the module.

#include "host/ModuleLoader.h"
#include "host/HostWindow.h"
#include "support/ServerFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString BuildDir() {
    const QString dir = qEnvironmentVariable("ZEL_BUILD_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : dir;
}

QString ModulePath() {
    return BuildDir() + QStringLiteral("/lib/libZelNmEncar.so");
}

// Collects what the host would show the user. The reporter captures this object's address, so it
// must be declared before the loader or window that uses it and outlive them.
struct Reported {
    QStringList texts;
    THostReporter reporter() {
        return [this](const QString& title, const QString& text) {
            EXPECT_EQ(title, "Zel");
            texts << text;
        };
    }
};

// The default port serves the test that never gets as far as connecting; tests with a server pass
// its real port.
std::array<QString, 9> Arguments(quint16 port = 47110) {
    return {"zel-host",
            "DCOM",
            "",
            QStringLiteral("127.0.0.1:%1").arg(port),
            "DEMO",
            "demo",
            "1CSSSSSSSSS",
            "",
            "1.0;2026-12-27"};
}

TEST(ModuleLoader, MissingLibraryIsReported) {
    Reported r;
    TModuleLoader loader(r.reporter());
    EXPECT_FALSE(loader.Load("/nonexistent/libZelNmEncar.so"));
    ASSERT_EQ(r.texts.size(), 1);
    EXPECT_EQ(r.texts.front(), "No se encontró la librería del módulo:\n/nonexistent/libZelNmEncar.so");
    EXPECT_FALSE(loader.IsLoaded());
    // A failed load leaves the loader empty: Start then returns 0 and reports once more, and the
    // Stop below must cope with nothing having been started.
    EXPECT_EQ(loader.Start(Arguments()), 0u);
    EXPECT_EQ(r.texts.last(), "No hay ninguna librería del módulo cargada.");
    loader.Stop();
}

TEST(ModuleLoader, FileThatIsNoLibraryIsReported) {
    QTemporaryDir dir;
    QFile f(dir.filePath("libZelNmEncar.so"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    // Closing flushes the text, so the loader meets a file with content that is no library, not an
    // empty one.
    f.close();
    Reported r;
    TModuleLoader loader(r.reporter());
    EXPECT_FALSE(loader.Load(f.fileName()));
    ASSERT_EQ(r.texts.size(), 1);
    // Only the start is compared; what follows the line break is the detail of the failure.
    EXPECT_TRUE(
        r.texts.front().startsWith("No se pudo cargar la librería del módulo " + f.fileName() + ":\n"))
        << r.texts.front().toStdString();
}

TEST(ModuleLoader, LibraryWithoutTheExportsIsReported) {
    // The error library is a real library of the suite, but not the module.
    const QString other = BuildDir() + QStringLiteral("/lib/libZelError.so");
    ASSERT_TRUE(QFile::exists(other));
    Reported r;
    TModuleLoader loader(r.reporter());
    EXPECT_FALSE(loader.Load(other));
    ASSERT_EQ(r.texts.size(), 1);
    // The missing functions are gathered into one report instead of one message each.
    EXPECT_EQ(r.texts.front(), "La librería " + other +
                                   " no es el módulo: le faltan las funciones ZelLoadDllW, ZelUnLoadDll, "
                                   "CambiarTamano, CambiarAltura.");
    EXPECT_FALSE(loader.IsLoaded());
}

TEST(HostWindow, EmbedsResizesAndClosesTheModule) {
    // The module's session starts when its form shows: it needs the server.
    ServerFixture server;
    Reported r;
    TModuleLoader loader(r.reporter());
    ASSERT_TRUE(loader.Load(ModulePath())) << r.texts.join('\n').toStdString();
    THostWindow window(loader, r.reporter());
    window.resize(900, 700);
    window.show();
    // Lets the window take its real size, so that the module is fitted to a laid-out frame.
    QCoreApplication::processEvents();

    ASSERT_TRUE(window.OpenModule(Arguments(server.Port()))) << r.texts.join('\n').toStdString();
    // QPointer turns null when the widget is destroyed, so the checks after closing can tell that
    // it was freed without touching a dangling pointer.
    QPointer<QWidget> form = window.ModuleWidget();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->objectName(), "FrmNmEncar");
    EXPECT_EQ(form->parentWidget(), window.Frame());
    EXPECT_FALSE(form->isWindow());
    EXPECT_TRUE(form->isVisible());
    const QSize frame = window.Frame()->size();
    // The module's limit is the frame less 2 in width and 18 in height: a frame of 880 by 600
    // would give 878 by 582. The form fills that limit.
    EXPECT_EQ(form->maximumSize(), QSize(frame.width() - 2, frame.height() - 18));
    EXPECT_EQ(form->size(), form->maximumSize());

    // Taller and wider, then only taller: the limits follow the frame.
    window.resize(1000, 760);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->maximumSize(), window.Frame()->size() - QSize(2, 18));
    // The width stays at 1000 and only the height grows, so the limits must follow even when one
    // dimension is unchanged.
    window.resize(1000, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->maximumSize(), window.Frame()->size() - QSize(2, 18));
    EXPECT_EQ(form->size(), form->maximumSize());

    // A second open keeps the module that is open.
    EXPECT_TRUE(window.OpenModule(Arguments(server.Port())));
    EXPECT_EQ(window.ModuleWidget(), form.data());

    window.CloseModule();
    // No events are processed between the close and this check, so the form must be freed by the
    // time CloseModule returns.
    EXPECT_FALSE(form) << "closing the module frees its window";
    EXPECT_FALSE(loader.IsStarted());
    EXPECT_EQ(window.ModuleWidget(), nullptr);
    // Closing again with no module open must change nothing and report nothing; the final check on
    // r.texts covers it.
    window.CloseModule();

    // The module opens again in the same window, and closing the window stops it.
    ASSERT_TRUE(window.OpenModule(Arguments(server.Port())));
    form = window.ModuleWidget();
    // Closing the window has to stop the module within the call, with no CloseModule before it.
    window.close();
    EXPECT_FALSE(form);
    EXPECT_FALSE(loader.IsStarted());
    EXPECT_TRUE(r.texts.isEmpty()) << r.texts.join('\n').toStdString();
}

} // namespace
