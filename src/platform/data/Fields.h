#pragma once

#include "platform/core/Variant.h"
#include "platform/data/IAppServer.h"

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDataSet;
class TField;

enum TFieldKind : quint8 { fkData, fkCalculated, fkLookup };

enum TProviderFlag : unsigned {
    pfInUpdate = 1u << 0, // the column may be written
    pfInWhere = 1u << 1,  // the column locates the row ("where all" / "where changed")
    pfInKey = 1u << 2,    // the column is part of the key
    pfHidden = 1u << 3,   // sent only for resolution
};
Q_DECLARE_FLAGS(TProviderFlags, TProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TProviderFlags)

using TFieldNotifyEvent = std::function<void(TField* sender)>;
// Supplies the text of a field: `displayText` true for display (grids, labels, exports), false
// for the text an editor starts from.
using TFieldGetTextEvent = std::function<void(TField* sender, QString& text, bool displayText)>;
// Replaces the conversion of a text written to the field; the handler assigns the field itself.
using TFieldSetTextEvent = std::function<void(TField* sender, const QString& text)>;

// A column of a dataset. The value lives in the dataset's record buffer; the field reads and
// writes it through its dataset. Writes run the write cycle: validate (which sees the proposed
// value), store, calculated fields, change, notification -- also when the value is unchanged, and
// re-entrantly when a handler writes a field.
class TField : public QObject {
    Q_OBJECT
public:
    // `owner` is the form or data module (or the dataset for default fields); objectName() is
    // the component name, FieldName() the column name.
    explicit TField(QObject* owner = nullptr, TFieldType type = TFieldType::ftString);
    ~TField() override;

    // ---- identity
    QString Name() const { return objectName(); }
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind kind);
    bool IsCalculated() const { return FFieldKind != fkData; }
    // The platform's class name of the field ("TStringField", "TBlobField", ...).
    virtual const char* ClassName() const { return "TField"; }
    bool IsBlob() const;

    TDataSet* DataSet() const { return FDataSet; }
    // Adds the field to the dataset's field list (at the end) and takes it out of the previous one.
    // The dataset must be closed.
    void SetDataSet(TDataSet* dataSet);
    // Position in the dataset's Fields (0-based); setting it moves the field.
    int Index() const;
    void SetIndex(int index);
    // 1-based number of the column in the record (0 for calculated and lookup fields or unbound).
    int FieldNo() const { return FFieldNo + 1; }

    // ---- properties
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& label) { FDisplayLabel = label; }
    QString DisplayName() const { return DisplayLabel(); }
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& format) { FDisplayFormat = format; }
    const QString& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const QString& format) { FEditFormat = format; }
    const QString& EditMask() const { return FEditMask; }
    void SetEditMask(const QString& mask) { FEditMask = mask; }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { FDisplayWidth = width; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool Required() const { return FRequired; }
    void SetRequired(bool v) { FRequired = v; }
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }
    TProviderFlags ProviderFlags() const { return FProviderFlags; }
    void SetProviderFlags(TProviderFlags flags) { FProviderFlags = flags; }
    // Fixed text (ftFixedChar): blank-padded to Size.
    bool FixedChar() const { return FDataType == TFieldType::ftFixedChar; }
    // A number type: small, large or plain integer, float, currency or BCD.
    bool IsNumeric() const {
        return FDataType == TFieldType::ftSmallint || FDataType == TFieldType::ftInteger ||
               FDataType == TFieldType::ftLargeint || FDataType == TFieldType::ftFloat ||
               FDataType == TFieldType::ftCurrency || FDataType == TFieldType::ftBCD;
    }
    // Currency display for float fields.
    bool Currency() const { return FCurrency || FDataType == TFieldType::ftCurrency; }
    void SetCurrency(bool v) { FCurrency = v; }

    // ---- lookup fields: the LookupResultField of the first record of LookupDataSet whose
    // LookupKeyFields equal this record's KeyFields ("A;B" lists).
    TDataSet* LookupDataSet() const { return FLookupDataSet.data(); }
    void SetLookupDataSet(TDataSet* ds);
    const QString& LookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const QString& v) { FLookupKeyFields = v; }
    const QString& LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const QString& v) { FLookupResultField = v; }
    const QString& KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString& v) { FKeyFields = v; }

    // ---- value. Reading a null field: AsString "", numbers 0, AsDateTime the zero date,
    // AsBoolean false. Writing "" through AsString or Text stores null.
    Variant Value() const;
    Variant AsVariant() const { return Value(); }
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;

    void SetValue(const Variant& v);
    void SetAsVariant(const Variant& v) { SetValue(v); }
    void SetAsString(const QString& v);
    void SetAsInteger(int v);
    void SetAsLargeInt(qint64 v);
    void SetAsFloat(double v);
    void SetAsCurrency(double v);
    void SetAsDateTime(TDateTime v);
    void SetAsBoolean(bool v);
    void SetAsBytes(const QByteArray& v);
    void Clear(); // stores null through the write cycle

    // The value in the base data, before any pending change of the change log (null for a record
    // inserted and not yet applied). During reconcile: the original value of the refused row.
    Variant OldValue() const;
    // During reconcile the value the refused row tried to store; otherwise Value().
    Variant NewValue() const;

    // ---- text. Text is the edit text (OnGetText with displayText false, else EditFormat or the
    // plain conversion); DisplayText uses OnGetText(true) or DisplayFormat and the session formats.
    QString Text() const;
    QString DisplayText() const;
    // Writes a text: OnSetText when assigned (it assigns the field itself), else the conversion
    // of the text to the field's type (session formats) and the write cycle.
    void SetText(const QString& text);

    // Converts v to this field's storage type (raises EConvertError for bad text); null stays null
    // and "" becomes null.
    Variant ConvertValue(const Variant& v) const;
    // Formats a value the way DisplayText/Text would, without handlers.
    QString FormatValue(const Variant& v, bool displayText) const;

    // Moves the focus of the controls bound to this field to them.
    void FocusControl();

    // ---- events: public slots that can be read, saved and reassigned.
    TFieldNotifyEvent OnValidate;
    TFieldNotifyEvent OnChange;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

