#pragma once

#include "FileReplacement.h"

#include <QIODevice>
#include <QImage>
#include <exception>
#include <string>

namespace kiv {

// A file written as FileReplacement writes one, as a QIODevice, so that Qt's writers (QImageWriter,
// QSvgGenerator, QPdfWriter) replace a file whole or not at all. Qt's writers go on after a failed
// write, so the first failure is kept; Commit throws it (a WriteError with its German reason) or
// puts the file in place. Dropped without Commit, the target stays as it was.
class ReplacementDevice final : public QIODevice {
  public:
    // WriteRefused or WriteError as FileReplacement's constructor.
    explicit ReplacementDevice(const std::string& targetUtf8);
    bool isSequential() const override { return true; }
    // Throws the first failure of a write, if any.
    void ThrowFailure() const;
    void Commit();

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

  private:
    FileReplacement file_;
    std::exception_ptr failure_;
};

// Writes the picture as a PNG file through a ReplacementDevice; WriteRefused or WriteError.
void WritePng(const QImage& image, const std::string& targetUtf8);

} // namespace kiv
