/*
 * Checks the application layer of the user interface: where exceptions end up, when modal hooks
 * fire, and how hints, timers, cursors and forms behave. Handlers that throw are run through
 * Guarded, Connect or a control's own events, and the tests read what arrived from
 * CaughtExceptions or from the scripted dialogs. Those dialogs answer message boxes and modal
 * forms, so no test waits for a user. The application object is shared between tests, and those
 * that assign its hooks directly hold an ApplicationHooksGuard meanwhile.
 */
#include "UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "support/ScriptedDialogs.h"

#include <QEnterEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

struct Receiver : QObject {
    void Fail(const QString& name) { throw EDatabaseError("miembro " + name); }
};

// When `reachesHook` is false the class name and message are not compared, and the test checks
// instead that nothing was recorded.
struct RoutingCase {
    const char* name;
    std::function<void()> raise;
    bool reachesHook;
    const char* className;
    const char* message;
};

} // namespace

TEST(ApplicationTest, HandleExceptionRoutesByKind) {
    // Aborts, subclasses included, end silently. The platform's own exceptions pass with their
    // class, while foreign C++ ones are translated first: bad_alloc gets a class and text of its
    // own, and other standard exceptions become a plain Exception carrying what().
    const RoutingCase cases[] = {
        {"silent abort ends there", [] { Abort(); }, false, "", ""},
        {"an abort subclass too", [] { throw EAbort("x"); }, false, "", ""},
        {"Exception keeps its class", [] { throw EDatabaseError("Registro bloqueado"); }, true,
         "EDatabaseError", "Registro bloqueado"},
        {"conversion error", [] { throw EConvertError("'x' no es un número"); }, true, "EConvertError",
         "'x' no es un número"},
        {"bad_alloc becomes EOutOfMemory", [] { throw std::bad_alloc(); }, true, "EOutOfMemory",
         "Memoria insuficiente"},
        {"std::exception becomes Exception with what()", [] { throw std::runtime_error("disco lleno"); },
         true, "Exception", "disco lleno"},
    };
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledScriptedDialogs dialogs;
        CaughtExceptions caught;
        // Guarded returns false whenever the function threw, even for an abort that nobody gets to
        // see.
        EXPECT_FALSE(Guarded(c.raise));
        // An assertion that stops the test, because the lines below index the first item.
        ASSERT_EQ(caught.items.size(), c.reachesHook ? 1u : 0u);
        if (c.reachesHook) {
            EXPECT_EQ(caught.items[0].className, QString::fromLatin1(c.className));
            // Messages contain accented letters such as the ú in "número", stored here as several
            // bytes, so they need UTF-8 decoding. The class names are plain ASCII.
            EXPECT_EQ(caught.items[0].message, QString::fromUtf8(c.message));
        }
        EXPECT_EQ(dialogs.Count(), 0) << "the hook alone decides what is shown";
    }
}

TEST(ApplicationTest, WithoutHookTheErrorIsShownInABoxAndAFailingHookToo) {
    InstalledScriptedDialogs dialogs;
    ApplicationHooksGuard guard;
    Application().SetTitle("Encargos");
    // With no hook installed the error falls back to a message box, captioned with the
    // application's title.
    Application().OnException = nullptr;
    EXPECT_FALSE(Guarded([] { throw EDatabaseError("Falta el código\rdel empleado"); }));
    ASSERT_EQ(dialogs.Count(), 1);
    EXPECT_EQ(dialogs.Last().kind, ScriptedDialogs::Kind::MessageBox);
    EXPECT_EQ(dialogs.Last().caption, "Encargos");
    EXPECT_EQ(dialogs.Last().text, "Falta el código\rdel empleado");
    EXPECT_EQ(dialogs.Last().flags, unsigned(MB_OK | MB_ICONERROR));

    // A hook that fails shows its own error; a hook that aborts shows nothing.
    Application().OnException = [](const Exception&) { throw EInOutError("No se pudo cargar la librería"); };
    // The box shows the hook's own error and the text "original" is lost: one failure gives one
    // box, not two.
    Guarded([] { throw Exception("original"); });
    ASSERT_EQ(dialogs.Count(), 2);
    EXPECT_EQ(dialogs.Last().text, "No se pudo cargar la librería");
    Application().OnException = [](const Exception&) { Abort(); };
    // The count stays at 2 because an abort inside the hook silences the original error as well.
    Guarded([] { throw Exception("original"); });
    EXPECT_EQ(dialogs.Count(), 2);
}

