#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// One object that the load function creates: its class name and the function that builds it.
// Forms are made without a parent (the host embeds the main form in its own window); data
// modules are plain QObjects. A step without `create` is skipped (its class is not in the
// module yet).
struct TCreationStep {
    QString className;
    std::function<QObject*()> create;
    bool mainForm = false; // the window whose handle the load function returns
};

// The module's objects in the order the load function creates them: the general library data
// module, the organisation tree data module, the assignment data module, the main form, the
// vacancy picker and the search dialog. The unload frees them in the reverse order.
std::vector<TCreationStep> ModuleCreationSteps();

// The bare master form that PFormCreate makes, owned by `owner` (a separate window; nullptr
// when the host's application window is not one of this process's widgets).
QWidget* CreateMasterForm(QWidget* owner);

// Stand-ins shown until the real forms are part of the module.
QWidget* CreatePlaceholderMainForm();
QWidget* CreatePlaceholderMasterForm(QWidget* owner);

// The objects one load made, kept in creation order.
class TModuleObjects {
public:
    TModuleObjects() = default;
    ~TModuleObjects();
    TModuleObjects(const TModuleObjects&) = delete;
    TModuleObjects& operator=(const TModuleObjects&) = delete;

    // Runs every step in order. When a step fails, what the earlier steps made is freed (in
    // reverse) and the exception passes on. Does nothing when objects already exist.
    void Create(const std::vector<TCreationStep>& steps);
    // Frees in reverse order of creation; a form is closed before it is freed. Objects that
    // someone else already destroyed are passed over. Harmless when nothing was created.
    void Free();

    bool IsCreated() const { return !FMade.empty(); }
    QWidget* MainForm() const { return FMainForm.data(); }
    // The object made by the step of `className` (nullptr when none, or already destroyed).
    QObject* Find(const QString& className) const;
    // Class names of the objects alive, in creation order.
    QStringList Names() const;

private:
    struct TMade {
        QString className;
        QPointer<QObject> object;
    };
    std::vector<TMade> FMade;
    QPointer<QWidget> FMainForm;
};

// The objects of the current load.
TModuleObjects& ModuleObjects();
