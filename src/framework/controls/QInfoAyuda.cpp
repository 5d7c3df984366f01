/*
 * Turns labels into links that open an address or start a program for the record on screen. The
 * AsignarEventos methods store the targets of each label and hook it through an event filter, and
 * CrearLlavesInformacion can add key columns for it. A click goes from eventFilter to
 * EjecutarVinculo, which builds an SQL condition from the dataset behind the label's buddy edit
 * and passes it along with the target. Keys may be added before or after hooking, since they are
 * read at the click.
 */
#include "framework/controls/QInfoAyuda.h"

#include "framework/controls/UTervixDBgrid.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Library.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>

TInfoAyudaControls::TInfoAyudaControls(TLabel* pOBjectoLabel, const QString& pPath,
                                       const QString& pParametros, quintptr pHandleTareas)
    : ObjetoLabel(pOBjectoLabel), Path(pPath), Parametros(pParametros), HandleTareas(pHandleTareas) {}

namespace {

// Compares the exact class, so an object of a class derived from TLabel with its own meta-object
// is refused, as is null.
bool EsEtiqueta(const TLabel* label) {
    return label && label->metaObject() == &TLabel::staticMetaObject;
}

// The types whose values need quotes in a condition; other types are written as they read.
bool EsTexto(TFieldType t) {
    return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftMemo;
}

// Changes a copy of the label's own palette, so its other colours stay as they were.
void PonerColor(TLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

TQInfoAyuda::TQInfoAyuda(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

TQInfoAyuda::~TQInfoAyuda() {
    // The labels may outlive this object, so their filter and cursor are removed before it goes.
    Desenganchar();
    if (gHzelsrlocal)
        FreeLibrary(gHzelsrlocal);
}

// Labels already destroyed are skipped through their weak pointers. The list is emptied so that
// the same labels can be hooked again later.
void TQInfoAyuda::Desenganchar() {
    for (const QPointer<TLabel>& l : FEnganchadas) {
        if (!l)
            continue;
        l->removeEventFilter(this);
        l->unsetCursor();
    }
    FEnganchadas.clear();
}

// Replaces the earlier links, and does so before checking the new targets: an unsuitable list
// leaves no links at all. There must be one target per label, so 3 labels need an array whose high
// bound is 2.
void TQInfoAyuda::AsignarEventosMouseDown(const QList<TLabel*>& labels, const Variant& targets) {
    if (!FListaObjetosControls.empty()) {
        Desenganchar();
        FListaObjetosControls.clear();
    }
    if (!targets.IsArray() || targets.HighBound() != labels.size() - 1)
        return;
    for (int i = 0; i < labels.size(); ++i) {
        // A skipped label still uses up its position, so target i always belongs to label i.
        if (!EsEtiqueta(labels.at(i)))
            continue;
        FListaObjetosControls.push_back(GenerarInfoLabels(labels.at(i), targets[i].AsString(), {}, 0));
    }
    AsignarEventosMouseControls();
}

// Adds to the existing links instead of replacing them. Each entry of the pairs is itself an array
// holding the path and, optionally, the parameters; positions without an entry or with an empty
// path get no link.
void TQInfoAyuda::AsignarEventosMouseDownDLL(const QList<TLabel*>& labels, quintptr handle,
                                             const Variant& pairs) {
    for (int i = 0; i < labels.size(); ++i) {
        // The try is inside the loop so that one unreadable position does not cost the following
        // ones their link.
        try {
            if (!pairs.IsArray() || i > pairs.HighBound() || !labels.at(i))
                continue;
            const Variant& par = pairs[i];
            if (!par.IsArray() || par.HighBound() < 0 || par[0].IsEmptyOrNull())
                continue;
            const QString parametros = par.HighBound() >= 1 ? par[1].AsString() : QString();
            FListaObjetosControls.push_back(
                GenerarInfoLabels(labels.at(i), par[0].AsString(), parametros, handle));
        } catch (const std::exception&) {
            // A position that cannot be read is left without a link.
        }
    }
    AsignarEventosMouseControls();
}

// Joins two parallel lists into one line of pairs: "COD;NUM;" with "codigo;numero" gives
// "COD,codigo;NUM,numero;". The first name goes into the condition and the second is the dataset
// field that supplies the value.
void TQInfoAyuda::CrearLlavesInformacion(const QString& pStringCampos, const QString& pStringLlaves,
                                         TLabel* PLblInfo) {
    if (!EsEtiqueta(PLblInfo))
        return;
    QStringList campos = pStringCampos.split(QLatin1Char(';'));
    QStringList llaves = pStringLlaves.split(QLatin1Char(';'));
    // A trailing ";" ends the last item; it adds no empty item.
    if (!campos.isEmpty() && campos.last().isEmpty())
        campos.removeLast();
    if (!llaves.isEmpty() && llaves.last().isEmpty())
        llaves.removeLast();
    QString linea;
    // Stops at the shorter list, so names without a partner are dropped.
    for (int i = 0; i < campos.size() && i < llaves.size(); ++i)
        linea += campos.at(i).trimmed() + QLatin1Char(',') + llaves.at(i).trimmed() + QLatin1Char(';');
    if (!linea.isEmpty())
        ListaObjetosLLaves.append({PLblInfo, linea});
}

std::unique_ptr<TInfoAyudaControls> TQInfoAyuda::GenerarInfoLabels(TLabel* pLabel, const QString& pPath,
                                                                   const QString& pParametros,
                                                                   quintptr pHandleTareas) {
    return std::make_unique<TInfoAyudaControls>(pLabel, pPath, pParametros, pHandleTareas);
}

void TQInfoAyuda::AsignarEventosMouseControls() {
    for (const auto& e : FListaObjetosControls) {
        TLabel* l = e->ObjetoLabel;
        // A label with several targets has several entries but is hooked only once.
        if (!l || FEnganchadas.contains(l))
            continue;
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        FEnganchadas.append(l);
    }
}

bool TQInfoAyuda::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<TLabel*>(watched);
    if (label && FEnganchadas.contains(label)) {
        switch (event->type()) {
        case QEvent::Enter:
            PonerColor(label, Qt::blue);
            break;
        case QEvent::Leave:
            PonerColor(label, QApplication::palette().color(QPalette::WindowText));
            break;
        case QEvent::MouseButtonRelease:
            // The release must fall inside the label, so pressing on it and dragging away starts
            // nothing.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                Guarded([&] { EjecutarVinculo(label); });
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The first entry stored for a label is the one used.
QString TQInfoAyuda::LlavesDe(const TLabel* label) const {
    for (const auto& p : ListaObjetosLLaves)
        if (p.first == label)
            return p.second;
    return {};
}

// The record is reached through the label's buddy, which has to be a TDBEdit; without that edit or
// its data source the answer is null.
TDataSet* TQInfoAyuda::DataSetDe(const TLabel* label) {
    const auto* edit = label ? qobject_cast<const TDBEdit*>(label->buddy()) : nullptr;
    return edit && edit->DataSource() ? edit->DataSource()->DataSet() : nullptr;
}

QString TQInfoAyuda::CampoDe(const TLabel* label) {
    const auto* edit = label ? qobject_cast<const TDBEdit*>(label->buddy()) : nullptr;
    return edit ? edit->DataField() : QString();
}

// Builds one comparison per pair, each led by AND so it can follow an existing WHERE. The pair
// "NUM,numero" with the value 7 adds " AND NUM =  7".
QString TQInfoAyuda::CondicionLlaves(TLabel* label) const {
    TDataSet* ds = DataSetDe(label);
    QString condicion;
    const QStringList pares = LlavesDe(label).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& par : pares) {
        const QString destino = par.section(QLatin1Char(','), 0, 0);
        const QString campo = par.section(QLatin1Char(','), 1);
        const TField* f = ds ? ds->FindField(campo) : nullptr;
        // A missing field, or no dataset at all, stops the link here instead of opening it with a
        // condition that lacks a key.
        if (!f)
            throw Exception(QStringLiteral("El campo %1 del vínculo no existe en el registro.").arg(campo));
        condicion += QStringLiteral(" AND ");
        if (f->IsNull()) {
            if (EsTexto(f->DataType()))
                condicion += destino + QStringLiteral(" = ") + QStringLiteral("'0'");
            else if (f->DataType() == TFieldType::ftSmallint)
                condicion.clear();
            else
                condicion += destino + QStringLiteral(" = ") + QStringLiteral("0");
        } else if (EsTexto(f->DataType())) {
            // Upper case on both sides makes the comparison ignore letter case, and trimming drops
            // the padding of fixed-length fields.
            condicion += QStringLiteral(" UPPER(") + destino + QStringLiteral(") = ") +
                         QStringLiteral("UPPER (") + TextoSqlEntreComillas(f->AsString().trimmed()) +
                         QLatin1Char(')');
        } else {
            condicion += destino + QStringLiteral(" = ") + QStringLiteral(" ") + f->AsString();
        }
    }
    return condicion;
}

// Stored keys take precedence; otherwise the condition uses the buddy edit's own field. A field
// CODIGO holding 15 gives "AND CODIGO = 15", while a missing or null field gives an empty
// condition and the link still opens.
QString TQInfoAyuda::Condicion(TLabel* label) const {
    if (!LlavesDe(label).isEmpty())
        return CondicionLlaves(label);
    TDataSet* ds = DataSetDe(label);
    const QString campo = CampoDe(label);
    const TField* f = ds && !campo.isEmpty() ? ds->FindField(campo) : nullptr;
    if (!f || f->IsNull())
        return {};
    if (EsTexto(f->DataType()))
        return QStringLiteral("AND UPPER(") + f->FieldName() + QStringLiteral(") = ") +
               QStringLiteral("UPPER(") + TextoSqlEntreComillas(f->AsString().trimmed()) + QLatin1Char(')');
    return QStringLiteral("AND ") + f->FieldName() + QStringLiteral(" = ") + f->AsString();
}

void TQInfoAyuda::ActualizarPrograma(const QString& pDestino) {
    // The suite's program-update step; whatever fails here, the program is started all the same.
    try {
        // Marked as looked for before the attempt, so a library that is not there is not searched
        // for again at every click. Once loaded it stays until the destructor frees it.
        if (!FActualizadorBuscado) {
            FActualizadorBuscado = true;
            gHzelsrlocal = LoadLibrary(QStringLiteral("zodavidivo.dll"));
        }
        if (!gHzelsrlocal)
            return;
        using TActProgServ = void (*)(const char16_t*, const char16_t*, const char16_t*);
        const auto actualizar = GetProcAddress<TActProgServ>(gHzelsrlocal, "actprogserv");
        if (!actualizar)
            return;
        // Without a separator the position is -1, and the file part below starts at 0, which takes
        // the whole text.
        const qsizetype barra =
            std::max(pDestino.lastIndexOf(QLatin1Char('\\')), pDestino.lastIndexOf(QLatin1Char('/')));
        const QString archivo = pDestino.mid(barra + 1);
        auto cortar = [](const QString& s) {
            const qsizetype b = s.indexOf(QLatin1Char(' '));
            return b < 0 ? s : s.left(b);
        };
        auto despues = [](const QString& s) {
            const qsizetype b = s.indexOf(QLatin1Char(' '));
            return b < 0 ? QString() : s.mid(b + 1);
        };
        // For "C:\app\prog.exe uno dos" the arguments are "uno" and "dos" and the program is
        // "C:\app\prog.exe". Missing arguments become empty strings.
        const QString resto1 = despues(archivo);
        const QString arg1 = cortar(resto1);
        const QString arg2 = cortar(despues(resto1));
        const QString programa = cortar(pDestino);
        // The pointers refer to the text inside the three local strings, which live until the call
        // has returned.
        actualizar(reinterpret_cast<const char16_t*>(arg1.utf16()),
                   reinterpret_cast<const char16_t*>(arg2.utf16()),
                   reinterpret_cast<const char16_t*>(programa.utf16()));
    } catch (...) {
    }
}

void TQInfoAyuda::EjecutarVinculo(TLabel* label) {
    // Entries may be replaced by a handler run meanwhile: work on a copy of the targets.
    QList<std::pair<QString, QString>> destinos;
    for (const auto& e : FListaObjetosControls)
        if (e->ObjetoLabel == label)
            destinos.append({e->Path, e->Parametros});
    for (const auto& [destino, parametros] : destinos) {
        // Built anew for each target, as an earlier one may have changed the record. If a key
        // field is missing, the exception also ends the remaining targets.
        const QString condicion = Condicion(label);
        // The text HTTP anywhere in the target, in any letter case, marks it as an address;
        // everything else is taken as a program.
        if (!destino.toUpper().contains(QStringLiteral("HTTP"))) {
            // A library target has no agreed call: nothing is started for it.
            if (!parametros.isEmpty())
                continue;
            // The update step comes first, so that it has finished its call before the program is
            // started.
            ActualizarPrograma(destino);
            IniciarProgramaVinculo(destino, condicion);
            continue;
        }
        LanzadorVinculos().AbrirDireccion(
            DireccionVinculo(destino, EmpresaVinculo(DataSetDe(label)), condicion));
    }
}
