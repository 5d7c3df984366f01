/*
 * Checks TQLngDefi, which translates the captions, hints, items, field labels and report texts
 * below a form or data module from a JSON dictionary. The document has three kinds of entries:
 * "texto" is looked up by the original text, "campo" by field name, and "etiqueta" by a key that
 * Controles() ties to a control. A test sets the document, calls Translate on the root object and
 * reads the texts back. The dictionaries are built by the first translation that succeeds and then
 * kept, so each test uses its own component.
 */
#include "framework/data/USProvider.h"
#include "framework/notes/UNotas.h"
#include "framework/translation/UQLngDefi.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// A dictionary document from (kind, original, traducido) triples.
QString Documento(const QList<QStringList>& entries) {
    QJsonObject root;
    for (const QStringList& e : entries) {
        // A kind not seen yet gives an empty object, so its first entry creates it. QJsonObject
        // and QJsonArray hand out copies, so the longer list must be inserted into the kind, and
        // the kind into the root, or the entry would be lost. Entries of one kind keep their
        // order, which the test on repeated keys relies on.
        QJsonObject kind = root.value(e[0]).toObject();
        QJsonArray list = kind.value("traducciones").toArray();
        list.append(QJsonObject{{"original", e[1]}, {"traducido", e[2]}});
        kind.insert("traducciones", list);
        root.insert(e[0], kind);
    }
    return QString::fromUtf8(QJsonDocument(root).toJson());
}

// A small form: a caption, a hint, a combo box, a dataset shown by two edits with their labels,
// and a provider over a second dataset.
struct Formulario {
    // Must stay the first member: the others take its address as parent, and members are
    // initialised in the order of their declaration.
    TForm form{nullptr, "FrmPrueba"};
    TClientDataSet* ds = new TClientDataSet(&form);
    TDataSource* src = new TDataSource(&form);
    // The outer blanks are deliberate: they must not hinder the lookup, they disappear with a
    // translation, and they stay when the label isn't translated.
    TLabel* lblTitulo = new TLabel(&form, "LblTitulo", "  Empleado ");
    TSpeedButton* boton = new TSpeedButton(&form, "SpdBttnBuscar");
    QComboBox* combo = new QComboBox(&form);
    TDBEdit* edtCodigo = new TDBEdit(&form, "EdtCodigo");
    TDBEdit* edtOtro = new TDBEdit(&form, "EdtOtro");
    TLabel* lblCodigo = new TLabel(&form, "LblCodigo", "Código");
    TLabel* lblCodigo2 = new TLabel(&form, "LblCodigo2", "Código del empleado");
    TClientDataSet* dsProv = new TClientDataSet(&form);
    SProvider* prov = new SProvider(&form);
    TDBRadioGroup* radio = new TDBRadioGroup(&form, "RgpTipo");

    Formulario() {
        ds->setObjectName("QryEmple");
        ds->FieldDefs().Add("COD_EMPL", TFieldType::ftString, 10);
        ds->FieldDefs().Add("NOM_EMPL", TFieldType::ftString, 40);
        ds->CreateDataSet();
        // Only this field gets a label of its own; COD_EMPL goes on showing its field name.
        ds->FieldByName("NOM_EMPL")->SetDisplayLabel("Nombre");
        src->setObjectName("DtsEmple");
        src->SetDataSet(ds);
        boton->SetCaption("Buscar");
        boton->SetHint("Buscar empleado");
        combo->setObjectName("CmbTipo");
        combo->addItems({"Vacante", "Ausencia", "Licencia", "Otro"});
        // The selected item is one that gets translated, so the tests can see whether replacing
        // its text loses the selection.
        combo->setCurrentIndex(2);
        edtCodigo->SetDataSource(src);
        edtCodigo->SetDataField("COD_EMPL");
        edtOtro->SetDataSource(src);
        // Written in lower case and with a trailing blank, so this edit belongs to COD_EMPL only
        // if case and blanks are ignored.
        edtOtro->SetDataField("cod_empl ");
        // The buddy leads from a label to its edit, and from there through the data source to the
        // field; a label without one, such as the title, isn't tied to a field.
        lblCodigo->setBuddy(edtCodigo);
        lblCodigo2->setBuddy(edtOtro);
        dsProv->setObjectName("QryProv");
        // The same field name as in the first dataset, so a "campo" entry would show here too if
        // the translation went on through the provider.
        dsProv->FieldDefs().Add("COD_EMPL", TFieldType::ftString, 10);
        dsProv->CreateDataSet();
        prov->setObjectName("DtsPEmple");
        prov->SetDataSet(dsProv);
        radio->SetItems({"Licencia", "Permiso"});
    }
};

