/*
 * Drives the export chooser form through scripted dialogs and checks which fields it offers, how
 * the buttons move them between the available and selected lists, and what reaches the exported
 * file. The fixture prepares a one-record dataset and a form whose exporter opens nothing. A test
 * either fills the lists directly or queues a handler that presses buttons while the form is shown
 * modally. Such a handler has to be queued before the call that shows the form. The finished
 * workbook is read back with Python, so the check does not rely on the exporter's own view of its
 * output.
 */
#include "features/export/UGnExcex.h"

#include "../FeaturesTestSupport.h"
#include "ExportTestSupport.h"
#include "features/excel/scExcelExport.h"
#include "support/ScriptedDialogs.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ExcelexChooserTest : public ::testing::Test {
protected:
    ExcelexChooserTest() {
        Owner = std::make_unique<QObject>();
        // Each unusual field exercises one rule of the offered list: OCULTO is hidden below,
        // FOT_EMPL is a blob, the ACT_ fields depend on the user type and NOM_CALC is calculated.
        Ds = DatasetPrueba(Owner.get(), QStringLiteral("QryNmEncar"),
                           {{"COD_EMPL", TFieldType::ftInteger, 0, "Empleado"},
                            {"NOM_EMPL", TFieldType::ftString, 40, "Nombre"},
                            {"OCULTO", TFieldType::ftString, 5, "Oculto"},
                            {"FOT_EMPL", TFieldType::ftBlob, 0, "Foto"},
                            {"OBS_ENCA", TFieldType::ftMemo, 0, "Observaciones"},
                            {"ACT_USUA", TFieldType::ftString, 8, "Usuario"},
                            {"ACT_HORA", TFieldType::ftDateTime, 0, "Hora"},
                            {"ACT_ESTA", TFieldType::ftString, 1, "Estado"},
                            {"NOM_CALC", TFieldType::ftString, 20, "Calculado", fkCalculated}});
        Ds->FieldByName(QStringLiteral("OCULTO"))->SetVisible(false);
        Ds->OnCalcFields = [](TDataSet* ds) {
            ds->FieldByName(QStringLiteral("NOM_CALC"))
                ->SetAsString(QStringLiteral("C-") + ds->FieldByName(QStringLiteral("NOM_EMPL"))->AsString());
        };
        // Eight values serve nine fields because AgregarFila skips the calculated one. Hidden
        // OCULTO still takes its place in the order, hence the "x".
        AgregarFila(Ds,
                    {7, QStringLiteral("ANA"), QStringLiteral("x"), Variant::Null(), QStringLiteral("nota"),
                     QStringLiteral("ADMIN"), Variant::Null(), QStringLiteral("A")});
        Frm = std::make_unique<TFrmExcelex>();
        Frm->scExcelExport1->OnAbrirArchivo = [](const QString&) { return true; };
    }

    QStringList Codigos(TQsListCodigo* l) const { return l->Codigos().ToStringList(); }

    QTemporaryDir Dir;
    InstalledScriptedDialogs Dlg;
    // Members are destroyed in reverse order, so the form goes before Owner deletes the dataset
    // the form may still point to.
    std::unique_ptr<QObject> Owner;
    TClientDataSet* Ds = nullptr;
    std::unique_ptr<TFrmExcelex> Frm;
};