protected:
    friend class TDataSet;
    friend class TFields;

    // Proposed values of writes whose validation is running, innermost last. A frame is
    // superseded when a nested write of the same field stored its value.
    struct ProposedFrame {
        Variant value;
        bool superseded = false;
    };
    std::vector<ProposedFrame> FProposed;
    const Variant* ActiveProposal() const;

    TFieldType FDataType;
    TFieldKind FFieldKind = fkData;
    QString FFieldName;
    TDataSet* FDataSet = nullptr;
    int FFieldNo = -1;     // column index in the record (data fields) once bound
    int FCalcNo = -1;      // index in the calculated buffer (calculated and lookup fields)
    bool FDefault = false; // made by the dataset at Open (no declared fields); destroyed at Close
    int FSize = 0;
    QString FDisplayLabel;
    QString FDisplayFormat;
    QString FEditFormat;
    QString FEditMask;
    int FDisplayWidth = 0;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FRequired = false;
    bool FCurrency = false;
    int FTag = 0;
    TProviderFlags FProviderFlags = TProviderFlags(pfInUpdate | pfInWhere);
    QPointer<TDataSet> FLookupDataSet;
    QString FLookupKeyFields;
    QString FLookupResultField;
    QString FKeyFields;
};

// Typed fields: each fixes its data type and the platform's class name.
#define ZEL_DECLARE_FIELD(Name, Type)                                                                        \
    class Name : public TField {                                                                             \
    public:                                                                                                  \
        explicit Name(QObject* owner = nullptr) : TField(owner, Type) {}                                     \
        const char* ClassName() const override { return #Name; }                                             \
    };

// TStringField serves both variable text (ftString) and blank-padded fixed text (ftFixedChar).
class TStringField : public TField {
public:
    explicit TStringField(QObject* owner = nullptr, bool fixedChar = false)
        : TField(owner, fixedChar ? TFieldType::ftFixedChar : TFieldType::ftString) {}
    const char* ClassName() const override { return "TStringField"; }
    void SetFixedChar(bool fixed);
};
ZEL_DECLARE_FIELD(TSmallintField, TFieldType::ftSmallint)
ZEL_DECLARE_FIELD(TIntegerField, TFieldType::ftInteger)
ZEL_DECLARE_FIELD(TLargeintField, TFieldType::ftLargeint)
ZEL_DECLARE_FIELD(TFloatField, TFieldType::ftFloat)
ZEL_DECLARE_FIELD(TCurrencyField, TFieldType::ftCurrency)
ZEL_DECLARE_FIELD(TBCDField, TFieldType::ftBCD)
ZEL_DECLARE_FIELD(TDateField, TFieldType::ftDate)
ZEL_DECLARE_FIELD(TTimeField, TFieldType::ftTime)
ZEL_DECLARE_FIELD(TDateTimeField, TFieldType::ftDateTime)
ZEL_DECLARE_FIELD(TBooleanField, TFieldType::ftBoolean)
ZEL_DECLARE_FIELD(TMemoField, TFieldType::ftMemo)
ZEL_DECLARE_FIELD(TBlobField, TFieldType::ftBlob)
#undef ZEL_DECLARE_FIELD

// A field of the class that fits `type` (TStringField for text, ...), owned by `owner`.
TField* CreateFieldOfType(TFieldType type, QObject* owner = nullptr);

// The fields of a dataset in declaration order (data, calculated and lookup fields where they
// were declared). Lookups by name ignore case.
class TFields {
public:
    int Count() const { return int(FList.size()); }
    TField* operator[](int i) const { return FList.at(std::size_t(i)); }
    TField* Fields(int i) const { return (*this)[i]; }
    TField* FindField(const QString& fieldName) const;
    TField* FieldByName(const QString& fieldName) const; // raises EDatabaseError "Field 'X' not found"
    int IndexOf(const TField* f) const;
    auto begin() const { return FList.begin(); }
    auto end() const { return FList.end(); }

private:
    friend class TDataSet;
    friend class TField;
    std::vector<TField*> FList;
};

// A column definition: what the provider reported, or what an in-memory dataset is made from.
struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;
    bool Required = false;
    bool InKey = false; // part of the provider's key
};

class TFieldDefs {
public:
    int Count() const { return int(FItems.size()); }
    const TFieldDef& operator[](int i) const { return FItems.at(std::size_t(i)); }
    const TFieldDef& Items(int i) const { return (*this)[i]; }
    void Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    void Add(const TFieldDef& def) { FItems.push_back(def); }
    int IndexOf(const QString& name) const; // case-insensitive; -1 when missing
    const TFieldDef* Find(const QString& name) const;
    void Clear() { FItems.clear(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<TFieldDef> FItems;
};

// An index as the provider describes it (the primary key at least).
struct TIndexDef {
    QString Name;
    QString Fields; // "A;B"
    bool Primary = false;
    bool Unique = false;
};

// Splits a "A;B" list of field names (blanks around the names trimmed, empty entries dropped).
QStringList SplitFieldNames(const QString& names);
