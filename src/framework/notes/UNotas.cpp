/*
 * Shows and edits the notes in GN_NOTAS that belong to a form, a field or a field's value, with
 * their files in GN_NFILE, and counts them on request. The entry methods take connection and keys,
 * build the SQL, open QryGnNotas and run the form modally; the keys stay in members that later
 * fill new notes. Dataset events do the rest: moving reloads the files, posting numbers a note and
 * may mail it, deleting removes its files first. AsignarServidor has to run before a dataset
 * opens. QryTemporal is shared with the mail sender, so its results are closed after use.
 */
#include "framework/notes/UNotas.h"

#include "framework/controls/Qdbcmcod.h"
#include "framework/controls/QsFecha.h"
#include "framework/controls/UQNavegador.h"
#include "framework/notes/INotaCorreo.h"
#include "framework/notes/UNotaCorreo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Library.h"
#include "platform/core/SysUtils.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DialogService.h"
#include "remote/TDCOMConnection.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTituloArchivos = QStringLiteral("Notas Tervix HCM");

// The columns of a note, in the table's order.
const char* const kColumnasNotas =
    "SELECT FOR_NOTA, RMT_NOTA, CAM_NOTA, CON_CAMP, ALE_NOTA, TIP_ALER, FEC_ALER, CUM_ALER, "
    "TEM_NOTA, PRI_ALER, COR_ALER, USU_NOTA, USU_ALTE, FEC_NOTA, DES_NOT1, DES_NOT2, DES_NOT3, "
    "DES_NOT4, DES_NOT5, MOS_NOTA, LIT_NOTA, ACT_USUA, ACT_HORA, ACT_ESTA";

struct TEtiqueta {
    const char* campo;
    const char* etiqueta;
};
const TEtiqueta kEtiquetasNotas[] = {
    {"ALE_NOTA", "Alerta"},     {"FEC_ALER", "Fecha Alerta"},     {"CUM_ALER", "Cumplio Alerta"},
    {"TEM_NOTA", "Tema Nota"},  {"PRI_ALER", "Prioridad Alerta"}, {"COR_ALER", "Correo Alerta"},
    {"FEC_NOTA", "Fecha Nota"}, {"DES_NOT1", "Nota Uno"},         {"DES_NOT2", "Nota Dos"},
    {"DES_NOT3", "Nota Tres"},  {"DES_NOT4", "Nota Cuatro"},      {"DES_NOT5", "Nota Cinco"},
};

// The columns of the notes grid, in their order.
const char* const kColumnasGrillaNotas[] = {"TEM_NOTA", "ALE_NOTA", "FEC_ALER", "CUM_ALER",
                                            "PRI_ALER", "COR_ALER", "FEC_NOTA", "DES_NOT1",
                                            "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"};

// The tooltip background is copied into the palette role that fills the grid, so the colour comes
// from the desktop's scheme and not from a constant.
void ColorInfo(QWidget* grid) {
    QPalette pal = grid->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    grid->setPalette(pal);
}

// The priority's image: a flag in red (Alta), amber (Media) or green (Baja).
QIcon IconoPrioridad(int prioridad) {
    static const QColor colores[3] = {QColor(204, 0, 0), QColor(230, 160, 0), QColor(0, 153, 51)};
    QPixmap px(16, 16);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(64, 64, 64));
    p.drawLine(3, 2, 3, 14);
    // The clamp keeps the index inside the array: a value below 0 gets the red flag and one above
    // 2 the green flag.
    p.setBrush(colores[std::clamp(prioridad, 0, 2)]);
    p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 5), QPoint(4, 8)}));
    p.end();
    return QIcon(px);
}

// The editor of the file path column: the path, with an ellipsis button that runs the chooser.
class TDelegadoRuta : public QStyledItemDelegate {
public:
    // The delegate is a child of the grid and is freed with it, so the stored grid pointer stays
    // valid for the delegate's life.
    TDelegadoRuta(TDBGrid* grid, std::function<void(QLineEdit*)> elegir)
        : QStyledItemDelegate(grid), FGrid(grid), FElegir(std::move(elegir)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("EdtRutaArchivo"));
        QAction* elipsis = editor->addAction(Elipsis(), QLineEdit::TrailingPosition);
        elipsis->setObjectName(QStringLiteral("ActElegirArchivo"));
        elipsis->setToolTip(QStringLiteral("Archivo a Adicionar"));
        // The editor is the context object of the connection, so the link ends with it and the
        // chooser is not run for an editor already deleted.
        QObject::connect(elipsis, &QAction::triggered, editor, [this, editor] { FElegir(editor); });
        return editor;
    }

protected:
    // A delegate set for one column paints in place of the grid's general one, so the grid's cell
    // colours have to be asked for here. A colour left invalid by CellColors means no override,
    // and the default stays.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        QColor fondo, texto;
        FGrid->CellColors(index.row(), index.column(), index.row() == FGrid->GridModel()->CurrentRow(), fondo,
                          texto);
        if (fondo.isValid())
            option->backgroundBrush = fondo;
        if (texto.isValid())
            option->palette.setColor(QPalette::Text, texto);
    }

private:
    static QIcon Elipsis() {
        QPixmap px(16, 16);
        px.fill(Qt::transparent);
        QPainter p(&px);
        p.setBrush(QColor(32, 32, 32));
        p.setPen(Qt::NoPen);
        for (int x : {3, 7, 11})
            p.drawEllipse(x, 10, 2, 2);
        p.end();
        return QIcon(px);
    }

    TDBGrid* FGrid;
    std::function<void(QLineEdit*)> FElegir;
};

// The owner deletes the dataset, so the form's plain pointers need no delete.
SClientDataSet* NuevoDataSet(QObject* owner, const QString& name, const QString& provider) {
    auto* ds = new SClientDataSet(owner);
    ds->setObjectName(name);
    ds->SetProviderName(provider);
    return ds;
}

// A name that the current SQL does not use is passed over, so the command text must be set before
// its parameters.
void SetParam(TClientDataSet* ds, const QString& name, const Variant& value) {
    if (TParam* p = ds->Params().FindParam(name))
        p->SetValue(value);
}

} // namespace

// The factory starts with the SMTP sender. Since a reference is returned, a program can assign
// another one, or an empty function, and EnviarCorreo then tells the user that mail is not
// configured. The static is made on first use, so it does not depend on the start order of other
// modules.
TNotaCorreoFactory& NotaCorreoFactory() {
    static TNotaCorreoFactory factory = [] { return std::make_unique<TNotaCorreoSmtp>(); };
    return factory;
}

QString NotaCorreoNoConfigurado() {
    return QStringLiteral("El envío de notas por correo electrónico no está configurado.");
}

