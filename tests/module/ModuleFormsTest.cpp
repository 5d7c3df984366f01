/*
 * Checks how a list of creation steps becomes a set of live module objects and how that set is
 * taken down again. The steps used here write "+name" when they make an object and "-name" when it
 * is destroyed, so one string list shows the order of both. TModuleObjects runs the steps in
 * sequence, finds objects by class name, and frees them in reverse, also after a step that throws
 * or when an object was already deleted elsewhere.
 */
#include "module/ModuleForms.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A step whose object writes its creation and destruction into `log`.
TCreationStep Step(const QString& name, QStringList& log, bool form = false, bool main = false) {
    // The name is copied into the lambdas but the log is held by reference, and the destroyed
    // signal still writes to it. Declare the log before the TModuleObjects, so that it outlives
    // the objects.
    return {name,
            [name, &log, form]() -> QObject* {
                QObject* o = form ? static_cast<QObject*>(new QWidget) : new QObject;
                log << "+" + name;
                QObject::connect(o, &QObject::destroyed, [name, &log] { log << "-" + name; });
                return o;
            },
            main};
}

TEST(ModuleForms, TheModuleCreatesItsClassesInOrder) {
    QStringList names;
    for (const TCreationStep& s : ModuleCreationSteps())
        names << s.className;
    // The order matters beyond creation, because freeing runs through it backwards.
    EXPECT_EQ(names, QStringList({"TDtmGnLibre", "TDtmGnArbol", "TDtmNmEncar", "TFrmNmEncar", "TFrmFunciones",
                                  "TCaptura"}));
}

TEST(ModuleForms, CreatesInOrderAndFreesInReverse) {
    QStringList log;
    TModuleObjects objects;
    objects.Create({Step("TA", log),
                    {QStringLiteral("TMissing"), {}},
                    Step("TB", log),
                    Step("TMain", log, true, true),
                    Step("TC", log, true)});
    // TMissing has no creation function: it is passed over without an error and gets no entry in
    // Names either.
    EXPECT_EQ(log, QStringList({"+TA", "+TB", "+TMain", "+TC"}));
    EXPECT_EQ(objects.Names(), QStringList({"TA", "TB", "TMain", "TC"}));
    ASSERT_NE(objects.MainForm(), nullptr);
    // The object name is the class name without its leading T, while Find takes the class name and
    // ignores case, so "tb" finds TB.
    EXPECT_EQ(objects.MainForm()->objectName(), "Main");
    EXPECT_EQ(objects.Find("tb")->objectName(), "B");
    EXPECT_EQ(objects.Find("TMissing"), nullptr);

    // A second create while the objects live does nothing.
    objects.Create({Step("TX", log)});
    // Still the four creations from before; TX was never made.
    EXPECT_EQ(log.size(), 4);

    log.clear();
    objects.Free();
    EXPECT_EQ(log, QStringList({"-TC", "-TMain", "-TB", "-TA"}));
    EXPECT_FALSE(objects.IsCreated());
    EXPECT_EQ(objects.MainForm(), nullptr);
    objects.Free();
    // The second Free finds nothing left, so the log keeps its four destructions.
    EXPECT_EQ(log.size(), 4);
}

TEST(ModuleForms, AFailingStepFreesWhatWasMade) {
    QStringList log;
    TModuleObjects objects;
    const TCreationStep failing{QStringLiteral("TBroken"),
                                []() -> QObject* { throw std::runtime_error("no"); }};
    // The exception reaches the caller only after TB and TA are freed, and TC, which follows the
    // failing step, is never made.
    EXPECT_THROW(objects.Create({Step("TA", log), Step("TB", log, true), failing, Step("TC", log)}),
                 std::runtime_error);
    EXPECT_EQ(log, QStringList({"+TA", "+TB", "-TB", "-TA"}));
    EXPECT_FALSE(objects.IsCreated());
}

TEST(ModuleForms, ObjectsDestroyedElsewhereArePassedOver) {
    QStringList log;
    TModuleObjects objects;
    objects.Create({Step("TA", log), Step("TMain", log, true, true)});
    delete objects.MainForm();
    EXPECT_EQ(objects.MainForm(), nullptr);
    objects.Free();
    // "-TMain" appears once, from the delete above; Free then goes on to TA.
    EXPECT_EQ(log, QStringList({"+TA", "+TMain", "-TMain", "-TA"}));
}

TEST(ModuleForms, PlaceholderMainFormSaysItIsLoading) {
    std::unique_ptr<QWidget> form(CreatePlaceholderMainForm());
    EXPECT_EQ(form->objectName(), "FrmNmEncar");
    auto* label = form->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(QStringLiteral("cargando sus formas")));
}

} // namespace
