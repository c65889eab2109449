#pragma once
#include <stdexcept>

namespace orvex {

// The silent abort: raised after a validation message has been shown, or to stop an
// operation quietly. Exception funnels ignore it; nothing is shown to the user.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

}  // namespace orvex
