#pragma once

#include <QHash>
#include <QString>

#include <condition_variable>
#include <mutex>

// Password guessing made slow: every refused login doubles the wait before the next password check
// of that user and of that address (up to a ceiling, forgotten after a quiet while), and only a
// few password checks run at once, so guesses on many connections cannot take every core.
class TLoginThrottle {
public:
    // `baseDelayMs`: the wait after the first refusal (0: no waits); `concurrentChecks`: password
    // checks at once.
    explicit TLoginThrottle(int baseDelayMs = 250, int concurrentChecks = 4);

    // Milliseconds to wait before this user's password is checked from this address.
    int DelayMs(const QString& user, const QString& address);
    void Refused(const QString& user, const QString& address);
    void Accepted(const QString& user, const QString& address);

    // Holds one of the password-check places while it lives (waits for one).
    class TCheck {
    public:
        explicit TCheck(TLoginThrottle& t);
        ~TCheck();
        TCheck(const TCheck&) = delete;
        TCheck& operator=(const TCheck&) = delete;

    private:
        TLoginThrottle& FThrottle;
    };

    static constexpr int kMaxDelayMs = 8000;
    static constexpr qint64 kForgetMs = 15 * 60 * 1000;

private:
    struct TFailures {
        int count = 0;
        qint64 lastMs = 0;
    };
    int DelayOf(const QString& key, qint64 now);

    const int FBase;
    std::mutex FMutex;
    std::condition_variable FFree;
    int FPlaces;
    QHash<QString, TFailures> FFailures;
};
