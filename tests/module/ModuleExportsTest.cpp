// The library's exports as a host uses them: dlopen of the built library, then the C functions.

#include "module/ModuleExports.h"

#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The build tree's root: ZEL_BUILD_DIR when it is set and not empty, otherwise the directory above
// the test executable's own. The library is then expected in its lib subdirectory.
QString BuildDir() {
    const QString dir = qEnvironmentVariable("ZEL_BUILD_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : dir;
}

// Messages the library logs, while a test listens.
QStringList* gLogged = nullptr;
// Qt takes a plain function as message handler, so the running test's list is reached through
// gLogged. While that is null a message is dropped.
void Collect(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (gLogged)
        *gLogged << text;
}

// Loads the library once for the suite and resolves its exports again for each test. Each test
// ends with an unload, so the next one starts without a main form.
class ModuleExports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QByteArray path = (BuildDir() + QStringLiteral("/lib/libZelNmEncar.so")).toLocal8Bit();
        // RTLD_NOW binds every undefined function at once, so a missing dependency shows up here
        // with dlerror's text instead of at a later call. RTLD_LOCAL keeps the library's symbols
        // out of the global scope, which leaves dlsym on this handle as the way to them.
        handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    // The library stays loaded: the process's Qt keeps pointers into it.

    void SetUp() override {
        // A failed dlopen leaves the handle null. The skip returns before the message handler is
        // installed, and since TearDown still runs after a skip, it makes the same check before it
        // calls unload.
        if (!handle)
            GTEST_SKIP() << "library not loaded";
        load = Find<TZelLoadDll>("ZelLoadDll");
        loadW = Find<TZelLoadDllW>("ZelLoadDllW");
        unload = Find<TZelUnLoadDll>("ZelUnLoadDll");
        tamano = Find<TCambiarTamano>("CambiarTamano");
        tamanoW = Find<TCambiarTamanoW>("CambiarTamanoW");
        altura = Find<TCambiarAltura>("CambiarAltura");
        formCreate = Find<TPFormCreate>("PFormCreate");
        previous = qInstallMessageHandler(Collect);
        gLogged = &logged;
    }
    void TearDown() override {
        if (!handle)
            return;
        // The unload comes first so that its messages are still collected. The pointer is cleared
        // before the handler goes back because the list it points to dies with this fixture.
        unload();
        gLogged = nullptr;
        qInstallMessageHandler(previous);
    }

    // Uses EXPECT because GoogleTest's ASSERT macros only compile in functions returning void. A
    // missing export is reported by name and comes back as null.
    template <class T> static T Find(const char* name) {
        void* f = dlsym(handle, name);
        EXPECT_NE(f, nullptr) << name;
        return reinterpret_cast<T>(f);
    }

    // Loads through the UTF-16 export and turns the returned window id into the widget.
    // QWidget::find only knows widgets of this process's Qt, so a result also shows that library
    // and test share one Qt.
    QWidget* LoadW(const char16_t* filter = u"") {
        const quintptr wid = loadW(u"x", u"DCOM", u"", u"127.0.0.1:47110", u"DEMO", u"demo", u"1CSSSSSSSSS",
                                   filter, u"1.0;2026-12-27");
        EXPECT_NE(wid, 0u);
        return wid ? QWidget::find(WId(wid)) : nullptr;
    }

    static inline void* handle = nullptr;
    TZelLoadDll load = nullptr;
    TZelLoadDllW loadW = nullptr;
    TZelUnLoadDll unload = nullptr;
    TCambiarTamano tamano = nullptr;
    TCambiarTamanoW tamanoW = nullptr;
    TCambiarAltura altura = nullptr;
    TPFormCreate formCreate = nullptr;
    QtMessageHandler previous = nullptr;
    QStringList logged;
};

TEST_F(ModuleExports, UnloadWithoutLoadAndResizeWithoutFormAreHarmless) {
    unload();
    unload();
    tamano(600, 800);
    altura(400);
    // The text is valid, so the answer is 0 even though there is no form to resize.
    EXPECT_EQ(tamanoW(u"600", u"800"), 0);
}

TEST_F(ModuleExports, LoadResizeAndUnload) {
    // QPointer turns null when the widget is destroyed, which is how the test sees that the unload
    // really freed the form.
    QPointer<QWidget> form = LoadW(u"\"AND COD_EMPL = 5\"");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->objectName(), "FrmNmEncar");
    EXPECT_TRUE(form->isWindow());

    tamano(600, 800);
    // The height comes first, then the width. The frame margins are taken off both: 800 - 2 = 798
    // wide and 600 - 18 = 582 high.
    EXPECT_EQ(form->maximumSize(), QSize(798, 582));
    altura(500);
    // Only the height changes, 500 - 18 = 482; the width stays at the 798 of the call before.
    EXPECT_EQ(form->maximumSize(), QSize(798, 482));
    EXPECT_EQ(tamanoW(u" 700", u"900"), 0);
    // The leading blank in the height is accepted: 900 - 2 = 898 and 700 - 18 = 682.
    EXPECT_EQ(form->maximumSize(), QSize(898, 682));
    // Sizes below the frame margins limit the form to nothing rather than to a negative size.
    tamano(10, 1);
    // 1 - 2 and 10 - 18 are both negative, and each is raised to 0.
    EXPECT_EQ(form->maximumSize(), QSize(0, 0));

    unload();
    EXPECT_FALSE(form) << "the unload frees the main form";
    unload();
    EXPECT_FALSE(form);
}