// The components come first because CrearCampos reads QryGnNotas. That dataset is still closed
// here, so the call returns at once and the labels are set by the AfterOpen handler later.
TFrmNotas::TFrmNotas(QWidget* owner, const QString& name) : TForm(owner, name) {
    CrearComponentes();
    CrearCampos();
    OnShow = [this](QObject*) {
        // Each showing starts with the tabs in view and the grid hidden, the state from which
        // SpdBttnGrillaClick toggles.
        DBGrdNotas->setVisible(false);
        PgCtrlNotas->setVisible(true);
        QryGnUsuar->Close();
        // Opening the users fires the AfterOpen handler, which refills the alternate-user list.
        // This needs the server that the entry methods assign before they show the form.
        QryGnUsuar->Open();
        FModificado = false;
    };
    OnClose = [this](QObject*, TCloseAction&) { QryGnNotas->Close(); };
    PgCtrlNotas->setCurrentIndex(0);
}

TFrmNotas::~TFrmNotas() = default;

// The parts are built in the order datasets, data sources, controls, events. Each data source
// needs its dataset and each bound control its source, and the event handlers use controls that
// must exist by the time they fire.
void TFrmNotas::CrearComponentes() {
    QryGnNotas = NuevoDataSet(this, QStringLiteral("QryGnNotas"), QStringLiteral("DtsPGnNotas"));
    QryGnNotas->SetSMainTable(QStringLiteral("GN_NOTAS"));
    QryGnNfile = NuevoDataSet(this, QStringLiteral("QryGnNfile"), QStringLiteral("DtsPGnNfile"));
    QryGnNfile->SetSMainTable(QStringLiteral("GN_NFILE"));
    // File rows are not applied on their own: NfileAfterPost and NfileAfterDelete call
    // ApplyUpdates, and the delete of a note relies on seeing whether a change is still pending.
    QryGnNfile->SetAutoApply(false);
    QryExiste = NuevoDataSet(this, QStringLiteral("QryExiste"), QStringLiteral("DtsPExiste"));
    QryTemporal = NuevoDataSet(this, QStringLiteral("QryTemporal"), QStringLiteral("DtsPTemporal"));
    QryGnUsuar = NuevoDataSet(this, QStringLiteral("QryGnUsuar"), QStringLiteral("DtsPGnUsuar"));
    QryGnUsuar->SetCommandText(QStringLiteral("select cod_usua,nom_usua from gn_usuar"));
    DtsGnNotas = new TDataSource(this);
    DtsGnNotas->setObjectName(QStringLiteral("DtsGnNotas"));
    DtsGnNotas->SetDataSet(QryGnNotas);
    DtsGnNfile = new TDataSource(this);
    DtsGnNfile->setObjectName(QStringLiteral("DtsGnNfile"));
    DtsGnNfile->SetDataSet(QryGnNfile);
    DtsGnUsuar = new TDataSource(this);
    DtsGnUsuar->setObjectName(QStringLiteral("DtsGnUsuar"));
    DtsGnUsuar->SetDataSet(QryGnUsuar);

    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Tema"), this));
    DBEdtTema = new TDBEdit(this, QStringLiteral("DBEdtTema"));
    DBEdtTema->SetDataSource(DtsGnNotas);
    DBEdtTema->SetDataField(QStringLiteral("TEM_NOTA"));
    barra->addWidget(DBEdtTema, 1);
    DBNvgNotas = new TDBNavigator(this, QStringLiteral("DBNvgNotas"));
    DBNvgNotas->SetDataSource(DtsGnNotas);
    // The mask takes one bit out of the default set, so the navigator keeps its other buttons and
    // loses just the refresh.
    DBNvgNotas->SetVisibleButtons(kDefaultNavButtons & ~NavButton(nbRefresh));
    // The navigator's own question is off because NotasBeforeDelete asks; with both, the user
    // would confirm the same delete twice.
    DBNvgNotas->SetConfirmDelete(false);
    barra->addWidget(DBNvgNotas);
    SpdBttnGrilla = new TSpeedButton(this, QStringLiteral("SpdBttnGrilla"));
    // Without the suite's pictures the two buttons carry their names.
    SpdBttnGrilla->SetCaption(QStringLiteral("&Grilla"));
    SpdBttnGrilla->SetHint(QStringLiteral("Grilla"));
    SpdBttnGrilla->OnClick = [this](QObject*) { SpdBttnGrillaClick(); };
    barra->addWidget(SpdBttnGrilla);
    SpdBttnImprimir = new TSpeedButton(this, QStringLiteral("SpdBttnImprimir"));
    SpdBttnImprimir->SetCaption(QStringLiteral("&Imprimir"));
    SpdBttnImprimir->SetHint(QStringLiteral("Imprimir"));
    SpdBttnImprimir->OnClick = [this](QObject*) { SpdBttnImprimirClick(); };
    barra->addWidget(SpdBttnImprimir);
    // The form closes from its own button too (Escape closes it as well): without a window
    // frame there is no other way out.
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("BtnCerrar"));
    cerrar->setAutoDefault(false);
    Connect(cerrar, &QPushButton::clicked, this, [this] { Close(); });
    barra->addWidget(cerrar);
    raiz->addLayout(barra);

    DBGrdNotas = new TDBGrid(this, QStringLiteral("DBGrdNotas"));
    DBGrdNotas->SetDataSource(DtsGnNotas);
    // The grid shows the note's topic, alert and lines; the keys, author and audit columns are
    // the form's own business.
    for (const char* campo : kColumnasGrillaNotas)
        DBGrdNotas->GridModel()->AddColumn(QString::fromLatin1(campo));
    ColorInfo(DBGrdNotas);
    raiz->addWidget(DBGrdNotas, 1);

    PgCtrlNotas = new QTabWidget(this);
    PgCtrlNotas->setObjectName(QStringLiteral("PgCtrlNotas"));
    raiz->addWidget(PgCtrlNotas, 1);

    // "Notas"
    auto* pagNotas = new QWidget(PgCtrlNotas);
    pagNotas->setObjectName(QStringLiteral("TbShtNotas"));
    auto* lNotas = new QVBoxLayout(pagNotas);
    auto* fila = new QHBoxLayout;
    DBRdGrpTipo = new TDBRadioGroup(pagNotas, QStringLiteral("DBRdGrpTipo"));
    DBRdGrpTipo->SetCaption(QStringLiteral("  Tipo  "));
    DBRdGrpTipo->SetItems({QStringLiteral("Genérica"), QStringLiteral("Usuario")});
    // Values and captions pair by position. A "G" note is found for other users too, by the second
    // half of the queries in ConsultaNotas and PExistenNotas, while a "U" note is found there for
    // its author.
    DBRdGrpTipo->SetValues({QStringLiteral("G"), QStringLiteral("U")});
    DBRdGrpTipo->SetDataSource(DtsGnNotas);
    DBRdGrpTipo->SetDataField(QStringLiteral("TIP_ALER"));
    fila->addWidget(DBRdGrpTipo);
    fila->addWidget(new QLabel(QStringLiteral("Usuario Alterno"), pagNotas));
    DBCCBUsuAlterno = new TDBCmbCodigoBox(pagNotas, QStringLiteral("DBCCBUsuAlterno"));
    DBCCBUsuAlterno->SetDataSource(DtsGnNotas);
    DBCCBUsuAlterno->SetDataField(QStringLiteral("USU_ALTE"));
    fila->addWidget(DBCCBUsuAlterno, 1);
    lNotas->addLayout(fila);
    auto* grpNotas = new QGroupBox(QStringLiteral(" Notas "), pagNotas);
    auto* lGrp = new QVBoxLayout(grpNotas);
    // The numbers are one higher than the index: i = 0 makes DBEdtNota1 on DES_NOT1, and i = 4
    // makes DBEdtNota5 on DES_NOT5.
    for (int i = 0; i < 5; ++i) {
        auto* f = new QHBoxLayout;
        f->addWidget(new QLabel(QStringLiteral("%1:").arg(i + 1), grpNotas));
        DBEdtNota[i] = new TDBEdit(grpNotas, QStringLiteral("DBEdtNota%1").arg(i + 1));
        DBEdtNota[i]->SetDataSource(DtsGnNotas);
        DBEdtNota[i]->SetDataField(QStringLiteral("DES_NOT%1").arg(i + 1));
        f->addWidget(DBEdtNota[i], 1);
        lGrp->addLayout(f);
    }
    lNotas->addWidget(grpNotas);
    auto* grpAlerta = new QGroupBox(pagNotas);
    auto* lAle = new QHBoxLayout(grpAlerta);
    // The helper adds the box to the row as soon as it is made, so the calls must stay in screen
    // order among the other widgets of lAle.
    auto chk = [&](const char* nombre, const QString& caption, const char* campo) {
        auto* c = new TDBCheckBox(grpAlerta, QString::fromLatin1(nombre));
        c->SetCaption(caption);
        c->SetDataSource(DtsGnNotas);
        c->SetDataField(QString::fromLatin1(campo));
        lAle->addWidget(c);
        return c;
    };
    DBChkAlertas = chk("DBChkAlertas", QStringLiteral("Alertas"), "ALE_NOTA");
    // Qt sends clicked for a user's click and not for setChecked, so the handler answers the user
    // and not a change made by code.
    connect(DBChkAlertas, &QCheckBox::clicked, this, [this] { Guarded([this] { DBChkAlertasClick(); }); });
    lAle->addWidget(new QLabel(QStringLiteral("Fecha"), grpAlerta));
    DBEdtFechaAlerta = new TDBEdit(grpAlerta, QStringLiteral("DBEdtFechaAlerta"));
    DBEdtFechaAlerta->SetDataSource(DtsGnNotas);
    DBEdtFechaAlerta->SetDataField(QStringLiteral("FEC_ALER"));
    lAle->addWidget(DBEdtFechaAlerta);
    // Bound to the same field as the edit beside it, so a date picked here and one typed there are
    // the same value.
    QsFchCumplir = new TQsFecha(grpAlerta, QStringLiteral("QsFchCumplir"));
    QsFchCumplir->SetDataSource(DtsGnNotas);
    QsFchCumplir->SetDatField(QStringLiteral("FEC_ALER"));
    lAle->addWidget(QsFchCumplir);
    DBChkCumplida = chk("DBChkCumplida", QStringLiteral("Cumplida"), "CUM_ALER");
    DBChkMostrar = chk("DBChkMostrar", QStringLiteral("Mostrar "), "MOS_NOTA");
    DBChkCorreo = chk("DBChkCorreo", QStringLiteral("Correo"), "COR_ALER");
    lAle->addWidget(new QLabel(QStringLiteral("Prioridad"), grpAlerta));
    DBCCBPrio = new TDBCmbCodigoBox(grpAlerta, QStringLiteral("DBCCBPrio"));
    DBCCBPrio->SetItems({QStringLiteral("Alta"), QStringLiteral("Media"), QStringLiteral("Baja")});
    // Codes, captions and icons share their positions: "0" is Alta, "1" Media and "2" Baja.
    // AleNotaChange and DBChkAlertasClick both count on 1 being Media, so a new priority cannot be
    // put in between without changing them.
    DBCCBPrio->SetCodigos(QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    for (int i = 0; i < 3; ++i)
        DBCCBPrio->setItemIcon(i, IconoPrioridad(i));
    DBCCBPrio->SetDataSource(DtsGnNotas);
    DBCCBPrio->SetDataField(QStringLiteral("PRI_ALER"));
    lAle->addWidget(DBCCBPrio);
    lNotas->addWidget(grpAlerta);
    PgCtrlNotas->addTab(pagNotas, QStringLiteral("Notas"));

    // "Texto"
    DBMemTexto = new TDBMemo(PgCtrlNotas, QStringLiteral("DBMemTexto"));
    DBMemTexto->SetDataSource(DtsGnNotas);
    DBMemTexto->SetDataField(QStringLiteral("LIT_NOTA"));
    PgCtrlNotas->addTab(DBMemTexto, QStringLiteral("Texto"));

    // "Archivos"
    auto* pagArch = new QWidget(PgCtrlNotas);
    pagArch->setObjectName(QStringLiteral("TbShtArchivos"));
    auto* lArch = new QVBoxLayout(pagArch);
    DBGrdArchivos = new TDBGrid(pagArch, QStringLiteral("DBGrdArchivos"));
    DBGrdArchivos->SetDataSource(DtsGnNfile);
    // The path has to stay the second column, because the delegate with the chooser button is set
    // by index, on column 1.
    DBGrdArchivos->GridModel()->AddColumn(QStringLiteral("DES_FILE"));
    DBGrdArchivos->GridModel()->AddColumn(QStringLiteral("RUT_FILE"));
    ColorInfo(DBGrdArchivos);
    // The path column edits with an ellipsis button that opens the file chooser.
    DBGrdArchivos->setItemDelegateForColumn(1, new TDelegadoRuta(DBGrdArchivos, [this](QLineEdit* editor) {
                                                Guarded([this, editor] {
                                                    ElegirArchivo();
                                                    // The choice went straight into the field while the
                                                    // cell's editor is still open. The editor gets the
                                                    // new path as well, otherwise it would write its old
                                                    // text back when it closes.
                                                    if (TField* ruta =
                                                            QryGnNfile->FindField(QStringLiteral("RUT_FILE")))
                                                        editor->setText(ruta->AsString().trimmed());
                                                });
                                            }));
    lArch->addWidget(DBGrdArchivos, 1);
    auto* filaArch = new QHBoxLayout;
    QNavegador2 = new TQNavegador(pagArch, QStringLiteral("QNavegador2"));
    QNavegador2->SetDataSource(DtsGnNfile);
    QNavegador2->SetVisibleButtons(NavButton(nbInsert) | NavButton(nbDelete) | NavButton(nbEdit) |
                                   NavButton(nbPost) | NavButton(nbCancel));
    filaArch->addWidget(QNavegador2);
    BtnAbrir = new QPushButton(QStringLiteral("&Abrir"), pagArch);
    BtnAbrir->setObjectName(QStringLiteral("BtnAbrir"));
    connect(BtnAbrir, &QPushButton::clicked, this, [this] { Guarded([this] { AbrirArchivo(); }); });
    filaArch->addWidget(BtnAbrir);
    filaArch->addStretch(1);
    lArch->addLayout(filaArch);
    connect(DBGrdArchivos, &QAbstractItemView::doubleClicked, this,
            [this] { Guarded([this] { AbrirArchivo(); }); });
    PgCtrlNotas->addTab(pagArch, QStringLiteral("Archivos"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    const int anchos[3] = {80, 170, 90};
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(StatusBar1);
        StatusPanel[i]->setAlignment(Qt::AlignCenter);
        StatusPanel[i]->setMinimumWidth(anchos[i]);
        StatusBar1->addWidget(StatusPanel[i]);
    }
    StatusPanel[1]->setText(QStringLiteral("Brenmor S.A."));
    raiz->addWidget(StatusBar1);

    // The fields belong to the answer of one query, so the labels and the alert rule are put on
    // again after each open.
    QryGnNotas->AfterOpen = [this](TDataSet*) { CrearCampos(); };
    QryGnNotas->OnNewRecord = [this](TDataSet* d) { NotasNewRecord(d); };
    QryGnNotas->BeforePost = [this](TDataSet* d) { NotasBeforePost(d); };
    QryGnNotas->AfterEdit = [this](TDataSet* d) { NotasAfterEdit(d); };
    QryGnNotas->AfterPost = [this](TDataSet* d) { NotasAfterPost(d); };
    QryGnNotas->BeforeDelete = [this](TDataSet* d) { NotasBeforeDelete(d); };
    QryGnNotas->AfterDelete = [this](TDataSet* d) { NotasAfterDelete(d); };
    QryGnNotas->AfterScroll = [this](TDataSet* d) { NotasAfterScroll(d); };
    // An insert reloads the files just like a move. The new note has no serial yet, so the list
    // comes up empty and no longer shows the files of the note before it.
    QryGnNotas->AfterInsert = [this](TDataSet* d) { NotasAfterScroll(d); };
    QryGnNfile->AfterOpen = [this](TDataSet*) {
        if (TField* f = QryGnNfile->FindField(QStringLiteral("RUT_FILE")))
            f->SetDisplayLabel(QStringLiteral("Archivos"));
        if (TField* f = QryGnNfile->FindField(QStringLiteral("DES_FILE")))
            f->SetDisplayLabel(QStringLiteral("Descripción"));
    };
    QryGnNfile->OnNewRecord = [this](TDataSet* d) { NfileNewRecord(d); };
    QryGnNfile->AfterEdit = [this](TDataSet* d) { NfileAfterEdit(d); };
    QryGnNfile->AfterPost = [this](TDataSet* d) { NfileAfterPost(d); };
    QryGnNfile->AfterDelete = [this](TDataSet* d) { NfileAfterDelete(d); };
    QryGnUsuar->AfterOpen = [this](TDataSet*) {
        QStringList items, codigos;
        QryGnUsuar->First();
        while (!QryGnUsuar->Eof()) {
            const QString cod = QryGnUsuar->FieldByName(QStringLiteral("cod_usua"))->AsString();
            // Both markers are filled in one call, so a "%2" inside a user's name is not taken for
            // a marker. A name "Ana" with code "A1" shows as "Ana;A1".
            items << QStringLiteral("%1;%2").arg(
                QryGnUsuar->FieldByName(QStringLiteral("nom_usua"))->AsString().trimmed(), cod.trimmed());
            // The code is kept as read, without the trim used for the shown text. Both lists must
            // grow together, since an item finds its code by position.
            codigos << cod;
            QryGnUsuar->Next();
        }
        DBCCBUsuAlterno->SetItems(items);
        DBCCBUsuAlterno->SetCodigos(codigos);
        DBCCBUsuAlterno->view()->setMinimumWidth(350);
    };
}

// The display labels and the alert rule of the note's fields (the fields come from the answer).
void TFrmNotas::CrearCampos() {
    // There are no fields to label before the first open, and the constructor calls this while the
    // dataset is closed.
    if (!QryGnNotas->Active())
        return;
    for (const TEtiqueta& e : kEtiquetasNotas)
        if (TField* f = QryGnNotas->FindField(QString::fromLatin1(e.campo)))
            f->SetDisplayLabel(QString::fromUtf8(e.etiqueta));
    // This links the data to the alert rule: a new value in ALE_NOTA, from the check box or from
    // code, resets the other alert fields.
    if (TField* f = QryGnNotas->FindField(QStringLiteral("ALE_NOTA")))
        f->OnChange = [this](TField* s) { AleNotaChange(s); };
}

// The five datasets get one and the same server object, taken once from the connection. A null
// connection gives them a null server, which FechaServidor reports as an error.
void TFrmNotas::AsignarServidor(TDCOMConnection* servidor) {
    FServidor = servidor;
    IAppServer* s = servidor ? servidor->AppServer() : nullptr;
    for (SClientDataSet* ds : {QryGnNotas, QryGnNfile, QryExiste, QryTemporal, QryGnUsuar})
        ds->SetRemoteServer(s);
}

// Any of the five datasets would do, since AsignarServidor gives them the same server.
IAppServer* TFrmNotas::Servidor() const {
    return QryGnNotas->RemoteServer();
}

void TFrmNotas::GuardarDatos(const QString& usuario, const QString& forma, const QString& campo,
                             const QString& tema, const QString& titulo) {
    FUsuario = usuario;
    FForma = forma;
    FCampo = campo;
    FTemaCampo = tema;
    FTituloForma = titulo;
}

// The condition has two halves joined by OR: the user's own notes, and the generic notes of any
// user. With field "COD_CLI" and key "15" both halves ask for that field and key; without a field
// both ask for a null CAM_NOTA, so notes on single fields stay out of the form's list. The columns
// are compared in upper case, so the caller must pass upper-case values. Repeated parameter names
// take one value for both halves.
QString TFrmNotas::ConsultaNotas() const {
    QStringList l;
    l << QString::fromLatin1(kColumnasNotas) << QStringLiteral("FROM GN_NOTAS")
      << QStringLiteral("WHERE (UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA")
      << QStringLiteral("AND  UPPER(USU_NOTA) LIKE :PST_USU_NOTA");
    if (!FCampo.isEmpty())
        l << QStringLiteral("  AND  UPPER(CAM_NOTA) LIKE :PST_CAM_NOTA ")
          << QStringLiteral("  AND  UPPER(CON_CAMP) LIKE :PST_CON_CAMP) ")
          << QStringLiteral("  OR (UPPER(TIP_ALER) = :PST_TIP_ALER ")
          << QStringLiteral("      AND UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA ")
          << QStringLiteral("      AND UPPER(CAM_NOTA) LIKE :PST_CAM_NOTA ")
          << QStringLiteral("      AND UPPER(CON_CAMP) LIKE :PST_CON_CAMP) ");
    else
        l << QStringLiteral(" AND CAM_NOTA IS NULL) ")
          << QStringLiteral(" OR (UPPER(TIP_ALER) = :PST_TIP_ALER ")
          << QStringLiteral("     AND UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA ")
          << QStringLiteral("     AND UPPER(CAM_NOTA) IS NULL) ");
    return l.join(kCrLf);
}

void TFrmNotas::PGenerarNotas(QWidget*, TDCOMConnection* pDCServidor, const QString& pCodigoUsuario,
                              const QString& pNombreForma, const QString& pTituloForma,
                              const QString& pNombreCampo, const QString& pTituloCampo,
                              const QString& pTemaCampo) {
    AsignarServidor(pDCServidor);
    StatusPanel[0]->setText(pCodigoUsuario);
    StatusPanel[2]->setText(DateTimeToStr(Now()));
    // The keys must be stored before ConsultaNotas runs, because it reads FCampo to choose the
    // form of the query.
    GuardarDatos(pCodigoUsuario, pNombreForma, pNombreCampo, pTemaCampo, pTituloForma);
    QryGnNotas->Close();
    QryGnNotas->SetCommandText(ConsultaNotas());
    SetParam(QryGnNotas, QStringLiteral("PST_TIP_ALER"), QStringLiteral("G"));
    SetParam(QryGnNotas, QStringLiteral("PST_FOR_NOTA"), pNombreForma.toUpper());
    SetParam(QryGnNotas, QStringLiteral("PST_USU_NOTA"), pCodigoUsuario.toUpper());
    // The test has to match the one in ConsultaNotas: these two parameters are in the text just
    // when a field name was given.
    if (!pNombreCampo.isEmpty()) {
        SetParam(QryGnNotas, QStringLiteral("PST_CAM_NOTA"), pNombreCampo.toUpper());
        SetParam(QryGnNotas, QStringLiteral("PST_CON_CAMP"), pTemaCampo.toUpper());
    }
    QryGnNotas->Open();
    // With a field, the caption joins form title, field title and key, such as
    // "Clientes-Codigo-15"; without one it is the title alone.
    SetCaption(!pNombreCampo.isEmpty()
                   ? QStringLiteral("%1-%2-%3").arg(pTituloForma, pTituloCampo, pTemaCampo)
                   : pTituloForma);
    Mostrar();
}

// The local object closes the notes when the method is left, also when ShowModal ends with an
// exception. Closing in OnClose covers the normal way out, and this covers the rest.
void TFrmNotas::Mostrar() {
    struct Cerrar {
        SClientDataSet* ds;
        ~Cerrar() { ds->Close(); }
    } cerrar{QryGnNotas};
    ShowModal();
}

// The count runs without showing the form, so the button can call it on a form made just for that.
// The arguments also replace the stored keys, and this is where FAliasName gets the value that
// printing hands on.
bool TFrmNotas::PExistenNotas(QWidget*, TDCOMConnection* pDCServidor, const QString& pCodigoUsuario,
                              const QString& pNombreForma, const QString& pNombreCampo,
                              const QString& pTemaCampo, const QString& pAliasName) {
    AsignarServidor(pDCServidor);
    FUsuario = pCodigoUsuario;
    FForma = pNombreForma;
    FCampo = pNombreCampo;
    FTemaCampo = pTemaCampo;
    FAliasName = pAliasName;
    QStringList l;
    l << QStringLiteral("SELECT COUNT(FOR_NOTA) AS EXISTE") << QStringLiteral("FROM GN_NOTAS")
      << QStringLiteral("WHERE (UPPER(FOR_NOTA) LIKE :P_FOR_NOTA")
      << QStringLiteral("AND  UPPER(USU_NOTA) LIKE :P_USU_NOTA");
    // A field name of blanks alone counts as none. The one flag steers both the SQL and the
    // parameters further down, so the two cannot disagree.
    const bool conCampo = !pNombreCampo.trimmed().isEmpty();
    if (conCampo)
        l << QStringLiteral(" AND UPPER(CAM_NOTA) LIKE UPPER(:P_CAM_NOTA)  ")
          << QStringLiteral(" AND UPPER(CON_CAMP) LIKE :P_CON_CAMP) ")
          << QStringLiteral(" OR (TIP_ALER LIKE 'G'        ")
          << QStringLiteral("     AND UPPER(FOR_NOTA) LIKE :P_FOR_NOTA ")
          << QStringLiteral("     AND UPPER(CAM_NOTA) LIKE :P_CAM_NOTA ")
          << QStringLiteral("     AND UPPER(CON_CAMP) LIKE :P_CON_CAMP) ");
    else
        l << QStringLiteral("  AND CAM_NOTA IS NULL) ") << QStringLiteral("  OR (TIP_ALER LIKE 'G' ")
          << QStringLiteral("      AND UPPER(FOR_NOTA) LIKE :P_FOR_NOTA ")
          << QStringLiteral("      AND CAM_NOTA IS NULL) ");
    QryExiste->Close();
    QryExiste->SetCommandText(l.join(kCrLf));
    SetParam(QryExiste, QStringLiteral("P_FOR_NOTA"), pNombreForma.toUpper());
    SetParam(QryExiste, QStringLiteral("P_USU_NOTA"), pCodigoUsuario.toUpper());
    if (conCampo) {
        SetParam(QryExiste, QStringLiteral("P_CAM_NOTA"), pNombreCampo.toUpper());
        SetParam(QryExiste, QStringLiteral("P_CON_CAMP"), pTemaCampo.toUpper());
    }
    QryExiste->Open();
    // COUNT without grouping gives one row even when nothing matches, so there is a value to read,
    // and 0 means no notes.
    const int n = QryExiste->FieldByName(QStringLiteral("EXISTE"))->AsInteger();
    QryExiste->Close();
    return n > 0;
}

void TFrmNotas::PGenerarNotaUnica(QWidget*, TDCOMConnection* pDCServidor, const QString& pCodigoUsuario,
                                  const QString& pNombreForma, const QString& pTituloForma,
                                  const QString& pNombreCampo, const QString& pTituloCampo,
                                  const QString& pTemaCampo, int pRmtNota) {
    AsignarServidor(pDCServidor);
    StatusPanel[0]->setText(pCodigoUsuario);
    StatusPanel[2]->setText(DateTimeToStr(Now()));
    GuardarDatos(pCodigoUsuario, pNombreForma, pNombreCampo, pTemaCampo, pTituloForma);
    QryGnNotas->Close();
    // Serials are counted within one form, as NotasBeforePost numbers them, so form and serial are
    // needed together to pick out a note. The user condition also limits this call to the user's
    // own notes.
    QryGnNotas->SetCommandText(QStringList{
        QString::fromLatin1(kColumnasNotas), QStringLiteral("FROM GN_NOTAS"),
        QStringLiteral("WHERE UPPER(FOR_NOTA) LIKE :P_FOR_NOTA"),
        QStringLiteral("AND UPPER(USU_NOTA) LIKE :P_USU_NOTA"), QStringLiteral("AND RMT_NOTA = :P_RMT_NOTA")}
                                   .join(kCrLf));
    SetParam(QryGnNotas, QStringLiteral("P_FOR_NOTA"), pNombreForma.toUpper());
    SetParam(QryGnNotas, QStringLiteral("P_USU_NOTA"), pCodigoUsuario.toUpper());
    SetParam(QryGnNotas, QStringLiteral("P_RMT_NOTA"), pRmtNota);
    QryGnNotas->Open();
    // One known note is shown, so the buttons to move and to insert are left out; editing,
    // posting, cancelling and deleting remain.
    DBNvgNotas->SetVisibleButtons(NavButton(nbDelete) | NavButton(nbEdit) | NavButton(nbPost) |
                                  NavButton(nbCancel));
    SetCaption(!pNombreCampo.isEmpty()
                   ? QStringLiteral("%1-%2-%3").arg(pNombreForma, pTituloCampo, pTemaCampo)
                   : pNombreForma);
    Mostrar();
}

QString TFrmNotas::PVerNota(QWidget*, TDCOMConnection* pDCServidor, const QString& pCodUsua,
                            const QString& pStForNota, int pInRmtNota) {
    AsignarServidor(pDCServidor);
    StatusPanel[0]->setText(pCodUsua);
    StatusPanel[2]->setText(DateTimeToStr(Now()));
    // The field and key are cleared, so a note inserted from this view belongs to the form as a
    // whole. The title already held is passed back to itself and stays as it was.
    GuardarDatos(pCodUsua, pStForNota, QString(), QString(), FTituloForma);
    QryGnNotas->Close();
    QryGnNotas->SetCommandText(QStringList{
        QString::fromLatin1(kColumnasNotas), QStringLiteral("FROM GN_NOTAS"),
        QStringLiteral("WHERE UPPER(FOR_NOTA) = :FOR_NOTA"), QStringLiteral("AND RMT_NOTA = :RMT_NOTA")}
                                   .join(kCrLf));
    SetParam(QryGnNotas, QStringLiteral("FOR_NOTA"), pStForNota);
    SetParam(QryGnNotas, QStringLiteral("RMT_NOTA"), pInRmtNota);
    QryGnNotas->Open();
    SetCaption(QStringLiteral("Nota"));
    FModificado = false;
    Mostrar();
    // A post or a delete during the dialog sets the flag. The caller gets "S" and knows that its
    // own list of notes is out of date; "N" means that nothing was posted or deleted.
    return FModificado ? QStringLiteral("S") : QStringLiteral("N");
}

// An index of -1 means no priority is chosen. The empty text then makes LineasCuerpo leave out the
// priority line of the mail.
QString TFrmNotas::TextoPrioridad() const {
    return DBCCBPrio->ItemIndex() >= 0 ? DBCCBPrio->Text() : QString();
}

// Audit times of edits and files come from the server and not from this computer's clock. Without
// a server, or with an error text in the answer, this raises, so those actions fail instead of
// storing a local time.
TDateTime TFrmNotas::FechaServidor() const {
    IAppServer* s = Servidor();
    if (!s)
        throw Exception(QStringLiteral("No hay conexión con el servidor de aplicaciones."));
    const TCallResult r = s->AS_Call(QStringLiteral("BuscarFechaServidor"), {});
    if (!r.error.isEmpty())
        throw Exception(r.error);
    return r.result.AsDateTime();
}

// ---- notes

void TFrmNotas::NotasNewRecord(TDataSet* ds) {
    // The alert flag has to come first. Setting it to "N" fires AleNotaChange, which among other
    // fields sets MOS_NOTA to "N"; the next line then brings MOS_NOTA to "S". In the other order a
    // new note would start with "N".
    ds->FieldByName(QStringLiteral("ALE_NOTA"))->SetAsString(QStringLiteral("N"));
    ds->FieldByName(QStringLiteral("MOS_NOTA"))->SetAsString(QStringLiteral("S"));
    ds->FieldByName(QStringLiteral("USU_NOTA"))->SetAsString(FUsuario);
    ds->FieldByName(QStringLiteral("USU_ALTE"))->SetAsString(FUsuario);
    ds->FieldByName(QStringLiteral("FOR_NOTA"))->SetAsString(FForma);
    ds->FieldByName(QStringLiteral("FEC_NOTA"))->SetAsDateTime(Now());
    ds->FieldByName(QStringLiteral("TIP_ALER"))->SetAsString(QStringLiteral("U"));
    ds->FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(FUsuario);
    ds->FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("A"));
    ds->FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(Now());
    // Without a field CAM_NOTA stays null, and that null is what the queries for notes on the
    // whole form look for.
    if (!FCampo.isEmpty())
        ds->FieldByName(QStringLiteral("CAM_NOTA"))->SetAsString(FCampo);
    // The key goes in twice: TEM_NOTA is the topic, which the user can change, and CON_CAMP is
    // what the queries compare. Without a key the topic stays empty, and NotasBeforePost asks for
    // it.
    if (!FTemaCampo.isEmpty()) {
        ds->FieldByName(QStringLiteral("TEM_NOTA"))->SetAsString(FTemaCampo);
        ds->FieldByName(QStringLiteral("CON_CAMP"))->SetAsString(FTemaCampo);
    }
}