TEST(ApplicationTest, ExceptionsInSlotsAndEventsReachTheHookAndNeverTheEventLoop) {
    InstalledScriptedDialogs dialogs;
    CaughtExceptions caught;

    // Slots connected through Connect, with fewer arguments than the signal has and with all.
    QObject sender;
    Connect(&sender, &QObject::objectNameChanged, &sender, [] { throw EDatabaseError("desde un slot"); });
    Connect(&sender, &QObject::objectNameChanged, &sender,
            [](const QString& name) { throw Exception(name); });
    Receiver receiver;
    Connect(&sender, &QObject::objectNameChanged, &receiver, &Receiver::Fail);
    // Runs the three connected slots within this call, in the order of connection. The first one
    // throws, yet the other two must still run, which gives items 0 to 2.
    sender.setObjectName("nombre nuevo");

    // Buttons, menu items and timers run their OnClick/OnTimer guarded.
    TSpeedButton button(nullptr, "spbReporte");
    button.OnClick = [](QObject* s) { throw Exception("click de " + s->objectName()); };
    button.click();
    TMenuItem item(nullptr, "Imprimir1", "&Imprimir");
    // This abort is swallowed and adds nothing to the list. Three slots, one click and one menu
    // item make the five entries expected below.
    item.OnClick = [](QObject*) { Abort(); };
    item.trigger();
    item.OnClick = [](QObject* s) { throw EConvertError(static_cast<TMenuItem*>(s)->Caption()); };
    item.trigger();

    ASSERT_EQ(caught.items.size(), 5u);
    EXPECT_EQ(caught.items[0].message, "desde un slot");
    EXPECT_EQ(caught.items[1].message, "nombre nuevo");
    EXPECT_EQ(caught.items[2].message, "miembro nombre nuevo");
    EXPECT_EQ(caught.items[3].message, "click de spbReporte");
    EXPECT_EQ(caught.items[4].className, "EConvertError");
    EXPECT_EQ(caught.items[4].message, "&Imprimir");

    // A form's event handlers are guarded too.
    TForm form(nullptr, "FrmPrueba");
    form.OnShow = [](QObject*) { throw Exception("al mostrar"); };
    form.show();
    form.hide();
    ASSERT_EQ(caught.items.size(), 6u);
    EXPECT_EQ(caught.items[5].message, "al mostrar");
}

TEST(ApplicationTest, ChainedOnClickKeepsThePreviousHandler) {
    CaughtExceptions caught;
    TSpeedButton button(nullptr, "spbPreview");
    QStringList calls;
    button.OnClick = [&](QObject*) { calls << "descendant"; };
    // Takes a copy of the first handler, since assigning OnClick replaces it.
    TNotifyEvent kept = button.OnClick;
    // `kept` is captured by value inside the new handler. Calling button.OnClick there instead
    // would call the new handler itself without end.
    button.OnClick = [&, kept](QObject* s) {
        calls << "master";
        kept(s);
    };
    button.click();
    EXPECT_EQ(calls, QStringList({"master", "descendant"}));
    EXPECT_TRUE(caught.items.empty());
}

