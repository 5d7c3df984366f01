#pragma once

#include "features/groupupdate/GnUpdateSql.h"
#include "platform/ui/Form.h"

#include <QList>
#include <QString>

class QLineEdit;
class QPushButton;
class QTableWidget;
class SClientDataSet;

// One updatable field of a master dataset.
struct TArregloCampos {
    QString lStNombCampo;                   // field name, upper case
    QString lStDescCampo;                   // display label
    QString lStTipoCampo;                   // "S" text, "N" number, "D" date, "" memo
    QString lStValoCampo;                   // the new value typed (empty when the list is built)
    TFieldType tipo = TFieldType::ftString; // the field's own type, to read the value with
};

// The group update of a master form's selection: the updatable fields, the dialog where the user
// types their new values, and the statement that gives them to every row of the selection.
class TFrmGnUpdate : public TForm {
    Q_OBJECT
public:
    explicit TFrmGnUpdate(QWidget* owner = nullptr);

    QString FStDriverDB; // the connection's engine (kept; the statement is the same on every one)
    QString FStMainTable;

    // The fields of `pQuery` that a group update may change: visible data fields that are columns
    // of the main table, not the company, audit, attachment, contract-case or key columns.
    // Raises when the main table's columns cannot be read.
    static void PLsGn_GenerarEstructura(SClientDataSet* pQuery, QList<TArregloCampos>& pLstCampos);
    static void PLsGn_LiberarEstructura(QList<TArregloCampos>& pLstCampos);

    // Shows the fields; when the user confirms with at least one value, answers true with the
    // statement over the query's selection in pSQL (its values read and kept in it).
    bool FboGn_EstructurarUpdate(QList<TArregloCampos>& pArCamposUpdate, SClientDataSet* pQuery,
                                 TSentenciaGrupo& pSQL);
    // Shows the fields; when the user confirms, answers true with the typed values as a list of
    // changes (field and value read as its type), in grid order.
    bool FboGn_EstructurarCambios(QList<TArregloCampos>& pArCamposUpdate,
                                  QList<TCambioGrupo>& pArCamposCambio);

    // The typed values read by their types with the session's formats; raises naming the field
    // whose value does not read.
    static QList<TCambioGrupo> LeerCambios(const QList<TArregloCampos>& campos);

    // ---- controls and handlers (public so that tests drive them as the user does)
    QLineEdit* EdtCampos = nullptr;
    QTableWidget* StrngGrdUpdate = nullptr;
    QPushButton* BtnSi = nullptr;
    QPushButton* BtnNo = nullptr;
    void EdtCamposChange(const QString& texto);
    void BtnSiClick();

private:
    bool Mostrar(QList<TArregloCampos>& campos);

    QList<TArregloCampos> FCampos;
    QList<TCambioGrupo> FCambios;
};