void TFrmNotas::AleNotaChange(TField* f) {
    if (f->IsNull())
        return;
    TDataSet* ds = QryGnNotas;
    // Turning the alert off clears date and priority, so no old values stay with a note that has
    // no alert. Turning it on proposes priority "1", Media, but no date: the user must enter one
    // or NotasBeforePost refuses the note. Both ways reset the fulfilled and mail flags to "N".
    if (f->AsString().startsWith(QLatin1Char('N'))) {
        ds->FieldByName(QStringLiteral("CUM_ALER"))->SetAsString(QStringLiteral("N"));
        ds->FieldByName(QStringLiteral("FEC_ALER"))->Clear();
        ds->FieldByName(QStringLiteral("PRI_ALER"))->Clear();
        ds->FieldByName(QStringLiteral("COR_ALER"))->SetAsString(QStringLiteral("N"));
        ds->FieldByName(QStringLiteral("MOS_NOTA"))->SetAsString(QStringLiteral("N"));
    } else {
        ds->FieldByName(QStringLiteral("CUM_ALER"))->SetAsString(QStringLiteral("N"));
        ds->FieldByName(QStringLiteral("COR_ALER"))->SetAsString(QStringLiteral("N"));
        ds->FieldByName(QStringLiteral("MOS_NOTA"))->SetAsString(QStringLiteral("S"));
        ds->FieldByName(QStringLiteral("PRI_ALER"))->SetAsString(QStringLiteral("1"));
    }
}

