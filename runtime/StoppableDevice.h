#pragma once
// A file as Qt's picture readers see it, which stops answering once a stop is
// requested: the reader's next read fails and its decode ends there.
#include <QIODevice>
#include <stop_token>

namespace rt {

class StoppableDevice : public QIODevice {
public:
    // file stays open and owned by the caller; reading starts at its position.
    StoppableDevice(QIODevice& file, std::stop_token stop);

    bool isSequential() const override { return false; }
    qint64 size() const override { return file_.size(); }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& file_;
    std::stop_token stop_;
};

}  // namespace rt
