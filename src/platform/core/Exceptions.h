#pragma once

#include <QString>

#include <exception>
#include <memory>

// The exception family of the platform layer. Every error that the business code raises or
// catches derives from Exception; EAbort is the silent one that ends an action without a message.
class Exception : public std::exception {
public:
    explicit Exception(QString message = {});
    ~Exception() override;

    const QString& Message() const noexcept { return FMessage; }
    void SetMessage(const QString& message);
    const char* what() const noexcept override;

    // Name of the class as the error handlers classify it ("EDatabaseError", ...).
    virtual const char* ClassName() const noexcept { return "Exception"; }
    // A copy of the same dynamic type, so an exception can be kept and raised again later.
    virtual std::unique_ptr<Exception> Clone() const { return std::make_unique<Exception>(*this); }
    [[noreturn]] virtual void Raise() const { throw *this; }

private:
    QString FMessage;
    QByteArray FUtf8;
};

#define ZEL_DECLARE_EXCEPTION(Name, Base)                                                                    \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        const char* ClassName() const noexcept override { return #Name; }                                    \
        std::unique_ptr<Exception> Clone() const override { return std::make_unique<Name>(*this); }          \
        [[noreturn]] void Raise() const override { throw *this; }                                            \
    };

// Silent abort: ends the current action; no handler shows it.
ZEL_DECLARE_EXCEPTION(EAbort, Exception)
ZEL_DECLARE_EXCEPTION(EDatabaseError, Exception)
ZEL_DECLARE_EXCEPTION(EConvertError, Exception)
ZEL_DECLARE_EXCEPTION(EVariantError, Exception)
ZEL_DECLARE_EXCEPTION(EOutOfMemory, Exception)
ZEL_DECLARE_EXCEPTION(EOutOfResources, Exception)
ZEL_DECLARE_EXCEPTION(EListError, Exception)
ZEL_DECLARE_EXCEPTION(EInOutError, Exception)
ZEL_DECLARE_EXCEPTION(ESocketError, Exception)
ZEL_DECLARE_EXCEPTION(ERegistryException, Exception)

// Raises the silent abort.
[[noreturn]] void Abort();