// This looks after the controls alone; the values in the record are changed by AleNotaChange. The
// date edit also takes the button colour as its background when off, so that it looks disabled.
void TFrmNotas::DBChkAlertasClick() {
    const bool on = DBChkAlertas->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{DBChkCumplida, DBChkMostrar, DBChkCorreo,
                                                      DBEdtFechaAlerta, QsFchCumplir, DBCCBPrio})
        w->setEnabled(on);
    QPalette p = DBEdtFechaAlerta->palette();
    p.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    DBEdtFechaAlerta->setPalette(p);
    // Index 1 is Media and -1 is no choice, the same as what AleNotaChange writes to PRI_ALER for
    // on and off. The two must be changed together.
    if (on)
        DBCCBPrio->SetItemIndex(1);
    else
        DBCCBPrio->SetItemIndex(-1);
}

// An exception here stops the post before anything is stored. Date and priority are required for
// an alert, the topic for any note.
void TFrmNotas::NotasBeforePost(TDataSet* ds) {
    if (ds->FieldByName(QStringLiteral("ALE_NOTA"))->AsString() == QLatin1String("S")) {
        if (ds->FieldByName(QStringLiteral("FEC_ALER"))->IsNull())
            throw Exception(QStringLiteral("No Existe Fecha de Control Para Cumplimiento de Alerta!!"));
        if (ds->FieldByName(QStringLiteral("PRI_ALER"))->IsNull())
            throw Exception(QStringLiteral("No Existe Prioridad de Alerta!!"));
    }
    if (ds->FieldByName(QStringLiteral("TEM_NOTA"))->IsNull())
        throw Exception(QStringLiteral("No Existe Tema/Objeto de NOTA/ALERTA!!!"));
    TField* rmt = ds->FieldByName(QStringLiteral("RMT_NOTA"));
    // Just a new note has a null serial. An edited one keeps its number, which its file rows point
    // to.
    if (rmt->IsNull()) {
        QryTemporal->Close();
        QryTemporal->SetCommandText(QStringLiteral(
            " SELECT MAX(RMT_NOTA) AS RMT_NOTA FROM GN_NOTAS  WHERE (FOR_NOTA = :P_FOR_NOTA or "
            "FOR_NOTA like :P_FOR_NOTA) "));
        // The server keeps fixed texts without their blank padding: the name goes without it.
        QString forma = ds->FieldByName(QStringLiteral("FOR_NOTA"))->AsString();
        while (forma.endsWith(QLatin1Char(' ')))
            forma.chop(1);
        SetParam(QryTemporal, QStringLiteral("P_FOR_NOTA"), forma);
        QryTemporal->Open();
        TField* max = QryTemporal->FieldByName(QStringLiteral("RMT_NOTA"));
        // MAX over no rows gives null, so the first note of a form becomes 1; with a highest
        // serial of 7 the next is 8.
        const int siguiente = max->IsNull() ? 1 : max->AsInteger() + 1;
        // The result is closed before the post goes on, because the mail sender puts its own
        // statements into this dataset.
        QryTemporal->Close();
        rmt->SetAsInteger(siguiente);
    }
}

