/*
 * Checks how labels become links that open a program or a web page with a condition taken from the
 * current record. Formulario supplies the record and the labels, each tied to a field through its
 * buddy edit. The tests register labels with their targets, read the conditions built from keys or
 * from the label's own field, and then click. LanzadorInfo stands in for the real launcher and
 * records what would have been opened.
 */
#include "framework/controls/QInfoAyuda.h"
#include "framework/controls/UTervixDBgrid.h"

#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

// Labels as links: bounds, key conditions, the label's own field and the click.

namespace {

// Registers itself as the launcher for its lifetime and unregisters in the destructor, so no later
// test calls a destroyed object. Returning true reports a successful launch while nothing is
// started.
struct LanzadorInfo : TLanzadorVinculos {
    QStringList programas;
    QList<QStringList> argumentos;
    QStringList direcciones;
    LanzadorInfo() { SetLanzadorVinculos(this); }
    ~LanzadorInfo() override { SetLanzadorVinculos(nullptr); }
    bool IniciarPrograma(const QString& p, const QStringList& a) override {
        programas << p;
        argumentos << a;
        return true;
    }
    bool AbrirDireccion(const QString& d) override {
        direcciones << d;
        return true;
    }
};

// A record with COD_EMPR smallint, COD_EMPL integer, NRO_CONT integer, NOM_EMPL text and
// SEC_CADE smallint; labels whose buddies are edits on it.
struct Formulario {
    // Passed as parent to the dataset, source, edits and labels, so they live as long as the
    // fixture and need no delete.
    QWidget window;
    TClientDataSet* ds;
    TDataSource* src;
    Formulario() {
        ds = new TClientDataSet(&window);
        ds->FieldDefs().Add("COD_EMPR", TFieldType::ftSmallint);
        ds->FieldDefs().Add("COD_EMPL", TFieldType::ftInteger);
        ds->FieldDefs().Add("NRO_CONT", TFieldType::ftInteger);
        ds->FieldDefs().Add("NOM_EMPL", TFieldType::ftString, 30);
        ds->FieldDefs().Add("SEC_CADE", TFieldType::ftSmallint);
        ds->CreateDataSet();
        ds->Append();
        ds->FieldByName("COD_EMPR")->SetAsVariant(Variant(5));
        ds->FieldByName("COD_EMPL")->SetAsVariant(Variant(123));
        ds->FieldByName("NRO_CONT")->SetAsVariant(Variant(4));
        // The blanks around the name are deliberate: the conditions expected below contain 'ana'
        // without them. SEC_CADE gets no value in this record and so starts out null.
        ds->FieldByName("NOM_EMPL")->SetAsString("  ana  ");
        ds->Post();
        src = new TDataSource(&window);
        src->SetDataSet(ds);
    }
    // The label holds no field name of its own for the link to use beyond its texts; the path to
    // the data is label, buddy edit, then the edit's source and field.
    TLabel* Etiqueta(const QString& campo) {
        auto* edit = new TDBEdit(&window);
        edit->SetDataSource(src);
        edit->SetDataField(campo);
        auto* l = new TLabel(&window, "Lbl" + campo, campo);
        l->setBuddy(edit);
        return l;
    }
    void Campo(const char* name, const Variant& v) {
        ds->Edit();
        ds->FieldByName(QString::fromLatin1(name))->SetAsVariant(v);
        ds->Post();
    }
};

// Repeats one target n times, so a test can make the target count differ from the label count.
Variant Destinos(int n, const QString& destino) {
    VariantList l;
    for (int i = 0; i < n; ++i)
        l << Variant(destino);
    return Variant(l);
}

// Sends press and release straight to the widget, so both are handled before this returns. The
// release carries NoButton because by then no button is held down.
void Clic(QWidget* w) {
    const QPointF p(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

TEST(QInfoAyudaTest, BoundsMustMatchAndOldLinksAreRemoved) {
    Formulario f;
    TQInfoAyuda info(&f.window, "QInfoAyuda1");
    QList<TLabel*> labels;
    for (int i = 0; i < 11; ++i)
        labels << f.Etiqueta("NOM_EMPL");
    info.AsignarEventosMouseDown(labels, Destinos(11, "/bin/prog"));
    ASSERT_EQ(info.Entradas().size(), 11u);
    EXPECT_EQ(labels[0]->cursor().shape(), Qt::PointingHandCursor);

    // Eleven labels against twelve targets: the call must link nothing and also undo the eleven
    // links made before, cursor included.
    info.AsignarEventosMouseDown(labels, Destinos(12, "/bin/prog"));
    EXPECT_TRUE(info.Entradas().empty());
    EXPECT_NE(labels[0]->cursor().shape(), Qt::PointingHandCursor);

    // Null labels and labels of other classes are skipped.
    info.AsignarEventosMouseDown({labels[0], nullptr}, Destinos(2, "/bin/prog"));
    EXPECT_EQ(info.Entradas().size(), 1u);
}

TEST(QInfoAyudaTest, ConditionsFromKeysAndFromTheLabelsField) {
    Formulario f;
    TQInfoAyuda info;
    TLabel* empleado = f.Etiqueta("COD_EMPL");
    TLabel* nombre = f.Etiqueta("NOM_EMPL");
    TLabel* cadena = f.Etiqueta("SEC_CADE");

    info.CrearLlavesInformacion("cod_empl;nro_cont", "COD_EMPL;NRO_CONT", empleado);
    // Each stored pair is the name written in the condition, then the dataset field that supplies
    // the value, matched by position in the two lists.
    EXPECT_EQ(info.LlavesDe(empleado), "cod_empl,COD_EMPL;nro_cont,NRO_CONT;");
    EXPECT_EQ(info.Condicion(empleado), " AND cod_empl =  123 AND nro_cont =  4");

    // A label without keys: its own field, trimmed and quoted.
    EXPECT_EQ(info.Condicion(nombre), "AND UPPER(NOM_EMPL) = UPPER('ana')");
    // The quote inside the value must come out doubled, or it would end the SQL text literal
    // early.
    f.Campo("NOM_EMPL", Variant("O'Neil"));
    EXPECT_EQ(info.Condicion(nombre), "AND UPPER(NOM_EMPL) = UPPER('O''Neil')");
    EXPECT_EQ(info.Condicion(cadena), ""); // null value

    // Null keys: "'0'" for text, "0" for numbers; a null small integer empties what came before.
    info.CrearLlavesInformacion("nom_empl;cod_empl;sec_cade;nro_cont", "NOM_EMPL;COD_EMPL;SEC_CADE;NRO_CONT",
                                nombre);
    f.Campo("NOM_EMPL", Variant::Null());
    f.Campo("COD_EMPL", Variant::Null());
    // The keys are handled in order: nom_empl and cod_empl add their null forms, the null sec_cade
    // then discards both, and nro_cont, coming after it, is all that remains.
    EXPECT_EQ(info.CondicionLlaves(nombre), " AND nro_cont =  4");
    f.Campo("SEC_CADE", Variant(2));
    EXPECT_EQ(info.CondicionLlaves(nombre),
              " AND nom_empl = '0' AND cod_empl = 0 AND sec_cade =  2 AND nro_cont =  4");
    f.Campo("NOM_EMPL", Variant("pe"));
    // The text starts with " AND ", so section 0 is empty and section 1 is the first condition.
    // Its leading blank is part of the expected format.
    EXPECT_EQ(info.CondicionLlaves(nombre).section(" AND ", 1, 1), " UPPER(nom_empl) = UPPER ('pe')");
}

TEST(QInfoAyudaTest, ClickOpensTheProgramOrTheWebPage) {
    // Declared first, so it is destroyed last and stays registered while the form and its labels
    // exist.
    LanzadorInfo l;
    Formulario f;
    TQInfoAyuda info;
    TLabel* nombre = f.Etiqueta("NOM_EMPL");
    TLabel* empleado = f.Etiqueta("COD_EMPL");
    const QString web = "https://intranet/app?q=" + CodificarParametro("p&u&1&z");
    info.AsignarEventosMouseDown(
        {nombre, empleado}, Variant(VariantList{Variant("/opt/suite/bin/contratos -c 2"), Variant(web)}));
    f.window.show();

    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(nombre, &enter);
    EXPECT_EQ(nombre->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(nombre, &leave);
    // After the mouse leaves, the label must be back to the application's normal text colour, not
    // stay blue.
    EXPECT_EQ(nombre->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));

    Clic(nombre);
    ASSERT_EQ(l.programas.size(), 1);
    EXPECT_EQ(l.programas[0], "/opt/suite/bin/contratos");
    // The target is split at its blanks into program and arguments, and the condition follows as
    // one single argument although it contains blanks itself.
    EXPECT_EQ(l.argumentos[0], (QStringList{"-c", "2", "AND UPPER(NOM_EMPL) = UPPER('ana')"}));

    Clic(empleado);
    ASSERT_EQ(l.direcciones.size(), 1);
    const QString prefijo = "https://intranet/app?q=";
    ASSERT_TRUE(l.direcciones[0].startsWith(prefijo));
    // Decoding the sent parameter shows what the click changed: "p&u&1&z" had 1 as its third item
    // and now has 5, the record's COD_EMPR, while the quoted condition is added at the end.
    EXPECT_EQ(DecodificarParametro(l.direcciones[0].mid(prefijo.size())), "p&u&5&z&\"AND COD_EMPL = 123\"");

    // A web parameter with fewer than three items reaches the application's handler; nothing opens.
    info.AsignarEventosMouseDown({empleado},
                                 Variant(VariantList{Variant(prefijo + CodificarParametro("p&u"))}));
    QStringList errores;
    const TExceptionEvent antes = Application().OnException;
    // The handler captures the local errores by reference, so the previous one is put back right
    // after the click, before errores goes out of scope.
    Application().OnException = [&](const Exception& e) { errores << e.Message(); };
    Clic(empleado);
    Application().OnException = antes;
    EXPECT_EQ(errores.size(), 1);
    // Still the one address from the earlier click: the failed one added none.
    EXPECT_EQ(l.direcciones.size(), 1);
}
