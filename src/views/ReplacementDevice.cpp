#include "ReplacementDevice.h"

#include <QBuffer>
#include <QImageWriter>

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

void WritePng(const QImage& image, const std::string& targetUtf8) {
    ReplacementDevice file(targetUtf8);
    // Encoded in memory first: a write that fails inside libpng leaves Qt's encoder state behind
    // and its own message on stderr.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "png");
    if (!writer.write(image)) throw WriteError(writer.errorString().toStdString());
    if (file.write(encoded.data()) != encoded.size()) file.ThrowFailure();
    file.Commit();
}

} // namespace kiv