void TFrmNotas::NotasAfterEdit(TDataSet* ds) {
    // "M" marks a changed note, where NotasNewRecord writes "A". The change time comes from the
    // server, so an edit needs a working connection.
    ds->FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("M"));
    ds->FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(FechaServidor());
}

void TFrmNotas::NotasAfterPost(TDataSet* ds) {
    // Controls bound to the note stay still while the mail goes out. The local object turns them
    // on again even when the sender raises.
    ds->DisableControls();
    struct Reactivar {
        TDataSet* d;
        ~Reactivar() { d->EnableControls(); }
    } reactivar{ds};
    // The mail goes first: when the sender raises, the flag below is not set by this post.
    if (ds->FieldByName(QStringLiteral("COR_ALER"))->AsString() == QLatin1String("S"))
        EnviarCorreo();
    FModificado = true;
}

void TFrmNotas::EnviarCorreo() {
    // An empty factory and a factory that returns null both end in the same message, and the post
    // goes on. The sender lives for one note and is freed on return.
    std::unique_ptr<INotaCorreo> correo = NotaCorreoFactory() ? NotaCorreoFactory()() : nullptr;
    if (!correo) {
        Dialogs().MessageBox(NotaCorreoNoConfigurado(), FTituloForma, MB_OK | MB_ICONWARNING);
        return;
    }
    correo->EnviarNota(*this);
}

