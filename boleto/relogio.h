#pragma once
// The clock the bank rules read the current date from. It is the computer's clock unless a
// test sets another.

#include <QDateTime>
#include <functional>

namespace boleto {

using TRelogio = std::function<QDateTime()>;

// The current local date and time.
QDateTime Agora();

// Replaces the clock; an empty function restores the computer's clock. Returns the previous.
TRelogio DefinirRelogio(TRelogio ARelogio);

// Holds the clock at one moment while it lives.
class RelogioFixo {
public:
    explicit RelogioFixo(const QDateTime& AMomento);
    ~RelogioFixo();
    RelogioFixo(const RelogioFixo&) = delete;
    RelogioFixo& operator=(const RelogioFixo&) = delete;

private:
    TRelogio anterior_;
};

}  // namespace boleto