TEST(QLngDefi, TextoTranslatesCaptionsHintsItemsAndLabelsInAnyCaseAndBlanks) {
    Formulario f;
    TQLngDefi lng(nullptr, "QLngDefiTervix");
    // Key and translation both carry extra blanks: "  eMPLEADO  " must match the label "  Empleado
    // ", and " Employee " must arrive without its blanks.
    lng.SetJsonText(Documento({{"texto", "  eMPLEADO  ", " Employee "},
                               {"texto", "Buscar", "Old"},
                               {"texto", "buscar", "Search"}, // a later entry replaces the earlier
                               {"texto", "Buscar empleado", "Find employee"},
                               {"texto", "licencia", "Leave"},
                               {"texto", "nombre", "Name"}}));
    lng.Translate(&f.form);
    EXPECT_EQ(f.lblTitulo->text(), "Employee");
    EXPECT_EQ(f.boton->Caption(), "Search");
    EXPECT_EQ(f.boton->Hint(), "Find employee");
    // The third item is translated and stays selected.
    EXPECT_EQ(f.combo->itemText(2), "Leave");
    EXPECT_EQ(f.combo->itemText(0), "Vacante");
    EXPECT_EQ(f.combo->currentIndex(), 2);
    EXPECT_EQ(f.ds->FieldByName("NOM_EMPL")->DisplayLabel(), "Name");
    // COD_EMPL has no entry, so its label stays as it was.
    EXPECT_EQ(f.ds->FieldByName("COD_EMPL")->DisplayLabel(), "COD_EMPL");
    EXPECT_EQ(f.radio->Items(), QStringList({"Leave", "Permiso"}));
    EXPECT_TRUE(lng.DiccionariosConstruidos());
    // The keys are held in upper case, hence the lookup of "BUSCAR"; the value is that of the
    // later of the two entries.
    EXPECT_EQ(lng.DcTextoPlano().value("BUSCAR").TRA_DUCC, "Search");
    EXPECT_EQ(lng.DcTextoPlano().value("BUSCAR").ToJson().value("TRA_DUCC").toString(), "Search");
}

TEST(QLngDefi, CampoRenamesFieldsAndEveryLabelBoundToThemButNotThroughAProvider) {
    Formulario f;
    TQLngDefi lng;
    lng.SetJsonText(Documento({{"campo", " cod_empl ", "Employee code"}}));
    lng.Translate(&f.form);
    EXPECT_EQ(f.ds->FieldByName("COD_EMPL")->DisplayLabel(), "Employee code");
    EXPECT_EQ(f.lblCodigo->text(), "Employee code");
    // The second label is reached through the edit whose field name is written differently, so one
    // entry changes both labels.
    EXPECT_EQ(f.lblCodigo2->text(), "Employee code");
    EXPECT_EQ(f.lblTitulo->text(), "  Empleado ");
    // The provider's own dataset is not reached through the provider.
    EXPECT_EQ(f.dsProv->FieldByName("COD_EMPL")->DisplayLabel(), "COD_EMPL");
}