void TFrmNotas::NotasAfterDelete(TDataSet*) {
    FModificado = true;
}

// Abort raises a silent exception, so a "no" to either question cancels the delete without an
// error message. The second question comes up just when the note has files.
void TFrmNotas::NotasBeforeDelete(TDataSet*) {
    if (Dialogs().MessageBox(QStringLiteral("Desea Eliminar el Registro?"), FTituloForma,
                             MB_YESNO | MB_ICONQUESTION) != IDYES)
        Abort();
    if (QryGnNfile->Active() && !QryGnNfile->IsEmpty()) {
        if (Dialogs().MessageBox(QStringLiteral("La nota seleccionada contiene archivos asociados que serán "
                                                "eliminados.\r\nDesea continuar?"),
                                 FTituloForma, MB_YESNO | MB_ICONQUESTION) != IDYES)
            Abort();
        // Every file row goes at once, so that a refused delete leaves the rest of the note whole.
        QryGnNfile->Last();
        while (!QryGnNfile->IsEmpty()) {
            QryGnNfile->Delete();
            // Each Delete runs NfileAfterDelete, which sends the change to the server at once. A
            // change still pending after that was not accepted, and the throw keeps the note
            // itself from being deleted. Each pass removes a row or throws, so the loop ends.
            if (QryGnNfile->ChangeCount() > 0)
                throw Exception(QStringLiteral("No fue posible eliminar los archivos de la nota."));
            QryGnNfile->Last();
        }
    }
}

