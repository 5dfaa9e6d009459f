#include "ReplacementDevice.h"

namespace kiv {

ReplacementDevice::ReplacementDevice(const std::string& targetUtf8) : file_(targetUtf8) {
    open(QIODevice::WriteOnly);
}

void ReplacementDevice::ThrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
}

void ReplacementDevice::Commit() {
    ThrowFailure();
    close();
    file_.Commit();
}

qint64 ReplacementDevice::writeData(const char* data, qint64 size) {
    // Called from inside Qt's writers: nothing may be thrown through them.
    if (failure_) return -1;
    try {
        file_.Write({data, size_t(size)});
    } catch (...) {
        failure_ = std::current_exception();
        return -1;
    }
    return size;
}

} // namespace kiv