TEST(ApplicationTest, ModalBeginAndEndFramePerOutermostDialog) {
    InstalledScriptedDialogs dialogs;
    ApplicationHooksGuard guard;
    QStringList events;
    Application().OnModalBegin = [&](QObject*) { events << "begin"; };
    Application().OnModalEnd = [&](QObject*) { events << "end"; };
    ShowMessage("uno");
    // A message shown from inside a modal form does not begin again.
    TForm form(nullptr, "FrmModal");
    // The callback runs while the form counts as modal, so its message box is the inner level. The
    // first ShowMessage and the form each give one begin and end pair, and the inner box gives
    // none.
    dialogs.QueueModal(mrOk, [](QDialog*) { ShowMessage("dentro"); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(events, QStringList({"begin", "end", "begin", "end"}));
    EXPECT_EQ(Application().ModalLevel(), 0);
}

TEST(ApplicationTest, HintChangesReachTheHintHook) {
    ApplicationHooksGuard guard;
    QStringList hints;
    Application().OnHint = [&](QObject*) { hints << Application().Hint(); };
    Application().SetHint("Imprimir|Imprime el informe");
    Application().SetHint("Imprimir|Imprime el informe"); // unchanged: no call
    Application().SetHint({});
    EXPECT_EQ(hints, QStringList({"Imprimir|Imprime el informe", ""}));
    // The bar separates short from long hint. Without a bar the whole text serves as the long one.
    EXPECT_EQ(GetLongHint("Imprimir|Imprime el informe"), "Imprime el informe");
    EXPECT_EQ(GetShortHint("Imprimir|Imprime el informe"), "Imprimir");
    EXPECT_EQ(GetLongHint("Solo"), "Solo");

    TSpeedButton b(nullptr, "b");
    b.SetHint("Corto|Largo");
    EXPECT_EQ(b.toolTip(), "Corto");
    EXPECT_EQ(b.Hint(), "Corto|Largo");

    // The mouse over a control puts its long hint into the application's hint.
    InstallUiHooks();
    // Discards the entries of the first part, so that only those caused by the mouse remain.
    hints.clear();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&b, &enter);
    // Leaving the control clears the application's hint, which reaches the hook as the second,
    // empty entry.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &leave);
    EXPECT_EQ(hints, QStringList({"Largo", ""}));
}

TEST(ApplicationTest, TimerTicksThroughItsSlotAndWaitCursorRestores) {
    CaughtExceptions caught;
    TTimer timer(nullptr, "Timer1");
    // Kept off until the handler and the interval are set.
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Active());
    int ticks = 0;
    QEventLoop loop;
    timer.OnTimer = [&](QObject*) {
        // The loop is told to quit before the throw, since nothing after the throw would run. The
        // exception must reach the hook without passing through exec().
        if (++ticks == 2) {
            loop.quit();
            throw Exception("tic");
        }
    };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Active());
    // A way out if the timer does not tick: the loop ends after five seconds and the tick count
    // below fails, instead of the test hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    timer.SetEnabled(false);
    EXPECT_EQ(ticks, 2);
    ASSERT_EQ(caught.items.size(), 1u);
    EXPECT_EQ(caught.items[0].message, "tic");

    EXPECT_EQ(ScreenCursor(), Qt::ArrowCursor);
    {
        TWaitCursor wait;
        EXPECT_EQ(ScreenCursor(), Qt::WaitCursor);
        {
            // Wait cursors nest: when the inner one goes out of scope the outer shape returns, not
            // the arrow.
            TWaitCursor inner(Qt::BusyCursor);
            EXPECT_EQ(ScreenCursor(), Qt::BusyCursor);
        }
        EXPECT_EQ(ScreenCursor(), Qt::WaitCursor);
    }
    EXPECT_EQ(ScreenCursor(), Qt::ArrowCursor);
    // An arrow could also be a leftover override, so this checks that none remains.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ApplicationTest, FormLifecycleAndComponentLookup) {
    CaughtExceptions caught;
    InstalledScriptedDialogs dialogs;
    QStringList events;
    // Created with new because Free() destroys it below; the pointer must not be used after that.
    auto* form = new TForm(nullptr, "FrmNmEncar");
    auto* panel = new TPanel(form, "ScBFrm");
    new TSpeedButton(panel, "SpeedButton1");
    auto* item = new TMenuItem(form, "MnuParametros", "&Parámetros");
    item->Add(new TMenuItem(nullptr, "MnuIGnBrenf", "Bren&Flags"));
    form->OnCreate = [&](QObject*) { events << "create"; };
    form->OnShow = [&](QObject*) { events << "show"; };
    // The event is added before counting, so the first query sees 1 and refuses, and later ones
    // see 2 or more and agree.
    form->OnCloseQuery = [&](QObject*, bool& canClose) {
        events << "closequery";
        canClose = events.count("closequery") > 1;
    };
    form->OnClose = [&](QObject*, TCloseAction& a) {
        events << "close";
        a = TCloseAction::caHide;
    };
    form->OnDestroy = [&](QObject*) { events << "destroy"; };

    // Finds names in any letter case and at any depth: the button sits inside a panel, and the
    // next line finds an item inside a menu.
    EXPECT_EQ(form->FindComponent("speedbutton1"), form->findChild<QObject*>("SpeedButton1"));
    EXPECT_EQ(form->FindComponent("MNUIGNBRENF"), item->Items(0));
    EXPECT_EQ(form->FindComponent("nada"), nullptr);
    EXPECT_TRUE(form->Components().contains(panel));

    // The first close is refused by OnCloseQuery; the form's own OK then closes it.
    dialogs.QueueModal(mrCancel, [](QDialog* d) { static_cast<TForm*>(d)->SetModalResult(mrOk); });
    // The script sets mrOk, the close query refuses it, and the form then ends with the queued
    // mrCancel. That second attempt is accepted, which explains the two "closequery" entries in a
    // row.
    EXPECT_EQ(form->ShowModal(), mrCancel);
    dialogs.QueueModal(mrCancel, [](QDialog* d) { static_cast<TForm*>(d)->SetModalResult(mrOk); });
    EXPECT_EQ(form->ShowModal(), mrOk);
    form->Free();
    // "create" appears once although the form is shown twice, since hiding on close keeps the form
    // alive. "destroy" comes only from Free().
    EXPECT_EQ(events, QStringList({"create", "show", "closequery", "closequery", "close", "show",
                                   "closequery", "close", "destroy"}));
    EXPECT_TRUE(caught.items.empty());
}