TEST(QLngDefi, EtiquetaTranslatesOnlyActiveOverridesAndTheShorterItemList) {
    Formulario f;
    TQLngDefi lng;
    TQLngGdControlItem* boton = lng.Controles().Add();
    // With no key given, the item takes the control's name as its Etiqueta, as the check further
    // down shows.
    boton->SetControl(f.boton); // label key: the control's name
    TQLngGdControlItem* combo = lng.Controles().Add();
    combo->Etiqueta = "TIPOS";
    combo->SetControl(f.combo);
    // The keys belong to the items by position. Two keys for four items translate the first two
    // and leave the others as they are.
    combo->Strings = QStringList{"K_VAC", "K_AUS"};
    TQLngGdControlItem* inactivo = lng.Controles().Add();
    inactivo->SetControl(f.lblTitulo);
    // The dictionary below does have an entry for LblTitulo, so the unchanged label shows that an
    // inactive item is passed over. It isn't counted either: two of the three items are active.
    inactivo->Activo = false;
    EXPECT_EQ(boton->Etiqueta, "SpdBttnBuscar");
    EXPECT_EQ(lng.Controles().CountActivos(), 2);

    lng.SetJsonText(Documento({{"etiqueta", "spdbttnbuscar", "Search"},
                               {"etiqueta", "TIPOS", "Types"},
                               {"etiqueta", "k_vac", "Vacancy"},
                               {"etiqueta", "K_AUS", "Absence"},
                               {"etiqueta", "LblTitulo", "Title"}}));
    lng.Translate(&f.form);
    EXPECT_EQ(f.boton->Caption(), "Search");
    // The key is used by the caption, so the hint keeps its text.
    EXPECT_EQ(f.boton->Hint(), "Buscar empleado");
    EXPECT_EQ(f.combo->itemText(0), "Vacancy");
    EXPECT_EQ(f.combo->itemText(1), "Absence");
    EXPECT_EQ(f.combo->itemText(2), "Licencia");
    EXPECT_EQ(f.combo->currentIndex(), 2);
    EXPECT_EQ(f.lblTitulo->text(), "  Empleado ");
    // A control with no override never gets the key of the one before it.
    EXPECT_EQ(f.lblCodigo->text(), "Código");
    EXPECT_EQ(f.ds->FieldByName("NOM_EMPL")->DisplayLabel(), "Nombre");
}

TEST(QLngDefi, DocumentIsReadOnceAndABadOneIsTriedAgain) {
    Formulario f;
    TQLngDefi lng;
    lng.Translate(&f.form); // no document: nothing at all
    EXPECT_FALSE(lng.DiccionariosConstruidos());

    // The four texts fail at different depths: broken syntax, an array as root, a kind without its
    // list, and a list entry that isn't an object.
    for (const QString& bad : {QString("{no es json"), QString("[]"), QString(R"({"texto": {}})"),
                               QString(R"({"texto": {"traducciones": [1]}})")}) {
        lng.SetJsonText(bad);
        EXPECT_THROW(lng.Translate(&f.form), EConvertError) << bad.toStdString();
        // A failed reading leaves the dictionaries marked as not built, which is what makes the
        // next Translate read the document again.
        EXPECT_FALSE(lng.DiccionariosConstruidos());
    }
    // None of the failed attempts may have changed a control.
    EXPECT_EQ(f.boton->Caption(), "Buscar");

    lng.SetJsonText(Documento({{"texto", "Buscar", "Search"}}));
    lng.Translate(&f.form);
    EXPECT_EQ(f.boton->Caption(), "Search");
    // A new document after the first translation is not read.
    f.lblTitulo->setText("Empleado");
    lng.SetJsonText(Documento({{"texto", "Empleado", "Employee"}}));
    lng.Translate(&f.form);
    EXPECT_EQ(f.lblTitulo->text(), "Empleado");
    // The property returns the new text although the translations in use still come from the
    // earlier document.
    EXPECT_EQ(lng.JsonText(), Documento({{"texto", "Empleado", "Employee"}}));
}

// A report reduced to its memo texts, which the translation reads and writes by index from 0 to
// MemoCount() - 1. It is also a QObject so that it can hang below the data module and be found
// there.
class Reporte : public QObject, public ITranslatableReport {
public:
    // The whole memo must match: the key "TOTAL GENERAL" changes the third text and not "Total",
    // and the blank memo stays blank.
    QStringList memos{"Total", "  ", "total general"};
    int MemoCount() const override { return int(memos.size()); }
    QString MemoText(int i) const override { return memos[i]; }
    void SetMemoText(int i, const QString& text) override { memos[i] = text; }
};

