#pragma once

#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/ui/Form.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IAppServer;
class QDialog;
class QTabWidget;
class TClientDataSet;
class TDCOMConnection;
class TDataSet;

// The suite's own exception: raised by the base form's guards.
ZEL_DECLARE_EXCEPTION(TervixException, Exception)

// A query parameter copied into a dictionary: its value and the variant type code of its data
// type (see TFrmCliAncestro::ObtenerDiccParams).
struct TQParams {
    Variant VAL_PARA;
    qint16 TIP_DATO = 12;
};
// Parameter name (as the dataset spells it) → value and type code.
using TDiccParams = QHash<QString, TQParams>;

// Variant type codes that TIP_DATO takes.
namespace TipDato {
constexpr qint16 varSmallint = 2;
constexpr qint16 varInteger = 3;
constexpr qint16 varDouble = 5;
constexpr qint16 varDate = 7;
constexpr qint16 varBoolean = 11;
constexpr qint16 varVariant = 12;
constexpr qint16 varString = 256;
} // namespace TipDato

// The run-time components of the master form (menu items, the shared translation component),
// looked up by name without regard to case. The list owns its items: destroying it frees every
// item still alive (an item that its Qt parent freed first is skipped).
class TQListComponents {
public:
    TQListComponents() = default;
    ~TQListComponents();
    TQListComponents(const TQListComponents&) = delete;
    TQListComponents& operator=(const TQListComponents&) = delete;

    // Adds a new empty component without owner (a placeholder) and answers its index.
    int Add();
    // Adds `item` (the list takes it over) and answers its index.
    int Add(QObject* item);
    int Count() const { return int(FItems.size()); }
    QObject* Items(int index) const;
    // Stores `item` at `index`, freeing the one it replaces.
    void SetItems(int index, QObject* item);
    int IndexOf(const QObject* item) const;
    // Frees the item at `index` and removes the entry.
    void Delete(int index);

    // The first item whose name, trimmed and upper-cased, equals `aName` trimmed and upper-cased
    // (none for a blank name).
    QObject* ItemByName(const QString& aName) const;
    // The item exists and is of class `aClass` or a descendant of it.
    bool ItemIs(const QString& aName, const QMetaObject& aClass) const;
    bool ItemIs(int aIndex, const QMetaObject& aClass) const;
    template <class T> bool ItemIs(const QString& aName) const { return ItemIs(aName, T::staticMetaObject); }
    template <class T> bool ItemIs(int aIndex) const { return ItemIs(aIndex, T::staticMetaObject); }

private:
    std::vector<QPointer<QObject>> FItems;
};

// A detail dataset that the Excel export adds to the main one.
class TQDatasetToExportItem {
public:
    QString Titulo;
    TNotifyEvent OnBeforeExport;

    TClientDataSet* DataSet() const;
    // Also keeps the dataset's command text of that moment, trimmed, as SQLInicial.
    void SetDataSet(TClientDataSet* dataSet);
    const QString& SQLInicial() const { return FSQLInicial; }

private:
    QPointer<TClientDataSet> FDataSet;
    QString FSQLInicial;
};

// The detail datasets of the export, in the order they were added; owns its items.
class TQDatasetToExportList {
public:
    // A dataset already in the list is not added again (its index is answered).
    int Add(TClientDataSet* aDataset, const QString& aTitulo, TNotifyEvent aOnBeforeExport = {});
    int IndexOf(const TClientDataSet* aDataset) const; // -1 when absent
    void Delete(int index);
    int Count() const { return int(FItems.size()); }
    TQDatasetToExportItem* Items(int index) const { return FItems.at(std::size_t(index)).get(); }
    // The leading entries that are not blank (trimmed), then the title of every item in order.
    QStringList Titulos(const QStringList& leading = {}) const;

private:
    std::vector<std::unique_ptr<TQDatasetToExportItem>> FItems;
};

// Session-wide lists of the master form: it creates gListComponents at its creation and frees
// both lists with itself; gDatasetsToExport is created on first use.
extern std::unique_ptr<TQListComponents> gListComponents;
extern std::unique_ptr<TQDatasetToExportList> gDatasetsToExport;

// The base form of every form of the suite: remote functions through the server's generic
// method, loading and applying the translation dictionaries, the unsaved-change guard, the
// parameter dictionary, the option dialog and small layout helpers.
class TFrmCliAncestro : public TForm {
    Q_OBJECT
public:
    explicit TFrmCliAncestro(QWidget* parent = nullptr,
                             const QString& name = QStringLiteral("FrmCliAncestro"));
    ~TFrmCliAncestro() override;