TEST_F(ModuleExports, BadSizeTextIsRefusedAndReported) {
    QPointer<QWidget> form = LoadW();
    ASSERT_TRUE(form);
    tamano(600, 800);
    // Letters, a number with a letter behind it, empty text, null pointers and a number too large
    // for 32 bits. One bad value refuses the whole call, even where the other is a good 800.
    for (auto [alto, ancho] : {std::pair<const char16_t*, const char16_t*>{u"abc", u"800"},
                               {u"600", u"12x"},
                               {u"", u"800"},
                               {nullptr, nullptr},
                               {u"99999999999", u"800"}}) {
        logged.clear();
        EXPECT_EQ(tamanoW(alto, ancho), 1);
        EXPECT_EQ(form->maximumSize(), QSize(798, 582)) << "nothing changes";
        // Keeps only the messages that begin with the function's name, so other log lines don't
        // disturb the count of exactly one report per call.
        const QStringList reports = logged.filter(QRegularExpression(QStringLiteral("^CambiarTamanoW: ")));
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports.front().contains(QStringLiteral("no es un valor entero válido")))
            << reports.front().toStdString();
    }
    logged.clear();
    tamanoW(u"abc", u"1");
    EXPECT_TRUE(
        logged.join(u'\n').contains(QStringLiteral("CambiarTamanoW: 'abc' no es un valor entero válido")));
}

TEST_F(ModuleExports, SecondLoadKeepsTheRunningSession) {
    QPointer<QWidget> first = LoadW();
    ASSERT_TRUE(first);
    const quintptr again = load("x", "DCOM", "", "h:1", "OTRO", "", "1CSSSSSSSSS", "", "2.0");
    // The second load answers with the running form's window id, although its server and user
    // differ, and leaves a message in the log.
    EXPECT_EQ(again, quintptr(first->winId()));
    EXPECT_FALSE(logged.isEmpty());
    unload();
    EXPECT_FALSE(first);
    // After the unload a new load starts a new main form, also through the UTF-8 form.
    const quintptr wid = load("x", "DCOM", nullptr, "h:1", "DEMO", "demo", "1CSSSSSSSSS", "  ", "2.0");
    ASSERT_NE(wid, 0u);
    QWidget* second = QWidget::find(WId(wid));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName(), "FrmNmEncar");
}

TEST_F(ModuleExports, ServerIdentities) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"getServerGuidNet", "{352BF8CF-5981-4E2C-9BAD-4CCAC93E56E8}"},
        {"getServerNameNet", "QNmEncarBD.QNmEncar"},
        {"getServerPublicT", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto narrow = Find<TGetServerText>(c.name);
        // Each identity has a UTF-8 export and a UTF-16 one, whose name is the same with a "W"
        // added.
        auto wide = Find<TGetServerTextW>((std::string(c.name) + "W").c_str());
        const char* out = nullptr;
        const char* answered = narrow(&out);
        // Compares addresses, not text: the output argument and the return value must be the same
        // pointer.
        EXPECT_EQ(out, answered);
        const char16_t* outW = nullptr;
        const char16_t* answeredW = wide(&outW);
        EXPECT_EQ(outW, answeredW);
        EXPECT_EQ(QString::fromUtf16(answeredW), QString::fromUtf8(answered));
        // The address also has to match the first call's, so the text must stay in place between
        // calls.
        EXPECT_EQ(narrow(nullptr), answered) << "a null output argument is allowed";
        // Without an expected text only the shape is checked: exactly 16 lowercase hexadecimal
        // digits.
        if (c.expected)
            EXPECT_STREQ(answered, c.expected);
        else
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$"))
                            .match(QString::fromUtf8(answered))
                            .hasMatch());
    }
}

TEST_F(ModuleExports, BareMasterFormIsOwnedByTheHostWindow) {
    QMainWindow host;
    host.show();
    QPointer<QWidget> owned = QWidget::find(WId(formCreate(quintptr(host.winId()))));
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->objectName(), "frmFormaMaestro");
    EXPECT_EQ(owned->parentWidget(), &host);
    // A window of its own despite having a parent: the host owns it but does not embed it.
    EXPECT_TRUE(owned->isWindow());
    QPointer<QWidget> alone = QWidget::find(WId(formCreate(0)));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->parentWidget(), nullptr);
    // Frees the form owned by the host as well as the one without a parent, while the host window
    // is still alive.
    unload();
    EXPECT_FALSE(owned);
    EXPECT_FALSE(alone);
}

} // namespace