TEST(QLngDefi, DataModuleMenusReportsAndOverrideDisplayNames) {
    // A plain QObject is enough as the root; it doesn't have to be a form or any other widget.
    QObject dtm;
    dtm.setObjectName("DtmPrueba");
    auto* menu = new TMenuItem(&dtm, "MnuSalir", "&Salir");
    auto* ds = new TClientDataSet(&dtm);
    ds->setObjectName("QryDatos");
    ds->FieldDefs().Add("FEC_INIC", TFieldType::ftDate);
    ds->CreateDataSet();
    auto* src = new TDataSource(&dtm);
    src->setObjectName("DtsDatos");
    src->SetDataSet(ds);
    auto* reporte = new Reporte;
    reporte->setParent(&dtm);
    reporte->setObjectName("RptDatos");
    TQLngDefi lng;
    // The ampersand that marks the shortcut letter is part of the key as well as of the
    // translation.
    lng.SetJsonText(Documento({{"texto", "&salir", "&Exit"},
                               {"texto", "TOTAL GENERAL", "Grand total"},
                               {"campo", "FEC_INIC", "Start date"}}));
    lng.Translate(&dtm);
    EXPECT_EQ(reporte->memos, QStringList({"Total", "  ", "Grand total"}));
    EXPECT_EQ(menu->Caption(), "&Exit");
    EXPECT_EQ(ds->FieldByName("FEC_INIC")->DisplayLabel(), "Start date");

    TQLngGdControlList& list = lng.Controles();
    list.Add();
    list.Add();
    list.Add();
    TQLngGdControlItem* cuarto = list.Add();
    // An item without a control is named after its position counted from 0, so the fourth is
    // "Control 3".
    EXPECT_EQ(cuarto->DisplayName(), "Control 3");
    cuarto->SetControl(menu);
    // The second name is the key, which was taken from the control; once the key is blank, the
    // parentheses go away.
    EXPECT_EQ(cuarto->DisplayName(), "MnuSalir (MnuSalir)");
    cuarto->Etiqueta = "  ";
    EXPECT_EQ(cuarto->DisplayName(), "MnuSalir");
    TQLngGdControlItem* primero = list.Insert(0);
    primero->Etiqueta = "PROPIA";
    // Assign takes over the control but doesn't overwrite a key already set on the target.
    primero->Assign(*cuarto);
    EXPECT_EQ(primero->Control(), menu);
    EXPECT_EQ(primero->Etiqueta, "PROPIA");
    // Inserting at 0 moves this item from 3 to 4. The pointer stays valid, and the index follows
    // the position in the list.
    EXPECT_EQ(cuarto->Index(), 4);
    EXPECT_EQ(list.Count(), 5);
}

} // namespace

// The framework's own forms create their labels, buttons and group boxes without names, and
// their pages as tabs: the walk reaches them all.
TEST(QLngDefi, UnnamedLabelsAndTabCaptionsOfTheNotesFormAreTranslated) {
    TFrmNotas notas;
    // Declared after the form it is given as owner, so it is destroyed before the form.
    TQLngDefi lng(&notas);
    // "Notas" serves two places, the tab and the title of a group box, from a single entry.
    lng.SetJsonText(Documento({{"texto", "usuario alterno", "Alternate user"},
                               {"texto", "Tema", "Topic"},
                               {"texto", "Notas", "Notes"},
                               {"texto", "Texto", "Text"},
                               {"texto", "Archivos", "Files"},
                               {"texto", "Prioridad", "Priority"}}));
    lng.Translate(&notas);
    QStringList labels;
    // The search covers all levels below the form, and only labels without a name are collected,
    // as those can't be reached by name.
    for (QLabel* l : notas.findChildren<QLabel*>())
        if (l->objectName().isEmpty())
            labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Alternate user"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Topic")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Priority")));
    // The original must be gone altogether, so no second unnamed label has kept it.
    EXPECT_FALSE(labels.contains(QStringLiteral("Tema")));
    QStringList tabs;
    for (int i = 0; i < notas.PgCtrlNotas->count(); ++i)
        tabs << notas.PgCtrlNotas->tabText(i);
    // Compared as a list, so the number and order of the pages count as well as their captions.
    EXPECT_EQ(tabs, (QStringList{"Notes", "Text", "Files"}));
    QStringList grupos;
    for (QGroupBox* g : notas.findChildren<QGroupBox*>())
        grupos << g->title();
    EXPECT_TRUE(grupos.contains(QStringLiteral("Notes"))) << "the group \" Notas \"";
    // The status panel's fixed text is not in the dictionary: it stays.
    EXPECT_EQ(notas.StatusPanel[1]->text(), QStringLiteral("Brenmor S.A."));
}
