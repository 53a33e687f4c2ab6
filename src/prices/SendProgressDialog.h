#pragma once

#include <QElapsedTimer>
#include <memory>

class QProgressDialog;
class QWidget;

namespace tw {

// The progress of a price send, for SendPrices: nothing for a send that ends quickly; once one
// has taken about half a second, a progress dialog over `parent` whose Cancel stops the send
// between two pumps. Lives for one send.
class SendProgressDialog {
public:
    static constexpr int kShowAfterMs = 500;

    explicit SendProgressDialog(QWidget *parent);
    ~SendProgressDialog();
    SendProgressDialog(const SendProgressDialog &) = delete;
    SendProgressDialog &operator=(const SendProgressDialog &) = delete;

    // After `done` of `pumps` pumps; false once the operator stopped the send.
    bool operator()(int done, int pumps);

private:
    void open(int pumps);

    QWidget *parent_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_; // only once the send has run long enough
};

} // namespace tw