    // ---- remote functions: 0 success, anything else a failure with its text in pStError.
    // They never raise.
    int ExecRemoteFunction(TDCOMConnection* DCOMConn, const QString& FunctionName, const Variant& pDataIn,
                           Variant& pDataOut, QString& pStError);
    static int ExecRemoteFunctionTS(TDCOMConnection* DCOMConn, const QString& FunctionName,
                                    const Variant& pDataIn, Variant& pDataOut, QString& pStError);
    static int ExecRemoteFunctionTS(IAppServer* Server, const QString& FunctionName, const Variant& pDataIn,
                                    Variant& pDataOut, QString& pStError);

    // ---- translation. Loads the dictionary of the user's or of the company's language into the
    // shared translation component and the form's own ones; `pCdsTemporal` is a dataset on the
    // generic provider lent for the look-ups. Failures of the look-ups reach the caller; a missing
    // or failing translation service leaves the texts as they are.
    void InicLanguage(TClientDataSet* pCdsTemporal, const QString& gStCodiUsua, const QString& gStNombProg);
    void InicLanguage(TClientDataSet* pCdsTemporal, qint16 gSmCodEmpr, const QString& gStNombProg);
    // The shared component translates the form or data module, then each of this form's own
    // translation components does, in the order of its components.
    void Traducir(TForm* aForm);
    void Traducir(QObject* aDataModule);

    // ---- guards and helpers
    // TervixException when the dataset is being edited or inserted.
    static void ValidarDtsState(TDataSet* pDtsValidar);
    // A new dictionary of the dataset's parameters (a later parameter of a name replaces an
    // earlier one); none (and the one passed in freed) when the dataset has no parameters.
    static void ObtenerDiccParams(TClientDataSet* pDataset, std::unique_ptr<TDiccParams>& pDiccParams);
    // A modal radio dialog; the chosen index, or -1 when nothing was chosen or it was cancelled.
    int InputOptionSelect(const QString& title, const QStringList& options, int defaultIndex,
                          const QString& groupCaption = {});
    // The text between A and B ("BOF": the start, "EOF": the end); empty when A or B is missing.
    static QString CopyFromTo(const QString& S, const QString& A, const QString& B, bool IncludeAB);
    void ExportarConDetalle_Agregar(TClientDataSet* aDataSet, const QString& aTitulo,
                                    TNotifyEvent aOnBeforeExport = {});
    void ExportarConDetalle_Eliminar(TClientDataSet* aDataSet);
    // Handler of the run-time menu item "Librerías Vinculadas": the linked-libraries dialog.
    void MostrarLibreriasVinculadas(QObject* Sender = nullptr);

    static Variant ValOfVarArray(const Variant& Value, int ValIndex);
    static Variant ValOfVarArray(const Variant& Value, int ValIndex, const Variant& DefaultValue);
    static void CenterControl(QWidget* aControl, QWidget* aParent, bool doVertical);
    // Enables or disables a control and everything inside it, and colours the controls that have
    // a colour of their own. An invalid QColor is the no-colour value: the colour is left alone.
    static void PropagateEnable(QWidget* pControl, bool Value, const QColor& aClEnabled,
                                const QColor& aClDisabled);
    static void PropagateEnable(const QList<QWidget*>& pControls, bool Value, const QColor& aClEnabled,
                                const QColor& aClDisabled);
    static void SetPageControlTab(QTabWidget* aPageControl, int aPageIndex, bool ActivePageTabVisible,
                                  bool HideTabs);

    // The linked-libraries dialog comes from the output features, above this layer: they install
    // its factory. Without one the menu item does nothing.
    using TDialogFactory = std::function<QDialog*(QWidget* owner)>;
    static TDialogFactory& LinkedLibrariesDialogFactory();

protected:
    // Reads the translation service's address and, for a positive language code, loads the
    // dictionary of the language and program into the translation components.
    void CargarDiccionarios(TClientDataSet* pCdsTemporal, int pInCodLang, const QString& pStNombProg);

private:
    // Runs a one-row look-up of COD_LANG with the lent dataset; 0 without a row or a code.
    int LeerCodigoIdioma(TClientDataSet* pCdsTemporal, const QStringList& lines, const QString& paramName,
                         const Variant& value);
    // The shared translation component of the session, or nullptr.
    static QObject* SharedTranslator();
    QList<QObject*> OwnTranslators() const;
    void TraducirObjeto(QObject* target);
};