void TFrmNotas::NotasAfterScroll(TDataSet*) {
    CargarArchivos();
}

// The rows of the previous note are closed first, so they cannot stay in view when the method
// returns early.
void TFrmNotas::CargarArchivos() {
    QryGnNfile->Close();
    const QString texto =
        QStringList{QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, FOR_NOTA, RMT_NOTA, "
                                   "RUT_FILE, DES_FILE"),
                    QStringLiteral("FROM GN_NFILE"),
                    QStringLiteral("WHERE UPPER(RTRIM(FOR_NOTA)) = :PST_FOR_NOTA"),
                    QStringLiteral("AND RMT_NOTA = :PIN_RMT_NOTA")}
            .join(kCrLf);
    const QString nuevo = texto.trimmed().toUpper();
    // The SQL is the same on each call, so once it is set, later moves change just the parameters.
    // It is stored in upper case, and the comparison puts both sides in the same form.
    if (QryGnNfile->CommandText().trimmed().toUpper() != nuevo)
        QryGnNfile->SetCommandText(nuevo);
    if (!QryGnNotas->Active())
        return;
    // The form name is trimmed and put in upper case to match the RTRIM and UPPER around the
    // column; otherwise blank padding or case would hide the files.
    SetParam(QryGnNfile, QStringLiteral("PST_FOR_NOTA"),
             QryGnNotas->FieldByName(QStringLiteral("FOR_NOTA"))->AsString().trimmed().toUpper());
    TField* rmt = QryGnNotas->FieldByName(QStringLiteral("RMT_NOTA"));
    // In SQL a comparison with null matches no row. A note without a serial thus gets an open but
    // empty file list, not a closed one.
    SetParam(QryGnNfile, QStringLiteral("PIN_RMT_NOTA"),
             rmt->IsNull() ? Variant::Null() : Variant(rmt->AsInteger()));
    QryGnNfile->Open();
}

