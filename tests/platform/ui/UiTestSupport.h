/*
 * Gives the UI tests their common ground: a ready dataset with its data source, a recorder for
 * errors that reach the application's handler, and helpers that send key and focus events to a
 * widget. Events are delivered directly and handled before the helper returns, so a test can check
 * the outcome on the next line without running an event loop.
 */
#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds this overload by the argument's type and prints a failed comparison as readable
// text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Keeps the application's hooks as a test found them and puts them back.
struct ApplicationHooksGuard {
    // The member initialisers read the hooks when the guard is constructed, so it has to exist
    // before a test changes any of them.
    TExceptionEvent exception = Application().OnException;
    TNotifyEvent hint = Application().OnHint;
    TNotifyEvent modalBegin = Application().OnModalBegin;
    TNotifyEvent modalEnd = Application().OnModalEnd;
    QString title = Application().Title();
    ~ApplicationHooksGuard() {
        Application().OnException = exception;
        Application().OnHint = hint;
        Application().OnModalBegin = modalBegin;
        Application().OnModalEnd = modalEnd;
        Application().SetTitle(title);
    }
};

// Records every exception that reaches the application's handler.
struct CaughtExceptions : ApplicationHooksGuard {
    struct Item {
        QString className;
        QString message;
    };
    std::vector<Item> items;
    CaughtExceptions() {
        // The base class is constructed first and has saved the old handler by now, and its
        // destructor puts that handler back. The lambda holds this object's address, so the object
        // must stay where it is while installed.
        Application().OnException = [this](const Exception& e) {
            items.push_back({QString::fromLatin1(e.ClassName()), e.Message()});
        };
    }
};

// An in-memory dataset: CODIGO integer, NOMBRE text(20), ACTIVO text(1), with rows
// (1, "Ana", "S"), (2, "Beto", "N"), ... as given.
struct People {
    // Parent of the dataset and the data source, which are deleted with it. The two pointers below
    // do not own anything.
    QObject owner;
    TClientDataSet* ds;
    TDataSource* src;

    explicit People(const QStringList& names = {"Ana", "Beto", "Carla"}) {
        ds = new TClientDataSet(&owner);
        ds->setObjectName("cdsPeople");
        ds->FieldDefs().Add("CODIGO", TFieldType::ftInteger);
        ds->FieldDefs().Add("NOMBRE", TFieldType::ftString, 20);
        ds->FieldDefs().Add("ACTIVO", TFieldType::ftString, 1);
        ds->CreateDataSet();
        for (int i = 0; i < names.size(); ++i)
            Add(i + 1, names[i], i % 2 == 0 ? "S" : "N");
        // Adding rows leaves the cursor on the last one; tests rely on starting at record 1.
        ds->First();
        // Connected after the rows are in, so filling them sends nothing through the data source.
        src = new TDataSource(&owner);
        src->setObjectName("dtsPeople");
        src->SetDataSet(ds);
    }
    void Add(int code, const QString& name, const QString& active) {
        // Needs an open dataset. The record is posted at the end, so the dataset is back in browse
        // when the call returns.
        ds->Append();
        ds->FieldByName("CODIGO")->SetAsInteger(code);
        ds->FieldByName("NOMBRE")->SetAsString(name);
        ds->FieldByName("ACTIVO")->SetAsString(active);
        ds->Post();
    }
    TField* F(const char* name) const { return ds->FieldByName(QString::fromLatin1(name)); }
};

inline void SendKey(QWidget* w, int key, const QString& text = {},
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A press and a release go out as a pair, as from a keyboard. The text matters for typing:
    // without it an edit control sees a key but has no character to insert.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(w, &release);
}

inline void TypeText(QWidget* w, const QString& text) {
    // Qt's key codes of Latin letters and digits are their upper-case character codes.
    for (QChar c : text)
        SendKey(w, c.toUpper().unicode(), QString(c));
}

inline void FocusIn(QWidget* w) {
    // Only the event is sent; the widget does not become the application's focus widget, so this
    // works on windows that are never shown.
    QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}

// Leaving the control for another one of the form.
inline void FocusOut(QWidget* w) {
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}