TEST_F(ExcelexChooserTest, OfferedFieldsByUserTypeAndExport) {
    struct Caso {
        const char* usuario;
        bool access;
        QStringList codigos;
    };
    // User type A keeps the ACT_ fields while C and D lose them, and the Access export also drops
    // NOM_CALC. OCULTO and FOT_EMPL appear in no case.
    const Caso casos[] = {
        {"A", false, {"COD_EMPL", "NOM_EMPL", "OBS_ENCA", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "NOM_CALC"}},
        {"C", false, {"COD_EMPL", "NOM_EMPL", "OBS_ENCA", "NOM_CALC"}},
        {"D", true, {"COD_EMPL", "NOM_EMPL", "OBS_ENCA"}},
        {"A", true, {"COD_EMPL", "NOM_EMPL", "OBS_ENCA", "ACT_USUA", "ACT_HORA", "ACT_ESTA"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + (c.access ? " access" : " excel"));
        Frm->FUsuario = QString::fromLatin1(c.usuario);
        // The same form serves all cases, so each call must replace the earlier list: the second
        // case expects four codes after the first left seven.
        Frm->LlenarDisponibles(Ds, c.access);
        EXPECT_EQ(Codigos(Frm->LstCdgDatos), c.codigos);
        EXPECT_EQ(Frm->LstCdgSeleccion->Count(), 0);
    }
    // The list shows the display label, while Codigos answers the field name for the same
    // position.
    EXPECT_EQ(Frm->LstCdgDatos->Items().at(1), QStringLiteral("Nombre"));
}

TEST_F(ExcelexChooserTest, ArrowsMoveInListOrderAndTheExportFollowsTheSelection) {
    const QString archivo = Dir.filePath(QStringLiteral("sel.xlsx"));
    Frm->scExcelExport1->SetFileName(archivo);
    Dlg.QueueModal(mrOk, [this](QDialog*) {
        EXPECT_EQ(Frm->Caption(), QStringLiteral("Tervix HCM - Exportar Excel"));
        auto* d = Frm->LstCdgDatos;
        // Everything over and back, then the calculated field and the name, in this order.
        Frm->SpdBttnAsociaTodo->Click();
        EXPECT_EQ(d->Count(), 0);
        EXPECT_EQ(Frm->LstCdgSeleccion->Count(), 4);
        Frm->SpdBttnDisponerTodo->Click();
        EXPECT_EQ(Codigos(d), (QStringList{"COD_EMPL", "NOM_EMPL", "OBS_ENCA", "NOM_CALC"}));
        // Index 3 is NOM_CALC. Once it has moved, indexes 0 and 1 are COD_EMPL and NOM_EMPL, which
        // then move together and land behind it.
        d->SetSelected(3, true);
        Frm->SpdBttnAsociaUno->Click();
        d->SetSelected(0, true);
        d->SetSelected(1, true);
        Frm->SpdBttnAsociaUno->Click();
        EXPECT_EQ(Codigos(Frm->LstCdgSeleccion), (QStringList{"NOM_CALC", "COD_EMPL", "NOM_EMPL"}));
        // Taking one back puts it at the end of the available list.
        Frm->LstCdgSeleccion->SetSelected(1, true);
        // Index 1 of the selection is COD_EMPL, so NOM_CALC and NOM_EMPL remain, in the order the
        // workbook columns must have.
        Frm->SpdBttnDisponerUno->Click();
        EXPECT_EQ(Codigos(d), (QStringList{"OBS_ENCA", "COD_EMPL"}));
        Frm->BtnAceptar->Click();
    });
    Frm->PStGn_CamposExp(Ds, QStringLiteral("C"));
    EXPECT_EQ(Frm->scExcelExport1->Dataset(), Ds);
    const QJsonArray filas =
        PythonJson(
            QStringLiteral("import json,sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                           "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()]))\n"),
            {archivo})
            .array();
    // The heading row carries display labels and the next one the record, with the calculated
    // value built from the name: ANA gives C-ANA.
    EXPECT_EQ(filas.at(0).toArray(), (QJsonArray{"Calculado", "Nombre"}));
    EXPECT_EQ(filas.at(1).toArray(), (QJsonArray{"C-ANA", "ANA"}));
}

TEST_F(ExcelexChooserTest, NothingSelectedOrClosed) {
    Frm->scExcelExport1->SetFileName(Dir.filePath(QStringLiteral("x.xlsx")));
    Dlg.QueueModal(mrOk, [this](QDialog*) { Frm->BtnAceptar->Click(); });
    try {
        Frm->PStGn_CamposExp(Ds, QStringLiteral("A"));
        FAIL() << "exported nothing";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Los campos a Exportar no han sido asignados."));
    }
    // Fields are selected before closing, so the absence of an export comes from the close button
    // and not from an empty selection. An exception here would fail the test.
    Dlg.QueueModal(mrOk, [this](QDialog*) {
        Frm->SpdBttnAsociaTodo->Click();
        Frm->BtnCerrar->Click();
    });
    Frm->PStGn_CamposExp(Ds, QStringLiteral("A"));
    Dlg.QueueModal(mrOk, [this](QDialog*) {
        EXPECT_EQ(Frm->Caption(), QStringLiteral("Tervix HCM - Exportar MS Access"));
        Frm->SpdBttnAsociaTodo->Click();
        Frm->BtnCerrar->Click();
    });
    Frm->AccessExport(Ds, QStringLiteral("A"));
    EXPECT_TRUE(ArchivosEn(Dir.path()).isEmpty());
    // No file name was set for the Access export, so besides the empty folder the test checks that
    // no save dialog was requested.
    EXPECT_EQ(Dlg.Count(ScriptedDialogs::Kind::SaveFile), 0);
}

} // namespace