// ---- attached files

void TFrmNotas::NfileNewRecord(TDataSet* ds) {
    TField* rmt = QryGnNotas->FieldByName(QStringLiteral("RMT_NOTA"));
    // A note that is still being inserted has no serial yet: its files wait for it to be posted.
    if (rmt->IsNull())
        throw Exception(QStringLiteral("Guarde la nota antes de asociarle archivos."));
    ds->FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(FUsuario);
    ds->FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(FechaServidor());
    ds->FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("A"));
    // Form name and serial are copied from the current note. They are the two values
    // CargarArchivos selects by, so a row without them would vanish from the list at the next
    // load.
    ds->FieldByName(QStringLiteral("FOR_NOTA"))
        ->SetAsString(QryGnNotas->FieldByName(QStringLiteral("FOR_NOTA"))->AsString());
    ds->FieldByName(QStringLiteral("RMT_NOTA"))->SetAsInteger(rmt->AsInteger());
}

void TFrmNotas::NfileAfterEdit(TDataSet* ds) {
    ds->FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(FUsuario);
    ds->FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(FechaServidor());
    ds->FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("A"));
}

void TFrmNotas::NfileAfterPost(TDataSet*) {
    // The limit of -1 lets the update run on past errors. The reload after it closes and reopens
    // the rows, so the list shows what the server holds.
    QryGnNfile->ApplyUpdates(-1);
    CargarArchivos();
}

void TFrmNotas::NfileAfterDelete(TDataSet*) {
    // With a limit of 0 the first error stops the update and the change stays pending.
    // NotasBeforeDelete looks for that to tell a refused delete.
    QryGnNfile->ApplyUpdates(0);
}

// Used by the ellipsis button of the path column. Cancelling the chooser gives an empty name and
// leaves the row as it was. Errors are shown here and do not reach the caller, except EAbort,
// which passes through.
void TFrmNotas::ElegirArchivo() {
    try {
        if (!QryGnNfile->Active())
            return;
        TField* ruta = QryGnNfile->FieldByName(QStringLiteral("RUT_FILE"));
        const QString inicio = ruta->IsNull() ? QString() : ruta->AsString().trimmed();
        const QString elegido =
            Dialogs().OpenFileName(QStringLiteral("Archivo a Adicionar"), inicio, QString());
        if (elegido.isEmpty())
            return;
        // A field can be written just while its row is being edited or inserted. Calling Edit in
        // those states is not needed, and from browsing it also runs NfileAfterEdit, which stamps
        // user and time.
        if (QryGnNfile->State() != dsEdit && QryGnNfile->State() != dsInsert)
            QryGnNfile->Edit();
        // The path alone is stored, not the file's content. The row still has to be posted, and
        // mailing or opening the file later needs it to be at that path.
        ruta->SetAsString(elegido.trimmed());
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        Dialogs().MessageBox(QStringLiteral("Error al Eliminar la Especificación del Archivo: ") +
                                 QString::fromUtf8(e.what()),
                             kTituloArchivos, MB_OK | MB_ICONERROR);
    }
}

// A closed list or a row without a path ends quietly, so a double click on an empty grid does
// nothing.
void TFrmNotas::AbrirArchivo() {
    try {
        if (!QryGnNfile->Active())
            return;
        TField* ruta = QryGnNfile->FieldByName(QStringLiteral("RUT_FILE"));
        if (ruta->IsNull())
            return;
        const QString path = ruta->AsString().trimmed();
        // The desktop is asked only for files that exist; a missing one shows nothing.
        if (QFileInfo::exists(path))
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } catch (const std::exception& e) {
        Dialogs().MessageBox(QStringLiteral("Error al Abrir el Archivo: ") + QString::fromUtf8(e.what()),
                             kTituloArchivos, MB_OK | MB_ICONERROR);
    }
}

void TFrmNotas::SpdBttnGrillaClick() {
    // Grid and tabs take turns. When the form opens the tabs are visible, so the first click gives
    // true and shows the grid; the next finds the grid visible, gives false and brings the tabs
    // back.
    const bool grilla = !DBGrdNotas->isVisible() && PgCtrlNotas->isVisible();
    DBGrdNotas->setVisible(grilla);
    PgCtrlNotas->setVisible(!grilla);
}

void TFrmNotas::SpdBttnImprimirClick() {
    // The suite library's entry: window id, connection, user, form, field, topic, alias, query.
    using TPImprimirNota = void (*)(quintptr, void*, const char16_t*, const char16_t*, const char16_t*,
                                    const char16_t*, const char16_t*, const char16_t*);
    HMODULE h = LoadLibrary(QStringLiteral("ZelNota.dll"));
    // Printing is optional: without the library, or without its entry point, the button does
    // nothing.
    if (!h)
        return;
    if (auto f = GetProcAddress<TPImprimirNota>(h, "PImprimirNota")) {
        // The query text is kept in a local because the library gets a bare pointer into it. A
        // temporary would be gone before the call.
        const QString sql = QryGnNotas->CommandText();
        auto u = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
        f(quintptr(Application().Handle()), FServidor, u(FUsuario), u(FForma), u(FCampo), u(FTemaCampo),
          u(FAliasName), u(sql));
    }
    // The library is released after each print, so the function pointer is good for this one call
    // and must not be kept.
    FreeLibrary(h);
}
